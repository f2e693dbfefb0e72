#include "sql/translator.h"

#include "core/error.h"
#include "sql/ast.h"
#include "sql/functions.h"
#include "sql/lexer.h"
#include "sql/oracle_format.h"
#include "sql/parser.h"
#include "sql/sql_error.h"
#include "sql/translator_p.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace r20::sql {

using namespace ast;

namespace {

enum class VT { Unknown, Null, Number, Text, Date, Other };

struct Type {
    VT vt = VT::Unknown;
    QString declared; // declared type of a plain column
    QString bind;     // the bind name when the value is a bare bind
};

VT typeOfDeclared(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("INTEGER")) || d.startsWith(QLatin1String("INT")) ||
        d.startsWith(QLatin1String("FLOAT")) || d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("NUMERIC")) ||
        d.startsWith(QLatin1String("SMALLINT")) || d.startsWith(QLatin1String("REAL")) || d.startsWith(QLatin1String("DOUBLE")) ||
        d.startsWith(QLatin1String("BINARY_")))
        return VT::Number;
    if (d.contains(QLatin1String("CHAR")) || d.startsWith(QLatin1String("CLOB")) || d.startsWith(QLatin1String("NCLOB")) ||
        d.startsWith(QLatin1String("LONG")) || d.startsWith(QLatin1String("TEXT")))
        return VT::Text;
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP")))
        return VT::Date;
    if (d.isEmpty())
        return VT::Unknown;
    return VT::Other;
}

QString genericDeclared(VT vt)
{
    switch (vt) {
    case VT::Number: return QStringLiteral("NUMBER");
    case VT::Text: return QStringLiteral("VARCHAR2");
    case VT::Date: return QStringLiteral("DATE");
    default: return QString();
    }
}

