/*
 * Builds a Statement tree from the text of one SQL statement or anonymous block. parse() reads SET
 * ROLE with regular expressions and hands other text to a Parser, which tokenizes it once and
 * descends from statement() through the method for that kind of statement to query(),
 * selectBlock() and the expression methods. Those call each other in rising order of binding: OR,
 * AND, NOT, conditions, arithmetic, sign, primary. They share one token index, which only moves
 * forward, so choices are made by looking ahead and not by trying and going back. Bad syntax and
 * recognised but unsupported constructs end the parse with an exception that carries a position.
 */
#include "sql/parser.h"

#include "core/error.h"
#include "sql/lexer.h"
#include "sql/sql_error.h"

#include <QRegularExpression>
#include <QSet>

namespace r20::sql {

using namespace ast;

namespace {

// Words that end an expression or a list where an alias could otherwise stand.
const QSet<QString> &reservedWords()
{
    // The lookup is an exact match on token text, so entries must be in the same upper case as the
    // keywords tested elsewhere. Adding a word stops it from being used as an unquoted column,
    // table or alias name; removing one lets it be swallowed as an alias. Without WHERE here,
    // "FROM emp WHERE" would read WHERE as the alias of emp.
    static const QSet<QString> words = {
        QStringLiteral("SELECT"),  QStringLiteral("FROM"),    QStringLiteral("WHERE"),   QStringLiteral("GROUP"),
        QStringLiteral("HAVING"),  QStringLiteral("ORDER"),   QStringLiteral("UNION"),   QStringLiteral("INTERSECT"),
        QStringLiteral("MINUS"),   QStringLiteral("CONNECT"), QStringLiteral("START"),   QStringLiteral("AND"),
        QStringLiteral("OR"),      QStringLiteral("NOT"),     QStringLiteral("IN"),      QStringLiteral("IS"),
        QStringLiteral("LIKE"),    QStringLiteral("BETWEEN"), QStringLiteral("NULL"),    QStringLiteral("CASE"),
        QStringLiteral("WHEN"),    QStringLiteral("THEN"),    QStringLiteral("ELSE"),    QStringLiteral("END"),
        QStringLiteral("DISTINCT"), QStringLiteral("ALL"),    QStringLiteral("AS"),      QStringLiteral("ON"),
        QStringLiteral("JOIN"),    QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("INNER"),   QStringLiteral("OUTER"),   QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),
        QStringLiteral("BY"),      QStringLiteral("FOR"),     QStringLiteral("WITH"),    QStringLiteral("EXISTS"),
        QStringLiteral("PRIOR"),   QStringLiteral("SET"),     QStringLiteral("VALUES"),  QStringLiteral("INTO"),
        QStringLiteral("ESCAPE"),  QStringLiteral("USING"),   QStringLiteral("MODEL"),   QStringLiteral("PIVOT"),
        QStringLiteral("UNPIVOT"), QStringLiteral("FETCH"),   QStringLiteral("OFFSET"),  QStringLiteral("ASC"),
        QStringLiteral("DESC"),    QStringLiteral("NULLS"),
    };
    return words;
}

// A parsing method expects m_pos on the first token of its construct (caseExpr is entered after
// CASE) and leaves it just past the last one. An instance serves one statement: after a throw,
// m_pos and m_depth stay where the failure left them.
class Parser {
public:
    explicit Parser(const QString &sql) : m_sql(sql), m_tokens(tokenize(sql)) {}

    Statement statement();

private:
    // A reference, not a copy: the text must outlive the parser, because error positions and the
    // source text of select items are resolved against it during the parse.
    const QString &m_sql;
    // Must not be empty, since the clamps below compute size() - 1 on an unsigned type. The last
    // token is expected to be of kind End, so that reading past the end keeps yielding End. The
    // vector is not changed after construction, which is why methods may hold a Token reference
    // while m_pos moves on.
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    // Nesting shared by queries and expressions, counted by enter() and leave().
    int m_depth = 0;

