#include "db/sqlite/sqlite_backend.h"

#include "core/error.h"
#include "db/statement_cache.h"
#include "sql/functions.h"
#include "sql/oracle_format.h"
#include "sql/translator.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace r20::db::sqlite {

namespace {

std::mutex g_mutex;
std::shared_ptr<Extension> g_extension;
qint64 g_clockOffset = 0;

constexpr const char *kDateFormat = "yyyy-MM-dd HH:mm:ss";

class PlantCatalogue : public sql::Catalogue {
public:
    std::optional<std::vector<sql::ColumnInfo>> columns(const QString &schema, const QString &table) const override
    {
        auto it = tables.find(schema.toUpper() + QLatin1Char('.') + table.toUpper());
        if (it == tables.end())
            return std::nullopt;
        // Every table of the plant is granted through the role only.
        if (session->role.isEmpty())
            throw DbError(QStringLiteral("ORA-01031"), QStringLiteral("ORA-01031: privilégios insuficientes"));
        return it.value();
    }
    std::optional<QString> routine(const QString &qualifiedName) const override
    {
        auto it = routines.find(qualifiedName.toUpper());
        if (it == routines.end())
            return std::nullopt;
        return it.value();
    }

    const Session *session = nullptr;
    QHash<QString, std::vector<sql::ColumnInfo>> tables;
    QHash<QString, QString> routines;
};

// The two forms the plant stores, read without the general parser: a report's
// result holds a date on every row.
QDateTime parseStoredDate(QStringView text)
{
    if (text.size() != 10 && text.size() != 19)
        return {};
    auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t ch = text[i].unicode();
            if (ch < u'0' || ch > u'9')
                return -1;
            value = value * 10 + (ch - u'0');
        }
        return value;
    };
    if (text[4] != u'-' || text[7] != u'-')
        return {};
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    if (!date.isValid() || digits(0, 4) < 0)
        return {};
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    if (text[10] != u' ' || text[13] != u':' || text[16] != u':')
        return {};
    const int h = digits(11, 2), m = digits(14, 2), sec = digits(17, 2);
    if (h < 0 || m < 0 || sec < 0 || !QTime::isValid(h, m, sec))
        return {};
    return QDateTime(date, QTime(h, m, sec), Qt::UTC);
}

QDateTime parseDate(const QString &text)
{
    if (QDateTime fast = parseStoredDate(text); fast.isValid())
        return fast;
    QDateTime dt = QDateTime::fromString(text, QLatin1String(kDateFormat));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (dt.isValid())
        dt.setTimeSpec(Qt::UTC);
    return dt;
}

// Converts a raw SQLite value to the variant its field type calls for.
Variant convert(const Variant &raw, FieldType type)
{
    if (raw.isNull())
        return Variant::null();
    switch (type) {
    case FieldType::Int8: return Variant::fromInt8(std::int8_t(raw.toInt64()));
    case FieldType::Int16: return Variant::fromInt16(std::int16_t(raw.toInt64()));
    case FieldType::Int32: return Variant::fromInt32(std::int32_t(raw.toInt64()));
    case FieldType::Int64: return Variant::fromInt64(raw.toInt64());
    case FieldType::Double: return Variant::fromDouble(raw.toDouble());
    case FieldType::Bcd:
        if (raw.type() == VariantType::Int64 && std::llabs(raw.toInt64()) > (std::int64_t(1) << 53))
            return raw;
        return Variant::fromDouble(raw.toDouble());
    case FieldType::DateTime: {
        const QDateTime dt = parseDate(raw.toString());
        return dt.isValid() ? Variant::fromDateTime(dt) : Variant::null();
    }
    case FieldType::String:
    case FieldType::WideString:
        if (raw.type() == VariantType::Double) {
            // Oracle writes numbers without a trailing ".0".
            QString t = QString::number(raw.toDouble(), 'g', 15);
            return Variant::fromString(t);
        }
        return Variant::fromString(raw.toString());
    case FieldType::Blob: return Variant::fromBytes(raw.toBytes());
    case FieldType::Unknown: break;
    }
    return raw;
}

QString declaredTypeOf(const Variant &v)
{
    if (v.type() == VariantType::Date)
        return QStringLiteral("DATE");
    if (v.isNumeric())
        return QStringLiteral("NUMBER");
    if (v.isText())
        return QStringLiteral("VARCHAR2");
    return {};
}

