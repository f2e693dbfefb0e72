/*
 * Runs a prepared report through a document and times it. The file output is a thin layer over the
 * general run: it checks the target, then passes the format's writer as the callback that drives
 * the document.
 */
#include "report/report_output.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "engine/document.h"
#include "report/output_formats.h"
#include "report/r20_report.h"

#include <QElapsedTimer>
#include <QObject>

namespace r20::report {

RunFigures runReport(R20Report &report, const FilterChoices &choices, const PageProgress &progress,
                     const std::function<void(engine::ReportDocument &)> &write)
{
    RunFigures figures;
    QElapsedTimer clock;
    // Started ahead of prepare, so both the first-page and the total seconds include the
    // preparation.
    clock.start();
    const RunScope run(report);
    report.prepare(choices);
    // Declared after the figures and the clock, so it is destroyed before them and its page signal
    // never reaches dead references.
    engine::ReportDocument document(&report.ppRelatorio());
    // Each page goes out once written; a long run keeps none of them.
    document.setRetainPages(false);
    QObject::connect(&document, &engine::ReportDocument::pageCountChanged, &document, [&](int count) {
        if (count <= 0)
            return;
        // Zero means not yet set: with counts 1, 2, 3 only the first stores a time.
        if (figures.firstPageSeconds == 0)
            figures.firstPageSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (progress)
            progress(count);
    });
    write(document);
    figures.pages = document.pageCount();
    figures.totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    // Read after the write, since each order's entries are queried while the bands run.
    figures.querySeconds = report.queryTimeSeconds();
    figures.rows = report.cds_Relatorio.rowCount();
    return figures;
}

RunFigures writeReport(R20Report &report, const FilterChoices &choices, const QString &fileName,
                       const OutputFormat &format, const PageProgress &progress)
{
    // The target is checked before the run, and replaced only when written whole.
    checkTarget(fileName);
    return runReport(report, choices, progress,
                     [&](engine::ReportDocument &document) { format.write(report, document, fileName); });
}

} // namespace r20::report
