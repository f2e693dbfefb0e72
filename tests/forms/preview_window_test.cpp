/*
 * Drives the report preview window through its real widgets: paging, zoom, keys, printing, export
 * and text search. Most tests use a fixture that shows a 12-page report without a modal loop; the
 * others build their own smaller report and preview, several of them through showPreview. A report
 * is given to the viewer before the window is shown, and tests that depend on the last page or the
 * page total first wait until the layout is complete. Calls that open a modal window block, so
 * their checks are queued with whenModal beforehand and run inside that window's event loop. Error
 * messages land in the fixture's list instead of a box.
 */
#include "forms/preview_window.h"

#include "engine/document.h"
#include "engine/page.h"
#include "engine/render.h"
#include "engine_view/viewer.h"
#include "forms_test_util.h"
#include "ui/num_edit.h"
#include "core/safe_file.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace r20::forms {
namespace {

using test::FormsTest;
using engine::ReportViewer;

// A preview of a 12-page report, shown (not modally) at its design size.
class PreviewTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The report must be set before the window is shown: nothing else in this fixture starts
        // the run, and the last wait below expects page 1 to appear by itself.
        preview.viewer()->setReport(&data.report);
        // The size decides how far a page overflows the view, and the scrolling tests depend on
        // that range.
        preview.resize(941, 658);
        preview.show();
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        box = preview.findChild<ui::TNumEdit *>(QStringLiteral("NumEdit1"));
        zoom = preview.findChild<QComboBox *>(QStringLiteral("AdrockComboBox1"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(zoom, nullptr);
        // Page 1 is enough to begin with. The other pages may still be in the making when a test
        // starts, so tests that need them call waitForAllPages.
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer()->currentPage() == 1; }));
    }

    ReportViewer *viewer() { return preview.viewer(); }
    QScrollBar *bar() { return viewer()->verticalBar(); }
    QToolButton *button(const char *name) { return preview.findChild<QToolButton *>(QLatin1String(name)); }
    // The key goes to the page box directly, whichever widget has the focus, so a test can use it
    // after focus has moved elsewhere.
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(box, Qt::Key(k), mods); }
    bool waitForAllPages() { return QTest::qWaitFor([&] { return viewer()->isComplete(); }, 20000); }

    // Declared before preview, and so destroyed after it, because the viewer is given a pointer to
    // this report.
    test::NumberedReport data{12};
    TCF_Preview7 preview;
    ui::TNumEdit *box = nullptr;
    QComboBox *zoom = nullptr;
};

using PreviewWindow = FormsTest;

TEST_F(PreviewWindow, ExecuteOpensMaximizedWithThePagesVisibleWithoutAClick)
{
    test::NumberedReport data(4);
    TCF_Preview7 preview;
    bool checked = false;
    // Execute returns only when the preview closes, so the checks are queued first and run from
    // its event loop. They may use the locals by reference because those outlive the call.
    test::whenModal([&] {
        checked = true;
        EXPECT_TRUE(preview.isExecuted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.viewer()->currentPage() == 1; }));
        EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
        auto *box = preview.findChild<ui::TNumEdit *>(QStringLiteral("NumEdit1"));
        // The focus can arrive some events after the first page, hence the wait. On failure the
        // message names the widget that has it instead.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }))
            << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"));
        EXPECT_EQ(box->Value(), 1);
        EXPECT_EQ(preview.findChild<QComboBox *>(QStringLiteral("AdrockComboBox1"))->currentText(),
                  QStringLiteral("Largura da Página"));
        EXPECT_EQ(preview.viewer()->zoomMode(), ReportViewer::ZoomMode::PageWidth);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.viewer()->isComplete(); }, 20000));
        EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("L_Status"))->text(), QStringLiteral("Página 1 de 4"));
        // Esc ends the modal loop. Without it Execute would not return and the test would hang.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    preview.Execute(&data.report);
    // Shows that the queued step ran; otherwise the test could pass without a single check inside
    // the window.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(preview.isVisible()) << "Esc closes the preview";
}

