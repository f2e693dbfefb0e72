#pragma once

// Named parameters to positional ones, for drivers that only know "?": every
// ":NAME" outside string literals, quoted identifiers and comments becomes "?",
// and the rest of the text is kept byte for byte. Unlike the translator's lexer
// this scan accepts any statement text (PL/SQL assignments ":=", casts "::",
// characters outside the translated subset), since the statement goes to the
// server as written.

#include <QString>
#include <QStringList>

namespace r20::sql {

struct PositionalStatement {
    QString text;      // the statement with "?" for each parameter
    QStringList names; // one upper-case name per "?", in order; a repeated name appears at each of its places
};

PositionalStatement toPositional(const QString &sql);

} // namespace r20::sql
