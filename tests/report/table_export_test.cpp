// The report's rows and totals as XLSX and CSV: the totals are those the PDF
// of the same choices prints, in the same order; the files read back as a
// spreadsheet reads them (openpyxl, a ';' CSV reader); the command line takes
// the filters of `r20 pdf`, and a full disk leaves an earlier file untouched.

#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "report/csv_writer.h"
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "report/table_export.h"

#include "report/pdf_text.h"
#include "app.h"
#include "plant.h"
#include "report_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "small_disk.h"

#include <algorithm>
#include <functional>

using namespace r20;
using namespace r20::report;

namespace {

// A total row as text: "caption|pieces|boxes|weight" (weight with three decimals, '.').
using Total = QString;

// Brings a printed number to one spelling so that texts from different files can be compared:
// "1.234,5" with three decimals becomes "1234.500". The grouping dots must go before the comma
// turns into a dot, or the decimal point would be removed with them.
QString canonicalNumber(QString printed, int decimals)
{
    // The PDF's and the CSV's Brazilian numbers: '.' groups, ',' is the decimal point.
    printed.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = printed.toDouble(&ok);
    // Text that is no number, the empty string included, comes back behind a '?'. A misplaced
    // column or a missing sum then shows up in the comparison instead of passing as zero.
    return ok ? QString::number(v, 'f', decimals) : QStringLiteral("?") + printed;
}

// The key the comparisons work on: "TOTAL" with "1.234", "56" and "7.890,5" gives
// "TOTAL|1234|56|7890.500". The order of the parts must match what xlsxTotals takes from the
// workbook's facts, which are not normalised here.
Total total(const QString &caption, const QString &pieces, const QString &boxes, const QString &weight)
{
    return QStringList{caption, canonicalNumber(pieces, 0), canonicalNumber(boxes, 0), canonicalNumber(weight, 3)}.join(QLatin1Char('|'));
}

// The destination and order total lines of the PDF as pdftotext lays them
// out, in order (not the entries block's "TOTAL GERAL").
std::vector<Total> pdfTotals(const QString &pdf)
{
    std::vector<Total> totals;
    for (const QString &line : test::pdfText(pdf).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // The entries block's grand total also begins with "TOTAL", so it is excluded by its
        // longer caption; the CSV and the workbook's main sheet have no line to pair with it.
        if (!t.startsWith(QLatin1String("TOTAL")) || t.startsWith(QLatin1String("TOTAL GERAL")))
            continue;
        // The three figures are read from the end of the line, because a destination's name may
        // hold several words. With fewer than three words, value() returns an empty string for a
        // negative index, which total() marks with '?'.
        const QStringList words = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The destination's name is left out of the key. Totals of different destinations are
        // therefore told apart by their position in the list and by their figures.
        const QString caption = t.startsWith(QLatin1String("TOTAL DO DESTINO:")) ? QStringLiteral("TOTAL DO DESTINO:")
                                                                                  : QStringLiteral("TOTAL");
        totals.push_back(total(caption, words.value(words.size() - 3), words.value(words.size() - 2), words.last()));
    }
    return totals;
}

// Fields of CSV text (RFC 4180 with ';'): quoted fields may hold ';', '"' doubled and line breaks.
std::vector<QStringList> csvRecords(const QString &text)
{
    std::vector<QStringList> records;
    QStringList fields;
    QString field;
    // While this is set, separators and line breaks belong to the field. Outside quotes a record
    // ends at "\r\n" alone; a single '\r' or '\n' there stays in the field.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one. In "A""B" the first inner
            // quote would otherwise end the quoting; here it adds one '"' and the index skips its
            // twin.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            fields << field;
            field.clear();
            records.push_back(fields);
            fields.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Takes in a last record that has no line break after it. Text ending in "\r\n" leaves both
    // the field and the list empty, so no extra blank record appears.
    if (!field.isEmpty() || !fields.isEmpty())
        records.push_back(fields << field);
    return records;
}

// A file that cannot be opened reads as empty, the same as a file without bytes. Callers notice
// through their content checks, such as the non-empty records or the expected earlier text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The byte order mark is kept apart from the records, so a test can require it without finding it
// in the first heading.
struct CsvFile {
    bool bom = false;
    std::vector<QStringList> records;
};

CsvFile readCsv(const QString &path)
{
    QByteArray bytes = readAll(path);
    CsvFile csv;
    // The mark is looked for in the raw bytes, before decoding, and then cut off so that the first
    // field is exactly "O.P.".
    csv.bom = bytes.startsWith("\xEF\xBB\xBF");
    if (csv.bom)
        bytes.remove(0, 3);
    csv.records = csvRecords(QString::fromUtf8(bytes));
    return csv;
}

// Total rows are known by an exact caption in the first column, where a detail row has its order
// number. The figures are the last three columns, so the extra "Lote EUA" column does not shift
// them.
std::vector<Total> csvTotals(const CsvFile &csv)
{
    std::vector<Total> totals;
    for (const QStringList &r : csv.records) {
        if (r.value(0) == QLatin1String("TOTAL") || r.value(0) == QLatin1String("TOTAL DO DESTINO:"))
            totals.push_back(total(r.first(), r.value(r.size() - 3), r.value(r.size() - 2), r.last()));
    }
    return totals;
}

// What openpyxl reads from the workbook (see xlsx_read.py), line by line.
QStringList xlsxFacts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(R20_TEST_DATA_DIR "/xlsx_read.py"), path});
    // Waits up to 60 seconds for the reader. The exit code is checked with EXPECT because an
    // ASSERT macro can only be used in a function returning void; after a failure the caller goes
    // on with whatever lines were printed.
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The facts tagged "T" must already hold caption, pieces, boxes and weight in the form total()
// builds. Taking off the tag is enough: "T|TOTAL|12|3|45.000" becomes "TOTAL|12|3|45.000".
std::vector<Total> xlsxTotals(const QStringList &facts)
{
    std::vector<Total> totals;
    for (const QString &f : facts) {
        const QStringList parts = f.split(QLatin1Char('|'));
        if (parts.first() == QLatin1String("T"))
            totals.push_back(parts.mid(1).join(QLatin1Char('|')));
    }
    return totals;
}

