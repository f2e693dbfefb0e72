/*
 * A numeric line edit whose number lives in its text alone: Value() parses it on each call and
 * setValue() formats into it. A typed key is reduced to one character and put through
 * numEditKey(), which works on a plain text-and-caret state; the outcome is written back or
 * answered with a beep. Gaining focus reformats and selects the text; losing it checks the range
 * and may take the focus back. Without focus the number is painted by hand, so its separators need
 * not be in the text.
 */
#include "ui/num_edit.h"

#include "core/format_settings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace r20::ui {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The plain edit control's own typing once the rules let a character through.
NumEditState typeInto(NumEditState s, QChar key)
{
    if (key == QChar(kBackspace)) {
        if (s.selLength > 0) {
            s.text.remove(s.selStart, s.selLength);
        } else if (s.selStart > 0) {
            s.text.remove(s.selStart - 1, 1);
            --s.selStart;
        }
    } else {
        s.text.replace(s.selStart, s.selLength, key);
        ++s.selStart;
    }
    s.selLength = 0;
    return s;
}

NumKeyOutcome beep(const NumEditState &s) { return {NumKeyOutcome::Kind::Beep, s}; }
NumKeyOutcome applied(const NumEditState &s) { return {NumKeyOutcome::Kind::Applied, s}; }

} // namespace

NumKeyOutcome numEditKey(const NumEditState &state, QChar key, int decimals, QChar decimalSeparator)
{
    const QChar minus = QLatin1Char('-');
    // Also true for empty text, so a minus or separator typed into an empty edit goes in as it is.
    const bool allSelected = state.selLength == state.text.size();
    const double value = TNumEdit::ParseText(state.text, decimalSeparator);

    // Filter.
    if (key == QLatin1Char(',') || key == QLatin1Char('.')) key = decimalSeparator;
    const bool passes = key == QChar(kCtrlC) || key == QChar(kBackspace) || key == QChar(kCtrlV)
        || key == QChar(kCtrlX) || key == QLatin1Char(',') || key == minus || key == QLatin1Char('.') || isDigit(key);
    if (!passes) return beep(state);
    // Nothing may be typed in front of the minus sign.
    if (value < 0 && state.selStart == 0 && state.selLength == 0 && key != minus) return beep(state);
    if (key == decimalSeparator && decimals == 0) return beep(state);

    // The minus key toggles the sign wherever the caret is: 12,5 with the caret at 2 becomes -12,5
    // with the caret at 3, and a second press undoes it. A zero value is left alone.
    if (key == minus) {
        if (allSelected) return applied(typeInto(state, key));
        NumEditState s = state;
        if (value > 0) {
            s.text.prepend(minus);
        } else if (value < 0) {
            s.text.remove(0, 1);
        } else {
            return applied(state);
        }
        // The caret keeps its place among the digits.
        s.selStart = std::max(0, state.selStart + int(s.text.size() - state.text.size()));
        s.selLength = 0;
        return applied(s);
    }

    if (key == decimalSeparator) {
        if (allSelected) return applied(typeInto(state, key));
        const qsizetype existing = state.text.indexOf(decimalSeparator);
        // There is one separator at most: typing it again just moves the caret past it, to 3 in
        // 12,50.
        if (existing >= 0) return applied({state.text, int(existing) + 1, 0});
        NumEditState s = state;
        // Digits after the caret beyond the allowed decimals are cut: 12345 with the caret at 2
        // and two decimals becomes 1234, then 12,34. The selection is dropped because it may reach
        // past the new end.
        if (s.text.size() - s.selStart > decimals) {
            s.text.truncate(s.selStart + decimals);
            s.selLength = 0;
        }
        return applied(typeInto(s, key));
    }

    if (isDigit(key)) {
        const qsizetype sep = state.text.indexOf(decimalSeparator);
        // With two decimals and 1,23, typing 9 at caret 2 drops the 3 and gives 1,92; at caret 4
        // it is refused. A selection skips this branch, since the digit then replaces at least one
        // character.
        if (sep >= 0 && state.selStart > sep && state.selLength == 0 && state.text.size() - sep - 1 >= decimals) {
            // A full decimal part: the typed digit pushes the last one out, or is refused at the end.
            if (state.selStart == state.text.size()) return beep(state);
            NumEditState s = state;
            s.text.chop(1);
            return applied(typeInto(s, key));
        }
        return applied(typeInto(state, key));
    }

    if (key == QChar(kBackspace)) return applied(typeInto(state, key));
    return {NumKeyOutcome::Kind::PassOn, state};
}

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0);
}

