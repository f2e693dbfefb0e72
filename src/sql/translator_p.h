#pragma once

// The translator's insides, shared by its files (one per construct):
//   quoting.cpp        names and text literals as SQLite writes them
//   select_scopes.cpp  SELECT blocks, FROM items, aliases, name resolution, ORDER BY
//   outer_join.cpp     WHERE terms with (+) moved into LEFT JOIN ... ON
//   expressions.cpp    operators, CASE/DECODE, literals, binds, subqueries
//   function_table.cpp Oracle functions by name: arity and emitted form
//   conversions.cpp    Oracle's implicit conversions, TO_CHAR/TO_DATE/TO_NUMBER,
//                      NVL/COALESCE and the column types of set operations
//   statements.cpp     statement kinds, set operations, the translator's run
//   translator.cpp     the public entry points and the translation cache
// Also lets tests translate an already parsed statement (rearranged FROM
// items, WHERE terms) and check that the result does not change.

#include "sql/ast.h"
#include "sql/translator.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

namespace r20::sql {

// oracleSql is the text the tree came from; it is used for error positions only.
Translation translateStatement(const ast::Statement &statement, const QString &oracleSql, const Catalogue &catalogue);

namespace detail {

// The kind of a value as far as the translator can tell from the text.
enum class VT { Unknown, Null, Number, Text, Date, Other };

struct Type {
    VT vt = VT::Unknown;
    QString declared; // declared type of a plain column
    QString bind;     // the bind name when the value is a bare bind
};

struct Column {
    QString name;
    Type type;
};

// One FROM item of a block: a table, DUAL or an inline view.
struct Source {
    QString alias;         // Oracle name it is known by: its alias, else the table name
    bool hasAlias = false;
    QString schema, table; // tables
    bool isDual = false;
    std::vector<Column> columns;
    QString emitAlias; // qualifier in the emitted text
    QString fromSql;   // its text in FROM
    int position = 0;
    bool used = false; // a column of it was named (DUAL then keeps its FROM)
    QSet<QString> duplicates; // inline-view names given to two columns

    const Column *column(const QString &name) const
    {
        for (const Column &c : columns)
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

// What one top-level WHERE term names, for the (+) rewrite.
struct TermInfo {
    std::set<int> refs;
    std::set<int> marked;
    int markPosition = -1;
    bool hasSubquery = false;
};

struct Scope {
    std::vector<Source> sources;
    Scope *parent = nullptr;
    TermInfo *term = nullptr; // set while a WHERE term of this block is emitted
    int orDepth = 0;
    int inDepth = 0;
    // The expression about to be emitted is a filter: a WHERE term or an operand
    // of AND / OR within one, where NULL and FALSE both drop the row.
    bool filter = false;
};

// An expression in SQLite text with what is known of its value.
struct Out {
    QString sql;
    Type type;
    enum class Lit { None, Number, String, Null } lit = Lit::None;
    QString literal; // Number/String literal value
};

struct QueryOut {
    QString sql;
    std::vector<Column> columns;
    bool compound = false;
    bool ordered = false;
};

// A block's FROM items in join order and the WHERE terms left once the (+)
// terms went into the ON clauses.
struct JoinedFrom {
    QString from; // without the FROM keyword
    QStringList where;
};

class Translator {
public:
    Translator(const QString &sql, const Catalogue &catalogue) : m_sql(sql), m_catalogue(catalogue) {}

    // statements.cpp
    Translation run(const ast::Statement &st);
    QueryOut query(const ast::Query &q, Scope *parent);

    // select_scopes.cpp
    QueryOut block(const ast::SelectBlock &b, const std::vector<ast::OrderItem> *orderBy, Scope *parent);
    QString orderItems(const std::vector<ast::OrderItem> &items, Scope *scope, const std::vector<Column> &outputs);
    QString emitAliasFor(const QString &oracleName);
    Source tableSource(const std::vector<ast::Name> &table, int position);
    Out column(const ast::Expr &e, Scope &scope);

    // outer_join.cpp
    JoinedFrom outerJoins(const ast::SelectBlock &b, Scope &scope);
    void noteReference(const ast::Expr &e, Scope &scope, const Scope &owner, int source) const;

    // expressions.cpp
    Out expr(const ast::Expr &e, Scope &scope);
    Out decode(const ast::Expr &e, Scope &scope);
    Out subquery(const ast::Query &q, Scope &scope, QueryOut *outInfo = nullptr);
    std::vector<Out> args(const ast::Expr &e, Scope &scope);

    // function_table.cpp
    Out function(const ast::Expr &e, Scope &scope);

    // conversions.cpp: Oracle's implicit conversions.
    Out toNumber(const Out &o) const;
    Out toDate(const Out &o) const;
    Out toText(const Out &o) const;     // for text functions and LIKE
    Out dateAsText(const Out &o) const; // only dates change (|| formats numbers itself)
    Out convertTo(const Out &o, VT target) const;
    void coerce(Out &a, Out &b, int pos) const;
    void checkFormat(const Out &fmt, VT valueType, int pos, bool date) const;
    void mergeSetColumn(Type &t, const Type &r) const; // left branch's type with the right one's

    [[noreturn]] void unsupported(const QString &what, int pos) const;
    [[noreturn]] void oraError(const char *code, const QString &text) const;

    const Catalogue &catalogue() const { return m_catalogue; }

private:
    const QString &m_sql;
    const Catalogue &m_catalogue;
    QSet<QString> m_usedAliases; // upper case, across the statement
    int m_generated = 0;
    // Set just before a subquery block is emitted as an EXISTS probe: the
    // outer value its select item must equal (see ExprKind::InQuery).
    std::optional<QString> m_inProbe;
    // Inline views of a SELECT that a temporary table may stand for.
    bool m_cacheViews = false;
    // Set just before an operand block of UNION, INTERSECT or MINUS: its
    // groups come out in whatever order, the set operation sorts them again.
    bool m_groupOrderFree = false;
    std::vector<Translation::CachedView> m_views;

    void addSources(const ast::SelectBlock &b, Scope &scope);
};

// One call of an Oracle function being translated, for the handlers of the
// function table.
struct FunctionCall {
    Translator &t;
    const ast::Expr &e;
    Scope &scope;
    const QString &name;   // Oracle's name, upper case
    const char *sqliteName; // the emitted function, when the entry names one

    Out arg(std::size_t i) const { return t.expr(*e.args[i], scope); }
    Out call(const QString &fn, const QStringList &a, VT type) const;
    Out emitted(const QStringList &a, VT type) const { return call(QString::fromLatin1(sqliteName), a, type); }
};

// Handlers of conversions.cpp named in the function table.
Out emitNvl(const FunctionCall &c);
Out emitNvl2(const FunctionCall &c);
Out emitCoalesce(const FunctionCall &c);
Out emitToChar(const FunctionCall &c);
Out emitToDate(const FunctionCall &c);
Out emitToNumber(const FunctionCall &c);

// quoting.cpp
QString ident(const QString &name); // bare when that is safe, else double-quoted
QString quoted(const QString &name);
QString stringLiteral(const QString &s);
QString dotted(const std::vector<ast::Name> &names);
QString expressionName(const QString &text);
const QSet<QString> &sqliteKeywords();

// conversions.cpp
VT typeOfDeclared(const QString &declared);
QString genericDeclared(VT vt);

// expressions.cpp
Out literalNull();

} // namespace detail

} // namespace r20::sql
