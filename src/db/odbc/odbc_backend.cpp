/*
 * Connects to a database through an ODBC driver and runs SQL with named parameters on it. A
 * statement goes through Impl::run, which takes it prepared from the cache, binds its parameters
 * and executes it; fetch then describes the columns and hands the rows one by one to a sink, while
 * select gathers them into a DataSet. Failed ODBC calls mostly end in Impl::fail, which turns the
 * driver's diagnostics into a DbError and notes a lost connection. A snapshot turns autocommit off
 * until endSnapshot, and setCancelled may stop a run from another thread.
 */
#include "db/odbc/odbc_backend.h"

#include "core/error.h"
#include "core/settings.h"
#include "db/odbc/odbc_api.h"
#include "db/statement_cache.h"
#include "sql/positional.h"

#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

namespace r20::db::odbc {

// The conversions below reinterpret the UTF-16 storage of QString as SQLWCHAR without copying or
// recoding it, which needs both units to have the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

namespace {

const QString kDriverSettingEnv = QStringLiteral("R20_ODBC_DRIVER");
const QString kDriverSettingKey = QStringLiteral("OdbcDriver");

// The pointer leads into the storage of s, so it is valid only while that string lives unchanged.
const SQLWCHAR *wide(const QString &s) { return reinterpret_cast<const SQLWCHAR *>(s.utf16()); }

// A driver's wide text of at most `units` characters. Some drivers report the
// length of their UTF-8 text instead of the wide one, so the text also ends at
// its terminating NUL.
QString fromWide(const SQLWCHAR *s, qsizetype units)
{
    qsizetype n = 0;
    while (n < units && s[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar *>(s), n);
}

// Owns one ODBC handle.
class Handle {
public:
    // A handle has one owner: copying is deleted and a move leaves the source null, so
    // SQLFreeHandle runs once for each handle.
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE handle) : m_type(type), m_handle(handle) {}
    Handle(Handle &&o) noexcept : m_type(o.m_type), m_handle(std::exchange(o.m_handle, nullptr)) {}
    Handle &operator=(Handle &&o) noexcept
    {
        // Moving a handle onto itself must not free it. Otherwise the old handle is freed before
        // the new one is taken over.
        if (this != &o) {
            reset();
            m_type = o.m_type;
            m_handle = std::exchange(o.m_handle, nullptr);
        }
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }

    void reset()
    {
        if (m_handle != SQL_NULL_HANDLE)
            SQLFreeHandle(m_type, m_handle);
        m_handle = SQL_NULL_HANDLE;
    }
    SQLHANDLE get() const noexcept { return m_handle; }
    SQLSMALLINT type() const noexcept { return m_type; }
    explicit operator bool() const noexcept { return m_handle != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// One record of the driver: the five-character SQLSTATE, the database's own error number and the
// trimmed message.
struct Diagnostic {
    QString state;
    int native = 0;
    QString message;
};

// Reads the records from number 1 until the driver has no more, at most 63 of them. An empty
// handle gives an empty list.
std::vector<Diagnostic> diagnostics(const Handle &h)
{
    std::vector<Diagnostic> out;
    if (!h)
        return out;
    for (SQLSMALLINT rec = 1; rec < 64; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(h.type(), h.get(), rec, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        // The message did not fit. Reading a diagnostic record does not consume it, so the same
        // record is read again into a buffer with room for the whole message and its NUL.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(std::size_t(length) + 1);
            rc = SQLGetDiagRecW(h.type(), h.get(), rec, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        // The reported length may exceed what the buffer holds, so it is capped at the buffer's
        // size less the NUL.
        out.push_back({fromWide(state, 5), int(native),
                       fromWide(text.data(), std::min<qsizetype>(length, qsizetype(text.size()) - 1)).trimmed()});
    }
    return out;
}

// The ODBC C types the fetch uses for a column.
enum class Fetch : std::uint8_t { Integer, Double, Decimal, Timestamp, Text, Binary };

// The field as the data set shows it, together with the way its values are read from the driver.
struct Column {
    Field field;
    Fetch fetch = Fetch::Text;
};

// Number columns follow the connection's rules by declared precision and
// scale. Whole numbers wider than 18 digits, or of unknown precision, are
// fetched as text so that no digit is lost.
Column numberColumn(Field f, int precision, int scale)
{
    f.precision = precision;
    f.scale = scale;
    f.type = numberFieldType(precision, scale);
    Column c;
    // The fetch follows from the field type: (10,2) is a Double, (6,0) an Int32 read as an
    // integer, and (20,0) a Bcd read as text and parsed by decimalFromText.
    c.fetch = f.type == FieldType::Double ? Fetch::Double : f.type == FieldType::Bcd ? Fetch::Decimal : Fetch::Integer;
    c.field = std::move(f);
    return c;
}

// Translates what SQLDescribeCol reports into a field and a fetch kind. The meaning of size
// depends on the type: digits for decimals, characters for text.
Column describeColumn(const QString &name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits, SQLSMALLINT nullable)
{
    Field f;
    f.name = name;
    // A driver that does not know whether nulls are allowed leaves the field not required.
    f.required = nullable == SQL_NO_NULLS;
    Column c;
    switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // The cap keeps an oversized precision from overflowing int. It does not change the
        // resulting type, since anything above 18 digits is handled alike.
        return numberColumn(std::move(f), int(std::min<SQLULEN>(size, 1000)), digits);
    case SQL_BIT:
    case SQL_TINYINT:
        f.type = FieldType::Int8;
        c.fetch = Fetch::Integer;
        break;
    case SQL_SMALLINT:
        f.type = FieldType::Int16;
        c.fetch = Fetch::Integer;
        break;
    case SQL_INTEGER:
        f.type = FieldType::Int32;
        c.fetch = Fetch::Integer;
        break;
    case SQL_BIGINT:
        f.type = FieldType::Int64;
        c.fetch = Fetch::Integer;
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        f.type = FieldType::Double;
        c.fetch = Fetch::Double;
        break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_TIME:
        f.type = FieldType::DateTime;
        c.fetch = Fetch::Timestamp;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        f.type = FieldType::Blob;
        c.fetch = Fetch::Binary;
        break;
    default: // character data and anything else: as wide text
        f.type = FieldType::WideString;
        // A length of zero, or one beyond the range of int, is stored as 0. The fetch does not use
        // this size: texts are read in pieces until they end.
        f.size = size > 0 && size <= SQLULEN(std::numeric_limits<int>::max()) ? int(size) : 0;
        c.fetch = Fetch::Text;
        break;
    }
    c.field = std::move(f);
    return c;
}

// A number the driver wrote as text; the session's decimal comma is accepted.
Variant decimalFromText(QString text)
{
    // Brings the text to one form before parsing: ",5" becomes "0.5" and "-.5" becomes "-0.5". The
    // comma has to be replaced first, as the tests for a leading point rely on it.
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    else if (text.startsWith(QLatin1String("-.")))
        text.insert(1, QLatin1Char('0'));
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) {
        // As the embedded plant gives them: doubles, unless too large to be exact.
        constexpr qlonglong kExactDouble = qlonglong(1) << 53;
        // Up to 2^53, which is 9007199254740992, a double holds every whole number exactly. Beyond
        // that neighbouring values would merge, so the number stays an Int64.
        if (whole > kExactDouble || whole < -kExactDouble)
            return Variant::fromInt64(whole);
        return Variant::fromDouble(double(whole));
    }
    static const QRegularExpression wholeRe(QStringLiteral("^-?[0-9]+$"));
    // Whole numbers within 64 bits have already returned, so digits alone at this point mean a
    // number too large for toLongLong.
    if (wholeRe.match(text).hasMatch())
        return Variant::fromDecimal(text); // beyond 64 bits: kept digit for digit
    // What is left has a fraction or an exponent and becomes a double. Text that is no number
    // raises an error instead of becoming zero or null.
    const double value = text.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("22018"), QStringLiteral("O driver devolveu '%1' para uma coluna numérica").arg(text));
    return Variant::fromDouble(value);
}

QDateTime fromTimestamp(const SQL_TIMESTAMP_STRUCT &ts)
{
    const QDate date(ts.year, ts.month, ts.day);
    // The fraction counts nanoseconds and QTime holds milliseconds: 123456789 becomes 123, the
    // rest is dropped.
    const QTime time(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000));
    // An invalid date becomes 30 December 1899 and an invalid time midnight, each on its own. UTC
    // is used so that the clock time stays as the driver gave it, untouched by a local
    // daylight-saving change.
    return QDateTime(date.isValid() ? date : QDate(1899, 12, 30), time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

} // namespace

// Writes a value so that it can stand in a connection string. A plain value is returned as it is;
// otherwise it is put in braces with each closing brace doubled: "a;b" becomes "{a;b}" and "x}y"
// becomes "{x}}y}".
QString attributeValue(const QString &value)
{
    // The test for an empty value comes first because front() and back() must not be called on an
    // empty string.
    const bool needsBraces = value.isEmpty() || value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}')) || value.front().isSpace() || value.back().isSpace();
    if (!needsBraces)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// Builds the string for SQLDriverConnect in one of two ways. A database name starting with "odbc:"
// carries the string itself, so "odbc:DSN=abc" gives "DSN=abc"; any other name is put into DBQ for
// the configured driver. User and password follow in both cases.
QString connectionString(const ConnectionParams &params)
{
    const QString database = params.value(QStringLiteral("Database"));
    QString text;
    if (database.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        // Skips the five characters of "odbc:", matched above in any case.
        text = database.mid(5).trimmed();
        if (text.isEmpty())
            throw DbError(QStringLiteral("IM002"), QStringLiteral("SERVER NAME 'odbc:' não traz uma cadeia de conexão ODBC"),
                          {}, QStringLiteral("IM002"));
    } else {
        const QString driver = deploymentSetting("R20_ODBC_DRIVER", kDriverSettingKey).trimmed();
        if (driver.isEmpty())
            throw DbError(QStringLiteral("IM002"),
                          QStringLiteral("SERVER NAME '%1' é um nome de serviço do Oracle, mas nenhum driver ODBC do Oracle "
                                         "está configurado: informe o nome do driver em %2 ou na chave %3 de %4")
                              .arg(database, kDriverSettingEnv, kDriverSettingKey, QDir::toNativeSeparators(settingsFilePath())),
                          {}, QStringLiteral("IM002"));
        // Driver names are written in braces, as they often hold blanks.
        QString braced = driver;
        braced.replace(QLatin1Char('}'), QLatin1String("}}"));
        text = QStringLiteral("DRIVER={%1};DBQ=%2").arg(braced, attributeValue(database));
    }
    const QString user = params.value(QStringLiteral("User_Name"));
    const QString password = params.value(QStringLiteral("Password"));
    // An empty value is left out altogether, so no UID or PWD entry appears for it. The separator
    // is added only when the text does not already end with one.
    auto add = [&](const char *name, const QString &value) {
        if (value.isEmpty())
            return;
        if (!text.endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
        text += QLatin1String(name) + QLatin1Char('=') + attributeValue(value);
    };
    add("UID", user);
    add("PWD", password);
    return text;
}

// A statement prepared on the server, with the parameter names of its places.
struct PreparedStatement {
    Handle stmt;
    // One name for each parameter place, in order: bindAndExecute binds the first name to place 1,
    // the second to place 2.
    QStringList names;
};

// The connection's state, shared by the methods of the backend. The handles are released in a
// fixed order by disconnect, not left to the order of the members.
struct OdbcBackend::Impl {
    Handle env;
    Handle dbc;
    // Set once SQLDriverConnect has succeeded and cleared by disconnect. It decides whether
    // SQLDisconnect is called and whether statements may run.
    bool connected = false;
    // Set by fail when the link is found broken. From then on checkUsable refuses further
    // statements, and the connection has to be made anew.
    bool lost = false;
    bool snapshot = false;
    SQLUINTEGER isolationBefore = 0; // the session's level, back when a snapshot ends
    QString password;
    // A cancelled run: the statement executing now is cancelled at the
    // driver (SQLCancel may come from another thread), and no later one runs.
    std::atomic<bool> cancelled{false};
    // Guards running. setCancelled holds it while it calls SQLCancel, so a statement cannot be
    // taken off as the running one, and then be reused or freed, during that call.
    std::mutex runningMutex;
    SQLHSTMT running = SQL_NULL_HANDLE;
    // Statements by their text. Given back with the cursor closed and the
    // parameters unbound: their buffers belong to one execution.
    StatementCache<PreparedStatement> statements{[](PreparedStatement &p) {
        SQLFreeStmt(p.stmt.get(), SQL_CLOSE);
        SQLFreeStmt(p.stmt.get(), SQL_RESET_PARAMS);
    }};

    ~Impl() { disconnect(); }

    // May run twice, first by close and then by the destructor: the second time connected is false
    // and the handles are null, so no ODBC call is made for them.
    void disconnect()
    {
        // Statement handles go before the connection that owns them.
        statements.clear();
        if (connected)
            SQLDisconnect(dbc.get());
        connected = false;
        // The connection is freed before the environment, because ODBC refuses to free an
        // environment that still has connections.
        dbc.reset();
        env.reset();
    }

    // Hides the password in driver messages, which may repeat the connection string. The value of
    // a PWD entry goes first, in braces or up to the next semicolon: "PWD={a;b};X=1" becomes
    // "PWD=****;X=1".
    QString masked(QString text) const
    {
        static const QRegularExpression pwdRe(QStringLiteral(R"(\bPWD\s*=\s*(\{(?:[^}]|\}\})*\}|[^;]*))"),
                                              QRegularExpression::CaseInsensitiveOption);
        text.replace(pwdRe, QStringLiteral("PWD=****"));
        // The password is also replaced wherever else it stands. One of fewer than three
        // characters is skipped, as it would match inside ordinary words.
        if (password.size() >= 3)
            text.replace(password, QStringLiteral("****"));
        return text;
    }

    // Asks the driver's attribute for a broken link. A driver that cannot answer counts as alive,
    // so a failed query alone does not mark the connection lost.
    bool connectionDead() const
    {
        if (!connected)
            return true;
        SQLUINTEGER dead = SQL_CD_FALSE;
        const SQLRETURN rc = SQLGetConnectAttr(dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
    }

    // Raises the driver's diagnostics of a failed call as one DbError.
    [[noreturn]] void fail(const Handle &h, const char *what, const QString &sql)
    {
        // The diagnostics are read before anything else: the next ODBC call on the same handle,
        // such as the one in connectionDead, would clear them.
        const std::vector<Diagnostic> diags = diagnostics(h);
        QString state = QStringLiteral("HY000");
        int native = 0;
        QStringList lines;
        for (const Diagnostic &d : diags)
            if (!d.message.isEmpty())
                lines << d.message;
        // The error's state is the first that is not a mere warning (class 01).
        const Diagnostic *primary = diags.empty() ? nullptr : &diags.front();
        for (const Diagnostic &d : diags) {
            if (!d.state.startsWith(QLatin1String("01"))) {
                primary = &d;
                break;
            }
        }
        // When every record is a warning the first one is used. Without any record the general
        // state HY000 and the native number 0 stay.
        if (primary) {
            state = primary->state;
            native = primary->native;
        }
        if (lines.isEmpty())
            lines << QStringLiteral("%1 falhou").arg(QLatin1String(what));
        // SQLSTATE class 08 stands for connection errors. One such record among several is enough.
        bool linkFailure = false;
        for (const Diagnostic &d : diags)
            linkFailure = linkFailure || d.state.startsWith(QLatin1String("08"));
        // The test of connected keeps a failed login from counting as a lost connection, since
        // nothing was connected yet.
        if (connected && (linkFailure || connectionDead()))
            lost = true;

        QString message = masked(lines.join(QLatin1Char('\n')));
        static const QRegularExpression oraRe(QStringLiteral(R"(\b(ORA-\d{5})\b)"));
        const QRegularExpressionMatch ora = oraRe.match(message);
        // An Oracle error number found in the message serves as the error's code, for example
        // "ORA-00942"; otherwise the SQLSTATE does. The SQLSTATE and the native number are passed
        // on separately in either case.
        const QString code = ora.hasMatch() ? ora.captured(1) : state;
        message += QStringLiteral(" (SQLSTATE %1, erro nativo %2)").arg(state).arg(native);
        if (lost)
            message += QStringLiteral("\nA conexão com o banco de dados foi perdida.");
        throw DbError(code, message, sql, state, native);
    }

    void checkNotCancelled(const QString &sql) const;

    // Tells a closed connection, which gets the code CLOSED, from a lost one, which gets 08003, so
    // a caller can react to each. It goes by the flags and does not ask the server.
    void checkUsable(const QString &sql) const
    {
        if (!connected)
            throw DbError(QStringLiteral("CLOSED"), QStringLiteral("A conexão com o banco de dados está fechada."), sql);
        if (lost)
            throw DbError(QStringLiteral("08003"),
                          QStringLiteral("A conexão com o banco de dados foi perdida; conecte novamente (SQLSTATE 08003)"), sql,
                          QStringLiteral("08003"));
    }

    using Lease = StatementCache<PreparedStatement>::Lease;
    // The lease holds the statement for as long as its cursor is read. A caller must keep it until
    // the last row or the row count has been taken.
    Lease run(const QString &sql, const Params &params);
    void bindAndExecute(const Handle &stmt, const QStringList &names, const QString &sql, const Params &params);
    std::vector<Column> describe(const Handle &stmt, const QString &sql);
    Variant value(const Handle &stmt, SQLUSMALLINT index, const Column &column, const QString &sql);
};

namespace {

// Buffers of one execution's parameters; they must live until the statement has run.
struct ParamBuffer {
    std::vector<char> data;
    // The length in bytes for texts and binary values, SQL_NULL_DATA for a null. The fixed-size
    // types leave it at 0.
    SQLLEN indicator = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLINTEGER integer32 = 0;
    SQLBIGINT integer = 0;
    SQLUBIGINT unsignedInteger = 0;
    double real = 0;
};

} // namespace

namespace {

// The statement executing now, known to setCancelled for as long as it runs.
class RunningStatement {
public:
    // Lives in the scope of a running call: the constructor publishes the handle under the lock
    // and the destructor withdraws it, also when an exception leaves the scope.
    RunningStatement(OdbcBackend::Impl &d, SQLHSTMT stmt) : m_d(d)
    {
        std::lock_guard lock(m_d.runningMutex);
        m_d.running = stmt;
    }
    ~RunningStatement()
    {
        std::lock_guard lock(m_d.runningMutex);
        m_d.running = SQL_NULL_HANDLE;
    }
    RunningStatement(const RunningStatement &) = delete;
    RunningStatement &operator=(const RunningStatement &) = delete;

private:
    OdbcBackend::Impl &m_d;
};

} // namespace

// Checks the connection, takes the statement for this text from the cache, binds and executes it.
// The lease is returned with the cursor still open, so the caller can fetch from it.
OdbcBackend::Impl::Lease OdbcBackend::Impl::run(const QString &sql, const Params &params)
{
    checkUsable(sql);
    Lease lease = statements.acquire(sql, [&] {
        SQLHANDLE raw = SQL_NULL_HANDLE;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc.get(), &raw)))
            fail(dbc, "SQLAllocHandle", sql);
        // The raw handle gets its owner before SQLPrepare is called, so a failed preparation frees
        // it while the exception passes.
        PreparedStatement prepared{Handle(SQL_HANDLE_STMT, raw), {}};
        const sql::PositionalStatement positional = sql::toPositional(sql);
        // Named parameters have been turned into places, since ODBC binds by position. SQL_NTS
        // tells the driver to read up to the terminating NUL, which utf16() provides.
        if (!SQL_SUCCEEDED(SQLPrepareW(prepared.stmt.get(), const_cast<SQLWCHAR *>(wide(positional.text)), SQL_NTS)))
            fail(prepared.stmt, "SQLPrepare", sql);
        prepared.names = positional.names;
        return prepared;
    });
    try {
        // The registration ends with the try block, so the handle is already withdrawn when the
        // handler discards the statement.
        const RunningStatement running(*this, lease->stmt.get());
        bindAndExecute(lease->stmt, lease->names, sql, params);
    } catch (...) {
        // A statement whose run failed is prepared again next time.
        lease.discard();
        throw;
    }
    return lease;
}

// Binds one value to each place by the type of its Variant, then executes. The buffers are local:
// the driver reads them during SQLExecute, and the cache unbinds the parameters when the statement
// is given back.
void OdbcBackend::Impl::bindAndExecute(const Handle &stmt, const QStringList &names, const QString &sql, const Params &params)
{
    // SQLBindParameter stores addresses that are read later, by SQLExecute. A deque that grows at
    // its end leaves its elements where they are; a vector would move them and leave the earlier
    // bindings dangling.
    std::deque<ParamBuffer> buffers; // stable addresses
    SQLUSMALLINT position = 0;
    for (const QString &name : names) {
        ++position;
        const Param *p = params.find(name);
        // A name that is not among the parameters, or one without a value, stops the run before
        // execution. A null is a value of its own and is bound below.
        if (!p || p->value.isEmpty())
            throw DbError(QStringLiteral("07002"), QStringLiteral("Nem todas as variáveis foram associadas (%1) (SQLSTATE 07002)").arg(name),
                          sql, QStringLiteral("07002"));
        const Variant &v = p->value;
        ParamBuffer &b = buffers.emplace_back();
        SQLRETURN rc = SQL_ERROR;
        switch (v.type()) {
        case VariantType::Null: {
            // No type to go by: ask the driver what the place expects, else text.
            SQLSMALLINT type = SQL_WVARCHAR, digits = 0, nullable = 0;
            SQLULEN size = 0;
            // When the driver cannot describe the place or gives no size, the null is sent as a
            // wide text of size 1, which holds because no data is read.
            if (!SQL_SUCCEEDED(SQLDescribeParam(stmt.get(), position, &type, &size, &digits, &nullable)) || size == 0) {
                type = SQL_WVARCHAR;
                size = 1;
                digits = 0;
            }
            b.indicator = SQL_NULL_DATA;
            // No buffer is needed: the indicator alone tells the driver that the value is null.
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_WCHAR, type, size, digits, nullptr, 0,
                                  &b.indicator);
            break;
        }
        case VariantType::SmallInt:
        case VariantType::Integer:
        case VariantType::ShortInt:
        case VariantType::Byte:
        case VariantType::Word:
        case VariantType::Boolean:
            // 32-bit values as 32-bit integers, the C type every driver takes.
            b.integer32 = SQLINTEGER(v.toInt64());
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &b.integer32, 0,
                                  &b.indicator);
            break;
        case VariantType::LongWord:
        case VariantType::Int64:
            // LongWord takes this path as well, because its values reach 4294967295, beyond a
            // signed 32-bit integer.
            b.integer = v.toInt64();
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &b.integer, 0,
                                  &b.indicator);
            break;
        case VariantType::UInt64: {
            // As exact decimal text: not every driver takes unsigned 64-bit integers.
            const QByteArray text = v.toString().toLatin1();
            b.data.assign(text.begin(), text.end());
            b.indicator = SQLLEN(text.size());
            // 20 is the digit count of the largest unsigned 64-bit number, 18446744073709551615.
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 20, 0, b.data.data(),
                                  b.indicator, &b.indicator);
            break;
        }
        case VariantType::Single:
        case VariantType::Double:
            b.real = v.toDouble();
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.real, 0,
                                  &b.indicator);
            break;
        case VariantType::Currency:
        case VariantType::Decimal: {
            const QByteArray text = v.toString().toLatin1();
            const qsizetype dot = text.indexOf('.');
            // The scale is the number of characters after the point and the precision the number
            // of digits: "-12.50" has its point at index 3 of 6 characters, which gives scale 2
            // and precision 4.
            const SQLSMALLINT scale = dot < 0 ? 0 : SQLSMALLINT(text.size() - dot - 1);
            qsizetype digits = 0;
            for (char ch : text)
                digits += (ch >= '0' && ch <= '9') ? 1 : 0;
            b.data.assign(text.begin(), text.end());
            b.indicator = SQLLEN(text.size());
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL,
                                  SQLULEN(std::max<qsizetype>(digits, 1)), scale, b.data.data(), b.indicator, &b.indicator);
            break;
        }
        case VariantType::Date: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            b.timestamp.year = SQLSMALLINT(d.year());
            b.timestamp.month = SQLUSMALLINT(d.month());
            b.timestamp.day = SQLUSMALLINT(d.day());
            b.timestamp.hour = SQLUSMALLINT(t.hour());
            b.timestamp.minute = SQLUSMALLINT(t.minute());
            b.timestamp.second = SQLUSMALLINT(t.second());
            // Milliseconds become the nanoseconds ODBC expects: 250 gives 250000000.
            b.timestamp.fraction = SQLUINTEGER(t.msec()) * 1000000u;
            const bool fraction = t.msec() != 0;
            // The size is the length of the written time stamp: 19 characters up to the seconds,
            // 23 with a point and three decimals. A time without milliseconds is declared without
            // decimals.
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                  fraction ? 23 : 19, fraction ? 3 : 0, &b.timestamp, 0, &b.indicator);
            break;
        }
        case VariantType::OleStr:
        case VariantType::AnsiString:
        case VariantType::UString: {
            const QString text = v.toString();
            // Three measures are in play. For "abc" the indicator is 6 bytes, the buffer 8 bytes
            // with its NUL, and the declared size 3 characters.
            const std::size_t bytes = std::size_t(text.size()) * sizeof(SQLWCHAR);
            b.data.resize(bytes + sizeof(SQLWCHAR));
            std::memcpy(b.data.data(), text.utf16(), bytes);
            b.indicator = SQLLEN(bytes);
            // The declared size is at least 1 even for an empty text, whose indicator still says 0
            // bytes. Above 4000 characters the long text type is used.
            const SQLULEN chars = SQLULEN(std::max<qsizetype>(text.size(), 1));
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                  chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, chars, 0, b.data.data(),
                                  SQLLEN(b.data.size()), &b.indicator);
            break;
        }
        case VariantType::Bytes: {
            const QByteArray bytes = v.toBytes();
            b.data.assign(bytes.begin(), bytes.end());
            b.indicator = SQLLEN(bytes.size());
            if (b.data.empty())
                b.data.resize(1); // a buffer even for no bytes
            // As with texts, the declared size is at least 1 while the indicator keeps the true
            // length. Above 2000 bytes the long binary type is used.
            const SQLULEN size = SQLULEN(std::max<qsizetype>(bytes.size(), 1));
            rc = SQLBindParameter(stmt.get(), position, SQL_PARAM_INPUT, SQL_C_BINARY,
                                  size > 2000 ? SQL_LONGVARBINARY : SQL_VARBINARY, size, 0, b.data.data(),
                                  SQLLEN(b.data.size()), &b.indicator);
            break;
        }
        default:
            throw DbError(QStringLiteral("HY004"),
                          QStringLiteral("Parâmetro %1: um valor do tipo %2 não pode ser enviado ao banco de dados")
                              .arg(name, variantTypeName(v.type())),
                          sql, QStringLiteral("HY004"));
        }
        if (!SQL_SUCCEEDED(rc))
            fail(stmt, "SQLBindParameter", sql);
    }

    const SQLRETURN rc = SQLExecute(stmt.get());
    // SQL_NO_DATA is no failure here: ODBC returns it when an update or delete matched no row.
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
        fail(stmt, "SQLExecute", sql);
}