FieldType inferType(const DataSet &rows, int column)
{
    bool anyReal = false, anyInt = false;
    for (int r = 0; r < rows.rowCount(); ++r) {
        switch (rows.valueAt(r, column).type()) {
        case VariantType::UString: return FieldType::WideString;
        case VariantType::Bytes: return FieldType::Blob;
        case VariantType::Double: anyReal = true; break;
        case VariantType::Int64: anyInt = true; break;
        default: break;
        }
    }
    if (anyReal || anyInt)
        return FieldType::Bcd;
    return FieldType::WideString;
}

DbError notAPlant(const QString &path, const QString &why)
{
    return DbError(QStringLiteral("SQLITE-26"),
                   QStringLiteral("O arquivo \"%1\" não é uma base da planta: %2.").arg(path, why));
}

} // namespace

QDateTime Session::now() const
{
    QDateTime t = QDateTime::currentDateTime();
    t = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
    return t.addSecs(clockOffsetSeconds);
}

void installExtension(std::shared_ptr<Extension> extension)
{
    std::lock_guard lock(g_mutex);
    g_extension = std::move(extension);
}

std::shared_ptr<Extension> installedExtension()
{
    std::lock_guard lock(g_mutex);
    return g_extension;
}

void setDefaultClockOffset(qint64 seconds)
{
    std::lock_guard lock(g_mutex);
    g_clockOffset = seconds;
}

struct SqliteBackend::Impl {
    std::unique_ptr<Database> db;
    Session session;
    std::shared_ptr<Extension> extension;
    PlantCatalogue catalogue;
    // Keeps no SET ROLE (its password) and no failed statement.
    sql::TranslationCache cache{catalogue};
    QString cachedDateFormat; // the session's date format the cached translations were made with
    // Compiled statements by their translated text; given back reset, so no
    // statement holds a read transaction or a bound value between runs.
    StatementCache<Statement> statements{[](Statement &s) {
        s.reset();
        s.clearBindings();
    }};

    // The temporary tables that stand for inline views, and the state of the
    // data they were filled from: this connection's own changes (less those
    // made filling the tables), the file's data version (other writers) and
    // the session's date format.
    struct ViewState {
        QString columns; // the table's column definitions
        QStringList columnNames; // quotes doubled
        qint64 ownChanges = -1;
        qint64 dataVersion = -1;
        QString dateFormat; // the session's, which texts made from dates follow
        quint64 snapshot = 0; // the snapshot it was filled in; 0: none
    };
    QHash<QString, ViewState> views;
    qint64 viewFillChanges = 0;
    std::optional<Statement> dataVersion; // PRAGMA main.data_version, kept reset between uses

    // The snapshot in progress (its number), 0 when none.
    quint64 snapshot = 0;
    quint64 snapshots = 0;

    void loadCatalogue();
    void checkSnapshot(const QString &sql) const;
    void fillViews(const sql::Translation &tr, const QString &original);
    std::shared_ptr<const sql::Translation> translate(const QString &text);
    StatementCache<Statement>::Lease prepareBound(const sql::Statement &st, const Params &params, const QString &original);
};

void SqliteBackend::Impl::loadCatalogue()
{
    catalogue.tables.clear();
    for (const char *schema : {"main", "temp"}) {
        Statement list = db->prepare(QStringLiteral("SELECT name FROM %1.sqlite_schema WHERE type IN ('table','view')")
                                         .arg(QLatin1String(schema)));
        QStringList names;
        while (list.step())
            names << list.column(0).toString();
        for (const QString &name : names) {
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            if (dot <= 0)
                continue; // our own bookkeeping tables have no schema part
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            Statement info = db->prepare(QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(QLatin1String(schema), quoted));
            std::vector<sql::ColumnInfo> cols;
            while (info.step())
                cols.push_back({info.column(1).toString().toUpper(), info.column(2).toString()});
            // A temporary table hides a permanent one of the same name, as SQLite resolves it.
            catalogue.tables.insert(name.toUpper(), std::move(cols));
        }
    }
    cache.clear();
    statements.clear();
}

std::shared_ptr<const sql::Translation> SqliteBackend::Impl::translate(const QString &text)
{
    // A translation reads text dates by the session's format: one made under
    // another format is stale.
    if (session.dateFormat != cachedDateFormat) {
        cache.clear();
        cachedDateFormat = session.dateFormat;
    }
    try {
        return cache.translate(text);
    } catch (const DbError &e) {
        if (!e.sql().isEmpty())
            throw;
        throw DbError(e.code(), e.message(), text);
    }
}

