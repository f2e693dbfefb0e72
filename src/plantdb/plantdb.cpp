#include "plantdb/plantdb.h"

#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "plantdb/session_objects.h"

#include <QFileInfo>

#include <mutex>

namespace r20::plantdb {

namespace {

// A new file that is deleted again on any failure needs no durable journal
// while it is being filled; syncing every page would dominate the build time.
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

void createPlantFile(const QString &path, const PlantAccess &access)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("O banco de dados da planta '%1' já existe").arg(path));
    try {
        db::sqlite::Database db(path, db::sqlite::Database::Mode::Create);
        fastBuild(db);
        initPlant(db, access);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

TableCounts createDemoPlantFile(const QString &path, const PlantAccess &access, const DemoOptions &options)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("O banco de dados da planta '%1' já existe").arg(path));
    try {
        db::sqlite::Database db(path, db::sqlite::Database::Mode::Create);
        fastBuild(db);
        initPlant(db, access);
        return generateDemo(db, options);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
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