// Reads the columns of an executed statement, numbered from 1 in ODBC. A statement without a
// result has a count of 0 and gives an empty list.
std::vector<Column> OdbcBackend::Impl::describe(const Handle &stmt, const QString &sql)
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &count)))
        fail(stmt, "SQLNumResultCols", sql);
    std::vector<Column> columns;
    columns.reserve(std::size_t(count));
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        std::vector<SQLWCHAR> name(256);
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        SQLRETURN rc = SQLDescribeColW(stmt.get(), c, name.data(), SQLSMALLINT(name.size()), &nameLength, &type, &size,
                                       &digits, &nullable);
        // A name of 256 characters or more was cut. It is read again with a buffer that holds the
        // reported length and its NUL.
        if (rc == SQL_SUCCESS_WITH_INFO && nameLength >= SQLSMALLINT(name.size())) {
            name.resize(std::size_t(nameLength) + 1);
            rc = SQLDescribeColW(stmt.get(), c, name.data(), SQLSMALLINT(name.size()), &nameLength, &type, &size, &digits,
                                 &nullable);
        }
        if (!SQL_SUCCEEDED(rc))
            fail(stmt, "SQLDescribeCol", sql);
        columns.push_back(describeColumn(fromWide(name.data(), std::min<qsizetype>(nameLength, qsizetype(name.size()) - 1)),
                                         type, size, digits, nullable));
    }
    return columns;
}

