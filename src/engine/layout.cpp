/*
 * Turns a report's rows into finished pages. begin() opens the first page, then each step() feeds
 * one row to ReportRun until none is left; the run hands bands to PageSink, and layoutBand() turns
 * a band into a Block with coordinates of its own. Blocks wait in a KeepChain or a kept group's
 * capture until place() fits them, splits them or opens a new page, and emitBlock() copies them to
 * page positions. Sub-reports go through BlockSink into one Block. The text methods share
 * m_shaped, so each shape() call into it replaces the previous result.
 */
#include "engine/layout_p.h"

#include "engine/pipeline.h"

#include "core/error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace r20::engine {

namespace {

// Stands for "printed nothing": minus infinity never wins a std::max against a real bottom edge.
constexpr double kNone = -std::numeric_limits<double>::infinity();

QRgb rgbOf(const QColor &c)
{
    return c.rgba();
}

} // namespace

// ---------------------------------------------------------------- engine

// Bands are held back until the page end may no longer part what belongs
// together: a group header goes with the first row below it (a header never
// ends a page), and a group footer with the last row above it (a total never
// stands alone on a page).
class KeepChain {
public:
    using BandRole = ReportRun::BandRole;

    // Whether a band of `role` joins the chain; false when what the chain holds
    // must be placed first (a row or a header after a row or its footers).
    bool fits(BandRole role) const
    {
        // Headers may be followed by more headers or by one row; once a row or a footer is in,
        // only footers still join. Two rows therefore never share a chain.
        switch (role) {
        case BandRole::Header: return m_state == State::Empty || m_state == State::Headers;
        case BandRole::Detail: return m_state == State::Empty || m_state == State::Headers;
        case BandRole::Footer: return true;
        }
        return true;
    }
    void append(Block &&block, BandRole role)
    {
        const double top = out.height;
        switch (role) {
        case BandRole::Header:
            // Only the first header sets the start, so nested headers share one range that runs
            // down to the row.
            if (m_chainFrom < 0)
                m_chainFrom = top + lastUncutPart(block);
            m_state = State::Headers;
            break;
        case BandRole::Detail:
            m_lastRowTop = top;
            m_state = State::Row;
            break;
        case BandRole::Footer:
            m_state = State::Footers;
            break;
        }
        out.append(block, 0, top);
        out.height += block.height;
        if (role == BandRole::Detail && m_chainFrom >= 0) {
            // If the range starts at 0 and the headers are 10 high, a row of 5 closes it at 15.
            out.keeps.emplace_back(float(m_chainFrom), float(out.height));
            m_chainFrom = -1;
        } else if (role == BandRole::Footer && m_lastRowTop >= 0) {
            // Each footer adds a longer range from the same row: a row from 10 to 15 with two
            // footers of 4 gives 10 to 19, then 10 to 23.
            out.keeps.emplace_back(float(m_lastRowTop), float(out.height));
        }
    }
    bool isEmpty() const { return m_state == State::Empty; }
    // Hands the chain over and starts a new one.
    Block take()
    {
        // The positions count from the top of the block handed over, so they must be reset
        // together with it.
        m_state = State::Empty;
        m_chainFrom = -1;
        m_lastRowTop = -1;
        return std::exchange(out, Block{});
    }

    Block out;

private:
    enum class State { Empty, Headers, Row, Footers };
    State m_state = State::Empty;
    double m_chainFrom = -1;  // where the headers' last part begins
    double m_lastRowTop = -1; // the last row, which the footers keep with them
};

