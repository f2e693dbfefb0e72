#include "db/sqlite/sqlite_database.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "core/stop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace r20::db::sqlite {

namespace {

constexpr const char *kDateFormat = "yyyy-MM-dd HH:mm:ss";

QString codeFromMessage(const QString &message, int rc)
{
    static const QRegularExpression ora(QStringLiteral("^(ORA-\\d{5})"));
    if (auto m = ora.match(message); m.hasMatch())
        return m.captured(1);
    return QStringLiteral("SQLITE-%1").arg(rc);
}

// What a constraint failure names ("UNIQUE constraint failed: T.C" gives "T.C").
QString constraintSubject(const QString &message)
{
    const qsizetype colon = message.indexOf(QLatin1String(": "));
    return colon < 0 ? QString() : message.mid(colon + 2);
}

} // namespace

// The one place where SQLite's failures become the plant's. What a user meets
// names the plant and says what to do: another program writing, a damaged or
// truncated file, a write on a plant opened for reading, a full disk. A
// loaded row that breaks a constraint reads as Oracle's error for it. The
// module's own functions already raise their ORA- texts (SQLITE_ERROR), and
// those pass unchanged, as does anything rarer, in a Portuguese frame.
DbError plantError(int rc, const QString &sqliteMessage, const QString &plant, bool openedReadOnly, const QString &sql)
{
    const QString code = QStringLiteral("SQLITE-%1").arg(rc);
    const auto error = [&](const QString &text) { return DbError(code, text, sql); };
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return error(QStringLiteral("A planta \"%1\" está sendo gravada por outro programa; tente novamente.").arg(plant));
    case SQLITE_CORRUPT:
        return error(QStringLiteral("A planta \"%1\" está danificada: parte do arquivo não pode ser lida como foi gravada. "
                                    "Avise o suporte: 'r20 verifica' mostra o que está errado, e a planta deve ser "
                                    "restaurada da última cópia de segurança.").arg(plant));
    case SQLITE_IOERR:
        if (rc == SQLITE_IOERR_SHORT_READ)
            return error(QStringLiteral("A planta \"%1\" está danificada: o arquivo é mais curto do que deveria (truncado, "
                                        "talvez numa cópia interrompida). Avise o suporte: 'r20 verifica' mostra o que está "
                                        "errado, e a planta deve ser restaurada da última cópia de segurança.").arg(plant));
        return error(QStringLiteral("Erro de leitura ou gravação no arquivo da planta \"%1\" (código %2 do SQLite); "
                                    "verifique o disco e tente novamente.").arg(plant).arg(rc));
    case SQLITE_NOTADB:
        return error(QStringLiteral("O arquivo \"%1\" não é uma base da planta: não é um banco de dados SQLite.").arg(plant));
    case SQLITE_READONLY:
        if (openedReadOnly)
            return error(QStringLiteral("A planta \"%1\" foi aberta só para leitura; nada foi gravado.").arg(plant));
        return error(QStringLiteral("A planta \"%1\" não pode ser gravada: o arquivo ou a sua pasta é somente leitura "
                                    "(permissões ou mídia); nada foi gravado.").arg(plant));
    case SQLITE_FULL:
        return error(QStringLiteral("Não há espaço em disco para a planta \"%1\" (o disco da planta ou a pasta temporária "
                                    "está cheio).").arg(plant));
    case SQLITE_CANTOPEN:
        return error(QStringLiteral("Não foi possível abrir o arquivo da planta \"%1\" ou um arquivo temporário dela.").arg(plant));
    case SQLITE_NOMEM:
        return error(QStringLiteral("Memória insuficiente para consultar a planta \"%1\".").arg(plant));
    case SQLITE_INTERRUPT:
        return error(QStringLiteral("A consulta à planta \"%1\" foi interrompida.").arg(plant));
    case SQLITE_TOOBIG:
        return error(QStringLiteral("Um valor é grande demais para a planta \"%1\".").arg(plant));
    case SQLITE_CONSTRAINT: {
        const QString subject = constraintSubject(sqliteMessage);
        switch (rc) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            return DbError(QStringLiteral("ORA-00001"), QStringLiteral("ORA-00001: restrição exclusiva violada (%1)").arg(subject), sql);
        case SQLITE_CONSTRAINT_NOTNULL:
            return DbError(QStringLiteral("ORA-01400"), QStringLiteral("ORA-01400: não é possível inserir NULL em (%1)").arg(subject), sql);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return DbError(QStringLiteral("ORA-02291"),
                           QStringLiteral("ORA-02291: restrição de integridade violada - chave pai não encontrada"), sql);
        case SQLITE_CONSTRAINT_CHECK:
            return DbError(QStringLiteral("ORA-02290"), QStringLiteral("ORA-02290: restrição de verificação violada (%1)").arg(subject), sql);
        default:
            return error(QStringLiteral("Restrição violada na planta \"%1\": %2").arg(plant, sqliteMessage));
        }
    }
    case SQLITE_ERROR:
        // The module's own ORA- and Portuguese texts, raised by its functions.
        return DbError(codeFromMessage(sqliteMessage, rc), sqliteMessage, sql);
    default:
        return error(QStringLiteral("Erro da planta \"%1\": %2 (código %3 do SQLite).").arg(plant, sqliteMessage).arg(rc));
    }
}