// Reads one column of the current row with SQLGetData, in the C type chosen by describeColumn.
// Texts and bytes take as many calls as their length needs.
Variant OdbcBackend::Impl::value(const Handle &stmt, SQLUSMALLINT index, const Column &column, const QString &sql)
{
    SQLLEN indicator = 0;
    // Each call sets indicator anew, which the code below reads for null and for the length.
    // SQL_NO_DATA is handed back and not raised, because the loops below end on it.
    auto get = [&](SQLSMALLINT cType, void *target, SQLLEN size) {
        const SQLRETURN rc = SQLGetData(stmt.get(), index, cType, target, size, &indicator);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            fail(stmt, "SQLGetData", sql);
        return rc;
    };
    switch (column.fetch) {
    case Fetch::Integer: {
        SQLBIGINT v = 0;
        get(SQL_C_SBIGINT, &v, 0);
        if (indicator == SQL_NULL_DATA)
            return Variant::null();
        // Values are read as 64 bits and then narrowed to the field's type. For decimal columns
        // the declared precision leaves room: 99 fits in 8 bits, 9999 in 16 and 99999999 in 32.
        switch (column.field.type) {
        case FieldType::Int8: return Variant::fromInt8(std::int8_t(v));
        case FieldType::Int16: return Variant::fromInt16(std::int16_t(v));
        case FieldType::Int32: return Variant::fromInt32(std::int32_t(v));
        default: return Variant::fromInt64(v);
        }
    }
    case Fetch::Double: {
        double v = 0;
        get(SQL_C_DOUBLE, &v, 0);
        return indicator == SQL_NULL_DATA ? Variant::null() : Variant::fromDouble(v);
    }
    case Fetch::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        get(SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts);
        return indicator == SQL_NULL_DATA ? Variant::null() : Variant::fromDateTime(fromTimestamp(ts));
    }
    case Fetch::Decimal:
    case Fetch::Text: {
        // In pieces: a long text arrives over several calls.
        QString text;
        SQLWCHAR buffer[2048];
        constexpr SQLLEN kBytes = SQLLEN(sizeof buffer);
        for (;;) {
            const SQLRETURN rc = get(SQL_C_WCHAR, buffer, kBytes);
            if (rc == SQL_NO_DATA)
                break;
            if (indicator == SQL_NULL_DATA)
                return Variant::null();
            // The indicator tells the bytes that were left before this call, without the NUL. As
            // the NUL needs room too, a text of exactly 4096 bytes is already cut; SQL_NO_TOTAL
            // means the driver does not know the length.
            const bool truncated = indicator == SQL_NO_TOTAL || indicator >= kBytes;
            // A full piece brings 2047 characters and a NUL that is not appended. A text of 5000
            // characters thus arrives as 2047, 2047 and 906.
            const qsizetype units = truncated ? qsizetype(kBytes / SQLLEN(sizeof(SQLWCHAR))) - 1
                                              : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
            text.append(reinterpret_cast<const QChar *>(buffer), units);
            if (rc == SQL_SUCCESS || !truncated)
                break;
        }
        // Parsed once the pieces are joined, as a number split between two calls would be read
        // wrongly.
        if (column.fetch == Fetch::Decimal)
            return decimalFromText(text);
        return Variant::fromString(text);
    }
    case Fetch::Binary: {
        QByteArray bytes;
        char buffer[8192];
        for (;;) {
            const SQLRETURN rc = get(SQL_C_BINARY, buffer, SQLLEN(sizeof buffer));
            if (rc == SQL_NO_DATA)
                break;
            if (indicator == SQL_NULL_DATA)
                return Variant::null();
            // Bytes carry no NUL, so a value that fills the buffer exactly is complete, hence the
            // plain greater-than. 10000 bytes arrive as 8192 and 1808.
            const bool truncated = indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof buffer);
            bytes.append(buffer, truncated ? qsizetype(sizeof buffer) : qsizetype(indicator));
            if (rc == SQL_SUCCESS || !truncated)
                break;
        }
        return Variant::fromBytes(bytes);
    }
    }
    return Variant::null();
}

