#pragma once

// Output of laid-out pages: one render function for the screen at any zoom,
// PDF files and printers.

#include <QRectF>
#include <QString>

class QIODevice;
class QPainter;
class QPrinter;
class QWidget;

namespace r20::engine {

class Page;
class Report;
class ReportDocument;

// Draws the page scaled into `target` (device coordinates of the painter; the
// page's full paper maps onto it). Never throws.
void render(const Page &page, QPainter &painter, const QRectF &target);

// Every font the report (and its sub-reports) uses must resolve to that
// family or to a metric-compatible substitute (Arial -> Liberation Sans);
// throws r20::Error naming the font otherwise.
void checkFonts(const Report &report);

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

// Prints the pages in the printer's page range (all when none is set), laying
// them out as needed; printing to a PDF file goes through the safe-write path.
// Throws r20::Error when the printer cannot be opened or the file written.
void print(ReportDocument &document, QPrinter &printer);

// Shows the print dialog (printer, page range, copies, print to file when the
// report allows it) and prints; false when the user cancels.
bool printWithDialog(ReportDocument &document, QWidget *parent = nullptr);

} // namespace r20::engine