class LayoutEngine::PageSink : public ReportRun::Sink {
public:
    explicit PageSink(LayoutEngine &e) : m_e(e) {}
    void band(const Band &band, ReportRun::BandRole role, ReportRun &run) override
    {
        // The band is laid out at once, while its row is current, although it may be placed only
        // after the run has moved on.
        put(m_e.layoutBand(band, run, false), role);
    }
    void put(Block &&block, ReportRun::BandRole role)
    {
        // An empty block leaves the chain's state alone, so it cannot push out headers that still
        // wait for their row.
        if (block.isEmpty())
            return;
        // Inside a kept group the chain is bypassed, since the capture already holds everything
        // until the group ends.
        if (m_e.m_capture) {
            m_e.m_capture->append(block, 0, m_e.m_capture->height);
            m_e.m_capture->height += block.height;
            return;
        }
        if (!m_chain.fits(role))
            flush();
        if (m_chain.isEmpty())
            m_row = m_e.m_run->pipeline ? m_e.m_run->pipeline->currentRow() : -1;
        m_chain.append(std::move(block), role);
    }
    void groupBreakNewPage() override
    {
        // The held bands come before the break, so they are placed first. The test on the body
        // avoids a blank page when the break falls at a page top; within a captured group the
        // break has no effect.
        flush();
        if (!m_e.m_capture && !m_e.m_bodyEmpty)
            m_e.newPage(false);
    }
    void groupHeaderStarted(int level) override
    {
        // Only the outermost kept group opens a capture; a kept group inside it is simply
        // collected along. The chain is flushed first so that earlier bands stay above the group.
        if (!m_e.m_capture && m_e.m_report.groups()[std::size_t(level)]->keepTogether) {
            flush();
            m_e.m_capture = std::make_unique<Block>();
            m_e.m_captureLevel = level;
        }
    }
    void groupFooterEnded(int level) override
    {
        if (m_e.m_capture && level == m_e.m_captureLevel) {
            std::unique_ptr<Block> kept = std::move(m_e.m_capture);
            // One range over the full height marks the group as a single piece for place().
            kept->keeps.emplace_back(0.f, float(kept->height));
            m_e.m_captureLevel = -1;
            m_e.place(std::move(*kept));
        }
    }
    // Places what is held back. A page begun meanwhile shows, in its header,
    // the first row of what goes onto it, not the row the run has reached.
    void flush()
    {
        if (m_chain.isEmpty())
            return;
        DataPipeline *pipeline = m_e.m_run->pipeline;
        const int current = pipeline ? pipeline->currentRow() : -1;
        // If the chain began at row 7 and the run has reached row 8, the pipeline goes back to 7
        // while place() may open pages, and returns to 8 afterwards so that the run continues
        // where it was.
        if (pipeline && m_row >= 0 && m_row != current)
            pipeline->setCurrentRow(m_row);
        m_e.place(m_chain.take());
        if (pipeline && m_row >= 0 && m_row != current)
            pipeline->setCurrentRow(current);
    }

private:
    LayoutEngine &m_e;
    KeepChain m_chain;
    int m_row = -1; // the row current when the chain's first band was laid out
};

// Gathers a sub-report's bands one below the other.
class LayoutEngine::BlockSink : public ReportRun::Sink {
public:
    // Holds one start position per group level, overwritten each time a new group of that level
    // begins.
    BlockSink(LayoutEngine &e, const Report &r) : m_e(e), m_report(r), m_starts(r.groups().size(), 0.0) {}
    void band(const Band &band, ReportRun::BandRole role, ReportRun &run) override
    {
        Block block = m_e.layoutBand(band, run, false);
        if (block.isEmpty())
            return;
        if (!m_chain.fits(role))
            flushChain();
        m_chain.append(std::move(block), role);
    }
    // Positions count what the chain holds: it is appended below `out` as it is.
    void groupHeaderStarted(int level) override { m_starts[std::size_t(level)] = out.height + m_chain.out.height; }
    void groupFooterEnded(int level) override
    {
        if (m_report.groups()[std::size_t(level)]->keepTogether)
            out.keeps.emplace_back(float(m_starts[std::size_t(level)]), float(out.height + m_chain.out.height));
    }
    Block take()
    {
        // Without this the last row and its footers, still held in the chain, would be missing
        // from the sub-report.
        flushChain();
        return std::move(out);
    }

private:
    void flushChain()
    {
        if (m_chain.isEmpty())
            return;
        Block b = m_chain.take();
        out.append(b, 0, out.height);
        out.height += b.height;
    }

    LayoutEngine &m_e;
    Block out;
    KeepChain m_chain;
    const Report &m_report;
    std::vector<double> m_starts;
};

LayoutEngine::LayoutEngine(Report &report, const FormatSettings &settings)
    : m_report(report), m_resources(std::make_shared<PageResources>()), m_shaper(m_resources), m_format(settings)
{
}

LayoutEngine::~LayoutEngine() = default;

void LayoutEngine::begin()
{
    // Read once, so a run that passes midnight prints the same date throughout.
    m_today = QDate::currentDate();
    // The event runs before ReportRun is built from the report, so changes it makes to the report
    // are in place by then.
    if (m_report.beforePrint)
        m_report.beforePrint();
    m_run = std::make_unique<ReportRun>(m_report);
    m_sink = std::make_unique<PageSink>(*this);
    if (m_run->rows <= 0) {
        // No data: one blank page.
        auto page = std::make_unique<Page>();
        page->widthMm = m_report.pageSetup.pageWidth();
        page->heightMm = m_report.pageSetup.pageHeight();
        page->number = 1;
        // This page skips newPage() and finishPage(), so it carries neither header nor footer;
        // m_done then makes the first step() return false.
        page->resources = m_resources;
        m_pageNumber = 1;
        m_finished.push_back(std::move(page));
        m_done = true;
        m_noRows = true;
        return;
    }
    // The page header that newPage() lays out may print fields, so a row has to be current first.
    m_run->pipeline->setCurrentRow(0);
    newPage(false);
}

