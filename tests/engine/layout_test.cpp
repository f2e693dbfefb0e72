/*
 * Lays out small reports and checks which texts come out, in what order, on which page and at what
 * position in millimetres. A report reads its rows from a MemoryPipeline bound to it by name; a
 * test adds rows or changes the definition, runs a ReportDocument over it and reads back what was
 * placed. Expected positions are worked out from margins and band heights, and where they depend
 * on the font, from a TextShaper that measures the same font. A report can be run again after a
 * change, which several tests rely on.
 */
#include "engine_test_util.h"

#include "engine/layout_p.h"
#include "engine/text_p.h"

#include "core/error.h"
#include "core/format_settings.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

using namespace r20;
using namespace r20::engine;
using namespace r20::engine::test;

namespace {

// Used both for the printed objects and for the measurements the tests make, so line heights and
// widths from a TextShaper can be compared with the layout's.
const FontSpec kFont{QStringLiteral("Arial"), 10};

// Two nested groups over A and B, a value V per row; every band says who it is.
class GroupedReport : public EngineTest {
protected:
    void SetUp() override
    {
        // Sorted by A and then B, since a group breaks where its value changes from one row to the
        // next. B is y on both sides of the change of A from 1 to 2, so there the B group closes
        // only because the A group around it does.
        rows.addRow(row({i(1), s("x"), i(1)}));
        rows.addRow(row({i(1), s("x"), i(2)}));
        rows.addRow(row({i(1), s("y"), i(3)}));
        rows.addRow(row({i(2), s("y"), i(4)}));
        report.pipelineName = QStringLiteral("rows");
        report.bindPipeline(QStringLiteral("rows"), &rows);
        Group &a = report.addGroup(QStringLiteral("gA"), QStringLiteral("A"));
        a.header.height = 5;
        a.header.addLabel(QStringLiteral("ha"), QStringLiteral("HA"), {0, 0, 10, 4}, kFont);
        a.footer.height = 5;
        a.footer.addLabel(QStringLiteral("fa"), QStringLiteral("FA"), {0, 0, 10, 4}, kFont);
        // A break is known only once the following row is seen, so this text shows whether the
        // footer prints the closing group's value, 1, or already the next one's, 2.
        a.footer.addDataText(QStringLiteral("faValue"), QStringLiteral("A"), {20, 0, 10, 4}, kFont);
        // The last argument names the group whose start resets the sum. The summary's sum below
        // names none and so runs over the whole report.
        a.footer.addSum(QStringLiteral("sumA"), QStringLiteral("V"), {40, 0, 20, 4}, kFont, Align::Right,
                        QStringLiteral("#,0;-#,0"), QStringLiteral("gA"));
        Group &b = report.addGroup(QStringLiteral("gB"), QStringLiteral("B"));
        b.header.height = 5;
        b.header.addLabel(QStringLiteral("hb"), QStringLiteral("HB"), {0, 0, 10, 4}, kFont);
        b.footer.height = 5;
        b.footer.addLabel(QStringLiteral("fb"), QStringLiteral("FB"), {0, 0, 10, 4}, kFont);
        b.footer.addSum(QStringLiteral("sumB"), QStringLiteral("V"), {40, 0, 20, 4}, kFont, Align::Right,
                        QStringLiteral("#,0;-#,0"), QStringLiteral("gB"));
        report.detail().height = 5;
        report.detail().addDataText(QStringLiteral("v"), QStringLiteral("V"), {0, 0, 10, 4}, kFont);
        report.summary().height = 5;
        report.summary().addSum(QStringLiteral("total"), QStringLiteral("V"), {40, 0, 20, 4}, kFont, Align::Right,
                                QStringLiteral("#,0;-#,0"));
    }

    // Declared before the report that is given its address, so it is destroyed after it.
    MemoryPipeline rows{{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("V")}};
    Report report;
};

// The third row changes B alone, so FB and a new HB stand between 2 and 3. The fourth changes A,
// which closes B and then A and opens both again. The end of the data closes both groups once more
// and prints the summary's 10.
TEST_F(GroupedReport, BreaksCloseFootersInnermostFirstThenOpenHeadersOutermostFirst)
{
    // Sums: B resets per B group (3, 3, 4), A per A group (6, 4), the summary never (10).
    // The footer of A shows A of the group's last row.
    const QStringList expected = {"HA", "HB", "1", "2", "FB", "3", "HB", "3", "FB", "3", "FA", "1", "6",
                                  "HA", "HB", "4", "FB", "4", "FA", "2", "4", "10"};
    EXPECT_EQ(textsOf(runReport(report)), expected);
}

TEST_F(GroupedReport, SecondRunStartsAfreshWithDefinitionChanges)
{
    // The result of this run is dropped. It matters for what it could leave behind: a sum carried
    // over to the second run would make the 6, 4 and 10 expected below too large.
    runReport(report);
    report.object(QStringLiteral("ha")).caption = QStringLiteral("Cabeçalho");
    // Hiding the footer takes its sum along with its label, so the B totals 3, 3 and 4 vanish
    // while the sums of A and of the summary stay right.
    report.findGroup(QStringLiteral("gB"))->footer.visible = false;
    const QStringList expected = {"Cabeçalho", "HB", "1", "2", "HB", "3", "FA", "1", "6",
                                  "Cabeçalho", "HB", "4", "FA", "2", "4", "10"};
    EXPECT_EQ(textsOf(runReport(report)), expected);
}

TEST_F(GroupedReport, InvisibleObjectsAndBandsPrintNothingAndTakeNoRoom)
{
    report.findGroup(QStringLiteral("gB"))->header.visible = false;
    report.object(QStringLiteral("fa")).visible = false;
    const auto pages = runReport(report);
    const QStringList texts = textsOf(pages);
    EXPECT_FALSE(texts.contains(QStringLiteral("HB")));
    EXPECT_FALSE(texts.contains(QStringLiteral("FA")));
    // The first detail row follows the A header directly: no room kept for the hidden B header.
    ASSERT_EQ(pages.size(), 1u);
    const auto *ha = findText(pages[0], QStringLiteral("HA"));
    const auto *first = findText(pages[0], QStringLiteral("1"));
    ASSERT_TRUE(ha && first);
    // Both texts stand at the top of their bands and the A header is 5 mm high. Had the hidden B
    // header kept its 5 mm, the distance would be 10.
    EXPECT_NEAR(first->box.top() - ha->box.top(), 5.0, 1e-3);
}

TEST_F(GroupedReport, BeforeGenerateRunsOncePerGroupInstanceAndBeforePrintPerRow)
{
    QStringList seen;
    int beforePrint = 0;
    report.beforePrint = [&] { ++beforePrint; };
    // Reads the pipeline during the run, so it records the row the report stands on when the
    // header is generated.
    report.findGroup(QStringLiteral("gB"))->header.beforeGenerate = [&] {
        seen << rows.currentValue(QStringLiteral("B")).toString();
    };
    QList<int> detailRows;
    report.detail().beforePrint = [&] {
        // The row is recorded before the size is tested, so size() is 2 while the second row
        // prints. The object is the same for all rows, hence the 10 that puts the font back from
        // the third row on.
        detailRows << int(rows.currentValue(QStringLiteral("V")).toInt64());
        // Changing an object here affects this row only when set on every row.
        report.object(QStringLiteral("v")).font.pointSize = detailRows.size() == 2 ? 6 : 10;
    };
    const auto pages = runReport(report);
    EXPECT_EQ(beforePrint, 1);
    // y comes twice, once for the group that ends A = 1 and once for the one that opens A = 2,
    // although B itself did not change between those rows.
    EXPECT_EQ(seen, (QStringList{"x", "y", "y"}));
    EXPECT_EQ(detailRows, (QList<int>{1, 2, 3, 4}));
    const auto *second = findText(pages[0], QStringLiteral("2"));
    const auto *third = findText(pages[0], QStringLiteral("3"));
    ASSERT_TRUE(second && third);
    // Comparing two rows of the same run shows the smaller font without needing the height of
    // either.
    EXPECT_LT(second->box.height(), third->box.height());
}

TEST_F(GroupedReport, NoRowsGiveOneBlankPage)
{
    // Removes the rows and leaves the columns, so start() still finds the fields A, B and V and
    // the run ends in a blank page instead of an error.
    rows.clear();
    // Gives the page something it could print, so the empty ops below show that without rows even
    // the page header stays away, and the summary's total with it.
    report.pageHeader().height = 10;
    report.pageHeader().addLabel(QStringLiteral("t"), QStringLiteral("Título"), {0, 0, 10, 4}, kFont);
    ReportDocument doc(&report);
    doc.start();
    doc.generateAll();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.page(0)->ops.empty());
    EXPECT_TRUE(doc.isComplete());
}

