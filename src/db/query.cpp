/*
 * Rejoins the statement's lines at each run, so edits made between runs reach the backend.
 */
#include "db/query.h"

#include <QRegularExpression>

namespace r20::db {

void Query::setSql(const QString &text)
{
    // CR LF is tried first, so "a\r\nb" gives two lines, not three.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    m_sql = text.split(lineBreak);
}

QString Query::text() const { return m_sql.join(QLatin1Char('\n')); }

DataSet Query::open() { return m_connection->backend().select(text(), m_params); }

void Query::fetch(RowSink &sink) { m_connection->backend().fetch(text(), m_params, sink); }

qint64 Query::execSql() { return m_connection->backend().execute(text(), m_params); }

} // namespace r20::db
