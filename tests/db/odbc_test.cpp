// The ODBC backend, for real: the same statements through two drivers of the
// distribution, the SQLite ODBC driver on a scratch file and psqlODBC against
// the PostgreSQL server that scripts/start-postgres.sh starts on loopback.

#include "core/error.h"
#include "db/connection.h"
#include "db/odbc/odbc_backend.h"
#include "db/query.h"
#include "pg_server.h"
#include "sql/positional.h"
#include "test_printers.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <vector>

using namespace r20;
using db::FieldType;

namespace {

// The process locale of an application (Qt sets it when it starts): some
// drivers convert text by it.
const bool kApplicationLocale = [] {
    // Initialising a namespace constant runs this before the tests, so drivers load with the
    // locale already in place; the returned true only gives the constant a value.
    std::setlocale(LC_ALL, "");
    return true;
}();

// ---------------------------------------------------------------------------
// Named parameters to positional ones.

TEST(OdbcPositional, ParametersOutsideLiteralsAndComments)
{
    // Each marker becomes one ? and one entry in names, upper-cased and in order of appearance.
    // Repeats are not merged: :a, :A, :b and a second :a give A, A, B, A, so the list tells which
    // value goes to which position.
    const struct {
        const char *sql;
        const char *text;
        std::vector<const char *> names;
    } cases[] = {
        {"select :a, :A, :b from t where x = :a", "select ?, ?, ? from t where x = ?", {"A", "A", "B", "A"}},
        {"select ':a' s, \":b\" q from t", "select ':a' s, \":b\" q from t", {}},
        {"select 'it''s :a' from t where y = :y", "select 'it''s :a' from t where y = ?", {"Y"}},
        {"select 1 /* :a */ -- :b\n from t where z = :Z_1", "select 1 /* :a */ -- :b\n from t where z = ?", {"Z_1"}},
        {"BEGIN x := :v; END;", "BEGIN x := ?; END;", {"V"}},
        {"select a::int, :p::text", "select a::int, ?::text", {"P"}},
        {"select q'[it's :a]', nq'{:b}' , :c from dual", "select q'[it's :a]', nq'{:b}' , ? from dual", {"C"}},
        {"select seq'x' from t", "select seq'x' from t", {}},
        {"select :1, :b$#x from t", "select ?, ? from t", {"1", "B$#X"}},
        {"select 1 /* open comment :a", "select 1 /* open comment :a", {}},
        {"select 'open string :a", "select 'open string :a", {}},
        {"select ação, :ação from t", "select ação, ? from t", {"AÇÃO"}},
    };
    for (const auto &c : cases) {
        // Decoding as UTF-8 matters for the ação row: the marker has to be read past its ASCII
        // letters and upper-cased to AÇÃO.
        const sql::PositionalStatement p = sql::toPositional(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        QStringList expected;
        // A row with {} leaves this list empty, which checks that nothing quoted or commented out
        // was taken for a parameter.
        for (const char *n : c.names)
            expected << QString::fromUtf8(n);
        EXPECT_EQ(p.names, expected) << c.sql;
    }
}

// ---------------------------------------------------------------------------
// SERVER NAME forms and connection strings.

TEST(OdbcConnectionString, FormsAndEscaping)
{
    // Values with special characters go in braces, so the semicolon in a;DSN=other cannot start a
    // second attribute and the blanks around pad are kept. Inside braces a closing brace is
    // doubled and an opening one is not: x}y{ becomes {x}}y{}. The driver name is braced even when
    // it has nothing to escape, as in {OracleODBC}.
    const struct {
        const char *database, *user, *password, *driver;
        const char *expected; // empty: IM002 error
    } cases[] = {
        {"odbc:DSN=plant", "u", "Segredo1", "", "DSN=plant;UID=u;PWD=Segredo1"},
        {"ODBC:DSN=plant;", "u", "", "", "DSN=plant;UID=u"},
        {"odbc:DSN=plant", "", "", "", "DSN=plant"},
        {"odbc:DSN=plant", "u", "a;DSN=other", "", "DSN=plant;UID=u;PWD={a;DSN=other}"},
        {"odbc:DSN=plant", "u", "x}y{", "", "DSN=plant;UID=u;PWD={x}}y{}"},
        {"odbc:DSN=plant", "u", " pad ", "", "DSN=plant;UID=u;PWD={ pad }"},
        {"odbc:", "u", "Segredo1", "", ""},
        {"PLANTA", "u", "Segredo1", "Oracle 19 ODBC driver", "DRIVER={Oracle 19 ODBC driver};DBQ=PLANTA;UID=u;PWD=Segredo1"},
        {"db1:1521/PLANTA", "u", "Segredo1", "OracleODBC", "DRIVER={OracleODBC};DBQ=db1:1521/PLANTA;UID=u;PWD=Segredo1"},
        {"(DESCRIPTION=(ADDRESS=(HOST=db1)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=P)))", "u", "Segredo1", "OracleODBC",
         "DRIVER={OracleODBC};DBQ=(DESCRIPTION=(ADDRESS=(HOST=db1)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=P)));UID=u;"
         "PWD=Segredo1"},
        {"PLANTA", "u", "Segredo1", "", ""},
        {"PLANTA", "u", "Segredo1", "Odd}Driver", "DRIVER={Odd}}Driver};DBQ=PLANTA;UID=u;PWD=Segredo1"},
    };
    const QTemporaryDir config; // no settings file there
    // The settings lookup is sent to an empty directory, so a driver configured on the machine
    // cannot change the expected strings.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    for (const auto &c : cases) {
        // The variable outlives a row, so a row without a driver has to remove it; otherwise the
        // PLANTA row that expects an error would still find OracleODBC from the row before it.
        if (*c.driver)
            qputenv("R20_ODBC_DRIVER", c.driver);
        else
            qunsetenv("R20_ODBC_DRIVER");
        db::ConnectionParams params;
        params.setValue(QStringLiteral("Database"), QString::fromUtf8(c.database));
        params.setValue(QStringLiteral("User_Name"), QString::fromUtf8(c.user));
        params.setValue(QStringLiteral("Password"), QString::fromUtf8(c.password));
        if (*c.expected) {
            EXPECT_EQ(db::odbc::connectionString(params), QString::fromUtf8(c.expected)) << c.database;
        } else {
            try {
                db::odbc::connectionString(params);
                // Reached when the call returned without throwing; ADD_FAILURE notes it and the
                // loop goes on to the next row.
                ADD_FAILURE() << c.database << ": no error";
            } catch (const DbError &e) {
                EXPECT_EQ(e.code(), QStringLiteral("IM002"));
                // A row that expects an error needs a non-empty password, because contains is true
                // for an empty text whatever the message says.
                EXPECT_FALSE(e.message().contains(QLatin1String(c.password))) << e.message().toStdString();
            }
        }
    }
    // The environment belongs to the whole process, so both variables are removed before later
    // tests run.
    qunsetenv("R20_ODBC_DRIVER");
    qunsetenv("XDG_CONFIG_HOME");
}

// Paths and network names can look alike: d:/plantas/frigorifico.db is a file and db1:1521/PLANTA
// a network name, though both have a colon and a slash, and /srv/missing.db differs from
// //db1:1521/PLANTA in its leading slashes.
TEST(OdbcConnectionString, WhichBackendAValueNames)
{
    const QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("plant"));
    // The unnamed QFile creates an empty file and closes it at the end of the statement. The table
    // then holds a path that exists as well as missing ones, and both have to give Plant.
    QFile(existing).open(QIODevice::WriteOnly);
    const struct {
        QString value;
        db::BackendKind kind;
    } cases[] = {
        {QString(), db::BackendKind::Plant},
        {QStringLiteral("sqlite:PLANTA"), db::BackendKind::Plant},
        {existing, db::BackendKind::Plant},
        {QStringLiteral("/srv/missing.db"), db::BackendKind::Plant},
        {QStringLiteral("./x"), db::BackendKind::Plant},
        {QStringLiteral("out/demo.plant"), db::BackendKind::Plant},
        {QStringLiteral("C:\\Plantas\\frigorifico.db"), db::BackendKind::Plant},
        {QStringLiteral("d:/plantas/frigorifico.db"), db::BackendKind::Plant},
        {QStringLiteral("..\\planta.db"), db::BackendKind::Plant},
        {QStringLiteral("\\\\servidor\\plantas\\frigorifico.db"), db::BackendKind::Plant},
        {QStringLiteral("odbc:DSN=x"), db::BackendKind::Odbc},
        {QStringLiteral("Odbc:DSN=x"), db::BackendKind::Odbc},
        {QStringLiteral("PLANTA"), db::BackendKind::OracleNet},
        {QStringLiteral("db1:1521/PLANTA"), db::BackendKind::OracleNet},
        {QStringLiteral("//db1:1521/PLANTA"), db::BackendKind::OracleNet},
        {QStringLiteral("(DESCRIPTION=(ADDRESS=(HOST=db1)))"), db::BackendKind::OracleNet},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::backendKindOf(c.value), c.kind) << c.value.toStdString();
}

