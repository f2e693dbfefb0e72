#pragma once

// Syntax tree of the Oracle SQL subset. Plain data owned by unique_ptr; the
// emitter reads it and never changes it.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace r20::sql::ast {

struct Query;

// An identifier as written: unquoted ones are upper-cased, quoted ones keep their case.
struct Name {
    QString text;
    bool quoted = false;
    int position = 0;
};

enum class ExprKind {
    Column,      // names: [qualifier...] column; outerJoin for "(+)"
    Number,      // value: literal text
    String,      // value: content ('' is Oracle's NULL)
    Null,
    Bind,        // value: upper-case name
    Unary,       // op: "-" or "+"; args[0]
    Binary,      // op: "+", "-", "*", "/", "||"; args[0], args[1]
    And,         // args[0], args[1]
    Or,          // args[0], args[1]
    Not,         // args[0]
    Compare,     // op: "=", "<>", "<", "<=", ">", ">="; args[0], args[1]
    IsNull,      // negated; args[0]
    Like,        // negated; args: value, pattern[, escape]
    Between,     // negated; args: value, low, high
    InList,      // negated; args: value, items...
    InQuery,     // negated; args[0]: value; query
    Exists,      // query
    ScalarQuery, // query
    Function,    // names: dotted name; args; distinct; star (COUNT(*)); parens: written with "(...)"
    Case,        // simple: args[0] operand, then WHEN/THEN pairs, then ELSE when hasElse
};

struct Expr {
    ExprKind kind = ExprKind::Null;
    int position = 0; // first character
    int end = 0;      // one past the last character
    QString op;
    QString value;
    std::vector<Name> names;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Query> query;
    bool outerJoin = false;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool parens = false;
    bool simpleCase = false;
    bool hasElse = false;
};
using ExprPtr = std::unique_ptr<Expr>;

struct SelectItem {
    ExprPtr expr;          // null for "*" and "q.*"
    bool star = false;
    std::vector<Name> starQualifier; // "q.*": q (possibly schema.table)
    Name alias;
    bool hasAlias = false;
    QString text; // the item as written, for Oracle's name of an unaliased expression
    int position = 0;
};

struct FromItem {
    std::vector<Name> table; // [schema,] table; empty for an inline view
    std::unique_ptr<Query> subquery;
    Name alias;
    bool hasAlias = false;
    int position = 0;
};

struct SelectBlock {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    int position = 0;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
    enum class Nulls { Default, First, Last } nulls = Nulls::Default;
};

// A query: one block, or a set operation of two queries; ORDER BY belongs to the whole.
struct Query {
    std::unique_ptr<SelectBlock> block;
    QString setOp; // "UNION", "UNION ALL", "INTERSECT", "MINUS" when block is null
    std::unique_ptr<Query> left, right;
    std::vector<OrderItem> orderBy;
    int position = 0;
};

struct Call {
    std::vector<Name> name;
    std::vector<ExprPtr> args;
    int position = 0;
};

struct Statement {
    enum class Kind { Select, Insert, Update, Delete, Block, SetRole } kind = Kind::Select;
    std::unique_ptr<Query> query;          // Select; Insert ... SELECT
    std::vector<Name> table;               // Insert/Update/Delete target
    Name alias;                            // Update/Delete
    bool hasAlias = false;
    std::vector<Name> columns;             // Insert column list; Update SET targets
    std::vector<ExprPtr> values;           // Insert VALUES; Update SET values
    ExprPtr where;                         // Update/Delete
    std::vector<Call> calls;               // Block
    QString role, password;                // SetRole
};

} // namespace r20::sql::ast
