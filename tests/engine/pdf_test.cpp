#include "engine_test_util.h"

#include "engine/fonts.h"
#include "engine/print.h"
#include "engine/render.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace r20;
using namespace r20::engine;
using namespace r20::engine::test;

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    QString text;
    double xMin, yMin, xMax;
    int page;
};

std::vector<Word> wordsOf(const QString &pdf)
{
    std::vector<Word> out;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression pageRe(QStringLiteral("<page "));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>|<page "));
    int page = 0;
    auto it = wordRe.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        out.push_back({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       page});
    }
    return out;
}

class PdfTest : public EngineTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = FormatSettings::current();
        FormatSettings us = saved;
        us.decimalSeparator = QLatin1Char('.');
        us.thousandSeparator = QLatin1Char(',');
        FormatSettings::setCurrent(us);
        report.pipelineName = QStringLiteral("r");
        report.bindPipeline(QStringLiteral("r"), &rows);
        for (int k = 0; k < 3; ++k)
            rows.addRow(row({Variant::fromString(QStringLiteral("linha%1").arg(k)), Variant::fromDouble(1234.5 * k)}));
        report.pageHeader().height = 20;
        report.pageHeader().addLabel(QStringLiteral("titulo"), QStringLiteral("Relatório"),
                                     {53.45, 3.44, 131.23, 5.84}, FontSpec{QStringLiteral("Arial"), 14, true},
                                     Align::Right);
        report.pageHeader().addShape(QStringLiteral("caixa"), {174.36, 10, 10.58, 6.35}, QColor(238, 238, 238));
        report.pageHeader().addLine(QStringLiteral("linha"), {0, 18.79, 184.6, 0.27});
        report.detail().height = 4.23;
        report.detail().addDataText(QStringLiteral("nome"), QStringLiteral("NOME"), {2.12, 0, 40, 3.17},
                                    FontSpec{QStringLiteral("Arial"), 9, false, true});
        report.detail().addDataText(QStringLiteral("peso"), QStringLiteral("PESO"), {109.01, 0, 14.55, 3.17},
                                    FontSpec{QStringLiteral("Arial"), 7}, Align::Right, QStringLiteral("#,0.000;-#,0.000"));
        report.pageFooter().height = 10;
        report.pageFooter().addSystemVariable(QStringLiteral("pg"), SystemVariableKind::PageNumber,
                                              {179.12, 5, 1.85, 3.7}, FontSpec{}, Align::Right);
    }
    void TearDown() override { FormatSettings::setCurrent(saved); }
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    FormatSettings saved;
    MemoryPipeline rows{{QStringLiteral("NOME"), QStringLiteral("PESO")}};
    Report report;
};

TEST_F(PdfTest, TextLandsAtItsPlaceAndFontsAreEmbedded)
{
    const QString pdf = file("r.pdf");
    ReportDocument doc(&report);
    writePdf(doc, pdf);
    const auto words = wordsOf(pdf);
    ASSERT_FALSE(words.empty()) << "pdftotext found no text";
    const double m = 12.7;
    const struct {
        const char *text;
        double x;     // mm; left edge, or right edge when right-aligned
        bool right;
        double top;   // mm
    } cases[] = {
        {"Relatório", m + 53.45 + 131.23, true, m + 3.44},
        {"linha0", m + 2.12, false, m + 20},
        {"linha2", m + 2.12, false, m + 20 + 2 * 4.23},
        {"1,234.500", m + 109.01 + 14.55, true, m + 20 + 4.23},
        {"1", m + 179.12 + 1.85, true, 297 - m - 10 + 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto it = std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == QString::fromUtf8(c.text); });
        ASSERT_NE(it, words.end());
        EXPECT_NEAR((c.right ? it->xMax : it->xMin) / kPtPerMm, c.x, 0.3);
        EXPECT_NEAR(it->yMin / kPtPerMm, c.top, 0.3);
    }

    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 3) << qPrintable(fonts); // bold, italic, regular
    for (const QString &line : lines) {
        SCOPED_TRACE(qPrintable(line));
        EXPECT_TRUE(line.startsWith(QStringLiteral("Liberation")));
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // name type type encoding emb sub uni id gen
        ASSERT_GE(cols.size(), 7);
        EXPECT_EQ(cols.at(cols.size() - 5), QStringLiteral("yes")) << "embedded";
        EXPECT_EQ(cols.at(cols.size() - 3), QStringLiteral("yes")) << "text can be extracted";
    }
    // Subsets: three styles of a ~140 KB font each in a file far smaller than one of them.
    EXPECT_LT(QFile(pdf).size(), 100 * 1024);
}