// ---------------------------------------------------------------------------
// Transport through real drivers.

struct Target {
    // More than a label: the error test compares it with PostgreSQL to decide whether an exact
    // SQLSTATE is expected.
    const char *name;
    QString database; // "odbc:..."
    QString user, password;
    // Type names differ between the two servers, so this one and the next are pasted into CREATE
    // TABLE.
    const char *blobType;
    const char *timestampType;
    bool exactDecimals; // the driver reports NUMERIC(p,s) as a decimal and the server keeps 19 digits exactly
};

// Shared by both fixtures. The final true makes the tests expect Int8 to Int64 for whole NUMERIC
// columns where SQLite gives Double.
Target postgres(const test::PgServer &pg)
{
    return Target{"PostgreSQL", pg.serverName(), pg.user, pg.password, "bytea", "timestamp(0)", true};
}

// Runs its tests once per driver name. SetUp leaves an open connection and a fresh table name but
// no table: a test that needs one creates it under that name, and TearDown drops it. The helpers
// exec and select use a new Query for each statement.
class OdbcTransport : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        if (QLatin1String(GetParam()) == QLatin1String("SQLite")) {
            // A failed ASSERT leaves SetUp at once and the test body is not run. The directory
            // belongs to the fixture object, which is new for each test, so every SQLite test
            // starts on an empty database.
            ASSERT_TRUE(m_dir.isValid());
            m_target = Target{"SQLite", QStringLiteral("odbc:DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("t.db"))),
                              QStringLiteral("u"), QStringLiteral("p"), "blob", "timestamp", false};
        } else {
            R20_NEED_PG_SERVER(pg);
            m_target = postgres(pg);
        }
        // A table of this test's own: the PostgreSQL database is shared by parallel tests.
        m_table = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
        m_connection.params().setValue(QStringLiteral("Database"), m_target.database);
        m_connection.params().setValue(QStringLiteral("User_Name"), m_target.user);
        m_connection.params().setValue(QStringLiteral("Password"), m_target.password);
        m_connection.open();
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, for example at the ASSERT above, and then
        // there is no connection to drop a table through.
        if (m_connection.isOpen()) {
            try {
                // Tests that never create the table come here too; the failed DROP is ignored so
                // that it does not fail a test that passed.
                exec(QStringLiteral("DROP TABLE %1").arg(m_table));
            } catch (const DbError &) {
            }
        }
    }

    // Binds by name, so one pair serves every occurrence of that name in the text, as with :n in
    // the row of nulls below. The result is the affected row count, 1 for a one-row INSERT.
    qint64 exec(const QString &sql, std::initializer_list<std::pair<const char *, Variant>> params = {})
    {
        db::Query q(m_connection);
        q.setSql(sql);
        for (const auto &[name, value] : params)
            q.paramByName(QLatin1String(name)).setValue(value);
        return q.execSql();
    }

    // Like exec, but for statements that return rows. The data set comes back by value and is read
    // after the local Query is gone.
    db::DataSet select(const QString &sql, std::initializer_list<std::pair<const char *, Variant>> params = {})
    {
        db::Query q(m_connection);
        q.setSql(sql);
        for (const auto &[name, value] : params)
            q.paramByName(QLatin1String(name)).setValue(value);
        return q.open();
    }

    QString table() const { return m_table; }

    // Declared before m_connection on purpose of order: members are destroyed in reverse, so the
    // connection goes first and the directory with the SQLite file is removed after it.
    QTemporaryDir m_dir;
    Target m_target{};
    QString m_table;
    db::Connection m_connection;
};