TEST_F(PreviewTest, ToolBarPagingGroupAndZoomList)
{
    struct Case {
        const char *name, *caption, *hint;
    };
    const Case cases[] = {
        {"B_Sair", "&Sair", "Fechar a janela"},
        {"B_Imprime", "&Imprime", "Imprimir o relatório"},
        {"SpeedButton3", "", "Primeira página"},
        {"SpeedButton4", "", "Página anterior"},
        {"SpeedButton5", "", "Próxima página"},
        {"SpeedButton6", "", "Última página"},
    };
    for (const Case &c : cases) {
        QToolButton *b = button(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        // The captions and hints are narrow literals with accented letters, so they are decoded as
        // UTF-8 before comparing.
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_FALSE(b->icon().isNull()) << c.name;
    }
    EXPECT_EQ(box->toolTip(), QStringLiteral("Ir para a página ..."));
    EXPECT_EQ(box->Decimals(), 0);
    EXPECT_EQ(box->Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(box->size(), QSize(34, 24));
    // The order matters as well as the texts, since the zoom test below picks its entries by
    // index: 1 is the whole page, 3 is 10% and 8 is 150%.
    const QStringList entries{QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                              QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                              QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%")};
    QStringList items;
    for (int i = 0; i < zoom->count(); ++i) items << zoom->itemText(i);
    EXPECT_EQ(items, entries);
    EXPECT_EQ(zoom->toolTip(), QStringLiteral("Zoom"));
    EXPECT_EQ(zoom->width(), 124);
    auto *thumbs = preview.findChild<engine::PageThumbnails *>();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_TRUE(thumbs->isVisible());
    EXPECT_EQ(thumbs->viewer(), viewer());
}

TEST_F(PreviewTest, PagingButtonsAndThePageBoxAgree)
{
    struct Case {
        const char *button;
        int page;
    };
    // Each case starts from the page the previous one left: 1 to 2, 3, 12, 11 and 1, and then
    // "previous" on page 1 stays there. The test does not wait for the layout, so the jump to page
    // 12 has to work even while pages are still being made.
    const Case cases[] = {{"SpeedButton5", 2}, {"SpeedButton5", 3}, {"SpeedButton6", 12},
                          {"SpeedButton4", 11}, {"SpeedButton3", 1}, {"SpeedButton4", 1}};
    for (const Case &c : cases) {
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_EQ(viewer()->currentPage(), c.page) << c.button;
        // Paging has to update the box too, or a later Enter in it would jump back to an old
        // number.
        EXPECT_EQ(box->Value(), c.page) << c.button;
    }
}

TEST_F(PreviewTest, TypedPageNumberWithEnterOrOnLeavingTheBox)
{
    // Selecting everything first makes the typed digit replace the current number; otherwise "3"
    // would be added to the "1" already there.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("3"));
    key(Qt::Key_Return);
    EXPECT_EQ(viewer()->currentPage(), 3);
    EXPECT_EQ(box->text(), QStringLiteral("3"));

    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("5"));
    // No Enter this time: moving the focus away is what applies the 5.
    zoom->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(viewer()->currentPage(), 5);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PreviewTest, APageNumberBeyondThirtyTwoBitsIsRefusedWithTheErrorBox)
{
    // 99999999999 is above 2147483647, the largest signed 32-bit value. setText puts it in without
    // key events, so the conversion is tested and not what the box lets a user type.
    box->setText(QStringLiteral("99999999999"));
    key(Qt::Key_Return);
    // Must stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("'99999999999' não é um valor inteiro válido"));
    EXPECT_EQ(viewer()->currentPage(), 1);
}

TEST_F(PreviewTest, PageDownScrollsThroughThePageThenGoesToTheTopOfTheNext)
{
    // With no scroll range the first Page Down would change the page at once, and the scrolling
    // half of the loop would go untested.
    ASSERT_GT(bar()->maximum(), 0) << "the page must be taller than the view";
    int presses = 0;
    // The limit of 100 presses keeps the test from hanging if the page never changes.
    while (viewer()->currentPage() == 1 && presses < 100) {
        const int before = bar()->value();
        key(Qt::Key_PageDown);
        ++presses;
        if (viewer()->currentPage() == 1) {
            // One press moves ten single steps but stops at the bottom. With a step of 20 and a
            // maximum of 450, for example, the bar would go 200, 400, 450, and only the fourth
            // press would change the page.
            EXPECT_EQ(bar()->value(), std::min(bar()->maximum(), before + 10 * bar()->singleStep()));
        } else {
            EXPECT_EQ(before, bar()->maximum()) << "the page changes only from the bottom";
        }
    }
    // At least one press must have scrolled before the one that changed the page.
    EXPECT_GT(presses, 1);
    EXPECT_EQ(viewer()->currentPage(), 2);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(box->Value(), 2);

    // Going back is the mirror image: from the top of page 2 to the bottom of page 1, so that
    // reading upwards skips nothing.
    key(Qt::Key_PageUp);
    EXPECT_EQ(viewer()->currentPage(), 1);
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the bottom of page 1";
    key(Qt::Key_PageUp);
    EXPECT_EQ(viewer()->currentPage(), 1);
    // Holds only while the page overflows the view by at least ten steps, since a scroll bar does
    // not go below 0.
    EXPECT_EQ(bar()->value(), bar()->maximum() - 10 * bar()->singleStep());
}

TEST_F(PreviewTest, PageUpAtTheTopOfTheFirstPageAndPageDownAtTheEndStayPut)
{
    key(Qt::Key_PageUp);
    EXPECT_EQ(viewer()->currentPage(), 1);
    EXPECT_EQ(bar()->value(), 0);
    // The end of the report is known only when all pages are laid out; before that, "last page"
    // could mean an earlier one.
    ASSERT_TRUE(waitForAllPages());
    key(Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End arrives at the top of the last page, so a plain End is needed to reach its bottom
    // before Page Down is tried.
    key(Qt::Key_End);
    key(Qt::Key_PageDown);
    EXPECT_EQ(viewer()->currentPage(), 12);
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(PreviewTest, HomeEndAndArrows)
{
    ASSERT_TRUE(waitForAllPages());
    const int step = bar()->singleStep();
    // Read at the opening zoom and compared after the change to 150%, so the horizontal step is
    // expected not to depend on the zoom.
    const int hstep = viewer()->horizontalBar()->singleStep();
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        int page;     // expected page
        int position; // expected vertical position: -1 bottom, otherwise the value
    };
    // The cases form a chain, each starting where the one before it stopped. Up follows End so
    // that there is room above, and Down follows Home so that the result is exactly one step. The
    // two Ctrl+Shift cases come after the return to page 1: they may move the bar but not the
    // page, so the page jumps need Ctrl without Shift.
    const Case cases[] = {
        {"Ctrl+End: last page", Qt::Key_End, Qt::ControlModifier, 12, 0},
        {"End: bottom of the page", Qt::Key_End, {}, 12, -1},
        {"Up: one step", Qt::Key_Up, {}, 12, -2},
        {"Home: top of the page", Qt::Key_Home, {}, 12, 0},
        {"Down: one step", Qt::Key_Down, {}, 12, step},
        {"Ctrl+Home: first page", Qt::Key_Home, Qt::ControlModifier, 1, 0},
        {"Ctrl+Shift+End: only scrolls", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 1, -1},
        {"Ctrl+Shift+Home: only scrolls", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 1, 0},
    };
    for (const Case &c : cases) {
        key(c.key, c.mods);
        EXPECT_EQ(viewer()->currentPage(), c.page) << c.name;
        // A position of -2 stands for one step above the bottom. With a maximum of 300 and a step
        // of 20, -1 gives 300, -2 gives 280, and any other value is used as it is.
        const int expected = c.position == -1 ? bar()->maximum() : c.position == -2 ? bar()->maximum() - step : c.position;
        EXPECT_EQ(bar()->value(), expected) << c.name;
    }
    preview.viewer()->setZoomPercentage(150); // wider than the view
    // Without a horizontal range both arrow checks would compare a bar that cannot move.
    ASSERT_GT(viewer()->horizontalBar()->maximum(), 0);
    viewer()->horizontalBar()->setValue(0);
    key(Qt::Key_Right);
    EXPECT_EQ(viewer()->horizontalBar()->value(), hstep);
    key(Qt::Key_Left);
    EXPECT_EQ(viewer()->horizontalBar()->value(), 0);
}

TEST_F(PreviewTest, ZoomListAppliesTheEntryAndGivesTheFocusBackToThePageBox)
{
    struct Case {
        int index;
        ReportViewer::ZoomMode mode;
        int percent; // checked for percentages only
    };
    // The walk through the list goes 1, 2, 3, 8, 0. Entry 0 comes last so that it is reached by
    // eight real presses of Up from entry 8. Entry 2, the normal size, counts as 100 percent.
    const Case cases[] = {
        {1, ReportViewer::ZoomMode::WholePage, 0}, {2, ReportViewer::ZoomMode::Percentage, 100},
        {3, ReportViewer::ZoomMode::Percentage, 10}, {8, ReportViewer::ZoomMode::Percentage, 150},
        {0, ReportViewer::ZoomMode::PageWidth, 0},
    };
    for (const Case &c : cases) {
        // The list takes the focus in each case, so the check at the end shows that the focus was
        // given back and had not simply stayed in the page box. The keys in the loop go to the
        // list directly and still arrive if the focus leaves after the first step.
        zoom->setFocus(Qt::ShortcutFocusReason);
        // Choose the entry as the keyboard does, one step at a time.
        while (zoom->currentIndex() != c.index)
            QTest::keyClick(zoom, zoom->currentIndex() < c.index ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(viewer()->zoomMode(), c.mode) << zoom->itemText(c.index).toStdString();
        if (c.mode == ReportViewer::ZoomMode::Percentage) {
            EXPECT_EQ(viewer()->zoomPercentage(), c.percent);
        }
        EXPECT_TRUE(box->hasFocus()) << zoom->itemText(c.index).toStdString();
    }
}

TEST_F(PreviewTest, ContextMenuAndShortcuts)
{
    auto *menu = preview.findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    // The menu is flattened to text and shortcut, with "-" for a separator, so one comparison
    // covers order, captions and keys.
    QStringList items;
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char(' ') + a->shortcut().toString());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Imprime Ctrl+P"), QStringLiteral("-"),
                                  QStringLiteral("Ir para página ... Ctrl+G"), QStringLiteral("Zoom Ctrl+Z"),
                                  QStringLiteral("-"), QStringLiteral("Sair Esc")}));

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(zoom->hasFocus());
    // Sent from the zoom list on purpose: the shortcut has to work when the page box does not have
    // the focus.
    QTest::keyClick(zoom, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(PreviewTest, StatusLineFollowsTheViewer)
{
    auto *status = preview.findChild<QLabel *>(QStringLiteral("L_Status"));
    // The total in the text is checked below, and it is certain to be 12 only after the whole
    // report is laid out.
    ASSERT_TRUE(waitForAllPages());
    QTest::mouseClick(button("SpeedButton5"), Qt::LeftButton);
    EXPECT_EQ(status->text(), viewer()->statusText());
    EXPECT_EQ(status->text(), QStringLiteral("Página 2 de 12"));
    EXPECT_TRUE(status->font().bold());
}

TEST_F(PreviewTest, PagesAreGeneratedOnceNotOnLaterVisitsToThePageBox)
{
    EXPECT_TRUE(preview.isExecuted());
    // Moves away from page 1, because a second run would be visible only from another page.
    // Leaving the page box and coming back must then change nothing.
    QTest::mouseClick(button("SpeedButton5"), Qt::LeftButton);
    zoom->setFocus(Qt::TabFocusReason);
    box->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(viewer()->currentPage(), 2) << "a new run would show page 1 again";
}

TEST_F(PreviewTest, PrintGoesThroughThePrintDialog)
{
    for (const char *how : {"button", "Ctrl+P"}) {
        preview.activateWindow(); // no window manager gives it back after the dialog
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview)) << how;
        bool dialogShown = false;
        // The dialog blocks the click or key that opens it, so the handler has to be waiting
        // before either is sent.
        test::whenModal([&] {
            // The cast gives null if another modal window came up, or none within the waiting
            // time. The result is stored and checked after the call returns.
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            dialogShown = dialog != nullptr;
            // Rejecting ends the dialog without printing, so the test needs no printer output, and
            // a cancelled print must leave no error behind.
            if (dialog) dialog->reject();
        });
        if (QLatin1String(how) == QLatin1String("button"))
            QTest::mouseClick(button("B_Imprime"), Qt::LeftButton);
        else
            key(Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(dialogShown) << how;
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Shows a preview of `data` (not modally) and waits until every page is laid out.
void showPreview(TCF_Preview7 &preview, test::NumberedReport &data)
{
    // The viewer is given a pointer to the report, so data has to outlive the preview; the tests
    // declare it first for that reason.
    preview.viewer()->setReport(&data.report);
    preview.resize(941, 658);
    preview.show();
    preview.activateWindow();
    // A failed assertion leaves only this function, and the calling test goes on from there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.viewer()->isComplete(); }, 20000));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so a missing export fails the caller's
    // content check instead of needing one of its own.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each entry of "Exportar" (the formats the window's owner adds; none, and
// the button is disabled) asks for a file in Qt's save dialog, which opens in
// the user's Documents folder; typing a name and Enter writes that format,
// once every page is laid out.
TEST_F(PreviewWindow, ExportWritesEachFormat)
{
    test::NumberedReport data(3);
    TCF_Preview7 preview;
    auto *exportButton = preview.findChild<QToolButton *>(QStringLiteral("B_Exportar"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isEnabled());
    QString addedFormatFile;
    // A format has a name for the menu, a suffix, a filter for the dialog and a function that
    // writes the file. The menu adds " ..." to the name, so "PDF" is listed as "PDF ...".
    preview.addExportFormat({QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("Documento PDF (*.pdf)"),
                             [&](const QString &fileName) {
                                 engine::ReportDocument *pages = preview.viewer()->document();
                                 ASSERT_NE(pages, nullptr);
                                 // The function is called only after the layout is done; a
                                 // document still growing would be written without its last pages.
                                 EXPECT_TRUE(pages->isComplete());
                                 engine::writePdf(*pages, fileName);
                             }});
    preview.addExportFormat({QStringLiteral("Texto"), QStringLiteral("txt"), QStringLiteral("Texto (*.txt)"),
                             [&](const QString &fileName) {
                                 // Kept for the check at the end that the function receives the
                                 // full path with its suffix, not the text as typed.
                                 addedFormatFile = fileName;
                                 writeFileSafely(fileName, [](QIODevice &d) { d.write("linhas"); });
                             }});
    // The first added format is what enables the button, which was disabled above.
    EXPECT_TRUE(exportButton->isEnabled());
    showPreview(preview, data);
    EXPECT_EQ(exportButton->text(), QStringLiteral("&Exportar"));
    auto *menu = preview.findChild<QMenu *>(QStringLiteral("MenuExportar"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(exportButton->menu(), menu);

    QTemporaryDir out;
    struct Case {
        const char *entry;
        const char *typed;    // in the dialog's name box
        const char *written;  // the file that results (the suffix is added when missing)
        QByteArray mustHold;
        QByteArray mustNotHold;
    } cases[] = {
        {"PDF ...", "r20", "r20.pdf", "%PDF-", ""},
        {"Texto ...", "linhas", "linhas.txt", "linhas", ""},
    };
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("PDF ..."), QStringLiteral("Texto ...")}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // The entry is looked up by its text, so a case does not depend on its place in the menu.
        QAction *action = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == QString::fromUtf8(c.entry))
                action = a;
        }
        ASSERT_NE(action, nullptr);
        QString folder, offered;
        // Queued before trigger(), which does not return until the dialog has closed. Assertions
        // in the step leave only the step.
        test::whenModal([&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // Read before the name is replaced, to keep what the preview itself proposes.
            offered = name->text();
            // Set, not typed: the name box's completer would take the keys.
            name->setText(out.filePath(QString::fromUtf8(c.typed)));
            // Return accepts the dialog. The typed name has no suffix: "r20" must come out as
            // "r20.pdf" and "linhas" as "linhas.txt".
            QTest::keyClick(name, Qt::Key_Return);
        });
        action->trigger();
        EXPECT_EQ(folder, QDir(TCF_Preview7::exportFolder()).absolutePath());
        EXPECT_TRUE(offered.startsWith(QStringLiteral("Report."))) << offered.toStdString();
        // The dialog has closed and the format has been written by now, so the file can be read
        // without waiting.
        const QByteArray bytes = fileBytes(out.filePath(QString::fromUtf8(c.written)));
        EXPECT_TRUE(bytes.contains(c.mustHold)) << bytes.left(200).toStdString();
        // An empty array is found in any data, so a case that forbids nothing has to skip this
        // check.
        if (!c.mustNotHold.isEmpty()) {
            EXPECT_FALSE(bytes.contains(c.mustNotHold));
        }
    }
    EXPECT_EQ(addedFormatFile, out.filePath(QStringLiteral("linhas.txt")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A cancelled dialog writes nothing; a failing format reports through the
// standard error box, and the preview goes on.
TEST_F(PreviewWindow, ExportCancelledOrFailing)
{
    test::NumberedReport data(1);
    TCF_Preview7 preview;
    // The format throws before it creates a file, which lets both cases expect an empty folder.
    preview.addExportFormat({QStringLiteral("Falha"), QStringLiteral("txt"), QStringLiteral("Texto (*.txt)"),
                             [](const QString &) { throw Error(QStringLiteral("Disco cheio")); }});
    showPreview(preview, data);
    QTemporaryDir out;
    struct Case {
        int format;
        bool cancel;
        QStringList errors;
    } cases[] = {
        {0, true, {}},
        {0, false, {QStringLiteral("Disco cheio")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        // The error list belongs to the fixture and lasts through the loop, so it is emptied
        // before each case.
        errors.clear();
        test::whenModal([&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // The name is filled in for the cancelled case too, so the two cases differ only in
            // the key that closes the dialog.
            name->setText(out.filePath(QStringLiteral("x")));
            QTest::keyClick(name, c.cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        // The number is the format's place in the order of adding, from 0. An error thrown by the
        // format must not get past this call: it ends in the error list, and the window stays
        // open.
        preview.exportReport(c.format);
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(preview.isVisible()) << "Esc in the dialog closes only the dialog";
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{});
    }
}

// Ctrl+F goes to the find box; Enter and F3 mark the next page text holding
// the typed text (whatever its case and accents) and show its page, going
// round at the end; Shift+F3 goes back.
TEST_F(PreviewWindow, FindHighlightsAndMovesToNextHit)
{
    test::NumberedReport data(4); // "Relatório de teste" heads each page; rows 1 to 200
    TCF_Preview7 preview;
    showPreview(preview, data);
    auto *find = preview.findChild<QLineEdit *>(QStringLiteral("edtLocalizar"));
    auto *pageBox = preview.findChild<ui::TNumEdit *>(QStringLiteral("NumEdit1"));
    auto *status = preview.findChild<QLabel *>(QStringLiteral("L_Status"));
    ASSERT_NE(find, nullptr);
    QTest::keyClick(pageBox, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find->hasFocus());
    // Differs from the heading "Relatório de teste" in case, in the missing accent and in the run
    // of three spaces, and must still match it.
    QTest::keyClicks(find, QStringLiteral("RELATORIO de   teste"));

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page; // of the marked text
    } steps[] = {
        {Qt::Key_Return, {}, 1}, {Qt::Key_F3, {}, 2}, {Qt::Key_Return, {}, 3}, {Qt::Key_F3, {}, 4},
        {Qt::Key_F3, {}, 1},     {Qt::Key_F3, Qt::ShiftModifier, 4}, {Qt::Key_F3, Qt::ShiftModifier, 3},
    };
    int n = 0;
    for (const Step &s : steps) {
        // Numbers the step in a failure message, since the steps have no names and some pages
        // occur twice.
        SCOPED_TRACE(++n);
        QTest::keyClick(find, s.key, s.modifiers);
        EXPECT_EQ(preview.viewer()->highlightPage(), s.page);
        EXPECT_EQ(preview.viewer()->currentPage(), s.page);
        EXPECT_EQ(pageBox->Value(), s.page);
        EXPECT_FALSE(preview.viewer()->highlightBox().isEmpty());
        EXPECT_TRUE(status->text().contains(QStringLiteral("ocorrência"))) << status->text().toStdString();
    }
    // A row number: the text box of that row, on its page.
    find->selectAll();
    // Among the rows 1 to 200 only row 151 contains "151", so there is a single possible hit.
    QTest::keyClicks(find, QStringLiteral("151"));
    QTest::keyClick(find, Qt::Key_Return);
    int rowPage = 0;
    QRectF rowBox;
    // The expected page and box are read from the laid-out document instead of being worked out
    // from the rows per page. Document pages count from 0 and the viewer's from 1, hence i + 1.
    for (int i = 0; i < preview.viewer()->pageCount(); ++i) {
        for (const auto &t : preview.viewer()->document()->page(i)->placedTexts()) {
            if (t.text == QStringLiteral("151")) {
                rowPage = i + 1;
                rowBox = t.box;
            }
        }
    }
    // Fails if the row was not found, which leaves 0, and makes sure it is not on page 1, so that
    // the jump to the first page near the end is a real move.
    ASSERT_GT(rowPage, 1);
    EXPECT_EQ(preview.viewer()->highlightPage(), rowPage);
    EXPECT_EQ(preview.viewer()->highlightBox(), rowBox);
    EXPECT_EQ(preview.viewer()->currentPage(), rowPage);

    // A text that is nowhere: said in the status line, nothing marked, the page stays.
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("inexistente"));
    QTest::keyClick(find, Qt::Key_Return);
    // A highlight page of 0 means that nothing is marked; the mark on row 151 must not survive the
    // failed search.
    EXPECT_EQ(preview.viewer()->highlightPage(), 0);
    EXPECT_EQ(preview.viewer()->currentPage(), rowPage);
    EXPECT_EQ(status->text(), QStringLiteral("Texto não encontrado: \"inexistente\""));
    EXPECT_TRUE(errors.isEmpty());

    // The page box's keys still work after a search, and Esc still closes.
    QTest::keyClick(find, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(pageBox->hasFocus());
    QTest::keyClick(pageBox, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(preview.viewer()->currentPage(), 1);
    QTest::keyClick(pageBox, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

// Esc in the find box empties it and gives the keys back to the pages, a
// search or none; Esc in the zoom list does the same; only Esc on the pages
// closes the preview (a report of a thousand pages is not lost to a reflex).
TEST_F(PreviewWindow, EscapeLeavesTheFindBox)
{
    test::NumberedReport data(4);
    TCF_Preview7 preview;
    showPreview(preview, data);
    auto *find = preview.findChild<QLineEdit *>(QStringLiteral("edtLocalizar"));
    auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("AdrockComboBox1"));
    auto *pageBox = preview.findChild<ui::TNumEdit *>(QStringLiteral("NumEdit1"));
    ASSERT_TRUE(find && zoom && pageBox);
    struct Case {
        const char *name;
        const char *typed; // in the find box before Esc
        bool search;       // Enter before Esc
    } cases[] = {
        {"empty box", "", false},
        {"typed, not searched", "teste", false},
        {"after a search", "teste", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round relies on what the previous one left: an empty find box, no mark and page 1
        // showing. Otherwise the new text would be added to the old.
        QTest::keyClick(pageBox, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(find->hasFocus());
        QTest::keyClicks(find, QString::fromLatin1(c.typed));
        if (c.search) {
            QTest::keyClick(find, Qt::Key_Return);
            // The word is in every page heading, so the search finds it; this makes sure there is
            // a mark for Esc to remove.
            EXPECT_GT(preview.viewer()->highlightPage(), 0);
        }
        QTest::keyClick(find, Qt::Key_Escape);
        EXPECT_TRUE(preview.isVisible()) << "Esc in the find box closed the preview";
        EXPECT_TRUE(find->text().isEmpty());
        EXPECT_EQ(preview.viewer()->highlightPage(), 0);
        EXPECT_TRUE(pageBox->hasFocus());
        // The page box has the keys again.
        QTest::keyClick(pageBox, Qt::Key_End, Qt::ControlModifier);
        // The keys act on the pages, not only on the text in the box: Ctrl+End goes from page 1 to
        // page 4. The return to page 1 below lets the next round show the same move.
        EXPECT_EQ(preview.viewer()->currentPage(), 4);
        QTest::keyClick(pageBox, Qt::Key_Home, Qt::ControlModifier);
    }
    QTest::keyClick(pageBox, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(zoom->hasFocus());
    // In the zoom list Esc only hands the focus back. The page box must have it here, because the
    // next Esc is the one that closes the window.
    QTest::keyClick(zoom, Qt::Key_Escape);
    EXPECT_TRUE(preview.isVisible()) << "Esc in the zoom list closed the preview";
    EXPECT_TRUE(pageBox->hasFocus());

    QTest::keyClick(pageBox, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace r20::forms