// Returns true while further calls are needed: three rows take three calls that return true and a
// fourth that closes the run and returns false. A single call may finish no page or several.
bool LayoutEngine::step()
{
    if (m_done)
        return false;
    if (m_row < m_run->rows) {
        m_run->row(m_row++, *m_sink);
        return true;
    }
    // finish() can still send bands to the sink, so the chain is flushed after it, and the page is
    // closed once everything has been placed.
    m_run->finish(*m_sink);
    m_sink->flush();
    if (m_capture) { // a kept group still open cannot happen after finish; place what is there
        std::unique_ptr<Block> kept = std::move(m_capture);
        place(std::move(*kept));
    }
    finishPage();
    m_done = true;
    return false;
}

std::vector<std::unique_ptr<Page>> LayoutEngine::takeFinishedPages()
{
    return std::exchange(m_finished, {});
}

// `continuation` is true when place() carries a block over to the next page; the first page and a
// group break pass false and reprint no group headers.
void LayoutEngine::newPage(bool continuation)
{
    // The old page's footer is laid out here, before m_pageNumber goes up, so it still prints its
    // own number.
    if (m_page)
        finishPage();
    const PageSetup &ps = m_report.pageSetup;
    m_page = std::make_unique<Page>();
    m_page->widthMm = ps.pageWidth();
    m_page->heightMm = ps.pageHeight();
    m_page->number = ++m_pageNumber;
    m_page->resources = m_resources;
    m_y = ps.marginTop;
    const Band &footer = m_report.pageFooter();
    // A page 297 high with a bottom margin of 10 and a visible footer of 8 leaves a body that ends
    // at 279.
    m_bodyBottom = ps.pageHeight() - ps.marginBottom - (footer.visible ? footer.height : 0.0);
    Block header = layoutBand(m_report.pageHeader(), *m_run, true);
    emitBlock(header, m_y);
    m_y += header.height;
    if (continuation) {
        const auto &groups = m_report.groups();
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (groups[j]->reprintHeader && m_run->headerOpen(int(j))) {
                // The header is laid out afresh, so its beforePrint event runs again for each
                // reprint.
                Block b = layoutBand(groups[j]->header, *m_run, false);
                emitBlock(b, m_y);
                m_y += b.height;
            }
        }
    }
    // Reprinted headers do not count as body. If they did, place() would see a used page and could
    // keep opening new ones for a block that fits on none.
    m_bodyEmpty = true;
}

// Hangs the footer from the bottom margin by its laid-out height and hands the page over. The move
// leaves m_page null, so a second call does nothing.
void LayoutEngine::finishPage()
{
    if (!m_page)
        return;
    const PageSetup &ps = m_report.pageSetup;
    Block footer = layoutBand(m_report.pageFooter(), *m_run, true);
    emitBlock(footer, ps.pageHeight() - ps.marginBottom - footer.height);
    m_page->ops.shrink_to_fit();
    m_page->glyphs.shrink_to_fit();
    m_page->glyphX.shrink_to_fit();
    m_finished.push_back(std::move(m_page));
}

void LayoutEngine::emitBlock(const Block &block, double top)
{
    Page &page = *m_page;
    // Block positions count from the left margin, which is added only here.
    const float dx = float(m_report.pageSetup.marginLeft);
    const float dy = float(top);
    for (const Block::Op &src : block.ops) {
        DrawOp d = src.op;
        d.x += dx;
        d.y += dy;
        if (d.kind == DrawOp::Text) {
            // For text, `first` points into the block's glyph arrays, which are appended to the
            // page's: with 200 glyphs already on the page it becomes 200. For other kinds it holds
            // a colour or an image index and stays as it is.
            d.first = std::uint32_t(page.glyphs.size());
            page.glyphs.insert(page.glyphs.end(), block.glyphs.begin() + src.op.first,
                               block.glyphs.begin() + src.op.first + src.op.count);
            page.glyphX.insert(page.glyphX.end(), block.glyphX.begin() + src.op.first,
                               block.glyphX.begin() + src.op.first + src.op.count);
        }
        page.ops.push_back(d);
    }
}

