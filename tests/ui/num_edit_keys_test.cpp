// The key rules of the numeric edit as a table, without a widget.
#include "ui/num_edit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using r20::ui::NumEditState;
using r20::ui::NumKeyOutcome;
using r20::ui::numEditKey;
using Kind = NumKeyOutcome::Kind;

const QChar comma(u',');

// Renders an outcome for failure messages, for example: applied "12,39" sel 5+0, where the last
// two numbers are the selection's start and length.
QString show(const NumKeyOutcome &o)
{
    const char *kind = o.kind == Kind::Beep ? "beep" : o.kind == Kind::PassOn ? "pass" : "applied";
    return QStringLiteral("%1 \"%2\" sel %3+%4").arg(QLatin1String(kind), o.state.text).arg(o.state.selStart).arg(o.state.selLength);
}

TEST(NumEditKeys, OneCharacterAtATime)
{
    // A state is text, selection start and selection length; length 0 means a plain caret. With
    // "12,34" and the caret at 4, typing 9 gives "12,394", the digit beyond the two decimals drops
    // off, and "12,39" remains with the caret at 5. At caret 5 the new digit itself would be the
    // one too many, so it beeps.
    struct Case {
        const char *name;
        NumEditState before;
        QChar key;
        int decimals;
        Kind kind;
        NumEditState after; // ignored for a beep (the state must be unchanged)
        // A default member value, so rows leave it out unless they test another separator. Both
        // comma and full stop are accepted as the separator key and insert this character: with a
        // full stop here, a typed comma turns "12" into "12.".
        QChar separator = comma;
    };
    // Applied does not imply a change: minus on "0,00" and Backspace at the start leave the state
    // as it was, without a beep. PassOn leaves the state alone too, since copy, cut and paste are
    // left to the caller. A paste in front of the minus sign is refused here, before it is passed
    // on.
    const Case cases[] = {
        {"digit pushes the last decimal out", {"12,34", 4, 0}, u'9', 2, Kind::Applied, {"12,39", 5, 0}},
        {"digit at the end of a full decimal part", {"12,34", 5, 0}, u'9', 2, Kind::Beep, {}},
        {"digit in a short decimal part", {"12,3", 4, 0}, u'9', 2, Kind::Applied, {"12,39", 5, 0}},
        {"digit in the integer part beside full decimals", {"12,34", 1, 0}, u'7', 2, Kind::Applied, {"172,34", 2, 0}},
        {"digit replacing a selection among the decimals", {"12,34", 3, 2}, u'5', 2, Kind::Applied, {"12,5", 4, 0}},
        {"separator cuts the digits beyond Decimals after the caret", {"1234", 1, 0}, u',', 2, Kind::Applied, {"1,23", 2, 0}},
        {"full stop is the decimal separator", {"1234", 1, 0}, u'.', 2, Kind::Applied, {"1,23", 2, 0}},
        {"separator with few digits after the caret cuts nothing", {"1234", 2, 0}, u',', 2, Kind::Applied, {"12,34", 3, 0}},
        {"separator jumps behind the existing one", {"12,34", 1, 0}, u',', 2, Kind::Applied, {"12,34", 3, 0}},
        {"separator replaces the whole text", {"12,34", 0, 5}, u',', 2, Kind::Applied, {",", 1, 0}},
        {"separator refused without decimals", {"12", 2, 0}, u',', 0, Kind::Beep, {}},
        {"full stop refused without decimals", {"12", 2, 0}, u'.', 0, Kind::Beep, {}},
        {"minus makes a positive value negative, caret kept", {"150", 2, 0}, u'-', 0, Kind::Applied, {"-150", 3, 0}},
        {"minus makes a negative value positive, caret kept", {"-150", 3, 0}, u'-', 0, Kind::Applied, {"150", 2, 0}},
        {"minus on a zero value does nothing", {"0,00", 1, 0}, u'-', 2, Kind::Applied, {"0,00", 1, 0}},
        {"minus replaces the whole text", {"150", 0, 3}, u'-', 0, Kind::Applied, {"-", 1, 0}},
        {"minus in an empty box", {"", 0, 0}, u'-', 2, Kind::Applied, {"-", 1, 0}},
        {"digit after a lone minus", {"-", 1, 0}, u'5', 2, Kind::Applied, {"-5", 2, 0}},
        {"minus in front of a negative value", {"-150", 0, 0}, u'-', 0, Kind::Applied, {"150", 0, 0}},
        {"digit in front of the minus sign", {"-150", 0, 0}, u'5', 0, Kind::Beep, {}},
        {"separator in front of the minus sign", {"-150", 0, 0}, u',', 2, Kind::Beep, {}},
        {"paste in front of the minus sign", {"-150", 0, 0}, QChar(r20::ui::kCtrlV), 0, Kind::Beep, {}},
        {"digit over a selection starting at the minus sign", {"-150", 0, 2}, u'7', 0, Kind::Applied, {"750", 1, 0}},
        {"letter", {"12", 2, 0}, u'a', 2, Kind::Beep, {}},
        {"blank", {"12", 2, 0}, u' ', 2, Kind::Beep, {}},
        {"Enter", {"12", 2, 0}, QChar(13), 2, Kind::Beep, {}},
        {"Ctrl+A", {"12", 2, 0}, QChar(1), 2, Kind::Beep, {}},
        {"Backspace at the end of a full decimal part", {"12,34", 5, 0}, QChar(r20::ui::kBackspace), 2, Kind::Applied, {"12,3", 4, 0}},
        {"Backspace inside a full decimal part acts alone", {"12,34", 4, 0}, QChar(r20::ui::kBackspace), 2, Kind::Applied, {"12,4", 3, 0}},
        {"Backspace deletes the selection", {"1234", 1, 2}, QChar(r20::ui::kBackspace), 0, Kind::Applied, {"14", 1, 0}},
        {"Backspace at the start", {"12", 0, 0}, QChar(r20::ui::kBackspace), 0, Kind::Applied, {"12", 0, 0}},
        {"copy passes on", {"12,34", 0, 5}, QChar(r20::ui::kCtrlC), 2, Kind::PassOn, {"12,34", 0, 5}},
        {"cut passes on", {"12,34", 0, 5}, QChar(r20::ui::kCtrlX), 2, Kind::PassOn, {"12,34", 0, 5}},
        {"paste passes on inside a full decimal part", {"12,34", 4, 0}, QChar(r20::ui::kCtrlV), 2, Kind::PassOn, {"12,34", 4, 0}},
        {"comma becomes a full-stop separator", {"12", 2, 0}, u',', 2, Kind::Applied, {"12.", 3, 0}, QChar(u'.')},
        {"a separator that cannot be typed", {"12", 2, 0}, u',', 2, Kind::Beep, {}, QChar(u'\u00b7')},
    };
    for (const Case &c : cases) {
        const NumKeyOutcome got = numEditKey(c.before, c.key, c.decimals, c.separator);
        EXPECT_EQ(got.kind, c.kind) << c.name << ": " << show(got).toStdString();
        // A refused key must hand back the state it was given, so beep rows are compared with
        // before and may leave after empty.
        const NumEditState &expected = c.kind == Kind::Beep ? c.before : c.after;
        EXPECT_EQ(got.state, expected) << c.name << ": " << show(got).toStdString();
    }
}

