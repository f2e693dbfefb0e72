// The numeric edit as a widget, driven with QTest.
#include "ui/num_edit.h"

#include "core/format_settings.h"
#include "app.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using r20::ui::TNumEdit;

using r20::test::app;

// Catches the key presses the edit gets, before its own handling.
class KeyDownRecorder : public QObject {
public:
    QList<int> keys;
    // Returning false lets the event continue to the edit, so recording does not change what the
    // test observes.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent *>(e)->key());
        return false;
    }
};

// A window with the edit and a plain field after it in tab order.
class NumEditWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // The format settings are global to the process, so they are saved before being replaced
        // and restored in TearDown. The expected texts in these tests rely on comma decimals and
        // full-stop grouping, whatever the machine's locale.
        savedFormat = r20::FormatSettings::current();
        r20::FormatSettings ptBR;
        ptBR.decimalSeparator = QLatin1Char(',');
        ptBR.thousandSeparator = QLatin1Char('.');
        r20::FormatSettings::setCurrent(ptBR);

        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The window owns both fields through Qt's parent relation; edit and other are plain
        // pointers that are valid until TearDown resets the window.
        edit = new TNumEdit(window.get());
        edit->setObjectName(QStringLiteral("edtNumero"));
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->resize(300, 100);
        window->show();
        window->activateWindow();
        // Keyboard focus is given to widgets of the active window, so without this wait the focus
        // checks would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Each test starts with the focus outside the edit, which makes focusEdit() a real entry.
        other->setFocus(Qt::TabFocusReason);
    }
    void TearDown() override
    {
        // The widgets go first, while the format they were created under is still current.
        window.reset();
        r20::FormatSettings::setCurrent(savedFormat);
    }

    void focusEdit() { edit->setFocus(Qt::TabFocusReason); }
    void tabAway() { QTest::keyClick(edit, Qt::Key_Tab); }

    r20::FormatSettings savedFormat;
    std::unique_ptr<QWidget> window;
    TNumEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(NumEditWidget, NewControlDefaults)
{
    // Minimum and maximum both 0 mean that no range is checked, so a new control accepts any value
    // on exit.
    EXPECT_EQ(edit->Decimals(), 2);
    EXPECT_EQ(edit->Alignment(), Qt::AlignRight);
    EXPECT_TRUE(edit->ShowSeparator());
    EXPECT_EQ(edit->Value(), 0);
    EXPECT_EQ(edit->MinValue(), 0);
    EXPECT_EQ(edit->MaxValue(), 0);
}

TEST_F(NumEditWidget, TypingFollowsTheKeyRulesAndBeepsOnTheRefusedDigit)
{
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    focusEdit();
    // Entry has selected the whole text, so the first digit replaces it. The full stop comes out
    // as a comma, and the 6 is the third decimal that beeps.
    QTest::keyClicks(edit, QStringLiteral("123.456"));
    EXPECT_EQ(edit->text(), QStringLiteral("123,45"));
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_DOUBLE_EQ(edit->Value(), 123.45);
}

TEST_F(NumEditWidget, MinusTogglesTheSignAndKeepsTheCaretAmongTheDigits)
{
    edit->setDecimals(0);
    edit->setValue(150);
    focusEdit();
    // Set after the focus has arrived, because entry selects all; minus over a full selection
    // would replace the text instead of toggling the sign. The caret then moves with the digits,
    // from 2 to 3 and back.
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), QStringLiteral("-150"));
    EXPECT_EQ(edit->cursorPosition(), 3);
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), QStringLiteral("150"));
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(NumEditWidget, EnterReachesKeyDownFirstAndIsThenRefused)
{
    KeyDownRecorder recorder;
    // An event filter sees the press before the edit's own handler, so the key is recorded even
    // though the edit then refuses it.
    edit->installEventFilter(&recorder);
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    edit->setValue(7);
    focusEdit();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(recorder.keys, QList<int>{Qt::Key_Return});
    EXPECT_EQ(beeps.count(), 1);
    // The whole text was selected when Enter arrived, so this also shows that a refused key does
    // not replace the selection.
    EXPECT_EQ(edit->text(), QStringLiteral("7,00"));
}

TEST_F(NumEditWidget, ValueIsRoundedToDecimalsOnWriteAndWhenDecimalsChange)
{
    // Rounding changes the stored value, not just the display: 1.236 reads back as 1.24 with two
    // decimals.
    edit->setValue(1.236);
    EXPECT_DOUBLE_EQ(edit->Value(), 1.24);
    EXPECT_EQ(edit->text(), QStringLiteral("1,24"));

    edit->setDecimals(3);
    edit->setValue(1.236);
    EXPECT_EQ(edit->text(), QStringLiteral("1,236"));
    // Lowering the decimals rounds the existing value again, from 1.236 to 1.24, without a new
    // setValue.
    edit->setDecimals(2);
    EXPECT_DOUBLE_EQ(edit->Value(), 1.24);

    // Rounds to zero, and the text must not keep the minus sign as "-0,00".
    edit->setValue(-0.001);
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
}

