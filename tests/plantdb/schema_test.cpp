/*
 * Checks the plant schema on in-memory databases, one per test, so no test sees another's tables.
 * What createSchema builds is read back through SQLite's own catalogue and compared with the
 * definitions from tables(), with the names the SQL translator produces and with the stored schema
 * version. The key rules are tried out with inserts that have to fail or succeed.
 */
#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "sql/translator.h"

#include <gtest/gtest.h>

#include <set>

using r20::db::sqlite::Database;
using namespace r20::plantdb;

namespace {

std::string str(const QString &s) { return s.toStdString(); }

TEST(PlantSchema, EveryTableHasItsOracleNameAndDeclaredTypes)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    createSchema(db);
    const QStringList schemas = schemaNames();
    for (const TableDef &t : tables()) {
        SCOPED_TRACE(std::string(t.schema) + "." + t.table);
        EXPECT_TRUE(schemas.contains(QLatin1String(t.schema)));
        // The translator names tables the same way the schema creates them.
        EXPECT_EQ(str(tableName(QLatin1String(t.schema), QLatin1String(t.table))),
                  str(r20::sql::sqliteTableName(QLatin1String(t.schema), QLatin1String(t.table))));
        // Fields 1 and 2 of a table_info row are the column's name and declared type, and the rows
        // come in column order, so n can index the definition.
        auto info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(tableName(QLatin1String(t.schema), QLatin1String(t.table))));
        std::size_t n = 0;
        while (info.step()) {
            // Stops before an extra column would be read past the end of t.columns; the comparison
            // after the loop catches a missing one.
            ASSERT_LT(n, t.columns.size());
            EXPECT_EQ(str(info.column(1).toString()), t.columns[n].name);
            EXPECT_EQ(str(info.column(2).toString()), t.columns[n].type);
            ++n;
        }
        EXPECT_EQ(n, t.columns.size());
    }
}

TEST(PlantSchema, BookkeepingTablesStayOutOfTheOracleCatalogue)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    createSchema(db);
    // The name filter leaves out the tables SQLite keeps for itself.
    auto list = db.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    std::set<std::string> dotted, plain;
    while (list.step()) {
        const QString name = list.column(0).toString();
        (name.contains(QLatin1Char('.')) ? dotted : plain).insert(str(name));
    }
    EXPECT_EQ(dotted.size(), tables().size());
    EXPECT_EQ(plain, (std::set<std::string>{"R20_PLANT", "R20_ROLES", "R20_ROLE_GRANTS", "R20_USERS", "R20_USER_COMPANIES"}));
}

TEST(PlantSchema, KeysAreEnforced)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    // SQLite checks foreign keys only on a connection that has asked for it, so without this the
    // line of company 99 would be accepted.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    createSchema(db);
    const QString linha = tableName(QStringLiteral("VANDO_PCP"), QStringLiteral("LINHA_PRODUCAO"));
    const QString empresa = tableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA"));
    // A line of a company that does not exist, and a key left empty, are refused as in Oracle.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO %1 (ID_LINHA_PRODUCAO, CODIGO_EMPRESA) VALUES (1, 99)").arg(linha)),
                 r20::DbError);
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO %1 (SIF) VALUES (10)").arg(empresa)), r20::DbError);
    // The company has to exist before the line that refers to it; the last insert then repeats its
    // key and is refused as a duplicate.
    db.exec(QStringLiteral("INSERT INTO %1 (CODIGO_EMPRESA) VALUES (1)").arg(empresa));
    // Columns beyond the key may stay empty, so a plant loads with the statements' columns alone.
    db.exec(QStringLiteral("INSERT INTO %1 (ID_LINHA_PRODUCAO, CODIGO_EMPRESA) VALUES (1, 1)").arg(linha));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO %1 (CODIGO_EMPRESA) VALUES (1)").arg(empresa)), r20::DbError);
}

TEST(PlantSchema, CreatingTwiceFailsAndLeavesTheFirstIntact)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    createSchema(db);
    EXPECT_THROW(createSchema(db), r20::DbError);
    // Reading the version row back shows that the failed second call neither dropped the table nor
    // emptied it.
    auto version = db.prepare(QStringLiteral("SELECT VALUE FROM R20_PLANT WHERE NAME = 'SCHEMA_VERSION'"));
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.column(0).toString().toInt(), kSchemaVersion);
}

} // namespace