// Opens the connection in the order ODBC asks for: environment, its version, connection handle,
// connect. If a step fails, the exception destroys Impl, which frees the handles obtained so far.
OdbcBackend::OdbcBackend(const ConnectionParams &params) : d(std::make_unique<Impl>())
{
    // Stored before the first call that may fail, so that fail can mask it in the driver's
    // message.
    d->password = params.value(QStringLiteral("Password"));
    const QString text = connectionString(params);

    SQLHANDLE raw = SQL_NULL_HANDLE;
    // There is no handle yet to read diagnostics from, so this error is raised directly and not
    // through fail.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &raw)))
        throw DbError(QStringLiteral("HY001"), QStringLiteral("O gerenciador de drivers ODBC não pôde ser iniciado"), {},
                      QStringLiteral("HY001"));
    d->env = Handle(SQL_HANDLE_ENV, raw);
    // The version must be declared before a connection handle is allocated; ODBC refuses the
    // allocation otherwise.
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(d->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        d->fail(d->env, "SQLSetEnvAttr", {});
    raw = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, d->env.get(), &raw)))
        d->fail(d->env, "SQLAllocHandle", {});
    d->dbc = Handle(SQL_HANDLE_DBC, raw);
    // Each statement commits on its own; nothing here starts a transaction.
    SQLSetConnectAttr(d->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);

    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog: missing details make the call
    // fail.
    const SQLRETURN rc = SQLDriverConnectW(d->dbc.get(), nullptr, const_cast<SQLWCHAR *>(wide(text)), SQL_NTS, nullptr, 0,
                                           &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        d->fail(d->dbc, "SQLDriverConnect", {});
    // Set last, so that a failed login neither calls SQLDisconnect nor counts as a lost
    // connection.
    d->connected = true;
}