const QSet<QString> &sqliteKeywords()
{
    static const QSet<QString> words = [] {
        const char *list[] = {
            "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS", "ASC", "ATTACH",
            "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST", "CHECK", "COLLATE", "COLUMN",
            "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
            "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT",
            "DO", "DROP", "EACH", "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE", "EXISTS", "EXPLAIN", "FAIL",
            "FILTER", "FIRST", "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL", "GENERATED", "GLOB", "GROUP", "GROUPS",
            "HAVING", "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT", "INSTEAD",
            "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LAST", "LEFT", "LIKE", "LIMIT", "MATCH", "MATERIALIZED",
            "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL", "NULL", "NULLS", "OF", "OFFSET", "ON", "OR", "ORDER", "OTHERS",
            "OUTER", "OVER", "PARTITION", "PLAN", "PRAGMA", "PRECEDING", "PRIMARY", "QUERY", "RAISE", "RANGE", "RECURSIVE",
            "REFERENCES", "REGEXP", "REINDEX", "RELEASE", "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT",
            "ROLLBACK", "ROW", "ROWS", "SAVEPOINT", "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES", "TO",
            "TRANSACTION", "TRIGGER", "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM", "VALUES", "VIEW",
            "VIRTUAL", "WHEN", "WHERE", "WINDOW", "WITH", "WITHOUT", "ROWID", "OID", "_ROWID_", "MAIN"};
        QSet<QString> s;
        for (const char *w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// An identifier for SQLite text: bare when that is safe, else double-quoted.
QString ident(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch() && !sqliteKeywords().contains(name.toUpper()))
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString stringLiteral(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString dotted(const std::vector<Name> &names)
{
    QStringList parts;
    for (const Name &n : names)
        parts << n.text;
    return parts.join(QLatin1Char('.'));
}

// Oracle's name of an unaliased select expression: its text, blanks removed,
// upper case outside quotes.
QString expressionName(const QString &text)
{
    QString out;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        if (c.isSpace())
            continue;
        out += c.toUpper();
    }
    return out;
}

struct Column {
    QString name;
    Type type;
};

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

class Translator {
public:
    Translator(const QString &sql, const Catalogue &catalogue) : m_sql(sql), m_catalogue(catalogue) {}
    Translation run(const ast::Statement &st);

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

    [[noreturn]] void unsupported(const QString &what, int pos) const { throw errorAt(m_sql, pos, what); }
    [[noreturn]] void oraError(const char *code, const QString &text) const
    {
        const QString c = QString::fromLatin1(code);
        throw DbError(c, c + QStringLiteral(": ") + text, m_sql);
    }

    QString emitAliasFor(const QString &oracleName);
    QueryOut query(const Query &q, Scope *parent);
    QueryOut block(const SelectBlock &b, const std::vector<OrderItem> *orderBy, Scope *parent);
    void addSources(const SelectBlock &b, Scope &scope);
    Source tableSource(const std::vector<Name> &table, int position);
    QString orderItems(const std::vector<OrderItem> &items, Scope *scope, const std::vector<Column> &outputs);

    Out expr(const Expr &e, Scope &scope);
    Out column(const Expr &e, Scope &scope);
    Out function(const Expr &e, Scope &scope);
    Out decode(const Expr &e, Scope &scope);
    Out subquery(const Query &q, Scope &scope, QueryOut *outInfo = nullptr);
    std::vector<Out> args(const Expr &e, Scope &scope);

    // Oracle's implicit conversions.
    Out toNumber(const Out &o) const;
    Out toDate(const Out &o) const;
    Out toText(const Out &o) const;     // for text functions and LIKE
    Out dateAsText(const Out &o) const; // only dates change (|| formats numbers itself)
    Out convertTo(const Out &o, VT target) const;
    void coerce(Out &a, Out &b, int pos) const;
    void checkFormat(const Out &fmt, VT valueType, int pos, bool date) const;
};

// An inline view that SQLite would materialise on every run of the statement
// (DISTINCT or GROUP BY) and whose rows depend on the tables alone: no binds,
// and no function but SQL's own and the module's deterministic ones (USER,
// SYSDATE and the plant's routines keep it inline). Inline views see nothing
// of the enclosing query, so such a view has the same rows on every run until
// the data changes; a temporary table filled once stands for it.
bool cachedView(const Query &q, const QString &sqliteText)
{
    if (!q.block || (!q.block->distinct && q.block->groupBy.empty()))
        return false;
    static const QSet<QString> allowed = [] {
        QSet<QString> names = {QStringLiteral("SELECT"),   QStringLiteral("FROM"),     QStringLiteral("WHERE"),
                               QStringLiteral("AND"),      QStringLiteral("OR"),       QStringLiteral("NOT"),
                               QStringLiteral("IN"),       QStringLiteral("EXISTS"),   QStringLiteral("ON"),
                               QStringLiteral("JOIN"),     QStringLiteral("AS"),       QStringLiteral("WHEN"),
                               QStringLiteral("THEN"),     QStringLiteral("ELSE"),     QStringLiteral("BY"),
                               QStringLiteral("IS"),       QStringLiteral("DISTINCT"), QStringLiteral("BETWEEN"),
                               QStringLiteral("COALESCE"), QStringLiteral("COUNT"),    QStringLiteral("SUM"),
                               QStringLiteral("MIN"),      QStringLiteral("MAX"),      QStringLiteral("AVG"),
                               QStringLiteral("CAST")};
        for (const ScalarFunction &f : scalarFunctions())
            if (f.deterministic)
                names.insert(QString::fromLatin1(f.name).toUpper());
        return names;
    }();
    const std::vector<Token> tokens = tokenize(sqliteText);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Kind::Bind)
            return false;
        if (tokens[i].kind == Token::Kind::Identifier && i + 1 < tokens.size() && tokens[i + 1].isSymbol(u"(") &&
            !allowed.contains(tokens[i].text))
            return false;
    }
    return true;
}

QString Translator::emitAliasFor(const QString &oracleName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    const QString up = oracleName.toUpper();
    if (!oracleName.isEmpty() && plain.match(oracleName).hasMatch() && !sqliteKeywords().contains(up) &&
        !m_usedAliases.contains(up)) {
        m_usedAliases.insert(up);
        return oracleName;
    }
    // Generated names hold a blank, so no Oracle name written unquoted can meet them.
    for (;;) {
        const QString name = QStringLiteral("%1 %2").arg(oracleName.isEmpty() ? QStringLiteral("view") : oracleName).arg(++m_generated);
        if (!m_usedAliases.contains(name.toUpper())) {
            m_usedAliases.insert(name.toUpper());
            return quoted(name);
        }
    }
}

Source Translator::tableSource(const std::vector<Name> &table, int position)
{
    Source s;
    s.position = position;
    if (table.size() == 1 && !table[0].quoted && table[0].text == QLatin1String("DUAL")) {
        s.isDual = true;
        s.table = QStringLiteral("DUAL");
        s.columns.push_back({QStringLiteral("DUMMY"), Type{VT::Text, QStringLiteral("VARCHAR2(1)"), {}}});
        return s;
    }
    if (table.size() == 2) {
        s.schema = table[0].text;
        s.table = table[1].text;
    } else {
        s.table = table[0].text;
    }
    const auto cols = m_catalogue.columns(s.schema, s.table);
    if (!cols)
        oraError("ORA-00942", QStringLiteral("table or view does not exist: %1").arg(dotted(table)));
    for (const ColumnInfo &c : *cols)
        s.columns.push_back({c.name.toUpper(), Type{typeOfDeclared(c.declaredType), c.declaredType, {}}});
    return s;
}

void Translator::addSources(const SelectBlock &b, Scope &scope)
{
    for (const FromItem &item : b.from) {
        Source s;
        if (item.subquery) {
            // Inline views see nothing of the enclosing query.
            QueryOut sub = query(*item.subquery, nullptr);
            s.columns = sub.columns;
            QSet<QString> seen;
            for (const Column &c : s.columns) {
                if (seen.contains(c.name))
                    s.duplicates.insert(c.name);
                seen.insert(c.name);
            }
            s.position = item.position;
            s.fromSql = QStringLiteral("(") + sub.sql + QStringLiteral(")");
            if (m_cacheViews && s.duplicates.isEmpty() && cachedView(*item.subquery, sub.sql)) {
                const QString table = QStringLiteral("r20_view_") +
                    QString::fromLatin1(QCryptographicHash::hash(sub.sql.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
                if (std::none_of(m_views.begin(), m_views.end(), [&](const auto &v) { return v.table == table; }))
                    m_views.push_back({table, sub.sql});
                s.fromSql = QStringLiteral("temp.") + table;
            }
        } else {
            s = tableSource(item.table, item.position);
        }
        if (item.hasAlias) {
            s.alias = item.alias.text;
            s.hasAlias = true;
        } else {
            s.alias = item.subquery ? QString() : s.table;
        }
        if (s.isDual) {
            s.emitAlias = emitAliasFor(s.alias.isEmpty() ? QStringLiteral("DUAL") : s.alias);
            s.fromSql = QStringLiteral("(SELECT 'X' AS DUMMY) AS ") + s.emitAlias;
        } else {
            s.emitAlias = emitAliasFor(s.alias);
            if (!item.subquery)
                s.fromSql = sqliteTableName(s.schema, s.table) + QStringLiteral(" AS ") + s.emitAlias;
            else
                s.fromSql += QStringLiteral(" AS ") + s.emitAlias;
        }
        scope.sources.push_back(std::move(s));
    }
}

QueryOut Translator::query(const Query &q, Scope *parent)
{
    if (q.block)
        return block(*q.block, q.orderBy.empty() ? nullptr : &q.orderBy, parent);

    const bool deduplicated = q.setOp != QLatin1String("UNION ALL");
    auto operandQuery = [&](const Query &operand) {
        const bool saved = std::exchange(m_groupOrderFree, deduplicated && operand.block && operand.orderBy.empty());
        QueryOut o = query(operand, parent);
        m_groupOrderFree = saved;
        return o;
    };
    QueryOut left = operandQuery(*q.left);
    QueryOut right = operandQuery(*q.right);
    if (left.columns.size() != right.columns.size())
        oraError("ORA-01789", QStringLiteral("query block has incorrect number of result columns"));
    // SQLite chains set operations to the left and allows ORDER BY only at the end.
    auto operand = [](const QueryOut &o, bool isRight) {
        if (o.ordered || (isRight && o.compound))
            return QStringLiteral("SELECT * FROM (") + o.sql + QStringLiteral(")");
        return o.sql;
    };
    QueryOut out;
    out.compound = true;
    out.columns = left.columns;
    for (std::size_t i = 0; i < out.columns.size(); ++i) {
        Type &t = out.columns[i].type;
        const Type &r = right.columns[i].type;
        // A branch that is only NULL says nothing of the type: the other one decides. A
        // bind keeps its name while every branch is that same bind (":D D UNION ALL :D D"),
        // so the column still takes the bound value's type.
        if (t.vt == VT::Null) {
            t = r;
        } else if (r.vt == VT::Null) {
        } else if (t.vt == VT::Unknown) {
            const QString bind = t.bind == r.bind ? t.bind : QString();
            t = Type{r.vt, QString(), bind};
        } else {
            if (t.declared != r.declared)
                t.declared.clear();
            if (t.bind != r.bind)
                t.bind.clear();
        }
        if ((t.vt == VT::Number && (r.vt == VT::Text || r.vt == VT::Date)) ||
            (t.vt == VT::Text && (r.vt == VT::Number || r.vt == VT::Date)) ||
            (t.vt == VT::Date && (r.vt == VT::Number || r.vt == VT::Text)))
            oraError("ORA-01790", QStringLiteral("expression must have same datatype as corresponding expression"));
    }
    const QString op = q.setOp == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : q.setOp;
    out.sql = operand(left, false) + QLatin1Char(' ') + op + QLatin1Char(' ') + operand(right, true);
    if (!q.orderBy.empty()) {
        out.sql += QStringLiteral(" ORDER BY ") + orderItems(q.orderBy, nullptr, out.columns);
        out.ordered = true;
    }
    return out;
}

QString Translator::orderItems(const std::vector<OrderItem> &items, Scope *scope, const std::vector<Column> &outputs)
{
    QStringList parts;
    for (const OrderItem &o : items) {
        QString text;
        const Expr &e = *o.expr;
        if (e.kind == ExprKind::Number && !e.parens) {
            bool ok = false;
            const int n = e.value.toInt(&ok);
            if (!ok || n < 1 || n > int(outputs.size()))
                oraError("ORA-01785", QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
            text = QString::number(n);
        } else if (e.kind == ExprKind::Column && e.names.size() == 1 &&
                   std::count_if(outputs.begin(), outputs.end(), [&](const Column &c) { return c.name == e.names[0].text; }) > 0) {
            if (std::count_if(outputs.begin(), outputs.end(), [&](const Column &c) { return c.name == e.names[0].text; }) > 1)
                oraError("ORA-00960", QStringLiteral("ambiguous column naming in select list: %1").arg(e.names[0].text));
            if (e.outerJoin)
                unsupported(QStringLiteral("(+) fora do WHERE"), e.position);
            text = quoted(e.names[0].text);
        } else if (scope) {
            text = expr(e, *scope).sql;
        } else {
            unsupported(QStringLiteral("Construção não suportada: o ORDER BY de uma operação de conjuntos deve nomear uma coluna do resultado ou a sua posição"),
                        e.position);
        }
        // Oracle sorts NULL as the greatest value.
        if (o.descending)
            text += QStringLiteral(" DESC");
        if (o.nulls == OrderItem::Nulls::First || (o.nulls == OrderItem::Nulls::Default && o.descending))
            text += QStringLiteral(" NULLS FIRST");
        else
            text += QStringLiteral(" NULLS LAST");
        parts << text;
    }
    return parts.join(QStringLiteral(", "));
}

void collectAnds(const Expr &e, std::vector<const Expr *> &out)
{
    if (e.kind == ExprKind::And) {
        collectAnds(*e.args[0], out);
        collectAnds(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

QueryOut Translator::block(const SelectBlock &b, const std::vector<OrderItem> *orderBy, Scope *parent)
{
    const std::optional<QString> probe = std::exchange(m_inProbe, std::nullopt);
    const bool groupOrderFree = std::exchange(m_groupOrderFree, false); // this block's, not its subqueries'
    Scope scope;
    scope.parent = parent;
    addSources(b, scope);

    // Select list.
    QueryOut out;
    QStringList items;
    QString firstItemSql;
    for (const SelectItem &item : b.items) {
        if (item.star) {
            bool found = false;
            for (Source &s : scope.sources) {
                if (!item.starQualifier.empty()) {
                    bool match = false;
                    if (item.starQualifier.size() == 1)
                        match = s.alias == item.starQualifier[0].text;
                    else
                        match = !s.hasAlias && s.schema == item.starQualifier[0].text && s.table == item.starQualifier[1].text;
                    if (!match)
                        continue;
                }
                found = true;
                s.used = true;
                if (!s.duplicates.isEmpty())
                    oraError("ORA-00918", QStringLiteral("column ambiguously defined: %1").arg(*s.duplicates.begin()));
                for (const Column &c : s.columns) {
                    items << s.emitAlias + QLatin1Char('.') + ident(c.name) + QStringLiteral(" AS ") + quoted(c.name);
                    out.columns.push_back(c);
                }
            }
            if (!found)
                oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(dotted(item.starQualifier) + QStringLiteral(".*")));
            continue;
        }
        Out o = expr(*item.expr, scope);
        if (items.isEmpty())
            firstItemSql = o.sql;
        QString name;
        if (item.hasAlias)
            name = item.alias.text;
        else if (item.expr->kind == ExprKind::Column && !o.sql.endsWith(QLatin1String("()")))
            name = item.expr->names.back().text;
        else
            name = expressionName(item.text); // expressions, and routines called without parentheses
        items << o.sql + QStringLiteral(" AS ") + quoted(name);
        Type t = o.type;
        if (o.lit == Out::Lit::Null)
            t.vt = VT::Null;
        out.columns.push_back({name, t});
    }

    // WHERE: each top-level AND term either stays or joins the ON clause of the one table it outer-joins.
    std::vector<const Expr *> terms;
    if (b.where)
        collectAnds(*b.where, terms);
    struct Placed {
        QString sql;
        TermInfo info;
    };
    std::vector<Placed> placed;
    for (const Expr *t : terms) {
        Placed p;
        scope.term = &p.info;
        scope.filter = true;
        p.sql = expr(*t, scope).sql;
        scope.filter = false;
        scope.term = nullptr;
        placed.push_back(std::move(p));
    }
    const int n = int(scope.sources.size());
    std::vector<std::set<int>> deps(static_cast<std::size_t>(n));
    std::vector<std::vector<int>> onTerms(static_cast<std::size_t>(n));
    std::vector<bool> outer(static_cast<std::size_t>(n), false);
    std::vector<int> whereTerms, constTerms;
    for (int i = 0; i < int(placed.size()); ++i) {
        const TermInfo &info = placed[std::size_t(i)].info;
        if (info.marked.empty()) {
            whereTerms.push_back(i);
            continue;
        }
        if (info.marked.size() > 1)
            oraError("ORA-01468", QStringLiteral("a predicate may reference only one outer-joined table (position %1)").arg(info.markPosition));
        if (info.hasSubquery)
            oraError("ORA-01799", QStringLiteral("a column may not be outer-joined to a subquery (position %1)").arg(info.markPosition));
        const int target = *info.marked.begin();
        std::set<int> others = info.refs;
        others.erase(target);
        if (others.empty()) {
            constTerms.push_back(i);
            continue;
        }
        outer[std::size_t(target)] = true;
        deps[std::size_t(target)].insert(others.begin(), others.end());
        onTerms[std::size_t(target)].push_back(i);
    }
    // A (+) term against constants or binds only filters the outer-joined table
    // before the join; on a table joined by no other (+) term it is a plain filter.
    for (int i : constTerms) {
        const int target = *placed[std::size_t(i)].info.marked.begin();
        if (outer[std::size_t(target)]) {
            auto &v = onTerms[std::size_t(target)];
            v.insert(std::upper_bound(v.begin(), v.end(), i), i);
        } else {
            whereTerms.push_back(i);
        }
    }
    std::sort(whereTerms.begin(), whereTerms.end());

    // FROM in a topological order that otherwise keeps the written one.
    std::vector<int> order;
    std::vector<bool> done(static_cast<std::size_t>(n), false);
    while (int(order.size()) < n) {
        int pick = -1;
        for (int i = 0; i < n && pick < 0; ++i) {
            if (done[std::size_t(i)])
                continue;
            bool ready = true;
            for (int d : deps[std::size_t(i)])
                ready = ready && done[std::size_t(d)];
            if (ready)
                pick = i;
        }
        if (pick < 0) {
            QStringList names;
            for (int i = 0; i < n; ++i)
                if (!done[std::size_t(i)])
                    names << scope.sources[std::size_t(i)].alias;
            oraError("ORA-01416", QStringLiteral("two tables cannot be outer-joined to each other (%1)").arg(names.join(QStringLiteral(", "))));
        }
        done[std::size_t(pick)] = true;
        order.push_back(pick);
    }

    QString sql = QStringLiteral("SELECT ");
    if (b.distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += items.join(QStringLiteral(", "));
    const bool onlyDual = n == 1 && scope.sources[0].isDual && !scope.sources[0].used;
    if (!onlyDual) {
        sql += QStringLiteral(" FROM ");
        bool first = true;
        for (int i : order) {
            const Source &s = scope.sources[std::size_t(i)];
            if (first) {
                sql += s.fromSql;
                first = false;
            } else if (outer[std::size_t(i)]) {
                QStringList on;
                for (int t : onTerms[std::size_t(i)])
                    on << placed[std::size_t(t)].sql;
                sql += QStringLiteral(" LEFT JOIN ") + s.fromSql + QStringLiteral(" ON ") + on.join(QStringLiteral(" AND "));
            } else {
                sql += QStringLiteral(", ") + s.fromSql;
            }
        }
    }
    QStringList w;
    for (int t : whereTerms)
        w << placed[std::size_t(t)].sql;
    if (probe)
        w << QStringLiteral("(%1 = %2)").arg(firstItemSql, *probe);
    if (!w.isEmpty())
        sql += QStringLiteral(" WHERE ") + w.join(QStringLiteral(" AND "));
    // A probe only asks whether a row exists; grouping by plain columns cannot change that.
    if (!b.groupBy.empty() && !probe) {
        std::vector<Out> keys;
        for (const ExprPtr &e : b.groupBy)
            keys.push_back(expr(*e, scope));
        // SQLite sorts the rows by the keys to group them, comparing key
        // after key. Where the groups' order does not show, numbers go first:
        // they compare at once, and texts (names, cities) that most rows
        // share are then compared only between rows of equal numbers.
        if (groupOrderFree)
            std::stable_partition(keys.begin(), keys.end(), [](const Out &o) { return o.type.vt == VT::Number; });
        QStringList g;
        for (const Out &k : keys)
            g << k.sql;
        sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    if (b.having)
        sql += QStringLiteral(" HAVING ") + expr(*b.having, scope).sql;
    if (orderBy) {
        sql += QStringLiteral(" ORDER BY ") + orderItems(*orderBy, &scope, out.columns);
        out.ordered = true;
    }
    out.sql = sql;
    return out;
}

// --- expressions ---------------------------------------------------------

// A subquery that an IN filter can probe row by row: one block selecting one
// plain column, grouped (if at all) by plain columns, without HAVING or ORDER BY.
bool isProbe(const Query &q)
{
    if (!q.block || !q.orderBy.empty())
        return false;
    const SelectBlock &b = *q.block;
    if (b.having || b.items.size() != 1 || b.items[0].star || !b.items[0].expr || b.items[0].expr->kind != ExprKind::Column)
        return false;
    for (const ExprPtr &g : b.groupBy)
        if (g->kind != ExprKind::Column)
            return false;
    return true;
}

Out literalNull() { return Out{QStringLiteral("NULL"), Type{VT::Null, {}, {}}, Out::Lit::Null, {}}; }

Out Translator::toNumber(const Out &o) const
{
    if (o.type.vt == VT::Number || o.type.vt == VT::Null)
        return o;
    if (o.type.vt == VT::Date)
        oraError("ORA-00932", QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
    if (o.lit == Out::Lit::String) {
        if (auto n = oracle::parseNumber(o.literal)) {
            const QString text = n->integral ? QString::number(n->i) : QString::number(n->d, 'g', 17);
            return Out{text, Type{VT::Number, {}, {}}, Out::Lit::Number, text};
        }
    }
    return Out{QStringLiteral("r20_to_number(") + o.sql + QLatin1Char(')'), Type{VT::Number, {}, {}}, Out::Lit::None, {}};
}

Out Translator::toDate(const Out &o) const
{
    if (o.type.vt == VT::Date || o.type.vt == VT::Null)
        return o;
    if (o.type.vt == VT::Number)
        oraError("ORA-00932", QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
    if (o.lit == Out::Lit::String) {
        const auto session = *oracle::parseDateFormat(oracle::sessionDateFormat());
        if (auto d = oracle::parseDate(o.literal, session, nullptr))
            return Out{stringLiteral(oracle::canonicalDate(*d)), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
    }
    return Out{QStringLiteral("r20_as_date(") + o.sql + QLatin1Char(')'), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
}

Out Translator::dateAsText(const Out &o) const
{
    if (o.type.vt != VT::Date)
        return o;
    return Out{QStringLiteral("r20_to_char_date(") + o.sql + QLatin1Char(')'), Type{VT::Text, {}, {}}, Out::Lit::None, {}};
}

Out Translator::toText(const Out &o) const
{
    switch (o.type.vt) {
    case VT::Text:
    case VT::Null:
        return o;
    case VT::Date:
        return dateAsText(o);
    case VT::Number:
        if (o.lit == Out::Lit::Number) {
            const auto n = oracle::parseNumber(o.literal);
            const QString text = n ? (n->integral ? oracle::numberText(n->i) : oracle::numberText(n->d)) : o.literal;
            return Out{stringLiteral(text), Type{VT::Text, {}, {}}, Out::Lit::String, text};
        }
        [[fallthrough]];
    default:
        return Out{QStringLiteral("r20_to_char(") + o.sql + QLatin1Char(')'), Type{VT::Text, {}, {}}, Out::Lit::None, {}};
    }
}

Out Translator::convertTo(const Out &o, VT target) const
{
    switch (target) {
    case VT::Number: return toNumber(o);
    case VT::Date: return toDate(o);
    case VT::Text: return toText(o);
    default: return o;
    }
}

// Oracle converts text to the number or date it is compared with; a bind of
// unknown type is converted the same way (a number or date bound as such
// passes unchanged).
void Translator::coerce(Out &a, Out &b, int pos) const
{
    auto fix = [&](const Out &known, Out &other) {
        if (known.type.vt == VT::Number && (other.type.vt == VT::Text || other.type.vt == VT::Unknown))
            other = toNumber(other);
        else if (known.type.vt == VT::Date && (other.type.vt == VT::Text || other.type.vt == VT::Unknown))
            other = toDate(other);
    };
    if ((a.type.vt == VT::Number && b.type.vt == VT::Date) || (a.type.vt == VT::Date && b.type.vt == VT::Number))
        oraError("ORA-00932", QStringLiteral("inconsistent datatypes: cannot compare DATE with NUMBER (position %1)").arg(pos));
    fix(a, b);
    fix(b, a);
}

Out Translator::column(const Expr &e, Scope &scope)
{
    const std::vector<Name> &names = e.names;
    const QString colName = names.back().text;
    for (Scope *s = &scope; s; s = s->parent) {
        std::vector<int> candidates;
        if (names.size() == 1) {
            for (int i = 0; i < int(s->sources.size()); ++i)
                if (s->sources[std::size_t(i)].column(colName))
                    candidates.push_back(i);
            if (candidates.empty())
                continue;
        } else {
            std::vector<int> qualified;
            for (int i = 0; i < int(s->sources.size()); ++i) {
                const Source &src = s->sources[std::size_t(i)];
                bool match = false;
                if (names.size() == 2)
                    match = src.alias == names[0].text && !src.alias.isEmpty();
                else if (names.size() == 3)
                    match = !src.hasAlias && src.schema == names[0].text && src.table == names[1].text;
                if (match)
                    qualified.push_back(i);
            }
            if (qualified.empty())
                continue;
            // One alias may name several tables; the column decides which one is meant.
            for (int i : qualified)
                if (s->sources[std::size_t(i)].column(colName))
                    candidates.push_back(i);
            if (candidates.empty())
                oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(dotted(names)));
        }
        if (candidates.size() > 1)
            oraError("ORA-00918", QStringLiteral("column ambiguously defined: %1").arg(dotted(names)));
        const int idx = candidates.front();
        Source &src = s->sources[std::size_t(idx)];
        src.used = true;
        if (src.duplicates.contains(colName))
            oraError("ORA-00918", QStringLiteral("column ambiguously defined: %1").arg(dotted(names)));
        if (e.outerJoin) {
            if (s != &scope)
                unsupported(QStringLiteral("Construção não suportada: (+) numa coluna de uma consulta externa"), e.position);
            if (!scope.term)
                unsupported(QStringLiteral("Construção não suportada: (+) fora da cláusula WHERE"), e.position);
            if (scope.orDepth > 0)
                oraError("ORA-01719", QStringLiteral("outer join operator (+) not allowed in operand of OR (position %1)").arg(e.position));
            if (scope.inDepth > 0)
                oraError("ORA-01719", QStringLiteral("outer join operator (+) not allowed in operand of IN (position %1)").arg(e.position));
            scope.term->marked.insert(idx);
            if (scope.term->markPosition < 0)
                scope.term->markPosition = e.position;
        }
        if (s == &scope && scope.term)
            scope.term->refs.insert(idx);
        const Column *c = src.column(colName);
        Out o;
        o.sql = src.emitAlias + QLatin1Char('.') + ident(c->name);
        o.type = c->type;
        return o;
    }
    if (e.outerJoin)
        oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(dotted(names)));
    // A package function called without parentheses.
    if (names.size() >= 2) {
        if (auto fn = m_catalogue.routine(dotted(names)))
            return Out{*fn + QStringLiteral("()"), Type{}, Out::Lit::None, {}};
    }
    oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(dotted(names)));
}

Out Translator::subquery(const Query &q, Scope &scope, QueryOut *outInfo)
{
    if (scope.term)
        scope.term->hasSubquery = true;
    // The subquery's own WHERE terms are its own block's business.
    TermInfo *saved = scope.term;
    const int savedOr = scope.orDepth, savedIn = scope.inDepth;
    scope.term = nullptr;
    scope.orDepth = scope.inDepth = 0;
    QueryOut sub = query(q, &scope);
    scope.term = saved;
    scope.orDepth = savedOr;
    scope.inDepth = savedIn;
    Out o;
    o.sql = QStringLiteral("(") + sub.sql + QStringLiteral(")");
    if (sub.columns.size() == 1)
        o.type = sub.columns[0].type;
    if (outInfo)
        *outInfo = std::move(sub);
    return o;
}

std::vector<Out> Translator::args(const Expr &e, Scope &scope)
{
    std::vector<Out> out;
    for (const ExprPtr &a : e.args)
        out.push_back(expr(*a, scope));
    return out;
}

Out Translator::expr(const Expr &e, Scope &scope)
{
    // Only the operands of AND and OR stay filters.
    const bool filter = std::exchange(scope.filter, false);
    switch (e.kind) {
    case ExprKind::Column:
        if (e.names.size() == 1 && !e.names[0].quoted && !e.outerJoin) {
            if (e.names[0].text == QLatin1String("USER"))
                return Out{QStringLiteral("r20_user()"), Type{VT::Text, {}, {}}, Out::Lit::None, {}};
            if (e.names[0].text == QLatin1String("SYSDATE"))
                return Out{QStringLiteral("r20_sysdate()"), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
            if (e.names[0].text == QLatin1String("SYSTIMESTAMP") || e.names[0].text == QLatin1String("CURRENT_DATE") ||
                e.names[0].text == QLatin1String("CURRENT_TIMESTAMP") || e.names[0].text == QLatin1String("UID"))
                unsupported(QStringLiteral("Construção não suportada: %1").arg(e.names[0].text), e.position);
        }
        return column(e, scope);
    case ExprKind::Number: {
        const auto n = oracle::parseNumber(e.value);
        QString text = e.value;
        if (n && n->integral)
            text = QString::number(n->i);
        return Out{text, Type{VT::Number, {}, {}}, Out::Lit::Number, e.value};
    }
    case ExprKind::String:
        if (e.value.isEmpty())
            return literalNull(); // Oracle's '' is NULL
        return Out{stringLiteral(e.value), Type{VT::Text, {}, {}}, Out::Lit::String, e.value};
    case ExprKind::Null:
        return literalNull();
    case ExprKind::Bind:
        return Out{QLatin1Char(':') + e.value, Type{VT::Unknown, {}, e.value}, Out::Lit::None, {}};
    case ExprKind::Unary: {
        Out a = expr(*e.args[0], scope);
        if (a.type.vt == VT::Date)
            unsupported(QStringLiteral("Construção não suportada: sinal aplicado a uma data"), e.position);
        a = toNumber(a);
        if (e.op == QLatin1String("+"))
            return a;
        return Out{QStringLiteral("(-") + a.sql + QLatin1Char(')'), Type{VT::Number, {}, {}}, Out::Lit::None, {}};
    }
    case ExprKind::Binary: {
        if (e.op == QLatin1String("||")) {
            std::vector<const Expr *> parts;
            std::function<void(const Expr &)> flatten = [&](const Expr &x) {
                if (x.kind == ExprKind::Binary && x.op == QLatin1String("||")) {
                    flatten(*x.args[0]);
                    flatten(*x.args[1]);
                } else {
                    parts.push_back(&x);
                }
            };
            flatten(e);
            QStringList sqls;
            for (const Expr *p : parts)
                sqls << dateAsText(expr(*p, scope)).sql;
            return Out{QStringLiteral("r20_concat(") + sqls.join(QStringLiteral(", ")) + QLatin1Char(')'),
                       Type{VT::Text, {}, {}}, Out::Lit::None, {}};
        }
        Out a = expr(*e.args[0], scope);
        Out b = expr(*e.args[1], scope);
        if (a.type.vt == VT::Date || b.type.vt == VT::Date)
            unsupported(QStringLiteral("Construção não suportada: aritmética de datas"), e.position);
        a = toNumber(a);
        b = toNumber(b);
        if (e.op == QLatin1String("/"))
            return Out{QStringLiteral("r20_div(%1, %2)").arg(a.sql, b.sql), Type{VT::Number, {}, {}}, Out::Lit::None, {}};
        return Out{QStringLiteral("(%1 %2 %3)").arg(a.sql, e.op, b.sql), Type{VT::Number, {}, {}}, Out::Lit::None, {}};
    }
    case ExprKind::And:
    case ExprKind::Or: {
        const bool isOr = e.kind == ExprKind::Or;
        if (isOr)
            ++scope.orDepth;
        scope.filter = filter;
        Out a = expr(*e.args[0], scope);
        scope.filter = filter;
        Out b = expr(*e.args[1], scope);
        if (isOr)
            --scope.orDepth;
        return Out{QStringLiteral("(%1 %2 %3)").arg(a.sql, isOr ? QStringLiteral("OR") : QStringLiteral("AND"), b.sql),
                   Type{}, Out::Lit::None, {}};
    }
    case ExprKind::Not: {
        // NOT (a OR b) is still an operand of OR for the (+) rule.
        Out a = expr(*e.args[0], scope);
        return Out{QStringLiteral("(NOT ") + a.sql + QLatin1Char(')'), Type{}, Out::Lit::None, {}};
    }
    case ExprKind::Compare: {
        Out a = expr(*e.args[0], scope);
        Out b = expr(*e.args[1], scope);
        coerce(a, b, e.position);
        return Out{QStringLiteral("(%1 %2 %3)").arg(a.sql, e.op, b.sql), Type{}, Out::Lit::None, {}};
    }
    case ExprKind::IsNull: {
        Out a = expr(*e.args[0], scope);
        return Out{QStringLiteral("(%1 %2)").arg(a.sql, e.negated ? QStringLiteral("IS NOT NULL") : QStringLiteral("IS NULL")),
                   Type{}, Out::Lit::None, {}};
    }
    case ExprKind::Like: {
        Out v = toText(expr(*e.args[0], scope));
        Out p = toText(expr(*e.args[1], scope));
        QString sql = QStringLiteral("(%1 %2 %3").arg(v.sql, e.negated ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE"), p.sql);
        if (e.args.size() == 3)
            sql += QStringLiteral(" ESCAPE ") + toText(expr(*e.args[2], scope)).sql;
        return Out{sql + QLatin1Char(')'), Type{}, Out::Lit::None, {}};
    }
    case ExprKind::Between: {
        const Out v = expr(*e.args[0], scope);
        Out v1 = v, v2 = v;
        Out lo = expr(*e.args[1], scope);
        Out hi = expr(*e.args[2], scope);
        coerce(v1, lo, e.position);
        coerce(v2, hi, e.position);
        QString sql;
        if (v1.sql == v2.sql)
            sql = QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(v1.sql, lo.sql, hi.sql);
        else
            sql = QStringLiteral("(%1 >= %2 AND %3 <= %4)").arg(v1.sql, lo.sql, v2.sql, hi.sql);
        if (e.negated)
            sql = QStringLiteral("(NOT ") + sql + QLatin1Char(')');
        return Out{sql, Type{}, Out::Lit::None, {}};
    }
    case ExprKind::InList: {
        ++scope.inDepth;
        const Out v = expr(*e.args[0], scope);
        QStringList items, pairs;
        bool same = true;
        QString valueSql;
        for (std::size_t i = 1; i < e.args.size(); ++i) {
            Out vi = v;
            Out item = expr(*e.args[i], scope);
            coerce(vi, item, e.position);
            if (valueSql.isNull())
                valueSql = vi.sql;
            else if (valueSql != vi.sql)
                same = false;
            items << item.sql;
            pairs << QStringLiteral("%1 = %2").arg(vi.sql, item.sql);
        }
        --scope.inDepth;
        QString sql = same ? QStringLiteral("(%1 IN (%2))").arg(valueSql, items.join(QStringLiteral(", ")))
                           : QStringLiteral("(%1)").arg(pairs.join(QStringLiteral(" OR ")));
        if (e.negated)
            sql = QStringLiteral("(NOT ") + sql + QLatin1Char(')');
        return Out{sql, Type{}, Out::Lit::None, {}};
    }
    case ExprKind::InQuery: {
        ++scope.inDepth;
        Out v = expr(*e.args[0], scope);
        QueryOut info;
        Out sub = subquery(*e.query, scope, &info);
        --scope.inDepth;
        if (info.columns.size() != 1)
            oraError("ORA-00913", QStringLiteral("too many values"));
        Out probe{QString(), info.columns[0].type, Out::Lit::None, {}};
        coerce(v, probe, e.position);
        QString subSql = sub.sql;
        // Text selected by the subquery is read as the number or date it is compared with.
        if ((v.type.vt == VT::Number || v.type.vt == VT::Date) && info.columns[0].type.vt == VT::Text) {
            const QString view = emitAliasFor(QString());
            const Out col{view + QLatin1Char('.') + ident(info.columns[0].name), info.columns[0].type, Out::Lit::None, {}};
            subSql = QStringLiteral("(SELECT ") + convertTo(col, v.type.vt).sql + QStringLiteral(" FROM ") + sub.sql +
                     QStringLiteral(" AS ") + view + QLatin1Char(')');
        } else if (filter && !e.negated && v.type.vt == info.columns[0].type.vt && v.type.vt != VT::Null && isProbe(*e.query)) {
            // As a filter, "x IN (SELECT c ...)" keeps the same rows as
            // "EXISTS (SELECT ... AND c = x)": NULL and FALSE both drop a row.
            // SQLite builds the list of an IN subquery again on every run of
            // the statement; the EXISTS is an index search per outer row
            // (e.g. one order of a scratch list instead of all of them).
            ++scope.inDepth;
            m_inProbe = v.sql;
            const Out exists = subquery(*e.query, scope);
            m_inProbe.reset();
            --scope.inDepth;
            return Out{QStringLiteral("(EXISTS ") + exists.sql + QLatin1Char(')'), Type{}, Out::Lit::None, {}};
        }
        return Out{QStringLiteral("(%1 %2 %3)").arg(v.sql, e.negated ? QStringLiteral("NOT IN") : QStringLiteral("IN"), subSql),
                   Type{}, Out::Lit::None, {}};
    }
    case ExprKind::Exists: {
        Out sub = subquery(*e.query, scope);
        return Out{QStringLiteral("(EXISTS ") + sub.sql + QLatin1Char(')'), Type{}, Out::Lit::None, {}};
    }
    case ExprKind::ScalarQuery: {
        QueryOut info;
        Out sub = subquery(*e.query, scope, &info);
        if (info.columns.size() != 1)
            oraError("ORA-00913", QStringLiteral("too many values"));
        return sub;
    }
    case ExprKind::Function:
        return function(e, scope);
    case ExprKind::Case: {
        QString sql = QStringLiteral("CASE");
        std::size_t i = 0;
        if (e.simpleCase)
            sql += QLatin1Char(' ') + expr(*e.args[i++], scope).sql;
        Type result;
        const std::size_t pairsEnd = e.hasElse ? e.args.size() - 1 : e.args.size();
        for (; i + 1 < pairsEnd; i += 2) {
            const Out w = expr(*e.args[i], scope);
            const Out t = expr(*e.args[i + 1], scope);
            if (result.vt == VT::Unknown || result.vt == VT::Null)
                result = Type{t.lit == Out::Lit::Null ? VT::Null : t.type.vt, {}, {}};
            sql += QStringLiteral(" WHEN %1 THEN %2").arg(w.sql, t.sql);
        }
        if (e.hasElse) {
            const Out el = expr(*e.args.back(), scope);
            if (result.vt == VT::Unknown || result.vt == VT::Null)
                result = Type{el.lit == Out::Lit::Null ? VT::Null : el.type.vt, {}, {}};
            sql += QStringLiteral(" ELSE ") + el.sql;
        }
        return Out{sql + QStringLiteral(" END"), result, Out::Lit::None, {}};
    }
    }
    unsupported(QStringLiteral("Expressão não suportada"), e.position);
}

void Translator::checkFormat(const Out &fmt, VT valueType, int pos, bool date) const
{
    if (fmt.lit != Out::Lit::String)
        return; // checked when it runs
    QString error;
    if (date) {
        if (!oracle::parseDateFormat(fmt.literal, &error))
            unsupported(QStringLiteral("Construção não suportada: ") + error, pos);
        return;
    }
    if (valueType == VT::Number) {
        if (!oracle::parseNumberFormat(fmt.literal, &error))
            unsupported(QStringLiteral("Construção não suportada: ") + error, pos);
        return;
    }
    QString dateError;
    if (!oracle::parseNumberFormat(fmt.literal, &error) && !oracle::parseDateFormat(fmt.literal, &dateError))
        unsupported(QStringLiteral("Construção não suportada: ") + error, pos);
}

Out Translator::decode(const Expr &e, Scope &scope)
{
    if (e.args.size() < 3)
        oraError("ORA-00938", QStringLiteral("not enough arguments for function DECODE"));
    const Out value = expr(*e.args[0], scope);
    std::vector<Out> a;
    for (std::size_t i = 1; i < e.args.size(); ++i)
        a.push_back(expr(*e.args[i], scope));
    const bool hasDefault = a.size() % 2 == 1;
    const std::size_t pairs = a.size() / 2;
    // Oracle compares in the type of the first search value and returns the
    // type of the first result (text when that result is NULL).
    const VT searchType = a[0].lit == Out::Lit::Null ? VT::Null : a[0].type.vt;
    const VT resultType = a[1].lit == Out::Lit::Null ? VT::Text : a[1].type.vt;
    auto compareAs = [&](const Out &o) -> Out {
        if (o.lit == Out::Lit::Null)
            return o;
        if (searchType == VT::Number || searchType == VT::Date)
            return convertTo(o, searchType);
        if (searchType == VT::Text)
            return toText(o);
        return o;
    };
    auto resultAs = [&](const Out &o) -> Out {
        if (o.lit == Out::Lit::Null || o.type.vt == resultType)
            return o;
        if (resultType == VT::Number || resultType == VT::Date || resultType == VT::Text)
            return convertTo(o, resultType);
        return o;
    };
    const Out v = compareAs(value);
    QString sql = QStringLiteral("CASE");
    for (std::size_t p = 0; p < pairs; ++p) {
        const Out &search = a[2 * p];
        const Out &result = a[2 * p + 1];
        if (search.lit == Out::Lit::Null)
            sql += QStringLiteral(" WHEN %1 IS NULL").arg(value.sql);
        else
            sql += QStringLiteral(" WHEN %1 IS %2").arg(v.sql, compareAs(search).sql);
        sql += QStringLiteral(" THEN ") + resultAs(result).sql;
    }
    if (hasDefault)
        sql += QStringLiteral(" ELSE ") + resultAs(a.back()).sql;
    return Out{sql + QStringLiteral(" END"), Type{resultType, {}, {}}, Out::Lit::None, {}};
}

Out Translator::function(const Expr &e, Scope &scope)
{
    const QString name = e.names.size() == 1 ? e.names[0].text : dotted(e.names);
    auto call = [](const QString &fn, const QStringList &a, VT t) {
        return Out{fn + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')'), Type{t, {}, {}}, Out::Lit::None, {}};
    };
    auto arity = [&](std::size_t min, std::size_t max) {
        if (e.args.size() < min)
            oraError("ORA-00938", QStringLiteral("not enough arguments for function %1").arg(name));
        if (e.args.size() > max)
            oraError("ORA-00939", QStringLiteral("too many arguments for function %1").arg(name));
    };
    const bool plain = e.names.size() == 1 && !e.names[0].quoted;
    if (e.star && !(plain && name == QLatin1String("COUNT")))
        unsupported(QStringLiteral("Construção não suportada: %1(*)").arg(name), e.position);
    if (e.distinct && !(plain && (name == QLatin1String("COUNT") || name == QLatin1String("SUM") ||
                                  name == QLatin1String("AVG") || name == QLatin1String("MIN") || name == QLatin1String("MAX"))))
        unsupported(QStringLiteral("Construção não suportada: DISTINCT em %1").arg(name), e.position);

    if (plain) {
        const QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
        if (name == QLatin1String("COUNT")) {
            if (e.star)
                return call(QStringLiteral("count"), {QStringLiteral("*")}, VT::Number);
            arity(1, 1);
            return call(QStringLiteral("count"), {distinct + expr(*e.args[0], scope).sql}, VT::Number);
        }
        if (name == QLatin1String("SUM") || name == QLatin1String("AVG")) {
            arity(1, 1);
            return call(name.toLower(), {distinct + toNumber(expr(*e.args[0], scope)).sql}, VT::Number);
        }
        if (name == QLatin1String("MIN") || name == QLatin1String("MAX")) {
            arity(1, 1);
            const Out a = expr(*e.args[0], scope);
            Out o = call(name.toLower(), {distinct + a.sql}, a.type.vt);
            return o;
        }
        if (name == QLatin1String("DECODE"))
            return decode(e, scope);
        if (name == QLatin1String("NVL")) {
            arity(2, 2);
            const Out a = expr(*e.args[0], scope);
            Out b = expr(*e.args[1], scope);
            VT t = a.lit == Out::Lit::Null ? b.type.vt : a.type.vt;
            if (a.lit != Out::Lit::Null && (t == VT::Number || t == VT::Date || t == VT::Text) && b.type.vt != t)
                b = convertTo(b, t);
            if (t == VT::Unknown)
                t = b.type.vt;
            return call(QStringLiteral("coalesce"), {a.sql, b.sql}, t);
        }
        if (name == QLatin1String("NVL2")) {
            arity(3, 3);
            const Out a = expr(*e.args[0], scope);
            const Out b = expr(*e.args[1], scope);
            const Out c = expr(*e.args[2], scope);
            return Out{QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END").arg(a.sql, b.sql, c.sql), Type{b.type.vt, {}, {}},
                       Out::Lit::None, {}};
        }
        if (name == QLatin1String("COALESCE")) {
            arity(2, 1000);
            QStringList s;
            VT t = VT::Unknown;
            for (const Out &o : args(e, scope)) {
                s << o.sql;
                if (t == VT::Unknown && o.lit != Out::Lit::Null)
                    t = o.type.vt;
            }
            return call(QStringLiteral("coalesce"), s, t);
        }
        if (name == QLatin1String("TO_CHAR")) {
            arity(1, 2);
            const Out v = expr(*e.args[0], scope);
            if (e.args.size() == 1) {
                if (v.type.vt == VT::Date)
                    return call(QStringLiteral("r20_to_char_date"), {v.sql}, VT::Text);
                return toText(v);
            }
            const Out f = expr(*e.args[1], scope);
            checkFormat(f, v.type.vt, e.args[1]->position, v.type.vt == VT::Date);
            if (v.type.vt == VT::Date)
                return call(QStringLiteral("r20_to_char_date"), {v.sql, f.sql}, VT::Text);
            return call(QStringLiteral("r20_to_char"), {v.sql, f.sql}, VT::Text);
        }
        if (name == QLatin1String("TO_DATE")) {
            arity(1, 2);
            const Out v = toText(expr(*e.args[0], scope));
            const Out f = e.args.size() == 2
                              ? expr(*e.args[1], scope)
                              : Out{stringLiteral(oracle::sessionDateFormat()), Type{VT::Text, {}, {}}, Out::Lit::String, oracle::sessionDateFormat()};
            checkFormat(f, VT::Date, e.args.size() == 2 ? e.args[1]->position : e.position, true);
            if (v.lit == Out::Lit::String && f.lit == Out::Lit::String) {
                const auto fmt = oracle::parseDateFormat(f.literal);
                if (auto d = oracle::parseDate(v.literal, *fmt, nullptr))
                    return Out{stringLiteral(oracle::canonicalDate(*d)), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
            }
            return call(QStringLiteral("r20_to_date"), {v.sql, f.sql}, VT::Date);
        }
        if (name == QLatin1String("TO_NUMBER")) {
            arity(1, 1);
            const Out v = expr(*e.args[0], scope);
            if (v.type.vt == VT::Date)
                oraError("ORA-00932", QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
            return call(QStringLiteral("r20_to_number"), {v.sql}, VT::Number);
        }
        if (name == QLatin1String("TRUNC")) {
            arity(1, 2);
            const Out v = expr(*e.args[0], scope);
            QStringList s{v.sql};
            if (e.args.size() == 2) {
                const Out f = expr(*e.args[1], scope);
                if (v.type.vt == VT::Date && f.lit == Out::Lit::String && !oracle::parseTruncUnit(f.literal))
                    unsupported(QStringLiteral("Construção não suportada: unidade de TRUNC '%1'").arg(f.literal), e.args[1]->position);
                s << f.sql;
            }
            if (v.type.vt == VT::Date)
                return call(QStringLiteral("r20_trunc_date"), s, VT::Date);
            if (v.type.vt == VT::Text)
                s[0] = toNumber(v).sql;
            return call(QStringLiteral("r20_trunc"), s, v.type.vt == VT::Unknown ? VT::Unknown : VT::Number);
        }
        if (name == QLatin1String("ROUND")) {
            arity(1, 2);
            const Out v = expr(*e.args[0], scope);
            if (v.type.vt == VT::Date)
                unsupported(QStringLiteral("Construção não suportada: ROUND de uma data"), e.position);
            QStringList s{v.sql};
            if (e.args.size() == 2)
                s << expr(*e.args[1], scope).sql;
            return call(QStringLiteral("r20_round"), s, VT::Number);
        }
        struct TextFn {
            const char *oracle;
            const char *sqlite;
            std::size_t min, max;
            VT result;
        };
        static const TextFn textFns[] = {
            {"LPAD", "r20_lpad", 2, 3, VT::Text},     {"RPAD", "r20_rpad", 2, 3, VT::Text},
            {"REPLACE", "r20_replace", 2, 3, VT::Text}, {"UPPER", "r20_upper", 1, 1, VT::Text},
            {"LOWER", "r20_lower", 1, 1, VT::Text},   {"SUBSTR", "r20_substr", 2, 3, VT::Text},
            {"LENGTH", "r20_length", 1, 1, VT::Number}, {"TRIM", "r20_trim", 1, 1, VT::Text},
            {"LTRIM", "r20_ltrim", 1, 2, VT::Text},   {"RTRIM", "r20_rtrim", 1, 2, VT::Text},
            {"MOD", "r20_mod", 2, 2, VT::Number},
        };
        for (const TextFn &f : textFns) {
            if (name != QLatin1String(f.oracle))
                continue;
            arity(f.min, f.max);
            QStringList s;
            for (const Out &o : args(e, scope))
                s << (f.result == VT::Number && name == QLatin1String("MOD") ? toNumber(o).sql : dateAsText(o).sql);
            return call(QString::fromLatin1(f.sqlite), s, f.result);
        }
        if (name == QLatin1String("ABS")) {
            arity(1, 1);
            return call(QStringLiteral("abs"), {toNumber(expr(*e.args[0], scope)).sql}, VT::Number);
        }
        if (name == QLatin1String("USER") || name == QLatin1String("SYSDATE"))
            unsupported(QStringLiteral("Construção não suportada: %1 com parênteses").arg(name), e.position);
    }
    // Package routines and stand-alone functions of the plant.
    if (auto fn = m_catalogue.routine(name)) {
        QStringList s;
        for (const Out &o : args(e, scope))
            s << o.sql;
        return call(*fn, s, VT::Unknown);
    }
    if (e.names.size() > 1)
        oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(name));
    unsupported(QStringLiteral("Função não suportada: %1").arg(name), e.position);
}

// --- statements ----------------------------------------------------------

QStringList bindsOf(const QString &sqliteText)
{
    QStringList out;
    for (const Token &t : tokenize(sqliteText))
        if (t.kind == Token::Kind::Bind && !out.contains(t.text))
            out << t.text;
    return out;
}

Translation Translator::run(const ast::Statement &st)
{
    Translation tr;
    switch (st.kind) {
    case ast::Statement::Kind::SetRole:
        tr.kind = Translation::Kind::SetRole;
        tr.role = st.role;
        tr.password = st.password;
        return tr;
    case ast::Statement::Kind::Block: {
        tr.kind = Translation::Kind::Block;
        for (const Call &c : st.calls) {
            const QString name = dotted(c.name);
            const auto fn = m_catalogue.routine(name);
            if (!fn)
                oraError("PLS-00201", QStringLiteral("identifier '%1' must be declared").arg(name));
            Scope scope;
            QStringList a;
            for (const ExprPtr &arg : c.args)
                a << expr(*arg, scope).sql;
            const QString sql = QStringLiteral("SELECT ") + *fn + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
            tr.statements.push_back({sql, bindsOf(sql)});
        }
        return tr;
    }
    case ast::Statement::Kind::Select: {
        tr.kind = Translation::Kind::Select;
        m_cacheViews = true;
        QueryOut q = query(*st.query, nullptr);
        tr.views = std::move(m_views);
        for (const Column &c : q.columns) {
            tr.columnNames << c.name;
            tr.columnTypes << (c.type.declared.isEmpty() ? genericDeclared(c.type.vt) : c.type.declared);
            tr.columnBinds << c.type.bind;
        }
        tr.statements.push_back({q.sql, bindsOf(q.sql)});
        return tr;
    }
    case ast::Statement::Kind::Insert:
    case ast::Statement::Kind::Update:
    case ast::Statement::Kind::Delete:
        break;
    }

    Scope scope;
    Source target = tableSource(st.table, st.table.front().position);
    if (target.isDual)
        oraError("ORA-01732", QStringLiteral("data manipulation operation not legal on this view"));
    target.alias = st.hasAlias ? st.alias.text : target.table;
    target.hasAlias = st.hasAlias;
    const QString tableSql = sqliteTableName(target.schema, target.table);
    target.emitAlias = tableSql;
    scope.sources.push_back(target);
    auto targetColumn = [&](const Name &n) -> const Column & {
        const Column *c = scope.sources[0].column(n.text);
        if (!c)
            oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(n.text));
        return *c;
    };

    QString sql;
    if (st.kind == ast::Statement::Kind::Insert) {
        tr.kind = Translation::Kind::Insert;
        std::vector<Column> cols;
        if (st.columns.empty())
            cols = scope.sources[0].columns;
        else
            for (const Name &n : st.columns)
                cols.push_back(targetColumn(n));
        QStringList names;
        for (const Column &c : cols)
            names << ident(c.name);
        sql = QStringLiteral("INSERT INTO ") + tableSql + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") ");
        if (st.query) {
            QueryOut q = query(*st.query, nullptr);
            if (q.columns.size() > cols.size())
                oraError("ORA-00913", QStringLiteral("too many values"));
            if (q.columns.size() < cols.size())
                oraError("ORA-00947", QStringLiteral("not enough values"));
            const QString view = emitAliasFor(QString());
            QStringList values;
            for (std::size_t i = 0; i < cols.size(); ++i) {
                Out o{view + QLatin1Char('.') + ident(q.columns[i].name), q.columns[i].type, Out::Lit::None, {}};
                values << convertTo(o, cols[i].type.vt).sql;
            }
            sql += QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + q.sql +
                   QStringLiteral(") AS ") + view;
        } else {
            if (st.values.size() > cols.size())
                oraError("ORA-00913", QStringLiteral("too many values"));
            if (st.values.size() < cols.size())
                oraError("ORA-00947", QStringLiteral("not enough values"));
            Scope empty;
            QStringList values;
            for (std::size_t i = 0; i < cols.size(); ++i)
                values << convertTo(expr(*st.values[i], empty), cols[i].type.vt).sql;
            sql += QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    } else if (st.kind == ast::Statement::Kind::Update) {
        tr.kind = Translation::Kind::Update;
        QStringList sets;
        for (std::size_t i = 0; i < st.columns.size(); ++i) {
            const Column &c = targetColumn(st.columns[i]);
            sets << ident(c.name) + QStringLiteral(" = ") + convertTo(expr(*st.values[i], scope), c.type.vt).sql;
        }
        sql = QStringLiteral("UPDATE ") + tableSql + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        if (st.where)
            sql += QStringLiteral(" WHERE ") + expr(*st.where, scope).sql;
    } else {
        tr.kind = Translation::Kind::Delete;
        sql = QStringLiteral("DELETE FROM ") + tableSql;
        if (st.where)
            sql += QStringLiteral(" WHERE ") + expr(*st.where, scope).sql;
    }
    tr.statements.push_back({sql, bindsOf(sql)});
    return tr;
}

} // namespace

QString sqliteTableName(const QString &schema, const QString &table)
{
    return quoted(schema.isEmpty() ? table : schema + QLatin1Char('.') + table);
}

Translation translate(const QString &oracleSql, const Catalogue &catalogue)
{
    const ast::Statement st = parse(oracleSql);
    Translator t(oracleSql, catalogue);
    return t.run(st);
}

Translation translateStatement(const ast::Statement &statement, const QString &oracleSql, const Catalogue &catalogue)
{
    Translator t(oracleSql, catalogue);
    return t.run(statement);
}

QStringList parameterNames(const QString &oracleSql)
{
    QStringList out;
    // SET ROLE carries a password, not binds; it is never tokenized.
    static const QRegularExpression setRole(QStringLiteral("^\\s*SET\\s+ROLE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (setRole.match(oracleSql).hasMatch())
        return out;
    for (const Token &t : tokenize(oracleSql))
        if (t.kind == Token::Kind::Bind && !out.contains(t.text))
            out << t.text;
    return out;
}

} // namespace r20::sql

namespace r20::sql {

TranslationCache::TranslationCache(const Catalogue &catalogue, std::size_t capacity)
    : m_catalogue(catalogue), m_capacity(std::max<std::size_t>(capacity, 1))
{
}

std::shared_ptr<const Translation> TranslationCache::translate(const QString &oracleSql)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(oracleSql);
        if (it != m_entries.end())
            return it->second;
    }
    auto t = std::make_shared<const Translation>(sql::translate(oracleSql, m_catalogue));
    if (t->kind == Translation::Kind::SetRole)
        return t;
    std::lock_guard lock(m_mutex);
    // The module has a few dozen statements; a full cache means generated
    // texts, and starting over is simpler than tracking use.
    if (m_entries.size() >= m_capacity)
        m_entries.clear();
    m_entries.emplace(oracleSql, t);
    return t;
}

void TranslationCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::size_t TranslationCache::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace r20::sql
