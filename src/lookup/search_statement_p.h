#pragma once

// The statement of the lookup dialogs as a list of lines, and the edits their
// search and their column-title ordering make to it. Pure text: no database,
// no widget. Two comment lines mark where the search condition and the
// ordering go, so every version of the statement stays valid SQL.

#include <QString>
#include <QStringList>

namespace r20::lookup {

inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
// The one bind parameter of a search: the value never enters the statement text.
inline const QString kSearchParameter = QStringLiteral("VALOR");

// The letter-case options of the search bar.
enum class LetterCase { Upper, Lower, AsTyped };

// The operators of the search bar, in list order ("Iniciado" ... "<>").
const QStringList &searchOperators();

// What Predicado makes of an operator and a value: the comparison text (always
// against the bind parameter) and the parameter's value.
struct SearchComparison {
    QString sql;   // e.g. "LIKE :VALOR", ">= :VALOR"
    QString value; // the trimmed search text, with "%" added for the LIKE forms
};

// Throws r20::Error for a name not in searchOperators() (no operator chosen).
SearchComparison searchComparison(const QString &operador, const QString &valor);

// A name as a double-quoted identifier, any double quote in it doubled.
QString quotedIdentifier(const QString &name);

// The last line that contains `marker`; -1 when none does.
int lastLineContaining(const QStringList &lines, const QString &marker);

// The statements the dialogs start from.
QStringList singleChoiceStatement(const QString &callerSql, const QString &orderField);
QStringList multiChoiceStatement(const QString &callerSql);

// Replaces whatever stands between the two markers by one condition on
// `column`; returns the value to bind to kSearchParameter. Throws r20::Error
// when the markers are missing or out of order.
QString putSearchCondition(QStringList &lines, const QString &column, const QString &operador, const QString &text,
                           LetterCase letterCase);

// Drops the ORDER BY marker and everything after it, then appends the marker
// and an ascending ORDER BY on `column`.
void putOrderBy(QStringList &lines, const QString &column);

} // namespace r20::lookup
