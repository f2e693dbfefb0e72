/*
 * Tests runGuarded, which runs a callable, turns what it throws into an error box and returns
 * whether the callable completed. The fixture swaps the box for a handler that records message and
 * parent, so the first two tests run without a window waiting for a click. The last test removes
 * that handler and closes the real box from a timer.
 */
#include "ui/error_box.h"

#include "core/error.h"
#include "app.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using r20::test::app;

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before a test creates a QWidget.
        app();
        // The handler captures this fixture, so it must not stay installed after the test;
        // TearDown puts back the one returned here.
        previous = r20::ui::setErrorBoxHandler([this](QWidget *parent, const QString &message) {
            shown.push_back(message);
            parents.push_back(parent);
        });
    }
    void TearDown() override { r20::ui::setErrorBoxHandler(previous); }

    QStringList shown;
    QList<QWidget *> parents;
    r20::ui::ErrorBoxHandler previous;
};

TEST_F(ErrorBoxTest, ShowsTheMessageOfEveryKindOfErrorAndNothingForAbort)
{
    // An empty shown text stands for no box, which separates Abort from the other exceptions: both
    // make runGuarded return false, but Abort stays silent.
    struct Case {
        const char *name;
        std::function<void()> body;
        bool completes;
        QString shown; // empty: no box
    };
    const Case cases[] = {
        {"no error", [] {}, true, {}},
        {"Abort", [] { throw r20::Abort(); }, false, {}},
        {"Error", [] { throw r20::Error(QStringLiteral("Data inválida")); }, false, QStringLiteral("Data inválida")},
        {"DbError", [] { throw r20::DbError(QStringLiteral("ORA-01476"), QStringLiteral("ORA-01476: o divisor é zero")); },
         false, QStringLiteral("ORA-01476: o divisor é zero")},
        {"std::exception", [] { throw std::runtime_error("disk full"); }, false, QStringLiteral("disk full")},
        {"foreign object", [] { throw 42; }, false, QStringLiteral("Erro desconhecido.")},
    };
    for (const Case &c : cases) {
        // Only shown is emptied between cases; parents keeps growing, which is why the check below
        // looks at its last entry.
        shown.clear();
        QWidget owner;
        const bool completed = r20::ui::runGuarded(&owner, c.body);
        EXPECT_EQ(completed, c.completes) << c.name;
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.name;
        } else {
            // An ASSERT, since front() on an empty list is not allowed.
            ASSERT_EQ(shown.size(), 1) << c.name;
            EXPECT_EQ(shown.front(), c.shown) << c.name;
            EXPECT_EQ(parents.back(), &owner) << c.name;
        }
    }
}

TEST_F(ErrorBoxTest, NestedGuardsShowTheErrorOnceAtTheInnermostLevel)
{
    int after = 0;
    // The inner guard consumes the exception, so the outer body goes on to the increment and
    // counts as completed. One recorded message shows that the outer guard did not report it
    // again.
    const bool outer = r20::ui::runGuarded(nullptr, [&] {
        r20::ui::runGuarded(nullptr, [] { throw r20::Error(QStringLiteral("inner")); });
        ++after;
    });
    EXPECT_TRUE(outer);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("inner")});
}

// Without a replacement the real message box appears, modal, over the caller's window,
// titled with the report's title.
TEST_F(ErrorBoxTest, DefaultBoxIsAModalCriticalMessageOverTheCallersWindow)
{
    // An empty handler selects the built-in box. TearDown still restores the handler saved in
    // SetUp.
    r20::ui::setErrorBoxHandler({});
    QWidget window;
    window.show();
    QString text, title;
    QWidget *boxParent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Queued before runGuarded, because the modal box blocks there; the timer fires inside the
    // box's own event loop. The box is read before accept() ends that loop, and the results are
    // checked after runGuarded has returned.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        boxParent = box->parentWidget();
        box->accept();
    });
    EXPECT_FALSE(r20::ui::runGuarded(&window, [] { throw r20::Error(QStringLiteral("Sem conexão")); }));
    EXPECT_EQ(text, QStringLiteral("Sem conexão"));
    // The report's title, not the program's name.
    EXPECT_EQ(title, QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(boxParent, &window);
}

} // namespace
