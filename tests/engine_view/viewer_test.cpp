/*
 * Drives a viewer window over a report of 12 pages and checks paging, zoom, picture caching,
 * thumbnails and a failed run. Each test hands over the report with setReport and then calls
 * generate, which returns with page one ready when the run succeeds. The remaining pages follow
 * while events are processed, or at once when a test asks for a later page. Tests that count
 * signals attach their spies at the point from which the count matters.
 */
#include "engine/engine_test_util.h"

#include "engine_view/viewer.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace r20;
using namespace r20::engine;
using namespace r20::engine::test;

namespace {

class ViewerTest : public EngineTest {
protected:
    void SetUp() override
    {
        report.pipelineName = QStringLiteral("r");
        report.bindPipeline(QStringLiteral("r"), &rows);
        report.pageHeader().height = 10;
        report.pageHeader().addLabel(QStringLiteral("t"), QStringLiteral("Cabeçalho"), {0, 0, 40, 5});
        report.detail().height = 5;
        report.detail().addDataText(QStringLiteral("n"), QStringLiteral("N"), {0, 0, 40, 4});
        for (int k = 0; k < 50 * 12; ++k) // 50 rows a page: 12 pages
            rows.addRow(row({i(k)}));
        viewer.resize(800, 600);
        viewer.show();
        // The zoom and painting tests need a viewport that is really on screen, with its final
        // size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }

    // The report points at the rows and the viewer at the report; members are destroyed in reverse
    // order, so each user goes before what it uses.
    MemoryPipeline rows{{QStringLiteral("N")}};
    Report report;
    ReportViewer viewer;
};

TEST_F(ViewerTest, ShowsPageOneAtOnceThenCountsPagesInTheBackground)
{
    QSignalSpy status(&viewer, &ReportViewer::statusChanged);
    QSignalSpy pages(&viewer, &ReportViewer::pageChanged);
    viewer.setReport(&report);
    // Handing over a report lays out nothing yet, and page 0 stands for no page.
    EXPECT_EQ(viewer.currentPage(), 0);
    viewer.generate();
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_GE(viewer.pageCount(), 1);
    // Must be checked before events are processed, while pages are still outstanding; the status
    // then shows progress instead of a total.
    ASSERT_FALSE(viewer.isComplete());
    EXPECT_TRUE(viewer.statusText().startsWith(QStringLiteral("Gerando página "))) << qPrintable(viewer.statusText());
    EXPECT_TRUE(viewer.statusText().endsWith(QStringLiteral("...")));
    // The wait processes events between its checks, which lets the remaining pages be laid out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isComplete(); }, 10000));
    EXPECT_EQ(viewer.pageCount(), 12);
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página 1 de 12"));
    EXPECT_GE(status.count(), 2);
    // Counting on in the background leaves the reader on page 1.
    EXPECT_EQ(pages.last().at(0).toInt(), 1);
}

TEST_F(ViewerTest, PagingClampsAndSignalsPageChanges)
{
    viewer.setReport(&report);
    viewer.generate();
    // Attached after generate, so the move to page 1 is not counted.
    QSignalSpy pages(&viewer, &ReportViewer::pageChanged);
    const struct {
        const char *step;
        std::function<void()> act;
        int expected;
    } cases[] = {
        {"goto 3", [&] { viewer.gotoPage(3); }, 3}, // laid out on demand
        {"next", [&] { viewer.nextPage(); }, 4},
        {"prior", [&] { viewer.priorPage(); }, 3},
        {"last", [&] { viewer.lastPage(); }, 12},
        {"past the end", [&] { viewer.gotoPage(99); }, 12},
        {"next at end", [&] { viewer.nextPage(); }, 12},
        {"first", [&] { viewer.firstPage(); }, 1},
        {"zero", [&] { viewer.gotoPage(0); }, 1},
        {"prior at start", [&] { viewer.priorPage(); }, 1},
    };
    // The steps build on each other: "next" expects 4 only because the step before it went to 3,
    // so their order matters.
    for (const auto &c : cases) {
        c.act();
        EXPECT_EQ(viewer.currentPage(), c.expected) << c.step;
    }
    // The five changes are 1 to 3, 3 to 4, 4 to 3, 3 to 12 and 12 to 1; the other four steps are
    // clamped to the page already shown.
    EXPECT_EQ(pages.count(), 5); // no signal when the page stays the same
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página 1 de 12"));
}

TEST_F(ViewerTest, ZoomModesAndScrollRange)
{
    viewer.setReport(&report);
    viewer.generate();
    viewer.zoomToWholePage();
    // Lets pending resize and layout events run before the scroll range is read.
    QApplication::processEvents();
    EXPECT_EQ(viewer.verticalBar()->maximum(), 0) << "whole page fits";
    viewer.zoomToPageWidth();
    const int widthPercent = viewer.zoomPercentage();
    EXPECT_GT(viewer.verticalBar()->maximum(), 0) << "page width scrolls down";
    EXPECT_EQ(viewer.horizontalBar()->maximum(), 0);
    // Attached after the two fitting modes, so the single signal expected below belongs to the
    // change to 150.
    QSignalSpy zoom(&viewer, &ReportViewer::zoomChanged);
    viewer.setZoomPercentage(150);
    EXPECT_EQ(viewer.zoomMode(), ReportViewer::ZoomMode::Percentage);
    EXPECT_EQ(viewer.zoomPercentage(), 150);
    EXPECT_EQ(zoom.count(), 1);
    // Shows that 150 was a real change from the page-width zoom.
    EXPECT_NE(widthPercent, 150);
    // Scrolling: bottom is range minus visible height in the bar's terms, and a new page starts at the top.
    viewer.scrollToBottom();
    EXPECT_EQ(viewer.verticalBar()->value(), viewer.verticalBar()->maximum());
    viewer.nextPage();
    EXPECT_EQ(viewer.verticalBar()->value(), 0);
    EXPECT_GT(viewer.verticalBar()->singleStep(), 0);
}

TEST_F(ViewerTest, PagePicturesAreCachedPerZoom)
{
    viewer.setReport(&report);
    viewer.generate();
    // repaint paints before it returns, unlike update, so the cache can be counted straight away.
    viewer.viewport()->repaint();
    EXPECT_EQ(viewer.cachedPictureCount(), 1);
    viewer.nextPage();
    viewer.viewport()->repaint();
    viewer.priorPage();
    viewer.viewport()->repaint();
    // Pages 1 and 2 have one picture each; coming back to page 1 adds no third.
    EXPECT_EQ(viewer.cachedPictureCount(), 2);
    viewer.setZoomPercentage(50);
    viewer.viewport()->repaint();
    // Only the current page has been painted at 50 percent, hence one picture.
    EXPECT_EQ(viewer.cachedPictureCount(), 1) << "a new zoom drops the pictures of the old one";
}

TEST_F(ViewerTest, ThumbnailsArePaintedOnlyWhenInView)
{
    viewer.setReport(&report);
    PageThumbnails thumbs(&viewer);
    thumbs.resize(160, 400);
    thumbs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumbs));
    viewer.generate();
    // All 12 pages must exist first, or a low thumbnail count would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isComplete(); }, 10000));
    thumbs.viewport()->repaint();
    const int painted = thumbs.paintedThumbnailCount();
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, 12);
    viewer.lastPage();
    thumbs.viewport()->repaint();
    // The last page's thumbnail lay outside the view until now, so it adds to the count.
    EXPECT_GT(thumbs.paintedThumbnailCount(), painted) << "following the current page paints its thumbnail";
}

TEST_F(ViewerTest, FailedRunShowsItsMessage)
{
    // The family must be changed before generate, which is where the run fails.
    report.object(QStringLiteral("n")).font.family = QStringLiteral("Fonte Inexistente");
    viewer.setReport(&report);
    QSignalSpy failed(&viewer, &ReportViewer::generationFailed);
    viewer.generate();
    // The failure arrives as a signal during the call, so there is no exception to catch and no
    // wait.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(viewer.statusText().contains(QStringLiteral("Fonte Inexistente")));
    EXPECT_EQ(viewer.pageCount(), 0);
}

} // namespace
