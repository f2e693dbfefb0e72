// r20: the command line of the report module's tools (plant databases, SQL).

#include "commands.h"
#include "output.h"
#include "report_command.h"

#include "core/process.h"
#include "core/qt_messages.h"
#include "core/qt_translations.h"
#include "core/stop.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    r20::protectProcessMemory();
    r20::setUpConsole();
    // SIGINT, SIGTERM and SIGQUIT (Ctrl+C, closing the console) stop the work
    // cleanly: files being written are discarded, transactions rolled back,
    // exit status 128 + the signal.
    r20::installStopHandlers();
    // The user's standard error carries what r20 says, not Qt's remarks on the
    // session (a missing XDG_RUNTIME_DIR under cron or su).
    r20::keepQtMessagesForDevelopers();

    r20::prepareQt();
    const auto app = r20::cli::makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("r20"));
    // Qt's own words (the option parser's help and errors) in Portuguese, as the rest.
    QTranslator qtTexts;
    if (r20::loadQtTranslations(qtTexts))
        QCoreApplication::installTranslator(&qtTexts);
    // Every word r20 prints goes through the masking of the secrets in use.
    r20::cli::MaskedOutput standardOutput(stdout);
    r20::cli::MaskedOutput standardError(stderr);
    QTextStream out(&standardOutput);
    QTextStream err(&standardError);
    r20::cli::Streams streams{out, err};

    const QStringList args = QCoreApplication::arguments();
    const auto &commands = r20::cli::commands();
    auto usage = [&](QTextStream &to) {
        to << "Uso: r20 COMANDO [opções]\n\nComandos:\n";
        for (const auto &c : commands)
            to << "  " << c.name.leftJustified(10) << c.summary << "\n";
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
        if (name == c.name)
            return r20::cli::runCommand(c, args.mid(1), streams);
    err << "r20: comando desconhecido '" << r20::cli::echoed(name) << "'\n";
    usage(err);
    return r20::cli::Usage;
}
