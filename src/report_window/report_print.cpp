/*
 * Passes runReport a callback that sends the document it receives to engine::print, and returns
 * the run's figures to the caller.
 */
#include "report_window/report_print.h"

#include "engine_view/print.h"

namespace r20::report {

RunFigures printReport(R20Report &report, const FilterChoices &choices, QPrinter &printer, const PageProgress &progress)
{
    return runReport(report, choices, progress, [&](engine::ReportDocument &document) { engine::print(document, printer); });
}

} // namespace r20::report