    const Token &peek(std::size_t ahead = 0) const
    {
        // Looking past the end yields the last token instead of an invalid index. With 3 tokens
        // and m_pos 2, peek(2) computes min(4, 2) and returns token 2, so lookahead tests need no
        // length check of their own.
        const std::size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[i];
    }
    // The index advances even when the last token is returned, so m_pos can pass the end of the
    // vector; peek() and lastEnd() clamp for that reason.
    const Token &take() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }
    bool atKeyword(QStringView k, std::size_t ahead = 0) const { return peek(ahead).isKeyword(k); }
    bool atSymbol(QStringView s, std::size_t ahead = 0) const { return peek(ahead).isSymbol(s); }
    bool acceptKeyword(QStringView k)
    {
        if (!atKeyword(k))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptSymbol(QStringView s)
    {
        if (!atSymbol(s))
            return false;
        ++m_pos;
        return true;
    }
    // Offset just after the last consumed token, which finish() stores as the end of a node. After
    // reading "a + b" from offset 0, the last token has position 4 and length 1, so the result is
    // 5.
    int lastEnd() const
    {
        if (m_pos == 0)
            return 0;
        const Token &t = m_tokens[std::min(m_pos - 1, m_tokens.size() - 1)];
        return t.position + t.length;
    }

    // Being noreturn, this and unexpected() may close a branch or a whole function that returns a
    // value, as in name(), statement() and the switch of primary().
    [[noreturn]] void fail(const QString &what, int pos) const { throw errorAt(m_sql, pos, what); }
    [[noreturn]] void unexpected(const QString &expected) const
    {
        const Token &t = peek();
        // The end of input and string literals are described in words, so the content of a literal
        // is not copied into the message; other tokens are quoted as they stand.
        const QString found = t.kind == Token::Kind::End ? QStringLiteral("o fim da instrução")
                              : t.kind == Token::Kind::String ? QStringLiteral("um texto")
                              : QStringLiteral("'%1'").arg(t.text);
        fail(QStringLiteral("Esperado %1, mas encontrado %2").arg(expected, found), t.position);
    }
    void expectKeyword(QStringView k)
    {
        if (!acceptKeyword(k))
            unexpected(k.toString());
    }
    void expectSymbol(QStringView s)
    {
        if (!acceptSymbol(s))
            unexpected(QStringLiteral("'%1'").arg(s));
    }
    void enter()
    {
        // Deep nesting is no query of ours; refuse it before the stack does.
        if (++m_depth > 200)
            fail(QStringLiteral("Instrução aninhada fundo demais"), peek().position);
    }
    void leave() { --m_depth; }
    // Operator chains are built by loops but walked recursively later; keep them bounded too.
    void chained(int &length)
    {
        // The caller owns the counter, so each chain has its own limit of 2000 operators. The
        // trees grow to the left, one level deeper per operator, while m_depth stays the same
        // during the loop and would not notice.
        if (++length > 2000)
            fail(QStringLiteral("Expressão longa demais"), peek().position);
    }

    bool isName(const Token &t) const
    {
        // A quoted identifier counts as a name whatever its text, so "FROM" in double quotes can
        // be a column or an alias.
        return t.kind == Token::Kind::QuotedIdentifier ||
               (t.kind == Token::Kind::Identifier && !reservedWords().contains(t.text));
    }
    Name name(const QString &what)
    {
        const Token &t = peek();
        if (t.kind == Token::Kind::QuotedIdentifier || t.kind == Token::Kind::Identifier) {
            if (t.kind == Token::Kind::Identifier && reservedWords().contains(t.text))
                unexpected(what);
            ++m_pos;
            // The quoted flag is kept with the text because the token kind, the one sign of how
            // the name was written, is not otherwise stored in the tree.
            return Name{t.text, t.kind == Token::Kind::QuotedIdentifier, t.position};
        }
        unexpected(what);
    }
    std::vector<Name> dottedName(const QString &what)
    {
        std::vector<Name> parts{name(what)};
        // Stops before ".*", leaving those two tokens to the caller. The number of parts is not
        // limited here; callers that accept at most two check the size themselves.
        while (atSymbol(u".") && !atSymbol(u"*", 1)) {
            ++m_pos;
            parts.push_back(name(what));
        }
        return parts;
    }
    // The mark arrives as three tokens, so three must be compared. "f(+1)" fails on the third,
    // where the number stands instead of the closing parenthesis, and stays a function call.
    bool atOuterJoinMark() const { return atSymbol(u"(") && atSymbol(u"+", 1) && atSymbol(u")", 2); }
    void rejectUnsupportedKeyword();

    std::unique_ptr<Query> query();
    std::unique_ptr<Query> queryTerm();
    std::unique_ptr<SelectBlock> selectBlock();
    void fromList(SelectBlock &b);
    std::vector<OrderItem> orderBy();

    // Accepts a full condition with OR, AND and NOT. Places that take just a value call arith(0)
    // instead, which stops before comparison operators and those keywords.
    ExprPtr expr() { return orExpr(); }
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr predicate();
    ExprPtr arith(int minPrec);
    ExprPtr unary();
    ExprPtr primary();
    ExprPtr caseExpr(int start);
    ExprPtr make(ExprKind k, int start)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->position = start;
        return e;
    }
    // Call it after the last token of the node is consumed, since the end is taken from the
    // current index.
    ExprPtr finish(ExprPtr e)
    {
        e->end = lastEnd();
        return e;
    }

    void dmlTarget(Statement &s, bool allowAlias);
    Statement insertStatement();
    Statement updateStatement();
    Statement deleteStatement();
    Statement block();
    void endOfStatement();
};