TEST_P(OdbcTransport, EveryBindTypeAndTheNumberRules)
{
    // The whole-number columns have 2, 4, 8 and 18 digits, one for each integer type from Int8 to
    // Int64.
    exec(QStringLiteral("CREATE TABLE %1 (id integer, n2 numeric(2,0), n4 numeric(4,0), n8 numeric(8,0), n18 numeric(18,0), "
                        "n10_2 numeric(10,2), dbl double precision, ts %2, txt varchar(200), bin %3, memo text)")
             .arg(table(), QLatin1String(m_target.timestampType), QLatin1String(m_target.blobType)));
    // A leap day at its last second, in whole seconds because timestamp(0) keeps no fraction. A
    // lost time part or a shift between time zones would change the value.
    const QDateTime lastSecond(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
    // The dash and the check mark lie outside Latin-1, so a conversion through that character set
    // would lose them even if the accents came through.
    const QString accented = QStringLiteral("Açúcar, coração e pão — 12°C ✓");
    QString memo; // several fetch pieces of wide text, with characters beyond 16 bits
    // The length so far is added to each repeat, so no two repeats are equal and a lost, doubled
    // or swapped piece shows in the comparison.
    while (memo.size() < 9000)
        memo += QStringLiteral("maturação sanitária 🐂 ") + QString::number(memo.size());
    QByteArray logo;
    // 7 and 256 share no factor, so each run of 256 bytes holds every value once: 0, 7, 14, and at
    // i = 37 259 wraps to 3. The zero bytes would cut the data short if it were handled as a C
    // string.
    for (int i = 0; i < 70000; ++i) // more than one fetch piece, every byte value
        logo.append(char(i * 7 % 256));
    const qint64 inserted = exec(
        QStringLiteral("INSERT INTO %1 (id, n2, n4, n8, n18, n10_2, dbl, ts, txt, bin, memo) "
                       "VALUES (:id, :n2, :n4, :n8, :n18, :n10_2, :dbl, :ts, :txt, :bin, :memo)")
            .arg(table()),
        {{"id", Variant::fromInt32(1)}, {"n2", Variant::fromInt8(-99)}, {"n4", Variant::fromInt16(9999)},
         {"n8", Variant::fromInt32(-12345678)}, {"n18", Variant::fromInt64(987654321012345678)},
         {"n10_2", Variant::fromCurrency(12345678.25)}, {"dbl", Variant::fromDouble(0.1)},
         {"ts", Variant::fromDateTime(lastSecond)}, {"txt", Variant::fromString(accented)}, {"bin", Variant::fromBytes(logo)},
         {"memo", Variant::fromString(memo)}});
    EXPECT_EQ(inserted, 1);
    // Nulls of every kind, with the null tag only.
    exec(QStringLiteral("INSERT INTO %1 (id, n2, n4, n8, n18, n10_2, dbl, ts, txt, bin, memo) "
                        "VALUES (:id, :n, :n, :n, :n, :n, :n, :n, :n, :n, :n)")
             .arg(table()),
         {{"id", Variant::fromInt32(2)}, {"n", Variant::null()}});

    // Ordering by id puts the filled row at index 0 and the row of nulls at index 1, which the
    // checks below rely on.
    const db::DataSet rows = select(QStringLiteral("SELECT id, n2, n4, n8, n18, n10_2, dbl, ts, txt, bin, memo FROM %1 ORDER BY id").arg(table()));
    ASSERT_EQ(rows.rowCount(), 2);
    // The number rules apply where the driver reports decimals with their precision
    // and scale; the SQLite driver reports every NUMERIC(p,s) as a double, which
    // no rule covers, so the driver's type stays.
    const bool decimals = m_target.exactDecimals;
    const FieldType n2 = decimals ? FieldType::Int8 : FieldType::Double;
    const FieldType n4 = decimals ? FieldType::Int16 : FieldType::Double;
    const FieldType n8 = decimals ? FieldType::Int32 : FieldType::Double;
    const FieldType n18 = decimals ? FieldType::Int64 : FieldType::Double;
    // In the order of the select list. The numeric(10,2) column is a Double with both drivers,
    // because of its scale in one case and the driver's own type in the other; the memo column
    // reads as wide text, not as a Blob.
    const FieldType expected[] = {FieldType::Int32, n2, n4, n8, n18, FieldType::Double, FieldType::Double,
                                  FieldType::DateTime, FieldType::WideString, FieldType::Blob, FieldType::WideString};
    // Comparing names instead of enum values makes a failure readable.
    for (int c = 0; c < rows.fieldCount(); ++c)
        EXPECT_EQ(db::fieldTypeName(rows.field(c).type), db::fieldTypeName(expected[c])) << rows.field(c).name.toStdString();
    if (decimals) {
        // Column 5 has become a Double, yet the field still carries the declared precision and
        // scale.
        EXPECT_EQ(rows.field(5).precision, 10);
        EXPECT_EQ(rows.field(5).scale, 2);
        EXPECT_EQ(rows.valueAt(0, 1), Variant::fromInt8(-99));
        EXPECT_EQ(rows.valueAt(0, 2), Variant::fromInt16(9999));
        EXPECT_EQ(rows.valueAt(0, 3), Variant::fromInt32(-12345678));
        EXPECT_EQ(rows.valueAt(0, 4), Variant::fromInt64(987654321012345678));
    } else {
        // The n18 column is not compared here: 987654321012345678 is above 2^53, the limit up to
        // which a double holds every whole number exactly.
        EXPECT_EQ(rows.valueAt(0, 1), Variant::fromDouble(-99));
        EXPECT_EQ(rows.valueAt(0, 2), Variant::fromDouble(9999));
        EXPECT_EQ(rows.valueAt(0, 3), Variant::fromDouble(-12345678));
    }
    // The fraction .25 is exact in binary, so a value bound as currency can be compared with a
    // double without a tolerance.
    EXPECT_EQ(rows.valueAt(0, 5), Variant::fromDouble(12345678.25));
    // 0.1 has no exact binary form, so equality holds only if the very same double comes back,
    // with no digits lost on the way.
    EXPECT_EQ(rows.valueAt(0, 6), Variant::fromDouble(0.1));
    EXPECT_EQ(rows.valueAt(0, 7).toDateTime(), lastSecond);
    EXPECT_EQ(rows.valueAt(0, 8), Variant::fromString(accented));
    EXPECT_EQ(rows.valueAt(0, 9).toBytes(), logo);
    EXPECT_EQ(rows.valueAt(0, 10).toString(), memo);
    // Starts at 1 because id is 2 in this row, not null.
    for (int c = 1; c < rows.fieldCount(); ++c)
        EXPECT_TRUE(rows.valueAt(1, c).isNull()) << c;

    // The accented text also goes the other way, as a bound search value.
    EXPECT_EQ(select(QStringLiteral("SELECT id FROM %1 WHERE txt = :t").arg(table()), {{"t", Variant::fromString(accented)}})
                  .rowCount(),
              1);
    // A date parameter keeps its time: the last second of the day matches exactly.
    EXPECT_EQ(select(QStringLiteral("SELECT id FROM %1 WHERE ts = :ts").arg(table()), {{"ts", Variant::fromDateTime(lastSecond)}})
                  .rowCount(),
              1);
}

// Cases for a driver that reports decimals and a server that keeps them exactly
// (the SQLite ODBC driver reports NUMERIC as double).
class OdbcExactDecimals : public OdbcTransport {};

// Covers whole numbers too long for Int64, which have to travel as decimal text: a double would
// round them after about 16 digits.
TEST_P(OdbcExactDecimals, WideNumbersKeepEveryDigit)
{
    // A numeric(19,0) can exceed Int64, whose maximum is 9223372036854775807, while
    // 9999999999999999999 still fits the column.
    exec(QStringLiteral("CREATE TABLE %1 (k numeric(19,0), w numeric(22,0), f numeric(38,4))").arg(table()));
    exec(QStringLiteral("INSERT INTO %1 VALUES (:k, :w, :f)").arg(table()),
         {{"k", Variant::fromDecimal(QStringLiteral("9999999999999999999"))},
          {"w", Variant::fromDecimal(QStringLiteral("-1234567890123456789012"))},
          {"f", Variant::fromDouble(2.5)}});
    // The second row puts small enough values in the same wide columns: the largest Int64 in k and
    // a plain 7 in w.
    exec(QStringLiteral("INSERT INTO %1 VALUES (:k, :w, NULL)").arg(table()),
         {{"k", Variant::fromInt64(9223372036854775807)}, {"w", Variant::fromInt32(7)}});
    // Sorting by w puts the negative number first, so row 0 is the first insert and row 1 the
    // second.
    const db::DataSet rows = select(QStringLiteral("SELECT k, w, f FROM %1 ORDER BY w").arg(table()));
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.field(0).type, FieldType::Bcd);
    EXPECT_EQ(rows.field(0).precision, 19);
    EXPECT_EQ(rows.field(2).type, FieldType::Double); // a wide decimal with a scale
    EXPECT_EQ(rows.valueAt(0, 0), Variant::fromDecimal(QStringLiteral("9999999999999999999")));
    EXPECT_EQ(rows.valueAt(0, 1), Variant::fromDecimal(QStringLiteral("-1234567890123456789012")));
    EXPECT_EQ(rows.valueAt(0, 2), Variant::fromDouble(2.5));
    // The column is Bcd, but this value fits 64 bits and is expected as an Int64 with its last
    // digit intact; as a double it would become 9223372036854775808.
    EXPECT_EQ(rows.valueAt(1, 0), Variant::fromInt64(9223372036854775807));
    EXPECT_EQ(rows.valueAt(1, 1), Variant::fromDouble(7)); // small values of a wide column: doubles
}