// A view's table is filled again whenever the data may have changed since:
// any change through this connection (the scratch lists of a new run
// included), a commit by another, a new date format of the session, or an
// open transaction (whose rollback would take the table's rows back with it)
// other than a snapshot, which ends by committing them. Within one run of a
// report its rows are read many times and built once.
void SqliteBackend::Impl::fillViews(const sql::Translation &tr, const QString &original)
{
    if (tr.views.empty())
        return;
    qint64 version = 0;
    if (!dataVersion)
        dataVersion.emplace(db->prepare(QStringLiteral("PRAGMA main.data_version"), true));
    if (dataVersion->step())
        version = dataVersion->column(0).toInt64();
    dataVersion->reset();
    const bool volatileRows = db->inTransaction() && snapshot == 0;
    for (const sql::Translation::CachedView &v : tr.views) {
        auto it = views.find(v.table);
        if (!volatileRows && it != views.end() && it->ownChanges == db->totalChanges() - viewFillChanges &&
            it->dataVersion == version && it->dateFormat == session.dateFormat)
            continue;
        const qint64 before = db->totalChanges();
        try {
            if (it == views.end()) {
                // Declared types as the view gives them, so that its columns
                // read back as the tables' own (dates stay dates).
                Statement shape = db->prepare(v.sql);
                QStringList columns, names;
                for (int c = 0; c < shape.columnCount(); ++c) {
                    QString name = shape.columnName(c);
                    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
                    columns << QStringLiteral("\"%1\" %2").arg(name, shape.columnDeclaredType(c));
                    names << name;
                }
                it = views.insert(v.table, ViewState{columns.join(QStringLiteral(", ")), names, -1, -1, {}});
            }
            it->ownChanges = -1; // empty or half filled until the INSERT is done
            // A rollback takes back a table created inside its transaction.
            db->exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(v.table, it->columns));
            db->exec(QStringLiteral("DELETE FROM temp.%1").arg(v.table));
            db->exec(QStringLiteral("INSERT INTO temp.%1 %2").arg(v.table, v.sql));
            // An index on each column, whichever the statements join on, and
            // the row counts for the planner: a table it knows nothing of is
            // taken for a large one, and the statements around it then scan
            // the plant's tables, or the view's, instead of searching them.
            for (int c = 0; c < it->columnNames.size(); ++c)
                db->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.%1_%2 ON %1 (\"%3\")").arg(v.table).arg(c).arg(it->columnNames[c]));
            db->exec(QStringLiteral("ANALYZE temp.%1").arg(v.table));
        } catch (const DbError &e) {
            viewFillChanges += db->totalChanges() - before;
            throw DbError(e.code(), e.message(), original);
        }
        viewFillChanges += db->totalChanges() - before;
        // Rows filled inside a transaction last only as long as it does.
        it->ownChanges = volatileRows ? -1 : db->totalChanges() - viewFillChanges;
        it->dataVersion = version;
        it->dateFormat = session.dateFormat;
        it->snapshot = snapshot;
    }
}

StatementCache<Statement>::Lease SqliteBackend::Impl::prepareBound(const sql::Statement &st, const Params &params,
                                                                   const QString &original)
{
    auto stmt = statements.acquire(st.sql, [&] {
        try {
            return db->prepare(st.sql, true);
        } catch (const DbError &e) {
            // Report the statement as the caller wrote it.
            throw DbError(e.code(), e.message(), original);
        }
    });
    for (const QString &name : st.parameters) {
        const Param *p = params.find(name);
        if (!p || p->value.isEmpty())
            throw DbError(QStringLiteral("ORA-01008"), QStringLiteral("ORA-01008: nem todas as variáveis foram associadas (%1)").arg(name),
                          original);
        stmt->bind(QLatin1Char(':') + name, p->value);
    }
    return stmt;
}

void SqliteBackend::Impl::checkSnapshot(const QString &sql) const
{
    // A failure that rolled the whole transaction back (an interrupt, a full
    // disk) ended the snapshot too: what follows would read another state.
    if (snapshot != 0 && !db->inTransaction())
        throw DbError(QStringLiteral("SNAPSHOT"),
                      QStringLiteral("A leitura da planta \"%1\" foi interrompida no meio do relatório; gere-o novamente.")
                          .arg(db->path()),
                      sql);
}

