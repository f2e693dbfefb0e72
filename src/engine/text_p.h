#pragma once

// Shaping of the engine's texts: one font lookup per style, glyph indexes and
// kerned design advances in millimetres. Latin text needs no more than that,
// and it is what lets a page keep its glyphs instead of its strings.

#include "engine/page.h"

#include <QString>

#include <memory>
#include <vector>

namespace r20::engine {

struct ShapedText {
    std::vector<quint32> glyphs;
    std::vector<float> x; // origin of each glyph, mm from the text's start
    std::vector<int> cluster; // index of the first QChar of each glyph
    float width = 0;
};

class TextShaper {
public:
    explicit TextShaper(std::shared_ptr<PageResources> resources);

    // Index of the style for a font, created on first use. Throws r20::Error when the font does not resolve.
    int style(const FontSpec &font);
    const TextStyle &textStyle(int style) const { return m_resources->styles[std::size_t(style)]; }
    double lineHeight(int style) const; // mm

    // Shapes one line of text (control characters print as spaces).
    void shape(const QString &text, int style, ShapedText &out) const;

    // Splits a shaped paragraph into lines no wider than `width`, breaking after
    // spaces; a word wider than the line is broken between its characters.
    // Returns [first, last) glyph ranges with trailing spaces left out.
    static std::vector<std::pair<int, int>> wrap(const QString &text, const ShapedText &shaped, double width);

    std::shared_ptr<PageResources> resources() const { return m_resources; }

private:
    std::shared_ptr<PageResources> m_resources;
    mutable std::vector<quint32> m_scratchGlyphs;
    mutable std::vector<QPointF> m_scratchAdvances;
};

// The family a font request resolves to, and whether that counts as the font
// (the family itself or a metric-compatible substitute).
QString resolvedFamily(const FontSpec &font);
bool fontResolves(const FontSpec &font);
// Points to millimetres.
constexpr double pointsToMm(double points) { return points * 25.4 / 72.0; }

} // namespace r20::engine