// Both cases fail in start(), before any page is asked for: first a pipeline name with nothing
// bound to it, then a break field that is not among the columns of the bound pipeline.
TEST_F(GroupedReport, MissingPipelineOrFieldIsAnError)
{
    Report other;
    other.pipelineName = QStringLiteral("nenhum");
    ReportDocument doc(&other);
    EXPECT_THROW(doc.start(), Error);
    report.findGroup(QStringLiteral("gA"))->breakField = QStringLiteral("NAO_EXISTE");
    ReportDocument doc2(&report);
    EXPECT_THROW(doc2.start(), Error);
}

// A long report on small pages: page header, page footer with the page number.
class PagedReport : public EngineTest {
protected:
    void SetUp() override
    {
        // The page header takes 8 mm and the page footer 6 mm of these 60, which leaves 46 mm for
        // the other bands: nine rows of 5 mm and 1 mm over. The row counts in the tests below are
        // chosen around that limit.
        report.pageSetup = {100, 80, Orientation::Portrait, 10, 10, 10, 10}; // body of 60 mm
        report.pipelineName = QStringLiteral("rows");
        report.bindPipeline(QStringLiteral("rows"), &rows);
        report.pageHeader().height = 8;
        report.pageHeader().addLabel(QStringLiteral("ph"), QStringLiteral("Cabeça"), {0, 0, 20, 4}, kFont);
        report.pageFooter().height = 6;
        report.pageFooter().addSystemVariable(QStringLiteral("pg"), SystemVariableKind::PageNumber, {70, 1, 10, 4},
                                              kFont, Align::Right);
        report.detail().height = 5;
        // Lets a row grow with its memo. A memo of one short line leaves the row at 5 mm, which
        // the page counts in these tests depend on.
        report.detail().dynamicHeight = true;
        report.detail().addDataText(QStringLiteral("k"), QStringLiteral("K"), {0, 0, 10, 4}, kFont);
        report.detail().addMemo(QStringLiteral("memo"), QStringLiteral("M"), {12, 0, 30, 4}, kFont);
    }
    // Keys are made of the group and the row, counted from 0 in each call, so addRows(7, 15) gives
    // 7-0 to 7-14 and a key found on a page tells which row went there.
    void addRows(int op, int count, const QString &memo = QStringLiteral("m"))
    {
        for (int r = 0; r < count; ++r)
            rows.addRow(row({i(op), Variant::fromString(QStringLiteral("%1-%2").arg(op).arg(r)),
                             Variant::fromString(memo)}));
    }
    // Measured from the top of the paper: margin and page header end at 18 mm, and the page footer
    // begins at 80 - 10 - 6 = 64 mm.
    double bodyTop() const { return 10 + 8; }
    double bodyBottom() const { return 80 - 10 - 6; }

    MemoryPipeline rows{{QStringLiteral("OP"), QStringLiteral("K"), QStringLiteral("M")}};
    Report report;
};

TEST_F(PagedReport, NewPagePerGroupWithPageNumbersContinuing)
{
    Group &g = report.addGroup(QStringLiteral("gOP"), QStringLiteral("OP"));
    g.newPage = true;
    g.header.height = 5;
    g.header.addDataText(QStringLiteral("op"), QStringLiteral("OP"), {0, 0, 20, 4}, kFont);
    // Page 1 takes the group header and eight rows, 45 mm, and page 2 the other seven, 35 mm. That
    // leaves 11 mm, enough for the next header and one row, so it is newPage that sends group 8 to
    // page 3.
    addRows(7, 15); // 5 + 15 * 5 = 80 mm: two pages
    addRows(8, 2);
    const auto pages = runReport(report);
    ASSERT_EQ(pages.size(), 3u);
    const QStringList expectedFirst = {"Cabeça", "7-0"};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const QStringList t = textsOf(pages[p]);
        SCOPED_TRACE(p);
        EXPECT_EQ(t.first(), QStringLiteral("Cabeça"));
        // The page footer is placed last on a page, so its number ends the list; it keeps counting
        // across the group's new page.
        EXPECT_EQ(t.last(), QString::number(p + 1));
    }
    // The group starts at the top of page 1 (no blank page first) and the second group on a page of its own.
    EXPECT_EQ(textsOf(pages[0]).at(1), QStringLiteral("7"));
    EXPECT_EQ(textsOf(pages[2]).at(1), QStringLiteral("8"));
    EXPECT_FALSE(textsOf(pages[1]).contains(QStringLiteral("8-0")));
    // A row that does not fit continues on the next page just below the page header.
    EXPECT_NEAR(pages[1][1].box.top(), bodyTop(), 1e-3);
    // Nothing but the page number runs into the page footer.
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const auto &t : pages[p]) {
            // The number is told from the body texts by its value alone, which works because the
            // groups are 7 and 8 and the pages only 1 to 3.
            if (t.text != QString::number(p + 1)) {
                EXPECT_LE(t.box.bottom(), bodyBottom() + 1e-3) << qPrintable(t.text);
            }
        }
    }
}