// Gives a specific message where a clause could begin or end, and does nothing on other tokens.
// Each word listed is in reservedWords() too; that keeps isName() from taking it as an alias
// before this check runs, as with LEFT after a table name. A word added here needs adding there as
// well.
void Parser::rejectUnsupportedKeyword()
{
    static const QSet<QString> unsupported = {
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("FOR"),   QStringLiteral("MODEL"),
        QStringLiteral("PIVOT"),   QStringLiteral("UNPIVOT"), QStringLiteral("FETCH"), QStringLiteral("OFFSET"),
        QStringLiteral("JOIN"),    QStringLiteral("LEFT"),  QStringLiteral("RIGHT"), QStringLiteral("FULL"),
        QStringLiteral("INNER"),   QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("WITH"),
    };
    const Token &t = peek();
    if (t.kind == Token::Kind::Identifier && unsupported.contains(t.text)) {
        QString what = t.text;
        if (what == QLatin1String("CONNECT") || what == QLatin1String("START"))
            what = QStringLiteral("consulta hierárquica (CONNECT BY / START WITH)");
        else if (QStringList{QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("FULL"),
                             QStringLiteral("INNER"), QStringLiteral("CROSS"), QStringLiteral("NATURAL")}
                     .contains(what))
            what = QStringLiteral("sintaxe de junção ANSI (%1); escreva as junções no WHERE com (+)").arg(what);
        else
            what = QStringLiteral("cláusula %1").arg(what);
        fail(QStringLiteral("Construção não suportada: %1").arg(what), t.position);
    }
}

// The first token decides the kind. An opening parenthesis also starts a SELECT, since a query may
// be wrapped. Each SQL branch checks that nothing follows it; block() does its own check because
// it has to end in a semicolon.
Statement Parser::statement()
{
    const Token &t = peek();
    Statement s;
    if (t.isKeyword(u"SELECT") || t.isSymbol(u"(")) {
        s.kind = Statement::Kind::Select;
        s.query = query();
        endOfStatement();
        return s;
    }
    if (t.isKeyword(u"INSERT"))
        return insertStatement();
    if (t.isKeyword(u"UPDATE"))
        return updateStatement();
    if (t.isKeyword(u"DELETE"))
        return deleteStatement();
    if (t.isKeyword(u"BEGIN"))
        return block();
    if (t.kind == Token::Kind::End)
        fail(QStringLiteral("Instrução vazia"), t.position);
    if (t.kind == Token::Kind::Identifier)
        fail(QStringLiteral("Instrução não suportada: %1").arg(t.text), t.position);
    unexpected(QStringLiteral("uma instrução"));
}

void Parser::endOfStatement()
{
    if (peek().kind != Token::Kind::End) {
        // Comes before the generic error so that a leftover such as CONNECT or FETCH is named as
        // unsupported instead of as an unexpected token.
        rejectUnsupportedKeyword();
        if (atSymbol(u";"))
            fail(QStringLiteral("Construção não suportada: ';' depois de uma instrução SQL (ORA-00911)"), peek().position);
        unexpected(QStringLiteral("o fim da instrução"));
    }
}