QString fact(const QStringList &facts, const QString &prefix)
{
    for (const QString &f : facts) {
        if (f.startsWith(prefix))
            return f.mid(prefix.size());
    }
    return QStringLiteral("<none>");
}

// Puts one total on each line, so a failed comparison prints both lists in full and the first line
// that differs can be found.
std::string show(const std::vector<Total> &totals)
{
    QStringList lines;
    for (const Total &t : totals)
        lines << t;
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The headings in column order, joined with '|' to compare them with a CSV record joined the same
// way and with the workbook's heading fact. Splitting by US lot adds one column after
// "Habilitação", hence the second constant.
const QString kHeader = QStringLiteral("O.P.|Habilitação|Produto|Descrição|Código de Rastreabilidade|Conservação|Destino|Peças|Volume (cx)|Peso");
const QString kHeaderLote =
    QStringLiteral("O.P.|Habilitação|Lote EUA|Produto|Descrição|Código de Rastreabilidade|Conservação|Destino|Peças|Volume (cx)|Peso");

// The report's fixture, writing the run in any of its formats.
class TableExportTest : public test::ReportTest {
protected:
    // Runs the fixture's one report object again for each file, with the format looked up by name.
    // Writing the formats one after another from the same choices is what makes their totals
    // comparable.
    void write(const FilterChoices &choices, const char *format, const char *name)
    {
        writeReport(*report, choices, file(name), outputFormat(QString::fromLatin1(format)));
    }
};

// For each set of filters the three formats are written from equal choices, and the PDF's totals
// serve as the reference for the other two. The files are overwritten from one case to the next.
TEST_F(TableExportTest, SpreadsheetAndCsvTotalsAreThePdfsInEachVariant)
{
    struct Case {
        const char *name;
        std::function<void(FilterChoices &)> set;
        int totals;          // total rows, destination and order
        // A reference to one of the two constants above; they live at namespace scope and so
        // outlast the table of cases.
        const QString &header;
    } cases[] = {
        {"defaults", [](FilterChoices &) {}, 10, kHeader},
        {"entries grouped by cut type and habilitação", [](FilterChoices &c) { c.totalizarPorHabilitacao = true; }, 10,
         kHeader},
        {"US lots: a lot splits its destination", [](FilterChoices &c) { c.quebraLoteEUA = true; }, 11, kHeaderLote},
        {"one order, destinations and a product",
         [](FilterChoices &c) {
             c.ordensProducao = QStringLiteral("501");
             c.lblOrdemProducao.clear();
             c.destinos = QStringLiteral("UE\nMI");
             c.lblDestinos.clear();
             c.produto = 101;
             c.produtoTexto = QStringLiteral("101");
             c.txtProduto = QStringLiteral("PICANHA");
         },
         2, kHeader},
        {"line, destinations, slaughter dates, one cut type",
         [](FilterChoices &c) {
             c.linhaProducao = 1;
             c.linhaProducaoTexto = QStringLiteral("1 - DESOSSA A");
             c.destinos = QStringLiteral("UE\nCHI");
             c.filtrarDataAbate = true;
             c.pontaAgulha = c.dianteiro = false;
         },
         5, kHeader},
        {"nothing found", [](FilterChoices &c) { c.produto = -1; }, 0, kHeader},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from fresh default choices, so a filter set by an earlier one does not
        // carry over.
        FilterChoices c = defaultChoices(test::kProducao);
        k.set(c);
        write(c, "pdf", "r20.pdf");
        write(c, "xlsx", "r20.xlsx");
        write(c, "csv", "r20.csv");

        const std::vector<Total> pdf = pdfTotals(file("r20.pdf"));
        const CsvFile csv = readCsv(file("r20.csv"));
        const QStringList facts = xlsxFacts(file("r20.xlsx"));
        EXPECT_EQ(show(csvTotals(csv)), show(pdf));
        EXPECT_EQ(show(xlsxTotals(facts)), show(pdf));
        // The comparisons above would also hold for three empty lists. The fixed count shows that
        // the PDF's totals were found: 10 by default, 11 when a lot splits a destination, 0 when
        // the filters match nothing.
        EXPECT_EQ(int(pdf.size()), k.totals);

        EXPECT_TRUE(csv.bom);
        // Stops here on an empty file, because front() and the subtraction of the heading record
        // below need at least one record.
        ASSERT_FALSE(csv.records.empty());
        EXPECT_EQ(csv.records.front().join(QLatin1Char('|')), k.header);
        EXPECT_EQ(fact(facts, QStringLiteral("H|Produção|")), k.header);
        EXPECT_EQ(fact(facts, QStringLiteral("R|Produção|")), QString::number(int(csv.records.size()) - 1))
            << "the CSV holds the main rows, as the first sheet";
        // Total rows too must have as many fields as the heading. csvTotals counts from the end of
        // a record, so a row that is short or long could pair figures with the wrong columns.
        for (const QStringList &r : csv.records) {
            EXPECT_EQ(r.size(), csv.records.front().size()) << r.join(QLatin1Char(';')).toStdString();
        }
    }
}

// A footer's sums count wherever they stand in it: moved into a region, the
// destination totals still reach the workbook and the CSV, equal to the
// PDF's, which prints them from the same run.
TEST_F(TableExportTest, SumsInsideARegionAreThePdfsToo)
{
    engine::Band &footer = report->ppRelatorio().band(QStringLiteral("ppGroupFooterBand5"));
    // The region is as high as the band itself, leaving room for the sums at the places they had
    // in the footer.
    engine::PrintObject &region = footer.addRegion(QStringLiteral("rgnTotalDestino"), {0, 0, 184.6, footer.height});
    for (const char *name : {"ppDBCalc3", "ppDBCalc1", "ppDBCalc2"}) {
        // take() removes the sum from the band and hands over its ownership, which then moves into
        // the region. The object is therefore in one container at a time, and a wrong name is
        // caught before it is added.
        std::unique_ptr<engine::PrintObject> sum = footer.take(QString::fromLatin1(name));
        ASSERT_NE(sum, nullptr) << name;
        region.add(std::move(sum));
    }
    // Looking in the footer must reach the object inside the region. The same pointer from both
    // searches shows that the sum was moved and that the band's search goes into nested objects.
    ASSERT_EQ(footer.findObject(QStringLiteral("ppDBCalc2")), region.findObject(QStringLiteral("ppDBCalc2")));

    const FilterChoices c = defaultChoices(test::kProducao);
    write(c, "pdf", "r20.pdf");
    write(c, "xlsx", "r20.xlsx");
    write(c, "csv", "r20.csv");
    const std::vector<Total> pdf = pdfTotals(file("r20.pdf"));
    // Counts destination totals whose three figures could all be read. Without this the formats
    // could agree on lines where the moved sums are missing, as each of those would carry the same
    // '?'.
    const auto destinations = std::count_if(pdf.begin(), pdf.end(), [](const Total &t) {
        return t.startsWith(QLatin1String("TOTAL DO DESTINO:|")) && !t.contains(QLatin1Char('?'));
    });
    EXPECT_GE(destinations, 3) << show(pdf); // each destination of OP 501 at least
    EXPECT_EQ(show(csvTotals(readCsv(file("r20.csv")))), show(pdf));
    EXPECT_EQ(show(xlsxTotals(xlsxFacts(file("r20.xlsx")))), show(pdf));
}

// The workbook as a spreadsheet shows it: frozen headings, the report's
// number formats, dates as dates on "Entradas", one entry block per order.
TEST_F(TableExportTest, WorkbookSheetsFormatsAndEntries)
{
    struct Case {
        const char *name;
        bool grouped;
        // Facts the reader must print for the workbook. Those starting with "C" give sheet,
        // column, number format and cell type: "C|Produção|Peso|#,##0.000|number" asks for a
        // numeric weight with grouping and three decimals.
        QStringList present; // facts
    } cases[] = {
        {"entries listed",
         false,
         {QStringLiteral("S|Produção|Entradas|Filtros"), QStringLiteral("F|Produção|A2"), QStringLiteral("F|Entradas|A2"),
          QStringLiteral("C|Produção|O.P.|0|number"), QStringLiteral("C|Produção|Peças|#,##0|number"),
          QStringLiteral("C|Produção|Volume (cx)|#,##0|number"), QStringLiteral("C|Produção|Peso|#,##0.000|number"),
          QStringLiteral("C|Produção|Descrição|General|str"),
          QStringLiteral("H|Entradas|O.P.|Entrada|Rastreabilidade|Certificado|Habilitação|Data Abate|Embalagem|Peças|Peso|SIF"),
          QStringLiteral("C|Entradas|Data Abate|dd/mm/yyyy|datetime"), QStringLiteral("C|Entradas|Peso|#,##0.000|number")}},
        {"entries totalled per habilitação", true, {QStringLiteral("C|Entradas|Data Abate|dd/mm/yyyy|datetime")}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FilterChoices c = defaultChoices(test::kProducao);
        // Decides which of the two entry queries fills the "Entradas" sheet, and so which one is
        // counted below.
        c.totalizarPorHabilitacao = k.grouped;
        write(c, "xlsx", "r20.xlsx");
        const QStringList facts = xlsxFacts(file("r20.xlsx"));
        for (const QString &f : k.present) {
            EXPECT_TRUE(facts.contains(f)) << f.toStdString() << " not in\n" << facts.join(QLatin1Char('\n')).toStdString();
        }

        // The entries are those of each order's entries block: re-opened for
        // the order and date of its first row.
        report->prepare(c);
        // Built straight from the prepared report, without a file. The number of entries can then
        // be checked at two points: in the table in memory and in the workbook read back.
        const ReportTable table = buildReportTable(*report);
        int expected = 0;
        db::DataSet &rows = report->cds_Relatorio;
        const int op = rows.fieldIndex(QStringLiteral("OP"));
        // A row starts a new order when its OP differs from the row before. For orders 501, 501,
        // 502 the entries are counted at rows 0 and 2. This relies on the rows of one order
        // standing together.
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (r > 0 && rows.valueAt(r, op) == rows.valueAt(r - 1, op))
                continue;
            // The current row has to be set before the entries are opened again, since they are
            // fetched for the order and date it holds.
            rows.setRecNo(r);
            report->reopenEntries();
            // Grouped entries come from the totals per habilitação, the others from the plain
            // list. Counting the wrong set would give the number of the other layout.
            expected += k.grouped ? report->cds_RelEntrTotalPorHabilit.rowCount() : report->cds_RelEntradas.rowCount();
        }
        // Keeps the two equalities below from passing on an empty sheet.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(int(table.entries.rows.size()), expected);
        EXPECT_EQ(fact(facts, QStringLiteral("R|Entradas|")), QString::number(expected));
    }
}

// Every copy of a run says what it is: the PDF, the PDF/A and the workbook
// carry the report's title, the filters as subject and the user as author,
// and the workbook lists the header's captions whole on "Filtros", however
// long a list the page header shortens.
TEST_F(TableExportTest, EveryCopySaysWhatItIsAndWhichFilters)
{
    FilterChoices c = defaultChoices(test::kProducao);
    QStringList typed{QStringLiteral("501"), QStringLiteral("502"), QStringLiteral("503"), QStringLiteral("504")};
    // Adds 900000 to 900399 to the four orders of the run, 404 numbers in all, to make a caption
    // far longer than a page header can show.
    for (int n = 0; n < 400; ++n)
        typed << QString::number(900000 + n);
    c.ordensProducao = typed.join(QLatin1Char('\n'));
    c.lblOrdemProducao.clear();
    write(c, "pdf", "r20.pdf");
    write(c, "pdfa", "r20a.pdf");
    write(c, "xlsx", "r20.xlsx");

    const QString title = QString::fromUtf16(kTituloRelatorio);
    // The list is typed with line breaks and printed with ", " between the orders. This whole text
    // is looked for in the PDFs' subject, in the PDF/A metadata and in the workbook.
    const QString orders = QStringLiteral("Ordem Produção: ") + typed.join(QStringLiteral(", "));
    // The exit status is not looked at: if the tool fails or is missing its output is empty, and
    // the searches in that output fail.
    auto pdfinfo = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    for (const char *pdf : {"r20.pdf", "r20a.pdf"}) {
        SCOPED_TRACE(pdf);
        const QString info = pdfinfo({file(pdf)});
        // pdfinfo pads its labels so that values begin in the same column; the spaces are part of
        // the text searched for. The line feed at the end makes sure nothing follows the title.
        EXPECT_TRUE(info.contains(QStringLiteral("Title:           ") + title + QLatin1Char('\n'))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Author:          INSPETOR\n"))) << info.toStdString();
        // The subject is compared from the production line up to the destination, with the full
        // list of orders in between. The order of the captions is part of the check.
        EXPECT_TRUE(info.contains(QStringLiteral("Subject:         Linha de Produção: <Todas>; Data Produção: 15/03/2024 A 15/03/2024; ")
                                  + orders + QStringLiteral("; Destino: <Todos>;")))
            << info.toStdString();
        EXPECT_FALSE(test::pdfText(file(pdf)).isEmpty()) << "the update left the document readable";
    }
    // PDF/A: the metadata says what the information dictionary says.
    const QString xmp = pdfinfo({QStringLiteral("-meta"), file("r20a.pdf")});
    // The metadata is XML, so the title is escaped before the search; a title with '&' or '<'
    // would otherwise not be found. Author and title are each expected as a list item.
    EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li>INSPETOR</rdf:li>"))) << xmp.toStdString();
    EXPECT_TRUE(xmp.contains(QStringLiteral(">") + title.toHtmlEscaped() + QStringLiteral("</rdf:li>"))) << xmp.toStdString();
    EXPECT_TRUE(xmp.contains(orders)) << xmp.toStdString();
    EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:part=\"1\""))) << xmp.toStdString();

    const QStringList facts = xlsxFacts(file("r20.xlsx"));
    EXPECT_EQ(fact(facts, QStringLiteral("P|")), title + QStringLiteral("|INSPETOR"));
    EXPECT_TRUE(fact(facts, QStringLiteral("D|")).contains(orders));
    // Gathers the filter lines in the order the reader printed them. The list comparison below
    // thus fails on a missing line, an extra one or a different order.
    QStringList filtros;
    for (const QString &f : facts) {
        if (f.startsWith(QLatin1String("L|")))
            filtros << f.mid(2);
    }
    EXPECT_EQ(filtros, (QStringList{QStringLiteral("Linha de Produção: <Todas>"),
                                    QStringLiteral("Data Produção: 15/03/2024 A 15/03/2024"), orders,
                                    QStringLiteral("Destino: <Todos>"),
                                    QStringLiteral("Tipo Peça:  Traseiro /  Ponta de Agulha /  Dianteiro"),
                                    QStringLiteral("Produto: <Todos>")}));
}

