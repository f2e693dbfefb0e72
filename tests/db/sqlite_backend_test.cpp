/*
 * Runs Oracle-style SQL through Connection and Query against a small SQLite plant file and checks
 * the values, column types and error codes that come back. The fixture writes the file in a
 * temporary folder and installs a session extension before a test opens a connection. A
 * statement's outcome is a DataSet, a row count or a DbError. Role, date format and the
 * CLAUSULA_IN list belong to one session, so tests that read tables set the role first. Where a
 * test must change the plant itself, it writes with sqlite::Database and the table's SQLite name.
 */
#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/sqlite_backend.h"
#include "db/sqlite/sqlite_database.h"
#include "sql/translator.h"

#include "core/error.h"

#include "test_printers.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::db;

namespace {

// The plant's session objects reduced to what the backend relies on: any
// login, SET ROLE grants the tables, the NLS routine sets dd/mm/yyyy.
class SessionExtension : public sqlite::Extension {
public:
    // Returning without an exception is what lets the login through; with no extension installed,
    // open() fails with ORA-01017.
    void connect(sqlite::Session &, const QString &, const QString &) override {}
    // The last argument is ignored, so the X in the SET ROLE statements below has no effect. The
    // role name is kept in upper case.
    void setRole(sqlite::Session &s, const QString &role, const QString &) override { s.role = role.toUpper(); }
    std::vector<sqlite::Routine> routines() const override
    {
        // The routine takes no arguments and returns null; its whole effect is on the session it
        // is handed, whose date format it replaces.
        return {{QStringLiteral("VANDO.SET_NLS_PARAMETERS"), QStringLiteral("r20_test_set_nls"), 0, false,
                 [](sqlite::Session &s, std::span<const Variant>) {
                     s.dateFormat = QStringLiteral("DD/MM/YYYY");
                     return Variant::null();
                 }}};
    }
};

// Runs one statement without binds and drops the row count. Errors are not caught here, so a
// failing setup statement ends the calling test.
void exec(Connection &c, const QString &sql)
{
    Query q(c);
    q.setSql(sql);
    q.execSql();
}

// A tiny plant: one production-line table and one product table.
class EmbeddedBackend : public ::testing::Test {
protected:
    // The extension is installed for the whole process, not per connection, so it is taken out
    // again to keep one test's session rules from reaching the next.
    void TearDown() override { sqlite::installExtension(nullptr); }
    void SetUp() override
    {
        // Must come before a test opens a connection, because the login is checked against the
        // installed extension.
        sqlite::installExtension(std::make_shared<SessionExtension>());
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("fixture.plant"));
        // A local object, so this handle is gone when SetUp returns and the tests open the file
        // with no other user on it.
        sqlite::Database db(path, sqlite::Database::Mode::Create);
        // The file holds each table under a name derived from schema and table. Tests that bypass
        // the translator need this name; Oracle text uses vando_pcp.linha_producao.
        const QString linha = sql::sqliteTableName(QStringLiteral("VANDO_PCP"), QStringLiteral("LINHA_PRODUCAO"));
        const QString produto = sql::sqliteTableName(QStringLiteral("VANDO_VEN"), QStringLiteral("PRODUTO"));
        // The rows are picked for the tests: two lines of type D and one of type M, one date at
        // the last second of its day, one missing date, and a single product weighing 1.25. The
        // Oracle column types are declared as such because the backend's field types are checked
        // against them.
        db.exec(QStringLiteral("CREATE TABLE %1 (ID_LINHA_PRODUCAO NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(60), "
                               "ATIVA NUMBER(1), TIPO_PROCESSO VARCHAR2(1), CRIADA DATE);"
                               "INSERT INTO %1 VALUES (1, 'Desossa 1', 1, 'D', '2024-03-15 23:59:59');"
                               "INSERT INTO %1 VALUES (2, 'Abate', 1, 'M', '2024-03-01 00:00:00');"
                               "INSERT INTO %1 VALUES (3, 'Desossa 2', 0, 'D', NULL);"
                               "CREATE TABLE %2 (CODIGO_PRODUTO NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(60), PESO NUMBER(12,3));"
                               "INSERT INTO %2 VALUES (1001, 'PICANHA', 1.25);")
                    .arg(linha, produto));
    }

