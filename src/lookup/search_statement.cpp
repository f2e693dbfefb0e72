/*
 * Builds the lookup SQL as a list of lines and edits it in place, finding the two marker lines
 * afresh for every edit. The starting statements wrap the caller's SQL as an inline view with both
 * markers after it. A search rewrites the lines between the markers, and an ordering rewrites from
 * the second marker to the end, so either edit keeps the other's result. Column names enter the
 * text quoted, while the search text is only returned, for the caller to bind.
 */
#include "lookup/search_statement_p.h"

#include "core/error.h"

namespace r20::lookup {

const QStringList &searchOperators()
{
    // Order matters: searchComparison takes index 3 and up as plain SQL operators, so the LIKE
    // words must stay the first three.
    static const QStringList operators = {
        QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
        QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
        QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>"),
    };
    return operators;
}

SearchComparison searchComparison(const QString &operador, const QString &valor)
{
    const QString value = valor.trimmed();
    const QString bind = QLatin1Char(':') + kSearchParameter;
    const QString like = QStringLiteral("LIKE ") + bind;
    const QString percent = QStringLiteral("%");
    // " abc " with "Contendo" gives "LIKE :VALOR" and the value "%abc%".
    if (operador == QLatin1String("Contendo"))
        return {like, percent + value + percent};
    if (operador == QLatin1String("Iniciado"))
        return {like, value + percent};
    if (operador == QLatin1String("Finalizado"))
        return {like, percent + value};
    // The operator's own text goes into the SQL here, so it must be a list entry: "<>" is at index
    // 8 and gives "<> :VALOR", while an unknown name yields -1 and reaches the throw.
    if (searchOperators().indexOf(operador) >= 3)
        return {operador + QLatin1Char(' ') + bind, value};
    throw Error(QStringLiteral("Operador de pesquisa inválido: '%1'").arg(operador));
}

QString quotedIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int lastLineContaining(const QStringList &lines, const QString &marker)
{
    // Searching from the end finds the real markers, which follow the caller's SQL, even if that
    // SQL contains the same comment.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].contains(marker))
            return int(i);
    return -1;
}

QStringList singleChoiceStatement(const QString &callerSql, const QString &orderField)
{
    QStringList lines = {QStringLiteral("SELECT * FROM ("), callerSql, QStringLiteral(")"), kWhereMarker, kOrderByMarker};
    const QString order = orderField.trimmed();
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + quotedIdentifier(order);
    return lines;
}

QStringList multiChoiceStatement(const QString &callerSql)
{
    return {QStringLiteral("SELECT T.*  FROM ("), callerSql, QStringLiteral(") T "), kWhereMarker, kOrderByMarker};
}

QString putSearchCondition(QStringList &lines, const QString &column, const QString &operador, const QString &text,
                           LetterCase letterCase)
{
    const int where = lastLineContaining(lines, kWhereMarker);
    const int orderBy = lastLineContaining(lines, kOrderByMarker);
    // A missing ORDER BY marker is caught too, since its -1 is below any valid WHERE index.
    if (where < 0 || orderBy < where)
        throw Error(QStringLiteral("Marcadores da pesquisa ausentes na instrução SQL."));

    QString value = text;
    QString reference = quotedIdentifier(column);
    switch (letterCase) {
    case LetterCase::Upper:
        // Text and column are folded alike, so the comparison ignores letter case.
        value = text.toUpper();
        reference = QStringLiteral("Upper(") + reference + QLatin1Char(')');
        break;
    case LetterCase::Lower:
        value = text.toLower();
        reference = QStringLiteral("Lower(") + reference + QLatin1Char(')');
        break;
    case LetterCase::AsTyped:
        break;
    }
    // Build the comparison first: an unknown operator must leave the statement as it was.
    const SearchComparison comparison = searchComparison(operador, value);

    lines.erase(lines.begin() + where, lines.begin() + orderBy);
    lines.insert(where, kWhereMarker);
    lines.insert(where + 1, QStringLiteral("WHERE ") + reference + QLatin1Char(' ') + comparison.sql);
    return comparison.value;
}

void putOrderBy(QStringList &lines, const QString &column)
{
    const int orderBy = lastLineContaining(lines, kOrderByMarker);
    if (orderBy >= 0)
        lines.erase(lines.begin() + orderBy, lines.end());
    lines << kOrderByMarker << QStringLiteral("ORDER BY ") + quotedIdentifier(column);
}

} // namespace r20::lookup
