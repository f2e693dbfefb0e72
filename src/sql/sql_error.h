#pragma once

// The one way a statement outside the subset is reported, by the lexer, the
// parser and the translator alike: what is wrong and where, as
// "<what> na posição 57 (linha 3, coluna 12)".

#include "core/error.h"

#include <QString>

namespace r20::sql {

// position is the 0-based character offset in statement; the line and the
// column it stands on are counted from 1.
SqlTranslateError errorAt(const QString &statement, int position, const QString &what);

} // namespace r20::sql
