#include "plantdb/plantdb.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "core/stop.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "plantdb/session_objects.h"

#include <QFileInfo>
#include <QIODevice>

#include <mutex>

namespace r20::plantdb {

namespace {

// A plant being built lives in memory until it is written whole, so it needs
// no durable journal while it is being filled.
void fastBuild(db::sqlite::Database &db)
{
    db.exec(QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"));
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { db::sqlite::installExtension(std::make_shared<PlantExtension>()); });
}

void initPlant(db::sqlite::Database &db, const PlantAccess &access)
{
    // Validate before anything is written, so a refused access leaves no half plant.
    if (!isValidUserName(access.user))
        throw Error(QStringLiteral("Nome de usuário inválido '%1': uma letra, depois letras, dígitos, _, $ ou # (no máximo 30)")
                        .arg(access.user));
    if (access.password.isEmpty())
        throw Error(QStringLiteral("A senha do usuário %1 está vazia").arg(access.user.toUpper()));
    if (!isValidRolePassword(access.rolePassword))
        throw Error(QStringLiteral("A senha do papel (SenhaRole) deve conter apenas letras e dígitos"));
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    createSchema(db);
    createRole(db, QLatin1String(kModuleRole), access.rolePassword, access.cost);
    createUser(db, access.user, access.password, access.cost, access.companies);
}

namespace {

// A plant is built whole in memory and written through the safe-write path:
// the file appears only complete, readable by its owner alone (it holds the
// password hashes), and an interrupted or failed build leaves nothing at all.
template <class Fill>
auto buildPlantFile(const QString &path, Fill &&fill)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw Error(QStringLiteral("A base da planta \"%1\" já existe; uma planta nunca é substituída.").arg(path));
    checkTarget(path);
    db::sqlite::Database db(path, db::sqlite::Database::Mode::Image);
    fastBuild(db);
    auto result = fill(db);
    throwIfStopped();
    writeFileSafely(
        path, [&](QIODevice &device) { device.write(db.image()); },
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return result;
}

} // namespace

void createPlantFile(const QString &path, const PlantAccess &access)
{
    buildPlantFile(path, [&](db::sqlite::Database &db) {
        initPlant(db, access);
        return 0;
    });
}

TableCounts createDemoPlantFile(const QString &path, const PlantAccess &access, const DemoOptions &options)
{
    return buildPlantFile(path, [&](db::sqlite::Database &db) {
        initPlant(db, access);
        return generateDemo(db, options);
    });
}

TableCounts tableCounts(db::sqlite::Database &db)
{
    TableCounts counts;
    for (const TableDef &t : tables()) {
        db::sqlite::Statement count = db.prepare(
            QStringLiteral("SELECT count(*) FROM %1").arg(tableName(QLatin1String(t.schema), QLatin1String(t.table))));
        count.step();
        counts.emplace_back(QStringLiteral("%1.%2").arg(QLatin1String(t.schema), QLatin1String(t.table)),
                            count.column(0).toInt64());
    }
    return counts;
}

} // namespace r20::plantdb
