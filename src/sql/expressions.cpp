// Oracle expressions in SQLite text.
//
//   ''             NULL (Oracle's empty text is NULL)
//   a || b || c    r20_concat(a, b, c): NULL counts as '', dates as text
//   a / b          r20_div(a, b): division by zero is ORA-01476
//   a + b, -a      the same, with text operands read as numbers
//   :NAME          :NAME (binds keep their name, upper case)
//   USER, SYSDATE  r20_user(), r20_sysdate()
//   CASE ... END   the same CASE
//   DECODE(x, s1, r1, ..., d)
//                  CASE WHEN x IS s1 THEN r1 ... ELSE d END (NULL matches NULL)
//   x IN (...), EXISTS (...), scalar subqueries
//                  the same; a filter "x IN (SELECT c ...)" becomes
//                  EXISTS (SELECT ... AND c = x), an index search per row
// Comparisons convert their operands as Oracle does (conversions.cpp).

#include "sql/oracle_format.h"
#include "sql/translator_p.h"

#include <functional>
#include <utility>

namespace r20::sql::detail {

using namespace ast;

namespace {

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

} // namespace

Out literalNull() { return Out{QStringLiteral("NULL"), Type{VT::Null, {}, {}}, Out::Lit::Null, {}}; }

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
            oraError("ORA-00913", QStringLiteral("valores demais"));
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
            oraError("ORA-00913", QStringLiteral("valores demais"));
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

Out Translator::decode(const Expr &e, Scope &scope)
{
    if (e.args.size() < 3)
        oraError("ORA-00938", QStringLiteral("argumentos insuficientes para a função DECODE"));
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

} // namespace r20::sql::detail
