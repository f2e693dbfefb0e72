/*
 * Runs three statements in turn through one query object on the given connection, replacing its
 * SQL each time.
 */
#include "session_setup.h"

#include "db/connection.h"
#include "db/query.h"

namespace r20::cli {

void prepareSession(db::Connection &connection, const QString &senhaRole)
{
    db::Query query(connection);
    query.setSql(QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY ") + senhaRole);
    query.execSql();
    query.setSql(QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; END;"));
    query.execSql();
    query.setSql(QStringLiteral("BEGIN VANDO.PKG_VANDO.SET_EMPRESA(:empresa); END;"));
    bool ok = false;
    // A missing or non-numeric parameter leaves ok false, so company 0 is bound instead.
    const double company = connection.params().value(QStringLiteral("DEFAULT COMPANY")).toDouble(&ok);
    query.paramByName(QStringLiteral("empresa")).asFloat(ok ? company : 0.0);
    query.execSql();
}

} // namespace r20::cli