// Set operators share one precedence and group to the left: "A UNION B MINUS C" becomes MINUS over
// (A UNION B) and C. Parentheses in queryTerm() are the way to group otherwise. Subqueries come
// through here too, which is why the depth is counted.
std::unique_ptr<Query> Parser::query()
{
    enter();
    const int start = peek().position;
    std::unique_ptr<Query> q = queryTerm();
    int length = 0;
    for (;;) {
        QString op;
        if (acceptKeyword(u"UNION"))
            op = acceptKeyword(u"ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
        else if (acceptKeyword(u"INTERSECT"))
            op = QStringLiteral("INTERSECT");
        else if (acceptKeyword(u"MINUS"))
            op = QStringLiteral("MINUS");
        else
            break;
        chained(length);
        auto set = std::make_unique<Query>();
        set->setOp = op;
        set->position = start;
        set->left = std::move(q);
        set->right = queryTerm();
        q = std::move(set);
    }
    // ORDER BY is read after the loop and so belongs to the whole set operation, not to its last
    // SELECT.
    if (atKeyword(u"ORDER")) {
        // q can already be ordered when it is a single parenthesised query, because queryTerm()
        // returns the inner Query itself: "(SELECT ... ORDER BY 1) ORDER BY 2" ends here. With a
        // set operator q is a new node whose list is still empty.
        if (!q->orderBy.empty())
            fail(QStringLiteral("Segundo ORDER BY inesperado"), peek().position);
        q->orderBy = orderBy();
    }
    rejectUnsupportedKeyword();
    leave();
    return q;
}

std::unique_ptr<Query> Parser::queryTerm()
{
    if (atSymbol(u"(")) {
        ++m_pos;
        auto q = query();
        expectSymbol(u")");
        return q;
    }
    auto q = std::make_unique<Query>();
    q->position = peek().position;
    q->block = selectBlock();
    return q;
}

// Clauses are accepted in one fixed order, and FROM is required. ORDER BY is left for query(), so
// a block never holds one.
std::unique_ptr<SelectBlock> Parser::selectBlock()
{
    auto b = std::make_unique<SelectBlock>();
    b->position = peek().position;
    expectKeyword(u"SELECT");
    if (acceptKeyword(u"DISTINCT") || acceptKeyword(u"UNIQUE"))
        b->distinct = true;
    else
        acceptKeyword(u"ALL");
    do {
        SelectItem item;
        item.position = peek().position;
        if (atSymbol(u"*")) {
            ++m_pos;
            item.star = true;
        } else if (isName(peek()) && atSymbol(u".", 1) && atSymbol(u"*", 2)) {
            // Both qualified forms are recognised by lookahead before expr() is tried, because
            // dottedName() stops in front of ".*" and would leave it unread. For "t.*" name()
            // takes one token and the step of 2 skips the point and the star; "s.t.*" needs one
            // more step for the point between the names.
            item.starQualifier.push_back(name(QStringLiteral("um nome")));
            m_pos += 2;
            item.star = true;
        } else if (isName(peek()) && atSymbol(u".", 1) && isName(peek(2)) && atSymbol(u".", 3) && atSymbol(u"*", 4)) {
            item.starQualifier.push_back(name(QStringLiteral("um nome")));
            ++m_pos;
            item.starQualifier.push_back(name(QStringLiteral("um nome")));
            m_pos += 2;
            item.star = true;
        } else {
            item.expr = expr();
            item.text = m_sql.mid(item.position, item.expr->end - item.position);
            if (acceptKeyword(u"AS")) {
                item.alias = name(QStringLiteral("um apelido"));
                item.hasAlias = true;
            } else if (isName(peek())) {
                // An alias without AS is any name that follows directly. FROM, INTO and the commas
                // are not names by isName(), so they remain for the checks after the loop.
                item.alias = name(QStringLiteral("um apelido"));
                item.hasAlias = true;
            }
        }
        b->items.push_back(std::move(item));
    } while (acceptSymbol(u","));
    rejectUnsupportedKeyword();
    if (atKeyword(u"INTO"))
        fail(QStringLiteral("Construção não suportada: SELECT INTO"), peek().position);
    expectKeyword(u"FROM");
    fromList(*b);
    rejectUnsupportedKeyword();
    if (acceptKeyword(u"WHERE"))
        b->where = expr();
    rejectUnsupportedKeyword();
    if (atKeyword(u"GROUP")) {
        ++m_pos;
        expectKeyword(u"BY");
        do
            b->groupBy.push_back(expr());
        while (acceptSymbol(u","));
    }
    if (acceptKeyword(u"HAVING"))
        b->having = expr();
    rejectUnsupportedKeyword();
    return b;
}

// Builds a plain comma list; joins are expressed in WHERE, with (+) for outer ones. The check for
// unsupported words runs before each item and again before its alias, so "FROM a LEFT JOIN b" is
// reported as ANSI join syntax.
void Parser::fromList(SelectBlock &b)
{
    do {
        rejectUnsupportedKeyword();
        FromItem item;
        item.position = peek().position;
        if (atSymbol(u"(")) {
            ++m_pos;
            // Inside parentheses only a query is accepted, possibly wrapped in more parentheses; a
            // table name there would be a parenthesised join.
            if (!atKeyword(u"SELECT") && !atSymbol(u"("))
                fail(QStringLiteral("Construção não suportada: junção entre parênteses no FROM"), peek().position);
            item.subquery = query();
            expectSymbol(u")");
        } else {
            item.table = dottedName(QStringLiteral("um nome de tabela"));
            if (item.table.size() > 2)
                fail(QStringLiteral("Construção não suportada: nome de tabela com mais de duas partes"), item.position);
            if (atSymbol(u"@"))
                fail(QStringLiteral("Construção não suportada: link de banco de dados"), peek().position);
        }
        if (atKeyword(u"AS"))
            fail(QStringLiteral("Construção não suportada: AS antes do apelido de uma tabela (ORA-00933)"), peek().position);
        rejectUnsupportedKeyword();
        if (isName(peek())) {
            item.alias = name(QStringLiteral("um apelido"));
            item.hasAlias = true;
        }
        b.from.push_back(std::move(item));
    } while (acceptSymbol(u","));
}

std::vector<OrderItem> Parser::orderBy()
{
    expectKeyword(u"ORDER");
    if (atKeyword(u"SIBLINGS"))
        fail(QStringLiteral("Construção não suportada: ORDER SIBLINGS BY"), peek().position);
    expectKeyword(u"BY");
    std::vector<OrderItem> items;
    do {
        OrderItem o;
        o.expr = expr();
        if (acceptKeyword(u"DESC"))
            o.descending = true;
        else
            acceptKeyword(u"ASC");
        // Without NULLS the item keeps the initial value of o.nulls; the default order of nulls is
        // not worked out here.
        if (acceptKeyword(u"NULLS")) {
            if (acceptKeyword(u"FIRST"))
                o.nulls = OrderItem::Nulls::First;
            else if (acceptKeyword(u"LAST"))
                o.nulls = OrderItem::Nulls::Last;
            else
                unexpected(QStringLiteral("FIRST ou LAST"));
        }
        items.push_back(std::move(o));
    } while (acceptSymbol(u","));
    return items;
}

// Builds a left-deep tree: "a = 1 OR b = 2 OR c = 3" becomes Or(Or(a, b), c), with both nodes
// starting at a. Depth is counted here because every nested expression passes through; andExpr()
// is called from this method alone and needs no count of its own.
ExprPtr Parser::orExpr()
{
    enter();
    const int start = peek().position;
    ExprPtr left = andExpr();
    int length = 0;
    while (acceptKeyword(u"OR")) {
        chained(length);
        auto e = make(ExprKind::Or, start);
        e->args.push_back(std::move(left));
        e->args.push_back(andExpr());
        left = finish(std::move(e));
    }
    leave();
    return left;
}

ExprPtr Parser::andExpr()
{
    const int start = peek().position;
    ExprPtr left = notExpr();
    int length = 0;
    while (acceptKeyword(u"AND")) {
        chained(length);
        auto e = make(ExprKind::And, start);
        e->args.push_back(std::move(left));
        e->args.push_back(notExpr());
        left = finish(std::move(e));
    }
    return left;
}

// NOT binds looser than a comparison and tighter than AND, so "NOT a = 1 AND b = 2" negates the
// first comparison alone. Each NOT recurses, hence the depth count.
ExprPtr Parser::notExpr()
{
    const int start = peek().position;
    if (acceptKeyword(u"NOT")) {
        enter();
        auto e = make(ExprKind::Not, start);
        e->args.push_back(notExpr());
        leave();
        return finish(std::move(e));
    }
    return predicate();
}

// Reads one value and at most one condition on it. Operands come from arith(0), so in "a = b = c"
// the second sign is left for the caller, which does not expect it. With no condition the bare
// value is returned, which lets the same path serve select items and function arguments.
ExprPtr Parser::predicate()
{
    const int start = peek().position;
    ExprPtr left = arith(0);
    const Token &t = peek();
    if (t.kind == Token::Kind::Symbol) {
        QString op = t.text;
        // The spellings of "not equal" are folded into one, so users of the tree need to know just
        // "<>".
        if (op == QLatin1String("!=") || op == QLatin1String("^="))
            op = QStringLiteral("<>");
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") || op == QLatin1String("<=") ||
            op == QLatin1String(">") || op == QLatin1String(">=")) {
            ++m_pos;
            if (atKeyword(u"ANY") || atKeyword(u"SOME") || atKeyword(u"ALL"))
                fail(QStringLiteral("Construção não suportada: comparação %1").arg(peek().text), peek().position);
            auto e = make(ExprKind::Compare, start);
            e->op = op;
            e->args.push_back(std::move(left));
            e->args.push_back(arith(0));
            return finish(std::move(e));
        }
        return left;
    }
    if (acceptKeyword(u"IS")) {
        auto e = make(ExprKind::IsNull, start);
        e->negated = acceptKeyword(u"NOT");
        expectKeyword(u"NULL");
        e->args.push_back(std::move(left));
        return finish(std::move(e));
    }
    bool negated = false;
    // NOT is consumed only when the next word shows that it belongs to this condition; one of the
    // three branches below then takes over. Otherwise it stays unread for the caller to reject.
    if (atKeyword(u"NOT") && (atKeyword(u"LIKE", 1) || atKeyword(u"BETWEEN", 1) || atKeyword(u"IN", 1))) {
        ++m_pos;
        negated = true;
    }
    if (acceptKeyword(u"LIKE")) {
        auto e = make(ExprKind::Like, start);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(arith(0));
        // The escape value is an optional third argument; its presence is told by args holding
        // three entries instead of two.
        if (acceptKeyword(u"ESCAPE"))
            e->args.push_back(arith(0));
        return finish(std::move(e));
    }
    if (acceptKeyword(u"BETWEEN")) {
        auto e = make(ExprKind::Between, start);
        e->negated = negated;
        e->args.push_back(std::move(left));
        // The bounds must be read with arith(), which stops at AND. In "x BETWEEN 1 AND 5 AND y =
        // 2" the first AND is taken here, args become x, 1, 5, and the second AND goes back to
        // andExpr().
        e->args.push_back(arith(0));
        expectKeyword(u"AND");
        e->args.push_back(arith(0));
        return finish(std::move(e));
    }
    if (acceptKeyword(u"IN")) {
        expectSymbol(u"(");
        // Two tokens of lookahead tell a subquery from a list: "((SELECT" opens a query, while
        // "((1), 2)" is a list whose first value is in parentheses. In both forms args[0] is the
        // tested value; a list adds its entries from args[1] on, and needs at least one.
        if (atKeyword(u"SELECT") || (atSymbol(u"(") && atKeyword(u"SELECT", 1))) {
            auto e = make(ExprKind::InQuery, start);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->query = query();
            expectSymbol(u")");
            return finish(std::move(e));
        }
        auto e = make(ExprKind::InList, start);
        e->negated = negated;
        e->args.push_back(std::move(left));
        do
            e->args.push_back(arith(0));
        while (acceptSymbol(u","));
        expectSymbol(u")");
        return finish(std::move(e));
    }
    if (atKeyword(u"MEMBER") || atKeyword(u"SUBMULTISET") || atKeyword(u"REGEXP_LIKE"))
        fail(QStringLiteral("Construção não suportada: %1").arg(peek().text), peek().position);
    return left;
}