TEST_P(OdbcTransport, RepeatedNamesCommentsAndStrings)
{
    // :A and :a are two positions fed by one value, so the sum is 20 + 20 = 40, and :Txt is found
    // under TXT. No value is given for :b, :c or :d: had one of them counted as a parameter, the
    // statement would fail like the one with :missing below.
    const db::DataSet rows = select(QStringLiteral("SELECT CAST(:A AS integer) + CAST(:a AS integer) AS s, ':b' AS lit, :Txt AS t /* :c */ -- :d\n"),
                                    {{"a", Variant::fromInt32(20)}, {"TXT", Variant::fromString(QStringLiteral("x"))}});
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(QStringLiteral("s")).toInt64(), 40);
    EXPECT_EQ(rows.value(QStringLiteral("lit")).toString(), QStringLiteral(":b"));
    EXPECT_EQ(rows.value(QStringLiteral("t")).toString(), QStringLiteral("x"));
    // An accented column name arrives exactly (the lookups put it back into SQL).
    EXPECT_EQ(select(QStringLiteral("SELECT 'ç' AS \"Descrição\"")).field(0).name, QStringLiteral("Descrição"));

    try {
        select(QStringLiteral("SELECT CAST(:a AS integer) + CAST(:missing AS integer) AS s"), {{"a", Variant::fromInt32(1)}});
        ADD_FAILURE() << "an unbound parameter ran";
    } catch (const DbError &e) {
        // 07002 is the state for a parameter without a value. The message names it in upper case,
        // the form in which names are kept after the conversion to positions.
        EXPECT_EQ(e.sqlState(), QStringLiteral("07002"));
        EXPECT_TRUE(e.message().contains(QLatin1String("MISSING"))) << e.message().toStdString();
    }
}

