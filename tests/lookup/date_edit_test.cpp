// The masked date edit driven with real key presses, offscreen.
#include "lookup/date_edit.h"
#include "app.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using r20::lookup::MaskedDateEdit;

using r20::test::app;

// A window with a field before and one after the date, so that Tab can leave it.
class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called first because Qt requires the application object to exist before any widget is
        // created.
        app();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Tab follows the order in which the widgets are created, so before, date and after must
        // be made in this order.
        before = new QLineEdit(window.get());
        date = new MaskedDateEdit(window.get());
        after = new QLineEdit(window.get());
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
        date->setDate(QDate(2024, 3, 15));
        window->show();
        QApplication::setActiveWindow(window.get());
        // Real key presses go to the focus widget, and there is none until the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Keys as the user types them: digits, and in brackets [all] [home] [end]
    // [left] [right] [bs] [del] [up] [down] [tab] [enter]; each goes to the
    // widget that has the focus.
    static void type(const QString &keys)
    {
        static const std::pair<const char *, std::pair<Qt::Key, Qt::KeyboardModifiers>> named[] = {
            {"all", {Qt::Key_A, Qt::ControlModifier}}, {"home", {Qt::Key_Home, {}}}, {"end", {Qt::Key_End, {}}},
            {"left", {Qt::Key_Left, {}}},   {"right", {Qt::Key_Right, {}}}, {"bs", {Qt::Key_Backspace, {}}},
            {"del", {Qt::Key_Delete, {}}},  {"up", {Qt::Key_Up, {}}},       {"down", {Qt::Key_Down, {}}},
            {"tab", {Qt::Key_Tab, {}}},     {"enter", {Qt::Key_Return, {}}},
        };
        for (int i = 0; i < keys.size(); ++i) {
            // Looked up again for each key, because [tab] may have moved the focus.
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr) << "no focus before key " << i;
            if (keys.at(i) == u'[') {
                const int end = keys.indexOf(u']', i);
                // For "[end][bs]" the first bracket is at 0 and its partner at 4, so three
                // characters from 1 give "end".
                const QString name = keys.mid(i + 1, end - i - 1);
                bool found = false;
                for (const auto &[n, key] : named)
                    if (name == QLatin1String(n)) {
                        QTest::keyClick(target, key.first, key.second);
                        found = true;
                    }
                // An unknown name fails here instead of being skipped; the assertion leaves only
                // this function, not the calling test.
                ASSERT_TRUE(found) << name.toStdString();
                // Stops on the closing bracket; the loop's own step then moves past it.
                i = end;
            } else {
                QTest::keyClicks(target, keys.mid(i, 1));
            }
        }
    }

    // Owns the window, and through Qt's parent link the three fields below, which are plain
    // pointers for that reason.
    std::unique_ptr<QWidget> window;
    QLineEdit *before = nullptr;
    MaskedDateEdit *date = nullptr;
    QLineEdit *after = nullptr;
};

