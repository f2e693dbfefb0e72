/*
 * Turns one SQL statement into a flat token list in a single left-to-right pass. Each turn of the
 * main loop either skips space or a comment, emits one token, or throws an error carrying the
 * offset where the bad piece began. The index i is shared by all branches, and push derives a
 * token's length from it, so a branch must move i past its text before pushing. Branch order
 * matters: comments are tried before symbols, numbers before the lone point.
 */
#include "sql/lexer.h"

#include "sql/sql_error.h"

namespace r20::sql {

namespace {

// Letters are Unicode letters, so accented names pass. Digits, "$" and "#" may follow but not
// start a name.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
// ASCII digits only, so other Unicode digits never enter a Number token.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }


} // namespace

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    // The length covers the source text, not the stored text: 'it''s' gives the text it's (4
    // characters) with length 7.
    auto push = [&](Token::Kind k, QString text, int start) {
        out.push_back(Token{k, std::move(text), start, i - start});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A null QChar past the end matches none of the two-character tests, so they need no
        // bounds check of their own.
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The newline is left for the space branch; a comment on the last line simply ends the
            // input.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int start = i;
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw errorAt(sql, start, QStringLiteral("Comentário não terminado"));
            i = int(end) + 2;
            continue;
        }
        const int start = i;
        if (c == QLatin1Char('\'')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    throw errorAt(sql, start, QStringLiteral("Texto literal não terminado"));
                if (sql[i] == QLatin1Char('\'')) {
                    // A doubled quote must be tested before the closing one, or 'a''b' would split
                    // into two strings. An empty literal '' still yields a String token with empty
                    // text.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            push(Token::Kind::String, text, start);
            continue;
        }
        if (c == QLatin1Char('"')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    throw errorAt(sql, start, QStringLiteral("Identificador entre aspas não terminado"));
                if (sql[i] == QLatin1Char('"')) {
                    // A doubled quote stands for one, as the lookups write a name holding a quote.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('"')) {
                        text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            if (text.isEmpty())
                throw errorAt(sql, start, QStringLiteral("Identificador entre aspas vazio"));
            push(Token::Kind::QuotedIdentifier, text, start);
            continue;
        }
        if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            while (i < n && isDigit(sql[i]))
                ++i;
            // A point followed by another point stays out of the number, so "1.." reads as 1 and
            // two "." symbols.
            if (i < n && sql[i] == QLatin1Char('.') && !(i + 1 < n && sql[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && isDigit(sql[i]))
                    ++i;
            }
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
                // Looks ahead with j and commits only if a digit follows, so "1e5" is one number
                // while "1em" gives the number 1 and the identifier EM.
                int j = i + 1;
                if (j < n && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && isDigit(sql[j])) {
                    i = j;
                    while (i < n && isDigit(sql[i]))
                        ++i;
                }
            }
            push(Token::Kind::Number, sql.mid(start, i - start), start);
            continue;
        }
        if (isIdentStart(c)) {
            while (i < n && isIdentPart(sql[i]))
                ++i;
            // Upper-casing here lets isKeyword compare exactly, whatever the case of the source.
            push(Token::Kind::Identifier, sql.mid(start, i - start).toUpper(), start);
            continue;
        }
        if (c == QLatin1Char(':')) {
            ++i;
            // A bind name may start with a digit, so ":1" is valid. The token's position and
            // length include the colon, its text does not.
            if (i < n && (isIdentPart(sql[i]))) {
                while (i < n && isIdentPart(sql[i]))
                    ++i;
                push(Token::Kind::Bind, sql.mid(start + 1, i - start - 1).toUpper(), start);
                continue;
            }
            throw errorAt(sql, start, QStringLiteral("Variável de ligação sem nome"));
        }
        // Symbols, longest first.
        static const char *const symbols[] = {"||", "<>", "!=", "^=", "<=", ">=", "(", ")", ",", ".", ";",
                                              "+",  "-",  "*",  "/",  "=",  "<",  ">"};
        bool matched = false;
        // The first match wins: with "<" ahead of "<=", the latter would come out as two tokens. A
        // lone "|", "!" or "^" matches nothing and throws.
        for (const char *s : symbols) {
            const QLatin1String sym(s);
            if (QStringView(sql).mid(i).startsWith(sym)) {
                i += int(sym.size());
                push(Token::Kind::Symbol, QString(sym), start);
                matched = true;
                break;
            }
        }
        if (!matched)
            throw errorAt(sql, start, QStringLiteral("Caractere inesperado '%1'").arg(c));
    }
    // Added even for blank input, so the list is never empty.
    out.push_back(Token{Token::Kind::End, QString(), n, 0});
    return out;
}

} // namespace r20::sql
