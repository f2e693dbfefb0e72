#pragma once

// Shared pieces of the r20 subcommands: the exit codes, how a subcommand is
// declared, and where secrets come from (never the command line).

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>
#include <stdexcept>

namespace r20::cli {

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// A wrong invocation: bad or missing arguments, options or settings. Exit code 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

struct Streams {
    QTextStream &out;
    QTextStream &err;
};

struct Command {
    QString name;
    QString summary;
    // Declares the options and positional arguments on the parser.
    std::function<void(QCommandLineParser &)> declare;
    // Runs after a successful parse; returns the exit code.
    std::function<int(const QCommandLineParser &, Streams &)> run;
};

// Parses args (the subcommand name first) for one command, prints its help
// when asked, runs it and maps errors to exit codes and messages: a usage
// error or a refused output file 2, any other error 1, and a stop request
// (SIGINT, SIGTERM) 128 + the signal, whatever failure it caused.
int runCommand(const Command &command, const QStringList &args, Streams &streams);

// The user's password: R20_PASSWORD, else a prompt on the terminal (twice when
// confirm). Throws UsageError when neither is available.
QString userPassword(const QString &user, bool confirm);

// The module's SenhaRole setting, read where the module reads it (R20_SENHA_ROLE
// or the settings file). Throws UsageError when it is missing or not letters
// and digits only (the value is never shown).
QString senhaRole();

// Help text of --server: the forms of SERVER NAME.
inline const QString kServerHelp = QStringLiteral(
    "O banco de dados: o caminho de um arquivo de planta (com ou sem o prefixo sqlite:), odbc:<cadeia de conexão ODBC>, "
    "ou um nome de serviço ou descritor de conexão do Oracle (pelo driver indicado em R20_ODBC_DRIVER).");

// A date option: dd/mm/yyyy (also yyyy-mm-dd when isoToo), a real day with a
// four-digit year from 1900; throws UsageError naming the option otherwise.
QDate dateOption(const QCommandLineParser &parser, const QString &name, bool isoToo = false);

// Parses a whole number option; throws UsageError naming the option.
qint64 integerOption(const QCommandLineParser &parser, const QString &name, qint64 min);

} // namespace r20::cli
