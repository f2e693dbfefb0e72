// Printing on a QPrinter: its page range, the safe-write path of printing to
// a file, and a streamed run that keeps no page.

#include "engine/pdf_fixture.h"

#include "engine_view/print.h"

#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <sys/stat.h>

using namespace r20;
using namespace r20::engine;
using namespace r20::engine::test;

namespace {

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
