#pragma once

// One run of the R20 report printed on a printer, without a window.

#include "report/report_output.h"

class QPrinter;

namespace r20::report {

// Runs the report and prints it on `printer` (all pages, or the printer's range).
RunFigures printReport(R20Report &report, const FilterChoices &choices, QPrinter &printer,
                       const PageProgress &progress = {});

} // namespace r20::report
