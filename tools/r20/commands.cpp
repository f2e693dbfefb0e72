#include "commands.h"
#include "pdf_command.h"

#include "core/error.h"
#include "core/stop.h"
#include "db/backend.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/sqlite_backend.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/schema.h"
#include "session/U_Global_Library.h"
#include "sql_script.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace r20::cli {

namespace {

const QString kUser = QStringLiteral("user");

void declarePlantOptions(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The plant database file to create."));
    parser.addOption({kUser, QStringLiteral("The database user to create (its password: R20_PASSWORD or a prompt)."),
                      QStringLiteral("NAME")});
    QCommandLineOption weak(QStringLiteral("weak-hash-for-tests"), QStringLiteral("Cheap password hashes (tests only)."));
    weak.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(weak);
}

plantdb::PlantAccess plantAccess(const QCommandLineParser &parser, QString *path)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        throw UsageError(QStringLiteral("expected one PATH"));
    if (!parser.isSet(kUser))
        throw UsageError(QStringLiteral("--user is required"));
    *path = args.first();
    const QString user = parser.value(kUser);
    if (!plantdb::isValidUserName(user))
        throw UsageError(QStringLiteral("invalid user name '%1'").arg(user));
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
    const plantdb::PlantAccess access = plantAccess(parser, &path);
    plantdb::createPlantFile(path, access);
    streams.out << "Created the empty plant " << path << " for user " << access.user.toUpper() << "\n";
    return Success;
}

int demoDb(const QCommandLineParser &parser, Streams &streams)
{
    QString path;
    plantdb::DemoOptions options;
    options.seed = quint64(integerOption(parser, QStringLiteral("seed"), 0));
    options.scale = int(integerOption(parser, QStringLiteral("scale"), 1));
    if (options.scale > 1000)
        throw UsageError(QStringLiteral("--scale must be at most 1000"));
    if (parser.isSet(QStringLiteral("last-day")))
        options.lastDay = dateOption(parser, QStringLiteral("last-day"), true);
    const plantdb::PlantAccess access = plantAccess(parser, &path);
    QElapsedTimer timer;
    timer.start();
    const plantdb::TableCounts counts = plantdb::createDemoPlantFile(path, access, options);
    streams.out << "Created the demo plant " << path << " for user " << access.user.toUpper() << " in "
                << QString::number(double(timer.elapsed()) / 1000.0, 'f', 1) << " s\n";
    for (const auto &[table, rows] : counts)
        streams.out << table << "\t" << rows << "\n";
    return Success;
}

int runSql(const QCommandLineParser &parser, Streams &streams)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1)
        throw UsageError(QStringLiteral("expected at most one FILE"));
    if (!parser.isSet(QStringLiteral("server")) || !parser.isSet(kUser))
        throw UsageError(QStringLiteral("--server and --user are required"));
    const QString server = parser.value(QStringLiteral("server"));
    const bool plain = parser.isSet(QStringLiteral("plain"));
    const bool write = parser.isSet(QStringLiteral("write"));
    if (write && db::backendKindOf(server) != db::BackendKind::Plant)
        throw UsageError(QStringLiteral("--write opens a plant file; '%1' is not one").arg(server));
    if (plain && parser.isSet(QStringLiteral("company")))
        throw UsageError(QStringLiteral("--company needs the session setup, which --plain leaves out"));
    const qint64 company = parser.isSet(QStringLiteral("company")) ? integerOption(parser, QStringLiteral("company"), 0) : 0;

    QString script;
    const QString file = args.value(0, QStringLiteral("-"));
    QFile input;
    if (file == QLatin1String("-")) {
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read the standard input"));
    } else {
        input.setFileName(file);
        if (!input.open(QIODevice::ReadOnly))
            throw UsageError(QStringLiteral("cannot read '%1': %2").arg(file, input.errorString()));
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
    if (write)
        connection.params().setValue(QStringLiteral("OpenMode"), QStringLiteral("ReadWrite"));
    connection.open();

    // --write runs the whole script as one transaction: all of it or nothing,
    // also when a signal or a kill stops it half-way.
    db::sqlite::Database *plant = nullptr;
    if (write) {
        plant = &dynamic_cast<db::sqlite::SqliteBackend &>(connection.backend()).database();
        plant->exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    struct RollBack {
        db::sqlite::Database *plant;
        ~RollBack()
        {
            if (plant && plant->inTransaction()) {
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
        throwIfStopped();
        db::Query query(connection);
        query.setSql(statements[n].text);
        db::DataSet rows;
        try {
            rows = query.open();
        } catch (const Error &e) {
            if (stopSignal())
                throw;
            streams.out.flush();
            streams.err << "r20 sql: statement " << (n + 1) << " (line " << statements[n].line << "): " << e.message() << "\n";
            if (write)
                streams.err << "r20 sql: nada foi gravado; o script inteiro foi desfeito.\n";
            result = Failure;
            break;
        }
        if (rows.fieldCount() == 0)
            continue;
        QStringList fields;
        for (const db::Field &f : rows.fields())
            fields << f.name;
        streams.out << fields.join(QLatin1Char('\t')) << "\n";
        for (int r = 0; r < rows.rowCount(); ++r) {
            fields.clear();
            for (const Variant &v : rows.row(r))
                fields << formatField(v);
            streams.out << fields.join(QLatin1Char('\t')) << "\n";
        }
        streams.out << "\n";
    }
    if (write && result == Success) {
        // The planner's statistics follow what was loaded, in the same transaction.
        plantdb::updateStatistics(*plant);
        throwIfStopped();
        plant->exec(QStringLiteral("COMMIT"));
    }
    return result;
}

} // namespace

const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        {"init-db", "Creates an empty plant database with its session objects and one user.",
         declarePlantOptions, initDb},
        {"demo-db", "Creates the demo plant database (deterministic by seed) with one user.",
         [](QCommandLineParser &parser) {
             declarePlantOptions(parser);
             parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the generator (default 1)."),
                               QStringLiteral("N"), QStringLiteral("1")});
             parser.addOption({QStringLiteral("scale"),
                               QStringLiteral("Size: N times the default plant's days of production (default 1)."),
                               QStringLiteral("N"), QStringLiteral("1")});
             parser.addOption({QStringLiteral("last-day"),
                               QStringLiteral("Last production day, dd/mm/yyyy or yyyy-mm-dd (default today)."), QStringLiteral("DATE")});
         },
         demoDb},
        {"sql", "Runs statements on a plant through the module's connection and session setup: Oracle SQL, "
                "translated for a plant file, sent as written through ODBC.",
         [](QCommandLineParser &parser) {
             parser.addPositionalArgument(QStringLiteral("FILE"),
                                          QStringLiteral("Script to run; '-' or nothing reads the standard input."),
                                          QStringLiteral("[FILE|-]"));
             parser.addOption({QStringLiteral("server"), kServerHelp, QStringLiteral("SERVER")});
             parser.addOption({kUser, QStringLiteral("Database user (password: R20_PASSWORD or a prompt)."),
                               QStringLiteral("NAME")});
             parser.addOption({QStringLiteral("company"), QStringLiteral("The session's company (default 0)."),
                               QStringLiteral("N")});
             parser.addOption({QStringLiteral("write"), QStringLiteral("Open the plant file for writing (loading data).")});
             parser.addOption({QStringLiteral("plain"),
                               QStringLiteral("Connect without the session setup (role, NLS, company), e.g. to try an "
                                              "ODBC data source that is not the plant's Oracle.")});
         },
         runSql},
        pdfCommand(),
    };
    return all;
}

} // namespace r20::cli
