// Oracle's outer-join operator, a stage of its own between the WHERE terms
// and the FROM text:
//
//   FROM a, b, c WHERE a.x = b.y(+) AND b.z(+) = 'S' AND c.k = a.k
//   FROM a LEFT JOIN b ON (a.x = b.y) AND (b.z = 'S'), c WHERE (c.k = a.k)
//
// Each top-level AND term of the WHERE either stays there or, when it marks
// one table with (+), goes into the ON clause of that table's LEFT JOIN. A
// (+) term against constants or binds only filters the outer-joined table
// before the join. The FROM items come out in a topological order (a table
// after the ones it is outer-joined to) that otherwise keeps the written one.
// Oracle's own refusals stay: (+) on two tables in one term (ORA-01468),
// against a subquery (ORA-01799), in an operand of OR or IN (ORA-01719), two
// tables outer-joined to each other (ORA-01416).

#include "sql/translator_p.h"

#include <algorithm>

namespace r20::sql::detail {

using namespace ast;

namespace {

void collectAnds(const Expr &e, std::vector<const Expr *> &out)
{
    if (e.kind == ExprKind::And) {
        collectAnds(*e.args[0], out);
        collectAnds(*e.args[1], out);
    } else {
        out.push_back(&e);
    }
}

} // namespace

// A column of source (of the block of owner) named in an expression of scope.
void Translator::noteReference(const Expr &e, Scope &scope, const Scope &owner, int source) const
{
    if (e.outerJoin) {
        if (&owner != &scope)
            unsupported(QStringLiteral("Construção não suportada: (+) numa coluna de uma consulta externa"), e.position);
        if (!scope.term)
            unsupported(QStringLiteral("Construção não suportada: (+) fora da cláusula WHERE"), e.position);
        if (scope.orDepth > 0)
            oraError("ORA-01719", QStringLiteral("operador de junção externa (+) não permitido em operando de OR (posição %1)").arg(e.position));
        if (scope.inDepth > 0)
            oraError("ORA-01719", QStringLiteral("operador de junção externa (+) não permitido em operando de IN (posição %1)").arg(e.position));
        scope.term->marked.insert(source);
        if (scope.term->markPosition < 0)
            scope.term->markPosition = e.position;
    }
    if (&owner == &scope && scope.term)
        scope.term->refs.insert(source);
}

JoinedFrom Translator::outerJoins(const SelectBlock &b, Scope &scope)
{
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
            oraError("ORA-01468", QStringLiteral("um predicado pode fazer referência a apenas uma tabela com junção externa (posição %1)").arg(info.markPosition));
        if (info.hasSubquery)
            oraError("ORA-01799", QStringLiteral("uma coluna não pode ter junção externa com uma subconsulta (posição %1)").arg(info.markPosition));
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
            oraError("ORA-01416", QStringLiteral("duas tabelas não podem ter junção externa uma com a outra (%1)").arg(names.join(QStringLiteral(", "))));
        }
        done[std::size_t(pick)] = true;
        order.push_back(pick);
    }

    JoinedFrom out;
    bool first = true;
    for (int i : order) {
        const Source &s = scope.sources[std::size_t(i)];
        if (first) {
            out.from += s.fromSql;
            first = false;
        } else if (outer[std::size_t(i)]) {
            QStringList on;
            for (int t : onTerms[std::size_t(i)])
                on << placed[std::size_t(t)].sql;
            out.from += QStringLiteral(" LEFT JOIN ") + s.fromSql + QStringLiteral(" ON ") + on.join(QStringLiteral(" AND "));
        } else {
            out.from += QStringLiteral(", ") + s.fromSql;
        }
    }
    for (int t : whereTerms)
        out.where << placed[std::size_t(t)].sql;
    return out;
}

} // namespace r20::sql::detail
