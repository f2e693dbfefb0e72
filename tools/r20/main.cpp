// r20: the command line of the report module's tools (plant databases, SQL).

#include "commands.h"
#include "pdf_command.h"

#include "core/process.h"
#include "core/qt_translations.h"
#include "core/stop.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    r20::protectProcessMemory();
    r20::setUpConsole();
    // SIGINT and SIGTERM (Ctrl+C, closing the console) stop the work cleanly:
    // files being written are discarded, transactions rolled back, exit status
    // 128 + the signal.
    r20::installStopHandlers();

    const auto app = r20::cli::makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("r20"));
    // Qt's own words (the option parser's help and errors) in Portuguese, as the rest.
    QTranslator qtTexts;
    if (r20::loadQtTranslations(qtTexts))
        QCoreApplication::installTranslator(&qtTexts);
    QTextStream out(stdout);
    QTextStream err(stderr);
    r20::cli::Streams streams{out, err};

    const QStringList args = QCoreApplication::arguments();
    const auto &commands = r20::cli::commands();
    auto usage = [&](QTextStream &to) {
        to << "Uso: r20 COMANDO [opções]\n\nComandos:\n";
        for (const auto &c : commands)
            to << "  " << QString::fromLatin1(c.name).leftJustified(10) << QString::fromUtf8(c.summary) << "\n";
        to << "\n'r20 COMANDO --help' descreve um comando.\n";
    };
    if (args.size() < 2) {
        usage(err);
        return r20::cli::Usage;
    }
    const QString name = args.at(1);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        usage(out);
        return r20::cli::Success;
    }
    for (const auto &c : commands)
        if (name == QLatin1String(c.name))
            return r20::cli::runCommand(c, args.mid(1), streams);
    err << "r20: comando desconhecido '" << name << "'\n";
    usage(err);
    return r20::cli::Usage;
}