// Writes one small sheet per case and compares the complete file, so the byte order mark, the
// headings, the separators and the line ends are checked along with the field.
TEST(CsvText, FieldsNumbersAndDates)
{
    struct Case {
        const char *name;
        // Sets how a number is written: 2.5 as a count gives "3", 1234.5 as a weight "1234,500".
        // The apostrophe goes by the value instead: the number -1.5 has none, while the text "=1"
        // gets one even in a count column.
        CellKind kind;
        Variant value;
        const char *text; // the field as written
    } cases[] = {
        {"plain text", CellKind::Text, Variant::fromString(QStringLiteral("PICANHA")), "PICANHA"},
        {"accents stay UTF-8", CellKind::Text, Variant::fromString(QStringLiteral("COXÃO MOLE")), "COXÃO MOLE"},
        {"separator quoted", CellKind::Text, Variant::fromString(QStringLiteral("UE; CHINA")), "\"UE; CHINA\""},
        {"quote doubled", CellKind::Text, Variant::fromString(QStringLiteral("CORTE \"A\"")), "\"CORTE \"\"A\"\"\""},
        {"line break quoted", CellKind::Text, Variant::fromString(QStringLiteral("A\nB")), "\"A\nB\""},
        {"comma needs no quotes", CellKind::Text, Variant::fromString(QStringLiteral("A,B")), "A,B"},
        {"empty", CellKind::Text, Variant::null(), ""},
        {"code without grouping", CellKind::Code, Variant::fromDouble(123456), "123456"},
        {"count without grouping", CellKind::Count, Variant::fromDouble(12345), "12345"},
        {"count rounded as printed", CellKind::Count, Variant::fromDouble(2.5), "3"},
        {"negative count", CellKind::Count, Variant::fromDouble(-7), "-7"},
        {"weight, decimal comma", CellKind::Weight, Variant::fromDouble(1234.5), "1234,500"},
        {"weight rounded to grams", CellKind::Weight, Variant::fromDouble(0.12349), "0,123"},
        {"a weight that rounds to zero has no sign", CellKind::Weight, Variant::fromDouble(-0.0001), "0,000"},
        {"date", CellKind::Date, Variant::fromDate(QDate(2024, 3, 5)), "05/03/2024"},
        {"a formula is text", CellKind::Text, Variant::fromString(QStringLiteral("=1+2")), "'=1+2"},
        {"a link is text", CellKind::Text, Variant::fromString(QStringLiteral("=HYPERLINK(\"http://x\";\"y\")")),
         "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"plus", CellKind::Text, Variant::fromString(QStringLiteral("+1")), "'+1"},
        {"minus", CellKind::Text, Variant::fromString(QStringLiteral("-2+3")), "'-2+3"},
        {"at", CellKind::Text, Variant::fromString(QStringLiteral("@SUM(1)")), "'@SUM(1)"},
        {"tab", CellKind::Text, Variant::fromString(QStringLiteral("\t=1")), "'\t=1"},
        {"carriage return", CellKind::Text, Variant::fromString(QStringLiteral("\r=1")), "\"'\r=1\""},
        {"the mark for none stays", CellKind::Text, Variant::fromString(QStringLiteral("-")), "-"},
        {"a code keeps its zeros", CellKind::Text, Variant::fromString(QStringLiteral("0501032401")), "'0501032401"},
        {"more digits than a number holds", CellKind::Text, Variant::fromString(QStringLiteral("1234567890123456")),
         "'1234567890123456"},
        {"a code without a leading zero", CellKind::Text, Variant::fromString(QStringLiteral("2971")), "2971"},
        {"a negative number is a number", CellKind::Weight, Variant::fromDouble(-1.5), "-1,500"},
        {"a text in a number column", CellKind::Count, Variant::fromString(QStringLiteral("=1")), "'=1"},
    };
    for (const Case &k : cases) {
        TableSheet sheet;
        // The second heading holds the separator, so headings are seen to be quoted by the same
        // rule as fields.
        sheet.columns = {{QStringLiteral("A"), k.kind, 10}, {QStringLiteral("B;C"), CellKind::Text, 10}};
        // The "x" after the value shows that the separator is still written when the value is
        // null: that row must read ";x".
        sheet.rows.push_back({TableRowKind::Detail, {k.value, Variant::fromString(QStringLiteral("x"))}});
        // For the count 12345 the expected file is the byte order mark, A;"B;C" and 12345;x, with
        // "\r\n" after the heading and after the row.
        const QByteArray want = QByteArray("\xEF\xBB\xBF") + "A;\"B;C\"\r\n" + k.text + ";x\r\n";
        EXPECT_EQ(csvText(sheet), want) << k.name;
    }
}

// A cell as LibreOffice Calc read it.
struct CalcCell {
    QString type;         // office:value-type: "string", "float", ... (empty: no value)
    QString value;        // office:value of a number
    QString text;         // what the cell shows
    bool formula = false; // Calc evaluates it
    bool link = false;    // it holds a live link
};
using CalcSheet = std::vector<std::vector<CalcCell>>;

// The first sheet of a flat OpenDocument spreadsheet, row by row.
CalcSheet readFlatSheet(const QString &path)
{
    QFile f(path);
    // An unreadable file gives a sheet without rows, which the caller's check on the number of
    // rows turns into a failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&f);
    CalcSheet sheet;
    int tables = 0;
    int rowRepeat = 1, cellRepeat = 1;
    CalcCell cell;
    bool inCell = false;
    int paragraphs = 0; // text:p elements the reader is in (their text is the cell's)
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            // The counter goes up at table elements alone, because && skips the increment for
            // other names. Reading stops at the second table, so later sheets are not mixed with
            // the first.
            if (name == u"table:table" && ++tables > 1)
                break;
            if (name == u"table:table-row") {
                // A missing attribute converts to 0, which the later test for more than 1 treats
                // as no repetition. The limit of 1000 keeps a run that fills the sheet from making
                // a huge vector.
                rowRepeat = std::min(xml.attributes().value(QStringLiteral("table:number-rows-repeated")).toInt(), 1000);
                // The row is added when its element starts, so that the cells which follow have a
                // last row to go into.
                sheet.emplace_back();
            } else if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
                const auto a = xml.attributes();
                // Replaces the previous cell completely. Text and link start out blank and are
                // filled in from the elements inside this one.
                cell = CalcCell{a.value(QStringLiteral("office:value-type")).toString(), a.value(QStringLiteral("office:value")).toString(), {},
                                a.hasAttribute(QStringLiteral("table:formula")), false};
                // Equal neighbouring cells are stored once with a repeat count. No attribute means
                // one cell, hence the lower bound; the upper bound of 64 cuts the run of blanks
                // that can fill the rest of a row.
                cellRepeat = std::min(std::max(a.value(QStringLiteral("table:number-columns-repeated")).toInt(), 1), 64);
                inCell = true;
                paragraphs = 0;
            } else if (inCell && name == u"text:a") {
                cell.link = true;
            } else if (inCell && name == u"text:p") {
                // A further paragraph is a line break in the cell, so the paragraphs A and B read
                // as "A\nB". An empty first paragraph adds none.
                if (!cell.text.isEmpty())
                    cell.text += QLatin1Char('\n');
                ++paragraphs;
            } else if (inCell && name == u"text:s") {
                // OpenDocument writes runs of spaces as an element with a count, and a single
                // space when the count is left out. Without this branch those spaces would be
                // missing from the text.
                cell.text += QString(std::max(xml.attributes().value(QStringLiteral("text:c")).toInt(), 1), QLatin1Char(' '));
            } else if (inCell && name == u"text:tab") {
                cell.text += QLatin1Char('\t');
            }
        } else if (xml.isCharacters() && inCell && paragraphs > 0) {
            cell.text += xml.text();
        } else if (xml.isEndElement()) {
            if (inCell && name == u"text:p")
                --paragraphs;
            if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
                // Expands the repeated cell into separate ones, so that a column index here is the
                // same as in the CSV record.
                for (int k = 0; k < cellRepeat && !sheet.empty(); ++k)
                    sheet.back().push_back(cell);
                inCell = false;
            } else if (name == u"table:table-row" && rowRepeat > 1 && !sheet.empty()) {
                // A repeated row is expanded only if some cell has a value type; a run of empty
                // rows stays a single row. The row itself is already in the sheet, so copying
                // starts at 1.
                const bool empty = std::all_of(sheet.back().begin(), sheet.back().end(), [](const CalcCell &c) { return c.type.isEmpty(); });
                if (!empty)
                    for (int k = 1; k < rowRepeat; ++k)
                        sheet.push_back(sheet.back());
            }
        }
    }
    return sheet;
}