    // A session prepared as the module prepares its own: role, then NLS.
    std::unique_ptr<Connection> connect(bool prepared = true)
    {
        // With prepared set to false the session has neither role nor NLS format, which is what
        // the tests of those two steps start from. An open() that fails throws out of this
        // function.
        auto c = std::make_unique<Connection>();
        c->params().setValue(QStringLiteral("Database"), path);
        // Given in lower case on purpose: USER must answer INSPETOR.
        c->params().setValue(QStringLiteral("User_Name"), QStringLiteral("inspetor"));
        c->open();
        if (prepared) {
            exec(*c, QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY X"));
            exec(*c, QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; END;"));
        }
        return c;
    }

    // Deletes the folder and the plant file in it when the fixture object is destroyed, after
    // TearDown.
    QTemporaryDir dir;
    QString path;
};

// Hashes the whole content, so a change of a single byte shows. A file that cannot be opened gives
// an empty array, while even an empty file has a 32-byte hash.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST_F(EmbeddedBackend, SelectsWithOracleTypesNamesAndBinds)
{
    auto c = connect();
    Query q(*c);
    q.setSql(QStringLiteral("select l.id_linha_producao, l.descricao, l.criada\n"
                            "  from vando_pcp.linha_producao l\n"
                            " where l.tipo_processo = :tipo\n"
                            " order by l.criada"));
    // The statement writes :tipo and the bind is asked for as TIPO: parameter names are matched
    // without regard to case.
    q.paramByName(QStringLiteral("TIPO")).asString(QStringLiteral("D"));
    DataSet ds = q.open();
    ASSERT_EQ(ds.fieldCount(), 3);
    // The query spells the column in lower case without quotes; Oracle reports such names in upper
    // case.
    EXPECT_EQ(ds.field(0).name, QStringLiteral("ID_LINHA_PRODUCAO"));
    // NUMBER(10) has no decimals, so it arrives as a 64-bit integer.
    EXPECT_EQ(ds.field(0).type, FieldType::Int64);
    EXPECT_EQ(ds.field(1).type, FieldType::WideString);
    EXPECT_EQ(ds.field(2).type, FieldType::DateTime);
    ASSERT_EQ(ds.rowCount(), 2);
    // Oracle sorts NULL last in ascending order.
    EXPECT_EQ(ds.valueAt(0, 2).toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59), Qt::UTC));
    EXPECT_TRUE(ds.valueAt(1, 2).isNull());
}

// Dates as the plant stores them, and texts that only look like them.
TEST_F(EmbeddedBackend, StoredDatesReadExactlyAndMalformedOnesAsNull)
{
    // A bad time costs only the time: 10:61:00 on 29 February 2024 reads as midnight of that day.
    // A bad day costs the whole value: 29 February 2023 does not exist, so it reads as NULL
    // although its time is well formed.
    struct Case {
        const char *stored;
        QDateTime want; // invalid: read as NULL
    } const cases[] = {
        {"2024-03-15 23:59:59", QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59), Qt::UTC)},
        {"2024-02-29 00:00:01", QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1), Qt::UTC)},
        {"2024-02-29", QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC)},
        {"2024-02-29 10:61:00", QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC)}, // the day is kept
        {"2023-02-29 10:00:00", {}},
        {"2024-13-01", {}},
        {"20x4-03-15", {}},
        {"15/03/2024", {}},
    };
    {
        // Written straight to the file, because the malformed texts have to be stored exactly as
        // given. The block ends this handle before the session under test opens the plant.
        sqlite::Database db(path, sqlite::Database::Mode::ReadWrite);
        const QString linha = sql::sqliteTableName(QStringLiteral("VANDO_PCP"), QStringLiteral("LINHA_PRODUCAO"));
        // Frees the primary keys 1 to 3 that the fixture used.
        db.exec(QStringLiteral("DELETE FROM %1").arg(linha));
        // Numbered from 1 in the order of the cases, so that ordering by the key makes result row
        // r belong to cases[r].
        int id = 0;
        for (const Case &c : cases)
            db.exec(QStringLiteral("INSERT INTO %1 VALUES (%2, 'L', 1, 'D', '%3')").arg(linha).arg(++id).arg(QLatin1String(c.stored)));
    }
    auto c = connect();
    Query q(*c);
    q.setSql(QStringLiteral("select criada from vando_pcp.linha_producao order by id_linha_producao"));
    const DataSet ds = q.open();
    ASSERT_EQ(ds.rowCount(), int(std::size(cases)));
    for (int r = 0; r < ds.rowCount(); ++r) {
        const Case &c = cases[r];
        // A default-constructed QDateTime is invalid, which is how the table marks the texts that
        // must read as NULL.
        if (c.want.isValid())
            EXPECT_EQ(ds.valueAt(r, 0).toDateTime(), c.want) << c.stored;
        else
            EXPECT_TRUE(ds.valueAt(r, 0).isNull()) << c.stored;
    }
}