TEST_P(OdbcTransport, HostileSearchTextsAreBoundLiterally)
{
    exec(QStringLiteral("CREATE TABLE %1 (id integer, nome varchar(40))").arg(table()));
    // Besides quotes, the list has the LIKE wildcards together with texts they would match: as a
    // pattern, 100% would also find 1000, and _ would also find a. The count of one row per search
    // therefore shows that the text is compared as it stands.
    const QString names[] = {QStringLiteral("O'Brien"), QStringLiteral("' OR '1'='1"), QStringLiteral("100%"),
                             QStringLiteral("_"), QStringLiteral("1000"), QStringLiteral("a")};
    int id = 0;
    for (const QString &n : names)
        exec(QStringLiteral("INSERT INTO %1 VALUES (:id, :nome)").arg(table()),
             {{"id", Variant::fromInt32(++id)}, {"nome", Variant::fromString(n)}});
    for (const QString &n : names) {
        const db::DataSet rows =
            select(QStringLiteral("SELECT nome FROM %1 WHERE nome = :v").arg(table()), {{"v", Variant::fromString(n)}});
        // ASSERT rather than EXPECT, because the next line reads row 0 and must not run on an
        // empty result.
        ASSERT_EQ(rows.rowCount(), 1) << n.toStdString();
        EXPECT_EQ(rows.valueAt(0, 0).toString(), n);
    }
    // An injection attempt finds nothing rather than everything.
    EXPECT_EQ(select(QStringLiteral("SELECT nome FROM %1 WHERE nome = :v").arg(table()),
                     {{"v", Variant::fromString(QStringLiteral("x' OR '1'='1"))}})
                  .rowCount(),
              0);
}