// Hostile names and codes with leading zeros in a CSV, opened in LibreOffice
// Calc with Brazilian settings: nothing is evaluated or turns into a link, the
// codes keep their zeros, the numbers are numbers.
TEST(CsvInCalc, HostileTextsStayTextCodesKeepTheirZerosNumbersAreNumbers)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        // Without the program the test is skipped, which does not fail a run. Setting the variable
        // to 1 is for machines where the check must take place.
        if (qEnvironmentVariable("R20_REQUIRE_LIBREOFFICE") == QLatin1String("1"))
            FAIL() << "LibreOffice (soffice) is not installed and R20_REQUIRE_LIBREOFFICE=1 (scripts/install-deps.sh installs it)";
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the CSV is not read by a spreadsheet here "
                        "(scripts/install-deps.sh installs it; R20_REQUIRE_LIBREOFFICE=1 makes this a failure)";
    }
    test::app();
    test::useBrazilianFormats();
    const QString link = QStringLiteral("=HYPERLINK(\"http://exemplo.invalid/x\";\"clique aqui\")");
    // The texts are put into the database while it is being filled, before the session below opens
    // it, so they pass through the queries and the writer as stored names would.
    test::Plant plant{{.rows = test::PlantRows::Report, .fill = [&](db::sqlite::Database &db) {
        // Table, column and condition become part of the SQL text, since only values can be bound;
        // the calls below pass literals. The value is bound, so its quotes and semicolons need no
        // escaping.
        auto set = [&](const char *table, const char *column, const QString &value, const char *where) {
            // The table name is quoted as a whole because its dot belongs to the name. Unquoted,
            // SQLite would take the part before the dot as a schema.
            auto st = db.prepare(QStringLiteral("UPDATE \"%1\" SET %2 = :v WHERE %3")
                                     .arg(QLatin1String(table), QLatin1String(column), QLatin1String(where)));
            st.bind(QStringLiteral(":v"), Variant::fromString(value));
            // The update is carried out by stepping the statement, which goes on until no further
            // row is reported.
            while (st.step()) {
            }
        };
        set("VANDO_VEN.PRODUTO", "DESCRICAO", link, "CODIGO_PRODUTO = 101");
        set("VANDO_VEN.PRODUTO", "DESCRICAO", QStringLiteral("+SUM(1;2)"), "CODIGO_PRODUTO = 102");
        set("VANDO_VEN.PRODUTO", "DESCRICAO", QStringLiteral("@SUM(1;2)"), "CODIGO_PRODUTO = 201");
        set("VANDO_VEN.PRODUTO", "DESCRICAO", QStringLiteral("-2+3"), "CODIGO_PRODUTO = 301");
        set("VANDO_FIS.PAIS", "DESCRICAO", QStringLiteral("\t=1+1"), "ID_PAIS = 1");
        set("VANDO_FIS.PAIS", "DESCRICAO", QStringLiteral("\r=2+2"), "ID_PAIS = 2");
        // A code of another labelling system, and a US lot of the 5th: both begin with a zero.
        set("VANDO_PCP.ITEM_TABELA_PCP", "RASTREABILIDADE", QStringLiteral("000777"), "ID_ITEM_TABELA_PCP = 5013");
        set("VANDO_PCP.LOTE_SEPARACAO", "DATA_LOTE", QStringLiteral("2024-03-05 00:00:00"), "1 = 1");
    }}};
    test::Session session(plant.path);
    R20Report report(session.connection());
    report.setLogoSource([] { return std::optional<QImage>(); });
    FilterChoices c = defaultChoices(test::kProducao);
    // Adds the US lot column, whose codes begin with a zero for the date set above; without it
    // there would be one kind of zero-led code less to check.
    c.quebraLoteEUA = true;
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("r20.csv"));
    writeReport(report, c, csv, outputFormat(u"csv"));
    // Reading the CSV back gives the expected text for each cell, at the same row and column as in
    // the sheet Calc makes of it.
    const std::vector<QStringList> written = readCsv(csv).records;

    QProcess calc;
    // A profile of its own inside the temporary folder keeps the user's settings and a running
    // LibreOffice out of the test. The import filter names ';' (59) and '"' (34) by their codes,
    // and Brazilian Portuguese (1046) as the language, so "1234,500" is read as a number. The flat
    // output is one XML file that needs no unpacking.
    calc.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(out.filePath(QStringLiteral("perfil"))).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:59,34,76,1,,1046"),
                         QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"), out.path(), csv});
    ASSERT_TRUE(calc.waitForFinished(300000)) << "LibreOffice did not finish";
    const CalcSheet sheet = readFlatSheet(out.filePath(QStringLiteral("r20.fods")));
    // Has to stop the test, because the loop below takes sheet[r] for each written row without a
    // further check.
    ASSERT_GE(sheet.size(), written.size()) << calc.readAllStandardError().toStdString();

    const QStringList header = written.front();
    // Looks a column up by its heading, so the check works wherever the columns stand. A missing
    // heading gives -1, which equals no column index.
    const auto column = [&](const char *title) { return header.indexOf(QString::fromUtf8(title)); };
    int links = 0, formulas = 0, hostile = 0, zeros = 0, numbers = 0;
    for (std::size_t r = 0; r < written.size(); ++r) {
        for (int col = 0; col < written[r].size() && col < int(sheet[r].size()); ++col) {
            const CalcCell &got = sheet[r][std::size_t(col)];
            const QString &field = written[r][col];
            // Counted before empty fields are skipped, so a link or formula in a cell the CSV left
            // blank is found as well.
            links += got.link;
            formulas += got.formula;
            if (field.isEmpty())
                continue;
            // The texts go into the pattern in a single arg() call. Chained calls could replace a
            // "%4" that is part of a field's own content.
            SCOPED_TRACE(QStringLiteral("row %1, %2: '%3' read as %4 '%5'").arg(r).arg(header.value(col), field, got.type, got.text).toStdString());
            if (col == column("Peças") || col == column("Volume (cx)") || col == column("Peso")) {
                // The heading row is text in these columns too, so it is left out of the number
                // check.
                if (r == 0)
                    continue;
                ++numbers;
                EXPECT_EQ(got.type, QStringLiteral("float"));
                // Calc stores the value with a point and the CSV writes a comma. The field is
                // copied first because replace() changes the string it is called on.
                EXPECT_DOUBLE_EQ(got.value.toDouble(), QString(field).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
            } else if (field.startsWith(QLatin1Char('\''))) {
                // What the CSV marked reads as the text it holds, whole.
                EXPECT_EQ(got.type, QStringLiteral("string"));
                // The end of the text is compared, so the check holds whether or not Calc shows
                // the apostrophe. White space is trimmed from the expected text: for "'\t=1+1" the
                // cell must end in "=1+1".
                EXPECT_TRUE(got.text.endsWith(field.mid(1).trimmed())) << got.text.toStdString();
                // The first character after the apostrophe tells the two kinds apart: a digit for
                // a code such as 000777, anything else for a name that begins like a formula, the
                // tab and carriage return ones included.
                if (field.mid(1).front().isDigit())
                    ++zeros;
                else
                    ++hostile;
            }
        }
    }
    EXPECT_EQ(links, 0);
    EXPECT_EQ(formulas, 0);
    // The zeros above would also come out of a report without these texts. Four products and two
    // countries were given one, so at least six marked fields must have been seen.
    EXPECT_GE(hostile, 6) << "every hostile name reached the CSV";
    EXPECT_GE(zeros, 2) << "the traceability code and the US lot";
    EXPECT_GT(numbers, 0);
}

