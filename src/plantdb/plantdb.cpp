#include "plantdb/plantdb.h"

#include "core/error.h"
#include "core/file_system.h"
#include "core/safe_file.h"
#include "core/stop.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "plantdb/session_objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLockFile>
#include <QTemporaryFile>

#include <mutex>

namespace r20::plantdb {

namespace {

// A plant being built is thrown away if the build fails and synced once it is
// whole, so it needs no durable journal while it is being filled.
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

// A plant is about 4 MB for each unit of the demo's scale. SQLite keeps an
// in-memory database in one block, which cannot grow past 1 GiB, so larger
// plants are built in a file.
constexpr int kLargestScaleInMemory = 150;

void refuseExisting(const QString &path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw Error(QStringLiteral("A base da planta \"%1\" já existe; uma planta nunca é substituída.").arg(path));
    checkTarget(path);
}

// The hidden files of a build on disk, beside its target: the partial plant
// and the lock that the build of that path holds while it runs.
QString partialPrefix(const QFileInfo &target) { return QStringLiteral(".") + target.fileName() + QStringLiteral(".parcial-"); }

// Builds of one plant on disk take turns; every build first removes the
// partial plant that a killed build of the same path left (a kill -9 gives no
// chance to clean up), taking over the lock of a process that is gone. A
// build in memory holds the lock only for that, so a kill leaves it nothing.
class BuildLock {
public:
    enum class Hold { WhileBuilding, OnlyToClean };
    BuildLock(const QFileInfo &target, Hold hold)
        : m_lock(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".construindo.lock"))
    {
        // Only a lock whose process is gone is taken over, however long a live build runs.
        m_lock.setStaleLockTime(0);
        if (!m_lock.tryLock(0)) {
            // A live build on disk: its file is not left over. Where no lock
            // can be made at all, the build itself says why it cannot write.
            if (hold == Hold::WhileBuilding && m_lock.error() == QLockFile::LockFailedError)
                throw Error(QStringLiteral("A planta \"%1\" já está sendo criada por outro processo.").arg(target.filePath()));
            return;
        }
        QDir folder = target.absoluteDir();
        for (const QString &name : folder.entryList({partialPrefix(target) + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
            folder.remove(name);
        if (hold == Hold::OnlyToClean)
            m_lock.unlock();
    }
    ~BuildLock() { m_lock.unlock(); }
    BuildLock(const BuildLock &) = delete;
    BuildLock &operator=(const BuildLock &) = delete;

private:
    QLockFile m_lock;
};

// A plant is built whole and only then appears at its path, readable by its
// owner alone (it holds the password hashes); an interrupted or failed build
// leaves nothing at all. In memory, it is written through the safe-write path.
template <class Fill>
auto buildPlantInMemory(const QString &path, Fill &&fill)
{
    refuseExisting(path);
    const BuildLock clean(QFileInfo(path), BuildLock::Hold::OnlyToClean);
    db::sqlite::Database db(path, db::sqlite::Database::Mode::Image);
    fastBuild(db);
    auto result = fill(db);
    throwIfStopped();
    writeFileSafely(
        path, [&](QIODevice &device) { device.write(db.image()); }, NewFile::OwnerOnly);
    return result;
}

// The partial plant of a build on disk, removed unless it was put in place.
struct PartialFile {
    QString path;
    PartialFile() = default;
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;
    ~PartialFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    const QString &fileName() const { return path; }
};

// The same for a plant too large for memory: built in a private file beside
// the target (removed if anything fails), synced, then linked into place,
// which fails rather than replace a file that appeared meanwhile.
template <class Fill>
auto buildPlantOnDisk(const QString &path, Fill &&fill)
{
    refuseExisting(path);
    const QFileInfo target(path);
    const BuildLock lock(target, BuildLock::Hold::WhileBuilding);
    // A unique name, taken by a temporary file that is then let go: it keeps
    // its handle open until destroyed, and Windows moves no file held open.
    PartialFile partial;
    {
        QTemporaryFile name(target.absolutePath() + QStringLiteral("/") + partialPrefix(target) + QStringLiteral("XXXXXX"));
        if (!name.open())
            throw Error(QStringLiteral("Não foi possível criar a base da planta em \"%1\": %2").arg(target.absolutePath(), name.errorString()));
        name.setAutoRemove(false);
        partial.path = name.fileName();
    }
    // It holds the password hashes from its first row on.
    QString reason;
    if (!restrictToOwner(partial.fileName(), &reason))
        throw Error(QStringLiteral("Não foi possível criar a base da planta em \"%1\": %2").arg(target.absolutePath(), reason));
    auto result = [&] {
        db::sqlite::Database db(partial.fileName(), db::sqlite::Database::Mode::Create);
        fastBuild(db);
        return fill(db);
    }();
    throwIfStopped();
    if (!syncFile(partial.fileName(), &reason))
        throw Error(QStringLiteral("Não foi possível gravar a base da planta \"%1\": %2").arg(path, reason));
    switch (placeNewFile(partial.fileName(), target.absoluteFilePath(), &reason)) {
    case PlaceResult::Placed: partial.path.clear(); break;
    case PlaceResult::TargetExists:
        throw Error(QStringLiteral("A base da planta \"%1\" já existe; uma planta nunca é substituída.").arg(path));
    case PlaceResult::Failed:
        throw Error(QStringLiteral("Não foi possível gravar a base da planta \"%1\": %2").arg(path, reason));
    }
    syncFolder(target.absolutePath());
    return result;
}

} // namespace

void createPlantFile(const QString &path, const PlantAccess &access)
{
    buildPlantInMemory(path, [&](db::sqlite::Database &db) {
        initPlant(db, access);
        return 0;
    });
}

TableCounts createDemoPlantFile(const QString &path, const PlantAccess &access, const DemoOptions &options,
                                PlantBuild build)
{
    auto fill = [&](db::sqlite::Database &db) {
        initPlant(db, access);
        return generateDemo(db, options);
    };
    if (build == PlantBuild::InMemory || (build == PlantBuild::BySize && options.scale <= kLargestScaleInMemory))
        return buildPlantInMemory(path, fill);
    return buildPlantOnDisk(path, fill);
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
