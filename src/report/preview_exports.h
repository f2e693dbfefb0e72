#pragma once

// The report's own formats in the preview's "Exportar": the rows and totals
// as an Excel workbook and as CSV, from the run the preview shows.

namespace r20::forms {
class TCF_Preview7;
}

namespace r20::report {

class R20Report;

// Adds "Excel (.xlsx)" and "CSV" to the preview's export formats. The report
// must stay prepared (the run shown) and outlive the preview.
void addTableExports(forms::TCF_Preview7 &preview, R20Report &report);

} // namespace r20::report
