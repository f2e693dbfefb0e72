// PDF output: text where the layout puts it, fonts embedded as subsets, a
// missing font refused before anything is written.

#include "pdf_fixture.h"

#include "engine/fonts.h"

#include "core/error.h"

#include <QFile>

using namespace r20;
using namespace r20::engine;
using namespace r20::engine::test;

namespace {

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

} // namespace
