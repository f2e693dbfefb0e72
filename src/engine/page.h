#pragma once

// Laid-out pages: draw operations in millimetres from the top-left corner of
// the paper. Text is shaped once during layout and kept as glyph runs, so a
// page renders without measuring anything again.

#include "engine/model.h"

#include <QImage>
#include <QRectF>
#include <QRawFont>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

namespace r20::engine {

// One font of the run, with the raw font used to shape its texts. Glyph
// advances of `rawFont` are in millimetres (its pixel size is the font size in mm).
struct TextStyle {
    FontSpec font;
    QRawFont rawFont;
    double ascentMm = 0;
    double descentMm = 0;
};

// What the pages of one run share: the text styles and the pictures.
struct PageResources {
    std::vector<TextStyle> styles;
    std::vector<QImage> images;
};

struct DrawOp {
    enum Kind : std::uint8_t { Text, Rect, Line, Image };
    Kind kind = Text;
    std::uint16_t style = 0;   // Text: index into PageResources::styles
    float x = 0, y = 0;        // Text: baseline origin; others: top-left corner
    float width = 0;           // Text: advance width
    float height = 0;          // Line: pen width in mm
    std::uint32_t first = 0;   // Text: first glyph; Rect and Line: colour (QRgb); Image: image index
    std::uint32_t count = 0;   // Text: glyph count
};

class Page {
public:
    double widthMm = 210;
    double heightMm = 297;
    int number = 1; // from 1 within the whole report

    std::vector<DrawOp> ops;
    // Glyphs of every text of the page: index and x offset from the run's origin in 1/100 mm.
    std::vector<std::uint16_t> glyphs;
    std::vector<std::uint16_t> glyphX;
    std::shared_ptr<const PageResources> resources;

    // Bytes kept for this page (ops and glyphs, not the shared resources).
    std::size_t keptBytes() const;
    struct PlacedText {
        QString text;
        QRectF box; // mm: left, top of the line, advance width, line height
        int style = 0;
    };
    // The texts of the page in drawing order, rebuilt from the glyphs (Latin
    // scripts; for tests and text search).
    std::vector<PlacedText> placedTexts() const;
    QStringList texts() const;
};

} // namespace r20::engine
