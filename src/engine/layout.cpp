#include "engine/layout_p.h"

#include "engine/pipeline.h"

#include "core/error.h"
#include "core/format_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <limits>

namespace r20::engine {

namespace {

constexpr double kEps = 1e-4;
constexpr double kNone = -std::numeric_limits<double>::infinity();

QRgb rgbOf(const QColor &c)
{
    return c.rgba();
}

// The pieces of a display format that matter here: decimals, grouping, and the
// literal text around the number in the positive and negative sections.
struct NumberFormat {
    int decimals = 0;
    bool grouped = false;
    QString prefix, suffix, negPrefix = QStringLiteral("-"), negSuffix;
};

void parseSection(const QString &s, int &decimals, bool &grouped, QString &prefix, QString &suffix)
{
    decimals = 0;
    grouped = false;
    prefix.clear();
    suffix.clear();
    int first = -1, last = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        prefix = s;
        return;
    }
    prefix = s.left(first);
    suffix = s.mid(last + 1);
    const QString core = s.mid(first, last - first + 1);
    grouped = core.contains(QLatin1Char(','));
    const int dot = int(core.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        for (int i = dot + 1; i < core.size(); ++i) {
            if (core.at(i) == QLatin1Char('0') || core.at(i) == QLatin1Char('#'))
                ++decimals;
        }
    }
}

NumberFormat parseFormat(const QString &format)
{
    NumberFormat f;
    const QStringList sections = format.split(QLatin1Char(';'));
    parseSection(sections.value(0), f.decimals, f.grouped, f.prefix, f.suffix);
    if (sections.size() > 1) {
        int d;
        bool g;
        parseSection(sections.at(1), d, g, f.negPrefix, f.negSuffix);
    } else {
        f.negPrefix = QStringLiteral("-") + f.prefix;
        f.negSuffix = f.suffix;
    }
    return f;
}

QString groupedNumber(double value, int decimals, bool grouped)
{
    const FormatSettings &fs = FormatSettings::current();
    char buf[64];
    int len = 0;
    static const double pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scaled = decimals >= 0 && decimals <= 9 ? std::fabs(value) * pow10[decimals] : 1e300;
    if (scaled < 9e15) {
        // Halves round away from zero, as printed reports have always done.
        auto n = static_cast<unsigned long long>(std::llround(scaled));
        char digits[32];
        int nd = 0;
        do {
            digits[nd++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (nd <= decimals)
            digits[nd++] = '0';
        for (int i = nd - 1; i >= 0; --i) {
            buf[len++] = digits[i];
            if (i == decimals && decimals > 0)
                buf[len++] = '.';
        }
    } else {
        len = std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
        if (len <= 0 || len >= int(sizeof buf))
            return QString::number(value);
    }
    const char *dot = static_cast<const char *>(std::memchr(buf, '.', std::size_t(len)));
    const int intLen = dot ? int(dot - buf) : len;
    QString out;
    out.reserve(len + intLen / 3 + 1);
    for (int i = 0; i < intLen; ++i) {
        if (grouped && i > 0 && (intLen - i) % 3 == 0)
            out += fs.thousandSeparator;
        out += QLatin1Char(buf[i]);
    }
    if (dot) {
        out += fs.decimalSeparator;
        out += QLatin1String(dot + 1, len - intLen - 1);
    }
    return out;
}

bool isZeroText(const QString &digits)
{
    for (const QChar c : digits) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QString formatNumber(double value, const QString &displayFormat)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (displayFormat.isEmpty()) {
        QString s = QString::number(value, 'g', 15);
        s.replace(QLatin1Char('.'), FormatSettings::current().decimalSeparator);
        return s;
    }
    // Formats repeat endlessly within a run; keep the last one parsed.
    thread_local QString lastFormat;
    thread_local NumberFormat lastParsed;
    if (displayFormat != lastFormat) {
        lastParsed = parseFormat(displayFormat);
        lastFormat = displayFormat;
    }
    const NumberFormat &f = lastParsed;
    const QString digits = groupedNumber(value, f.decimals, f.grouped);
    // A value that rounds to zero prints without its minus sign.
    if (value < 0 && !isZeroText(digits))
        return f.negPrefix + digits + f.negSuffix;
    return f.prefix + digits + f.suffix;
}

QString formatValue(const Variant &value, const QString &displayFormat)
{
    if (value.isNull())
        return {};
    if (value.type() == VariantType::Date)
        return FormatSettings::current().formatDate(value.toDateTime().date());
    if (value.isNumeric()) {
        if (!displayFormat.isEmpty() || !value.isIntegral())
            return formatNumber(value.toDouble(), displayFormat);
        return QString::number(value.toInt64());
    }
    return value.toString();
}

// ---------------------------------------------------------------- blocks

void Block::append(const Block &other, double dx, double dy)
{
    const int base = int(ops.size());
    ops.reserve(ops.size() + other.ops.size());
    for (const Op &src : other.ops) {
        Op op = src;
        op.op.x += float(dx);
        op.op.y += float(dy);
        op.top += float(dy);
        op.bottom += float(dy);
        if (op.op.kind == DrawOp::Text) {
            const auto first = glyphs.size();
            glyphs.insert(glyphs.end(), other.glyphs.begin() + src.op.first,
                          other.glyphs.begin() + src.op.first + src.op.count);
            glyphX.insert(glyphX.end(), other.glyphX.begin() + src.op.first,
                          other.glyphX.begin() + src.op.first + src.op.count);
            op.op.first = std::uint32_t(first);
        }
        ops.push_back(op);
    }
    for (const auto &k : other.keeps)
        keeps.emplace_back(k.first + float(dy), k.second + float(dy));
    for (const auto &r : other.reprints)
        reprints.push_back({r.op + base, r.bandTop + float(dy), r.bandBottom + float(dy)});
}

double findSplit(const Block &block, double avail, bool honourKeeps)
{
    std::vector<std::pair<float, float>> iv;
    iv.reserve(block.ops.size() + block.keeps.size());
    for (const auto &op : block.ops) {
        if (op.atomic && op.bottom > op.top)
            iv.emplace_back(op.top, op.bottom);
    }
    if (honourKeeps) {
        for (const auto &k : block.keeps) {
            if (k.second > k.first)
                iv.push_back(k);
        }
    }
    std::sort(iv.begin(), iv.end());
    double best = 0;
    std::size_t i = 0;
    while (i < iv.size()) {
        double a = iv[i].first, b = iv[i].second;
        ++i;
        while (i < iv.size() && iv[i].first < b - kEps) {
            b = std::max<double>(b, iv[i].second);
            ++i;
        }
        if (b <= avail + kEps) {
            best = b;
            continue;
        }
        if (a <= avail + kEps)
            best = std::max(best, a);
        return best;
    }
    return avail;
}

Block splitBlock(Block &block, double at)
{
    Block rest;
    rest.height = std::max(0.0, block.height - at);
    std::vector<Block::Op> first;
    std::vector<int> newIndex(block.ops.size(), -1); // index in `first`
    auto moveToRest = [&](Block::Op op, double shift, const Block &src) {
        op.op.y -= float(shift);
        op.top -= float(shift);
        op.bottom -= float(shift);
        if (op.op.kind == DrawOp::Text) {
            const auto g = rest.glyphs.size();
            rest.glyphs.insert(rest.glyphs.end(), src.glyphs.begin() + op.op.first,
                               src.glyphs.begin() + op.op.first + op.op.count);
            rest.glyphX.insert(rest.glyphX.end(), src.glyphX.begin() + op.op.first,
                               src.glyphX.begin() + op.op.first + op.op.count);
            op.op.first = std::uint32_t(g);
        }
        rest.ops.push_back(op);
        return int(rest.ops.size() - 1);
    };
    std::vector<int> restIndex(block.ops.size(), -1);
    for (std::size_t i = 0; i < block.ops.size(); ++i) {
        Block::Op op = block.ops[i];
        if (op.top < at - kEps) {
            if (!op.atomic && op.bottom > at + kEps) {
                Block::Op tail = op;
                op.bottom = float(at);
                op.op.height = float(at) - op.op.y;
                tail.op.y = float(at);
                tail.top = float(at);
                tail.op.height = tail.bottom - float(at);
                restIndex[i] = moveToRest(tail, at, block);
            }
            newIndex[i] = int(first.size());
            first.push_back(op);
        } else {
            restIndex[i] = moveToRest(op, at, block);
        }
    }
    for (const auto &r : block.reprints) {
        const auto idx = std::size_t(r.op);
        if (r.bandBottom <= at + kEps)
            continue;
        if (newIndex[idx] >= 0 && r.bandTop < at - kEps) {
            // The band continues below the split: print the op again at its place in the band.
            const int copy = moveToRest(block.ops[idx], r.bandTop, block);
            rest.ops[std::size_t(copy)].op.y -= float(at - r.bandTop);
            rest.ops[std::size_t(copy)].top -= float(at - r.bandTop);
            rest.ops[std::size_t(copy)].bottom -= float(at - r.bandTop);
            rest.reprints.push_back({copy, 0.f, r.bandBottom - float(at)});
        } else if (restIndex[idx] >= 0) {
            rest.reprints.push_back({restIndex[idx], r.bandTop - float(at), r.bandBottom - float(at)});
        }
    }
    for (const auto &k : block.keeps) {
        if (k.second > at + kEps)
            rest.keeps.emplace_back(std::max(0.f, k.first - float(at)), k.second - float(at));
    }
    block.ops = std::move(first);
    block.height = at;
    block.keeps.clear();
    block.reprints.clear();
    return rest;
}

// ---------------------------------------------------------------- runs

ReportRun::ReportRun(LayoutEngine &engine, const Report &r) : report(r), m_engine(engine)
{
    pipeline = report.pipeline();
    if (!report.pipelineName.isEmpty() && !pipeline)
        throw Error(QStringLiteral("Pipeline de dados não encontrado: %1").arg(report.pipelineName));
    rows = pipeline ? pipeline->rowCount() : 0;
    for (const auto &g : report.groups()) {
        const int f = pipeline ? pipeline->fieldIndex(g->breakField) : -1;
        if (pipeline && f < 0)
            throw Error(QStringLiteral("Campo de quebra do grupo %1 não encontrado: %2").arg(g->name, g->breakField));
        m_breakFields.push_back(f);
    }
    m_headerOpen.assign(report.groups().size(), false);
    for (Band *b : report.bands())
        collectSums(*b);
}

void ReportRun::collectSums(const ObjectContainer &c)
{
    for (const auto &o : c.objects()) {
        if (o->kind == ObjectKind::Sum) {
            int level = -1;
            const auto &groups = report.groups();
            for (std::size_t j = 0; j < groups.size(); ++j) {
                if (!o->resetGroup.isEmpty() && groups[j]->name == o->resetGroup)
                    level = int(j);
            }
            const int f = pipeline ? pipeline->fieldIndex(o->field) : -1;
            if (pipeline && f < 0)
                throw Error(QStringLiteral("Campo da soma %1 não encontrado: %2").arg(o->name, o->field));
            m_sums.push_back({o.get(), f, level, 0.0});
        }
        if (o->kind == ObjectKind::Region)
            collectSums(*o);
    }
}

void ReportRun::resetSums(int fromLevel)
{
    for (auto &s : m_sums) {
        if (s.resetLevel >= fromLevel)
            s.value = 0;
    }
}

void ReportRun::accumulate(int r)
{
    for (auto &s : m_sums) {
        if (s.field >= 0)
            s.value += pipeline->value(r, s.field).toDouble();
    }
}

double ReportRun::sumValue(const PrintObject *sum) const
{
    for (const auto &s : m_sums) {
        if (s.object == sum)
            return s.value;
    }
    return 0;
}

int ReportRun::fieldIndex(const PrintObject *object)
{
    for (const auto &c : m_fieldCache) {
        if (c.first == object)
            return c.second;
    }
    const int f = pipeline ? pipeline->fieldIndex(object->field) : -1;
    m_fieldCache.emplace_back(object, f);
    return f;
}

void ReportRun::row(int r, Sink &sink)
{
    const auto &groups = report.groups();
    const int n = int(groups.size());
    pipeline->setCurrentRow(r);
    int level = 0;
    if (r == 0) {
        sink.put(m_engine.layoutBand(report.title(), *this, true));
    } else {
        level = n;
        for (int j = 0; j < n; ++j) {
            const int f = m_breakFields[std::size_t(j)];
            if (!(pipeline->value(r - 1, f) == pipeline->value(r, f))) {
                level = j;
                break;
            }
        }
        if (level < n) {
            // Footers belong to the group that ends, so they see its last row.
            pipeline->setCurrentRow(r - 1);
            for (int j = n - 1; j >= level; --j) {
                sink.put(m_engine.layoutBand(groups[std::size_t(j)]->footer, *this, true));
                m_headerOpen[std::size_t(j)] = false;
                sink.groupFooterEnded(j);
            }
            pipeline->setCurrentRow(r);
            resetSums(level);
        }
    }
    for (int j = level; j < n; ++j) {
        if (groups[std::size_t(j)]->newPage)
            sink.groupBreakNewPage();
        sink.groupHeaderStarted(j);
        sink.put(m_engine.layoutBand(groups[std::size_t(j)]->header, *this, true));
        m_headerOpen[std::size_t(j)] = true;
    }
    accumulate(r);
    sink.put(m_engine.layoutBand(report.detail(), *this, true));
}

void ReportRun::finish(Sink &sink)
{
    if (rows <= 0)
        return;
    const auto &groups = report.groups();
    pipeline->setCurrentRow(rows - 1);
    for (int j = int(groups.size()) - 1; j >= 0; --j) {
        sink.put(m_engine.layoutBand(groups[std::size_t(j)]->footer, *this, true));
        m_headerOpen[std::size_t(j)] = false;
        sink.groupFooterEnded(j);
    }
    sink.put(m_engine.layoutBand(report.summary(), *this, true));
}

// ---------------------------------------------------------------- engine

class LayoutEngine::PageSink : public ReportRun::Sink {
public:
    explicit PageSink(LayoutEngine &e) : m_e(e) {}
    void put(Block &&block) override
    {
        if (block.isEmpty())
            return;
        if (m_e.m_capture) {
            m_e.m_capture->append(block, 0, m_e.m_capture->height);
            m_e.m_capture->height += block.height;
        } else {
            m_e.place(std::move(block));
        }
    }
    void groupBreakNewPage() override
    {
        if (!m_e.m_capture && !m_e.m_bodyEmpty)
            m_e.newPage(false);
    }
    void groupHeaderStarted(int level) override
    {
        if (!m_e.m_capture && m_e.m_report.groups()[std::size_t(level)]->keepTogether) {
            m_e.m_capture = std::make_unique<Block>();
            m_e.m_captureLevel = level;
        }
    }
    void groupFooterEnded(int level) override
    {
        if (m_e.m_capture && level == m_e.m_captureLevel) {
            std::unique_ptr<Block> kept = std::move(m_e.m_capture);
            kept->keeps.emplace_back(0.f, float(kept->height));
            m_e.m_captureLevel = -1;
            m_e.place(std::move(*kept));
        }
    }

private:
    LayoutEngine &m_e;
};

namespace {

// Gathers a sub-report's bands one below the other.
class BlockSink : public ReportRun::Sink {
public:
    explicit BlockSink(const Report &r) : m_report(r), m_starts(r.groups().size(), 0.0) {}
    void put(Block &&block) override
    {
        if (block.isEmpty())
            return;
        out.append(block, 0, out.height);
        out.height += block.height;
    }
    void groupBreakNewPage() override {}
    void groupHeaderStarted(int level) override { m_starts[std::size_t(level)] = out.height; }
    void groupFooterEnded(int level) override
    {
        if (m_report.groups()[std::size_t(level)]->keepTogether)
            out.keeps.emplace_back(float(m_starts[std::size_t(level)]), float(out.height));
    }
    Block out;

private:
    const Report &m_report;
    std::vector<double> m_starts;
};

} // namespace

LayoutEngine::LayoutEngine(Report &report)
    : m_report(report), m_resources(std::make_shared<PageResources>()), m_shaper(m_resources)
{
}

LayoutEngine::~LayoutEngine() = default;

void LayoutEngine::begin()
{
    m_today = QDate::currentDate();
    if (m_report.beforePrint)
        m_report.beforePrint();
    m_run = std::make_unique<ReportRun>(*this, m_report);
    m_sink = std::make_unique<PageSink>(*this);
    if (m_run->rows <= 0) {
        // No data: one blank page.
        auto page = std::make_unique<Page>();
        page->widthMm = m_report.pageSetup.pageWidth();
        page->heightMm = m_report.pageSetup.pageHeight();
        page->number = 1;
        page->resources = m_resources;
        m_pageNumber = 1;
        m_finished.push_back(std::move(page));
        m_done = true;
        return;
    }
    m_run->pipeline->setCurrentRow(0);
    newPage(false);
}

bool LayoutEngine::step()
{
    if (m_done)
        return false;
    if (m_row < m_run->rows) {
        m_run->row(m_row++, *m_sink);
        return true;
    }
    m_run->finish(*m_sink);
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

void LayoutEngine::newPage(bool continuation)
{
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
    m_bodyBottom = ps.pageHeight() - ps.marginBottom - (footer.visible ? footer.height : 0.0);
    Block header = layoutBand(m_report.pageHeader(), *m_run, true);
    emitBlock(header, m_y);
    m_y += header.height;
    if (continuation) {
        const auto &groups = m_report.groups();
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (groups[j]->reprintHeader && m_run->headerOpen(int(j))) {
                Block b = layoutBand(groups[j]->header, *m_run, false);
                emitBlock(b, m_y);
                m_y += b.height;
            }
        }
    }
    m_bodyEmpty = true;
}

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
    const float dx = float(m_report.pageSetup.marginLeft);
    const float dy = float(top);
    for (const Block::Op &src : block.ops) {
        DrawOp d = src.op;
        d.x += dx;
        d.y += dy;
        if (d.kind == DrawOp::Text) {
            d.first = std::uint32_t(page.glyphs.size());
            page.glyphs.insert(page.glyphs.end(), block.glyphs.begin() + src.op.first,
                               block.glyphs.begin() + src.op.first + src.op.count);
            page.glyphX.insert(page.glyphX.end(), block.glyphX.begin() + src.op.first,
                               block.glyphX.begin() + src.op.first + src.op.count);
        }
        page.ops.push_back(d);
    }
}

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

Block LayoutEngine::layoutBand(const Band &band, ReportRun &run, bool generate)
{
    if (generate && band.beforeGenerate)
        band.beforeGenerate();
    if (band.beforePrint)
        band.beforePrint();
    Block b;
    if (!band.visible)
        return b;
    const double bottom = layoutObjects(band, run, b, 0);
    b.height = band.dynamicHeight ? std::max(band.height, bottom) : band.height;
    if (!band.dynamicHeight && b.height > 0)
        b.keeps.emplace_back(0.f, float(b.height));
    for (auto &r : b.reprints)
        r.bandBottom = float(b.height);
    return b;
}

Block LayoutEngine::layoutSubReport(const Report &child)
{
    ReportRun run(*this, child);
    if (!run.pipeline || run.rows <= 0)
        return {};
    BlockSink sink(child);
    for (int r = 0; r < run.rows; ++r)
        run.row(r, sink);
    run.finish(sink);
    return std::move(sink.out);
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
    for (std::size_t pass = 0; pass <= n; ++pass) {
        bool progress = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i])
                continue;
            const PrintObject &o = *objects[i];
            double shift = dy;
            if (!o.shiftRelativeTo.isEmpty()) {
                const int a = indexOf(o.shiftRelativeTo);
                if (a >= 0 && a != int(i)) {
                    if (!done[std::size_t(a)] && pass < n)
                        continue;
                    const PrintObject &anchor = *objects[std::size_t(a)];
                    const double designBottom = anchor.rect.top + anchor.rect.height;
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
        if (f < 0 || !run.pipeline)
            return {};
        return formatValue(run.pipeline->value(run.pipeline->currentRow(), f), o.displayFormat);
    }
    case ObjectKind::Sum:
        return formatNumber(run.sumValue(&o), o.displayFormat);
    case ObjectKind::SystemVariable:
        if (o.variable == SystemVariableKind::PageNumber)
            return QString::number(m_pageNumber);
        return FormatSettings::current().formatDate(m_today);
    default:
        return {};
    }
}

void LayoutEngine::emitGlyphs(Block &block, int style, int first, int last, double x, double top)
{
    const TextStyle &ts = m_shaper.textStyle(style);
    const float x0 = m_shaped.x[std::size_t(first)];
    const float x1 = last < int(m_shaped.glyphs.size()) ? m_shaped.x[std::size_t(last)] : m_shaped.width;
    Block::Op op;
    op.op.kind = DrawOp::Text;
    op.op.style = std::uint16_t(style);
    op.op.x = float(x);
    op.op.y = float(top + ts.ascentMm);
    op.op.width = x1 - x0;
    op.op.first = std::uint32_t(block.glyphs.size());
    op.op.count = std::uint32_t(last - first);
    op.top = float(top);
    op.bottom = float(top + ts.ascentMm + ts.descentMm);
    for (int g = first; g < last; ++g) {
        block.glyphs.push_back(std::uint16_t(std::min<quint32>(m_shaped.glyphs[std::size_t(g)], 0xffff)));
        block.glyphX.push_back(
            std::uint16_t(std::clamp(std::lround((m_shaped.x[std::size_t(g)] - x0) * 100.0f), 0L, 0xffffL)));
    }
    block.ops.push_back(op);
}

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
        if (width <= o.rect.width + kEps) {
            double x = o.rect.left;
            if (o.align == Align::Right)
                x = o.rect.left + o.rect.width - width;
            else if (o.align == Align::Centre)
                x = o.rect.left + (o.rect.width - width) / 2;
            emitGlyphs(block, style, 0, count, x, top);
        } else {
            // A text wider than its fixed box keeps the glyphs that fit from the
            // box's left edge: cut short rather than printed over its neighbour.
            int last = 0;
            while (last < count &&
                   (last + 1 < count ? m_shaped.x[std::size_t(last + 1)] : m_shaped.width) <= o.rect.width + kEps)
                ++last;
            if (last > 0)
                emitGlyphs(block, style, 0, last, o.rect.left, top);
        }
        return top;
    }
    // A text that follows its width grows away from its alignment edge; where
    // that would take it past the band's edge it wraps at word boundaries inside
    // the room it has there, each line aligned on the same edge, and grows downwards.
    const double bandWidth = m_report.pageSetup.printableWidth();
    double roomLeft = 0, roomRight = bandWidth;
    if (o.align == Align::Left) {
        roomLeft = o.rect.left;
    } else if (o.align == Align::Right) {
        roomRight = o.rect.left + o.rect.width;
    } else {
        const double centre = o.rect.left + o.rect.width / 2;
        const double half = std::min(centre, bandWidth - centre);
        roomLeft = centre - half;
        roomRight = centre + half;
    }
    auto place = [&](double w) {
        if (o.align == Align::Right)
            return o.rect.left + o.rect.width - w;
        if (o.align == Align::Centre)
            return o.rect.left + (o.rect.width - w) / 2;
        return o.rect.left;
    };
    const double room = roomRight - roomLeft;
    if (width <= room + kEps || room <= 0) {
        emitGlyphs(block, style, 0, count, place(width), top);
        return top;
    }
    const auto lines = TextShaper::wrap(text, m_shaped, room);
    int lineNo = 0;
    for (const auto &[first, last] : lines) {
        const double lineTop = top + lineNo * lineHeight;
        ++lineNo;
        if (last <= first)
            continue;
        const float x1 = last < count ? m_shaped.x[std::size_t(last)] : m_shaped.width;
        emitGlyphs(block, style, first, last, place(x1 - m_shaped.x[std::size_t(first)]), lineTop);
    }
    return top + lineNo * lineHeight;
}