// Tries, in this order: the whole block, a cut found with `true`, a fresh page, a cut found with
// `false`, and overflow. Each new page starts the sequence again with what is left.
void LayoutEngine::place(Block &&input)
{
    Block block = std::move(input);
    for (;;) {
        const double avail = m_bodyBottom - m_y;
        if (block.height <= avail + kEps) {
            emitBlock(block, m_y);
            m_y += block.height;
            m_bodyEmpty = false;
            return;
        }
        double at = findSplit(block, avail, true);
        // With 30 left and a block of 50 that offers no cut, the block moves to a new page. This
        // needs a used body, because an empty page would gain no room and the loop would not end.
        if (at <= kEps && !m_bodyEmpty) {
            newPage(true);
            continue;
        }
        if (at <= kEps)
            at = findSplit(block, avail, false);
        if (at <= kEps) {
            // Taller than a whole page and nothing can be cut: let it overflow rather than loop.
            emitBlock(block, m_y);
            m_y += block.height;
            m_bodyEmpty = false;
            return;
        }
        // splitBlock() leaves the upper part in `block` and returns the remainder, so the upper
        // part can be emitted only after this call.
        Block rest = splitBlock(block, at);
        emitBlock(block, m_y);
        m_bodyEmpty = false;
        if (rest.ops.empty()) {
            m_y = m_bodyBottom; // only empty band space was left over
            return;
        }
        newPage(true);
        block = std::move(rest);
    }
}

// Lays a band out from its own top edge at 0. `generate` is set for the page header and footer,
// which have the extra beforeGenerate event.
Block LayoutEngine::layoutBand(const Band &band, ReportRun &run, bool generate)
{
    if (generate && band.beforeGenerate)
        band.beforeGenerate();
    // Runs before `visible` is read, so the event can hide or show the band; it also runs for a
    // band that is hidden.
    if (band.beforePrint)
        band.beforePrint();
    Block b;
    if (!band.visible)
        return b;
    const double bottom = layoutObjects(band, run, b, 0);
    // A dynamic band 5 high whose content reaches 12 becomes 12. A fixed one stays 5 and gets a
    // range over its whole height, so it is treated as one piece. Content that printed nothing
    // leaves the design height.
    b.height = band.dynamicHeight ? std::max(band.height, bottom) : band.height;
    if (!band.dynamicHeight && b.height > 0)
        b.keeps.emplace_back(0.f, float(b.height));
    // layoutObject() records reprints before the band's final height is known, so it is filled in
    // here.
    for (auto &r : b.reprints)
        r.bandBottom = float(b.height);
    return b;
}

// Walks all rows of the child in a run of its own and returns them as one block, which may be
// taller than a page; place() cuts it later as part of the parent band. Nested sub-reports come
// back here through layoutObject().
Block LayoutEngine::layoutSubReport(const Report &child)
{
    ReportRun run(child);
    if (!run.pipeline || run.rows <= 0)
        return {};
    BlockSink sink(*this, child);
    run.walk(sink);
    return sink.take();
}

double LayoutEngine::layoutObjects(const ObjectContainer &container, ReportRun &run, Block &block, double dy)
{
    const auto &objects = container.objects();
    const bool anyRelative = std::any_of(objects.begin(), objects.end(),
                                         [](const auto &o) { return !o->shiftRelativeTo.isEmpty(); });
    double bottom = kNone;
    if (!anyRelative) {
        for (const auto &o : objects)
            bottom = std::max(bottom, layoutObject(*o, run, block, dy));
        return bottom;
    }
    // Objects placed relative to another one are laid out after it; each gets
    // its own block so that the drawing order stays the design order.
    const std::size_t n = objects.size();
    std::vector<Block> parts(n);
    std::vector<double> laidBottom(n, kNone);
    std::vector<double> laidShift(n, dy);
    std::vector<bool> done(n, false);
    auto indexOf = [&](const QString &name) -> int {
        for (std::size_t i = 0; i < n; ++i) {
            if (objects[i]->name == name)
                return int(i);
        }
        return -1;
    };
    // An object waits until its anchor is laid out. With C below B below A, listed in the order C,
    // B, A, the first pass lays out A, the second B and the third C.
    for (std::size_t pass = 0; pass <= n; ++pass) {
        bool progress = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i])
                continue;
            const PrintObject &o = *objects[i];
            double shift = dy;
            if (!o.shiftRelativeTo.isEmpty()) {
                // Only objects of the same container are found; an unknown name, or the object's
                // own, leaves it at the plain shift `dy`.
                const int a = indexOf(o.shiftRelativeTo);
                if (a >= 0 && a != int(i)) {
                    if (!done[std::size_t(a)] && pass < n)
                        continue;
                    const PrintObject &anchor = *objects[std::size_t(a)];
                    const double designBottom = anchor.rect.top + anchor.rect.height;
                    // An anchor designed to end at 7 that grew to 15 gives a shift of 8, so an
                    // object designed at 8 prints at 16 and keeps its gap of 1. An empty
                    // sub-report ends at its own top, which gives a negative shift and closes the
                    // gap.
                    if (done[std::size_t(a)] && anchor.visible && laidBottom[std::size_t(a)] != kNone)
                        shift = laidBottom[std::size_t(a)] - designBottom;
                    else if (done[std::size_t(a)])
                        shift = laidShift[std::size_t(a)]; // a hidden link passes its own move on down the chain
                }
            }
            laidShift[i] = shift;
            laidBottom[i] = layoutObject(o, run, parts[i], shift);
            done[i] = true;
            progress = true;
        }
        if (!progress)
            break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The parts already contain their shifts, hence the zero offsets; appending by index
        // restores the design order.
        block.append(parts[i], 0, 0);
        bottom = std::max(bottom, laidBottom[i]);
    }
    return bottom;
}

