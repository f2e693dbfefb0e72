// The report's rows and totals as XLSX and CSV: the totals are those the PDF
// of the same choices prints, in the same order; the files read back as a
// spreadsheet reads them (openpyxl, a ';' CSV reader); the command line takes
// the filters of `r20 pdf`, and a full disk leaves an earlier file untouched.

#include "core/error.h"
#include "report/csv_writer.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "report/table_export.h"

#include "report/pdf_text.h"
#include "app.h"
#include "plant.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "small_disk.h"

#include <functional>

using namespace r20;
using namespace r20::report;

namespace {

// A total row as text: "caption|pieces|boxes|weight" (weight with three decimals, '.').
using Total = QString;

QString canonicalNumber(QString printed, int decimals)
{
    // The PDF's and the CSV's Brazilian numbers: '.' groups, ',' is the decimal point.
    printed.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = printed.toDouble(&ok);
    return ok ? QString::number(v, 'f', decimals) : QStringLiteral("?") + printed;
}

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
        if (!t.startsWith(QLatin1String("TOTAL")) || t.startsWith(QLatin1String("TOTAL GERAL")))
            continue;
        const QStringList words = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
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
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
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
    if (!field.isEmpty() || !fields.isEmpty())
        records.push_back(fields << field);
    return records;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CsvFile {
    bool bom = false;
    std::vector<QStringList> records;
};

CsvFile readCsv(const QString &path)
{
    QByteArray bytes = readAll(path);
    CsvFile csv;
    csv.bom = bytes.startsWith("\xEF\xBB\xBF");
    if (csv.bom)
        bytes.remove(0, 3);
    csv.records = csvRecords(QString::fromUtf8(bytes));
    return csv;
}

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
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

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

std::string show(const std::vector<Total> &totals)
{
    QStringList lines;
    for (const Total &t : totals)
        lines << t;
    return lines.join(QLatin1Char('\n')).toStdString();
}

FilterChoices defaultChoices()
{
    FilterChoices c;
    c.dataInicio = c.dataFim = test::kProducao;
    c.dataAbateInicio = c.dataAbateFim = test::kAbate;
    return c;
}

const QString kHeader = QStringLiteral("O.P.|Habilitação|Produto|Descrição|Código de Rastreabilidade|Conservação|Destino|Peças|Volume (cx)|Peso");
const QString kHeaderLote =
    QStringLiteral("O.P.|Habilitação|Lote EUA|Produto|Descrição|Código de Rastreabilidade|Conservação|Destino|Peças|Volume (cx)|Peso");

class TableExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        test::useBrazilianFormats();
        session = std::make_unique<test::Session>(plant.path);
        report = std::make_unique<R20Report>(session->connection());
        report->setLogoSource([] { return std::optional<QImage>(); });
    }
    void TearDown() override
    {
        report.reset();
        session.reset();
    }
    QString file(const char *name) const { return out.filePath(QString::fromLatin1(name)); }

    test::Plant plant{{.rows = test::PlantRows::Report}};
    std::unique_ptr<test::Session> session;
    std::unique_ptr<R20Report> report;
    QTemporaryDir out;
};

TEST_F(TableExportTest, SpreadsheetAndCsvTotalsAreThePdfsInEachVariant)
{
    struct Case {
        const char *name;
        std::function<void(FilterChoices &)> set;
        int totals;          // total rows, destination and order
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
        FilterChoices c = defaultChoices();
        k.set(c);
        writeReportPdf(*report, c, file("r20.pdf"));
        writeReportTable(*report, c, file("r20.xlsx"), TableFormat::Xlsx);
        writeReportTable(*report, c, file("r20.csv"), TableFormat::Csv);

        const std::vector<Total> pdf = pdfTotals(file("r20.pdf"));
        const CsvFile csv = readCsv(file("r20.csv"));
        const QStringList facts = xlsxFacts(file("r20.xlsx"));
        EXPECT_EQ(show(csvTotals(csv)), show(pdf));
        EXPECT_EQ(show(xlsxTotals(facts)), show(pdf));
        EXPECT_EQ(int(pdf.size()), k.totals);

        EXPECT_TRUE(csv.bom);
        ASSERT_FALSE(csv.records.empty());
        EXPECT_EQ(csv.records.front().join(QLatin1Char('|')), k.header);
        EXPECT_EQ(fact(facts, QStringLiteral("H|Produção|")), k.header);
        EXPECT_EQ(fact(facts, QStringLiteral("R|Produção|")), QString::number(int(csv.records.size()) - 1))
            << "the CSV holds the main rows, as the first sheet";
        for (const QStringList &r : csv.records) {
            EXPECT_EQ(r.size(), csv.records.front().size()) << r.join(QLatin1Char(';')).toStdString();
        }
    }
}

