/*
 * Defines the subcommands that create plant files, run SQL scripts and check a plant, and puts
 * them in one list with the report commands. Each entry pairs a function that declares options
 * with a handler that reads them back by the same names. The handlers refuse bad arguments before
 * they ask for a password or touch a database. They print results on the output stream, and either
 * return an exit code or throw for runCommand to translate. The sql handler is the most delicate:
 * under --write its script is a single transaction, so its connection, its rollback guard and its
 * stop checks depend on their order.
 */
#include "commands.h"
#include "report_command.h"

#include "core/error.h"
#include "core/stop.h"
#include "db/backend.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/sqlite_backend.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/schema.h"
#include "plantdb/verify.h"
#include "session/global_library.h"
#include "sql_script.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace r20::cli {

namespace {

const QString kUser = QStringLiteral("user");

// SQLite's code for a write on a plant opened for reading.
constexpr int kSqliteReadOnly = 8;

// Prints a result as it is fetched: a line of column names, one line per row
// and an empty line; nothing is held, whatever the size of the result.
class PrintedRows : public db::RowSink {
public:
    explicit PrintedRows(QTextStream &out) : m_out(out) {}

    void begin(const std::vector<db::Field> &fields) override
    {
        // Statements without a result set report no columns; the count is kept so that end() also
        // prints nothing for them.
        m_columns = int(fields.size());
        if (m_columns == 0)
            return;
        // The tab goes before each column but the first, so a line has no trailing tab.
        for (int c = 0; c < m_columns; ++c)
            m_out << (c ? "\t" : "") << fields[std::size_t(c)].name;
        m_out << "\n";
    }
    void row(std::span<const Variant> values) override
    {
        // A stop request ends a long result at once, between two rows.
        throwIfStopped();
        for (std::size_t c = 0; c < values.size(); ++c)
            m_out << (c ? "\t" : "") << formatField(values[c]);
        m_out << "\n";
    }
    // After the last row.
    void end()
    {
        // Not part of RowSink: runSql calls it once the fetch has succeeded, so a result cut short
        // by an error gets no closing empty line.
        if (m_columns > 0)
            m_out << "\n";
    }

private:
    // Held by reference, so the stream must outlive this object.
    QTextStream &m_out;
    // Stays 0 until begin() is called, which keeps end() silent if it never was.
    int m_columns = 0;
};

// Shared by init-db and demo-db; plantAccess reads back what is declared here.
void declarePlantOptions(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("O arquivo do banco de dados da planta a criar."));
    parser.addOption({kUser, QStringLiteral("O usuário do banco a criar (a senha: R20_PASSWORD ou digitada)."),
                      QStringLiteral("NAME")});
    QCommandLineOption weak(QStringLiteral("weak-hash-for-tests"), QStringLiteral("Hashes de senha baratos (só para testes)."));
    weak.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(weak);
}

// Turns the shared options into the access data of a new plant and stores the file's path in
// *path. The checks that need no typing come first, the password prompt last, so nobody types a
// password twice for a command that was going to be refused.
plantdb::PlantAccess plantAccess(const QCommandLineParser &parser, QString *path)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        throw UsageError(QStringLiteral("informe um PATH"));
    if (!parser.isSet(kUser))
        throw UsageError(QStringLiteral("--user é obrigatório"));
    *path = args.first();
    const QString user = parser.value(kUser);
    if (!plantdb::isValidUserName(user))
        throw UsageError(QStringLiteral("nome de usuário inválido '%1'").arg(user));
    // exists() follows links and is false for a link whose target is gone; isSymLink() catches
    // that case, so such a link is refused as well.
    if (QFileInfo::exists(*path) || QFileInfo(*path).isSymLink())
        throw Error(QStringLiteral("\"%1\" já existe; uma planta nunca é substituída.").arg(*path));
    plantdb::PlantAccess access;
    access.user = user;
    access.rolePassword = senhaRole();
    access.password = userPassword(user, true);
    access.cost = parser.isSet(QStringLiteral("weak-hash-for-tests")) ? plantdb::HashCost::Minimal
                                                                      : plantdb::HashCost::Interactive;
    return access;
}

int initDb(const QCommandLineParser &parser, Streams &streams)
{
    QString path;
    // Fills path as well, so it has to run before path is used.
    const plantdb::PlantAccess access = plantAccess(parser, &path);
    plantdb::createPlantFile(path, access);
    streams.out << "Criada a planta vazia " << path << " para o usuário " << access.user.toUpper() << "\n";
    return Success;
}

