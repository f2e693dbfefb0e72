/*
 * Sets up the module's two database connections and prepares their sessions through connection
 * hooks. When DBXConnection has connected, sessionSetup sets the role, the language settings and
 * the company, in that order. SQLconectionThreads instead gets its parameters just before it
 * connects, so it picks up what DBXConnection holds at that moment. ePDVOFFLine steers both paths:
 * it skips the session setup and switches the secondary connection to a fixed user.
 */
#include "session/global_library.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "db/query.h"
#include "session/log_writer.h"
#include "session/secrets.h"
#include "session/passwords.h"

#include <QDateTime>

namespace r20::session {

TGlobal_Library *Global_Library = nullptr;

namespace {

// The connection parameter that holds the company: sessionSetup reads it, and the off-line branch
// of the before-connect hook copies it.
const QString kDefaultCompany = QStringLiteral("DEFAULT COMPANY");

// A failed SET ROLE must not carry the role password out in its statement or message.
[[noreturn]] void rethrowRoleError(const QString &statementShown)
{
    // Call this only from a catch block: the bare throw raises the current exception again so that
    // it can be sorted by type. An exception of a type not listed here leaves unchanged.
    try {
        throw;
    } catch (const DbError &e) {
        throw e.withText(redactSecrets(e.message()), statementShown);
    } catch (const Error &e) {
        throw Error(redactSecrets(e.message()));
    }
}

void sessionSetup(db::Connection &connection, bool offline)
{
    // Off line the session keeps its defaults: no role, language or company statement is sent.
    if (offline)
        return;
    db::Query q(connection);

    const QString role = SenhaRole();
    // Oracle takes no bind variable in SET ROLE, so the password is part of the statement text.
    // That is why a failure goes through rethrowRoleError with a masked statement.
    q.setSql(QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY ") + role);
    try {
        q.execSql();
    } catch (...) {
        rethrowRoleError(QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY ****"));
    }

    q.setSql(QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; END;"));
    q.execSql();

    const std::optional<double> company =
        FormatSettings::current().parseNumber(connection.params().value(kDefaultCompany));
    q.setSql(QStringLiteral("BEGIN VANDO.PKG_VANDO.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).asFloat(company.value_or(0.0));
    q.execSql();
}

} // namespace

// Makes the same call as the setup at connect time, with the caller's company. On DBXConnection a
// reconnect runs that setup again and returns to the "DEFAULT COMPANY" parameter.
void runSetEmpresa(db::Connection &connection, double codigo_empresa)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("BEGIN VANDO.PKG_VANDO.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).asFloat(codigo_empresa);
    q.execSql();
}

TGlobal_Library::TGlobal_Library(QObject *parent) : QObject(parent)
{
    DBXConnection.connectionName = QStringLiteral("OracleConnection");
    DBXConnection.driverId = QStringLiteral("Ora");
    DBXConnection.loginPrompt = false;
    DBXConnection.params().setValue(QStringLiteral("DriverID"), QStringLiteral("Ora"));
    // Installed before anything can open the connection, so its first session is prepared too.
    DBXConnection.setAfterConnect([this](db::Connection &c) { DBXConnectionAfterConnect(c); });

    SQLconectionThreads.connectionName = QStringLiteral("OracleConnection");
    SQLconectionThreads.loginPrompt = false;
    // Starting values only: on line, the before-connect hook replaces this whole list with
    // DBXConnection's; off line, it sets its own entries on top.
    auto &p = SQLconectionThreads.params();
    p.append(QStringLiteral("DriverName"), QStringLiteral("Oracle"));
    p.append(QStringLiteral("DataBase"), QString());
    p.append(QStringLiteral("User_Name"), QString());
    p.append(QStringLiteral("Password"), QString());
    p.append(QStringLiteral("RowsetSize"), QStringLiteral("20"));
    p.append(QStringLiteral("BlobSize"), QStringLiteral("-1"));
    p.append(QStringLiteral("ErrorResourceFile"), QString());
    p.append(QStringLiteral("Oracle TransIsolation"), QStringLiteral("ReadCommited"));
    p.append(QStringLiteral("OS Authentication"), QStringLiteral("False"));
    p.append(QStringLiteral("Multiple Transaction"), QStringLiteral("False"));
    p.append(QStringLiteral("Trim Char"), QStringLiteral("False"));
    SQLconectionThreads.setBeforeConnect([this](db::Connection &c) { SQLconectionThreadsBeforeConnect(c); });

    FormCreate();
}

TGlobal_Library::~TGlobal_Library()
{
    SQLconectionThreads.close();
    DBXConnection.close();
}

void TGlobal_Library::FormCreate() { SQLconectionThreads.close(); }

// The flag is read at each connect, so changing it does not touch a session already open.
void TGlobal_Library::DBXConnectionAfterConnect(db::Connection &connection) { sessionSetup(connection, ePDVOFFLine); }

void TGlobal_Library::SQLconectionThreadsAfterConnect(db::Connection &connection) { sessionSetup(connection, ePDVOFFLine); }

void TGlobal_Library::SetEmpresa(double codigo_empresa) { runSetEmpresa(DBXConnection, codigo_empresa); }

void TGlobal_Library::SQLconectionThreadsBeforeConnect(db::Connection &connection)
{
    // A reference to the connection's own list, so the changes below take effect on it directly.
    auto &p = connection.params();
    const auto &main = DBXConnection.params();
    if (!ePDVOFFLine) {
        p = main;
    } else {
        // Off line only the database and the company come from DBXConnection; the driver and the
        // user are fixed.
        const QString password = SenhaUsuarioPDV();
        p.setValue(QStringLiteral("DriverName"), QStringLiteral("Oracle (Core Lab)"));
        p.setValue(QStringLiteral("ConnectionName"), QStringLiteral("Oracle (Core Lab)"));
        p.setValue(QStringLiteral("LibraryName"), QStringLiteral("dbexpoda.dll"));
        p.setValue(QStringLiteral("GetDriverFunc"), QStringLiteral("getSQLDriverORA"));
        p.setValue(QStringLiteral("DATABASE"), main.value(QStringLiteral("DATABASE")));
        p.setValue(QStringLiteral("USER_NAME"), QStringLiteral("VANDO$PDV"));
        p.setValue(QStringLiteral("PASSWORD"), password);
        p.setValue(kDefaultCompany, main.value(kDefaultCompany));
    }
    // Set after both branches, because the on-line assignment replaces the whole list and would
    // discard an earlier value.
    p.setValue(QStringLiteral("EnableBCD"), QStringLiteral("False"));
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    writeLog(hostLogFolder(), QDateTime::currentDateTime(), msg, Nome);
}

} // namespace r20::session
