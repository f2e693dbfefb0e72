#pragma once

// The layout stage: a sink of the run over the main pipeline's rows
// (engine/report_run.h) that turns its bands into pages of draw operations. Resumable one row at a time, so the first
// pages are ready while the rest of the report is still to be laid out.

#include "engine/model.h"
#include "engine/page.h"
#include "engine/report_run.h"
#include "engine/text_p.h"
#include "engine/value_format.h"

#include "core/variant.h"

#include <QDate>

#include <algorithm>
#include <memory>
#include <vector>

namespace r20::engine {

class DataPipeline;

// Below this (millimetres) two positions are the same.
inline constexpr double kEps = 1e-4;
// A value wider than its fixed box prints smaller, but never below this share
// of its size: two thirds, small enough for the longest preservation name under
// its heading ("MATURADO A VÁCUO" needs 69 %), still legible at 7 pt.
inline constexpr double kSmallestTextScale = 2.0 / 3.0;

// Laid-out content not yet placed on a page: y from the block's top, x from
// its band's left edge. Texts, lines and images are atomic (never split by a
// page end); rectangles may be cut in two.
struct Block {
    struct Op {
        DrawOp op;
        float top = 0;
        float bottom = 0;
        bool atomic = true;
        bool followParent = false; // shape whose bottom follows its region's
    };
    struct Reprint {
        int op;
        float bandTop;
        float bandBottom;
    };
    std::vector<Op> ops;
    std::vector<std::uint16_t> glyphs;
    std::vector<std::uint16_t> glyphX;
    std::vector<std::pair<float, float>> keeps; // ranges to keep on one page when they fit
    std::vector<Reprint> reprints;
    double height = 0;

    bool isEmpty() const { return ops.empty() && height <= 0; }
    void append(const Block &other, double dx, double dy);
};

// Where a split may fall: the largest y <= avail that cuts no atomic op (and,
// when honourKeeps, no keep range); 0 when none.
double findSplit(const Block &block, double avail, bool honourKeeps);
// Where the block's last part that no page end may cut begins (its last line,
// or the last range kept together); 0 when it holds nothing.
double lastUncutPart(const Block &block);
// Moves everything at or below `at` into the returned block (shifted up);
// rectangles across `at` are cut, reprinted ops are copied to the continuation.
Block splitBlock(Block &block, double at);

class LayoutEngine;

// The width a text that follows its length may take before it wraps: from its
// alignment edge to the band's edge (both ways, evenly, when centred).
inline double wrapWidth(const PrintObject &o, double bandWidth)
{
    if (o.align == Align::Left)
        return bandWidth - o.rect.left;
    if (o.align == Align::Right)
        return o.rect.left + o.rect.width;
    const double centre = o.rect.left + o.rect.width / 2;
    return 2 * std::min(centre, bandWidth - centre);
}

class LayoutEngine {
public:
    // The settings format every value the run prints; the engine reads no
    // process-wide settings.
    LayoutEngine(Report &report, const FormatSettings &settings);
    ~LayoutEngine();

    // Calls the report's before-print and prepares the pass. Throws r20::Error.
    void begin();
    // Lays out one more row (or the end of the report); false once complete.
    bool step();
    bool isDone() const noexcept { return m_done; }
    // The run found no row: its one page is blank.
    bool hasNoRows() const noexcept { return m_noRows; }
    std::vector<std::unique_ptr<Page>> takeFinishedPages();
    int pageInProgress() const { return m_page ? m_pageNumber : 0; }

    // Band layout, shared with sub-reports. `generate` raises the band's
    // before-generate first (the run raises it for the bands it walks).
    Block layoutBand(const Band &band, ReportRun &run, bool generate);
    Block layoutSubReport(const Report &child);
    int pageNumber() const noexcept { return m_pageNumber; }
    TextShaper &shaper() { return m_shaper; }

private:
    class PageSink;
    class BlockSink;
    friend class PageSink;

    double layoutObjects(const ObjectContainer &container, ReportRun &run, Block &block, double dy);
    double layoutObject(const PrintObject &o, ReportRun &run, Block &block, double dy);
    // Returns the bottom of the last line when the text wrapped, else its top.
    double emitText(Block &block, const QString &text, const PrintObject &o, double top);
    void emitGlyphs(Block &block, int style, int first, int last, double x, double top);
    void emitMemo(Block &block, const QString &text, const PrintObject &o, double top, double &bottom);
    // A text too wide for its fixed box: smaller down to kSmallestTextScale, then cut with a mark.
    void emitFitted(Block &block, const QString &text, const PrintObject &o, double top);
    // `text` in `style` cut to the object's width, ending with "…"; `top` is the line's top.
    void emitCut(Block &block, const QString &text, int style, const PrintObject &o, double top);
    static double alignedX(const PrintObject &o, double width);
    QString objectText(const PrintObject &o, ReportRun &run);
    int imageIndex(const QImage &image);

    void newPage(bool continuation);
    void finishPage();
    void place(Block &&block);
    void emitBlock(const Block &block, double top);

    Report &m_report;
    std::shared_ptr<PageResources> m_resources;
    TextShaper m_shaper;
    std::unique_ptr<ReportRun> m_run;
    std::unique_ptr<PageSink> m_sink;
    std::unique_ptr<Page> m_page;
    std::vector<std::unique_ptr<Page>> m_finished;
    std::vector<std::pair<qint64, int>> m_imageKeys;
    ShapedText m_shaped;
    ValueFormatter m_format;
    QDate m_today;
    int m_row = 0;
    int m_pageNumber = 0;
    double m_y = 0;
    double m_bodyBottom = 0;
    bool m_bodyEmpty = true;
    bool m_done = false;
    bool m_noRows = false;
    int m_captureLevel = -1; // a group kept together is gathered here first
    std::unique_ptr<Block> m_capture;
};

} // namespace r20::engine
