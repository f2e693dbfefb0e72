#pragma once

#include "db/connection.h"
#include "db/dataset.h"
#include "db/params.h"

#include <QStringList>

namespace r20::db {

// A statement on a connection, kept as a list of lines that callers may edit,
// with named parameters. open() fetches every row into a DataSet.
class Query {
public:
    explicit Query(Connection &connection) : m_connection(&connection) {}

    QStringList &sql() noexcept { return m_sql; }
    const QStringList &sql() const noexcept { return m_sql; }
    void setSql(const QString &text); // split into lines at CR LF, CR or LF
    QString text() const;             // lines joined by "\n"

    Params &params() noexcept { return m_params; }
    Param &paramByName(const QString &name) { return m_params.byName(name); }

    DataSet open();
    // Hands the rows to `sink` as they are fetched, keeping none.
    void fetch(RowSink &sink);
    qint64 execSql();

    Connection &connection() const noexcept { return *m_connection; }

private:
    Connection *m_connection;
    QStringList m_sql;
    Params m_params;
};

} // namespace r20::db
