#include "db/sqlite/sqlite_database.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "core/stop.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <limits>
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

// Another connection held its lock past the busy timeout: said in the
// user's words, naming the plant.
QString plantMessage(const QString &path, int rc, const QString &message)
{
    if ((rc & 0xff) == SQLITE_BUSY)
        return QStringLiteral("A planta \"%1\" está sendo gravada por outro programa; tente novamente.").arg(path);
    return message;
}

[[noreturn]] void raise(sqlite3 *db, const QString &path, int rc, const QString &sql)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(codeFromMessage(message, rc), plantMessage(path, rc, message), sql);
}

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

// A stop request (SIGINT, SIGTERM in the tools) interrupts the running
// statement; its transaction rolls back and the caller unwinds.
int stopProgress(void *) { return stopSignal() != 0 ? 1 : 0; }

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
    // changed the file. Under an exclusive lock no live writer owns it, and it
    // goes, so that nothing of the killed run stays beside the plant.
    if (rc == SQLITE_OK && hasJournal(path) && sqlite3_db_readonly(db, "main") == 0
        && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        if (hasJournal(path))
            QFile::remove(path + QStringLiteral("-journal"));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

} // namespace

struct Database::Impl {
    sqlite3 *db = nullptr;
    QString path;
    int busyTimeout = 5000;
    // Where a file that could not be written had its journal rolled back.
    std::unique_ptr<QTemporaryDir> privateCopy;

    QString readablePath(const QString &path);
};

QString Database::Impl::readablePath(const QString &path)
{
    if (!hasJournal(path) || rollBackJournal(path))
        return path;
    // The file may not be written here (permissions, a read-only mount): the
    // rollback happens in a private copy, and the plant file stays as it is.
    privateCopy = std::make_unique<QTemporaryDir>();
    const QString copy = privateCopy->filePath(QStringLiteral("plant"));
    if (!privateCopy->isValid() || !QFile::copy(path, copy)
        || !QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal"))
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !rollBackJournal(copy))
        throw DbError(QStringLiteral("SQLITE-%1").arg(SQLITE_READONLY_ROLLBACK),
                      QStringLiteral("A base \"%1\" ficou com uma gravação interrompida que não pôde ser desfeita "
                                     "(o diário \"%1-journal\" não pôde ser aplicado).")
                          .arg(path));
    return copy;
}

Database::Database(const QString &path, Mode mode) : d(std::make_unique<Impl>())
{
    d->path = path;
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
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("Não foi possível abrir o banco de dados da planta '%1': %2")
                                    .arg(path, d->db ? QString::fromUtf8(sqlite3_errmsg(d->db))
                                                     : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(d->db);
        d->db = nullptr;
        throw DbError(QStringLiteral("SQLITE-%1").arg(rc), message);
    }
    sqlite3_extended_result_codes(d->db, 1);
    sqlite3_busy_timeout(d->db, d->busyTimeout);
    sqlite3_progress_handler(d->db, 10000, stopProgress, nullptr);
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
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(d->db, text.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(codeFromMessage(message, rc), plantMessage(d->path, rc, message), sql);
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
        raise(d->db, d->path, rc, sql);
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
        raise(d->db, d->path, rc, QString());
}

QByteArray Database::image() const
{
    sqlite3_int64 size = 0;
    if (const unsigned char *view = sqlite3_serialize(d->db, "main", &size, SQLITE_SERIALIZE_NOCOPY))
        return QByteArray::fromRawData(reinterpret_cast<const char *>(view), qsizetype(size));
    unsigned char *copy = sqlite3_serialize(d->db, "main", &size, 0);
    if (!copy)
        raise(d->db, d->path, SQLITE_NOMEM, QString());
    QByteArray bytes(reinterpret_cast<const char *>(copy), qsizetype(size));
    sqlite3_free(copy);
    return bytes;
}

void Database::setBusyTimeout(int milliseconds)
{
    d->busyTimeout = milliseconds;
    sqlite3_busy_timeout(d->db, milliseconds);
}

int Database::busyTimeout() const { return d->busyTimeout; }

qint64 Database::changes() const { return sqlite3_changes64(d->db); }
qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(d->db); }
qint64 Database::totalChanges() const { return sqlite3_total_changes64(d->db); }

bool Database::isReadOnly() const { return sqlite3_db_readonly(d->db, "main") == 1; }
QString Database::path() const { return d->path; }
bool Database::inTransaction() const { return sqlite3_get_autocommit(d->db) == 0; }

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
        raise(m_db->db, m_db->path, rc, m_sql);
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
    const int rc = sqlite3_step(S(m_stmt));
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db->db));
    sqlite3_reset(S(m_stmt));
    throw DbError(codeFromMessage(message, rc), plantMessage(m_db->path, rc, message), m_sql);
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
