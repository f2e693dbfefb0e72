/*
 * Builds one small report in memory before each test and reads a finished PDF back through
 * command-line tools, so that tests can compare printed words with the layout. SetUp fills the
 * rows and the bands while US separators are in force. A test writes its PDF to a path from file()
 * and passes that path to wordsOf, which relies on run for the tool's output. The format settings
 * are shared beyond the fixture, so TearDown must restore the saved copy.
 */
#pragma once

// What the PDF and printing tests share: a small report over three rows, a
// US-formatted run, and the words of a PDF as pdftotext places them.

#include "engine_test_util.h"

#include "engine/render.h"

#include "core/format_settings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace r20::engine::test {

constexpr double kPtPerMm = 72.0 / 25.4;

// A program that cannot start, takes over 30 seconds or exits with an error yields an empty
// string, so callers see it as no output.
inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    QString text;
    // In points, with y growing downwards from the top of the page.
    double xMin, yMin, xMax;
    int page;
};

inline std::vector<Word> wordsOf(const QString &pdf)
{
    std::vector<Word> out;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression pageRe(QStringLiteral("<page "));
    // The second alternative matches page starts, so one scan yields words and page breaks in
    // document order.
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
        // The weights are 0, 1234.5 and 2469; the second prints as 1,234.500 and so shows both
        // separators.
        for (int k = 0; k < 3; ++k)
            rows.addRow(row({Variant::fromString(QStringLiteral("linha%1").arg(k)), Variant::fromDouble(1234.5 * k)}));
        // Band heights set the expected positions: row 2 starts 20 + 2 * 4.23 = 28.46 mm below the
        // top margin.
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
    // Declared before the report, which is given its address, so the rows outlive it.
    MemoryPipeline rows{{QStringLiteral("NOME"), QStringLiteral("PESO")}};
    Report report;
};

} // namespace r20::engine::test
