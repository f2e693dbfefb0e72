#pragma once

// Output of laid-out pages: one render function for the screen at any zoom,
// PDF files and printers (engine_view/print.h, with the widgets). Needs no widgets.

#include <QRectF>
#include <QString>

class QIODevice;
class QPageLayout;
class QPainter;

namespace r20::engine {

class Page;
class ReportDocument;

// Draws the page scaled into `target` (device coordinates of the painter; the
// page's full paper maps onto it). Never throws.
void render(const Page &page, QPainter &painter, const QRectF &target);

// The page's paper (size and orientation, no margins) for a PDF writer or a printer.
QPageLayout pageLayout(const Page &page);

// Runs the document if it has not run yet and writes every page to a PDF file
// (fonts embedded as subsets) through the safe-write path: the file is replaced
// only when every page was written. Throws r20::Error when it cannot be
// written (r20::RefusedTarget for a path that may not be replaced).
void writePdf(ReportDocument &document, const QString &fileName);

// The same PDF written on a device.
void writePdf(ReportDocument &document, QIODevice &device);

// PDF/A-1b is for archives: every font embedded, and the conformance stated
// in the document's XMP metadata.
enum class PdfFlavour { Standard, ArchivalA1b };
void writePdf(ReportDocument &document, const QString &fileName, PdfFlavour flavour);

// Pages first..last (0-based; last -1: to the end) as PDF on `device`; the
// document has page `first` laid out. Pages not retained are released once
// written; a stop request ends the run between pages. Throws r20::Error.
void writePdfPages(ReportDocument &document, QIODevice &device, int first, int last);

} // namespace r20::engine
