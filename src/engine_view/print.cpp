/*
 * Prints a document page by page, laying out each page just before it is drawn, so a long report
 * need not be complete first. printWithDialog() starts the document, because the dialog needs its
 * first page's layout, and then calls print(). A PDF file takes a separate path through
 * writeFileSafely(). Documents that do not retain pages have each one released once it is printed.
 */
#include "engine_view/print.h"

#include "engine/document.h"
#include "engine/model.h"
#include "engine/page.h"
#include "engine/render.h"

#include "core/error.h"
#include "core/safe_file.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace r20::engine {

void print(ReportDocument &document, QPrinter &printer)
{
    if (!document.isStarted())
        document.start();
    if (!document.ensurePage(0))
        return;
    printer.setDocName(document.report()->documentName);
    // Full page puts the painter's origin at the paper's corner, which is where page coordinates
    // start.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(*document.page(0)));
    // Page numbers count from 1 here, and a `to` of 0 means up to the end. The loop index counts
    // from 0: pages 2 to 4 run as 1, 2 and 3.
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
        // Called before every page but the first, so no blank sheet follows the last one.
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
        printer.setPageLayout(pageLayout(*p));
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, document.report()->allowPrintToFile);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // The page total is unknown until the layout is complete, so a large limit leaves the range
    // open.
    dialog.setMinMax(1, document.isComplete() ? std::max(1, document.pageCount()) : 99999);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    print(document, printer);
    return true;
}

} // namespace r20::engine
