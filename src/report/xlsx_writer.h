#pragma once

// The report table as an Excel workbook: the products on the first sheet with
// the totals, the entries on "Entradas"; numbers as numbers in the report's
// formats, dates as dates, the header row frozen.

#include "report/table_export.h"

#include <QString>

namespace r20::report {

// Writes `table` to `fileName` through the safe-write path: the workbook is
// built in a private temporary folder and its bytes replace the target only
// when complete. A failure throws r20::Error and leaves an earlier file as it was.
void writeXlsx(const ReportTable &table, const QString &fileName);

} // namespace r20::report
