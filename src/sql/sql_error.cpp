#include "sql/sql_error.h"

namespace r20::sql {

SqlTranslateError errorAt(const QString &statement, int position, const QString &what)
{
    int line = 1, col = 1;
    for (int i = 0; i < position && i < int(statement.size()); ++i) {
        if (statement[i] == QLatin1Char('\n')) {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return SqlTranslateError(
        QStringLiteral("%1 na posição %2 (linha %3, coluna %4)").arg(what).arg(position).arg(line).arg(col), position);
}

} // namespace r20::sql