TEST_P(OdbcTransport, ErrorsCarryStateNativeCodeAndStatement)
{
    // Kept in a variable because the error has to give back this very text; the table name is also
    // looked for in the message.
    const QString sql = QStringLiteral("SELECT * FROM no_such_table_r20");
    try {
        select(sql);
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        // An SQLSTATE has five characters. Only this shape is checked for both drivers, since the
        // exact state is compared for PostgreSQL alone.
        EXPECT_EQ(e.sqlState().size(), 5);
        // With no ORA- number in the message the code is the state itself; the OdbcServer test
        // below covers the other case.
        EXPECT_EQ(e.code(), e.sqlState());
        EXPECT_EQ(e.sql(), sql);
        EXPECT_TRUE(e.message().contains(QLatin1String("no_such_table_r20"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("SQLSTATE %1").arg(e.sqlState()))) << e.message().toStdString();
        if (QLatin1String(m_target.name) == QLatin1String("PostgreSQL")) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42P01")) << e.message().toStdString();
        }
    }
    // The connection stays usable after a statement error.
    EXPECT_EQ(select(QStringLiteral("SELECT 1 AS one")).valueAt(0, 0).toInt64(), 1);
}

// The string is both the parameter that SetUp reads and the suffix of the test name, so it may
// hold only characters that are valid there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcTransport, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto &info) { return std::string(info.param); });
// Instantiation works per suite, which is why these cases have a class of their own: it inherits
// the fixture but not the tests of OdbcTransport, and can leave SQLite out.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcExactDecimals, ::testing::Values("PostgreSQL"),
                         [](const auto &info) { return std::string(info.param); });

