// SELECT blocks and what they read.
//
//   SELECT [DISTINCT] items FROM t1 a, s.t2, (SELECT ...) v, DUAL ...
//   SELECT [DISTINCT] items AS "NAME" FROM "T1" AS a, "S.T2" AS T2,
//          (SELECT ...) AS v ...
//
// Every FROM item gets a qualifier of its own in the emitted text (a
// generated "NAME n" when its Oracle name would clash or is reserved), and
// every select item its Oracle result name as a quoted alias. Names resolve
// through the scopes of the block and the blocks around it, with Oracle's
// errors for unknown (ORA-00904) and ambiguous (ORA-00918) columns. DUAL
// becomes a one-row (SELECT 'X' AS DUMMY), left out where nothing reads it.
// An inline view with DISTINCT or GROUP BY whose rows depend on the tables
// alone is read from a temporary table of the session (temp.r20_view_...).
// ORDER BY sorts NULL last ascending and first descending, as Oracle does.
// The WHERE clause goes through the (+) stage (outer_join.cpp).

#include "sql/functions.h"
#include "sql/lexer.h"
#include "sql/translator_p.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace r20::sql::detail {

using namespace ast;

namespace {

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

} // namespace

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
        oraError("ORA-00942", QStringLiteral("a tabela ou view não existe: %1").arg(dotted(table)));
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
                oraError("ORA-00904", QStringLiteral("%1: identificador inválido").arg(dotted(names)));
        }
        if (candidates.size() > 1)
            oraError("ORA-00918", QStringLiteral("coluna definida de maneira ambígua: %1").arg(dotted(names)));
        const int idx = candidates.front();
        Source &src = s->sources[std::size_t(idx)];
        src.used = true;
        if (src.duplicates.contains(colName))
            oraError("ORA-00918", QStringLiteral("coluna definida de maneira ambígua: %1").arg(dotted(names)));
        noteReference(e, scope, *s, idx);
        const Column *c = src.column(colName);
        Out o;
        o.sql = src.emitAlias + QLatin1Char('.') + ident(c->name);
        o.type = c->type;
        return o;
    }
    if (e.outerJoin)
        oraError("ORA-00904", QStringLiteral("%1: identificador inválido").arg(dotted(names)));
    // A package function called without parentheses.
    if (names.size() >= 2) {
        if (auto fn = m_catalogue.routine(dotted(names)))
            return Out{*fn + QStringLiteral("()"), Type{}, Out::Lit::None, {}};
    }
    oraError("ORA-00904", QStringLiteral("%1: identificador inválido").arg(dotted(names)));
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
                oraError("ORA-01785", QStringLiteral("o item de ORDER BY deve ser o número de uma expressão da lista do SELECT"));
            text = QString::number(n);
        } else if (e.kind == ExprKind::Column && e.names.size() == 1 &&
                   std::count_if(outputs.begin(), outputs.end(), [&](const Column &c) { return c.name == e.names[0].text; }) > 0) {
            if (std::count_if(outputs.begin(), outputs.end(), [&](const Column &c) { return c.name == e.names[0].text; }) > 1)
                oraError("ORA-00960", QStringLiteral("nome de coluna ambíguo na lista do SELECT: %1").arg(e.names[0].text));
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
                    oraError("ORA-00918", QStringLiteral("coluna definida de maneira ambígua: %1").arg(*s.duplicates.begin()));
                for (const Column &c : s.columns) {
                    items << s.emitAlias + QLatin1Char('.') + ident(c.name) + QStringLiteral(" AS ") + quoted(c.name);
                    out.columns.push_back(c);
                }
            }
            if (!found)
                oraError("ORA-00904", QStringLiteral("%1: identificador inválido").arg(dotted(item.starQualifier) + QStringLiteral(".*")));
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

    // FROM and WHERE, with the (+) terms in ON clauses.
    const JoinedFrom joined = outerJoins(b, scope);

    QString sql = QStringLiteral("SELECT ");
    if (b.distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += items.join(QStringLiteral(", "));
    const bool onlyDual = scope.sources.size() == 1 && scope.sources[0].isDual && !scope.sources[0].used;
    if (!onlyDual)
        sql += QStringLiteral(" FROM ") + joined.from;
    QStringList w = joined.where;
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

} // namespace r20::sql::detail
