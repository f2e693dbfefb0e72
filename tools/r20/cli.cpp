/*
 * Runs one subcommand from its arguments to its exit code, and supplies what the commands need on
 * the way: passwords, the role setting, and checked dates and whole numbers. The helpers do not
 * print or exit; they throw UsageError, which travels through the command's run function to
 * runCommand. There the exception becomes one line on the error stream and an exit code. Passwords
 * are registered as secrets before they are handed out.
 */
#include "cli.h"
#include "output.h"

#include "core/error.h"
#include "core/process.h"
#include "core/safe_file.h"
#include "core/stop.h"
#include "plantdb/users.h"
#include "session/secrets.h"
#include "session/passwords.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace r20::cli {

int runCommand(const Command &command, const QStringList &args, Streams &streams)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    parser.addOption(help);
    command.declare(parser);
    // parse() and not process(), which would print its own message and end the process on an
    // error.
    if (!parser.parse(args)) {
        streams.err << "r20 " << command.name << ": " << withShortEchoes(parser.errorText()) << "\n"
                    << "Veja 'r20 " << command.name << " --help'.\n";
        return Usage;
    }
    if (parser.isSet(help)) {
        // Qt's usage line names only the program. The pattern matches at the start of the text
        // alone, so for sql "Usage: r20 [options]" becomes "Usage: r20 sql [options]".
        QString text = parser.helpText();
        // "Usage: r20" or its translation, then the command.
        text.replace(QRegularExpression(QStringLiteral("^(\\S+:) \\S+")), QStringLiteral("\\1 r20 %1").arg(command.name));
        streams.out << text;
        return Success;
    }
    // Output is flushed first so that the message appears after the results already printed.
    auto report = [&](const QString &message, int code) {
        streams.out.flush();
        streams.err << "r20 " << command.name << ": " << (code == Usage ? withShortEchoes(message) : message) << "\n";
        streams.err.flush();
        return code;
    };
    // Whatever a stop request made fail (an interrupted statement or prompt, a
    // discarded file), it is reported as the stop it was.
    auto stopped = [&](const QString &message, int code) {
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143. A command that returns normally keeps
        // its own code, since only exceptions come through here.
        if (const int signal = stopSignal())
            return report(Interrupted(signal).message(), 128 + signal);
        return report(message, code);
    };
    try {
        return command.run(parser, streams);
    } catch (const UsageError &e) {
        return stopped(e.message(), Usage);
    } catch (const RefusedTarget &e) {
        return stopped(e.message(), Usage);
    } catch (const Error &e) {
        return stopped(e.message(), Failure);
    }
}

// An empty R20_PASSWORD counts as unset and leads to the prompt. A password from the environment
// is not confirmed, whatever confirm says.
QString userPassword(const QString &user, bool confirm)
{
    const QByteArray fromEnv = qgetenv("R20_PASSWORD");
    if (!fromEnv.isEmpty()) {
        const QString password = QString::fromLocal8Bit(fromEnv);
        session::registerSecret(password);
        return password;
    }
    const auto first = readHiddenLine(QStringLiteral("Senha de %1: ").arg(user.toUpper()));
    if (!first)
        throw UsageError(QStringLiteral("sem senha: defina R20_PASSWORD ou rode num terminal"));
    if (first->isEmpty())
        throw UsageError(QStringLiteral("a senha está vazia"));
    if (confirm) {
        const auto again = readHiddenLine(QStringLiteral("Senha de %1 (de novo): ").arg(user.toUpper()));
        if (!again || *again != *first)
            throw UsageError(QStringLiteral("as senhas não conferem"));
    }
    session::registerSecret(*first);
    return *first;
}

QString senhaRole()
{
    try {
        return session::SenhaRole();
    } catch (const Error &e) {
        // Rethrown as a usage error so that a bad setting ends with exit code 2; a plain Error
        // would give 1.
        throw UsageError(e.message());
    }
}

QDate dateOption(const QCommandLineParser &parser, const QString &name, bool isoToo)
{
    const QString text = parser.value(name);
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QDate date;
    // The patterns check only the shape, QDate the calendar: 5/3/2024 is 5 March, while 31/02/2024
    // matches but gives an invalid date. A yyyy-mm-dd text without isoToo leaves date null, which
    // the same test below refuses.
    if (const auto m = dmy.match(text); m.hasMatch())
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto m2 = iso.match(text); isoToo && m2.hasMatch())
        date = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    if (!date.isValid() || date.year() < 1900)
        throw UsageError(QStringLiteral("--%1: \"%2\" não é uma data dd/mm/aaaa com o ano de quatro dígitos, de 1900 em diante")
                             .arg(name, text));
    return date;
}

qint64 integerOption(const QCommandLineParser &parser, const QString &name, qint64 min)
{
    bool ok = false;
    // ok is false for empty text, for "3.5" and for numbers beyond 64 bits. min itself is
    // accepted.
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < min)
        throw UsageError(QStringLiteral("--%1 deve ser um número inteiro de no mínimo %2").arg(name).arg(min));
    return value;
}

} // namespace r20::cli
