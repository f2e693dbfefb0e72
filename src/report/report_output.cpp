#include "report/report_output.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "engine/document.h"
#include "engine/render.h"
#include "report/csv_writer.h"
#include "report/r20_report.h"
#include "report/table_export.h"
#include "report/xlsx_writer.h"

#include <QElapsedTimer>
#include <QObject>

namespace r20::report {

RunFigures runReport(R20Report &report, const FilterChoices &choices, const PageProgress &progress,
                     const std::function<void(engine::ReportDocument &)> &write)
{
    RunFigures figures;
    QElapsedTimer clock;
    clock.start();
    const RunScope run(report);
    report.prepare(choices);
    engine::ReportDocument document(&report.ppRelatorio());
    // Each page goes out once written; a long run keeps none of them.
    document.setRetainPages(false);
    QObject::connect(&document, &engine::ReportDocument::pageCountChanged, &document, [&](int count) {
        if (count <= 0)
            return;
        if (figures.firstPageSeconds == 0)
            figures.firstPageSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (progress)
            progress(count);
    });
    write(document);
    figures.pages = document.pageCount();
    figures.totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    figures.querySeconds = report.queryTimeSeconds();
    figures.rows = report.cds_Relatorio.rowCount();
    return figures;
}

RunFigures writeReportPdf(R20Report &report, const FilterChoices &choices, const QString &fileName,
                          const PageProgress &progress, bool archival)
{
    // The target is checked before the run, and replaced only when every page was written.
    checkTarget(fileName);
    return runReport(report, choices, progress, [&](engine::ReportDocument &document) {
        engine::writePdf(document, fileName, archival ? engine::PdfFlavour::ArchivalA1b : engine::PdfFlavour::Standard);
    });
}

RunFigures writeReportTable(R20Report &report, const FilterChoices &choices, const QString &fileName, TableFormat format)
{
    checkTarget(fileName);
    RunFigures figures;
    QElapsedTimer clock;
    clock.start();
    const RunScope run(report);
    report.prepare(choices);
    const ReportTable table = buildReportTable(report);
    if (format == TableFormat::Xlsx)
        writeXlsx(table, fileName);
    else
        writeCsv(table, fileName);
    figures.totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    figures.querySeconds = report.queryTimeSeconds();
    figures.rows = report.cds_Relatorio.rowCount();
    return figures;
}

} // namespace r20::report