// The workbook as a spreadsheet shows it: frozen headings, the report's
// number formats, dates as dates on "Entradas", one entry block per order.
TEST_F(TableExportTest, WorkbookSheetsFormatsAndEntries)
{
    struct Case {
        const char *name;
        bool grouped;
        QStringList present; // facts
    } cases[] = {
        {"entries listed",
         false,
         {QStringLiteral("S|Produção|Entradas"), QStringLiteral("F|Produção|A2"), QStringLiteral("F|Entradas|A2"),
          QStringLiteral("C|Produção|O.P.|0|number"), QStringLiteral("C|Produção|Peças|#,##0|number"),
          QStringLiteral("C|Produção|Volume (cx)|#,##0|number"), QStringLiteral("C|Produção|Peso|#,##0.000|number"),
          QStringLiteral("C|Produção|Descrição|General|str"),
          QStringLiteral("H|Entradas|O.P.|Entrada|Rastreabilidade|Certificado|Habilitação|Data Abate|Embalagem|Peças|Peso|SIF"),
          QStringLiteral("C|Entradas|Data Abate|dd/mm/yyyy|datetime"), QStringLiteral("C|Entradas|Peso|#,##0.000|number")}},
        {"entries totalled per habilitação", true, {QStringLiteral("C|Entradas|Data Abate|dd/mm/yyyy|datetime")}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FilterChoices c = defaultChoices();
        c.totalizarPorHabilitacao = k.grouped;
        writeReportTable(*report, c, file("r20.xlsx"), TableFormat::Xlsx);
        const QStringList facts = xlsxFacts(file("r20.xlsx"));
        for (const QString &f : k.present) {
            EXPECT_TRUE(facts.contains(f)) << f.toStdString() << " not in\n" << facts.join(QLatin1Char('\n')).toStdString();
        }

        // The entries are those of each order's entries block: re-opened for
        // the order and date of its first row.
        report->prepare(c);
        const ReportTable table = buildReportTable(*report);
        int expected = 0;
        db::DataSet &rows = report->cds_Relatorio;
        const int op = rows.fieldIndex(QStringLiteral("OP"));
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (r > 0 && rows.valueAt(r, op) == rows.valueAt(r - 1, op))
                continue;
            rows.setRecNo(r);
            report->reopenEntries();
            expected += k.grouped ? report->cds_RelEntrTotalPorHabilit.rowCount() : report->cds_RelEntradas.rowCount();
        }
        EXPECT_GT(expected, 0);
        EXPECT_EQ(int(table.entries.rows.size()), expected);
        EXPECT_EQ(fact(facts, QStringLiteral("R|Entradas|")), QString::number(expected));
    }
}

TEST(CsvText, FieldsNumbersAndDates)
{
    struct Case {
        const char *name;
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
    };
    for (const Case &k : cases) {
        TableSheet sheet;
        sheet.columns = {{QStringLiteral("A"), k.kind, 10}, {QStringLiteral("B;C"), CellKind::Text, 10}};
        sheet.rows.push_back({TableRowKind::Detail, {k.value, Variant::fromString(QStringLiteral("x"))}});
        const QByteArray want = QByteArray("\xEF\xBB\xBF") + "A;\"B;C\"\r\n" + k.text + ";x\r\n";
        EXPECT_EQ(csvText(sheet), want) << k.name;
    }
}

// `r20 xlsx` and `r20 csv`: the filters of `r20 pdf`, its usage errors, and
// its safe write.
class TableCommandTest : public TableExportTest {
protected:
    int r20(const QString &command, const QStringList &options, QString *err = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LANG"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("R20_PASSWORD"), QString::fromLatin1(test::kPassword));
        env.insert(QStringLiteral("R20_SENHA_ROLE"), QString::fromLatin1(test::kRolePassword));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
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
        ASSERT_EQ(r20(QStringLiteral("pdf"), v + QStringList{QStringLiteral("--out"), file("r20.pdf")}, &err), 0) << err.toStdString();
        ASSERT_EQ(r20(QStringLiteral("xlsx"), v + QStringList{QStringLiteral("--out"), file("r20.xlsx")}, &err), 0) << err.toStdString();
        ASSERT_EQ(r20(QStringLiteral("csv"), v + QStringList{QStringLiteral("--out"), file("r20.csv")}, &err), 0) << err.toStdString();
        const std::vector<Total> pdf = pdfTotals(file("r20.pdf"));
        EXPECT_FALSE(pdf.empty());
        EXPECT_EQ(show(csvTotals(readCsv(file("r20.csv")))), show(pdf));
        EXPECT_EQ(show(xlsxTotals(xlsxFacts(file("r20.xlsx")))), show(pdf));
        const bool lots = v.contains(QStringLiteral("--us-lots"));
        EXPECT_EQ(readCsv(file("r20.csv")).records.front().contains(QStringLiteral("Lote EUA")), lots);
    }
}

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
            f.write("GOOD TABLE");
        }
        {
            // Whatever room is left, taken.
            QFile f(filler);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            while (f.write(block) == block.size()) {
            }
        }
        QString err;
        EXPECT_EQ(r20(QString::fromLatin1(command), {QStringLiteral("--out"), target}, &err), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(target)) << err.toStdString();
        EXPECT_EQ(readAll(target), "GOOD TABLE");
        QFile::remove(filler);
        EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(target).fileName()});
        QFile::remove(target);
    }
}

} // namespace
