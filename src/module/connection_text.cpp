/*
 * Splits the text into name and value pairs kept in their original order, which the lookups scan
 * from the start, so the first of several equal names wins.
 */
#include "module/connection_text.h"

#include "session/ansi_codepage.h"

#include <QRegularExpression>

namespace r20::module {

ConnectionText ConnectionText::parse(const QString &text)
{
    // CR LF is tried first, so the pair counts as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    ConnectionText result;
    for (const QString &line : text.split(lineBreak)) {
        // "A=B=C" gives the name "A" and the value "B=C".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        result.m_lines.emplace_back(line.left(eq), line.mid(eq + 1));
    }
    return result;
}

ConnectionText ConnectionText::fromAnsi(const QByteArray &bytes) { return parse(session::fromAnsi(bytes)); }

QString ConnectionText::value(const QString &name) const
{
    for (const auto &[n, v] : m_lines)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool ConnectionText::contains(const QString &name) const
{
    for (const auto &line : m_lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace r20::module
