#pragma once

// What the SQLite tests share: a small table of 2,000 rows, and what it holds.

#include "db/sqlite/sqlite_database.h"

#include <QString>

namespace r20::test {

inline void fill(const QString &path)
{
    db::sqlite::Database db(path, db::sqlite::Database::Mode::Create);
    db.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO t SELECT i, printf('%0400d', i) FROM n;"));
}

// Rows, and rows a killed writer left changed: "2000/0" for the table as filled.
inline QString summary(db::sqlite::Database &db)
{
    auto q = db.prepare(QStringLiteral("SELECT count(*), sum(v LIKE 'torn%') FROM t"));
    q.step();
    return q.column(0).toString() + QLatin1Char('/') + q.column(1).toString();
}

} // namespace r20::test