// Defined here because destroying the unique_ptr needs the complete type Impl.
OdbcBackend::~OdbcBackend() = default;

// After this the backend object remains but checkUsable raises CLOSED for every statement.
void OdbcBackend::close() { d->disconnect(); }

namespace {

// Gathers a fetch into a DataSet: begin replaces the result with an empty set of the given fields,
// and row appends to it.
class DataSetSink : public RowSink {
public:
    void begin(const std::vector<Field> &fields) override { result = DataSet(fields); }
    void row(std::span<const Variant> values) override { result.appendRow(values); }
    DataSet result;
};

} // namespace

// Raises HY008, the ODBC state for a cancelled operation, once the flag is set. It is asked before
// a statement runs and again before each row.
void OdbcBackend::Impl::checkNotCancelled(const QString &sql) const
{
    if (cancelled.load())
        throw DbError(QStringLiteral("HY008"), QStringLiteral("A consulta foi cancelada (SQLSTATE HY008)."), sql,
                      QStringLiteral("HY008"));
}

DataSet OdbcBackend::select(const QString &sql, const Params &params)
{
    DataSetSink sink;
    fetch(sql, params, sink);
    // A member of a local object is not moved on return by itself; without std::move the whole
    // data set would be copied.
    return std::move(sink.result);
}