SqliteBackend::SqliteBackend(const ConnectionParams &params) : d(std::make_unique<Impl>())
{
    const QString path = pathOf(params.value(QStringLiteral("Database")));
    if (path.isEmpty())
        throw DbError(QStringLiteral("ORA-12162"), QStringLiteral("ORA-12162: nenhum banco de dados da planta informado (SERVER NAME vazio)"));
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("ORA-12154"), QStringLiteral("ORA-12154: banco de dados da planta não encontrado: %1").arg(path));
    const bool writable = params.value(QStringLiteral("OpenMode")).compare(QLatin1String("ReadWrite"), Qt::CaseInsensitive) == 0;
    // A file that is not a plant is named as such, never taken for a failed login.
    if (info.size() == 0)
        throw notAPlant(path, QStringLiteral("o arquivo está vazio"));
    d->db = std::make_unique<Database>(path, writable ? Database::Mode::ReadWrite : Database::Mode::ReadOnly);
    d->session.database = d->db.get();
    d->catalogue.session = &d->session;
    {
        std::lock_guard lock(g_mutex);
        d->extension = g_extension;
        d->session.clockOffsetSeconds = g_clockOffset;
    }
    // Fail closed: with nobody to check the login, nobody logs in.
    if (!d->extension)
        throw DbError(QStringLiteral("ORA-01017"),
                      QStringLiteral("ORA-01017: nome de usuário ou senha inválidos; logon negado "
                                     "(a autenticação da planta não está instalada)"));

    d->db->exec(QStringLiteral("PRAGMA case_sensitive_like = ON; PRAGMA foreign_keys = ON;"));
    // Fail early on a file that is not a database at all, or a database
    // without the plant's tables (every one is named "SCHEMA.TABLE").
    qint64 plantTables = 0;
    try {
        Statement tables = d->db->prepare(
            QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND instr(name, '.') > 1"));
        tables.step();
        plantTables = tables.column(0).toInt64();
    } catch (const DbError &e) {
        if (e.code() != QLatin1String("SQLITE-26"))
            throw;
        throw notAPlant(path, QStringLiteral("não é um banco de dados SQLite"));
    }
    if (plantTables == 0)
        throw notAPlant(path, QStringLiteral("não tem as tabelas da planta"));
    // A report's large sorts (its main statement groups, unites and orders
    // every box of the period) run on helper threads where the machine has
    // cores. A sort holds up to the page cache's size in memory for each
    // thread before it moves a sorted run to a temporary file; 1 MiB keeps a
    // month at a large plant about as small in memory as a week at a small one,
    // and measured no slower than the default 2 MiB.
    const unsigned cores = std::thread::hardware_concurrency();
    d->db->exec(QStringLiteral("PRAGMA threads = %1; PRAGMA cache_size = -1024").arg(std::clamp(cores, 1u, 4u)));
    // CLAUSULA_IN lives in this connection's temp schema: two sessions filling
    // the same key never see each other's rows, and the plant file stays untouched.
    const QString clausulaIn = sql::sqliteTableName(QStringLiteral("VANDO"), QStringLiteral("CLAUSULA_IN"));
    d->db->exec(QStringLiteral("CREATE TEMP TABLE %1 (CHAVE NUMBER(10) NOT NULL, NUMERO NUMBER, DATA DATE, CARACTER VARCHAR2(4000));"
                               "CREATE INDEX temp.CLAUSULA_IN_CHAVE ON %1 (CHAVE, NUMERO);")
                    .arg(clausulaIn));

    for (const sql::ScalarFunction &f : sql::scalarFunctions())
        d->db->registerFunction(QString::fromLatin1(f.name), f.argumentCount, f.deterministic,
                                [call = f.call](std::span<const Variant> args) { return call(args); });
    Session *session = &d->session;
    d->db->registerFunction(QStringLiteral("r20_user"), 0, false,
                            [session](std::span<const Variant>) { return Variant::fromString(session->user); });
    d->db->registerFunction(QStringLiteral("r20_sysdate"), 0, false,
                            [session](std::span<const Variant>) { return Variant::fromDateTime(session->now()); });

    const QString user = params.value(QStringLiteral("User_Name"));
    d->session.user = user.toUpper();
    d->extension->connect(d->session, user, params.value(QStringLiteral("Password")));
    for (const Routine &r : d->extension->routines()) {
        d->catalogue.routines.insert(r.qualifiedName.toUpper(), r.sqliteName);
        d->db->registerFunction(r.sqliteName, r.argumentCount, r.deterministic,
                                [session, call = r.call](std::span<const Variant> args) { return call(*session, args); });
    }
    d->loadCatalogue();
}

