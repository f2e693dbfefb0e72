/*
 * Builds two fixed tables of colours and fonts, one row per grid part, and answers lookups from
 * them. makeSheet fills the rows, gridStyleSheet keeps both results and hands out views of them,
 * and gridStyle scans such a view and returns a copy of the matching row.
 */
#include "session/grid_styles.h"

#include <vector>

namespace r20::session {

namespace {

std::vector<GridStyle> makeSheet(bool banded)
{
    const QString verdana = QStringLiteral("Verdana");
    const QColor black(0x00, 0x00, 0x00), white(0xFF, 0xFF, 0xFF), navy(0x0A, 0x24, 0x6A), face(0xD4, 0xD0, 0xC8);
    std::vector<GridStyle> s = {
        {GridPart::Content, white, black, verdana, 8},
        {GridPart::EvenRows, QColor(0xF1, 0xF0, 0xED), black, verdana, 8},
        {GridPart::OddRows, white, black, verdana, 8},
        {GridPart::InactiveSelection, navy, white, verdana, 8},
        {GridPart::Selection, navy, white, verdana, 8},
        {GridPart::Footer, face, black, verdana, 8},
        {GridPart::GroupRows, QColor(0x80, 0x80, 0x80), face, verdana, 8},
        {GridPart::GroupByBox, QColor(0x3A, 0x6E, 0xA5), white, verdana, 8},
        {GridPart::ColumnHeaders, QColor(0xDE, 0xDE, 0xBC), std::nullopt, verdana, 8},
        {GridPart::RowIndicator, face, black, verdana, 8},
        {GridPart::PreviewRows, white, navy, verdana, 8},
    };
    // The plain sheet has 11 rows and the banded one 12, so BandHeaders looked up in the plain
    // sheet gives nullopt.
    if (banded)
        s.push_back({GridPart::BandHeaders, face, black, QStringLiteral("Tahoma"), 10});
    return s;
}

} // namespace

std::span<const GridStyle> gridStyleSheet(GridStyleSheet sheet)
{
    // Built once, on the first call, and not changed afterwards: the returned spans point into
    // these vectors and rely on that.
    static const std::vector<GridStyle> plain = makeSheet(false);
    static const std::vector<GridStyle> banded = makeSheet(true);
    return sheet == GridStyleSheet::Default ? std::span<const GridStyle>(plain) : std::span<const GridStyle>(banded);
}

std::optional<GridStyle> gridStyle(GridStyleSheet sheet, GridPart part)
{
    for (const GridStyle &s : gridStyleSheet(sheet))
        if (s.part == part)
            return s;
    return std::nullopt;
}

} // namespace r20::session
