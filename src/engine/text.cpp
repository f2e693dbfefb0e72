/*
 * Turns a font request and a string into glyphs placed in millimetres, then cuts them into lines.
 * A font goes through style() first, which checks it, scales it and stores it in the shared
 * PageResources; the index it returns is what shape() and lineHeight() take. shape() fills a
 * buffer the caller can reuse, and wrap() works from that buffer, looking back into the text only
 * to find spaces. Styles are only ever appended here, so an index stays good while the resources
 * live.
 */
#include "engine/text_p.h"

#include "core/error.h"

#include <QFont>
#include <QFontInfo>
#include <QPointF>

namespace r20::engine {

namespace {

// Both the check in resolvedFamily() and the load in style() build their font here, so they ask
// for the same thing. Qt rejects a point size of zero or less, hence the fallback to 1.
QFont qfontFor(const FontSpec &font)
{
    QFont f(font.family);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setPointSizeF(font.pointSize > 0 ? font.pointSize : 1.0);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// Families accepted in place of the one asked for: same metrics, so a layout
// made for one prints the same with the other.
bool isMetricSubstitute(const QString &asked, const QString &got)
{
    static const struct {
        const char *asked;
        const char *got;
    } table[] = {
        {"Arial", "Liberation Sans"},       {"Arial", "Arimo"},
        {"Helvetica", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
        {"Times New Roman", "Tinos"},       {"Courier New", "Liberation Mono"},
        {"Courier New", "Cousine"},         {"MS Sans Serif", "Liberation Sans"},
    };
    // Both names must match in the same row, and only in this direction: Arimo may stand in for
    // Arial, but Arial is not accepted for a request for Arimo.
    for (const auto &row : table) {
        if (asked.compare(QLatin1String(row.asked), Qt::CaseInsensitive) == 0
            && got.compare(QLatin1String(row.got), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString resolvedFamily(const FontSpec &font)
{
    // QFontInfo reports the family actually matched; QFont::family() would just repeat the
    // request.
    return QFontInfo(qfontFor(font)).family();
}

bool fontResolves(const FontSpec &font)
{
    const QString got = resolvedFamily(font);
    return got.compare(font.family, Qt::CaseInsensitive) == 0 || isMetricSubstitute(font.family, got);
}

TextShaper::TextShaper(std::shared_ptr<PageResources> resources) : m_resources(std::move(resources)) {}

int TextShaper::style(const FontSpec &font)
{
    auto &styles = m_resources->styles;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (styles[i].font == font)
            return int(i);
    }
    // Checked before anything is stored, so a font that fails leaves the style list as it was.
    if (!fontResolves(font))
        throw Error(QStringLiteral("A fonte \"%1\" não está instalada (encontrada: \"%2\").")
                        .arg(font.family, resolvedFamily(font)));
    TextStyle s;
    s.font = font;
    s.rawFont = QRawFont::fromFont(qfontFor(font));
    if (!s.rawFont.isValid())
        throw Error(QStringLiteral("A fonte \"%1\" não pôde ser carregada.").arg(font.family));
    // The pixel size is given in millimetres, which makes every metric of the raw font come out in
    // millimetres: 10 pt becomes 3.53.
    s.rawFont.setPixelSize(pointsToMm(font.pointSize > 0 ? font.pointSize : 1.0));
    s.ascentMm = s.rawFont.ascent();
    s.descentMm = s.rawFont.descent();
    // The highest index handed out is 65534, so an index fits in 16 bits.
    if (styles.size() >= 0xffff)
        throw Error(QStringLiteral("Estilos de texto demais no relatório."));
    // Growing the vector can move its elements: a reference from textStyle() must not be held
    // across a call that adds a style.
    styles.push_back(std::move(s));
    return int(styles.size() - 1);
}

double TextShaper::lineHeight(int style) const
{
    const TextStyle &s = textStyle(style);
    return s.ascentMm + s.descentMm;
}

void TextShaper::shape(const QString &text, int style, ShapedText &out) const
{
    const TextStyle &s = textStyle(style);
    const int n = int(text.size());
    out.glyphs.resize(std::size_t(n));
    out.x.resize(std::size_t(n));
    out.cluster.resize(std::size_t(n));
    out.width = 0;
    if (n == 0)
        return;
    // The text is copied only if it holds a control character. Each one is replaced by one space,
    // so QChar positions, and with them the clusters, still match the caller's text.
    QString clean;
    const QString *src = &text;
    for (const QChar c : text) {
        if (c.unicode() < 0x20) {
            clean = text;
            for (QChar &d : clean) {
                if (d.unicode() < 0x20)
                    d = QLatin1Char(' ');
            }
            src = &clean;
            break;
        }
    }
    // Goes in as the room available, one glyph per QChar at most, and comes back as the number of
    // glyphs written.
    int count = n;
    s.rawFont.glyphIndexesForChars(src->constData(), n, out.glyphs.data(), &count);
    out.glyphs.resize(std::size_t(count));
    m_scratchAdvances.resize(std::size_t(count));
    s.rawFont.advancesForGlyphIndexes(out.glyphs.data(), m_scratchAdvances.data(), count,
                                      QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
    out.x.resize(std::size_t(count));
    out.cluster.resize(std::size_t(count));
    float pos = 0;
    int ch = 0;
    for (int g = 0; g < count; ++g) {
        out.x[std::size_t(g)] = pos;
        out.cluster[std::size_t(g)] = ch;
        pos += float(m_scratchAdvances[std::size_t(g)].x());
        // A surrogate pair is two QChars but one glyph: a letter, a pair and a letter get clusters
        // 0, 1 and 3.
        ch += (ch + 1 < n && src->at(ch).isHighSurrogate() && src->at(ch + 1).isLowSurrogate()) ? 2 : 1;
    }
    out.width = pos;
}

std::vector<std::pair<int, int>> TextShaper::wrap(const QString &text, const ShapedText &shaped, double width)
{
    std::vector<std::pair<int, int>> lines;
    const int count = int(shaped.glyphs.size());
    auto advanceEnd = [&](int g) { return g + 1 < count ? shaped.x[std::size_t(g + 1)] : shaped.width; };
    auto isSpace = [&](int g) { return text.at(shaped.cluster[std::size_t(g)]) == QLatin1Char(' '); };
    // The small slack keeps float rounding from wrapping a text that is exactly as wide as the
    // box.
    const float limit = float(width) + 0.001f;
    int start = 0;
    while (start < count) {
        // Leading spaces of a wrapped line are dropped, as a word processor does.
        if (!lines.empty()) {
            while (start < count && isSpace(start))
                ++start;
            if (start >= count)
                break;
        }
        const float origin = shaped.x[std::size_t(start)];
        int lastBreak = -1; // first glyph after the last space run
        int lastFitEnd = start;
        int g = start;
        for (; g < count; ++g) {
            // Spaces are never measured against the limit, so they may hang over the edge; they
            // are trimmed from the range later.
            if (isSpace(g)) {
                // The line may end before this space, whatever its width.
                lastBreak = g;
                while (g + 1 < count && isSpace(g + 1))
                    ++g;
                lastBreak = g + 1;
                continue;
            }
            // With 2 mm glyphs and a 10 mm box, "ab cdef" stops at "e", which would end at 12. The
            // last break is glyph 3, so the lines are [0, 2) and [3, 7).
            if (advanceEnd(g) - origin > limit) {
                break;
            }
            lastFitEnd = g + 1;
        }
        if (g >= count) {
            int end = count;
            while (end > start && isSpace(end - 1))
                --end;
            lines.emplace_back(start, end);
            break;
        }
        if (lastBreak > start) {
            int end = lastBreak;
            while (end > start && isSpace(end - 1))
                --end;
            lines.emplace_back(start, end);
            start = lastBreak;
        } else {
            // One word wider than the box: break it where it stops fitting (at least one glyph).
            const int end = std::max(lastFitEnd, start + 1);
            lines.emplace_back(start, end);
            start = end;
        }
    }
    // An empty text still counts as one empty line.
    if (lines.empty())
        lines.emplace_back(0, 0);
    return lines;
}

} // namespace r20::engine
