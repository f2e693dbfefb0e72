/*
 * Tests the window class that working windows derive from, together with its static helpers for
 * the provider flags of a data set. EnterForm fills the client area with real widgets, and its
 * fixture shows the form and waits until it is active, because the Enter and Esc tests send keys
 * and then look at focus or visibility. The flag tests open no window: threeFields builds a fresh
 * data set, a helper changes it in place, and the fields are compared with expected bit masks.
 */
#include "forms/base_form.h"

#include "core/error.h"
#include "db/dataset.h"
#include "forms_test_util.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace r20::forms {
namespace {

using test::FormsTest;

// A working window with two edits around a memo, and a grid.
class EnterForm : public TCF_Global_Form7 {
public:
    EnterForm()
    {
        // Qt's focus chain follows the order in which widgets are created, and first, memo, last,
        // grid is the order in which the Enter test expects to visit them.
        auto *layout = new QVBoxLayout(ClientPanel);
        first = new QLineEdit(ClientPanel);
        memo = new QPlainTextEdit(ClientPanel);
        last = new QLineEdit(ClientPanel);
        grid = new QTableView(ClientPanel);
        model.setRowCount(2);
        model.setColumnCount(3);
        // The view does not take ownership of its model, so the form holds it as a member.
        grid->setModel(&model);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(memo), static_cast<QWidget *>(last),
                           static_cast<QWidget *>(grid)})
            layout->addWidget(w);
    }
    QLineEdit *first;
    QPlainTextEdit *memo;
    QLineEdit *last;
    QTableView *grid;
    QStandardItemModel model;
};

class BaseFormTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form.show();
        form.activateWindow();
        // hasFocus() is true only inside the active window. If this assertion fails, gtest skips
        // the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    EnterForm form;
};

TEST_F(BaseFormTest, FrameOfTheWindow)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(form.size(), QSize(615, 335));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // not resizable
    auto *strip = form.findChild<QWidget *>(QStringLiteral("Panel_ToolBar"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 615, 37));
    EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(Qt::white));
    auto *bar = form.findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 5, 615, 30));
    auto *client = form.findChild<QWidget *>(QStringLiteral("ClientPanel"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->geometry().top(), 37);
}

TEST_F(BaseFormTest, EnterMovesToTheNextFieldAndInsertsNothing)
{
    form.first->setFocus();
    QTest::keyClicks(form.first, QStringLiteral("ab"));
    QTest::keyClick(form.first, Qt::Key_Return);
    EXPECT_TRUE(form.memo->hasFocus());
    EXPECT_EQ(form.first->text(), QStringLiteral("ab"));

    QTest::keyClicks(form.memo, QStringLiteral("12"));
    // A plain text edit turns Return into a line break, so the unchanged "12" below shows that the
    // key was taken before the memo could use it.
    QTest::keyClick(form.memo, Qt::Key_Return);
    EXPECT_TRUE(form.last->hasFocus()) << "Enter leaves a memo as well";
    EXPECT_EQ(form.memo->toPlainText(), QStringLiteral("12"));

    // The keypad sends Key_Enter, a different key code from Key_Return, so it needs its own check.
    QTest::keyClick(form.last, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(form.grid->hasFocus()) << "the keypad's Enter too";
}

TEST_F(BaseFormTest, EnterInAGridSelectsTheNextColumnWrappingAndTheGridStillGetsIt)
{
    struct Recorder : QObject {
        int enters = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return) ++enters;
            // Returning false lets the event go on to the grid, so counting does not alter what is
            // tested. Releases are not counted: two clicks give two enters.
            return false;
        }
    } recorder;
    form.grid->installEventFilter(&recorder);
    form.grid->setFocus();
    // The model has columns 0 to 2. From (1, 1) the first Return goes to (1, 2), and the second
    // wraps to (1, 0) in the same row.
    form.grid->setCurrentIndex(form.model.index(1, 1));
    QTest::keyClick(form.grid, Qt::Key_Return);
    EXPECT_EQ(form.grid->currentIndex(), form.model.index(1, 2));
    QTest::keyClick(form.grid, Qt::Key_Return);
    EXPECT_EQ(form.grid->currentIndex(), form.model.index(1, 0));
    EXPECT_TRUE(form.grid->hasFocus());
    EXPECT_EQ(recorder.enters, 2);
}

TEST_F(BaseFormTest, EscapeDoesNotCloseAWorkingWindow)
{
    form.first->setFocus();
    QTest::keyClick(form.first, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

db::DataSet threeFields()
{
    std::vector<db::Field> fields(3);
    fields[0].name = QStringLiteral("A");
    fields[1].name = QStringLiteral("B");
    fields[2].name = QStringLiteral("C");
    // C alone starts with Hidden, which shows whether a helper keeps that bit or replaces the
    // whole mask.
    fields[2].providerFlags = db::ProviderFlags(db::kDefaultProviderFlags | std::uint8_t(db::ProviderFlag::Hidden));
    for (auto &f : fields) f.required = true;
    return db::DataSet(std::move(fields), {});
}

constexpr auto U = std::uint8_t(db::ProviderFlag::InUpdate);
constexpr auto W = std::uint8_t(db::ProviderFlag::InWhere);
constexpr auto K = std::uint8_t(db::ProviderFlag::InKey);
constexpr auto H = std::uint8_t(db::ProviderFlag::Hidden);

TEST(ProviderFlags, SetFlagKey)
{
    struct Case {
        const char *name;
        QStringList keys;
        db::ProviderFlags a, b, c;
    };
    // Listed fields end with InUpdate, InWhere and InKey, the others without InWhere and InKey. C
    // keeps Hidden throughout. In the second case "a" does not match field A, so only B becomes a
    // key.
    const Case cases[] = {
        {"keys A and B", {"A", "B"}, U | W | K, U | W | K, U | H},
        {"names compared with their case", {"a", "B"}, U, U | W | K, U | H},
        {"no keys", {}, U, U, U | H},
    };
    for (const Case &c : cases) {
        db::DataSet ds = threeFields();
        TCF_Global_Form7::SetFlagKey(ds, c.keys);
        EXPECT_EQ(ds.field(0).providerFlags, c.a) << c.name;
        EXPECT_EQ(ds.field(1).providerFlags, c.b) << c.name;
        EXPECT_EQ(ds.field(2).providerFlags, c.c) << c.name;
    }
}

TEST(ProviderFlags, SetFlagField)
{
    db::DataSet ds = threeFields();
    // An empty list of names touches no field: all three stay required and keep InWhere.
    TCF_Global_Form7::SetFlagField(ds, {}, db::ProviderFlags(K));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ds.field(i).required) << i;
        EXPECT_EQ(ds.field(i).providerFlags & W, W) << i;
    }

    // The order of the names does not matter. Listed fields get exactly the given mask, so C loses
    // Hidden, and they stop being required; B is left as it was.
    TCF_Global_Form7::SetFlagField(ds, {QStringLiteral("C"), QStringLiteral("A")}, db::ProviderFlags(K));
    EXPECT_EQ(ds.field(0).providerFlags, K);
    EXPECT_FALSE(ds.field(0).required);
    EXPECT_EQ(ds.field(1).providerFlags, db::kDefaultProviderFlags);
    EXPECT_TRUE(ds.field(1).required);
    EXPECT_EQ(ds.field(2).providerFlags, K);
    EXPECT_FALSE(ds.field(2).required);

    // A name that no field has raises an error instead of being passed over.
    EXPECT_THROW(TCF_Global_Form7::SetFlagField(ds, {QStringLiteral("X")}, 0), r20::Error);
}

} // namespace
} // namespace r20::forms