TEST_F(PdfTest, MissingFontIsAnErrorAndNoFileIsWritten)
{
    report.object(QStringLiteral("nome")).font.family = QStringLiteral("Fonte Que Nao Existe");
    const QString pdf = file("sem-fonte.pdf");
    ReportDocument doc(&report);
    try {
        writePdf(doc, pdf);
        FAIL() << "no error for a missing font";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Fonte Que Nao Existe"))) << qPrintable(e.message());
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PdfTest, ArialResolvesThroughItsMetricSubstitute)
{
    EXPECT_NO_THROW(checkFonts(report));
}

TEST_F(PdfTest, PrinterToFileHonoursThePageRange)
{
    report.pageSetup = {100, 80, Orientation::Portrait, 10, 10, 10, 10};
    rows.clear();
    for (int k = 0; k < 40; ++k)
        rows.addRow(row({Variant::fromString(QStringLiteral("p%1").arg(k)), Variant::fromInt32(k)}));
    ReportDocument doc(&report);
    doc.start();
    doc.generateAll();
    ASSERT_GE(doc.pageCount(), 4);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("impresso.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    print(doc, printer);
    const auto words = wordsOf(file("impresso.pdf"));
    ASSERT_FALSE(words.empty());
    int pages = 0;
    for (const auto &w : words)
        pages = std::max(pages, w.page);
    EXPECT_EQ(pages, 2);
    // The first row of page 2 of the report is on page 1 of the print, page 3's on page 2.
    for (int k : {1, 2}) {
        const QString firstRow = doc.page(k)->texts().value(1);
        auto it = std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == firstRow; });
        ASSERT_NE(it, words.end()) << qPrintable(firstRow);
        EXPECT_EQ(it->page, k);
    }
}

// Printing to a file writes it as every file is written: a path that may not
// be replaced is refused and left as it is; an earlier file is replaced whole.
TEST_F(PdfTest, PrinterToFileGoesThroughTheSafeWritePath)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo")).constData(), 0600), 0);
    {
        QFile old(file("antigo.pdf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("OLD");
    }
    QFile::link(file("antigo.pdf"), file("link.pdf"));
    ReportDocument doc(&report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("fifo"));
    EXPECT_THROW(print(doc, printer), RefusedTarget);
    printer.setOutputFileName(file("link.pdf"));
    print(doc, printer);
    EXPECT_TRUE(QFileInfo(file("fifo")).exists());
    EXPECT_TRUE(QFileInfo(file("link.pdf")).isSymLink());
    EXPECT_FALSE(wordsOf(file("antigo.pdf")).empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("antigo.pdf"), QStringLiteral("fifo"), QStringLiteral("link.pdf")}));
}

TEST_F(PdfTest, AStreamedRunWritesEveryPageAndKeepsNone)
{
    report.pageSetup = {100, 80, Orientation::Portrait, 10, 10, 10, 10};
    rows.clear();
    for (int k = 0; k < 40; ++k)
        rows.addRow(row({Variant::fromString(QStringLiteral("p%1").arg(k)), Variant::fromInt32(k)}));
    struct Case {
        const char *name;
        bool retain;
        int from, to; // printer range; 0: a PDF file
    } cases[] = {
        {"preview keeps its pages", true, 0, 0},
        {"pdf file", false, 0, 0},
        {"printer, pages 3 to 4", false, 3, 4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ReportDocument doc(&report);
        doc.setRetainPages(k.retain);
        const QString out = file("stream.pdf");
        if (k.from == 0) {
            writePdf(doc, out);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(k.from, k.to);
            print(doc, printer);
        }
        ASSERT_GE(doc.pageCount(), 4);
        int kept = 0;
        for (int i = 0; i < doc.pageCount(); ++i)
            kept += doc.page(i) ? 1 : 0;
        // A printer range stops laying out after its last page; pages beyond it may exist and stay.
        const int written = k.from == 0 ? doc.pageCount() : k.to;
        EXPECT_EQ(kept - (doc.pageCount() - written), k.retain ? written : 0);
        const auto words = wordsOf(out);
        int pages = 0;
        for (const auto &w : words)
            pages = std::max(pages, w.page);
        EXPECT_EQ(pages, k.from == 0 ? doc.pageCount() : k.to - k.from + 1);
        // A whole run ends with the last row on its last page.
        if (k.from == 0) {
            EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const Word &w) { return w.page == pages && w.text == QStringLiteral("p39"); }));
        }
    }
}

} // namespace