QString LayoutEngine::objectText(const PrintObject &o, ReportRun &run)
{
    switch (o.kind) {
    case ObjectKind::Label:
        return o.caption;
    case ObjectKind::DataText:
    case ObjectKind::DataMemo: {
        const int f = run.fieldIndex(&o);
        // An object without a field, or a run without data, prints as empty text rather than
        // failing.
        if (f < 0 || !run.pipeline)
            return {};
        return m_format.value(run.pipeline->value(run.pipeline->currentRow(), f), o.displayFormat);
    }
    case ObjectKind::Sum:
        return m_format.number(run.sumValue(&o), o.displayFormat);
    case ObjectKind::SystemVariable:
        // Any variable kind other than the page number prints the run's date.
        if (o.variable == SystemVariableKind::PageNumber)
            return QString::number(m_pageNumber);
        return m_format.date(m_today);
    default:
        return {};
    }
}

// Emits the glyphs from `first` up to but not including `last`. m_shaped must still hold the text
// as shaped with `style`, since positions and glyph numbers are read from it.
void LayoutEngine::emitGlyphs(Block &block, int style, int first, int last, double x, double top)
{
    const TextStyle &ts = m_shaper.textStyle(style);
    const float x0 = m_shaped.x[std::size_t(first)];
    // No glyph starts after the last one, so the total width serves as the right edge there.
    const float x1 = last < int(m_shaped.glyphs.size()) ? m_shaped.x[std::size_t(last)] : m_shaped.width;
    Block::Op op;
    op.op.kind = DrawOp::Text;
    op.op.style = std::uint16_t(style);
    op.op.x = float(x);
    // Text is positioned by its baseline, while op.top and op.bottom below give the full height of
    // the line.
    op.op.y = float(top + ts.ascentMm);
    op.op.width = x1 - x0;
    op.op.first = std::uint32_t(block.glyphs.size());
    op.op.count = std::uint32_t(last - first);
    op.top = float(top);
    op.bottom = float(top + ts.ascentMm + ts.descentMm);
    for (int g = first; g < last; ++g) {
        block.glyphs.push_back(std::uint16_t(std::min<quint32>(m_shaped.glyphs[std::size_t(g)], 0xffff)));
        // Positions are stored relative to the first glyph in hundredths: 12.34 becomes 1234. The
        // clamp keeps them within 16 bits, so the largest is 655.35.
        block.glyphX.push_back(
            std::uint16_t(std::clamp(std::lround((m_shaped.x[std::size_t(g)] - x0) * 100.0f), 0L, 0xffffL)));
    }
    block.ops.push_back(op);
}