// `r20 xlsx` and `r20 csv`: the filters of `r20 pdf`, its usage errors, and
// its safe write.
class TableCommandTest : public TableExportTest {
protected:
    // Runs the program as a separate process and returns its exit code; standard error is handed
    // back when the caller asks for it.
    int r20(const QString &command, const QStringList &options, QString *err = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LANG"));
        // With the plain C locale the Brazilian number formats and accented messages have to come
        // from the program and not from the machine's settings.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // Both passwords are passed in the environment, so they do not appear among the arguments.
        // The offscreen platform set below lets Qt run without a display.
        env.insert(QStringLiteral("R20_PASSWORD"), QString::fromLatin1(test::kPassword));
        env.insert(QStringLiteral("R20_SENHA_ROLE"), QString::fromLatin1(test::kRolePassword));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // What each run shares: the fixture's database, the user, company 1 and the single
        // production day. The caller's options follow, so a case lists just what it adds, such as
        // "--out".
        const QStringList args = {command, QStringLiteral("--server"), plant.path, QStringLiteral("--user"),
                                  QString::fromLatin1(test::kUser), QStringLiteral("--company"), QStringLiteral("1"),
                                  QStringLiteral("--from"), QStringLiteral("15/03/2024"), QStringLiteral("--to"),
                                  QStringLiteral("15/03/2024")};
        p.start(QStringLiteral(R20_BIN), args + options);
        p.waitForFinished(120000);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
};

TEST_F(TableCommandTest, TheFiltersOfPdfGiveThePdfsTotals)
{
    // The first variant is empty and stands for the defaults; the others cover lists, cut types,
    // US lots, grouping, a line, a product and slaughter dates.
    const QStringList variants[] = {
        {},
        {QStringLiteral("--orders"), QStringLiteral("501,502"), QStringLiteral("--destinations"), QStringLiteral("UE,MI"),
         QStringLiteral("--cuts"), QStringLiteral("traseiro,dianteiro"), QStringLiteral("--us-lots")},
        {QStringLiteral("--group-entries"), QStringLiteral("--no-signatures"), QStringLiteral("--line"), QStringLiteral("1")},
        {QStringLiteral("--product"), QStringLiteral("101"), QStringLiteral("--slaughter-from"), QStringLiteral("14/03/2024"),
         QStringLiteral("--slaughter-to"), QStringLiteral("14/03/2024")},
    };
    for (const QStringList &v : variants) {
        SCOPED_TRACE(v.join(QLatin1Char(' ')).toStdString());
        QString err;
        // The same options are given to the three commands, with the output file as the one
        // difference. Failures stop the test, since later comparisons would read a file left by
        // the variant before.
        ASSERT_EQ(r20(QStringLiteral("pdf"), v + QStringList{QStringLiteral("--out"), file("r20.pdf")}, &err), 0) << err.toStdString();
        ASSERT_EQ(r20(QStringLiteral("xlsx"), v + QStringList{QStringLiteral("--out"), file("r20.xlsx")}, &err), 0) << err.toStdString();
        ASSERT_EQ(r20(QStringLiteral("csv"), v + QStringList{QStringLiteral("--out"), file("r20.csv")}, &err), 0) << err.toStdString();
        const std::vector<Total> pdf = pdfTotals(file("r20.pdf"));
        // Makes sure the equalities below compare real totals and not empty lists.
        EXPECT_FALSE(pdf.empty());
        EXPECT_EQ(show(csvTotals(readCsv(file("r20.csv")))), show(pdf));
        EXPECT_EQ(show(xlsxTotals(xlsxFacts(file("r20.xlsx")))), show(pdf));
        // The extra column must be there exactly when its option was given, which shows that the
        // command line reached the writer.
        const bool lots = v.contains(QStringLiteral("--us-lots"));
        EXPECT_EQ(readCsv(file("r20.csv")).records.front().contains(QStringLiteral("Lote EUA")), lots);
    }
}

// A run that finds nothing writes its blank page (or its headings) and says so
// on standard error, with exit status 0.
TEST_F(TableCommandTest, AnEmptyRunSaysSo)
{
    // Product 101 has no forequarter rows on this day, so the two filters together leave nothing
    // to print.
    for (const char *command : {"pdf", "xlsx", "csv"}) {
        SCOPED_TRACE(command);
        const QString target = file("vazio.") + QString::fromLatin1(command);
        QString err;
        EXPECT_EQ(r20(QString::fromLatin1(command), {QStringLiteral("--product"), QStringLiteral("101"), QStringLiteral("--cuts"),
                                                     QStringLiteral("dianteiro"), QStringLiteral("--out"), target},
                      &err),
                  0)
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Nenhum registro para os filtros escolhidos.\n"))) << err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(target));
    }
    QString err;
    // The counterpart with the default filters: the notice must be absent when there are rows, so
    // it cannot simply be printed on each run.
    ASSERT_EQ(r20(QStringLiteral("csv"), {QStringLiteral("--out"), file("cheio.csv")}, &err), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Nenhum registro"))) << err.toStdString();
}

// Wrong usage ends with status 2, apart from the 1 of a failed write. The message must name what
// is wrong; "--pdfa" belongs to the PDF command and is refused by csv.
TEST_F(TableCommandTest, UsageErrorsAndPdfOnlyOptions)
{
    struct Case {
        const char *command;
        QStringList options;
        int exit;
        const char *message;
    } cases[] = {
        {"xlsx", {}, 2, "--out é obrigatório"},
        {"csv", {QStringLiteral("--cuts"), QStringLiteral("lombo"), QStringLiteral("--out"), QStringLiteral("x.csv")}, 2,
         "--cuts: tipo de peça desconhecido"},
        {"csv", {QStringLiteral("--pdfa"), QStringLiteral("--out"), QStringLiteral("x.csv")}, 2, "pdfa"},
        {"xlsx", {QStringLiteral("--out"), QStringLiteral("/")}, 2, "é uma pasta"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.command);
        QString err;
        EXPECT_EQ(r20(QString::fromLatin1(k.command), k.options, &err), k.exit) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.message))) << err.toStdString();
    }
}

