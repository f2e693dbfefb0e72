#pragma once

// Reading an Oracle-dialect script and printing results for `r20 sql`.

#include "core/variant.h"

#include <QString>

#include <vector>

namespace r20::cli {

struct ScriptStatement {
    QString text; // without the ending ';' (a PL/SQL block keeps its own)
    int line;     // 1-based line of its first code (after leading comments)
};

// Splits a script: a statement ends with ';' at the end of a line, or, for a
// PL/SQL block (BEGIN or DECLARE), with a line holding only '/'. Semicolons
// inside strings, quoted names and comments do not count. Text after the last
// ending is a statement too when it holds more than blanks and comments.
std::vector<ScriptStatement> splitScript(const QString &script);

// One field as `r20 sql` prints it: NULL empty, numbers as plain decimals with
// a full stop, dates as yyyy-mm-dd hh:mm:ss, bytes as hexadecimal; tabs, line
// breaks and backslashes in text written as \t, \n, \r and \\.
QString formatField(const Variant &value);

} // namespace r20::cli