// Returns the bottom of wrapped text, or `top` when it stayed on one line or is empty; the caller
// takes the maximum with the design bottom, so `top` means no growth.
double LayoutEngine::emitText(Block &block, const QString &text, const PrintObject &o, double top)
{
    if (text.isEmpty())
        return top;
    const int style = m_shaper.style(o.font);
    m_shaper.shape(text, style, m_shaped);
    const TextStyle &ts = m_shaper.textStyle(style);
    const double lineHeight = ts.ascentMm + ts.descentMm;
    const int count = int(m_shaped.glyphs.size());
    const double width = m_shaped.width;
    const bool fixedBox = !o.autoSize && (o.kind == ObjectKind::DataText || o.kind == ObjectKind::Label);
    if (fixedBox) {
        if (width <= o.rect.width + kEps)
            emitGlyphs(block, style, 0, count, alignedX(o, width), top);
        else
            emitFitted(block, text, o, top);
        return top;
    }
    // A text that follows its width grows away from its alignment edge; where
    // that would take it past the band's edge it wraps at word boundaries inside
    // the room it has there, each line aligned on the same edge, and grows downwards.
    const double room = wrapWidth(o, m_report.pageSetup.printableWidth());
    auto place = [&](double w) { return alignedX(o, w); };
    // Without positive room there is nothing to wrap into, so the text stays on one line.
    if (width <= room + kEps || room <= 0) {
        emitGlyphs(block, style, 0, count, place(width), top);
        return top;
    }
    const auto lines = TextShaper::wrap(text, m_shaped, room);
    int lineNo = 0;
    for (const auto &[first, last] : lines) {
        const double lineTop = top + lineNo * lineHeight;
        ++lineNo;
        // An empty line emits nothing but has already been counted, so the lines below keep their
        // place.
        if (last <= first)
            continue;
        const float x1 = last < count ? m_shaped.x[std::size_t(last)] : m_shaped.width;
        emitGlyphs(block, style, first, last, place(x1 - m_shaped.x[std::size_t(first)]), lineTop);
    }
    // Three lines of height 4 starting at 10 return 22.
    return top + lineNo * lineHeight;
}

// For a box at 20 that is 30 wide and text 12 wide, this gives 38 for right, 29 for centre and 20
// for left. Text wider than the box starts left of it unless it is left-aligned.
double LayoutEngine::alignedX(const PrintObject &o, double width)
{
    if (o.align == Align::Right)
        return o.rect.left + o.rect.width - width;
    if (o.align == Align::Centre)
        return o.rect.left + (o.rect.width - width) / 2;
    return o.rect.left;
}

void LayoutEngine::emitFitted(Block &block, const QString &text, const PrintObject &o, double top)
{
    // A value wider than its box prints smaller, down to a floor, on the same
    // baseline and in the same box; a value that still does not fit is cut
    // and ends with a mark, so that no printed value loses its end unseen.
    const int style = m_shaper.style(o.font);
    // Taken from the original size and kept for the smaller ones, which have a smaller ascent;
    // otherwise the shrunken text would sit higher than its neighbours.
    const double baseline = top + m_shaper.textStyle(style).ascentMm;
    m_shaper.shape(text, style, m_shaped);
    // Sizes in steps of 1/20 pt, rounded down, so that a report keeps few
    // styles; widths do not scale quite linearly, so a size that still misses
    // by a hair gives way to the next step down.
    const double floorSize = std::ceil(o.font.pointSize * kSmallestTextScale * 20.0) / 20.0;
    // A 10 pt text 25 wide in a box of 20 starts at 8 pt. The lower bound on the width prevents a
    // division by zero.
    double size = std::floor(o.font.pointSize * o.rect.width / std::max<double>(m_shaped.width, kEps) * 20.0) / 20.0;
    int fitted = style;
    for (int attempt = 0; attempt < 4; ++attempt) {
        FontSpec smaller = o.font;
        smaller.pointSize = std::max(size, floorSize);
        fitted = m_shaper.style(smaller);
        m_shaper.shape(text, fitted, m_shaped);
        if (m_shaped.width <= o.rect.width + kEps) {
            emitGlyphs(block, fitted, 0, int(m_shaped.glyphs.size()), alignedX(o, m_shaped.width),
                       baseline - m_shaper.textStyle(fitted).ascentMm);
            return;
        }
        // At the floor a further step would shape the same size again, so the text goes on to be
        // cut.
        if (size <= floorSize)
            break;
        size -= 0.05;
    }
    emitCut(block, text, fitted, o, baseline - m_shaper.textStyle(fitted).ascentMm);
}