TEST_F(PagedReport, MemoWrapsAtWordBoundariesKeepsEmptyLinesAndGrowsItsBand)
{
    const QString text = QStringLiteral("alfa beta gama delta épsilon zeta eta teta\n\niota supercalifragilisticoexpialidocioso");
    rows.addRow(row({i(1), s("a"), Variant::fromString(text)}));
    rows.addRow(row({i(1), s("b"), s("curto")}));
    // A shaper with resources of its own measures the font, so the test holds no line height that
    // would depend on the installed fonts.
    TextShaper shaper(std::make_shared<PageResources>());
    const int style = shaper.style(kFont);
    const double lineHeight = shaper.lineHeight(style);
    const auto pages = runReport(report);
    ASSERT_EQ(pages.size(), 1u);
    QStringList memoLines;
    std::vector<double> tops;
    for (const auto &t : pages[0]) {
        // Picks the lines of the first memo by position: its box begins 12 mm inside the 10 mm
        // margin, which leaves out the keys and the page header, and the page number lies below
        // the body.
        if (t.box.left() >= 10 + 12 - 1e-3 && t.box.top() < bodyBottom() && t.text != QStringLiteral("curto")) {
            memoLines << t.text;
            tops.push_back(t.box.top());
            EXPECT_LE(t.box.right(), 10 + 12 + 30 + 1e-3) << qPrintable(t.text);
        }
    }
    // Whole words only, except a word wider than the box, which breaks where it stops fitting.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList printedWords;
    for (const QString &line : memoLines)
        printedWords += line.split(QLatin1Char(' '));
    ASSERT_GE(memoLines.size(), 4) << qPrintable(memoLines.join(QLatin1Char('|')));
    // The last word is wider than the box and is checked apart: its pieces, joined without a
    // space, have to give the word back.
    EXPECT_EQ(printedWords.mid(0, words.size() - 1), words.mid(0, words.size() - 1));
    EXPECT_EQ(printedWords.mid(words.size() - 1).join(QString()), words.last());
    // More pieces than words means that the long word really was broken and did not just run past
    // the edge.
    EXPECT_GT(printedWords.size(), words.size()) << qPrintable(memoLines.join(QLatin1Char('|')));
    // Lines follow each other, with one empty line kept before "iota".
    for (std::size_t k = 1; k < tops.size(); ++k) {
        // An empty line places no text, so it can be seen only as a distance of two line heights
        // before the line that follows it.
        const double gap = memoLines[int(k)].startsWith(QStringLiteral("iota")) ? 2 * lineHeight : lineHeight;
        EXPECT_NEAR(tops[k] - tops[k - 1], gap, 1e-3) << k;
    }
    // The band grew: the next row starts below the memo's last line.
    const auto *next = findText(pages[0], QStringLiteral("b"));
    ASSERT_TRUE(next);
    // The row ends with the memo's last line; the 1 mm that the design has below the 4 mm box is
    // not added to a memo that outgrew its band.
    EXPECT_NEAR(next->box.top(), tops.back() + lineHeight, 1e-3);
}

TEST_F(PagedReport, StretchedMemoSplitsAcrossPagesInsteadOfBeingCut)
{
    QStringList words;
    for (int w = 0; w < 60; ++w)
        words << QStringLiteral("palavra%1").arg(w);
    // Eight rows use 40 of the 46 mm, so the long memo can only begin on page 1 and has to go on
    // over the page end.
    addRows(1, 8);
    rows.addRow(row({i(1), s("longo"), Variant::fromString(words.join(QLatin1Char(' ')))}));
    const auto pages = runReport(report);
    ASSERT_GE(pages.size(), 2u);
    QStringList printed;
    for (const auto &page : pages) {
        for (const auto &t : page) {
            if (t.text.startsWith(QStringLiteral("palavra"))) {
                printed += t.text.split(QLatin1Char(' '));
                EXPECT_LE(t.box.bottom(), bodyBottom() + 1e-3);
            }
        }
    }
    // Comparing the whole list in order shows that no word is lost, repeated or moved where the
    // memo is split.
    EXPECT_EQ(printed, words);
    // The continuation starts right below the page header of the next page.
    const auto &second = pages[1];
    ASSERT_GE(second.size(), 2u);
    // Entry 0 is the page header. The key of the row is not printed again, as reprintOnContinue is
    // not set here, so the memo comes right after it.
    EXPECT_TRUE(second[1].text.startsWith(QStringLiteral("palavra")));
    EXPECT_NEAR(second[1].box.top(), bodyTop(), 1e-3);
}

TEST_F(PagedReport, FixedBandMovesWholeToNextPageAndReprintedObjectsFollowContinuation)
{
    // Objects are kept in the order they were added, so the last one is the memo. Narrowed to 15
    // mm, it needs enough lines to carry its row over a page end.
    report.detail().objects().back()->rect.width = 15;
    report.object(QStringLiteral("k")).reprintOnContinue = true;
    QStringList words;
    for (int w = 0; w < 30; ++w)
        words << QStringLiteral("w%1").arg(w);
    addRows(1, 10); // 50 mm of the 46 mm body
    // Nine of the ten rows before it fill page 1 and the tenth leaves 41 mm on page 2. No other
    // row has the key K, so counting that text counts the pages the row stands on.
    rows.addRow(row({i(1), s("K"), Variant::fromString(words.join(QLatin1Char(' ')))}));
    Band &summary = report.summary();
    summary.height = 20; // fixed: never split
    // The label ends 19 mm down in the 20 mm band, so a summary begun with less room than that
    // would push it past the bottom of the body.
    summary.addLabel(QStringLiteral("fim"), QStringLiteral("Fim"), {0, 15, 10, 4}, kFont);
    const auto pages = runReport(report);
    int keyCount = 0;
    for (const auto &page : pages)
        keyCount += textsOf(page).count(QStringLiteral("K"));
    EXPECT_GE(keyCount, 2) << "the reprinted key follows its row onto the next page";
    const auto &last = pages.back();
    const auto *fim = findText(last, QStringLiteral("Fim"));
    ASSERT_TRUE(fim);
    EXPECT_LE(fim->box.bottom(), bodyBottom() + 1e-3);
}