int demoDb(const QCommandLineParser &parser, Streams &streams)
{
    QString path;
    plantdb::DemoOptions options;
    // The minimum of 0 makes the conversion to unsigned keep the value. seed and scale are
    // declared with the default "1", so they can be read without asking whether they were given.
    options.seed = quint64(integerOption(parser, QStringLiteral("seed"), 0));
    options.scale = int(integerOption(parser, QStringLiteral("scale"), 1));
    if (options.scale > 1000)
        throw UsageError(QStringLiteral("--scale deve ser no máximo 1000"));
    // Has no declared default: when it is absent, DemoOptions keeps its own.
    if (parser.isSet(QStringLiteral("last-day")))
        options.lastDay = dateOption(parser, QStringLiteral("last-day"), true);
    const plantdb::PlantAccess access = plantAccess(parser, &path);
    // Started after plantAccess so that the time spent typing the password is not counted.
    QElapsedTimer timer;
    timer.start();
    const plantdb::TableCounts counts = plantdb::createDemoPlantFile(path, access, options);
    streams.out << "Criada a planta de demonstração " << path << " para o usuário " << access.user.toUpper() << " em "
                << QString::number(double(timer.elapsed()) / 1000.0, 'f', 1) << " s\n";
    for (const auto &[table, rows] : counts)
        streams.out << table << "\t" << rows << "\n";
    return Success;
}