void LayoutEngine::emitCut(Block &block, const QString &text, int style, const PrintObject &o, double top)
{
    static const QString mark(QChar(0x2026)); // …
    m_shaper.shape(mark, style, m_shaped);
    const double markWidth = m_shaped.width;
    m_shaper.shape(text, style, m_shaped);
    const int count = int(m_shaped.glyphs.size());
    // The glyphs that leave room for the mark; kerning may still move the
    // cut text by a hair, so the fit is checked on the text as printed.
    int keep = 0;
    // Counts the glyphs that fit beside the mark: with glyphs 2 wide, a mark of 3 and a box of 11,
    // four are kept, because 8 + 3 still fits.
    while (keep < count && (keep + 1 < count ? m_shaped.x[std::size_t(keep + 1)] : m_shaped.width) + markWidth <= o.rect.width + kEps)
        ++keep;
    QString cut;
    for (;;) {
        // The cluster gives the character a glyph belongs to, so the cut is made in the text and
        // not between glyph numbers.
        const qsizetype chars = keep < count ? m_shaped.cluster[std::size_t(keep)] : text.size();
        cut = text.left(chars);
        // Trailing spaces go, so that the mark follows directly on the last word.
        while (!cut.isEmpty() && cut.back().isSpace())
            cut.chop(1);
        cut += mark;
        m_shaper.shape(cut, style, m_shaped);
        if (m_shaped.width <= o.rect.width + kEps || keep == 0)
            break;
        --keep;
        // m_shaped now holds the cut text, but the next round needs the clusters of the full text.
        m_shaper.shape(text, style, m_shaped);
    }
    // At keep == 0 the mark alone may be wider than the box; limiting the width keeps it from
    // starting left of the box.
    emitGlyphs(block, style, 0, int(m_shaped.glyphs.size()), alignedX(o, std::min<double>(m_shaped.width, o.rect.width)), top);
}

void LayoutEngine::emitMemo(Block &block, const QString &text, const PrintObject &o, double top, double &bottom)
{
    const int style = m_shaper.style(o.font);
    const TextStyle &ts = m_shaper.textStyle(style);
    const double lineHeight = ts.ascentMm + ts.descentMm;
    // A memo that does not stretch shows the lines that fit in its box (the
    // first one always); the last of them then ends with the mark.
    const double boxBottom = top + o.rect.height;
    int lineNo = 0;
    struct Shown {
        std::size_t ops = 0, glyphs = 0; // the block before the line
        qsizetype from = 0;              // its first character in `text`
        double top = 0;
    } shown;
    bool cut = false;
    QString para;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        para = text.mid(start, end < 0 ? -1 : end - start);
        // Text with CR LF line ends would otherwise keep the CR as a character of the line.
        if (para.endsWith(QLatin1Char('\r')))
            para.chop(1);
        m_shaper.shape(para, style, m_shaped);
        const auto lines = TextShaper::wrap(para, m_shaped, o.rect.width);
        for (const auto &[first, last] : lines) {
            const double lineTop = top + lineNo * lineHeight;
            // In a box of 10 with lines of 4, the third line would end at 12, so the second
            // becomes the last one shown.
            if (!o.stretch && lineNo > 0 && lineTop + lineHeight > boxBottom + kEps) {
                cut = true;
                break;
            }
            ++lineNo;
            // Saved before the line is emitted, so that it can be taken back if it turns out to be
            // the last. The cluster counts within the paragraph, so `start` is added to get a
            // position in `text`.
            shown = {block.ops.size(), block.glyphs.size(),
                     start + (first < int(m_shaped.cluster.size()) ? m_shaped.cluster[std::size_t(first)] : para.size()), lineTop};
            if (last <= first)
                continue; // an empty line keeps its place
            const float x0 = m_shaped.x[std::size_t(first)];
            const float x1 = last < int(m_shaped.glyphs.size()) ? m_shaped.x[std::size_t(last)] : m_shaped.width;
            emitGlyphs(block, style, first, last, alignedX(o, x1 - x0), lineTop);
        }
        if (cut || end < 0)
            break;
        start = end + 1;
    }
    if (cut) {
        // Takes the last shown line back and lays it out again from its first character with the
        // mark. Both glyph arrays grow in step, so one saved size serves both.
        block.ops.resize(shown.ops);
        block.glyphs.resize(shown.glyphs);
        block.glyphX.resize(shown.glyphs);
        emitCut(block, text.mid(shown.from), style, o, shown.top);
    }
    const double textBottom = top + lineNo * lineHeight;
    bottom = o.stretch ? std::max(boxBottom, textBottom) : boxBottom;
}

// Finds pictures already stored by their cache key, so a logo repeated on every row or page is
// kept once in the shared resources.
int LayoutEngine::imageIndex(const QImage &image)
{
    const qint64 key = image.cacheKey();
    for (const auto &k : m_imageKeys) {
        if (k.first == key)
            return k.second;
    }
    m_resources->images.push_back(image);
    const int index = int(m_resources->images.size() - 1);
    m_imageKeys.emplace_back(key, index);
    return index;
}