void LayoutEngine::emitMemo(Block &block, const QString &text, const PrintObject &o, double top, double &bottom)
{
    const int style = m_shaper.style(o.font);
    const TextStyle &ts = m_shaper.textStyle(style);
    const double lineHeight = ts.ascentMm + ts.descentMm;
    // A memo that does not stretch shows the lines that fit in its box (the first one always).
    const double boxBottom = top + o.rect.height;
    int lineNo = 0;
    QString para;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        para = text.mid(start, end < 0 ? -1 : end - start);
        if (para.endsWith(QLatin1Char('\r')))
            para.chop(1);
        m_shaper.shape(para, style, m_shaped);
        const auto lines = TextShaper::wrap(para, m_shaped, o.rect.width);
        for (const auto &[first, last] : lines) {
            const double lineTop = top + lineNo * lineHeight;
            if (!o.stretch && lineNo > 0 && lineTop + lineHeight > boxBottom + kEps) {
                end = -1;
                break;
            }
            ++lineNo;
            if (last <= first)
                continue; // an empty line keeps its place
            const float x0 = m_shaped.x[std::size_t(first)];
            const float x1 = last < int(m_shaped.glyphs.size()) ? m_shaped.x[std::size_t(last)] : m_shaped.width;
            const float w = x1 - x0;
            double x = o.rect.left;
            if (o.align == Align::Right)
                x = o.rect.left + o.rect.width - w;
            else if (o.align == Align::Centre)
                x = o.rect.left + (o.rect.width - w) / 2;
            emitGlyphs(block, style, first, last, x, lineTop);
        }
        if (end < 0)
            break;
        start = end + 1;
    }
    const double textBottom = top + lineNo * lineHeight;
    bottom = o.stretch ? std::max(boxBottom, textBottom) : boxBottom;
}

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
        if (o.picture.isNull() || o.rect.width <= 0 || o.rect.height <= 0)
            break;
        double w = o.rect.width, h = o.rect.height;
        if (o.scaling == ImageScaling::KeepAspect) {
            const double ar = double(o.picture.width()) / o.picture.height();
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
        const double content = layoutObjects(o, run, block, dy);
        if (o.stretch && content != kNone)
            bottom = std::max(designBottom, content);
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
        bottom = top + sub.height;
        break;
    }
    }
    if (o.reprintOnContinue) {
        for (int i = firstOp; i < int(block.ops.size()); ++i)
            block.reprints.push_back({i, 0.f, 0.f});
    }
    return bottom;
}

} // namespace r20::engine