SqliteBackend::~SqliteBackend() = default;

void SqliteBackend::beginSnapshot()
{
    Database &db = database();
    if (d->snapshot != 0 || db.inTransaction())
        throw DbError(QStringLiteral("SNAPSHOT"), QStringLiteral("A sessão já está numa transação; o relatório não pode começar."));
    db.exec(QStringLiteral("BEGIN"));
    try {
        // The read transaction, and with it the plant's shared lock, starts at
        // the first read. A writer committing just now is waited for longer
        // than a writer waits for a run, so that of the two the writer gives way.
        const BusyTimeout patient(db, 15000);
        db.exec(QStringLiteral("SELECT count(*) FROM main.sqlite_schema"));
    } catch (...) {
        try {
            db.endTransaction(false);
        } catch (const Error &) {
        }
        throw;
    }
    d->snapshot = ++d->snapshots;
}

void SqliteBackend::endSnapshot() noexcept
{
    const quint64 ended = std::exchange(d->snapshot, 0);
    if (ended == 0 || !d->db)
        return;
    bool kept = false;
    if (d->db->inTransaction()) {
        // Only the session's temporary tables were written: committing them
        // keeps the scratch lists and the views' rows for the next run.
        try {
            d->db->endTransaction(true);
            kept = true;
        } catch (const Error &) {
            try {
                d->db->endTransaction(false);
            } catch (const Error &) {
            }
        }
    }
    if (!kept) {
        for (Impl::ViewState &v : d->views) {
            if (v.snapshot == ended)
                v.ownChanges = -1;
        }
    }
}

bool SqliteBackend::inSnapshot() const noexcept { return d->snapshot != 0; }

void SqliteBackend::close()
{
    d->snapshot = 0;
    d->statements.clear();
    d->cache.clear();
    d->dataVersion.reset();
    d->views.clear(); // temporary tables end with the connection
    d->viewFillChanges = 0;
    d->session.database = nullptr;
    d->db.reset();
}

Session &SqliteBackend::session() { return d->session; }

StatementCacheFigures SqliteBackend::statementCache() const { return d->statements.figures(); }

Database &SqliteBackend::database()
{
    if (!d->db)
        throw DbError(QStringLiteral("CLOSED"), QStringLiteral("A conexão com o banco de dados está fechada."));
    return *d->db;
}

