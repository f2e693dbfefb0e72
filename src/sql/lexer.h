#pragma once

// Tokens of the Oracle SQL subset. Hand-written: comments vanish, strings and
// quoted identifiers keep their exact text, and "(+)" stays three tokens so
// that "X (+)" and "X ( + )" read alike.

#include <QString>

#include <vector>

namespace r20::sql {

struct Token {
    enum class Kind { Identifier, QuotedIdentifier, String, Number, Bind, Symbol, End };
    Kind kind = Kind::End;
    QString text; // Identifier: upper case; Quoted/String: unquoted content; Bind: name in upper case; Symbol: the symbol
    int position = 0; // 0-based character offset in the statement
    int length = 0;

    bool is(Kind k, QStringView t) const { return kind == k && text == t; }
    bool isSymbol(QStringView s) const { return kind == Kind::Symbol && text == s; }
    bool isKeyword(QStringView k) const { return kind == Kind::Identifier && text == k; }
};

// Splits the statement into tokens, the last one End. Throws SqlTranslateError
// for an unterminated string, quoted identifier or comment, and for a
// character outside the language.
std::vector<Token> tokenize(const QString &sql);

} // namespace r20::sql
