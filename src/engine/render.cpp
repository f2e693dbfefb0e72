#include "engine/render.h"

#include "engine/document.h"
#include "engine/model.h"
#include "engine/page.h"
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
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace r20::engine {

namespace {

// Raw fonts at device size, kept between pages: cloning a font at a new size
// is the costliest part of drawing a page.
class DeviceFonts {
public:
    QRawFont get(const TextStyle &style, double pixelSize)
    {
        const Key key{style.font.family, style.font.bold, style.font.italic, std::llround(pixelSize * 1000)};
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return it->second;
        if (m_fonts.size() > 64)
            m_fonts.clear();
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
    static DeviceFonts fonts;
    return fonts;
}

void collectFonts(const ObjectContainer &c, std::vector<FontSpec> &out);

void collectReportFonts(const Report &r, std::vector<FontSpec> &out)
{
    for (Band *b : r.bands())
        collectFonts(*b, out);
}

void collectFonts(const ObjectContainer &c, std::vector<FontSpec> &out)
{
    for (const auto &o : c.objects()) {
        switch (o->kind) {
        case ObjectKind::Label:
        case ObjectKind::DataText:
        case ObjectKind::DataMemo:
        case ObjectKind::Sum:
        case ObjectKind::SystemVariable:
            out.push_back(o->font);
            break;
        case ObjectKind::Region:
            collectFonts(*o, out);
            break;
        case ObjectKind::SubReport:
            if (o->subReport())
                collectReportFonts(*o->subReport(), out);
            break;
        default:
            break;
        }
    }
}

QPageLayout layoutFor(const Page &page)
{
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

void render(const Page &page, QPainter &painter, const QRectF &target)
{
    if (page.widthMm <= 0 || page.heightMm <= 0 || target.isEmpty())
        return;
    const double sx = target.width() / page.widthMm;
    const double sy = target.height() / page.heightMm;
    const double ox = target.x();
    const double oy = target.y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const PageResources *res = page.resources.get();
    std::vector<QRawFont> fonts;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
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
            if (!font.isValid())
                font = deviceFonts().get(st, st.rawFont.pixelSize() * sy);
            glyphs.resize(op.count);
            positions.resize(op.count);
            const double bx = ox + op.x * sx;
            const double by = oy + op.y * sy;
            for (std::uint32_t i = 0; i < op.count; ++i) {
                glyphs[i] = page.glyphs[op.first + i];
                positions[i] = QPointF(bx + page.glyphX[op.first + i] * 0.01 * sx, by);
            }
            QGlyphRun run;
            run.setRawFont(font);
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

void checkFonts(const Report &report)
{
    std::vector<FontSpec> fonts;
    collectReportFonts(report, fonts);
    std::set<std::tuple<QString, bool, bool>> seen;
    for (const FontSpec &f : fonts) {
        if (!seen.insert({f.family, f.bold, f.italic}).second)
            continue;
        if (!fontResolves(f))
            throw Error(QStringLiteral("A fonte \"%1\" não está instalada (encontrada: \"%2\").")
                            .arg(f.family, resolvedFamily(f)));
    }
}

namespace {

// Pages first..last (0-based; last -1: to the end) as PDF on `device`.
void writePdfPages(ReportDocument &document, QIODevice &device, int first, int last,
                   PdfFlavour flavour = PdfFlavour::Standard)
{
    QPdfWriter writer(&device);
    if (flavour == PdfFlavour::ArchivalA1b)
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setCreator(QStringLiteral("R20"));
    writer.setTitle(document.report()->documentName);
    writer.setResolution(1200);
    writer.setPageLayout(layoutFor(*document.page(first)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Não foi possível iniciar o documento PDF."));
    for (int i = first; (last < 0 || i <= last) && document.ensurePage(i); ++i) {
        // A stop request ends the run between pages; the caller's file is discarded.
        throwIfStopped();
        const Page &page = *document.page(i);
        if (i > first) {
            writer.setPageLayout(layoutFor(page));
            writer.newPage();
        }
        // Exact millimetres: the device rounds the paper to whole points.
        const double dpm = writer.resolution() / 25.4;
        render(page, painter, QRectF(0, 0, page.widthMm * dpm, page.heightMm * dpm));
        if (!document.retainsPages())
            document.releasePage(i);
    }
    if (!painter.end())
        throw Error(QStringLiteral("Não foi possível concluir o documento PDF."));
}

} // namespace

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
    if (!document.ensurePage(0))
        return;
    writeFileSafely(fileName, [&](QIODevice &device) { writePdfPages(document, device, 0, -1, flavour); });
}

void print(ReportDocument &document, QPrinter &printer)
{
    if (!document.isStarted())
        document.start();
    if (!document.ensurePage(0))
        return;
    printer.setDocName(document.report()->documentName);
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(*document.page(0)));
    int from = 1, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(1, printer.fromPage());
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = std::max(1, printer.fromPage());
        to = from;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a file writes it as every other file is written: whole or not at all.
        if (!document.ensurePage(from - 1))
            return;
        if (!document.retainsPages()) {
            // Pages before the range were laid out only to reach it.
            for (int j = 0; j < from - 1; ++j)
                document.releasePage(j);
        }
        writeFileSafely(printer.outputFileName(),
                        [&](QIODevice &device) { writePdfPages(document, device, from - 1, to == 0 ? -1 : to - 1); });
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("Não foi possível iniciar a impressão."));
    bool first = true;
    for (int i = from - 1; (to == 0 || i < to) && document.ensurePage(i); ++i) {
        if (!first)
            printer.newPage();
        first = false;
        const Page &page = *document.page(i);
        const double dpmX = printer.logicalDpiX() / 25.4;
        const double dpmY = printer.logicalDpiY() / 25.4;
        render(page, painter, QRectF(0, 0, page.widthMm * dpmX, page.heightMm * dpmY));
        if (!document.retainsPages()) {
            // Pages before the range were laid out only to reach it.
            for (int j = i == from - 1 ? 0 : i; j <= i; ++j)
                document.releasePage(j);
        }
    }
    painter.end();
}

bool printWithDialog(ReportDocument &document, QWidget *parent)
{
    if (!document.isStarted())
        document.start();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.report()->documentName);
    if (const Page *p = document.page(0))
        printer.setPageLayout(layoutFor(*p));
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, document.report()->allowPrintToFile);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(1, document.isComplete() ? std::max(1, document.pageCount()) : 99999);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    print(document, printer);
    return true;
}

} // namespace r20::engine
