#include "sql/positional.h"

namespace r20::sql {

namespace {

bool isNameStart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Closing delimiter of an Oracle alternative quote q'<delim>...<delim>'.
QChar closingQuote(QChar open)
{
    switch (open.unicode()) {
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '(': return QLatin1Char(')');
    case '<': return QLatin1Char('>');
    default: return open;
    }
}

} // namespace

PositionalStatement toPositional(const QString &sql)
{
    PositionalStatement out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Copies sql[from, to) unchanged.
    auto copy = [&](qsizetype from, qsizetype to) { out.text += QStringView(sql).mid(from, to - from); };

    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        const qsizetype start = i;
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            copy(start, i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2; // an open comment runs to the end: the server reports it
            copy(start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) { // a doubled quote stands for one
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            copy(start, i);
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            i += 2; // a cast, not a parameter
            copy(start, i);
        } else if (c == QLatin1Char(':') && isNameStart(next)) {
            ++i;
            while (i < n && isNamePart(sql[i]))
                ++i;
            out.names << sql.mid(start + 1, i - start - 1).toUpper();
            out.text += QLatin1Char('?');
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            // A whole word at once, so that a letter q inside a name never opens a quote.
            while (i < n && isNamePart(sql[i]))
                ++i;
            const QStringView word = QStringView(sql).mid(start, i - start);
            const bool alternativeQuote = (word.compare(QLatin1String("q"), Qt::CaseInsensitive) == 0
                                           || word.compare(QLatin1String("nq"), Qt::CaseInsensitive) == 0)
                && i + 1 < n && sql[i] == QLatin1Char('\'');
            if (alternativeQuote) {
                // q'<d>...<d>': nothing inside, quotes included, ends the literal early.
                const QChar close = closingQuote(sql[i + 1]);
                i += 2;
                while (i < n && !(sql[i] == close && i + 1 < n && sql[i + 1] == QLatin1Char('\'')))
                    ++i;
                i = i < n ? i + 2 : n;
            }
            copy(start, i);
        } else {
            ++i;
            copy(start, i);
        }
    }
    return out;
}

} // namespace r20::sql