// Adds the object's operations to `block` and returns its lower edge in the block's coordinates,
// or kNone when hidden. An object growing past its design bottom is what makes a dynamic band or a
// stretching region grow.
double LayoutEngine::layoutObject(const PrintObject &o, ReportRun &run, Block &block, double dy)
{
    if (!o.visible)
        return kNone;
    const double top = o.rect.top + dy;
    const double designBottom = top + o.rect.height;
    const int firstOp = int(block.ops.size());
    double bottom = designBottom;
    switch (o.kind) {
    case ObjectKind::Label:
    case ObjectKind::DataText:
    case ObjectKind::Sum:
    case ObjectKind::SystemVariable:
        bottom = std::max(designBottom, emitText(block, objectText(o, run), o, top));
        break;
    case ObjectKind::DataMemo:
        emitMemo(block, objectText(o, run), o, top, bottom);
        break;
    case ObjectKind::Line: {
        Block::Op op;
        op.op.kind = DrawOp::Line;
        op.op.x = float(o.rect.left);
        op.op.y = float(top);
        op.op.width = float(o.rect.width);
        // The thickness comes from the line weight; the height of the object's rectangle only
        // counts towards the returned bottom.
        op.op.height = float(pointsToMm(o.lineWeight));
        op.op.first = rgbOf(Qt::black);
        op.top = float(top);
        op.bottom = float(top) + op.op.height;
        block.ops.push_back(op);
        break;
    }
    case ObjectKind::Shape: {
        Block::Op op;
        op.op.kind = DrawOp::Rect;
        op.op.x = float(o.rect.left);
        op.op.y = float(top);
        op.op.width = float(o.rect.width);
        op.op.height = float(o.rect.height);
        op.op.first = rgbOf(o.fillColor);
        op.top = float(top);
        op.bottom = float(designBottom);
        op.atomic = false;
        op.followParent = o.stretchWithParent;
        block.ops.push_back(op);
        break;
    }
    case ObjectKind::Image: {
        // Nothing is drawn, but the object keeps its design height. The check also protects the
        // divisions below from zero.
        if (o.picture.isNull() || o.rect.width <= 0 || o.rect.height <= 0)
            break;
        double w = o.rect.width, h = o.rect.height;
        if (o.scaling == ImageScaling::KeepAspect) {
            const double ar = double(o.picture.width()) / o.picture.height();
            // A square picture in a box of 40 by 20 has ratio 1 against 2, so the width shrinks to
            // 20 and the picture is centred with 10 free on either side.
            if (w / h > ar)
                w = h * ar;
            else
                h = w / ar;
        }
        Block::Op op;
        op.op.kind = DrawOp::Image;
        op.op.x = float(o.rect.left + (o.rect.width - w) / 2);
        op.op.y = float(top + (o.rect.height - h) / 2);
        op.op.width = float(w);
        op.op.height = float(h);
        op.op.first = std::uint32_t(imageIndex(o.picture));
        op.top = op.op.y;
        op.bottom = op.op.y + op.op.height;
        block.ops.push_back(op);
        break;
    }
    case ObjectKind::Region: {
        // Passes `dy` and not the region's top, because the children's positions count from the
        // same origin as the region's own.
        const double content = layoutObjects(o, run, block, dy);
        if (o.stretch && content != kNone)
            bottom = std::max(designBottom, content);
        // A region designed to end at 10 whose memo reaches 18 grows by 8, and the shapes that
        // follow it get 8 taller. A region that does not stretch has growth 0.
        const double growth = bottom - designBottom;
        for (int k = firstOp; k < int(block.ops.size()); ++k) {
            Block::Op &op = block.ops[std::size_t(k)];
            if (!op.followParent)
                continue;
            op.followParent = false; // a shape follows its own region only
            if (growth > kEps) {
                op.op.height += float(growth);
                op.bottom += float(growth);
            }
        }
        // A region of fixed size (column headings) is one piece: a page end
        // does not cut it where it fits on a page.
        if (!o.stretch && int(block.ops.size()) > firstOp)
            block.keeps.emplace_back(float(top), float(bottom));
        break;
    }
    case ObjectKind::SubReport: {
        const Report *child = o.subReport();
        Block sub = child ? layoutSubReport(*child) : Block{};
        if (sub.isEmpty()) {
            bottom = top; // prints nothing at all, and takes no room
            break;
        }
        block.append(sub, o.rect.left, top);
        // The printed height replaces the design height even when it is smaller, so objects placed
        // relative to a short sub-report move up.
        bottom = top + sub.height;
        break;
    }
    }
    // Marks each operation this object added, including those of a region's children, by its index
    // in the block. The zeros are placeholders; layoutBand() sets bandBottom later.
    if (o.reprintOnContinue) {
        for (int i = firstOp; i < int(block.ops.size()); ++i)
            block.reprints.push_back({i, 0.f, 0.f});
    }
    return bottom;
}

} // namespace r20::engine