// Works in a fixed order: check the options, read the whole script, get the password, connect,
// open the transaction if --write is set, run the statements one by one, commit. Everything up to
// the password can fail without a connection having been opened. Execution stops at the first
// statement that fails, with exit code 1.
int runSql(const QCommandLineParser &parser, Streams &streams)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1)
        throw UsageError(QStringLiteral("informe no máximo um FILE"));
    if (!parser.isSet(QStringLiteral("server")) || !parser.isSet(kUser))
        throw UsageError(QStringLiteral("--server e --user são obrigatórios"));
    const QString server = parser.value(QStringLiteral("server"));
    const bool plain = parser.isSet(QStringLiteral("plain"));
    const bool write = parser.isSet(QStringLiteral("write"));
    // The cast to SqliteBackend further down relies on this check: on another backend it would
    // throw std::bad_cast, which runCommand does not catch.
    if (write && db::backendKindOf(server) != db::BackendKind::Plant)
        throw UsageError(QStringLiteral("--write abre um arquivo de planta; '%1' não é um").arg(server));
    if (plain && parser.isSet(QStringLiteral("company")))
        throw UsageError(QStringLiteral("--company precisa da preparação da sessão, que --plain deixa de fora"));
    // --company is read only when set, because it has no default and integerOption would refuse
    // the empty text.
    const qint64 company = parser.isSet(QStringLiteral("company")) ? integerOption(parser, QStringLiteral("company"), 0) : 0;

    QString script;
    const QString file = args.value(0, QStringLiteral("-"));
    QFile input;
    if (file == QLatin1String("-")) {
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw Error(QStringLiteral("não foi possível ler a entrada padrão"));
    } else {
        input.setFileName(file);
        // A named file that cannot be opened is a wrong argument, exit code 2; standard input
        // failing above is an Error, exit code 1.
        if (!input.open(QIODevice::ReadOnly))
            throw UsageError(QStringLiteral("não foi possível ler '%1': %2").arg(file, input.errorString()));
    }
    script = QString::fromUtf8(input.readAll());
    if (!plain)
        senhaRole(); // checked before connecting, so a missing setting is a usage error
    const QString user = parser.value(kUser);
    const QString password = userPassword(user, false);

    // Normally the module's own data module: its after-connect runs the session
    // setup (role, NLS, company) exactly as the report's connection does.
    // --plain connects without it, for a data source that is not a plant.
    plantdb::install();
    // Only one of the two connections is opened. The optional keeps TGlobal_Library from being
    // constructed at all under --plain. Both are declared at function level because the reference
    // below, the queries and the rollback guard use the chosen one until the function returns.
    std::optional<session::TGlobal_Library> library;
    db::Connection plainConnection;
    if (!plain)
        library.emplace();
    db::Connection &connection = plain ? plainConnection : library->DBXConnection;
    connection.params().setValue(QStringLiteral("Database"), server);
    connection.params().setValue(QStringLiteral("User_Name"), user);
    connection.params().setValue(QStringLiteral("Password"), password);
    if (!plain)
        connection.params().setValue(QStringLiteral("DEFAULT COMPANY"), QString::number(company));
    // Has to be set before open(). Without it a plant is opened for reading, and a write fails
    // with the code tested in the error branch below.
    if (write)
        connection.params().setValue(QStringLiteral("OpenMode"), QStringLiteral("ReadWrite"));
    connection.open();

    // --write runs the whole script as one transaction: all of it or nothing,
    // also when a signal or a kill stops it half-way.
    db::sqlite::Database *plant = nullptr;
    // Without --write, plant stays null and the guard below does nothing.
    if (write) {
        plant = &dynamic_cast<db::sqlite::SqliteBackend &>(connection.backend()).database();
        // IMMEDIATE takes SQLite's write lock now, so a plant that another program is writing to
        // is refused here and not after part of the script has run.
        plant->exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // Undoes the transaction on each way out that did not commit, whether a return or an
    // exception. It is declared after the connection and so destroyed before it, while the
    // database handle is still open.
    struct RollBack {
        db::sqlite::Database *plant;
        ~RollBack()
        {
            // False after a COMMIT, and also when SQLite has already rolled back by itself, as it
            // does on some errors; a ROLLBACK would then fail.
            if (plant && plant->inTransaction()) {
                // Destructors are noexcept by default: an Error leaving this one would end the
                // program and hide the failure that led here.
                try {
                    plant->exec(QStringLiteral("ROLLBACK"));
                } catch (const Error &) {
                    // The handle closes next; SQLite rolls back what is left.
                }
            }
        }
    } rollBack{plant};

    const std::vector<ScriptStatement> statements = splitScript(script);
    int result = Success;
    for (std::size_t n = 0; n < statements.size(); ++n) {
        // Catches a stop request between two statements; PrintedRows does the same between two
        // rows.
        throwIfStopped();
        db::Query query(connection);
        query.setSql(statements[n].text);
        PrintedRows rows(streams.out);
        try {
            query.fetch(rows);
        } catch (const Error &e) {
            // The statement may have failed because of the stop. Rethrown, the error reaches
            // runCommand, which reports the signal and exits with 128 plus its number; the guard
            // rolls back on the way.
            if (stopSignal())
                throw;
            // Puts the rows already printed ahead of the message.
            streams.out.flush();
            streams.err << "r20 sql: instrução " << (n + 1) << " (linha " << statements[n].line << "): " << e.message();
            const auto *db = dynamic_cast<const DbError *>(&e);
            // The hint is added only for the code "SQLITE-8" and only without --write, for example
            // after an INSERT into a plant opened for reading.
            if (!write && db && db->code() == QStringLiteral("SQLITE-%1").arg(kSqliteReadOnly))
                streams.err << " Para gravar na planta, rode r20 sql com --write.";
            streams.err << "\n";
            if (write)
                streams.err << "r20 sql: nada foi gravado; o script inteiro foi desfeito.\n";
            // Any result other than Success skips the COMMIT below, so under --write the guard
            // undoes the earlier statements when the function returns. Without --write, the
            // results printed before the failure stand.
            result = Failure;
            break;
        }
        rows.end();
    }
    if (write && result == Success) {
        // The planner's statistics follow what was loaded, in the same transaction.
        plantdb::updateStatistics(*plant);
        // The last point where a stop still discards the script: the exception skips the COMMIT
        // and the guard rolls back.
        throwIfStopped();
        plant->exec(QStringLiteral("COMMIT"));
    }
    return result;
}