// Returns -1 for any token that does not continue an arithmetic expression, which ends the loop in
// arith().
int binaryPrecedence(const Token &t)
{
    if (t.kind != Token::Kind::Symbol)
        return -1;
    // Oracle gives || the precedence of binary + and -.
    if (t.text == QLatin1String("+") || t.text == QLatin1String("-") || t.text == QLatin1String("||"))
        return 1;
    if (t.text == QLatin1String("*") || t.text == QLatin1String("/"))
        return 2;
    return -1;
}

// Precedence climbing: the loop takes operators that bind at least as tightly as minPrec. In "a -
// b * c" the minus has 1, so the right side is read by arith(2), which takes "* c" and yields a -
// (b * c).
ExprPtr Parser::arith(int minPrec)
{
    enter();
    const int start = peek().position;
    ExprPtr left = unary();
    int length = 0;
    for (;;) {
        const int prec = binaryPrecedence(peek());
        if (prec < 0 || prec < minPrec)
            break;
        chained(length);
        const QString op = take().text;
        // The + 1 makes equal operators group to the left. In "10 - 4 - 3" the right side of the
        // first minus is read with 2 and stops at the second, giving (10 - 4) - 3 = 3; passing
        // prec itself would give 10 - (4 - 3) = 9.
        ExprPtr right = arith(prec + 1);
        auto e = make(ExprKind::Binary, start);
        e->op = op;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        left = finish(std::move(e));
    }
    leave();
    return left;
}