namespace {

Variant fromValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Variant::fromInt64(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Variant::fromDouble(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Variant::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                                     sqlite3_value_bytes(v)));
    case SQLITE_BLOB: {
        const void *p = sqlite3_value_blob(v);
        return Variant::fromBytes(QByteArray(static_cast<const char *>(p), sqlite3_value_bytes(v)));
    }
    default: return Variant::null();
    }
}

QString dateText(const Variant &v) { return v.toDateTime().toString(QLatin1String(kDateFormat)); }

void setResult(sqlite3_context *ctx, const Variant &v)
{
    switch (v.type()) {
    case VariantType::Empty:
    case VariantType::Null: sqlite3_result_null(ctx); return;
    case VariantType::Single:
    case VariantType::Double:
    case VariantType::Currency: sqlite3_result_double(ctx, v.toDouble()); return;
    case VariantType::Date: {
        const QByteArray t = dateText(v).toUtf8();
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case VariantType::Bytes: {
        const QByteArray b = v.toBytes();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        if (v.isText()) {
            const QByteArray t = v.toString().toUtf8();
            if (t.isEmpty())
                sqlite3_result_null(ctx);
            else
                sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            return;
        }
        sqlite3_result_int64(ctx, v.toInt64());
    }
}

void callFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *fn = static_cast<Database::Function *>(sqlite3_user_data(ctx));
    std::vector<Variant> args;
    args.reserve(std::size_t(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(fromValue(argv[i]));
    try {
        setResult(ctx, (*fn)(std::span<const Variant>(args)));
    } catch (const Error &e) {
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void destroyFunction(void *p) { delete static_cast<Database::Function *>(p); }

bool isFilePath(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// A writer killed mid-transaction leaves a hot rollback journal beside the
// file. Only a handle that may write the file can roll it back; a read-only
// one fails every read ("attempt to write a readonly database").
bool hasJournal(const QString &path) { return QFileInfo(path + QStringLiteral("-journal")).size() > 0; }

// Rolls back a hot journal of `path` by reading the file through a read-write
// handle (SQLite does it on the first read); true when the file then reads.
bool rollBackJournal(const QString &path)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    // A journal still there is not hot: its writer was killed before it
    // changed the file, or it is alive and still writing. Under an exclusive
    // lock no live writer owns it, and it goes, so that nothing of the killed
    // run stays beside the plant; a live writer keeps it, and the reader does
    // not wait for it.
    if (rc == SQLITE_OK && hasJournal(path) && sqlite3_db_readonly(db, "main") == 0) {
        sqlite3_busy_timeout(db, 0);
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (hasJournal(path))
                QFile::remove(path + QStringLiteral("-journal"));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

// Private copies live in the temporary folder, each in a folder of its own
// with a lock held by the process that made it.
const QString kCopyPrefix = QStringLiteral("r20-copia-planta-");
const QString kCopyLock = QStringLiteral("em-uso.lock");

// Removes the private copies whose process is gone (killed while copying,
// before its copy was opened and unlinked); run by every read-only opening.
void removeAbandonedCopies()
{
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &folder : temp.entryInfoList({kCopyPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QLockFile lock(folder.absoluteFilePath() + QLatin1Char('/') + kCopyLock);
        // Only a lock whose process is gone is taken over, however old a live one is.
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            QDir(folder.absoluteFilePath()).removeRecursively();
        }
    }
}

} // namespace

struct Database::Impl {
    sqlite3 *db = nullptr;
    QString path;
    bool readOnly = false;
    std::atomic<bool> cancelled{false};
    // How long a statement waits for another program's lock (setBusyTimeout).
    int busyTimeout = 5000;
    // A private copy where a file that could not be written had its journal
    // rolled back; removed as soon as SQLite has it open.
    std::unique_ptr<QTemporaryDir> privateCopy;
    std::unique_ptr<QLockFile> privateCopyLock;

    QString readablePath(const QString &path);
    void dropPrivateCopy();
};

QString Database::Impl::readablePath(const QString &path)
{
    removeAbandonedCopies();
    if (!hasJournal(path) || rollBackJournal(path))
        return path;
    // The file may not be written here (permissions, a read-only mount): the
    // rollback happens in a private copy, and the plant file stays as it is.
    privateCopy = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + kCopyPrefix + QStringLiteral("XXXXXX"));
    if (privateCopy->isValid()) {
        privateCopyLock = std::make_unique<QLockFile>(privateCopy->filePath(kCopyLock));
        privateCopyLock->setStaleLockTime(0);
    }
    const QString copy = privateCopy->filePath(QStringLiteral("plant"));
    if (!privateCopy->isValid() || !privateCopyLock->tryLock(0) || !QFile::copy(path, copy)
        || !QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal"))
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !rollBackJournal(copy)) {
        dropPrivateCopy();
        throw DbError(QStringLiteral("SQLITE-%1").arg(SQLITE_READONLY_ROLLBACK),
                      QStringLiteral("A planta \"%1\" ficou com uma gravação interrompida que não pôde ser desfeita "
                                     "(o diário \"%1-journal\" não pôde ser aplicado).")
                          .arg(path));
    }
    return copy;
}

void Database::Impl::dropPrivateCopy()
{
    if (privateCopyLock)
        privateCopyLock->unlock();
    privateCopyLock.reset();
    privateCopy.reset(); // removes the folder and what is in it
}

namespace {

// A stop request (SIGINT, SIGTERM in the tools) or a cancelled run interrupts
// the running statement; its transaction rolls back and the caller unwinds.
int stopProgress(void *impl)
{
    return stopSignal() != 0 || static_cast<Database::Impl *>(impl)->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

// Another program writing the plant: wait a few seconds in short naps, and
// give up at once on a stop request or a cancelled run.
int busyWait(void *impl, int attempts)
{
    constexpr int kNapMs = 25;
    const auto *d = static_cast<Database::Impl *>(impl);
    if (stopSignal() != 0 || d->cancelled.load(std::memory_order_relaxed) || attempts * kNapMs >= d->busyTimeout)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kNapMs));
    return 1;
}

[[noreturn]] void raise(Database::Impl *db, int rc, const QString &sql)
{
    // A cancelled run says so, whatever it was waiting for when it stopped.
    if (db && db->cancelled.load(std::memory_order_relaxed))
        rc = SQLITE_INTERRUPT;
    const QString message = db && db->db ? QString::fromUtf8(sqlite3_errmsg(db->db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw plantError(rc, message, db ? db->path : QString(), db && db->readOnly, sql);
}

} // namespace

Database::Database(const QString &path, Mode mode) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->readOnly = mode == Mode::ReadOnly;
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::Image: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    const QByteArray file = mode == Mode::Image ? QByteArrayLiteral(":memory:")
                          : (mode == Mode::ReadOnly && isFilePath(path) ? d->readablePath(path) : path).toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &d->db, flags, nullptr);
    if (rc == SQLITE_OK && d->privateCopy) {
        // SQLite holds the copy open from here on: its names can go, and a
        // process killed later leaves nothing of it behind.
        sqlite3_exec(d->db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        d->dropPrivateCopy();
    }
    if (rc != SQLITE_OK) {
        const QString reason = d->db ? QString::fromUtf8(sqlite3_errmsg(d->db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(d->db);
        d->db = nullptr;
        d->dropPrivateCopy();
        if ((rc & 0xff) == SQLITE_CANTOPEN)
            throw DbError(QStringLiteral("SQLITE-%1").arg(rc),
                          QStringLiteral("Não foi possível abrir o arquivo da planta \"%1\" (permissões ou pasta inexistente).").arg(path));
        throw plantError(rc, reason, path, d->readOnly, QString());
    }
    sqlite3_extended_result_codes(d->db, 1);
    sqlite3_busy_handler(d->db, busyWait, d.get());
    sqlite3_progress_handler(d->db, 10000, stopProgress, d.get());
    if (mode == Mode::Image) {
        // An empty growable image; image() then hands out its bytes without a copy.
        int rc2 = sqlite3_deserialize(d->db, "main", nullptr, 0, 0,
                                      SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE);
        sqlite3_int64 limit = std::numeric_limits<sqlite3_int64>::max();
        if (rc2 == SQLITE_OK)
            rc2 = sqlite3_file_control(d->db, "main", SQLITE_FCNTL_SIZE_LIMIT, &limit);
        if (rc2 != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(d->db));
            sqlite3_close_v2(d->db);
            d->db = nullptr;
            throw DbError(QStringLiteral("SQLITE-%1").arg(rc2), message);
        }
        return;
    }
    // No output of the process may replace a database it has open.
    if (isFilePath(path))
        protectFile(path);
}

Database::~Database()
{
    if (d && d->db)
        sqlite3_close_v2(d->db);
}

void Database::exec(const QString &sql)
{
    if (d->cancelled.load(std::memory_order_relaxed))
        raise(d.get(), SQLITE_INTERRUPT, sql);
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(d->db, text.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        if (d->cancelled.load(std::memory_order_relaxed))
            raise(d.get(), SQLITE_INTERRUPT, sql);
        throw plantError(sqlite3_extended_errcode(d->db), message, d->path, d->readOnly, sql);
    }
}

void Database::endTransaction(bool commit)
{
    if (sqlite3_get_autocommit(d->db) != 0)
        return; // no transaction open
    // Neither the cancel flag nor the progress handler may stop it.
    sqlite3_progress_handler(d->db, 0, nullptr, nullptr);
    char *err = nullptr;
    const int rc = sqlite3_exec(d->db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_progress_handler(d->db, 10000, stopProgress, d.get());
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw plantError(sqlite3_extended_errcode(d->db), message, d->path, d->readOnly,
                         commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }
}

Statement Database::prepare(const QString &sql, bool persistent)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(d->db, text.constData(), int(text.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(d.get(), rc, sql);
    }
    return Statement(d.get(), stmt, sql);
}

void Database::registerFunction(const QString &name, int argumentCount, bool deterministic, Function fn)
{
    auto *holder = new Function(std::move(fn));
    int flags = SQLITE_UTF8;
    if (deterministic)
        flags |= SQLITE_DETERMINISTIC;
    const QByteArray n = name.toUtf8();
    const int rc = sqlite3_create_function_v2(d->db, n.constData(), argumentCount, flags, holder, callFunction,
                                              nullptr, nullptr, destroyFunction);
    if (rc != SQLITE_OK)
        raise(d.get(), rc, QString());
}

QByteArray Database::image() const
{
    sqlite3_int64 size = 0;
    if (const unsigned char *view = sqlite3_serialize(d->db, "main", &size, SQLITE_SERIALIZE_NOCOPY))
        return QByteArray::fromRawData(reinterpret_cast<const char *>(view), qsizetype(size));
    unsigned char *copy = sqlite3_serialize(d->db, "main", &size, 0);
    if (!copy)
        raise(d.get(), SQLITE_NOMEM, QString());
    QByteArray bytes(reinterpret_cast<const char *>(copy), qsizetype(size));
    sqlite3_free(copy);
    return bytes;
}

// The busy handler (busyWait) reads it: sqlite3_busy_timeout would replace the handler.
void Database::setBusyTimeout(int milliseconds) { d->busyTimeout = milliseconds; }

int Database::busyTimeout() const { return d->busyTimeout; }

qint64 Database::changes() const { return sqlite3_changes64(d->db); }
qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(d->db); }
qint64 Database::totalChanges() const { return sqlite3_total_changes64(d->db); }

bool Database::isReadOnly() const { return sqlite3_db_readonly(d->db, "main") == 1; }
QString Database::path() const { return d->path; }
bool Database::inTransaction() const { return sqlite3_get_autocommit(d->db) == 0; }

void Database::setCancelled(bool cancelled)
{
    d->cancelled.store(cancelled, std::memory_order_relaxed);
    if (cancelled)
        sqlite3_interrupt(d->db);
}

Statement::Statement(Database::Impl *db, void *stmt, QString sql) : m_db(db), m_stmt(stmt), m_sql(std::move(sql)) {}

Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_sql(std::move(other.m_sql))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(static_cast<sqlite3_stmt *>(m_stmt));
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(static_cast<sqlite3_stmt *>(m_stmt)); }

static sqlite3_stmt *S(void *p) { return static_cast<sqlite3_stmt *>(p); }

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(S(m_stmt)); }

QString Statement::parameterName(int index) const
{
    const char *n = sqlite3_bind_parameter_name(S(m_stmt), index);
    return n ? QString::fromUtf8(n) : QString();
}

int Statement::parameterIndex(const QString &name) const
{
    return sqlite3_bind_parameter_index(S(m_stmt), name.toUtf8().constData());
}

void Statement::bind(int index, const Variant &v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case VariantType::Empty:
    case VariantType::Null: rc = sqlite3_bind_null(S(m_stmt), index); break;
    case VariantType::Single:
    case VariantType::Double:
    case VariantType::Currency: rc = sqlite3_bind_double(S(m_stmt), index, v.toDouble()); break;
    case VariantType::Date: {
        const QByteArray t = dateText(v).toUtf8();
        rc = sqlite3_bind_text(S(m_stmt), index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case VariantType::Bytes: {
        const QByteArray b = v.toBytes();
        rc = sqlite3_bind_blob(S(m_stmt), index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        if (v.isText()) {
            const QByteArray t = v.toString().toUtf8();
            rc = t.isEmpty() ? sqlite3_bind_null(S(m_stmt), index)
                             : sqlite3_bind_text(S(m_stmt), index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(S(m_stmt), index, v.toInt64());
        }
    }
    if (rc != SQLITE_OK)
        raise(m_db, rc, m_sql);
}

void Statement::bind(const QString &name, const Variant &value)
{
    const int index = parameterIndex(name);
    if (index > 0)
        bind(index, value);
}

void Statement::clearBindings() { sqlite3_clear_bindings(S(m_stmt)); }

bool Statement::step()
{
    // A cancelled run stops at its next statement too, however short.
    if (m_db->cancelled.load(std::memory_order_relaxed)) {
        sqlite3_reset(S(m_stmt));
        raise(m_db, SQLITE_INTERRUPT, m_sql);
    }
    const int rc = sqlite3_step(S(m_stmt));
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db->db));
    sqlite3_reset(S(m_stmt));
    if (m_db->cancelled.load(std::memory_order_relaxed))
        raise(m_db, SQLITE_INTERRUPT, m_sql);
    throw plantError(rc, message, m_db->path, m_db->readOnly, m_sql);
}

void Statement::reset() { sqlite3_reset(S(m_stmt)); }

int Statement::columnCount() const { return sqlite3_column_count(S(m_stmt)); }

QString Statement::columnName(int column) const
{
    const char *n = sqlite3_column_name(S(m_stmt), column);
    return n ? QString::fromUtf8(n) : QString();
}

QString Statement::columnDeclaredType(int column) const
{
    const char *t = sqlite3_column_decltype(S(m_stmt), column);
    return t ? QString::fromUtf8(t) : QString();
}

Variant Statement::column(int column) const
{
    sqlite3_stmt *s = S(m_stmt);
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER: return Variant::fromInt64(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT: return Variant::fromDouble(sqlite3_column_double(s, column));
    case SQLITE_TEXT:
        return Variant::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                                                     sqlite3_column_bytes(s, column)));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(s, column);
        return Variant::fromBytes(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(s, column)));
    }
    default: return Variant::null();
    }
}

QString Statement::sql() const { return m_sql; }

} // namespace r20::db::sqlite