// Typing a whole sequence, the edit's state carried from key to key.
TEST(NumEditKeys, TypedSequences)
{
    // Here the caret comes from the preceding key instead of the table. In "1,2,3" the second
    // comma moves the caret from 3 back to 2, just behind the first comma, so the 3 lands before
    // the 2 and the text becomes "1,32".
    struct Case {
        const char *name;
        QString start;
        QString keys;
        int decimals;
        QString text;
        int beeps;
    };
    // With 0 decimals the full stop in "12.5" is refused and the 5 still arrives, giving "125" and
    // one beep. In "123.456" the full stop is entered as a comma and the 6 is the refused key.
    const Case cases[] = {
        {"third decimal refused", "", "123.456", 2, "123,45", 1},
        {"second separator only moves the caret behind the first", "", "1,2,3", 2, "1,32", 0},
        {"integers only", "", "12.5", 0, "125", 1},
        {"negative number typed from empty", "", "-7,5", 2, "-7,5", 0},
        {"minus typed after the digits toggles the sign", "", "42-", 0, "-42", 0},
        {"minus twice", "", "42--", 0, "42", 0},
        {"letters dropped among digits", "", "1a2b", 0, "12", 2},
    };
    for (const Case &c : cases) {
        // The caret starts behind the initial text, as if that text had just been typed.
        NumEditState s{c.start, int(c.start.size()), 0};
        int beeps = 0;
        for (const QChar k : c.keys) {
            const NumKeyOutcome o = numEditKey(s, k, c.decimals, comma);
            if (o.kind == Kind::Beep) ++beeps;
            // Taken over after a beep as well, which is harmless to the sequence because a refused
            // key returns the unchanged state.
            s = o.state;
        }
        EXPECT_EQ(s.text, c.text) << c.name;
        EXPECT_EQ(beeps, c.beeps) << c.name;
    }
}

TEST(NumEditKeys, ParseText)
{
    // ParseText accepts what the key rules would refuse, as text can also arrive by paste or from
    // code. Characters that do not belong to a number are skipped, and text without digits gives
    // 0.
    struct Case {
        const char *text;
        double value;
    };
    // The first separator splits off the decimals and later ones are skipped, so "1,2,3" reads
    // 1.23. A minus counts in front of the digits, even doubled, but not behind them: "--5" is -5
    // and "5-" is 5.
    const Case cases[] = {
        {"", 0}, {",5", 0.5}, {"1.234,56", 1234.56}, {"-12,5", -12.5}, {"abc", 0}, {"-", 0},
        {"1,2,3", 1.23}, {"--5", -5}, {"5-", 5}, {" 7 ", 7}, {"-0,00", 0}, {"1234567,50", 1234567.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(r20::ui::TNumEdit::ParseText(QString::fromUtf8(c.text), comma), c.value) << '"' << c.text << '"';
    // With a full stop as separator the roles swap: the comma is now the grouping character that
    // gets skipped.
    EXPECT_DOUBLE_EQ(r20::ui::TNumEdit::ParseText(QStringLiteral("1,234.56"), QChar(u'.')), 1234.56);
}

} // namespace