TEST_F(PagedReport, GroupHeaderRepeatedOnContinuationPagesOnlyWhenAsked)
{
    Group &g = report.addGroup(QStringLiteral("gOP"), QStringLiteral("OP"));
    g.header.height = 5;
    g.header.addLabel(QStringLiteral("h"), QStringLiteral("Grupo"), {0, 0, 20, 4}, kFont);
    addRows(1, 20); // 105 mm: three pages
    // The rows take three pages either way: 8, 9 and 3 of them without the repeated header, 8, 8
    // and 4 with it. Both runs use the same report, so the flag has to be read anew by each run.
    for (bool repeat : {false, true}) {
        g.reprintHeader = repeat;
        const auto pages = runReport(report);
        ASSERT_EQ(pages.size(), 3u);
        for (std::size_t p = 1; p < pages.size(); ++p) {
            // Entry 0 is the page header, so a repeated group header would be entry 1.
            EXPECT_EQ(textsOf(pages[p]).at(1) == QStringLiteral("Grupo"), repeat) << "page " << p + 1;
        }
        EXPECT_EQ(textsOf(pages).count(QStringLiteral("Grupo")), repeat ? 3 : 1);
    }
}

TEST_F(PagedReport, KeepTogetherGroupStartsOnTheNextPageWhenItWouldBeSplit)
{
    Group &g = report.addGroup(QStringLiteral("gOP"), QStringLiteral("OP"));
    // After two groups 6 mm are left, where the first row of group 3 would still fit. Without this
    // flag it would print there, apart from the rest of its group.
    g.keepTogether = true;
    g.footer.height = 5;
    g.footer.addLabel(QStringLiteral("fim"), QStringLiteral("fim"), {0, 0, 10, 4}, kFont);
    for (int op = 1; op <= 4; ++op)
        addRows(op, 3); // 20 mm a group; 46 mm of body hold two
    const auto pages = runReport(report);
    ASSERT_EQ(pages.size(), 2u);
    for (int op = 1; op <= 4; ++op) {
        const int expectedPage = op <= 2 ? 0 : 1;
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(findText(pages[std::size_t(expectedPage)], QStringLiteral("%1-%2").arg(op).arg(r)))
                << op << "-" << r;
    }
}

// A page end never parts a group header from the first row below it, nor a
// group footer from the last row above it: the header, or the last row, moves
// to the next page with what follows it.
TEST_F(PagedReport, HeadersGoWithTheirFirstRowAndFootersWithTheirLastRow)
{
    Group &g = report.addGroup(QStringLiteral("gOP"), QStringLiteral("OP"));
    g.header.height = 5;
    g.header.addDataText(QStringLiteral("h"), QStringLiteral("OP"), {0, 0, 20, 4}, kFont);
    g.footer.height = 5;
    g.footer.addLabel(QStringLiteral("total"), QStringLiteral("TOTAL"), {0, 0, 20, 4}, kFont);
    // The body holds 46 mm: nine 5 mm bands and 1 mm left.
    const struct {
        const char *name;
        int firstGroup; // rows of group 1
        QString lastOnPage1, firstOnPage2;
    } cases[] = {
        // header 1, 6 rows, footer 1 = 40 mm: header 2 fits, its first row does not.
        {"a header at the page's foot", 6, QStringLiteral("TOTAL"), QStringLiteral("2")},
        // header 1, 8 rows = 45 mm: the footer does not fit; row 1-7 goes with it.
        {"a footer alone on the next page", 8, QStringLiteral("1-6"), QStringLiteral("1-7")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's pipeline, so the rows of the case before have to go first.
        rows.clear();
        // An empty memo places no text, which makes the key the last text of its row; with the
        // default memo the text before the page number would be m instead of 1-6.
        addRows(1, c.firstGroup, QString());
        addRows(2, 3, QString());
        const auto pages = runReport(report);
        ASSERT_EQ(pages.size(), 2u);
        const QStringList first = textsOf(pages[0]), second = textsOf(pages[1]);
        // Page header first and page number last on each page.
        EXPECT_EQ(first.at(first.size() - 2), c.lastOnPage1) << qPrintable(first.join(QLatin1Char('|')));
        EXPECT_EQ(second.at(1), c.firstOnPage2) << qPrintable(second.join(QLatin1Char('|')));
        for (const auto &page : pages) {
            for (const auto &t : page)
                EXPECT_LE(t.box.bottom(), 80 - 10 + 1e-3) << qPrintable(t.text);
        }
        // One footer for each of the two groups: moving a row or a header to the next page must
        // not print a footer twice or drop it.
        EXPECT_EQ(textsOf(pages).count(QStringLiteral("TOTAL")), 2);
    }
}

TEST_F(EngineTest, ImagesAreCentredStretchedOrProportional)
{
    MemoryPipeline rows{{QStringLiteral("X")}};
    rows.addRow(row({i(1)}));
    Report report;
    report.pipelineName = QStringLiteral("r");
    report.bindPipeline(QStringLiteral("r"), &rows);
    report.detail().height = 30;
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // The picture is twice as wide as high, unlike either box, so stretching and keeping the
    // proportions give different results.
    report.detail().addImage(QStringLiteral("esticada"), {0, 0, 40, 10}, ImageScaling::Stretch).picture = wide;
    report.detail().addImage(QStringLiteral("proporcional"), {50, 0, 40, 30}, ImageScaling::KeepAspect).picture = wide;
    report.detail().addImage(QStringLiteral("vazia"), {100, 0, 40, 30}); // no picture: nothing drawn
    ReportDocument doc(&report);
    doc.start();
    doc.generateAll();
    std::vector<QRectF> rects;
    for (const DrawOp &op : doc.page(0)->ops) {
        // Takes off the 12.7 mm margin the report has when no page setup is given. There is no
        // page header, so what remains is the position within the detail band.
        if (op.kind == DrawOp::Image)
            rects.emplace_back(op.x - 12.7, op.y - 12.7, op.width, op.height);
    }
    ASSERT_EQ(rects.size(), 2u);
    // Stretched, the picture fills its 40 by 10 mm box. Kept in proportion, its width of 40 allows
    // a height of 20, and half of the 10 mm left over in the 30 mm box puts it 5 mm down.
    const QRectF expected[] = {{0, 0, 40, 10}, {50, 5, 40, 20}};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(rects[k].left(), expected[k].left(), 1e-3) << k;
        EXPECT_NEAR(rects[k].top(), expected[k].top(), 1e-3) << k;
        EXPECT_NEAR(rects[k].width(), expected[k].width(), 1e-3) << k;
        EXPECT_NEAR(rects[k].height(), expected[k].height(), 1e-3) << k;
    }
}