TEST_F(EmbeddedBackend, DualUserAndSysdate)
{
    // The offset is in seconds, 10800 here, and is put back to 0 as soon as the connection is
    // open. SYSDATE still running three hours ahead then proves that a connection takes its offset
    // when it opens.
    sqlite::setDefaultClockOffset(3 * 3600);
    auto c = connect();
    sqlite::setDefaultClockOffset(0);
    Query q(*c);
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\", USER FROM DUAL"));
    DataSet ds = q.open();
    // A quoted alias keeps its case, unlike the unquoted names, which come back in upper case.
    EXPECT_EQ(ds.field(0).name, QStringLiteral("Data"));
    EXPECT_EQ(ds.field(0).type, FieldType::DateTime);
    const QDateTime now = QDateTime::currentDateTime();
    // SYSDATE is a wall-clock time without a zone and is read back labelled UTC. The local clock
    // gets the same label without conversion, so the difference is not shifted by the machine's
    // time zone.
    const QDateTime local(now.date(), now.time(), Qt::UTC);
    // Five seconds of slack cover the time between running the query and reading the clock here.
    EXPECT_NEAR(double(local.secsTo(ds.value(0).toDateTime())), 3 * 3600.0, 5.0);
    // An Oracle DATE holds whole seconds.
    EXPECT_EQ(ds.value(0).toDateTime().time().msec(), 0);
    EXPECT_EQ(ds.value(1).toString(), QStringLiteral("INSPETOR"));
}

TEST_F(EmbeddedBackend, ClausulaInIsPrivateToEachConnectionAndThePlantFileIsUntouched)
{
    // Taken before either connection opens, so that opening, writing to the list and closing are
    // all covered by the comparison at the end.
    const QByteArray before = digest(path);
    auto a = connect();
    auto b = connect();
    for (auto *c : {a.get(), b.get()}) {
        Query ins(*c);
        // The odd spaces and line breaks are part of the test: the table must be recognised in
        // text laid out like this.
        ins.setSql(QStringLiteral("INSERT INTO VANDO.CLAUSULA_IN ( CHAVE , \nNUMERO )\nVALUES ( :CHAVE , :DADOS )"));
        ins.paramByName(QStringLiteral("CHAVE")).asInteger(1);
        // Both sessions use key 1 but different numbers, 10 in a and 20 in b, so a shared list
        // would show up as a second row or a wrong value.
        ins.paramByName(QStringLiteral("DADOS")).asFloat(c == a.get() ? 10 : 20);
        EXPECT_EQ(ins.execSql(), 1);
    }
    Query sel(*a);
    sel.setSql(QStringLiteral("select numero from vando.clausula_in where chave = 1"));
    DataSet ds = sel.open();
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.value(0).toDouble(), 10.0);

    Query del(*b);
    // Oracle allows DELETE without FROM, which SQLite does not, so this also needs the
    // translation.
    del.setSql(QStringLiteral("DELETE VANDO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    del.paramByName(QStringLiteral("Chave")).asInteger(1);
    EXPECT_EQ(del.execSql(), 1);
    // Opening the same Query again runs it again: b has deleted its own row and a still has one.
    EXPECT_EQ(sel.open().rowCount(), 1);

    // Both sessions are closed before hashing, so anything written while closing would count too.
    a->close();
    b->close();
    EXPECT_EQ(digest(path), before);
}

TEST_F(EmbeddedBackend, ErrorsNameTheStatement)
{
    auto c = connect();
    struct Case {
        const char *sql;
        const char *code;
    };
    // The first three are Oracle's codes for a missing table, a division by zero and an unbound
    // variable. The last is SQLite's read-only error: the session cannot write to a real plant
    // table, though it can fill CLAUSULA_IN.
    const Case cases[] = {
        {"select x from vando_pcp.nao_existe", "ORA-00942"},
        {"select 1/0 from dual", "ORA-01476"},
        {"select :naoligado from dual", "ORA-01008"},
        {"insert into vando_ven.produto (codigo_produto) values (2)", "SQLITE-8"},
    };
    for (const auto &k : cases) {
        Query q(*c);
        q.setSql(QString::fromUtf8(k.sql));
        try {
            q.open();
            // Records the failure without leaving the loop, so the remaining statements are still
            // tried.
            ADD_FAILURE() << k.sql;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.code().startsWith(QString::fromLatin1(k.code))) << k.sql << " gave " << e.code().toStdString();
            // The error must carry the statement as the caller wrote it, not the text translated
            // for SQLite.
            EXPECT_EQ(e.sql(), QString::fromUtf8(k.sql));
        }
    }
}

