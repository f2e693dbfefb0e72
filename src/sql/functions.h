#pragma once

// Oracle semantics of the scalar functions the emitted SQLite text calls.
// Values cross as r20::Variant: SQLite INTEGER -> Int64, REAL -> Double,
// TEXT -> UString, BLOB -> Bytes, NULL -> Null; dates arrive as text
// "YYYY-MM-DD HH:MM:SS" and leave the same way. A function raises r20::DbError
// with the Oracle code ("ORA-01476") and a message that starts with it.

#include "core/variant.h"

#include <span>

namespace r20::sql {

struct ScalarFunction {
    const char *name;     // the name the emitted SQL uses
    int argumentCount;    // -1: any number
    bool deterministic;
    Variant (*call)(std::span<const Variant> args);
};

// Every function the translator may emit, except the session ones the backend
// answers itself (r20_user(), r20_sysdate() and the package routines).
std::span<const ScalarFunction> scalarFunctions();

} // namespace r20::sql