// A header band with two regions: the entries sub-report in the first, the
// headings in the second, which follows the first.
class SubReportTest : public EngineTest {
protected:
    void SetUp() override
    {
        report.pipelineName = QStringLiteral("main");
        report.bindPipeline(QStringLiteral("main"), &mainRows);
        report.bindPipeline(QStringLiteral("entries"), &entries);
        mainRows.addRow(row({i(10)}));
        mainRows.addRow(row({i(20)}));
        Group &g = report.addGroup(QStringLiteral("gOP"), QStringLiteral("OP"));
        // Points to the band inside the report's own group, so that the callback and the tests can
        // reach it after SetUp() has returned.
        header = &g.header;
        header->name = QStringLiteral("cabecalhoOP");
        header->height = 16;
        header->dynamicHeight = true;
        // The region runs from 0.53 to 6.09 mm and the sub-report in it starts at 1.32, both
        // counted from the top of the band and not from each other.
        PrintObject &r1 = header->addRegion(QStringLiteral("rgnSub"), {0, 0.53, 185, 5.56});
        Report &sub = r1.addSubReport(QStringLiteral("sub"), {0, 1.32, 185, 3.97}, QStringLiteral("entries"));
        sub.title().height = 5;
        sub.title().addLabel(QStringLiteral("tEntradas"), QStringLiteral("Entradas"), {0, 0, 30, 4}, kFont);
        sub.detail().height = 5;
        sub.detail().addDataText(QStringLiteral("eName"), QStringLiteral("NAME"), {0, 0, 30, 4}, kFont);
        sub.summary().height = 5;
        sub.summary().addSum(QStringLiteral("eTotal"), QStringLiteral("QT"), {40, 0, 20, 4}, kFont, Align::Right,
                             QStringLiteral("#,0;-#,0"));
        PrintObject &r2 = header->addRegion(QStringLiteral("rgnHead"), {0, 6.35, 185, 8.73});
        // Moves this region down by as much as the first one grows past its design bottom, which
        // keeps the 6.35 - 6.09 = 0.26 mm between them.
        r2.shiftRelativeTo = QStringLiteral("rgnSub");
        PrintObject &bar = r2.addShape(QStringLiteral("bar"), {0, 7.14, 185, 7.67}, QColor(239, 239, 239));
        bar.stretchWithParent = true;
        r2.addLabel(QStringLiteral("heading"), QStringLiteral("Produto"), {2.65, 10.85, 9.26, 4.23}, kFont);
        report.detail().height = 5;
        report.detail().addDataText(QStringLiteral("op"), QStringLiteral("OP"), {0, 0, 20, 4}, kFont);
        // The entries of each order are read when its header is generated.
        header->beforeGenerate = [this] {
            ++generated;
            entries.clear();
            const int op = int(mainRows.currentValue(QStringLiteral("OP")).toInt64());
            // Quantities count up from 1, so three entries total 6 and two total 3, which tells a
            // sum for one order from a running one.
            for (int e = 0; e < entriesPerOp(op); ++e)
                entries.addRow(row({Variant::fromString(QStringLiteral("E%1-%2").arg(op).arg(e)), i(e + 1)}));
        };
    }

    // Asked during the run through the fixture, so a test can replace it after SetUp(). As it
    // stands, order 10 has three entries and order 20 has none.
    std::function<int(int)> entriesPerOp = [](int op) { return op == 10 ? 3 : 0; };
    MemoryPipeline mainRows{{QStringLiteral("OP")}};
    MemoryPipeline entries{{QStringLiteral("NAME"), QStringLiteral("QT")}};
    Report report;
    Band *header = nullptr;
    int generated = 0;
};

TEST_F(SubReportTest, PrintsInlineAndNothingOnEmptyDataWhileFollowingRegionKeepsItsGap)
{
    const auto pages = runReport(report);
    ASSERT_EQ(pages.size(), 1u);
    // The 6 is the entries' total. Order 20 shows neither the sub-report's title nor a total of
    // zero, only its heading and its own row.
    const QStringList expected = {"Entradas", "E10-0", "E10-1", "E10-2", "6", "Produto", "10", "Produto", "20"};
    EXPECT_EQ(textsOf(pages[0]), expected);
    EXPECT_EQ(generated, 2);

    const auto &p = pages[0];
    const double top = 12.7; // margin, no page header
    // Objects in a region carry band coordinates. Title, three rows and summary of 5 mm each.
    EXPECT_NEAR(findText(p, QStringLiteral("Entradas"))->box.top(), top + 1.32, 1e-3);
    const double rgnSubBottom = 1.32 + 25; // grew past its design bottom (6.09)
    // The title, three rows and the summary end at 26.32 mm, which is 20.23 below the design
    // bottom of 6.09. The heading designed at 10.85 is therefore expected at 31.08 mm within the
    // band.
    const double shift = rgnSubBottom - (0.53 + 5.56);
    EXPECT_NEAR(p[5].box.top(), top + 10.85 + shift, 1e-3) << "first heading follows the grown entries block";
    // Second order: empty sub-report, region keeps its design height, headings at design place.
    const double header1Height = std::max(16.0, 6.35 + shift + 8.73);
    // The 5 is the detail row of order 10, which lies between the two headers. The 10.85 stands
    // without a shift because nothing grew in the second one.
    EXPECT_NEAR(p[7].box.top(), top + header1Height + 5 + 10.85, 1e-3);
}

