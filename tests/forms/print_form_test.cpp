/*
 * Drives TCF_Print_Form7 through its buttons, shortcuts and modal windows and checks what reaches
 * the command handler. ReportWindow overrides B_VisualizaClick to record the sender and the state
 * of BotaoClicado(), then runs the body a test has put in command. The fixture shows and activates
 * one such window for each test, since focus and shortcuts depend on an active window. Tests that
 * open a modal window register a whenModal callback first, because the call that opens it returns
 * only after that callback has closed it.
 */
#include "forms/print_form.h"

#include "core/error.h"
#include "engine_view/viewer.h"
#include "forms/preview_window.h"
#include "forms_test_util.h"
#include "ui/num_edit.h"

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace r20::forms {
namespace {

using test::FormsTest;
using test::whenModal;

// A report window in miniature: both buttons bound to its B_VisualizaClick, a
// filter field before them, and a command whose body each test chooses.
class ReportWindow : public TCF_Print_Form7 {
public:
    // With bindImprime false, B_Imprime is left without a handler, while B_Visualiza still reaches
    // the override through the base class.
    explicit ReportWindow(bool bindImprime = true)
    {
        setWindowTitle(QStringLiteral("R99 - Teste"));
        auto *layout = new QVBoxLayout(ClientPanel);
        filter = new QLineEdit(ClientPanel);
        layout->addWidget(filter);
        // The lambda passes its sender on, so one handler serves two buttons and the recorded
        // sender tells them apart.
        if (bindImprime) bindClick(B_Imprime, [this](QObject *sender) { B_VisualizaClick(sender); });
    }

    void B_VisualizaClick(QObject *Sender) override
    {
        // The base handler runs first; if it threw, nothing would be recorded and command would
        // not run.
        TCF_Print_Form7::B_VisualizaClick(Sender);
        senders.push_back(Sender);
        // Sampled inside the handler, because the flag is down again by the time click() returns
        // to the test.
        guardDuringCommand = BotaoClicado();
        // Calling an empty std::function throws std::bad_function_call, so a test that only counts
        // senders can leave command unset.
        if (command) command();
    }

    QToolButton *visualiza() const { return B_Visualiza; }
    QToolButton *imprime() const { return B_Imprime; }
    QToolButton *sair() const { return B_Sair; }

    QLineEdit *filter;
    QList<QObject *> senders;
    bool guardDuringCommand = false;
    std::function<void()> command;
};

class PrintFormTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        window.show();
        window.activateWindow();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends keys to a
        // window that never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ReportWindow window;
};

TEST_F(PrintFormTest, CommandsCaptionsHintsAndMenuTwins)
{
    struct Case {
        const char *button, *caption, *hint, *menuItem, *shortcut;
    };
    const Case cases[] = {
        {"B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo", "Visualiza1", "Ctrl+I"},
        {"B_Imprime", "&Imprime", "Imprimir o relatório", "Imprime1", "Ctrl+P"},
        {"B_Sair", "&Sair", "Fechar a janela", "Sair1", "Ctrl+F4"},
    };
    // Starts below zero so that a first button placed at x = 0 still passes the strict comparison.
    int left = -1;
    for (const Case &c : cases) {
        auto *b = window.findChild<QToolButton *>(QLatin1String(c.button));
        ASSERT_NE(b, nullptr) << c.button;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.button;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.button;
        EXPECT_EQ(b->size(), QSize(65, 26)) << c.button;
        EXPECT_TRUE(b->autoRaise()) << c.button;
        EXPECT_TRUE(b->font().bold()) << c.button;
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(0, 0, 128)) << c.button;
        EXPECT_GT(b->x(), left) << c.button << " is placed after the previous one";
        left = b->x();
        auto *item = window.findChild<QAction *>(QLatin1String(c.menuItem));
        ASSERT_NE(item, nullptr) << c.menuItem;
        EXPECT_EQ(item->text(), QString::fromUtf8(c.caption)) << c.menuItem;
        EXPECT_EQ(item->shortcut(), QKeySequence(QLatin1String(c.shortcut))) << c.menuItem;
    }
    // One action more than the three twins checked in the loop.
    EXPECT_EQ(window.findChild<QMenu *>(QStringLiteral("Print_PopupMenu"))->actions().size(), 4);
    // With this policy Qt hands a context menu request to the widget's contextMenuEvent() instead
    // of building a menu from its actions.
    EXPECT_EQ(window.contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(PrintFormTest, BaseWindowDefaults)
{
    // Never shown, so the size and flags are those the constructor leaves behind.
    TCF_Print_Form7 plain;
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(plain.size(), QSize(481, 199));
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(plain.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(plain.BotaoClicado());
}

// Each way of asking for a command reaches the handler with the button as sender.
TEST_F(PrintFormTest, ButtonsAndShortcutsRunTheBoundHandlerWithTheButtonAsSender)
{
    struct Case {
        const char *name;
        std::function<void()> ask;
        QToolButton *expected;
    };
    // The two shortcuts are sent to the filter field, not to a button, so they must work while a
    // child field has the focus.
    const Case cases[] = {
        {"Visualiza clicked", [&] { QTest::mouseClick(window.visualiza(), Qt::LeftButton); }, window.visualiza()},
        {"Imprime clicked", [&] { QTest::mouseClick(window.imprime(), Qt::LeftButton); }, window.imprime()},
        {"Ctrl+I", [&] { QTest::keyClick(window.filter, Qt::Key_I, Qt::ControlModifier); }, window.visualiza()},
        {"Ctrl+P", [&] { QTest::keyClick(window.filter, Qt::Key_P, Qt::ControlModifier); }, window.imprime()},
    };
    for (const Case &c : cases) {
        // Without this the count of one below would include the senders of earlier cases.
        window.senders.clear();
        // Running a command takes the focus out of the field, so it is given back before each
        // case.
        window.filter->setFocus();
        c.ask();
        ASSERT_EQ(window.senders.size(), 1) << c.name;
        EXPECT_EQ(window.senders.front(), c.expected) << c.name;
        EXPECT_TRUE(window.guardDuringCommand) << c.name;
        EXPECT_FALSE(window.BotaoClicado()) << c.name;
    }
}

TEST_F(PrintFormTest, ImprimeWithoutAHandlerOfItsOwnDoesNothing)
{
    ReportWindow unbound(false);
    unbound.imprime()->click();
    EXPECT_TRUE(unbound.senders.isEmpty());
    EXPECT_FALSE(unbound.BotaoClicado());
    // Shows that only B_Imprime lacks a handler: this click is recorded, the one before was not.
    unbound.visualiza()->click();
    EXPECT_EQ(unbound.senders.size(), 1);
}

TEST_F(PrintFormTest, SairAndCtrlF4CloseTheWindow)
{
    window.sair()->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.activateWindow();
    // Qt matches a window shortcut only in the active window, so the reopened window must be
    // active before Ctrl+F4 is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.filter->setFocus();
    QTest::keyClick(window.filter, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

// A second command that arrives while the first shows a modal window is ignored;
// once the first has ended, the next one runs.
TEST_F(PrintFormTest, SecondCommandWhileOneRunsIsIgnoredSilently)
{
    int laterCommands = 0;
    window.command = [&] {
        // The sender is recorded before command runs, so the first call sees a size of 1 and opens
        // the dialog; a later call sees 2 or more and is only counted.
        if (window.senders.size() > 1) {
            ++laterCommands;
            return;
        }
        QDialog modal(&window);
        // Must be registered before exec(), which blocks until the callback accepts the dialog.
        whenModal([&] {
            window.visualiza()->click();
            window.imprime()->click();
            modal.accept();
        });
        modal.exec();
    };
    window.visualiza()->click();
    // Had the two clicks made under the dialog come through, the size would be 3.
    EXPECT_EQ(window.senders.size(), 1);
    EXPECT_EQ(laterCommands, 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(window.BotaoClicado());

    window.visualiza()->click();
    EXPECT_EQ(window.senders.size(), 2);
    EXPECT_EQ(laterCommands, 1);
}

// Both ways of failing leave the handler by an exception. DbError must show its second argument,
// the full message, and Abort must show nothing.
TEST_F(PrintFormTest, AfterAFailedCommandTheGuardIsResetAndTheErrorReachesTheErrorBox)
{
    struct Case {
        const char *name;
        std::function<void()> fail;
        QStringList shown;
    };
    const Case cases[] = {
        {"error", [] { throw DbError(QStringLiteral("ORA-00942"), QStringLiteral("ORA-00942: a tabela ou view não existe")); },
         {QStringLiteral("ORA-00942: a tabela ou view não existe")}},
        {"abort", [] { throw Abort(); }, {}},
    };
    for (const Case &c : cases) {
        errors.clear();
        window.senders.clear();
        window.command = c.fail;
        window.visualiza()->click();
        EXPECT_EQ(errors, c.shown) << c.name;
        EXPECT_FALSE(window.BotaoClicado()) << c.name;
        // The second click only records its sender. The failed command was recorded before it
        // threw, so the two together make 2.
        window.command = nullptr;
        window.imprime()->click();
        EXPECT_EQ(window.senders.size(), 2) << c.name << ": the next command runs";
    }
}

TEST_F(PrintFormTest, TheFocusedFieldsExitRunsBeforeTheCommand)
{
    QStringList order;
    QObject::connect(window.filter, &QLineEdit::editingFinished, &window, [&] { order << QStringLiteral("exit"); });
    window.command = [&] { order << QStringLiteral("command"); };
    window.filter->setFocus();
    QTest::keyClicks(window.filter, QStringLiteral("12"));
    // click() does not move the focus to the button, so the field's exit has to come from the
    // command's own path.
    window.visualiza()->click();
    EXPECT_EQ(order, (QStringList{QStringLiteral("exit"), QStringLiteral("command")}));
    EXPECT_EQ(window.focusWidget(), nullptr);
}

TEST_F(PrintFormTest, AFieldThatRefusesToLetGoStopsTheCommand)
{
    auto *product = new ui::TNumEdit(window.filter->parentWidget());
    window.filter->parentWidget()->layout()->addWidget(product);
    // 150 is above the maximum of 100 and setValue() still takes it; the refusal comes when the
    // field is asked to give up the focus. The later 50 is within the limit and lets the command
    // run.
    product->setMaxValue(100);
    product->setValue(150);
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden field cannot take the focus.
    product->show();
    product->setFocus();
    ASSERT_TRUE(product->hasFocus());
    window.visualiza()->click();
    EXPECT_TRUE(window.senders.isEmpty());
    EXPECT_TRUE(product->hasFocus());
    EXPECT_FALSE(window.BotaoClicado());

    product->setValue(50);
    window.visualiza()->click();
    EXPECT_EQ(window.senders.size(), 1);
}

TEST_F(PrintFormTest, PreviewShowsTheReportModallyAndReleasesTheWindow)
{
    test::NumberedReport data(3);
    // A QPointer turns null when its object is destroyed, which lets the test observe the release
    // without touching a deleted window.
    QPointer<TCF_Preview7> shown;
    whenModal([&] {
        shown = qobject_cast<TCF_Preview7 *>(QApplication::activeModalWidget());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Visualização"));
        // The first page is reached through the event loop, so the test waits for it instead of
        // reading it at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown->viewer()->currentPage() == 1; }));
        EXPECT_EQ(shown->viewer()->report(), &data.report);
        shown->close();
    });
    window.Preview(&window, &data.report);
    ASSERT_TRUE(shown);
    // The preview still exists after Preview() returns, and control has not gone back to an event
    // loop, so the pending deferred deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown) << "released once the event has been handled";
}

TEST_F(PrintFormTest, ConfiguraOpensThePrintDialogWithPageRanges)
{
    // If the callback never ran, its expectations would be skipped without a failure; this flag
    // turns that into one.
    bool seen = false;
    whenModal([&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        dialog->reject();
    });
    window.B_ConfiguraClick();
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace r20::forms