// A sign binds tighter than any binary operator, so "-a * b" is (-a) * b. Repeated signs nest, one
// depth level each.
ExprPtr Parser::unary()
{
    const int start = peek().position;
    if (atSymbol(u"-") || atSymbol(u"+")) {
        enter();
        auto e = make(ExprKind::Unary, start);
        e->op = take().text;
        e->args.push_back(unary());
        leave();
        return finish(std::move(e));
    }
    return primary();
}

// Lays the parts out flat in args: the selector if simpleCase, then pairs of WHEN and THEN, then
// the ELSE value if hasElse. "CASE x WHEN 1 THEN 'a' ELSE 'b' END" gives x, 1, 'a', 'b'; a reader
// needs both flags to tell the entries apart. At least one WHEN is required.
ExprPtr Parser::caseExpr(int start)
{
    auto e = make(ExprKind::Case, start);
    if (!atKeyword(u"WHEN")) {
        e->simpleCase = true;
        e->args.push_back(arith(0));
    }
    if (!atKeyword(u"WHEN"))
        unexpected(QStringLiteral("WHEN"));
    while (acceptKeyword(u"WHEN")) {
        // After a selector WHEN holds a value to compare with it, so arith() is enough; without
        // one it holds a full condition.
        e->args.push_back(e->simpleCase ? arith(0) : expr());
        expectKeyword(u"THEN");
        e->args.push_back(expr());
    }
    if (acceptKeyword(u"ELSE")) {
        e->hasElse = true;
        e->args.push_back(expr());
    }
    expectKeyword(u"END");
    return finish(std::move(e));
}

ExprPtr Parser::primary()
{
    const Token &t = peek();
    const int start = t.position;
    switch (t.kind) {
    case Token::Kind::Number: {
        auto e = make(ExprKind::Number, start);
        e->value = take().text;
        return finish(std::move(e));
    }
    case Token::Kind::String: {
        auto e = make(ExprKind::String, start);
        e->value = take().text;
        return finish(std::move(e));
    }
    case Token::Kind::Bind: {
        auto e = make(ExprKind::Bind, start);
        e->value = take().text;
        return finish(std::move(e));
    }
    case Token::Kind::Symbol:
        if (t.text == QLatin1String("(")) {
            ++m_pos;
            // The same lookahead as for IN: a parenthesis followed by SELECT, directly or after
            // one more parenthesis, is a scalar subquery, and anything else is a grouped
            // expression.
            if (atKeyword(u"SELECT") || (atSymbol(u"(") && atKeyword(u"SELECT", 1))) {
                auto e = make(ExprKind::ScalarQuery, start);
                e->query = query();
                expectSymbol(u")");
                return finish(std::move(e));
            }
            ExprPtr inner = expr();
            if (atSymbol(u","))
                fail(QStringLiteral("Construção não suportada: lista de expressões (valor de linha)"), peek().position);
            expectSymbol(u")");
            // Grouping adds no node of its own, just this flag on the inner one. The tree shape
            // already carries the precedence.
            inner->parens = true;
            return inner;
        }
        unexpected(QStringLiteral("uma expressão"));
    case Token::Kind::End:
        unexpected(QStringLiteral("uma expressão"));
    case Token::Kind::Identifier:
        // These word tests apply to unquoted identifiers; a quoted "NULL" takes the other case and
        // becomes a column name.
        if (t.text == QLatin1String("NULL")) {
            ++m_pos;
            return finish(make(ExprKind::Null, start));
        }
        if (t.text == QLatin1String("CASE")) {
            ++m_pos;
            enter();
            auto e = caseExpr(start);
            leave();
            return e;
        }
        if (t.text == QLatin1String("EXISTS")) {
            ++m_pos;
            expectSymbol(u"(");
            auto e = make(ExprKind::Exists, start);
            e->query = query();
            expectSymbol(u")");
            return finish(std::move(e));
        }
        if (t.text == QLatin1String("PRIOR") || t.text == QLatin1String("ROWNUM") || t.text == QLatin1String("LEVEL") ||
            t.text == QLatin1String("ROWID"))
            fail(QStringLiteral("Construção não suportada: %1").arg(t.text), start);
        if (reservedWords().contains(t.text))
            unexpected(QStringLiteral("uma expressão"));
        break;
    case Token::Kind::QuotedIdentifier:
        break;
    }
    std::vector<Name> parts = dottedName(QStringLiteral("um nome"));
    // A parenthesis after a name means a call unless it opens the outer-join mark: "b.y(+)" is a
    // marked column, "f(+x)" a call with a signed argument.
    if (atSymbol(u"(") && !atOuterJoinMark()) {
        ++m_pos;
        auto e = make(ExprKind::Function, start);
        e->names = std::move(parts);
        // Records that an argument list was written, even an empty one. A name without it, such as
        // SYSDATE, becomes a Column node, so telling the two apart is left to the users of the
        // tree.
        e->parens = true;
        if (acceptSymbol(u")"))
            return finish(std::move(e));
        if (atSymbol(u"*")) {
            ++m_pos;
            e->star = true;
            expectSymbol(u")");
            return finish(std::move(e));
        }
        if (acceptKeyword(u"DISTINCT") || acceptKeyword(u"UNIQUE"))
            e->distinct = true;
        else
            acceptKeyword(u"ALL");
        do
            e->args.push_back(expr());
        while (acceptSymbol(u","));
        // These words are reserved, so expr() stops in front of them. This is where "CAST(x AS
        // NUMBER)" and "EXTRACT(YEAR FROM d)" are reported.
        if (atKeyword(u"USING") || atKeyword(u"FROM") || atKeyword(u"AS"))
            fail(QStringLiteral("Construção não suportada: %1 dentro de uma chamada de função").arg(peek().text), peek().position);
        expectSymbol(u")");
        // OVER, KEEP and WITHIN are not reserved. Without this check the OVER in "SUM(x) OVER
        // (...)" would be read as the alias of a select item and the error would come later and
        // say less.
        if (atKeyword(u"OVER") || atKeyword(u"KEEP") || atKeyword(u"WITHIN"))
            fail(QStringLiteral("Construção não suportada: função analítica (%1)").arg(peek().text), peek().position);
        return finish(std::move(e));
    }
    auto e = make(ExprKind::Column, start);
    e->names = std::move(parts);
    if (atOuterJoinMark()) {
        m_pos += 3;
        e->outerJoin = true;
    }
    return finish(std::move(e));
}

