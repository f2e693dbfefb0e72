/*
 * Answers logins, role changes and package calls on the embedded database with Oracle's error
 * codes. connect checks the password, then seeds the company with 0 and builds the session's view
 * of permitted companies. It has to run before setRole, which looks up grants by the session.user
 * it leaves. setEmpresa and getEmpresa share the company through session.values under kCompanyKey,
 * while the two traceability functions ignore the session and work from their arguments.
 */
#include "plantdb/session_objects.h"

#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "plantdb/traceability.h"
#include "plantdb/users.h"

#include <cmath>

namespace r20::plantdb {

namespace {

using db::sqlite::Session;
using db::sqlite::Statement;

// connect gives this same error for a malformed name, an unknown user, a missing users' table and
// a wrong password, so the reply does not tell which check failed.
DbError logonDenied()
{
    return DbError(QStringLiteral("ORA-01017"), QStringLiteral("ORA-01017: nome de usuário ou senha inválidos; logon negado"));
}

db::sqlite::Database &databaseOf(Session &session)
{
    if (!session.database)
        throw DbError(QStringLiteral("ORA-03114"), QStringLiteral("ORA-03114: não conectado ao ORACLE"));
    return *session.database;
}

Variant setNlsParameters(Session &session, std::span<const Variant>)
{
    // The module's date literals are dd/mm/yyyy; numbers use the full stop.
    session.dateFormat = QStringLiteral("DD/MM/YYYY");
    session.values[QStringLiteral("NLS_NUMERIC_CHARACTERS")] = Variant::fromString(QStringLiteral(".,"));
    return Variant::null();
}

// Selects the session's company. Null and blank text are refused as not given, 0 is accepted
// without a lookup, and any other value must be a whole number with a row in EMPRESA. A refused
// value leaves the earlier selection in place.
Variant setEmpresa(Session &session, std::span<const Variant> args)
{
    const Variant &value = args[0];
    const double code = value.isNull() ? std::nan("") : value.toDouble();
    if (value.isNull() || (value.isText() && value.toString().trimmed().isEmpty()))
        throw DbError(QStringLiteral("ORA-20001"), QStringLiteral("ORA-20001: Empresa não informada"));
    // 0 is also what connect seeds, so a caller can return to that state although no EMPRESA row
    // is checked for it.
    if (code == 0) {
        session.values[QLatin1String(kCompanyKey)] = Variant::fromInt64(0);
        return Variant::null();
    }
    bool found = false;
    // NaN, infinities and fractions skip the query and end in the "not registered" error, so 1.5
    // is not truncated to company 1.
    if (std::isfinite(code) && code == std::floor(code)) {
        Statement find = databaseOf(session).prepare(
            QStringLiteral("SELECT 1 FROM %1 WHERE CODIGO_EMPRESA = ?").arg(tableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA"))));
        find.bind(1, Variant::fromInt64(qint64(code)));
        found = find.step();
    }
    if (!found)
        throw DbError(QStringLiteral("ORA-20001"),
                      QStringLiteral("ORA-20001: Empresa %1 não cadastrada").arg(value.toString()));
    session.values[QLatin1String(kCompanyKey)] = Variant::fromInt64(qint64(code));
    return Variant::null();
}

Variant getEmpresa(Session &session, std::span<const Variant>)
{
    // A session with no stored value reads as 0, the same as one just connected.
    auto it = session.values.find(QLatin1String(kCompanyKey));
    return it == session.values.end() ? Variant::fromInt64(0) : it->second;
}

} // namespace

void PlantExtension::connect(Session &session, const QString &user, const QString &password)
{
    db::sqlite::Database &db = databaseOf(session);
    if (!isValidUserName(user))
        throw logonDenied();
    // createUser stores names in upper case, so the lookup folds the case too: "pcp1" finds PCP1.
    const QString name = user.toUpper();
    QString hash;
    try {
        Statement find = db.prepare(QStringLiteral("SELECT PASSWORD_HASH FROM R20_USERS WHERE USER_NAME = ?"));
        find.bind(1, Variant::fromString(name));
        if (find.step())
            hash = find.column(0).toString();
    } catch (const DbError &e) {
        // A file without the users' table has no user; a busy or damaged
        // plant says so itself.
        if (e.code() == QLatin1String("SQLITE-1"))
            throw logonDenied();
        throw;
    }
    if (hash.isEmpty() || !verifyPassword(hash, password))
        throw logonDenied();

    // Session state changes only after the password matched, so a refused login leaves the user
    // and company as they were.
    session.user = name;
    session.values[QLatin1String(kCompanyKey)] = Variant::fromInt64(0);
    // The companies this user may see, live: a temporary view that only this
    // session has. The name is a validated identifier, so it is safe as a literal.
    db.exec(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT E.CODIGO_EMPRESA FROM main.%2 E "
                           "WHERE EXISTS (SELECT 1 FROM main.R20_USERS U WHERE U.USER_NAME = '%3' AND U.ALL_COMPANIES = 1) "
                           "OR E.CODIGO_EMPRESA IN (SELECT C.CODIGO_EMPRESA FROM main.R20_USER_COMPANIES C WHERE C.USER_NAME = '%3')")
                .arg(tableName(QStringLiteral("VANDO"), QStringLiteral("EMPRESAS_PERMITIDAS")),
                     tableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA")), name));
}

// The join yields a row only when the role exists and is granted to session.user, so both failures
// give ORA-01924. The password is checked after that, and session.role changes only once every
// check has passed.
void PlantExtension::setRole(Session &session, const QString &role, const QString &password)
{
    db::sqlite::Database &db = databaseOf(session);
    const QString name = role.toUpper();
    Statement find = db.prepare(QStringLiteral("SELECT R.PASSWORD_HASH FROM R20_ROLES R JOIN R20_ROLE_GRANTS G "
                                               "ON G.ROLE_NAME = R.ROLE_NAME WHERE R.ROLE_NAME = ? AND G.USER_NAME = ?"));
    find.bind(1, Variant::fromString(name));
    find.bind(2, Variant::fromString(session.user));
    if (!isValidUserName(role) || !find.step())
        throw DbError(QStringLiteral("ORA-01924"),
                      QStringLiteral("ORA-01924: o papel '%1' não foi concedido ou não existe").arg(name));
    if (!verifyPassword(find.column(0).toString(), password))
        throw DbError(QStringLiteral("ORA-01979"),
                      QStringLiteral("ORA-01979: senha ausente ou inválida para o papel '%1'").arg(name));
    session.role = name;
}

// Each entry holds the Oracle name, a second identifier, the argument count, a flag and the
// handler. The count matters to setEmpresa, which reads args[0] without checking the size. The
// flag is true for the two functions whose result depends on their arguments alone.
std::vector<db::sqlite::Routine> PlantExtension::routines() const
{
    auto formata = [](Session &, std::span<const Variant> args) { return formataCodRastreabilidade(args); };
    auto reformata = [](Session &, std::span<const Variant> args) { return reformataCodRastreabilidade(args); };
    return {
        {QStringLiteral("VANDO.SET_NLS_PARAMETERS"), QStringLiteral("r20_vando_set_nls_parameters"), 0, false,
         setNlsParameters},
        {QStringLiteral("VANDO.PKG_VANDO.SET_EMPRESA"), QStringLiteral("r20_vando_pkg_vando_set_empresa"), 1, false,
         setEmpresa},
        {QStringLiteral("VANDO.PKG_VANDO.GET_EMPRESA"), QStringLiteral("r20_vando_pkg_vando_get_empresa"), 0, false,
         getEmpresa},
        {QStringLiteral("VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE"),
         QStringLiteral("r20_formata_cod_rastreabilidade"), 3, true, formata},
        {QStringLiteral("VANDO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"),
         QStringLiteral("r20_reformata_cod_rastreabilidade"), 2, true, reformata},
    };
}

} // namespace r20::plantdb