TEST_F(EmbeddedBackend, MissingOrEmptyDatabaseRefusesTheConnection)
{
    // An empty setting, a plain path to a file that is not there, and the same kind of path behind
    // the sqlite: prefix.
    for (const QString &db : {QString(), dir.filePath(QStringLiteral("absent.plant")), QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("x"))}) {
        Connection c;
        c.params().setValue(QStringLiteral("Database"), db);
        EXPECT_THROW(c.open(), DbError) << db.toStdString();
        EXPECT_FALSE(c.isOpen());
        // A refused open must not leave a new file behind. pathOf turns the setting into the
        // file's path; the empty setting names no file and is left out of this check.
        EXPECT_FALSE(QFile::exists(sqlite::SqliteBackend::pathOf(db)) && !db.isEmpty());
    }
}

TEST_F(EmbeddedBackend, AfterConnectFailureLeavesTheConnectionClosed)
{
    Connection c;
    c.params().setValue(QStringLiteral("Database"), QStringLiteral("sqlite:") + path);
    int calls = 0;
    // The callback runs inside open(), when the connection already counts as open. Its exception
    // must reach open()'s caller unchanged, after the connection has been closed again.
    c.setAfterConnect([&](Connection &conn) {
        ++calls;
        EXPECT_TRUE(conn.isOpen());
        throw Error(QStringLiteral("setup failed"));
    });
    EXPECT_THROW(c.open(), Error);
    // Exactly one call: a failed setup is not retried.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(c.isOpen());
}

TEST_F(EmbeddedBackend, AColumnThatIsOnlyABindTakesTheBoundType)
{
    auto c = connect();
    Query q(*c);
    // A bare bind has no table column to take a declared type from, so the field type has to come
    // from the value bound to it.
    q.setSql(QStringLiteral("select :DATA_PRODUCAO data_producao, :N n, :T t from dual"));
    q.paramByName(QStringLiteral("data_producao")).asDate(QDate(2024, 3, 15));
    q.paramByName(QStringLiteral("N")).asFloat(2.5);
    q.paramByName(QStringLiteral("T")).asString(QStringLiteral("MI"));
    DataSet ds = q.open();
    EXPECT_EQ(ds.field(0).type, FieldType::DateTime);
    EXPECT_EQ(ds.value(0).toDateTime().date(), QDate(2024, 3, 15));
    // asFloat gives a Bcd column, not an integer or text one.
    EXPECT_EQ(ds.field(1).type, FieldType::Bcd);
    EXPECT_DOUBLE_EQ(ds.value(1).toDouble(), 2.5);
    EXPECT_EQ(ds.field(2).type, FieldType::WideString);
    EXPECT_EQ(ds.value(2).toString(), QStringLiteral("MI"));
}

TEST_F(EmbeddedBackend, WithoutTheLoginCheckNobodyLogsIn)
{
    // Undoes the fixture's installation. The file exists and the login is filled in, so the
    // missing extension is the one reason left for the refusal.
    sqlite::installExtension(nullptr);
    Connection c;
    c.params().setValue(QStringLiteral("Database"), path);
    c.params().setValue(QStringLiteral("User_Name"), QStringLiteral("inspetor"));
    c.params().setValue(QStringLiteral("Password"), QStringLiteral("qualquer"));
    try {
        c.open();
        ADD_FAILURE() << "connected without the plant's authentication";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01017"));
    }
    EXPECT_FALSE(c.isOpen());
}

// Until SET ROLE the plant's tables are out of reach, whatever the statement
// does with them; what needs no table (DUAL, the session's routines) works.
TEST_F(EmbeddedBackend, ThePlantsTablesNeedTheRole)
{
    auto c = connect(false);
    // The second statement selects from DUAL and reaches a plant table only in its subquery, so
    // looking at the outer FROM would not be enough. The last two show that the session's own list
    // needs the role as well.
    const char *refused[] = {
        "select descricao from vando_pcp.linha_producao",
        "select count(*) from dual where exists (select 1 from vando_ven.produto)",
        "select numero from vando.clausula_in",
        "DELETE VANDO.CLAUSULA_IN WHERE CHAVE = 1",
    };
    for (const char *sql : refused) {
        Query q(*c);
        q.setSql(QString::fromUtf8(sql));
        try {
            q.open();
            ADD_FAILURE() << sql << ": answered without the role";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("ORA-01031")) << sql;
        }
    }
    // Uses the connection that has just refused four statements, so it also shows that a refusal
    // leaves the session usable.
    Query dual(*c);
    dual.setSql(QStringLiteral("select user from dual"));
    EXPECT_EQ(dual.open().value(0).toString(), QStringLiteral("INSPETOR"));

    exec(*c, QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY X"));
    // The same texts on the same connection now succeed: a refusal is not remembered with the
    // statement, and the role counts from the next run.
    for (const char *sql : refused) {
        Query q(*c);
        q.setSql(QString::fromUtf8(sql));
        EXPECT_NO_THROW(q.open()) << sql;
    }
}

