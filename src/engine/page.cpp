/*
 * Measures the memory a page holds and turns its glyph runs back into text with boxes. placedTexts
 * walks the operations in drawing order, builds a glyph-to-character map the first time a style
 * appears, and reads each text's slice of the page's shared glyph array. texts keeps just the
 * strings.
 */
#include "engine/page.h"

#include <QHash>

namespace r20::engine {

// Uses capacity rather than size, so room reserved but not filled is counted too.
std::size_t Page::keptBytes() const
{
    return sizeof(Page) + ops.capacity() * sizeof(DrawOp) + glyphs.capacity() * sizeof(std::uint16_t)
         + glyphX.capacity() * sizeof(std::uint16_t);
}

namespace {

// Glyph back to character for the characters a report prints (Latin ranges,
// and the punctuation it uses beyond them: the mark of a cut value "…").
QHash<quint32, QChar> reverseMap(const QRawFont &font)
{
    QHash<quint32, QChar> map;
    auto add = [&](ushort c) {
        const QChar ch(c);
        quint32 g = 0;
        int n = 1;
        // Glyph 0 means the font lacks the character. When characters share a glyph, the first one
        // added wins.
        if (font.glyphIndexesForChars(&ch, 1, &g, &n) && n == 1 && g != 0 && !map.contains(g))
            map.insert(g, ch);
    };
    for (ushort c = 0x20; c < 0x250; ++c)
        add(c);
    static const ushort punctuation[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026};
    for (ushort c : punctuation)
        add(c);
    return map;
}

} // namespace

std::vector<Page::PlacedText> Page::placedTexts() const
{
    std::vector<PlacedText> out;
    if (!resources)
        return out;
    std::vector<QHash<quint32, QChar>> maps(resources->styles.size());
    // A separate flag, since a built map may be empty.
    std::vector<bool> built(resources->styles.size(), false);
    for (const DrawOp &op : ops) {
        if (op.kind != DrawOp::Text || op.style >= resources->styles.size())
            continue;
        const TextStyle &st = resources->styles[op.style];
        if (!built[op.style]) {
            maps[op.style] = reverseMap(st.rawFont);
            built[op.style] = true;
        }
        PlacedText t;
        t.style = op.style;
        t.text.reserve(op.count);
        // A glyph without an entry becomes U+FFFD, so unknown characters stay visible as gaps.
        for (std::uint32_t i = 0; i < op.count; ++i)
            t.text += maps[op.style].value(glyphs[op.first + i], QChar(0xfffd));
        // y is the baseline and grows downwards: baseline 20, ascent 4 and descent 1 give a top of
        // 16 and a height of 5.
        t.box = QRectF(op.x, op.y - st.ascentMm, op.width, st.ascentMm + st.descentMm);
        out.push_back(std::move(t));
    }
    return out;
}

QStringList Page::texts() const
{
    QStringList out;
    for (auto &t : placedTexts())
        out << t.text;
    return out;
}

} // namespace r20::engine