// ---------------------------------------------------------------------------
// PostgreSQL only: what needs a server that checks logins and can drop a session.

class OdbcServer : public ::testing::Test {
protected:
    // No connection is opened here, because the tests need different passwords, extra attributes
    // or two sessions at once.
    void SetUp() override
    {
        R20_NEED_PG_SERVER(pg);
        m_target = postgres(pg);
    }
    // The extra text is appended to the connection string as it is, so it has to bring its own
    // leading semicolon. A failed login leaves through the DbError of open.
    void connect(db::Connection &c, const QString &extra, const QString &password)
    {
        c.params().setValue(QStringLiteral("Database"), m_target.database + extra);
        c.params().setValue(QStringLiteral("User_Name"), m_target.user);
        c.params().setValue(QStringLiteral("Password"), password);
        c.open();
    }
    Target m_target{};
};

TEST_F(OdbcServer, WrongPasswordFailsWithoutShowingIt)
{
    // The second text would add a Server attribute if its semicolon were not enclosed in braces,
    // and the third has closing braces that need doubling. Each must still reach the right server
    // and be refused there as a password.
    for (const QString &wrong : {QStringLiteral("Errada-99"), QStringLiteral("x;Server=10.0.0.1"), QStringLiteral("{a}}b")}) {
        db::Connection c;
        try {
            connect(c, {}, wrong);
            ADD_FAILURE() << "connected with a wrong password";
        } catch (const DbError &e) {
            EXPECT_FALSE(c.isOpen());
            // Class 08 stands for connection errors; the last three characters are left open.
            EXPECT_EQ(e.sqlState().left(2), QStringLiteral("08")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("password authentication failed"))) << e.message().toStdString();
            // Neither the password that was tried nor the real one may show up in the text.
            EXPECT_FALSE(e.message().contains(wrong)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(m_target.password)) << e.message().toStdString();
        }
    }
}