// Runs the statement and passes its rows on as they arrive, without keeping them. The sink gets
// the fields first, then one call for each row, and an error may end the run after some rows were
// delivered.
void OdbcBackend::fetch(const QString &sql, const Params &params, RowSink &sink)
{
    d->checkNotCancelled(sql);
    Impl::Lease lease = d->run(sql, params);
    const Handle &stmt = lease->stmt;
    // Registers the statement again for the fetch, as run withdrew it after the execution. A
    // cancel that falls between the two is caught by the check before the first row. Being
    // declared after the lease, it is withdrawn before the statement goes back to the cache.
    const RunningStatement running(*d, stmt.get());
    const std::vector<Column> columns = d->describe(stmt, sql);
    std::vector<Field> fields;
    fields.reserve(columns.size());
    for (const Column &c : columns)
        fields.push_back(c.field);
    // Called even when there are no columns, so the sink gets an empty field list for a statement
    // without a result.
    sink.begin(fields);
    if (columns.empty())
        return;
    // One vector serves every row and is overwritten by the next, so a sink has to copy the values
    // it wants to keep.
    std::vector<Variant> row(columns.size());
    for (;;) {
        d->checkNotCancelled(sql);
        const SQLRETURN rc = SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            d->fail(stmt, "SQLFetch", sql); // never taken for the end of the data
        // Columns are read from left to right, the order in which every driver supports
        // SQLGetData.
        for (std::size_t c = 0; c < columns.size(); ++c)
            row[c] = d->value(stmt, SQLUSMALLINT(c + 1), columns[c], sql);
        sink.row(row);
    }
}