// A disk with no room left: exit 1 naming the file, the earlier file as it was, no temporary file.
TEST_F(TableCommandTest, FullDiskLeavesTheEarlierFile)
{
    const QString small = out.filePath(QStringLiteral("small"));
    // A tiny file system of its own, so the disk can be filled without touching the real one.
    // Where it cannot be mounted the test is skipped with the reason.
    const SmallDisk disk(small, "16k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    for (const char *command : {"xlsx", "csv"}) {
        SCOPED_TRACE(command);
        const QString target = small + QStringLiteral("/r20.") + QString::fromLatin1(command);
        const QString filler = small + QStringLiteral("/filler");
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Known content for the earlier file, written while there is still room. The inner
            // block closes the file, so the bytes are handed to the disk before the filler takes
            // the rest.
            f.write("GOOD TABLE");
        }
        {
            // Whatever room is left, taken.
            QFile f(filler);
            // Unbuffered, so the result of write() comes from the disk itself. With Qt's buffer a
            // write could be reported as complete although the space had already run out.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            // Ends at the first block that is not written in full, which leaves less than 1024
            // bytes to a further write of this file.
            while (f.write(block) == block.size()) {
            }
        }
        QString err;
        EXPECT_EQ(r20(QString::fromLatin1(command), {QStringLiteral("--out"), target}, &err), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(target)) << err.toStdString();
        // The content must be unchanged to the byte: the failed run may neither have truncated the
        // file nor replaced it.
        EXPECT_EQ(readAll(target), "GOOD TABLE");
        // With the filler gone, the target should be the single entry left. Hidden names are
        // listed too, so a temporary file starting with a dot would be noticed.
        QFile::remove(filler);
        EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(target).fileName()});
        // Clears the disk for the next format, whose listing must again hold one name.
        QFile::remove(target);
    }
}

} // namespace