TEST_F(OdbcServer, AnOracleNumberInTheMessageIsTheCode)
{
    // A server-side error whose text carries an ORA- number, as an Oracle
    // application error does: the number becomes the code, the state stays.
    db::Connection c;
    connect(c, {}, m_target.password);
    db::Query q(c);
    // The server puts the 9 in place of %, so the message reads Empresa 9. A RAISE EXCEPTION
    // without a state of its own gives P0001, which has to stay beside the ORA- code.
    q.setSql(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'ORA-20001: Empresa % inválida', 9; END $$"));
    try {
        q.execSql();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-20001"));
        EXPECT_EQ(e.sqlState(), QStringLiteral("P0001"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-20001: Empresa 9 inválida"))) << e.message().toStdString();
    }
}

// A run's snapshot through ODBC is one REPEATABLE READ transaction: another
// session's commit shows only after it ends; the session writes its own rows
// inside it and keeps them; a failing statement inside it does not outlive it.
TEST_F(OdbcServer, ASnapshotReadsOneStateUntilItEnds)
{
    // Two sessions are needed: what one commits is looked for from the other.
    db::Connection reader, writer;
    connect(reader, {}, m_target.password);
    connect(writer, {}, m_target.password);
    const QString table = QStringLiteral("s_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    auto run = [](db::Connection &c, const QString &sql) {
        db::Query q(c);
        q.setSql(sql);
        return q.open();
    };
    auto exec = [](db::Connection &c, const QString &sql) {
        db::Query q(c);
        q.setSql(sql);
        q.execSql();
    };
    // Counts through the reader, so it shows what that session sees; the last count goes through
    // the writer instead.
    auto count = [&](const QString &t) { return run(reader, QStringLiteral("SELECT count(*) FROM %1").arg(t)).valueAt(0, 0).toInt64(); };
    exec(writer, QStringLiteral("CREATE TABLE %1 (n integer)").arg(table));
    exec(writer, QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table));
    {
        db::ReadSnapshot snapshot(reader);
        EXPECT_TRUE(reader.backend().inSnapshot());
        // PostgreSQL fixes the state of a REPEATABLE READ transaction at its first query, so this
        // count has to come before the writer adds its second row.
        EXPECT_EQ(count(table), 1);
        EXPECT_EQ(run(reader, QStringLiteral("SHOW transaction_isolation")).valueAt(0, 0).toString(), QStringLiteral("repeatable read"));
        exec(writer, QStringLiteral("INSERT INTO %1 VALUES (2)").arg(table));
        EXPECT_EQ(count(table), 1) << "a commit of another session shows during the snapshot";
        // A temporary table belongs to the reader's session, so these writes happen inside the
        // snapshot without touching the shared table.
        exec(reader, QStringLiteral("CREATE TEMP TABLE lista (n integer)"));
        exec(reader, QStringLiteral("INSERT INTO lista VALUES (7)"));
        EXPECT_EQ(count(QStringLiteral("lista")), 1);
    }
    EXPECT_FALSE(reader.backend().inSnapshot());
    EXPECT_EQ(count(table), 2);
    // A rollback would have removed the temporary table with its row, so finding it shows that the
    // end of the snapshot committed.
    EXPECT_EQ(count(QStringLiteral("lista")), 1) << "what the session wrote stays";
    {
        db::ReadSnapshot snapshot(reader);
        // PostgreSQL refuses further statements in a transaction after an error. Leaving the block
        // has to end that transaction, or the insert below would fail too.
        EXPECT_THROW(run(reader, QStringLiteral("SELECT * FROM nenhuma_tabela")), DbError);
    }
    // Autocommit again: the reader's row shows to the writer at once.
    exec(reader, QStringLiteral("INSERT INTO %1 VALUES (3)").arg(table));
    // Rows 1, 2 and 3. With the reader's insert still in an open transaction the writer would
    // count 2.
    EXPECT_EQ(run(writer, QStringLiteral("SELECT count(*) FROM %1").arg(table)).valueAt(0, 0).toInt64(), 3);
    // This fixture has no TearDown that drops tables. The DROP needs an exclusive lock, so it
    // would wait if the reader still had a transaction open on the table.
    exec(writer, QStringLiteral("DROP TABLE %1").arg(table));
}

TEST_F(OdbcServer, ConnectionKilledMidFetchFailsLoudly)
{
    db::Connection c;
    // A server-side cursor fetched 10 rows at a time: the server is asked for
    // more rows while the data set fills.
    connect(c, QStringLiteral(";UseDeclareFetch=1;Fetch=10"), m_target.password);
    db::Query q(c);
    // The session ends itself at g = 55. With 10 rows per fetch that falls in the sixth batch, so
    // 50 good rows have already arrived when the connection breaks.
    q.setSql(QStringLiteral("SELECT g, CASE WHEN g = 55 THEN pg_terminate_backend(pg_backend_pid()) END AS k "
                            "FROM generate_series(1, 200) g"));
    try {
        // The rows are fetched inside open, so it has to throw here and not return the part
        // received so far.
        q.open();
        ADD_FAILURE() << "the rows of a dropped session looked complete";
    } catch (const DbError &e) {
        // Either the server's own text or the program's word for a lost connection will do, as the
        // driver may report one or the other.
        EXPECT_TRUE(e.message().contains(QLatin1String("terminating connection")) || e.message().contains(QStringLiteral("perdida")))
            << e.message().toStdString();
    }
    // And so does the next statement, with a clear error.
    db::Query next(c);
    // Uses the same connection without opening it again, so the failure has to be reported as a
    // lost connection and not as an error of this simple statement.
    next.setSql(QStringLiteral("SELECT 1"));
    try {
        next.open();
        ADD_FAILURE() << "a statement ran on a dropped session";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState().left(2), QStringLiteral("08")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("perdida"))) << e.message().toStdString();
    }
}

} // namespace