TEST_F(SubReportTest, HiddenSubReportPrintsNothingAndSumsRestartEachTime)
{
    // Gives both orders entries, so the sub-report runs twice within one report and a sum that was
    // not reset would show as 6 the second time.
    entriesPerOp = [](int) { return 2; };
    report.findObject(QStringLiteral("sub"))->visible = true;
    auto pages = runReport(report);
    QStringList t = textsOf(pages);
    EXPECT_EQ(t.count(QStringLiteral("Entradas")), 2);
    EXPECT_EQ(t.count(QStringLiteral("3")), 2) << "1 + 2 for each order, not a running total";
    report.findObject(QStringLiteral("sub"))->visible = false;
    t = textsOf(runReport(report));
    EXPECT_FALSE(t.contains(QStringLiteral("Entradas")));
    EXPECT_FALSE(t.contains(QStringLiteral("E10-0")));
}

TEST_F(SubReportTest, BeforeGenerateOnceWhenTheHeaderContinuesOnANewPage)
{
    // This report has no page header or footer, so the bands can use all of the 60 mm between the
    // margins.
    report.pageSetup = {100, 80, Orientation::Portrait, 10, 10, 10, 10};
    entriesPerOp = [](int) { return 25; }; // 135 mm of entries: the header spans three pages
    const auto pages = runReport(report);
    // The entries stretch each header to about 145 mm, and a row of 5 mm follows it, so two orders
    // fill at least five pages.
    EXPECT_GE(pages.size(), 5u);
    // The callback clears and refills the entries. Called again on a continuation page, it would
    // change the rows under a sub-report that is still printing them.
    EXPECT_EQ(generated, 2);
    const QStringList t = textsOf(pages);
    EXPECT_EQ(t.count(QStringLiteral("Entradas")), 2);
    for (int op : {10, 20})
        for (int e = 0; e < 25; ++e)
            EXPECT_EQ(t.count(QStringLiteral("E%1-%2").arg(op).arg(e)), 1);
}

TEST_F(SubReportTest, KeepTogetherGroupMovesToNextPageWhenItFits)
{
    report.pageSetup = {100, 80, Orientation::Portrait, 10, 10, 10, 10}; // 60 mm body
    Report &sub = *report.findObject(QStringLiteral("sub"))->subReport();
    // Breaks on QT, which the callback below sets to half the entry's number: 0, 0, 1, 1 and so
    // on, two rows to a group. After the title and three groups less than 9 mm are left, enough
    // for one row of the fourth group but not for all of it.
    Group &g = sub.addGroup(QStringLiteral("gName"), QStringLiteral("QT"));
    g.keepTogether = true;
    g.footer.height = 5;
    g.footer.addLabel(QStringLiteral("gf"), QStringLiteral("fim grupo"), {0, 0, 30, 4}, kFont);
    // Groups of 2 rows + footer = 15 mm each.
    entries.clear();
    entriesPerOp = [](int) { return 0; };
    // Takes the place of the callback from SetUp(), so entriesPerOp is no longer asked and both
    // orders get the same eight entries.
    header->beforeGenerate = [this] {
        entries.clear();
        for (int e = 0; e < 8; ++e)
            entries.addRow(row({Variant::fromString(QStringLiteral("E%1").arg(e)), i(e / 2)}));
    };
    const auto pages = runReport(report);
    ASSERT_GE(pages.size(), 2u);
    // No group is split: both rows of a group are on the same page.
    for (int grp = 0; grp < 4; ++grp) {
        // The two start values differ, so a pair that was not found at all fails the comparison
        // instead of passing it as equal.
        int pageOfFirst = -1, pageOfSecond = -2;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // Both orders print the same names; keeping the first page found compares rows of the
            // same order.
            if (findText(pages[p], QStringLiteral("E%1").arg(2 * grp)) && pageOfFirst < 0)
                pageOfFirst = int(p);
            if (findText(pages[p], QStringLiteral("E%1").arg(2 * grp + 1)) && pageOfSecond < 0)
                pageOfSecond = int(p);
        }
        EXPECT_EQ(pageOfFirst, pageOfSecond) << "group " << grp;
    }
}

TEST_F(EngineTest, AutoSizeAndAlignmentKeepTheirEdge)
{
    MemoryPipeline rows{{QStringLiteral("X")}};
    rows.addRow(row({s("abc")}));
    Report report;
    report.pipelineName = QStringLiteral("r");
    report.bindPipeline(QStringLiteral("r"), &rows);
    report.detail().height = 10;
    const struct {
        const char *name;
        Align align;
        double left, width;
    } cases[] = {{"esq", Align::Left, 10, 20}, {"dir", Align::Right, 40, 20}, {"centro", Align::Centre, 70, 30}};
    for (const auto &c : cases)
        report.detail().addLabel(QString::fromLatin1(c.name), QStringLiteral("Texto %1").arg(QLatin1String(c.name)),
                                 {c.left, 0, c.width, 4}, kFont, c.align);
    const auto pages = runReport(report);
    ASSERT_EQ(pages[0].size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const auto &c = cases[k];
        const QRectF box = pages[0][k].box.translated(-12.7, -12.7);
        SCOPED_TRACE(c.name);
        // An auto-size text is as wide as its content, so only the point it is aligned to can be
        // told beforehand: the left edge at 10, the right edge at 40 + 20 = 60 and the middle at
        // 70 + 15 = 85 mm.
        if (c.align == Align::Left)
            EXPECT_NEAR(box.left(), c.left, 1e-3);
        else if (c.align == Align::Right)
            EXPECT_NEAR(box.right(), c.left + c.width, 1e-3);
        else
            EXPECT_NEAR(box.center().x(), c.left + c.width / 2, 1e-3);
    }
}

