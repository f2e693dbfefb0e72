/*
 * Draws laid-out pages through a QPainter and writes documents as PDF. render maps page
 * millimetres onto a target rectangle and replays the draw operations in order. The file and
 * device versions of writePdf start the document if needed and end up in writePdfPagesAs, which
 * lays out, draws and, unless pages are retained, releases one page at a time. The PDF bytes run
 * through a PdfPropertiesDevice, so that author and subject can be appended after the painter has
 * ended.
 */
#include "engine/render.h"

#include "engine/document.h"
#include "engine/model.h"
#include "engine/page.h"
#include "engine/pdf_properties_p.h"
#include "engine/text_p.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "core/stop.h"

#include <QFileInfo>
#include <QGlyphRun>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <map>
#include <tuple>

namespace r20::engine {

namespace {

// Raw fonts at device size, kept between pages: cloning a font at a new size
// is the costliest part of drawing a page.
class DeviceFonts {
public:
    QRawFont get(const TextStyle &style, double pixelSize)
    {
        // The size is keyed in thousandths of a pixel: 12.3456 becomes 12346, so nearly equal
        // zooms share a font. Colour is left out because it does not affect the raw font.
        const Key key{style.font.family, style.font.bold, style.font.italic, std::llround(pixelSize * 1000)};
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return it->second;
        // Emptying the whole map keeps it at 65 entries or fewer, however many zoom levels are
        // used.
        if (m_fonts.size() > 64)
            m_fonts.clear();
        // Works on a copy: the style's own font must keep its size in millimetres.
        QRawFont f = style.rawFont;
        f.setPixelSize(pixelSize);
        m_fonts.emplace(key, f);
        return f;
    }

private:
    using Key = std::tuple<QString, bool, bool, long long>;
    std::map<Key, QRawFont> m_fonts;
};

DeviceFonts &deviceFonts()
{
    // Lives as long as the program, so fonts carry over from one render call to the next.
    static DeviceFonts fonts;
    return fonts;
}

} // namespace

QPageLayout pageLayout(const Page &page)
{
    const bool landscape = page.widthMm > page.heightMm;
    // QPageSize is given in portrait form and the orientation turns it: a 297 x 210 page becomes
    // size 210 x 297 plus Landscape. A square page counts as portrait.
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void render(const Page &page, QPainter &painter, const QRectF &target)
{
    if (page.widthMm <= 0 || page.heightMm <= 0 || target.isEmpty())
        return;
    // The axes scale separately, so a target of other proportions stretches the page. A 210 mm
    // page on a target 840 wide gives sx = 4, and x = 10 mm lands 40 to the right of the target's
    // edge.
    const double sx = target.width() / page.widthMm;
    const double sy = target.height() / page.heightMm;
    const double ox = target.x();
    const double oy = target.y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const PageResources *res = page.resources.get();
    // Declared outside the loop so that their memory is reused from one text to the next; fonts
    // are filled per style on first use.
    std::vector<QRawFont> fonts;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    // Starts as an invalid colour, which differs from any valid one, so the first text sets the
    // pen.
    QColor pen;
    for (const DrawOp &op : page.ops) {
        switch (op.kind) {
        case DrawOp::Rect:
            painter.fillRect(QRectF(ox + op.x * sx, oy + op.y * sy, op.width * sx, op.height * sy),
                             QColor::fromRgba(op.first));
            break;
        case DrawOp::Line:
            // At least one device pixel, so a hairline stays visible at small zoom.
            painter.fillRect(QRectF(ox + op.x * sx, oy + op.y * sy, op.width * sx, std::max(1.0, op.height * sy)),
                             QColor::fromRgba(op.first));
            break;
        case DrawOp::Image:
            // An operation with no matching picture is skipped; the rest of the page is still
            // drawn.
            if (res && op.first < res->images.size())
                painter.drawImage(QRectF(ox + op.x * sx, oy + op.y * sy, op.width * sx, op.height * sy),
                                  res->images[op.first]);
            break;
        case DrawOp::Text: {
            if (!res || op.style >= res->styles.size() || op.count == 0)
                break;
            const TextStyle &st = res->styles[op.style];
            if (fonts.size() < res->styles.size())
                fonts.resize(res->styles.size());
            QRawFont &font = fonts[op.style];
            // The raw font's pixel size is in millimetres, so a 4 mm font at sy = 4 is fetched at
            // 16 pixels.
            if (!font.isValid())
                font = deviceFonts().get(st, st.rawFont.pixelSize() * sy);
            glyphs.resize(op.count);
            positions.resize(op.count);
            const double bx = ox + op.x * sx;
            const double by = oy + op.y * sy;
            for (std::uint32_t i = 0; i < op.count; ++i) {
                glyphs[i] = page.glyphs[op.first + i];
                // Offsets are in hundredths of a millimetre: 250 is 2.5 mm, or 10 device units at
                // sx = 4.
                positions[i] = QPointF(bx + page.glyphX[op.first + i] * 0.01 * sx, by);
            }
            QGlyphRun run;
            run.setRawFont(font);
            // setRawData does not copy the arrays, so both must stay unchanged until drawGlyphRun
            // has returned.
            run.setRawData(glyphs.data(), positions.data(), int(op.count));
            if (pen != st.font.color) {
                pen = st.font.color;
                painter.setPen(pen);
            }
            painter.drawGlyphRun(QPointF(0, 0), run);
            break;
        }
        }
    }
    painter.restore();
}

namespace {

void writePdfPagesAs(ReportDocument &document, QIODevice &device, int first, int last, PdfFlavour flavour)
{
    const Report::Properties &properties = document.report()->properties;
    const QString creator = QStringLiteral("R20");
    PdfPropertiesDevice out(device);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    if (flavour == PdfFlavour::ArchivalA1b)
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setCreator(creator);
    writer.setTitle(properties.title.isEmpty() ? document.report()->documentName : properties.title);
    writer.setResolution(1200);
    // Set before the painter begins, because begin opens the first page with this layout. Page
    // `first` must therefore already be laid out.
    writer.setPageLayout(pageLayout(*document.page(first)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Não foi possível iniciar o documento PDF."));
    // With a negative `last`, the loop runs until ensurePage reports that there is no such page.
    for (int i = first; (last < 0 || i <= last) && document.ensurePage(i); ++i) {
        // A stop request ends the run between pages; the caller's file is discarded.
        throwIfStopped();
        const Page &page = *document.page(i);
        // The first page was opened by begin. For later ones the layout comes before newPage,
        // which applies it to the page it opens.
        if (i > first) {
            writer.setPageLayout(pageLayout(page));
            writer.newPage();
        }
        // Exact millimetres: the device rounds the paper to whole points.
        const double dpm = writer.resolution() / 25.4;
        // At 1200 dpi a millimetre is about 47.24 units, so a 210 mm page is drawn about 9921.26
        // wide.
        render(page, painter, QRectF(0, 0, page.widthMm * dpm, page.heightMm * dpm));
        // Released only after drawing, since `page` refers to the document's own object.
        if (!document.retainsPages())
            document.releasePage(i);
    }
    // Ending the painter completes the PDF, trailer included, which appendProperties needs to find
    // in the tail.
    if (!painter.end())
        throw Error(QStringLiteral("Não foi possível concluir o documento PDF."));
    if (!properties.author.isEmpty() || !properties.subject.isEmpty())
        out.appendProperties(writer.title(), properties, creator);
}

} // namespace

void writePdfPages(ReportDocument &document, QIODevice &device, int first, int last)
{
    writePdfPagesAs(document, device, first, last, PdfFlavour::Standard);
}

void writePdf(ReportDocument &document, QIODevice &device)
{
    if (!document.isStarted())
        document.start();
    if (!document.ensurePage(0))
        return;
    writePdfPages(document, device, 0, -1);
}

void writePdf(ReportDocument &document, const QString &fileName)
{
    writePdf(document, fileName, PdfFlavour::Standard);
}

void writePdf(ReportDocument &document, const QString &fileName, PdfFlavour flavour)
{
    if (!document.isStarted())
        document.start();
    // Returns before writeFileSafely is called, so a document without pages leaves an existing
    // file untouched.
    if (!document.ensurePage(0))
        return;
    writeFileSafely(fileName, [&](QIODevice &device) { writePdfPagesAs(document, device, 0, -1, flavour); });
}

} // namespace r20::engine