// Exit code 0 only for a sound plant. A busy plant and a damaged one both give 1 and differ in the
// message. The note about an undone write is printed in all three cases, as it does not decide the
// result.
int verifica(const QCommandLineParser &parser, Streams &streams)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        throw UsageError(QStringLiteral("informe o arquivo da planta a verificar"));
    const QString path = args.first();
    const plantdb::PlantCheck check = plantdb::verifyPlantFile(path);
    if (check.interruptedWriteUndone)
        streams.out << "Uma gravação interrompida (o diário \"" << path << "-journal\") foi desfeita.\n";
    if (check.sound) {
        streams.out << "A planta \"" << path << "\" está íntegra: " << check.plantTables << " tabelas da planta, "
                    << check.pages << " páginas de " << check.pageSize << " bytes lidas sem erro.\n";
        return Success;
    }
    streams.out.flush();
    // Tested before the problems are listed, so that a plant that could not be checked is not
    // reported as damaged.
    if (check.busy) {
        streams.err << "A planta \"" << path << "\" não pôde ser verificada agora: outro programa está gravando nela. "
                       "Rode 'r20 verifica' de novo quando ele terminar.\n";
        return Failure;
    }
    streams.err << "A planta \"" << path << "\" tem problemas:\n";
    for (const QString &problem : check.problems)
        streams.err << "  - " << problem << "\n";
    streams.err << "O que fazer: não use esta planta; guarde-a para análise e restaure a última cópia de segurança. "
                   "Depois, rode 'r20 verifica' na planta restaurada.\n";
    return Failure;
}

} // namespace

const std::vector<Command> &commands()
{
    // Built on the first call and kept until the program ends, so references to the list and its
    // entries stay valid.
    static const std::vector<Command> all = [] {
        std::vector<Command> all = {
        {QStringLiteral("init-db"), QStringLiteral("Cria um banco de dados de planta vazio, com os objetos de sessão e um usuário."),
         declarePlantOptions, initDb},
        {QStringLiteral("demo-db"), QStringLiteral("Cria o banco de dados da planta de demonstração (determinado pela semente) com um usuário."),
         [](QCommandLineParser &parser) {
             declarePlantOptions(parser);
             // The declared default "1" is what the parser returns when the option is missing;
             // demoDb relies on it.
             parser.addOption({QStringLiteral("seed"), QStringLiteral("Semente do gerador (padrão 1)."),
                               QStringLiteral("N"), QStringLiteral("1")});
             parser.addOption({QStringLiteral("scale"),
                               QStringLiteral("Tamanho: N vezes os dias de produção da planta padrão (padrão 1)."),
                               QStringLiteral("N"), QStringLiteral("1")});
             parser.addOption({QStringLiteral("last-day"),
                               QStringLiteral("Último dia de produção, dd/mm/aaaa ou aaaa-mm-dd (padrão hoje)."), QStringLiteral("DATE")});
         },
         demoDb},
        {QStringLiteral("sql"), QStringLiteral("Executa instruções numa planta pela conexão e preparação de sessão do módulo: SQL do Oracle, "
                                 "traduzido para um arquivo de planta, enviado como escrito pelo ODBC."),
         [](QCommandLineParser &parser) {
             parser.addPositionalArgument(QStringLiteral("FILE"),
                                          QStringLiteral("Script a executar; '-' ou nada lê a entrada padrão."),
                                          QStringLiteral("[FILE|-]"));
             parser.addOption({QStringLiteral("server"), kServerHelp, QStringLiteral("SERVER")});
             parser.addOption({kUser, QStringLiteral("Usuário do banco (senha: R20_PASSWORD ou digitada)."),
                               QStringLiteral("NAME")});
             // No default is declared, so runSql can tell whether the option was given and refuse
             // it together with --plain.
             parser.addOption({QStringLiteral("company"), QStringLiteral("A empresa da sessão (padrão 0)."),
                               QStringLiteral("N")});
             parser.addOption({QStringLiteral("write"), QStringLiteral("Abre o arquivo da planta para gravação (carga de dados).")});
             parser.addOption({QStringLiteral("plain"),
                               QStringLiteral("Conecta sem a preparação da sessão (papel, NLS, empresa), p. ex. para testar uma "
                                              "fonte de dados ODBC que não é o Oracle da planta.")});
         },
         runSql},
        };
        // One command for each output format of the report.
        for (Command &c : reportCommands())
            all.push_back(std::move(c));
        // Added after the report commands, which makes it the last entry in the list.
        all.push_back({QStringLiteral("verifica"),
                       QStringLiteral("Verifica a integridade de um arquivo de planta (depois de uma queda ou de uma cópia)."),
                       [](QCommandLineParser &parser) {
                           parser.addPositionalArgument(QStringLiteral("PLANTA"), QStringLiteral("O arquivo da planta a verificar."));
                       },
                       verifica});
        return all;
    }();
    return all;
}

} // namespace r20::cli