TEST_F(NumEditWidget, TextEqualToTheComponentNameReadsZero)
{
    edit->setText(QStringLiteral("edtNumero"));
    EXPECT_EQ(edit->Value(), 0);
    edit->setText(QString());
    EXPECT_EQ(edit->Value(), 0);
}

// paintedText() is what the unfocused edit draws, while text() holds the editable form. Grouping
// belongs to the drawing alone, so the user never has to edit around the full stops.
TEST_F(NumEditWidget, PaintedWithSeparatorsUnfocusedAndPlainWhenFocused)
{
    edit->setValue(1234567.5);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->paintedText(), QStringLiteral("1.234.567,50"));
    edit->setShowSeparator(false);
    EXPECT_EQ(edit->paintedText(), QStringLiteral("1234567,50"));
    edit->setShowSeparator(true);
    focusEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("1234567,50"));

    // What reaches the screen differs too: the unfocused picture is not the edit's own.
    const QImage focused = edit->grab().toImage();
    // The first picture has to be taken before this line moves the focus away.
    other->setFocus(Qt::TabFocusReason);
    const QImage unfocused = edit->grab().toImage();
    EXPECT_NE(focused, unfocused);
}

// Where the unfocused painting puts its ink, and in which colour.
TEST_F(NumEditWidget, UnfocusedPaintingFollowsAlignmentAndGreysWhenDisabled)
{
    // Text is red when enabled and blue when disabled, so the scan below can tell from the pixels
    // which palette group was used. Active and Inactive get the same red, so the result does not
    // hang on the window's activation.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Active, QPalette::Text, Qt::red);
    pal.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
    pal.setColor(QPalette::Disabled, QPalette::Text, Qt::blue);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    edit->setPalette(pal);
    edit->setFixedWidth(240);
    // Drawn as the short "1,00" in a box 240 wide, which leaves enough empty space to tell the
    // three alignments apart.
    edit->setValue(1);
    struct Case {
        const char *name;
        Qt::Alignment alignment;
        bool enabled;
        // For the right-aligned case at a picture width of 240, 70 percent means that no ink may
        // start before x = 168.
        int inkFrom, inkTo; // where the ink must lie, in percent of the width
        QColor ink;
    };
    const Case cases[] = {
        {"left", Qt::AlignLeft, true, 0, 30, Qt::red},
        {"right", Qt::AlignRight, true, 70, 100, Qt::red},
        {"centre", Qt::AlignHCenter, true, 35, 65, Qt::red},
        {"disabled", Qt::AlignRight, false, 70, 100, Qt::blue},
    };
    for (const Case &c : cases) {
        edit->setAlignment(c.alignment);
        edit->setEnabled(c.enabled);
        const QImage img = edit->grab().toImage();
        // Start values outside the picture: the first ink pixel replaces both, and right stays at
        // -1 if there is none.
        int left = img.width(), right = -1;
        // The outer three pixels are left out so that the frame is not taken for text.
        for (int y = 3; y < img.height() - 3; ++y) {
            for (int x = 3; x < img.width() - 3; ++x) {
                const QColor px = img.pixelColor(x, y);
                // Thresholds instead of exact colours, because smoothed glyph edges blend with the
                // white background.
                const bool ink = c.ink == QColor(Qt::red) ? px.red() > 200 && px.blue() < 80 && px.green() < 80
                                                          : px.blue() > 200 && px.red() < 80 && px.green() < 80;
                if (ink) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // Checked before the percentages, which mean nothing when no ink was found.
        ASSERT_GE(right, 0) << c.name << ": no ink of the expected colour";
        EXPECT_GE(left * 100 / img.width(), c.inkFrom) << c.name;
        EXPECT_LE(right * 100 / img.width(), c.inkTo) << c.name;
    }
}

TEST_F(NumEditWidget, FocusEntryNormalisesTheTextAndSelectsAll)
{
    QSignalSpy entered(edit, &TNumEdit::entered);
    // setText does not go through the key rules. On entry the full stop is skipped as grouping and
    // the x dropped, which reads as 12.3 and is written back as "12,30".
    edit->setText(QStringLiteral("1.2,3x")); // as a paste could leave it
    focusEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("12,30"));
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(entered.count(), 1);
}

TEST_F(NumEditWidget, AnotherWindowComingAndGoingIsNeitherExitNorEntry)
{
    edit->setMaxValue(100);
    edit->setValue(150); // out of range: a real exit would be refused
    focusEdit();
    // The spies are created after focusEdit(), so the real entry is not counted and all three must
    // stay at 0.
    QSignalSpy entered(edit, &TNumEdit::entered);
    QSignalSpy exited(edit, &TNumEdit::exited);
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    {
        // Lives in its own block so that it is destroyed before the main window is activated
        // again. The edit loses keyboard focus meanwhile, but remains the field its window returns
        // to.
        QWidget popupWindow;
        popupWindow.show();
        popupWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&popupWindow));
        EXPECT_FALSE(edit->hasFocus());
    }
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(exited.count(), 0);
    EXPECT_EQ(beeps.count(), 0);
}

