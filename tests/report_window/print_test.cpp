// Printing through the system's real print path: a CUPS queue that turns each
// job into a PDF file (scripts/start-cups.sh sets it up).
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "report_window/report_print.h"

#include "report/pdf_text.h"
#include "app.h"
#include "plant.h"
#include "report_fixture.h"
#include "test_printers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::report;

namespace {

QString env(const char *name, const char *fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(v);
}

using PrintTest = test::ReportTest;

TEST_F(PrintTest, TheReportPrintsOnACupsQueue)
{
    const QString queue = env("R20_CUPS_QUEUE", "R20_PDF");
    const QString outDir = env("R20_CUPS_PDF_DIR", "/var/spool/cups-pdf/r20");
    if (QPrinterInfo::printerInfo(queue).isNull()) {
        // The test command starts the queue and asks for it; a plain local run may skip.
        if (qEnvironmentVariableIntValue("R20_REQUIRE_CUPS") == 1)
            FAIL() << "no CUPS queue " << queue.toStdString() << " although scripts/start-cups.sh ran";
        GTEST_SKIP() << "no CUPS queue " << queue.toStdString() << ": run scripts/start-cups.sh";
    }

    const FilterChoices c = defaultChoices(test::kProducao);

    const QStringList before = QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    const RunFigures figures = printReport(*report, c, printer);
    EXPECT_EQ(figures.pages, 4);

    // The spooler finishes on its own time: wait for the new file to settle.
    QString printed;
    QElapsedTimer clock;
    clock.start();
    qint64 lastSize = -1;
    while (clock.elapsed() < 90000) {
        for (const QString &f : QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (!before.contains(f))
                printed = QDir(outDir).filePath(f);
        }
        if (!printed.isEmpty()) {
            const qint64 size = QFileInfo(printed).size();
            if (size > 0 && size == lastSize)
                break;
            lastSize = size;
        }
        QThread::msleep(500);
    }
    ASSERT_FALSE(printed.isEmpty()) << "nothing arrived in " << outDir.toStdString();

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printed});
    info.waitForFinished(30000);
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << infoText.toStdString();
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 841\\.|Page size:\\s+595(\\.\\d+)? x 842"))))
        << infoText.toStdString();

    // The spooler's PDF loses the text's character mapping, so its pages are
    // compared line by line in shape with the same run written directly.
    const QString direct = file("direct.pdf");
    writeReport(*report, c, direct, outputFormat(u"pdf"));
    auto linesPerPage = [](const QString &pdf) {
        QList<int> counts;
        for (const QString &page : test::pdfText(pdf).split(QLatin1Char('\f'))) {
            int n = 0;
            for (const QString &line : page.split(QLatin1Char('\n')))
                n += line.trimmed().isEmpty() ? 0 : 1;
            counts << n;
        }
        return counts;
    };
    const QList<int> printedLines = linesPerPage(printed);
    const QList<int> directLines = linesPerPage(direct);
    ASSERT_EQ(printedLines.size(), directLines.size());
    for (qsizetype i = 0; i < directLines.size(); ++i)
        EXPECT_NEAR(printedLines[i], directLines[i], 1) << "page " << (i + 1);
    QFile::remove(printed);
}

} // namespace
