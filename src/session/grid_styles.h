#pragma once

// The palette of the data module's two grid style sheets ("Windows Standard"):
// kept as data for the lookup grid; nothing in the session layer draws with it.

#include <QColor>
#include <QString>

#include <optional>
#include <span>

namespace r20::session {

enum class GridPart {
    Content, EvenRows, OddRows, InactiveSelection, Selection, Footer, GroupRows,
    GroupByBox, ColumnHeaders, RowIndicator, PreviewRows, BandHeaders,
};

struct GridStyle {
    GridPart part;
    QColor background;
    std::optional<QColor> text; // none: the grid's own
    QString fontFamily;         // Verdana unless stated
    int fontPointSize;
};

// `Default` (plain table views) or `Default2` (banded views: also BandHeaders).
enum class GridStyleSheet { Default, Default2 };

std::span<const GridStyle> gridStyleSheet(GridStyleSheet sheet);
// The style of one part; nullopt when the sheet has none for it.
std::optional<GridStyle> gridStyle(GridStyleSheet sheet, GridPart part);

} // namespace r20::session
