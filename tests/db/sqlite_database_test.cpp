#include "db/sqlite/sqlite_database.h"

#include "core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "test_printers.h"

#include <gtest/gtest.h>

using namespace r20;
using r20::db::sqlite::Database;

TEST(SqliteDatabase, MissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.plant"));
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
    ins.bind(QStringLiteral(":B"), Variant::fromBytes(QByteArray("\0\1\2", 3)));
    EXPECT_FALSE(ins.step());
    EXPECT_EQ(db.changes(), 1);

    auto sel = db.prepare(QStringLiteral("SELECT s IS NULL, d, n, b FROM t"));
    ASSERT_TRUE(sel.step());
    EXPECT_EQ(sel.column(0).toInt64(), 1);
    EXPECT_EQ(sel.column(1).toString(), QStringLiteral("2024-03-15 23:59:59"));
    EXPECT_DOUBLE_EQ(sel.column(2).toDouble(), 1.5);
    EXPECT_EQ(sel.column(3).toBytes(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(sel.columnDeclaredType(1), QStringLiteral("DATE"));
    EXPECT_TRUE(sel.columnDeclaredType(0).isEmpty());
}

TEST(SqliteDatabase, FunctionErrorsKeepTheirOracleCode)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    db.registerFunction(QStringLiteral("fails"), 1, true, [](std::span<const Variant> args) -> Variant {
        if (args[0].toInt64() == 0)
            throw DbError(QStringLiteral("ORA-01476"), QStringLiteral("ORA-01476: divisor is equal to zero"));
        return Variant::fromDouble(1.0 / args[0].toDouble());
    });
    auto ok = db.prepare(QStringLiteral("SELECT fails(4)"));
    ASSERT_TRUE(ok.step());
    EXPECT_DOUBLE_EQ(ok.column(0).toDouble(), 0.25);

    auto bad = db.prepare(QStringLiteral("SELECT fails(0)"));
    try {
        bad.step();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01476"));
        EXPECT_EQ(e.sql(), QStringLiteral("SELECT fails(0)"));
    }
    EXPECT_THROW(db.prepare(QStringLiteral("SELEC 1")), DbError);
}

TEST(SqliteDatabase, ReadOnlyFileRefusesWritesButTempTablesWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.plant"));
    {
        Database db(path, Database::Mode::Create);
        db.exec(QStringLiteral("CREATE TABLE t (x NUMBER(5))"));
    }
    Database ro(path, Database::Mode::ReadOnly);
    EXPECT_TRUE(ro.isReadOnly());
    EXPECT_THROW(ro.exec(QStringLiteral("INSERT INTO t VALUES (1)")), DbError);
    ro.exec(QStringLiteral("CREATE TEMP TABLE s (x NUMBER(5)); INSERT INTO s VALUES (1);"));
}