// Every text stays in its object's box: a fixed box cuts the text short, an
// auto-size one grows away from its alignment edge.
// A value in a fixed box that does not fit prints smaller, down to two thirds
// of its size, on the same baseline; past that it is cut and ends with "…".
// Texts that follow their width print whole at their size.
TEST_F(EngineTest, TextKeepsItsBoxAndIsNeverCutUnseen)
{
    const QString longText = QStringLiteral("MATURADO A VÁCUO");
    MemoryPipeline rows{{QStringLiteral("X")}};
    rows.addRow(row({Variant::fromString(longText)}));
    Report report;
    report.pipelineName = QStringLiteral("r");
    report.bindPipeline(QStringLiteral("r"), &rows);
    report.detail().height = 80;
    TextShaper shaper(std::make_shared<PageResources>());
    ShapedText shaped;
    shaper.shape(longText, shaper.style(kFont), shaped);
    // The near misses are set as shares of this measured width, so they stay on the intended side
    // of the limit whatever the font measures.
    const double full = shaped.width;
    // Whole is the full text at its own size, Smaller the full text at a reduced size, and Marked
    // a cut text at the smallest size.
    enum Expect { Whole, Smaller, Marked };
    const struct {
        const char *name;
        ObjectKind kind;
        bool autoSize;
        Align align;
        double width;
        Expect expect;
    } cases[] = {
        {"fixed left, a little too narrow", ObjectKind::DataText, false, Align::Left, full * 0.85, Smaller},
        {"fixed centre, just within the floor", ObjectKind::DataText, false, Align::Centre, full * (kSmallestTextScale + 0.01), Smaller},
        {"fixed right, far too narrow", ObjectKind::DataText, false, Align::Right, 12, Marked},
        {"fixed left, far too narrow", ObjectKind::DataText, false, Align::Left, 12, Marked},
        {"fixed centre, far too narrow", ObjectKind::DataText, false, Align::Centre, 12, Marked},
        {"fixed label, far too narrow", ObjectKind::Label, false, Align::Left, 12, Marked},
        {"fixed right, wide enough", ObjectKind::DataText, false, Align::Right, 60, Whole},
        {"auto-size left", ObjectKind::DataText, true, Align::Left, 12, Whole},
        {"auto-size right", ObjectKind::DataText, true, Align::Right, 12, Whole},
        {"auto-size centre", ObjectKind::Label, true, Align::Centre, 12, Whole},
    };
    // Leaves room on the left for the auto-size texts that grow that way from a box of 12 mm.
    const double left = 80;
    int k = 0;
    for (const auto &c : cases) {
        const RectMm rect{left, 6.0 * k++, c.width, 4};
        PrintObject &o = c.kind == ObjectKind::Label
                             ? report.detail().addLabel(QString::fromLatin1(c.name), longText, rect, kFont, c.align, c.autoSize)
                             : report.detail().addDataText(QString::fromLatin1(c.name), QStringLiteral("X"), rect, kFont, c.align);
        // addDataText() is not given the flag above, so it is set on the object here for both
        // kinds.
        o.autoSize = c.autoSize;
    }
    ReportDocument doc(&report);
    doc.start();
    // The one page is there after start(), so this test has no need of generateAll().
    ASSERT_EQ(doc.pageCount(), 1);
    const Page &page = *doc.page(0);
    const auto texts = page.placedTexts();
    ASSERT_EQ(texts.size(), std::size(cases));
    const double normalAscent = shaper.textStyle(shaper.style(kFont)).ascentMm;
    const QString mark(QChar(0x2026));
    k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Page::PlacedText &t = texts[std::size_t(k)];
        const QRectF box = t.box.translated(-12.7, -12.7);
        const double size = page.resources->styles[std::size_t(t.style)].font.pointSize;
        // The step to the next case is taken here and not at the end of the loop, where the
        // continue statements below would skip it. Cases lie 6 mm apart.
        const double baseline = 6.0 * k++ + normalAscent;
        EXPECT_NEAR(box.top() + page.resources->styles[std::size_t(t.style)].ascentMm, baseline, 1e-3) << "same baseline";
        if (c.expect == Whole) {
            EXPECT_EQ(t.text, longText);
            EXPECT_EQ(size, kFont.pointSize);
            continue;
        }
        EXPECT_GE(box.left(), left - 1e-3);
        EXPECT_LE(box.right(), left + c.width + 1e-3);
        // Sizes go in steps of a twentieth of a point, rounded up so that none falls below the
        // limit: two thirds of 10 pt is 6.67, which becomes 6.7.
        const double floorSize = std::ceil(kFont.pointSize * kSmallestTextScale * 20) / 20;
        EXPECT_GE(size, floorSize - 1e-9);
        EXPECT_LT(size, kFont.pointSize);
        if (c.expect == Smaller) {
            EXPECT_EQ(t.text, longText);
            if (c.align == Align::Centre) {
                EXPECT_NEAR(box.center().x(), left + c.width / 2, 1e-3);
            }
            continue;
        }
        // At the floor, with what fits of the value and the mark.
        EXPECT_NEAR(size, floorSize, 1e-9);
        ASSERT_TRUE(t.text.endsWith(mark)) << qPrintable(t.text);
        // The mark is a single character, so dropping one leaves just what was kept of the value.
        const QString kept = t.text.chopped(1);
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_TRUE(longText.startsWith(kept)) << qPrintable(t.text);
        // Nothing that fits was dropped: one more character would cross the edge.
        FontSpec floor = kFont;
        // At 10 pt the longer text would be too wide even if the cut had come too early, so it has
        // to be measured at the smallest size.
        floor.pointSize = floorSize;
        ShapedText more;
        shaper.shape(longText.left(kept.size() + 1).trimmed() + mark, shaper.style(floor), more);
        EXPECT_GT(more.width, c.width);
    }
}

