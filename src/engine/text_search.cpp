/*
 * Searches by folding the needle and each placed text to the same key and testing whether one
 * contains the other, so both sides must go through searchKey().
 */
#include "engine/text_search.h"

#include "engine/document.h"
#include "engine/page.h"

namespace r20::engine {

QString searchKey(const QString &text)
{
    // Decomposing splits "é" into "e" and a combining mark, which the loop can then drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    bool blank = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // A blank is only noted here and written before the next visible character, so blanks at
        // the ends vanish: "  São  Paulo " gives "sao paulo".
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !key.isEmpty())
            key += QLatin1Char(' ');
        blank = false;
        key += c.toCaseFolded();
    }
    return key;
}

std::vector<TextHit> findText(const ReportDocument &document, const QString &needle)
{
    std::vector<TextHit> hits;
    const QString key = searchKey(needle);
    // Every string contains the empty one, so going on would report every text.
    if (key.isEmpty())
        return hits;
    for (int i = 0; i < document.pageCount(); ++i) {
        const Page *page = document.page(i);
        if (!page)
            continue;
        for (const Page::PlacedText &t : page->placedTexts()) {
            if (searchKey(t.text).contains(key))
                hits.push_back({i + 1, t.box, t.text});
        }
    }
    return hits;
}

} // namespace r20::engine