// The table of an INSERT, UPDATE or DELETE: SCHEMA.TABLE or TABLE, and an
// alias where the statement allows one.
void Parser::dmlTarget(Statement &s, bool allowAlias)
{
    s.table = dottedName(QStringLiteral("um nome de tabela"));
    if (s.table.size() > 2)
        fail(QStringLiteral("Construção não suportada: nome de tabela com mais de duas partes"), s.table.front().position);
    // SET and WHERE are reserved, so "UPDATE t SET" and "DELETE FROM t WHERE" do not lose their
    // keyword to the alias.
    if (allowAlias && isName(peek())) {
        s.alias = name(QStringLiteral("um apelido"));
        s.hasAlias = true;
    }
}

// Either values or query is filled, depending on the source of the rows. Columns stays empty when
// no list is written, and its length is not compared with the number of values here.
Statement Parser::insertStatement()
{
    Statement s;
    s.kind = Statement::Kind::Insert;
    expectKeyword(u"INSERT");
    expectKeyword(u"INTO");
    dmlTarget(s, false);
    if (acceptSymbol(u"(")) {
        do
            s.columns.push_back(name(QStringLiteral("um nome de coluna")));
        while (acceptSymbol(u","));
        expectSymbol(u")");
    }
    if (acceptKeyword(u"VALUES")) {
        expectSymbol(u"(");
        do
            s.values.push_back(expr());
        while (acceptSymbol(u","));
        expectSymbol(u")");
    } else if (atKeyword(u"SELECT") || atSymbol(u"(")) {
        s.query = query();
    } else {
        unexpected(QStringLiteral("VALUES ou SELECT"));
    }
    if (atKeyword(u"RETURNING"))
        fail(QStringLiteral("Construção não suportada: RETURNING"), peek().position);
    endOfStatement();
    return s;
}

// Columns and values run in parallel: columns[i] is assigned values[i], so both must be appended
// in the same pass.
Statement Parser::updateStatement()
{
    Statement s;
    s.kind = Statement::Kind::Update;
    expectKeyword(u"UPDATE");
    dmlTarget(s, true);
    expectKeyword(u"SET");
    do {
        if (atSymbol(u"("))
            fail(QStringLiteral("Construção não suportada: SET de uma lista de colunas"), peek().position);
        std::vector<Name> col = dottedName(QStringLiteral("um nome de coluna"));
        if (col.size() > 2)
            fail(QStringLiteral("Construção não suportada: nome de coluna com mais de duas partes"), col.front().position);
        // Only the last part is kept: for "t.col = 1" the stored name is that of col.
        s.columns.push_back(col.back());
        expectSymbol(u"=");
        s.values.push_back(expr());
    } while (acceptSymbol(u","));
    if (acceptKeyword(u"WHERE"))
        s.where = expr();
    endOfStatement();
    return s;
}