TNumEdit::~TNumEdit() = default;

double TNumEdit::ParseText(const QString &text, QChar decimalSeparator)
{
    QString kept = QStringLiteral("0");
    bool separatorSeen = false;
    for (const QChar c : text) {
        if (isDigit(c)) {
            kept += c;
        } else if (c == decimalSeparator && !separatorSeen) {
            kept += QLatin1Char('.');
            separatorSeen = true;
        }
    }
    double result = kept.toDouble();
    // A minus counts just as the first character, and a lone minus stays plain 0 instead of -0.
    if (kept != QLatin1String("0") && text.startsWith(QLatin1Char('-'))) result = -result;
    return result;
}

double TNumEdit::ParseText(const QString &text) const
{
    return ParseText(text, FormatSettings::current().decimalSeparator);
}

double TNumEdit::Value() const
{
    const QString t = text();
    // Text equal to the object's own name reads as 0; otherwise the digit in a name such as Edit1
    // would come out as 1.
    if (!objectName().isEmpty() && t == objectName()) return 0;
    return ParseText(t);
}

QString TNumEdit::editText() const
{
    return FormatSettings::current().formatNumber(Value(), m_decimals, false);
}

QString TNumEdit::paintedText() const
{
    return FormatSettings::current().formatNumber(Value(), m_decimals, m_showSeparator);
}

void TNumEdit::setValue(double value)
{
    // The formatted text is the sole store, so decimals the format leaves out are lost to a later
    // Value().
    setText(FormatSettings::current().formatNumber(value, m_decimals, false));
    selectAllIfFocused();
    update();
}

void TNumEdit::setDecimals(std::uint8_t decimals)
{
    if (decimals == m_decimals) return;
    const double current = Value();
    m_decimals = decimals;
    setValue(current);
}

void TNumEdit::setShowSeparator(bool show)
{
    m_showSeparator = show;
    update();
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    QLineEdit::setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    selectAllIfFocused();
    update();
}

bool TNumEdit::ValidateRange()
{
    // Both limits at 0 mean no range; otherwise both ends are inclusive.
    if (m_maxValue == 0 && m_minValue == 0) return true;
    const double v = Value();
    if (m_minValue <= v && v <= m_maxValue) return true;
    // A connected slot replaces the beep. Either way the focus is taken back, which is how
    // focusOutEvent() keeps the user in the field.
    if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
        emit OnOutOfRange(this);
    else
        beep();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

void TNumEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

void TNumEdit::selectAllIfFocused()
{
    if (hasFocus()) selectAll();
}

bool TNumEdit::fitsWidth(const QString &candidate) const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this)
                               .marginsRemoved(textMargins());
    // Two pixels of the edit's own margin on each side, one for the caret.
    return fontMetrics().horizontalAdvance(candidate) <= contents.width() - 5;
}

bool TNumEdit::event(QEvent *e)
{
    // The window's own shortcuts (the preview's Ctrl+G, Ctrl+Z...) win over the
    // edit's editing chords; only the clipboard chords stay with the edit.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        const bool chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (chord && !key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::Cut)
            && !key->matches(QKeySequence::Paste)) {
            // QLineEdit could accept the override and get the chord as a key press; QWidget leaves
            // it unaccepted, so the shortcut fires.
            return QWidget::event(e);
        }
    }
    return QLineEdit::event(e);
}

