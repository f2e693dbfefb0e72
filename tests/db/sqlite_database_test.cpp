/*
 * Tests the SQLite wrapper directly, without the Oracle translation above it. SQL goes in through
 * exec(), or through prepare(), bind() and step(), with values passing as Variant both ways, and
 * failures come out as DbError with a code, a message and the statement. One group works on memory
 * or temporary files and covers opening, binding, registered functions and read-only use. Another
 * feeds SQLite result codes to plantError and checks the Portuguese text. The last holds a lock in
 * one Database while a second waits, and cancels that wait from another thread.
 */
#include "db/sqlite/sqlite_database.h"

#include "core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTemporaryDir>

#include "sqlite_test_util.h"
#include "test_printers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace r20;
using r20::db::sqlite::Database;
using r20::test::fill;
using r20::test::summary;

TEST(SqliteDatabase, MissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.plant"));
    // Neither mode may create the file: SQLite can do so on a read-write open, and a mistyped path
    // would then look like an empty plant. Only Mode::Create makes one.
    EXPECT_THROW(Database(path, Database::Mode::ReadOnly), DbError);
    EXPECT_THROW(Database(path, Database::Mode::ReadWrite), DbError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SqliteDatabase, BindsOracleStyleValues)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    db.exec(QStringLiteral("CREATE TABLE t (s VARCHAR2(10), d DATE, n NUMBER(12,3), b BLOB)"));
    auto ins = db.prepare(QStringLiteral("INSERT INTO t VALUES (:S, :D, :N, :B)"));
    ins.bind(QStringLiteral(":S"), Variant::fromString(QString())); // Oracle's '' is NULL
    ins.bind(QStringLiteral(":D"), Variant::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59))));
    ins.bind(QStringLiteral(":N"), Variant::fromCurrency(1.5));
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    ins.bind(QStringLiteral(":B"), Variant::fromBytes(QByteArray("\0\1\2", 3)));
    // False means there is no row to read, not that the insert failed; the statement has run, as
    // changes() confirms.
    EXPECT_FALSE(ins.step());
    EXPECT_EQ(db.changes(), 1);

    auto sel = db.prepare(QStringLiteral("SELECT s IS NULL, d, n, b FROM t"));
    ASSERT_TRUE(sel.step());
    EXPECT_EQ(sel.column(0).toInt64(), 1);
    // A date is stored as text, year first and to the second, so that comparing the texts also
    // orders the dates.
    EXPECT_EQ(sel.column(1).toString(), QStringLiteral("2024-03-15 23:59:59"));
    EXPECT_DOUBLE_EQ(sel.column(2).toDouble(), 1.5);
    EXPECT_EQ(sel.column(3).toBytes(), QByteArray("\0\1\2", 3));
    // The declared type belongs to a table column. The first result column is an expression, so
    // its declared type is empty.
    EXPECT_EQ(sel.columnDeclaredType(1), QStringLiteral("DATE"));
    EXPECT_TRUE(sel.columnDeclaredType(0).isEmpty());
}

TEST(SqliteDatabase, FunctionErrorsKeepTheirOracleCode)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    // The exception starts inside a function that SQLite calls, and must come out of step() with
    // its own code instead of a general SQLite error. For 4 the function gives 1 / 4 = 0.25.
    db.registerFunction(QStringLiteral("fails"), 1, true, [](std::span<const Variant> args) -> Variant {
        if (args[0].toInt64() == 0)
            throw DbError(QStringLiteral("ORA-01476"), QStringLiteral("ORA-01476: divisor is equal to zero"));
        return Variant::fromDouble(1.0 / args[0].toDouble());
    });
    auto ok = db.prepare(QStringLiteral("SELECT fails(4)"));
    ASSERT_TRUE(ok.step());
    EXPECT_DOUBLE_EQ(ok.column(0).toDouble(), 0.25);

    // Preparing succeeds, since the function is not called until step().
    auto bad = db.prepare(QStringLiteral("SELECT fails(0)"));
    try {
        bad.step();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01476"));
        // The function threw without naming a statement, so the wrapper has added the text.
        EXPECT_EQ(e.sql(), QStringLiteral("SELECT fails(0)"));
    }
    // A syntax error, in contrast, shows as early as prepare().
    EXPECT_THROW(db.prepare(QStringLiteral("SELEC 1")), DbError);
}

TEST(SqliteDatabase, ReadOnlyFileRefusesWritesButTempTablesWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.plant"));
    {
        // The block closes the creating handle before the file is opened for reading.
        Database db(path, Database::Mode::Create);
        db.exec(QStringLiteral("CREATE TABLE t (x NUMBER(5))"));
    }
    Database ro(path, Database::Mode::ReadOnly);
    EXPECT_TRUE(ro.isReadOnly());
    EXPECT_THROW(ro.exec(QStringLiteral("INSERT INTO t VALUES (1)")), DbError);
    // Temporary tables live in a database of their own, apart from the plant file, so they can be
    // written on a read-only connection. Both statements go in one exec() call.
    ro.exec(QStringLiteral("CREATE TEMP TABLE s (x NUMBER(5)); INSERT INTO s VALUES (1);"));
}