TEST_F(DateEditTest, KeySequencesGiveDates)
{
    // A refusal brings back the last valid date, which need not be the one the field held on
    // entry. In "10022026[home]3[tab]" the first eight digits make 10/02/2026, the 3 turns the
    // text into 30/02/2026, and leaving the field restores 10/02/2026 with one beep.
    struct Case {
        const char *name;
        const char *keys; // typed after Tab has entered the field (all its text selected)
        QDate date;       // date() afterwards
        const char *text; // what the field shows afterwards
        int refused;      // beeps
    } cases[] = {
        {"digits fill the mask from the left", "10122026", {2026, 12, 10}, "10/12/2026", 0},
        {"the date follows the text before the field is left", "01012025", {2025, 1, 1}, "01/01/2025", 0},
        {"a selection is replaced by what is typed", "[home]9[all]28022023", {2023, 2, 28}, "28/02/2023", 0},
        {"Home, then one digit over the day", "[home]2[tab]", {2024, 3, 25}, "25/03/2024", 0},
        {"Delete blanks the digit under the cursor", "[home][del]2[tab]", {2024, 3, 25}, "25/03/2024", 0},
        {"Backspace blanks the year, digits fill it again", "[end][bs][bs][bs][bs]2025[tab]", {2025, 3, 15}, "15/03/2025", 0},
        {"the leap day of a leap year", "29022024[tab]", {2024, 2, 29}, "29/02/2024", 0},
        {"31 February is refused, the last valid date kept", "31022026[tab]", {2024, 3, 15}, "15/03/2024", 1},
        {"29 February of a common year is refused", "29022025[enter]", {2024, 3, 15}, "15/03/2024", 1},
        {"month 14 is refused, not read as 04", "15142024[tab]", {2024, 3, 15}, "15/03/2024", 1},
        {"day 00 is refused", "00032024[tab]", {2024, 3, 15}, "15/03/2024", 1},
        {"an incomplete date is refused when the field is left", "1012[tab]", {2024, 3, 15}, "15/03/2024", 1},
        {"a blanked field is refused", "[del][tab]", {2024, 3, 15}, "15/03/2024", 1},
        {"letters are not taken", "1x0y122026", {2026, 12, 10}, "10/12/2026", 0},
        {"a valid date typed, then broken by one digit: it comes back", "10022026[home]3[tab]", {2026, 2, 10}, "10/02/2026", 1},
        {"Up steps the day under the cursor", "[home][up]", {2024, 3, 16}, "16/03/2024", 0},
        {"Down steps the month under the cursor", "[home][right][right][right][down]", {2024, 2, 15}, "15/02/2024", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one field, so date and focus are put back before each.
        date->setDate(QDate(2024, 3, 15));
        before->setFocus(Qt::TabFocusReason);
        // Created after the reset, so it counts only the refusals that this case's keys cause.
        QSignalSpy refusals(date, &MaskedDateEdit::dateRefused);
        // A real Tab, not setFocus(), enters the field, since the cases rely on the whole text
        // being selected: the first digit typed then replaces it.
        type(QStringLiteral("[tab]"));
        ASSERT_EQ(QApplication::focusWidget(), date);
        EXPECT_EQ(date->lineEdit()->selectedText(), QStringLiteral("15/03/2024"));
        type(QString::fromUtf8(c.keys));
        EXPECT_EQ(date->date(), c.date);
        // The text is compared as well as the date, because after a refusal the wrong digits must
        // also be gone from view.
        EXPECT_EQ(date->lineEdit()->displayText(), QString::fromUtf8(c.text));
        EXPECT_EQ(refusals.size(), c.refused);
    }
}

TEST_F(DateEditTest, OneTabStopEachWayAndTheCalendarPopUpStays)
{
    before->setFocus(Qt::TabFocusReason);
    const QWidget *forward[] = {date, after};
    // The focus must be on the date field itself and the next Tab must leave it, so no inner part
    // may be a stop of its own.
    for (const QWidget *expected : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    const QWidget *backward[] = {date, before};
    for (const QWidget *expected : backward) {
        // Shift is sent along with Backtab, as a keyboard does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }

    EXPECT_TRUE(date->calendarPopup());
    // A day clicked in the calendar becomes the field's date and text.
    date->setFocus(Qt::TabFocusReason);
    date->showCalendar();
    QCalendarWidget *calendar = date->openCalendar();
    ASSERT_NE(calendar, nullptr);
    // Emitting the signal stands in for a mouse click and spares the test from working out where
    // the day is drawn.
    emit calendar->clicked(QDate(2024, 4, 2));
    // The calendar has to be gone as soon as the signal has been handled, with no waiting.
    EXPECT_EQ(date->openCalendar(), nullptr);
    EXPECT_EQ(date->date(), QDate(2024, 4, 2));
    EXPECT_EQ(date->lineEdit()->displayText(), QStringLiteral("02/04/2024"));
}

// The calendar by keyboard: the keys that open it never step the date, moving
// in it changes nothing, Esc leaves the date as it was, Enter takes the day.
using DateEdit = DateEditTest;

TEST_F(DateEdit, AltDownOpensTheCalendar)
{
    // The arrows move within the month grid: two steps right from 15 March give the 17th, and one
    // step up gives the 8th, a week earlier. The new day counts only if Enter follows.
    struct Case {
        const char *name;
        Qt::Key open;
        Qt::KeyboardModifiers modifiers;
        const char *keys; // in the calendar: [left] [right] [up] [down] [enter] [esc]
        QDate date;       // the field's afterwards
    } cases[] = {
        {"Alt+Down, then Esc", Qt::Key_Down, Qt::AltModifier, "[esc]", {2024, 3, 15}},
        {"Alt+Down, moving, then Esc", Qt::Key_Down, Qt::AltModifier, "[right][down][esc]", {2024, 3, 15}},
        {"Alt+Up, moving, then Enter", Qt::Key_Up, Qt::AltModifier, "[right][right][enter]", {2024, 3, 17}},
        {"F4, a week back, then Enter", Qt::Key_F4, {}, "[up][enter]", {2024, 3, 8}},
        {"F4 twice: open, then closed as it was", Qt::Key_F4, {}, "[f4]", {2024, 3, 15}},
    };
    // A table of its own, because the one in type() knows neither Esc nor F4.
    static const std::pair<const char *, Qt::Key> named[] = {
        {"left", Qt::Key_Left}, {"right", Qt::Key_Right}, {"up", Qt::Key_Up},       {"down", Qt::Key_Down},
        {"enter", Qt::Key_Return}, {"esc", Qt::Key_Escape}, {"f4", Qt::Key_F4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        date->setDate(QDate(2024, 3, 15));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), date);
        // Created after the reset, so setDate() above is not counted.
        QSignalSpy changes(date, &QDateEdit::dateChanged);

        QTest::keyClick(date, c.open, c.modifiers);
        QCalendarWidget *calendar = date->openCalendar();
        ASSERT_NE(calendar, nullptr) << "the calendar did not open";
        // The calendar must start on the field's date, or the days expected after the arrow keys
        // would not hold.
        EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 15));
        EXPECT_EQ(date->date(), QDate(2024, 3, 15)) << "opening changed the date";
        EXPECT_EQ(date->lineEdit()->displayText(), QStringLiteral("15/03/2024"));

        const QString keys = QString::fromLatin1(c.keys);
        // Each key must stand in brackets: i is on an opening bracket, and each step moves it just
        // past the next closing one. For "[up][enter]" it takes the values 0 and 4 and ends at 11.
        for (qsizetype i = 0; i < keys.size(); i = keys.indexOf(u']', i) + 1) {
            const QString name = keys.mid(i + 1, keys.indexOf(u']', i) - i - 1);
            // The open calendar holds the focus, so the keys go there and not to the date field.
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            bool found = false;
            for (const auto &[n, key] : named) {
                if (name != QLatin1String(n))
                    continue;
                // Checked before an arrow key is sent, so it sees the effect of the arrows before
                // it. Enter, Esc and F4 end the calendar and are left out.
                if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_F4) {
                    EXPECT_EQ(date->date(), QDate(2024, 3, 15)) << "moving in the calendar changed the date";
                }
                QTest::keyClick(target, key);
                found = true;
            }
            ASSERT_TRUE(found) << name.toStdString();
        }
        EXPECT_EQ(date->openCalendar(), nullptr) << "the calendar stayed open";
        EXPECT_EQ(date->date(), c.date);
        EXPECT_EQ(date->lineEdit()->displayText(), c.date.toString(QStringLiteral("dd/MM/yyyy")));
        // Taking a day must report one change, however many arrows led to it; a field that
        // followed each move would report two on the way to the 17th. Closing without a choice
        // reports none.
        EXPECT_EQ(changes.size(), c.date == QDate(2024, 3, 15) ? 0 : 1);
        // The focus may come back only after further events have been handled, so this waits
        // instead of checking at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == date; })) << "the focus is not back in the field";
    }
}

} // namespace