// An auto-size caption longer than the room to the band's edge wraps at word
// boundaries; the objects placed below it move down and the band grows, so the
// next band starts below the last line.
TEST_F(EngineTest, AutoSizeTextPastTheBandEdgeWrapsAndPushesWhatFollows)
{
    MemoryPipeline rows{{QStringLiteral("X")}};
    rows.addRow(row({s("linha 1")}));
    rows.addRow(row({s("linha 2")}));
    Report report;
    report.pageSetup = {100, 200, Orientation::Portrait, 10, 10, 10, 10}; // printable width 80
    report.pipelineName = QStringLiteral("r");
    report.bindPipeline(QStringLiteral("r"), &rows);
    Band &h = report.pageHeader();
    h.height = 15;
    h.dynamicHeight = true;
    QStringList orders;
    for (int n = 0; n < 25; ++n)
        orders << QString::number(10000 + n * 37);
    const QString caption = QStringLiteral("Ordem Produção: ") + orders.join(QStringLiteral(", "));
    // The 25 mm of the design do not hold the text back. It may run from 20 to the band's edge at
    // 80, so its lines can be up to 60 mm wide.
    h.addLabel(QStringLiteral("long"), caption, {20, 0, 25, 4}, kFont);
    h.addLabel(QStringLiteral("hidden"), QStringLiteral("oculto"), {20, 5, 25, 4}, kFont).visible = false;
    h.findObject(QStringLiteral("hidden"))->shiftRelativeTo = QStringLiteral("long");
    h.addLabel(QStringLiteral("below"), QStringLiteral("Destino: UE"), {20, 10, 25, 4}, kFont).shiftRelativeTo =
        QStringLiteral("hidden");
    report.detail().height = 5;
    report.detail().addDataText(QStringLiteral("x"), QStringLiteral("X"), {0, 0, 30, 4}, kFont);

    TextShaper shaper(std::make_shared<PageResources>());
    const double lineHeight = shaper.lineHeight(shaper.style(kFont));
    const auto pages = runReport(report);
    ASSERT_EQ(pages.size(), 1u);
    QStringList lines;
    double lastBottom = 0;
    for (const auto &t : pages[0]) {
        if (t.text == QStringLiteral("Destino: UE") || t.text.startsWith(QStringLiteral("linha")))
            continue;
        lines << t.text;
        EXPECT_NEAR(t.box.left(), 10 + 20, 1e-3) << qPrintable(t.text);
        EXPECT_LE(t.box.right(), 10 + 80 + 1e-3) << qPrintable(t.text);
        lastBottom = std::max(lastBottom, t.box.top() + lineHeight);
    }
    ASSERT_GE(lines.size(), 3) << qPrintable(lines.join(QLatin1Char('|')));
    // The space at which a line breaks belongs to neither line, so joining the lines with one
    // space has to give the caption back.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), caption); // whole words, nothing lost
    // How far the caption passes its design bottom, margin 10 plus height 4. Three lines of 4 mm
    // would end at 22, giving 8: the text below would move from 20 to 28 mm and the header would
    // grow to 22.
    const double grown = lastBottom - (10 + 4);
    // The hidden object passes the move on to the one anchored to it.
    const auto *below = findText(pages[0], QStringLiteral("Destino: UE"));
    ASSERT_TRUE(below);
    EXPECT_NEAR(below->box.top(), 10 + 10 + grown, 1e-3);
    const auto *first = findText(pages[0], QStringLiteral("linha 1"));
    ASSERT_TRUE(first);
    // The lowest object was designed to end at 14 mm and moves down with the caption; the header
    // takes the new end as its height but does not go below its own 15 mm.
    EXPECT_NEAR(first->box.top(), 10 + std::max(15.0, 14 + grown), 1e-3);
}

// A memo that does not stretch shows only the lines that fit its box (the
// first one always), the last of them ending with "…".
TEST_F(EngineTest, MemoWithoutStretchKeepsToItsBox)
{
    MemoryPipeline rows{{QStringLiteral("M")}};
    rows.addRow(row({s("um dois tres quatro cinco seis sete oito nove dez onze doze")}));
    TextShaper shaper(std::make_shared<PageResources>());
    const double lineHeight = shaper.lineHeight(shaper.style(kFont));
    // The half millimetre is too little for a third line. The second case has less than one line
    // of room and still prints one, since a memo with text is not left blank.
    const struct {
        const char *name;
        double height;
        int lines;
    } cases[] = {{"two lines", 2 * lineHeight + 0.5, 2}, {"less than one line", 1, 1}};
    for (const auto &c : cases) {
        // The definition is built anew for each case, while the rows are shared and read again
        // from the first by each run.
        Report report;
        report.pipelineName = QStringLiteral("r");
        report.bindPipeline(QStringLiteral("r"), &rows);
        report.detail().height = 30;
        report.detail().addMemo(QStringLiteral("m"), QStringLiteral("M"), {0, 0, 20, c.height}, kFont).stretch = false;
        const auto pages = runReport(report);
        ASSERT_EQ(pages.size(), 1u) << c.name;
        EXPECT_EQ(int(pages[0].size()), c.lines) << c.name << ": " << qPrintable(textsOf(pages[0]).join(QLatin1Char('|')));
        EXPECT_TRUE(pages[0].back().text.endsWith(QChar(0x2026))) << c.name << ": " << qPrintable(pages[0].back().text);
        // The mark counts towards the width, so the line has to be cut early enough for both to
        // end within the 20 mm box.
        EXPECT_LE(pages[0].back().box.right(), 12.7 + 20 + 1e-3) << c.name;
    }
}

} // namespace

namespace {

// The run formats with the settings its document was given, whatever the
// module's settings in force say; a document given none takes those in force.
TEST_F(EngineTest, LayoutFormatsWithTheSettingsItIsGiven)
{
    MemoryPipeline rows{{QStringLiteral("N"), QStringLiteral("D")}};
    rows.addRow(row({Variant::fromDouble(1234.5), Variant::fromDate(QDate(2026, 3, 7))}));
    Report report;
    report.pipelineName = QStringLiteral("r");
    report.bindPipeline(QStringLiteral("r"), &rows);
    report.detail().height = 10;
    report.detail().addDataText(QStringLiteral("n"), QStringLiteral("N"), {0, 0, 40, 4}, kFont, Align::Left,
                                QStringLiteral("#,0.000;-#,0.000"));
    report.detail().addDataText(QStringLiteral("d"), QStringLiteral("D"), {50, 0, 40, 4}, kFont);

    FormatSettings br;
    br.decimalSeparator = QLatin1Char(',');
    br.thousandSeparator = QLatin1Char('.');
    // Keeps the default number separators and changes only the date's, while the settings above do
    // the reverse. The number and the date in a row then each show which settings were used.
    FormatSettings us;
    us.dateSeparator = QLatin1Char('-');
    const FormatSettings saved = FormatSettings::current();
    const struct {
        const char *name;
        std::optional<FormatSettings> given;
        FormatSettings inForce;
        QStringList expected;
    } cases[] = {
        {"given Brazilian, in force US", br, us, {QStringLiteral("1.234,500"), QStringLiteral("07/03/2026")}},
        {"given US, in force Brazilian", us, br, {QStringLiteral("1,234.500"), QStringLiteral("07-03-2026")}},
        {"none given: those in force", std::nullopt, br, {QStringLiteral("1.234,500"), QStringLiteral("07/03/2026")}},
    };
    for (const auto &c : cases) {
        FormatSettings::setCurrent(c.inForce);
        ReportDocument doc(&report);
        // Has to come before start(), which already lays out the first page.
        if (c.given)
            doc.setFormatSettings(*c.given);
        doc.start();
        doc.generateAll();
        // Put back before the checks, because a failed ASSERT leaves the test at once and would
        // hand the changed settings on to the tests that follow.
        FormatSettings::setCurrent(saved);
        ASSERT_EQ(doc.pageCount(), 1) << c.name;
        EXPECT_EQ(textsOf(doc.page(0)->placedTexts()), c.expected) << c.name;
    }
    FormatSettings::setCurrent(saved);
}

} // namespace
