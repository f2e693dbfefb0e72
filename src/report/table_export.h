#pragma once

// The R20 report's rows as a table, for spreadsheets and CSV: the detail rows
// in the order the layout prints them, with the destination and production
// order totals where their bars print, and each order's entries. Built from a
// prepared report (R20Report::prepare), so it shows the same rows and the same
// sums as the printed report of that run.

#include "core/variant.h"
#include "engine/model.h"

#include <QString>

#include <vector>

namespace r20::report {

class R20Report;

enum class CellKind {
    Text,
    Code,   // a whole number printed without grouping (O.P., product code)
    Count,  // "#,0": pieces, boxes
    Weight, // "#,0.000"
    Date,   // dd/mm/yyyy
};

struct TableColumn {
    QString title;
    CellKind kind = CellKind::Text;
    double width = 10; // characters, for spreadsheets
};

enum class TableRowKind { Detail, Total };

struct TableRow {
    TableRowKind kind = TableRowKind::Detail;
    std::vector<Variant> cells; // one per column; null for an empty cell
};

struct TableSheet {
    QString name;
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
};

struct ReportTable {
    TableSheet main;    // the products, with the totals
    TableSheet entries; // "Entradas": each order's entries, as its entries block lists them
    TableSheet filters; // "Filtros": the page header's captions, whole
    engine::Report::Properties properties; // title, subject (the filters) and author of the run
};

// The table of a prepared report, made by the run the layout makes over its
// rows (engine/report_run.h), so the groups, events and sums are the printed
// ones: each detail band gives a row, each footer that prints sums (inside its
// regions too) a row with the footer's caption in the first cell and each sum
// under the column of its field (pieces, boxes, weight: the last cells).
// Numbers are rounded as they print. Each sub-report a band prints adds its
// rows to the entries (the production order's entries, re-opened by the
// order's own event); so this moves the data sets' cursors: never call it
// while a run lays out pages.
ReportTable buildReportTable(R20Report &report);

// A number as the report prints it in the given kind (rounded to its decimals).
double printedValue(double value, CellKind kind);

} // namespace r20::report
