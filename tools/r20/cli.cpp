#include "cli.h"

#include "core/error.h"
#include "plantdb/users.h"
#include "session/secrets.h"
#include "session/settings.h"

#include <QFile>
#include <QRegularExpression>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace r20::cli {

namespace {

// Reads one line from the controlling terminal with echo off.
std::optional<QString> promptHidden(const QString &prompt)
{
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    QByteArray line;
    for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';)
        line.append(char(c));
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromLocal8Bit(line);
    line.fill('\0');
    return text;
}

} // namespace

int runCommand(const Command &command, const QStringList &args, Streams &streams)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(command.summary));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    parser.addOption(help);
    command.declare(parser);
    if (!parser.parse(args)) {
        streams.err << "r20 " << command.name << ": " << parser.errorText() << "\n"
                    << "Veja 'r20 " << command.name << " --help'.\n";
        return Usage;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // "Usage: r20" or its translation, then the command.
        text.replace(QRegularExpression(QStringLiteral("^(\\S+:) \\S+")), QStringLiteral("\\1 r20 %1").arg(QLatin1String(command.name)));
        streams.out << text;
        return Success;
    }
    try {
        return command.run(parser, streams);
    } catch (const UsageError &e) {
        streams.err << "r20 " << command.name << ": " << session::redactSecrets(e.message()) << "\n";
        return Usage;
    } catch (const Error &e) {
        streams.err << "r20 " << command.name << ": " << session::redactSecrets(e.message()) << "\n";
        return Failure;
    }
}

QString userPassword(const QString &user, bool confirm)
{
    const QByteArray fromEnv = qgetenv("R20_PASSWORD");
    if (!fromEnv.isEmpty()) {
        const QString password = QString::fromLocal8Bit(fromEnv);
        session::registerSecret(password);
        return password;
    }
    const auto first = promptHidden(QStringLiteral("Senha de %1: ").arg(user.toUpper()));
    if (!first)
        throw UsageError(QStringLiteral("sem senha: defina R20_PASSWORD ou rode num terminal"));
    if (first->isEmpty())
        throw UsageError(QStringLiteral("a senha está vazia"));
    if (confirm) {
        const auto again = promptHidden(QStringLiteral("Senha de %1 (de novo): ").arg(user.toUpper()));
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
        throw UsageError(e.message());
    }
}

qint64 integerOption(const QCommandLineParser &parser, const QString &name, qint64 min)
{
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < min)
        throw UsageError(QStringLiteral("--%1 deve ser um número inteiro de no mínimo %2").arg(name).arg(min));
    return value;
}

} // namespace r20::cli