namespace {
// The character a key press types, as the rules see it; null for keys that
// type nothing (navigation, Delete, Escape, function keys), which the edit handles.
QChar typedCharacter(const QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QChar(13);
    if (key == Qt::Key_Backspace) return QChar(kBackspace);
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier) {
        // Ctrl+A to Ctrl+Z become the control codes 1 to 26, so Ctrl+C gives 3.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(char16_t(key - Qt::Key_A + 1));
        return {};
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    const QString text = e->text();
    if (text.isEmpty()) return {};
    const QChar c = text.front();
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    return c;
}
} // namespace

void TNumEdit::keyPressEvent(QKeyEvent *e)
{
    const QChar key = typedCharacter(e);
    if (key.isNull() || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    NumEditState state{text(), cursorPosition(), 0};
    if (hasSelectedText()) state = {text(), selectionStart(), int(selectedText().size())};

    const NumKeyOutcome outcome = numEditKey(state, key, m_decimals, FormatSettings::current().decimalSeparator);
    switch (outcome.kind) {
    case NumKeyOutcome::Kind::Beep:
        beep();
        e->accept();
        return;
    case NumKeyOutcome::Kind::PassOn:
        QLineEdit::keyPressEvent(e);
        return;
    case NumKeyOutcome::Kind::Applied:
        break;
    }
    const NumEditState &s = outcome.state;
    // The text never scrolls: what does not fit the box is refused.
    if (s.text.size() > state.text.size() && !fitsWidth(s.text)) {
        beep();
        e->accept();
        return;
    }
    if (s.text != state.text) {
        // setText() does not emit textEdited(), so it is emitted here. It also moves the caret to
        // the end, which is why the caret is placed afterwards.
        setText(s.text);
        emit textEdited(s.text);
    }
    if (s.selLength > 0)
        setSelection(s.selStart, s.selLength);
    else
        setCursorPosition(s.selStart);
    e->accept();
}

namespace {
// Focus lost for these reasons does not count as leaving the field: the user is in a popup or
// another window.
bool windowSwitch(const QFocusEvent *e)
{
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}
} // namespace

void TNumEdit::focusInEvent(QFocusEvent *e)
{
    // Coming back from a menu or another window is not an entry; the first
    // focus of a window that opens is.
    const bool entry = !(m_focusSuspended && windowSwitch(e));
    m_focusSuspended = false;
    if (entry) {
        setText(editText());
        emit entered();
    }
    QLineEdit::focusInEvent(e);
    if (entry) {
        // Comes after the base handler, which may set its own selection. A focusing click still
        // has its press event to come, which would clear this one, so the flag makes
        // mousePressEvent() select again.
        selectAll();
        m_selectOnClick = e->reason() == Qt::MouseFocusReason;
    }
}

void TNumEdit::focusOutEvent(QFocusEvent *e)
{
    m_selectOnClick = false;
    const bool exit = !windowSwitch(e);
    m_focusSuspended = !exit;
    if (exit && !ValidateRange()) return; // the focus was taken back
    QLineEdit::focusOutEvent(e);
    update();
    if (exit) emit exited();
}

void TNumEdit::mousePressEvent(QMouseEvent *e)
{
    // The base handler puts the caret at the click and drops the selection, so it must come first.
    // The flag lasts one press; the next click places the caret.
    QLineEdit::mousePressEvent(e);
    // The press that brought the focus selects the whole text.
    if (m_selectOnClick && e->button() == Qt::LeftButton) selectAll();
    m_selectOnClick = false;
}

void TNumEdit::paintEvent(QPaintEvent *e)
{
    // With focus the edit paints its own text; without it paintedText() is drawn instead and
    // text() stays as it is.
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    // The same text rectangle as the edit's own painting, so the number does not
    // move when the focus comes and goes.
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    r.adjust(2, 0, -2, 0);
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, int(Alignment() | Qt::AlignVCenter), paintedText());
}

} // namespace r20::ui
