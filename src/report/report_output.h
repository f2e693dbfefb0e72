#pragma once

// Output of one run of the R20 report without a window: to a file in any of
// its formats (and, with the widgets, to a printer: report_window/report_print.h).
// `r20` and the benchmarks go through here.

#include "report/filter_choices.h"

#include <QString>

#include <functional>

namespace r20::engine {
class ReportDocument;
}

namespace r20::report {

class R20Report;
struct OutputFormat;

// Where the time of a run went (seconds), and how many pages it made.
struct RunFigures {
    int pages = 0;
    double firstPageSeconds = 0; // from the start of the run to page 1 laid out
    double totalSeconds = 0;
    double querySeconds = 0;     // statements: the run's and the entries of each order
    int rows = 0;                // of the main result; none: the report is one blank page
};

using PageProgress = std::function<void(int pagesSoFar)>;

// Runs the report for `choices` and writes it in `format` (output_formats.h)
// to `fileName`. The file appears (or replaces an earlier one) only when it
// was written whole: a failure (a bad order line, a database error, a full
// disk) throws r20::Error and leaves the target as it was. A target that may
// not be replaced (the database being read, a folder, a device) throws
// r20::RefusedTarget before the run. `progress` hears of each page laid out
// (a format written from the rows lays out none).
RunFigures writeReport(R20Report &report, const FilterChoices &choices, const QString &fileName,
                       const OutputFormat &format, const PageProgress &progress = {});

// Runs the report for `choices` over a document that keeps no page once it is
// written, hands the document to `write` and times the run.
RunFigures runReport(R20Report &report, const FilterChoices &choices, const PageProgress &progress,
                     const std::function<void(engine::ReportDocument &)> &write);

} // namespace r20::report