QString SqliteBackend::pathOf(const QString &databaseValue)
{
    if (databaseValue.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return databaseValue.mid(7);
    return databaseValue;
}

namespace {
// Errors name the statement as the caller wrote it, not its translation.
template<typename F>
auto withOriginalStatement(const QString &sql, F &&f)
{
    try {
        return f();
    } catch (const DbError &e) {
        if (e.sql() == sql)
            throw;
        throw DbError(e.code(), e.message(), sql);
    }
}
} // namespace

DataSet SqliteBackend::select(const QString &sql, const Params &params)
{
    // Translation and the functions the statement calls read dates by this session's format.
    const sql::oracle::SessionDateFormat nls(d->session.dateFormat);
    return withOriginalStatement(sql, [&] { return selectTranslated(sql, params); });
}

void SqliteBackend::fetch(const QString &sql, const Params &params, RowSink &sink)
{
    const sql::oracle::SessionDateFormat nls(d->session.dateFormat);
    withOriginalStatement(sql, [&] { fetchTranslated(sql, params, sink); });
}

void SqliteBackend::setCancelled(bool cancelled)
{
    if (d->db)
        d->db->setCancelled(cancelled);
}

qint64 SqliteBackend::execute(const QString &sql, const Params &params)
{
    const sql::oracle::SessionDateFormat nls(d->session.dateFormat);
    return withOriginalStatement(sql, [&] { return executeTranslated(sql, params); });
}

std::vector<Field> SqliteBackend::describe(const sql::Translation &tr, Statement &stmt, const Params &params) const
{
    const int n = stmt.columnCount();
    std::vector<Field> fields;
    fields.reserve(std::size_t(n));
    for (int c = 0; c < n; ++c) {
        const QString name = c < tr.columnNames.size() ? tr.columnNames[c] : stmt.columnName(c);
        QString declared = stmt.columnDeclaredType(c);
        if (declared.isEmpty() && c < tr.columnBinds.size() && !tr.columnBinds[c].isEmpty()) {
            // A column that is only a bind takes the bound value's type.
            if (const Param *p = params.find(tr.columnBinds[c]))
                declared = declaredTypeOf(p->value);
        }
        if (declared.isEmpty() && c < tr.columnTypes.size())
            declared = tr.columnTypes[c];
        fields.push_back(fieldForDeclaredType(name, declared));
    }
    return fields;
}

DataSet SqliteBackend::selectTranslated(const QString &sql, const Params &params)
{
    database();
    d->checkSnapshot(sql);
    const auto translation = d->translate(sql);
    const sql::Translation &tr = *translation;
    if (tr.kind != sql::Translation::Kind::Select) {
        executeTranslated(sql, params);
        return DataSet({}, {});
    }
    d->fillViews(tr, sql);
    auto lease = d->prepareBound(tr.statements.at(0), params, sql);
    Statement &stmt = *lease;
    const int n = stmt.columnCount();
    std::vector<Field> fields = describe(tr, stmt, params);
    const bool typesKnown = std::none_of(fields.begin(), fields.end(), [](const Field &f) { return f.type == FieldType::Unknown; });
    std::vector<Variant> row(static_cast<std::size_t>(n));
    if (typesKnown) {
        DataSet result(fields);
        while (stmt.step()) {
            for (int c = 0; c < n; ++c)
                row[std::size_t(c)] = convert(stmt.column(c), fields[std::size_t(c)].type);
            result.appendRow(row);
        }
        return result;
    }
    // A column known only by its values: its type comes from all of them.
    DataSet raw(fields);
    while (stmt.step()) {
        for (int c = 0; c < n; ++c)
            row[std::size_t(c)] = stmt.column(c);
        raw.appendRow(row);
    }
    for (int c = 0; c < n; ++c)
        if (fields[std::size_t(c)].type == FieldType::Unknown)
            fields[std::size_t(c)].type = inferType(raw, c);
    // Converted in place: a large result is never held twice.
    for (int r = 0; r < raw.rowCount(); ++r) {
        for (int c = 0; c < n; ++c) {
            const Variant before = raw.valueAt(r, c);
            const Variant after = convert(before, fields[std::size_t(c)].type);
            // A text left as it was keeps its stored bytes.
            if (after.isText() && after.type() == before.type() && after.toString() == before.toString())
                continue;
            raw.setValueAt(r, c, after);
        }
    }
    raw.fields() = std::move(fields);
    raw.first();
    return raw;
}

void SqliteBackend::fetchTranslated(const QString &sql, const Params &params, RowSink &sink)
{
    database();
    const auto translation = d->translate(sql);
    const sql::Translation &tr = *translation;
    if (tr.kind != sql::Translation::Kind::Select) {
        executeTranslated(sql, params);
        sink.begin({});
        return;
    }
    d->fillViews(tr, sql);
    auto lease = d->prepareBound(tr.statements.at(0), params, sql);
    Statement &stmt = *lease;
    const std::vector<Field> fields = describe(tr, stmt, params);
    sink.begin(fields);
    std::vector<Variant> row(fields.size());
    while (stmt.step()) {
        for (std::size_t c = 0; c < fields.size(); ++c)
            row[c] = convert(stmt.column(int(c)), fields[c].type);
        sink.row(row);
    }
}

qint64 SqliteBackend::executeTranslated(const QString &sql, const Params &params)
{
    database();
    d->checkSnapshot(sql);
    const auto translation = d->translate(sql);
    const sql::Translation &tr = *translation;
    switch (tr.kind) {
    case sql::Translation::Kind::SetRole:
        d->extension->setRole(d->session, tr.role, tr.password);
        return 0;
    case sql::Translation::Kind::Block:
        for (const sql::Statement &st : tr.statements) {
            auto stmt = d->prepareBound(st, params, sql);
            while (stmt->step()) {
            }
        }
        return 0;
    case sql::Translation::Kind::Select: {
        d->fillViews(tr, sql);
        auto stmt = d->prepareBound(tr.statements.at(0), params, sql);
        while (stmt->step()) {
        }
        return 0;
    }
    default: {
        auto stmt = d->prepareBound(tr.statements.at(0), params, sql);
        while (stmt->step()) {
        }
        return d->db->changes();
    }
    }
}

} // namespace r20::db::sqlite