// Text read as a date and dates written as text follow the session's format:
// Oracle's DD-MON-RR until the NLS procedure runs, DD/MM/YYYY after it. The
// same statement text gives the new answer (no stale translation).
TEST_F(EmbeddedBackend, DatesFollowTheSessionsFormat)
{
    auto c = connect(false);
    // Two of the cases read a plant table, so the role is set here while the NLS routine is held
    // back until the first round is over.
    exec(*c, QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY X"));
    const struct {
        const char *sql;
        const char *before, *after; // the value, or the error code
    } cases[] = {
        {"select to_date('05/03/2024') d from dual", "ORA-01843", "2024-03-05"},
        {"select to_date(:t) d from dual", "ORA-01843", "2024-03-05"},
        {"select to_date('05-MAR-24') d from dual", "2024-03-05", "ORA-01858"},
        {"select to_char(criada) t from vando_pcp.linha_producao where id_linha_producao = 1", "15-MAR-24", "15/03/2024"},
        {"select count(*) n from vando_pcp.linha_producao where criada >= '15/03/2024'", "ORA-01843", "1"},
    };
    // Reduces a run to one string, either the value or the error code, so both rounds compare
    // alike. The Query is new in each call; what could carry over between rounds is state of the
    // connection.
    const auto answer = [&](const char *sql) -> std::string {
        Query q(*c);
        q.setSql(QString::fromUtf8(sql));
        if (QString::fromUtf8(sql).contains(QLatin1String(":t")))
            q.paramByName(QStringLiteral("t")).asString(QStringLiteral("05/03/2024"));
        try {
            const Variant v = q.open().value(0);
            // Dates are written in ISO form, which does not depend on the session format being
            // tested.
            if (v.type() == VariantType::Date)
                return v.toDateTime().date().toString(Qt::ISODate).toStdString();
            return v.toString().toStdString();
        } catch (const DbError &e) {
            return e.code().toStdString();
        }
    };
    for (const auto &k : cases)
        EXPECT_EQ(answer(k.sql), k.before) << "before NLS: " << k.sql;
    exec(*c, QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; END;"));
    for (const auto &k : cases)
        EXPECT_EQ(answer(k.sql), k.after) << "after NLS: " << k.sql;
}

TEST_F(EmbeddedBackend, AStatementRunAgainIsPreparedOnceAndAnswersItsOwnBinds)
{
    auto c = connect();
    Query q(*c);
    // The three binds sit in different places: inside an expression, as a whole column, and in the
    // filter.
    q.setSql(QStringLiteral("select l.descricao, 10 / :divisor q, :marca marca\n"
                            "  from vando_pcp.linha_producao l\n"
                            " where l.tipo_processo = :tipo order by 1"));
    struct Case {
        const char *tipo;
        double divisor;
        Variant marca;
        QStringList descricoes; // empty: the run fails (division by zero)
    };
    // The type of marca changes from run to run (text, date, text, null, number), so a column type
    // kept from an earlier run would show. The failing run and the one without rows stand in the
    // middle, to prove that the statement still works after them.
    const Case cases[] = {
        {"D", 2, Variant::fromString(QStringLiteral("x")), {QStringLiteral("Desossa 1"), QStringLiteral("Desossa 2")}},
        {"M", 5, Variant::fromDate(QDate(2024, 3, 15)), {QStringLiteral("Abate")}},
        {"D", 0, Variant::fromString(QStringLiteral("x")), {}},
        {"X", 1, Variant::null(), {}},
        {"D", 4, Variant::fromDouble(1.5), {QStringLiteral("Desossa 1"), QStringLiteral("Desossa 2")}},
    };
    // Preparing the session may already have counted, so the differences are checked, not the
    // totals.
    const StatementCacheFigures before = c->backend().statementCache();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.tipo + std::to_string(k.divisor));
        q.paramByName(QStringLiteral("TIPO")).asString(QString::fromLatin1(k.tipo));
        q.paramByName(QStringLiteral("DIVISOR")).asFloat(k.divisor);
        q.paramByName(QStringLiteral("MARCA")).setValue(k.marca);
        if (k.divisor == 0) {
            EXPECT_THROW(q.open(), DbError);
            continue;
        }
        const DataSet ds = q.open();
        QStringList descricoes;
        for (int r = 0; r < ds.rowCount(); ++r) {
            descricoes << ds.valueAt(r, 0).toString();
            // For example 10 / 2 gives 5 in the first run and 10 / 4 gives 2.5 in the last, though
            // both return the same two lines.
            EXPECT_DOUBLE_EQ(ds.valueAt(r, 1).toDouble(), 10 / k.divisor);
            EXPECT_EQ(ds.valueAt(r, 2), k.marca);
        }
        EXPECT_EQ(descricoes, k.descricoes);
    }
    const StatementCacheFigures after = c->backend().statementCache();
    // Five runs make one preparation and four reuses; the run that fails with a division by zero
    // counts as a reuse too.
    EXPECT_EQ(after.prepared - before.prepared, 1);
    EXPECT_EQ(after.reused - before.reused, (long long)std::size(cases) - 1);
}

