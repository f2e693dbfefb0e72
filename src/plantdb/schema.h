#pragma once

// The plant's six Oracle schemas as tables of one SQLite file. Every table is
// named "SCHEMA.TABLE" (see tableName) and declares its columns in Oracle
// terms, so the translator's catalogue and the data sets' field types see
// what the plant's Oracle would report. Bookkeeping tables of the embedded
// database (users, roles) carry no dot and stay out of that catalogue.

#include <QString>
#include <QStringList>

#include <span>

namespace r20::db::sqlite {
class Database;
}

namespace r20::plantdb {

struct ColumnDef {
    const char *name;
    const char *type; // Oracle type as declared: "NUMBER(10)", "VARCHAR2(60)", "DATE", "BLOB"
};

struct TableDef {
    const char *schema;
    const char *table;
    std::span<const ColumnDef> columns;
};

// The schemas of the plant, in creation order.
QStringList schemaNames();

// Every table of the plant with its columns in declared order.
std::span<const TableDef> tables();

// The SQLite name of SCHEMA.TABLE, quoted, as the embedded backend looks it up.
QString tableName(const QString &schema, const QString &table);

// Creates the tables, keys, indexes and bookkeeping tables on an empty
// database. Throws DbError when anything already exists.
void createSchema(db::sqlite::Database &db);

// Refreshes the planner's statistics after a plant was filled (ANALYZE), as
// the report's per-order queries need them.
void updateStatistics(db::sqlite::Database &db);

// Version of the layout createSchema writes (kept in R20_PLANT).
constexpr int kSchemaVersion = 1;

} // namespace r20::plantdb
