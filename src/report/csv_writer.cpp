#include "report/csv_writer.h"

#include "core/safe_file.h"

#include <QIODevice>

#include <algorithm>

namespace r20::report {

namespace {

// The decimal comma, with no thousands separator ("1234,500"): a spreadsheet
// set to Brazilian formats reads it as the figure printed. One set to a
// decimal point does not (Calc in English reads 1234500), whatever the form;
// the workbook is the export for those.
QString numberText(double value, CellKind kind)
{
    const int decimals = kind == CellKind::Weight ? 3 : 0;
    QString text = QString::number(printedValue(value, kind), 'f', decimals);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// A text that a spreadsheet would take for a formula starts with an
// apostrophe, as common guidance against formula injection in CSV files
// advises: Calc and Excel then show it as text (the apostrophe with it). A
// lone "-", the report's mark for "none", is no formula and stays as it is.
// A code of digits that a spreadsheet would read as a number (losing its
// leading zeros, or digits past its precision) gets the same mark and stays text.
QString spreadsheetSafe(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (formulaStarts.contains(text.front()) && text != QLatin1String("-"))
        return QLatin1Char('\'') + text;
    const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (digits && ((text.size() > 1 && text.front() == QLatin1Char('0')) || text.size() > 15))
        return QLatin1Char('\'') + text;
    return text;
}

QString cellText(const Variant &v, CellKind kind)
{
    if (v.isNull())
        return {};
    switch (kind) {
    case CellKind::Code:
    case CellKind::Count:
    case CellKind::Weight:
        if (v.isNumeric())
            return numberText(v.toDouble(), kind);
        break;
    case CellKind::Date:
        if (v.type() == VariantType::Date)
            return v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        break;
    case CellKind::Text:
        break;
    }
    return spreadsheetSafe(v.toString());
}

} // namespace

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvText(const TableSheet &sheet)
{
    QString text;
    auto line = [&](const QStringList &fields) {
        text += fields.join(QLatin1Char(';'));
        text += QLatin1String("\r\n");
    };
    QStringList header;
    for (const TableColumn &c : sheet.columns)
        header << csvField(c.title);
    line(header);
    for (const TableRow &row : sheet.rows) {
        QStringList fields;
        for (std::size_t c = 0; c < sheet.columns.size(); ++c)
            fields << csvField(c < row.cells.size() ? cellText(row.cells[c], sheet.columns[c].kind) : QString());
        line(fields);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void writeCsv(const ReportTable &table, const QString &fileName)
{
    const QByteArray bytes = csvText(table.main);
    writeFileSafely(fileName, [&](QIODevice &device) { device.write(bytes); });
}

} // namespace r20::report