// A snapshot reads one committed state of the plant. A writer's commit waits
// for it and, past its busy timeout, fails with a Portuguese message naming
// the plant; the session's scratch lists (and the inline views over them) are
// written and read inside it, and stay when it ends; after it the writer's
// commit goes through and shows.
TEST_F(EmbeddedBackend, ASnapshotReadsOneStateWhileAWriterWaits)
{
    auto c = connect();
    auto peso = [&] {
        Query q(*c);
        q.setSql(QStringLiteral("select sum(peso) from vando_ven.produto"));
        return q.open().valueAt(0, 0).toDouble();
    };
    // Joins the plant's products with the session's list, so one statement reads both. The plant
    // has the single product 1001, which makes the answer 1 when the list names it and 0
    // otherwise.
    auto listed = [&] {
        Query q(*c);
        q.setSql(QStringLiteral("select count(*) from vando_ven.produto p, "
                                "(select numero codigo from vando.clausula_in where chave = 1) f where f.codigo = p.codigo_produto"));
        return q.open().valueAt(0, 0).toInt64();
    };
    const QString produto = sql::sqliteTableName(QStringLiteral("VANDO_VEN"), QStringLiteral("PRODUTO"));
    // Adds instead of setting a value, so the final weight tells how often it took effect: 1.25
    // becomes 2.25 after one success and would be 3.25 after two.
    const QString update = QStringLiteral("UPDATE %1 SET PESO = PESO + 1").arg(produto);
    sqlite::Database writer(path, sqlite::Database::Mode::ReadWrite);
    // In milliseconds; kept short because the test waits this long for the refusal.
    writer.setBusyTimeout(50);
    {
        // The snapshot lasts until the end of this block, and its destructor ends it.
        ReadSnapshot snapshot(*c);
        EXPECT_TRUE(c->backend().inSnapshot());
        EXPECT_THROW({ ReadSnapshot nested(*c); }, DbError) << "snapshots do not nest";
        EXPECT_DOUBLE_EQ(peso(), 1.25);
        try {
            // With no BEGIN around it, the update is its own transaction and has to commit before
            // exec returns.
            writer.exec(update);
            ADD_FAILURE() << "a commit went through during the snapshot";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("A planta \"%1\" está sendo gravada por outro programa; tente novamente.").arg(path));
        }
        EXPECT_DOUBLE_EQ(peso(), 1.25);
        exec(*c, QStringLiteral("INSERT INTO VANDO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1001)"));
        EXPECT_EQ(listed(), 1);
        exec(*c, QStringLiteral("DELETE VANDO.CLAUSULA_IN WHERE CHAVE = 1"));
        EXPECT_EQ(listed(), 0);
        // Filled again because this row has to be there when the snapshot ends.
        exec(*c, QStringLiteral("INSERT INTO VANDO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1001)"));
        EXPECT_EQ(listed(), 1);
    }
    EXPECT_FALSE(c->backend().inSnapshot());
    EXPECT_EQ(listed(), 1) << "the scratch list stays after the snapshot";
    writer.exec(update);
    EXPECT_DOUBLE_EQ(peso(), 2.25);
}