Statement Parser::deleteStatement()
{
    Statement s;
    s.kind = Statement::Kind::Delete;
    expectKeyword(u"DELETE");
    acceptKeyword(u"FROM"); // Oracle lets it out
    dmlTarget(s, true);
    // Without WHERE the condition stays unset, which stands for every row of the table.
    if (acceptKeyword(u"WHERE"))
        s.where = expr();
    endOfStatement();
    return s;
}

// Accepts a flat list of procedure calls and "NULL;" between BEGIN and "END;", and collects the
// calls in written order. Unlike the SQL statements, the closing semicolon is required.
Statement Parser::block()
{
    Statement s;
    s.kind = Statement::Kind::Block;
    expectKeyword(u"BEGIN");
    if (atKeyword(u"END"))
        fail(QStringLiteral("Bloco anônimo vazio (PLS-00103)"), peek().position);
    while (!atKeyword(u"END")) {
        // Makes an unclosed block report the missing END; otherwise dottedName() would complain
        // about a missing procedure name.
        if (peek().kind == Token::Kind::End)
            unexpected(QStringLiteral("END"));
        // The empty statement adds no call, so "BEGIN NULL; END;" is valid and gives a block with
        // an empty call list, while "BEGIN END;" is refused above.
        if (atKeyword(u"NULL") && atSymbol(u";", 1)) {
            m_pos += 2;
            continue;
        }
        const Token &t = peek();
        // Several of these words, such as IF, LOOP and COMMIT, are not reserved, so "COMMIT;"
        // would otherwise be recorded as a call to a procedure of that name. Quoted names are let
        // through.
        if (t.kind == Token::Kind::Identifier &&
            (t.text == QLatin1String("IF") || t.text == QLatin1String("DECLARE") || t.text == QLatin1String("FOR") ||
             t.text == QLatin1String("LOOP") || t.text == QLatin1String("WHILE") || t.text == QLatin1String("SELECT") ||
             t.text == QLatin1String("INSERT") || t.text == QLatin1String("UPDATE") || t.text == QLatin1String("DELETE") ||
             t.text == QLatin1String("BEGIN") || t.text == QLatin1String("EXCEPTION") || t.text == QLatin1String("COMMIT") ||
             t.text == QLatin1String("ROLLBACK") || t.text == QLatin1String("EXECUTE") || t.text == QLatin1String("RETURN")))
            fail(QStringLiteral("Construção não suportada num bloco anônimo: %1 (só chamadas de procedimento)").arg(t.text), t.position);
        Call c;
        c.position = t.position;
        c.name = dottedName(QStringLiteral("um nome de procedimento"));
        if (atSymbol(u":") || (peek().kind == Token::Kind::Bind))
            fail(QStringLiteral("Construção não suportada num bloco anônimo: atribuição"), peek().position);
        // The argument list is optional: "p;" and "p();" both give a call without arguments.
        if (acceptSymbol(u"(")) {
            if (!atSymbol(u")")) {
                do
                    c.args.push_back(expr());
                while (acceptSymbol(u","));
            }
            expectSymbol(u")");
        }
        expectSymbol(u";");
        s.calls.push_back(std::move(c));
    }
    expectKeyword(u"END");
    expectSymbol(u";");
    if (peek().kind != Token::Kind::End)
        unexpected(QStringLiteral("o fim do bloco"));
    return s;
}

} // namespace

// The single entry point. A returned Statement covers the whole text, since each path checks that
// nothing is left over; errors leave as exceptions.
Statement parse(const QString &sql)
{
    // SET ROLE is read before tokenizing: its password may hold any character
    // and must never reach an error message.
    static const QRegularExpression setRolePrefix(QStringLiteral("^\\s*SET\\s+ROLE\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // The prefix alone settles the path: a text that starts with SET ROLE but fails the full
    // pattern is refused here and does not go on to the tokenizer.
    if (setRolePrefix.match(sql).hasMatch()) {
        // Allows one unquoted role name and an optional password. The quoted form is tried first
        // so that a password in double quotes may contain blanks; an unquoted one runs to the next
        // blank.
        static const QRegularExpression setRole(
            QStringLiteral("^\\s*SET\\s+ROLE\\s+([A-Za-z][A-Za-z0-9_$#]*)(?:\\s+IDENTIFIED\\s+BY\\s+(\"[^\"]+\"|\\S+))?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = setRole.match(sql);
        if (!m.hasMatch())
            throw errorAt(sql, 0,
                          QStringLiteral("Construção não suportada: SET ROLE deve nomear um papel, opcionalmente IDENTIFIED BY uma senha"));
        Statement s;
        s.kind = Statement::Kind::SetRole;
        // An unquoted role name is folded to upper case, as Oracle does with identifiers; the
        // password keeps its case.
        s.role = m.captured(1).toUpper();
        QString pw = m.captured(2);
        // Removes the enclosing quotes, which the capture includes: a quoted Abc has size 5, and
        // mid(1, 3) leaves Abc. The size test keeps the length passed to mid() from going
        // negative, which would mean the rest of the string.
        if (pw.size() >= 2 && pw.startsWith(QLatin1Char('"')))
            pw = pw.mid(1, pw.size() - 2);
        s.password = pw;
        return s;
    }
    Parser p(sql);
    return p.statement();
}

} // namespace r20::sql