// Sets or clears the cancelled state. The flag stays until it is cleared with false, so later
// statements are refused as well.
void OdbcBackend::setCancelled(bool cancelled)
{
    std::lock_guard lock(d->runningMutex);
    // The flag is stored before SQLCancel, so when the interrupted call returns, the next check
    // already finds it set.
    d->cancelled.store(cancelled);
    if (cancelled && d->running != SQL_NULL_HANDLE)
        SQLCancel(d->running);
}

// Runs a statement for its effect and returns the number of rows it touched.
qint64 OdbcBackend::execute(const QString &sql, const Params &params)
{
    d->checkNotCancelled(sql);
    Impl::Lease lease = d->run(sql, params);
    const Handle &stmt = lease->stmt;
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count)))
        d->fail(stmt, "SQLRowCount", sql);
    // A driver that does not know the count reports a negative number, which is given back as 0.
    return count < 0 ? 0 : qint64(count);
}

StatementCacheFigures OdbcBackend::statementCache() const { return d->statements.figures(); }

namespace {

// Reads a text property of the driver or the database. An empty text comes back when the driver
// does not answer.
QString infoText(const Handle &dbc, SQLUSMALLINT what)
{
    SQLWCHAR text[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc.get(), what, text, sizeof text, &length)))
        return {};
    // SQLGetInfoW counts in bytes, both for the buffer and for the result, so the length is halved
    // to get characters.
    return fromWide(text, qsizetype(length) / 2);
}