TEST_F(NumEditWidget, PasteIsNotFiltered)
{
    // The pasted letter stays in the text, and Value() reads past it to 9. The text is normalised
    // to "9,00" by leaving the edit and entering it again.
    QApplication::clipboard()->setText(QStringLiteral("a9"));
    focusEdit();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("a9"));
    EXPECT_DOUBLE_EQ(edit->Value(), 9);
    tabAway();
    focusEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("9,00"));
}

TEST_F(NumEditWidget, ClickSelectsAllOnlyWhenItBringsTheFocus)
{
    edit->setValue(12345);
    // The first click brings the focus and selects everything instead of placing a caret. The
    // second finds the edit already focused and acts as an ordinary click, which clears the
    // selection.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12345,00"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(NumEditWidget, RangeCheckOnExit)
{
    struct Case {
        const char *name;
        double min, max, value;
        bool passes;
    };
    // Both ends belong to the range. The check is off when both limits are 0, so 150 passes there;
    // with 5 and 0 the check is on and even 5 fails, as it lies above the maximum.
    const Case cases[] = {
        {"above the range", 0, 100, 150, false},
        {"below the range", 0, 100, -1, false},
        {"lower end", 0, 100, 0, true},
        {"upper end", 0, 100, 100, true},
        {"no range", 0, 0, 150, true},
        {"empty range", 5, 0, 5, false},
    };
    for (const Case &c : cases) {
        other->setFocus(Qt::TabFocusReason);
        edit->setMinValue(c.min);
        edit->setMaxValue(c.max);
        edit->setValue(c.value);
        focusEdit();
        // Drops the selection made on entry, so a full selection found after the refused exit was
        // made by the refusal.
        edit->setCursorPosition(0);
        // Created anew for each case, after the entry, so the counts cover this one attempt to
        // leave.
        QSignalSpy exited(edit, &TNumEdit::exited);
        QSignalSpy beeps(edit, &TNumEdit::beeped);
        tabAway();
        EXPECT_EQ(other->hasFocus(), c.passes) << c.name;
        EXPECT_EQ(edit->hasFocus(), !c.passes) << c.name;
        EXPECT_EQ(exited.count(), c.passes ? 1 : 0) << c.name;
        EXPECT_EQ(beeps.count(), c.passes ? 0 : 1) << c.name;
        if (!c.passes) {
            EXPECT_EQ(edit->selectedText(), edit->text()) << c.name;
        }
    }
}

TEST_F(NumEditWidget, OutOfRangeHandlerReplacesTheBeep)
{
    edit->setMaxValue(100);
    edit->setValue(150);
    QList<QObject *> senders;
    // A connected handler takes the place of the beep but does not change the decision: the exit
    // is still refused and the focus stays. The signal carries the edit itself as sender.
    QObject::connect(edit, &TNumEdit::OnOutOfRange, edit, [&](QObject *sender) { senders.push_back(sender); });
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    focusEdit();
    tabAway();
    EXPECT_EQ(senders, QList<QObject *>{edit});
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_TRUE(edit->hasFocus());
    // Fixing the value lets the focus go.
    QTest::keyClicks(edit, QStringLiteral("99"));
    tabAway();
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(NumEditWidget, TextNeverGrowsBeyondTheBox)
{
    edit->setDecimals(0);
    edit->setFixedWidth(40);
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    focusEdit();
    // More digits than a box 40 wide can show. The number that fits depends on the font, so the
    // checks below avoid a fixed count.
    QTest::keyClicks(edit, QStringLiteral("12345678901234567890"));
    EXPECT_LT(edit->text().size(), 20);
    EXPECT_GT(edit->text().size(), 0);
    // Each of the 20 keys is either accepted or beeps once: if 4 digits fit, 16 beeps are
    // expected.
    EXPECT_EQ(beeps.count(), 20 - edit->text().size());
}

TEST_F(NumEditWidget, WindowShortcutsWinOverTheEditsChords)
{
    auto *zoom = new QAction(window.get());
    // A line edit normally claims Ctrl+Z for undo before shortcuts are considered. The action
    // fires just when the edit leaves the chord to its window.
    zoom->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    window->addAction(zoom);
    QSignalSpy triggered(zoom, &QAction::triggered);
    focusEdit();
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(NumEditWidget, AlignmentChangeSelectsAllWhenFocused)
{
    focusEdit();
    // Removes the selection made on entry, so the one checked below must come from setAlignment.
    edit->setCursorPosition(1);
    edit->setAlignment(Qt::AlignHCenter);
    EXPECT_EQ(edit->Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(edit->selectedText(), edit->text());
}

} // namespace
