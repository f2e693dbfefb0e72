#pragma once

// The report table as CSV for a Brazilian spreadsheet: UTF-8 with a byte-order
// mark, ';' between fields, CR LF line ends, fields quoted as RFC 4180 says
// (with ';' as the separator), numbers with a decimal comma and no thousands
// separator, dates dd/mm/yyyy, and no text a spreadsheet would evaluate.
// Only the main sheet: one file holds one table.

#include "report/table_export.h"

#include <QByteArray>
#include <QString>

namespace r20::report {

// The CSV text of a sheet (header line first).
QByteArray csvText(const TableSheet &sheet);

// Writes the main sheet of `table` to `fileName` through the safe-write path:
// a failure throws r20::Error and leaves an earlier file as it was.
void writeCsv(const ReportTable &table, const QString &fileName);

// One field: quoted when it holds the separator, a quote or a line break.
QString csvField(const QString &text);

// A text cell as the CSV holds it: an apostrophe before a text that a
// spreadsheet would evaluate (one starting with =, +, -, @, a tab or a
// carriage return; a lone "-" is left alone) or read as a number (digits
// with a leading zero, or more than 15 of them). Numbers never get one.
QString spreadsheetSafe(const QString &text);

} // namespace r20::report
