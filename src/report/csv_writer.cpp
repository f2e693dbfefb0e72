#include "report/csv_writer.h"

#include "core/safe_file.h"

#include <QIODevice>

namespace r20::report {

namespace {

// The decimal comma, with no thousands separator: a grouped "1.234,500" is
// read as a number only by a spreadsheet set to Brazilian formats (any other
// reads it as text or as 1.2345), while "1234,500" is a number to every
// spreadsheet that splits on ';', and still reads as the same figure.
QString numberText(double value, CellKind kind)
{
    const int decimals = kind == CellKind::Weight ? 3 : 0;
    QString text = QString::number(printedValue(value, kind), 'f', decimals);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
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
    return v.toString();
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
