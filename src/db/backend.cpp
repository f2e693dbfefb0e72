#include "db/backend.h"

#include "db/odbc/odbc_backend.h"
#include "db/sqlite/sqlite_backend.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace r20::db {

BackendKind backendKindOf(const QString &database)
{
    if (database.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
        return BackendKind::Odbc;
    if (database.isEmpty() || database.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return BackendKind::Plant;
    if (QFileInfo::exists(database))
        return BackendKind::Plant;
    // A path that does not exist (yet) is still a path: its error should say so.
    // Windows paths count too (C:\..., .\..., \\server\share); none of them is an
    // Oracle net service name, whose Easy Connect form may begin with "//".
    static const QRegularExpression windowsPath(QStringLiteral("^([A-Za-z]:[\\\\/]|\\.{1,2}\\\\|\\\\\\\\)"));
    const bool pathLike = (database.startsWith(QLatin1Char('/')) && !database.startsWith(QLatin1String("//")))
        || database.startsWith(QLatin1String("./")) || database.startsWith(QLatin1String("../"))
        || database.startsWith(QLatin1Char('~')) || database.endsWith(QLatin1String(".plant"), Qt::CaseInsensitive)
        || windowsPath.match(database).hasMatch();
    return pathLike ? BackendKind::Plant : BackendKind::OracleNet;
}

std::unique_ptr<Backend> openBackend(const ConnectionParams &params)
{
    switch (backendKindOf(params.value(QStringLiteral("Database")))) {
    case BackendKind::Plant: return std::make_unique<sqlite::SqliteBackend>(params);
    case BackendKind::Odbc:
    case BackendKind::OracleNet: return std::make_unique<odbc::OdbcBackend>(params);
    }
    return nullptr;
}

} // namespace r20::db
