#pragma once

// The report's formats in the preview's "Exportar": every row of the format
// table (report/output_formats.h), written from the run the preview shows.

namespace r20::forms {
class TCF_Preview7;
}

namespace r20::report {

class R20Report;

// Adds each output format to the preview's export menu, in the table's order.
// The report must stay prepared (the run shown) and outlive the preview.
void addExportFormats(forms::TCF_Preview7 &preview, R20Report &report);

} // namespace r20::report