// The level a run reads at, as a connection attribute value: Oracle's
// SERIALIZABLE (transaction-level read consistency), PostgreSQL's REPEATABLE
// READ (one snapshot for the transaction), elsewhere the strongest the driver
// offers; 0 when it says none.
SQLUINTEGER snapshotIsolation(const Handle &dbc, const QString &dbms)
{
    SQLUINTEGER offered = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc.get(), SQL_TXN_ISOLATION_OPTION, &offered, sizeof offered, nullptr)))
        return 0;
    // Tried in this order against the bit mask the driver offers. With SERIALIZABLE and READ
    // COMMITTED on offer the first is taken; PostgreSQL offering all of them gets REPEATABLE READ,
    // which is put in front.
    std::vector<SQLUINTEGER> wanted = {SQL_TXN_SERIALIZABLE, SQL_TXN_REPEATABLE_READ, SQL_TXN_READ_COMMITTED};
    if (dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        wanted.insert(wanted.begin(), SQL_TXN_REPEATABLE_READ);
    for (SQLUINTEGER level : wanted) {
        if (offered & level)
            return level;
    }
    return 0;
}

bool setIsolation(const Handle &dbc, SQLUINTEGER level)
{
    // The attribute is an integer, so its value travels in the pointer argument itself and not at
    // an address.
    return SQL_SUCCEEDED(SQLSetConnectAttr(dbc.get(), SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQLULEN(level)), 0));
}

} // namespace

// Opens a transaction in which the following statements read at one isolation level. Each
// successful call has to be paired with endSnapshot, which brings autocommit and the session's
// level back.
void OdbcBackend::beginSnapshot()
{
    d->checkUsable(QString());
    if (d->snapshot)
        throw DbError(QStringLiteral("SNAPSHOT"), QStringLiteral("A sessão já está numa transação; o relatório não pode começar."));
    const QString dbms = infoText(d->dbc, SQL_DBMS_NAME);
    // The level is the connection's, set while no transaction is open; the
    // session's own level comes back when the snapshot ends.
    d->isolationBefore = 0;
    // If the driver does not tell its level the value stays 0, and endSnapshot then leaves the
    // level alone.
    SQLGetConnectAttr(d->dbc.get(), SQL_ATTR_TXN_ISOLATION, &d->isolationBefore, 0, nullptr);
    const SQLUINTEGER level = snapshotIsolation(d->dbc, dbms);
    const bool levelSet = level != 0 && setIsolation(d->dbc, level);
    // With autocommit off the driver opens the transaction by itself at the next statement; there
    // is no call that starts it.
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(d->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        d->fail(d->dbc, "SQLSetConnectAttr", QString());
    // Set before the statement below runs, because endSnapshot does nothing unless this flag is
    // set, and the handler relies on it to restore autocommit.
    d->snapshot = true;
    // An Oracle driver that refuses the attribute gets the statement, as the
    // transaction's first.
    if (!levelSet && dbms.contains(QLatin1String("Oracle"), Qt::CaseInsensitive)) {
        try {
            execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"), {});
        } catch (...) {
            // Undoes the half-made snapshot; as endSnapshot is noexcept, the original error is the
            // one that reaches the caller.
            endSnapshot();
            throw;
        }
    }
}

// Commits the transaction, or rolls it back when the commit fails, and restores the session.
// Failures are not reported.
void OdbcBackend::endSnapshot() noexcept
{
    // The flag is cleared as it is read, so a second call does nothing. After close there is no
    // connection left to restore.
    if (!std::exchange(d->snapshot, false) || !d->connected)
        return;
    // Statements come back from a run with their cursors closed: the
    // transaction ends under none, and they stay prepared for the next run.
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, d->dbc.get(), SQL_COMMIT)))
        SQLEndTran(SQL_HANDLE_DBC, d->dbc.get(), SQL_ROLLBACK);
    // Autocommit comes back before the isolation level, because the level cannot be changed while
    // a transaction is open.
    SQLSetConnectAttr(d->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (d->isolationBefore != 0)
        setIsolation(d->dbc, d->isolationBefore);
}

bool OdbcBackend::inSnapshot() const noexcept { return d->snapshot; }

// Gives the driver's name and version with a blank between them, or an empty text when not
// connected.
QString OdbcBackend::driverDescription() const
{
    if (!d->connected)
        return {};
    // The buffers start zeroed, so a property the driver does not give reads as an empty text and
    // the results of the calls need no test.
    SQLWCHAR name[256] = {}, version[64] = {};
    SQLSMALLINT nameLength = 0, versionLength = 0;
    SQLGetInfoW(d->dbc.get(), SQL_DRIVER_NAME, name, sizeof name, &nameLength);
    SQLGetInfoW(d->dbc.get(), SQL_DRIVER_VER, version, sizeof version, &versionLength);
    return fromWide(name, qsizetype(nameLength) / 2) + QLatin1Char(' ') + fromWide(version, qsizetype(versionLength) / 2);
}

} // namespace r20::db::odbc