// What SQLite says about the plant file, as the user reads it: the plant
// named, what happened, what to do; constraint failures as Oracle's.
TEST(SqliteDatabase, PlantErrorsSpeakPortuguese)
{
    // Used only as text to be named in the messages; the test creates no file there.
    const QString plant = QStringLiteral("/srv/planta/sul.plant");
    const struct {
        const char *name;
        // SQLite's extended codes keep the basic code in the low byte: 517 is 5 + 2 * 256, a form
        // of busy. 522 and 266 both reduce to 10 and share one English message, yet they must give
        // different texts, so the full number has to reach plantError.
        int rc;
        const char *sqlite; // SQLite's own message
        // Decides between the two texts for code 8: the plant was opened for reading, or the file
        // itself may not be written.
        bool readOnly;
        const char *code;
        const char *text; // in the message; %1 the plant
    } cases[] = {
        {"busy", 5, "database is locked", true, "SQLITE-5",
         "A planta \"%1\" está sendo gravada por outro programa; tente novamente."},
        {"busy on a snapshot", 517, "database is locked", false, "SQLITE-517", "está sendo gravada por outro programa"},
        {"locked table", 6, "database table is locked", true, "SQLITE-6", "está sendo gravada por outro programa"},
        {"damaged", 11, "database disk image is malformed", true, "SQLITE-11",
         "A planta \"%1\" está danificada"},
        {"damaged: what to do", 11, "database disk image is malformed", true, "SQLITE-11", "r20 verifica"},
        {"truncated", 522, "disk I/O error", true, "SQLITE-522", "truncado"},
        {"other input or output error", 266, "disk I/O error", true, "SQLITE-266", "Erro de leitura ou gravação"},
        {"write on a plant opened for reading", 8, "attempt to write a readonly database", true, "SQLITE-8",
         "A planta \"%1\" foi aberta só para leitura"},
        {"write on a read-only file", 8, "attempt to write a readonly database", false, "SQLITE-8", "somente leitura"},
        {"full disk", 13, "database or disk is full", false, "SQLITE-13", "Não há espaço em disco"},
        {"not a database", 26, "file is not a database", true, "SQLITE-26", "não é uma base da planta"},
        {"interrupted", 9, "interrupted", true, "SQLITE-9", "foi interrompida"},
        {"primary key", 1555, "UNIQUE constraint failed: VANDO_FIS.PAIS.ID_PAIS", false, "ORA-00001",
         "ORA-00001: restrição exclusiva violada (VANDO_FIS.PAIS.ID_PAIS)"},
        {"not null", 1299, "NOT NULL constraint failed: VANDO_FIS.PAIS.DESCRICAO", false, "ORA-01400",
         "ORA-01400: não é possível inserir NULL em (VANDO_FIS.PAIS.DESCRICAO)"},
        {"foreign key", 787, "FOREIGN KEY constraint failed", false, "ORA-02291", "ORA-02291: restrição de integridade violada"},
        {"the module's own ORA- text", 1, "ORA-01476: o divisor é igual a zero", true, "ORA-01476",
         "ORA-01476: o divisor é igual a zero"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DbError e = db::sqlite::plantError(c.rc, QString::fromUtf8(c.sqlite), plant, c.readOnly, QStringLiteral("SELECT 1"));
        EXPECT_EQ(e.code(), QLatin1String(c.code));
        QString text = QString::fromUtf8(c.text);
        // Done with replace because several texts are fragments without a %1.
        text.replace(QLatin1String("%1"), plant);
        EXPECT_TRUE(e.message().contains(text)) << e.message().toStdString();
        EXPECT_EQ(e.sql(), QStringLiteral("SELECT 1"));
        // Limited to the SQLITE codes because a text that already starts with ORA- is passed on as
        // it stands and would fail this check.
        if (QByteArray(c.code).startsWith("SQLITE")) {
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(c.sqlite))) << "SQLite's English: " << e.message().toStdString();
        }
    }
}

// Another program holding the plant: a read waits a few seconds for it, then
// says so; a cancelled run stops waiting at once.
TEST(SqliteDatabase, ABusyPlantIsWaitedForThenNamedAndACancelStopsTheWait)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    fill(path);
    Database writer(path, Database::Mode::ReadWrite);
    // Keeps other connections from reading the file until the ROLLBACK near the end.
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    Database reader(path, Database::Mode::ReadOnly);
    // Tries one read and returns the error's message. The text after the catch marks a read that
    // got through, so a wrong success shows up in the comparison.
    auto errorOf = [&] {
        try {
            summary(reader);
        } catch (const DbError &e) {
            return e.message();
        }
        return QStringLiteral("(leu)");
    };
    EXPECT_TRUE(errorOf().startsWith(QStringLiteral("A planta \"%1\" está sendo gravada por outro programa").arg(path)));

    // The 200 ms give the main thread time to enter errorOf() and start waiting. The flag is
    // therefore set from another thread while the read is blocked.
    std::thread cancel([&] {
        QThread::msleep(200);
        reader.setCancelled(true);
    });
    const QString cancelled = errorOf();
    cancel.join();
    // The message differs from the one for a locked plant, which shows that the cancel ended the
    // wait and not the timeout.
    EXPECT_EQ(cancelled, QStringLiteral("A consulta à planta \"%1\" foi interrompida.").arg(path));
    // While cancelled every statement stops, even one that needs no lock.
    EXPECT_THROW(reader.exec(QStringLiteral("CREATE TEMP TABLE x (a)")), DbError);
    // The flag stays set until it is cleared. The last read needs both this and the writer's
    // rollback, and runs on the same reader to show that it recovers.
    reader.setCancelled(false);
    writer.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(summary(reader), QStringLiteral("2000/0"));
}
