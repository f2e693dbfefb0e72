/*
 * Runs pdftotext on a finished PDF, waits up to a minute for it and turns its standard output into
 * one laid-out string or a list of positioned words; a tool that cannot start gives an empty
 * result and no exception.
 */
#pragma once

// Reading a written PDF back with poppler's pdftotext: the text as laid out,
// and the words with their boxes in millimetres.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace r20::test {

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfWord {
    int page = 0; // from 1
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0; // mm from the paper's top-left corner
};

inline std::vector<PdfWord> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Page starts and words share one pattern so that matches come in document order, and the
    // number of page tags seen so far is then the page of the next word. A page tag leaves groups
    // 1 to 5 empty.
    static const QRegularExpression tag(QStringLiteral(
        R"RE(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)RE"));
    std::vector<PdfWord> words;
    int page = 0;
    // The boxes come in points, 72 to the inch, so 144 becomes 50.8 mm.
    constexpr double mm = 25.4 / 72.0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        words.push_back({page, text, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                         m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm});
    }
    return words;
}

} // namespace r20::test
