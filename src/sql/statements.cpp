// Statement kinds and what each becomes.
//
//   SELECT ...                      one SELECT; its columns' Oracle names and
//                                   types go with it
//   q1 UNION [ALL] | INTERSECT | MINUS q2 [ORDER BY ...]
//                                   the same chain (MINUS as EXCEPT), an operand
//                                   with its own ORDER BY wrapped in
//                                   SELECT * FROM (...)
//   INSERT INTO s.t (c, ...) VALUES (...) | SELECT ...
//                                   INSERT INTO "S.T" (c, ...) with each value
//                                   converted to its column's type
//   UPDATE s.t a SET c = v WHERE ...,  DELETE FROM s.t WHERE ...
//                                   the same on "S.T", columns qualified by it
//   BEGIN pkg.proc(:a, 1); ... END; one SELECT fn(:A, 1) per call, fn the
//                                   function the catalogue gives for PKG.PROC
//   SET ROLE r IDENTIFIED BY p      no text: the role and password are handed over
//
// Every emitted statement carries its bind names in order of appearance.

#include "sql/lexer.h"
#include "sql/translator_p.h"

#include <utility>

namespace r20::sql::detail {

using namespace ast;

namespace {

// Reads the names back from the emitted text, not the Oracle source, so the list matches what
// SQLite will see even where translation moved or repeated a bind. Binds :B, :A, :B give B, A.
QStringList bindsOf(const QString &sqliteText)
{
    QStringList out;
    for (const Token &t : tokenize(sqliteText))
        if (t.kind == Token::Kind::Bind && !out.contains(t.text))
            out << t.text;
    return out;
}

} // namespace

// Works by recursion: a leaf is one SELECT block, any other node joins two operands translated
// with the same parent scope. The compound and ordered flags of the result tell the level above
// when to wrap it.
QueryOut Translator::query(const Query &q, Scope *parent)
{
    if (q.block)
        return block(*q.block, q.orderBy.empty() ? nullptr : &q.orderBy, parent);

    const bool deduplicated = q.setOp != QLatin1String("UNION ALL");
    auto operandQuery = [&](const Query &operand) {
        // The flag holds for one bare block without ORDER BY under a set operation that removes
        // duplicates. A nested chain gets false and decides anew for its own operands; the old
        // value is put back so that it does not leak into the next query.
        const bool saved = std::exchange(m_groupOrderFree, deduplicated && operand.block && operand.orderBy.empty());
        QueryOut o = query(operand, parent);
        m_groupOrderFree = saved;
        return o;
    };
    QueryOut left = operandQuery(*q.left);
    QueryOut right = operandQuery(*q.right);
    // Checked before the merge loop below, which indexes both column lists by the same i.
    if (left.columns.size() != right.columns.size())
        oraError("ORA-01789", QStringLiteral("o bloco de consulta tem um número incorreto de colunas de resultado"));
    // SQLite chains set operations to the left and allows ORDER BY only at the end.
    auto operand = [](const QueryOut &o, bool isRight) {
        // A right-hand chain needs the wrapper to keep its grouping: a MINUS (b UNION c) would
        // otherwise be read as (a EXCEPT b) UNION c. A left-hand chain already groups that way and
        // is wrapped just for its ORDER BY.
        if (o.ordered || (isRight && o.compound))
            return QStringLiteral("SELECT * FROM (") + o.sql + QStringLiteral(")");
        return o.sql;
    };
    QueryOut out;
    out.compound = true;
    out.columns = left.columns;
    for (std::size_t i = 0; i < out.columns.size(); ++i)
        mergeSetColumn(out.columns[i].type, right.columns[i].type);
    const QString op = q.setOp == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : q.setOp;
    out.sql = operand(left, false) + QLatin1Char(' ') + op + QLatin1Char(' ') + operand(right, true);
    if (!q.orderBy.empty()) {
        // No scope is passed: a set operation has no FROM of its own, so sort keys have just the
        // result columns to refer to.
        out.sql += QStringLiteral(" ORDER BY ") + orderItems(q.orderBy, nullptr, out.columns);
        out.ordered = true;
    }
    return out;
}

// Takes one statement per Translator: used aliases and the m_cacheViews switch stay in the object
// and are not reset here.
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
                oraError("PLS-00201", QStringLiteral("o identificador '%1' deve ser declarado").arg(name));
            // Each call gets an empty scope: there is no table whose columns an argument could
            // name.
            Scope scope;
            QStringList a;
            for (const ExprPtr &arg : c.args)
                a << expr(*arg, scope).sql;
            // Each call is a statement with its own bind list, so BEGIN p(:A); q(:B); END; gives
            // two statements, one listing A and the other B.
            const QString sql = QStringLiteral("SELECT ") + *fn + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
            tr.statements.push_back({sql, bindsOf(sql)});
        }
        return tr;
    }
    case ast::Statement::Kind::Select: {
        tr.kind = Translation::Kind::Select;
        // Must be set before query() runs, so that the views it collects can be moved out below.
        // INSERT ... SELECT leaves it off and returns no views.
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
        oraError("ORA-01732", QStringLiteral("operação de manipulação de dados não permitida nesta view"));
    // The Oracle alias serves to resolve names; the emitted UPDATE or DELETE declares no alias, so
    // columns are qualified by the quoted table name instead.
    target.alias = st.hasAlias ? st.alias.text : target.table;
    target.hasAlias = st.hasAlias;
    const QString tableSql = sqliteTableName(target.schema, target.table);
    target.emitAlias = tableSql;
    scope.sources.push_back(target);
    // The reference points into scope.sources[0], so scope.sources must not grow while a caller
    // holds it.
    auto targetColumn = [&](const Name &n) -> const Column & {
        const Column *c = scope.sources[0].column(n.text);
        if (!c)
            oraError("ORA-00904", QStringLiteral("%1: identificador inválido").arg(n.text));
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
                oraError("ORA-00913", QStringLiteral("valores demais"));
            if (q.columns.size() < cols.size())
                oraError("ORA-00947", QStringLiteral("valores insuficientes"));
            // The query becomes a derived table so that each result can be converted by name: for
            // a column A and a generated alias v, SELECT v.A FROM (...) AS v, with v.A converted
            // to the target column's type.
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
                oraError("ORA-00913", QStringLiteral("valores demais"));
            if (st.values.size() < cols.size())
                oraError("ORA-00947", QStringLiteral("valores insuficientes"));
            // VALUES cannot refer to columns of the target, so its expressions get an empty scope;
            // UPDATE below uses the real one, which lets SET N = N + 1 resolve.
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
            // SQLite takes a bare column name on the left of SET, so it is not qualified there.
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

} // namespace r20::sql::detail
