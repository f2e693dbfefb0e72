#pragma once

// Translation of an already parsed statement: lets tests rearrange a syntax
// tree (FROM items, WHERE terms) and check that the result does not change.

#include "sql/ast.h"
#include "sql/translator.h"

namespace r20::sql {

// oracleSql is the text the tree came from; it is used for error positions only.
Translation translateStatement(const ast::Statement &statement, const QString &oracleSql, const Catalogue &catalogue);

} // namespace r20::sql
