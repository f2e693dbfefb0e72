#pragma once

// Recursive-descent parser of the Oracle SQL subset; expressions by
// precedence climbing. Throws SqlTranslateError naming the construct that is
// outside the subset and where it stands.

#include "sql/ast.h"

#include <QString>

namespace r20::sql {

ast::Statement parse(const QString &sql);

} // namespace r20::sql
