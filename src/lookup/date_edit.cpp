#include "lookup/date_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace r20::lookup {

namespace {

// Text positions of the digits of dd/mm/yyyy.
int digitsAt(const QString &text, int from, int count, bool *ok)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        if (i >= text.size() || !text.at(i).isDigit() || text.at(i).unicode() > '9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (text.at(i).unicode() - '0');
    }
    return value;
}

} // namespace

MaskedDateEdit::MaskedDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    // The value changes only when this class says so, never from half-typed text.
    setKeyboardTracking(false);
    QLineEdit *edit = lineEdit();
    // The date edit's own validator would undo every keystroke that leaves the
    // text incomplete, and its cursor handling would re-read half-typed text
    // each time the cursor crosses a separator: the mask does the typing here.
    edit->setValidator(nullptr);
    disconnect(edit, &QLineEdit::cursorPositionChanged, this, nullptr);
    edit->setInputMask(QStringLiteral("99/99/9999;_"));
}

QDate MaskedDateEdit::typedDate() const
{
    const QString text = lineEdit()->displayText();
    bool ok = text.size() == 10;
    const int day = digitsAt(text, 0, 2, &ok);
    const int month = digitsAt(text, 3, 2, &ok);
    const int year = digitsAt(text, 6, 4, &ok);
    if (!ok)
        return {};
    const QDate date(year, month, day);
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return {};
    return date;
}

bool MaskedDateEdit::commit()
{
    const QDate typed = typedDate();
    if (typed.isValid()) {
        if (typed != date())
            setDate(typed);
        return true;
    }
    const QString shown = lineEdit()->displayText();
    QApplication::beep();
    lineEdit()->setText(textFromDateTime(dateTime()));
    if (hasFocus())
        lineEdit()->selectAll();
    emit dateRefused(shown);
    return false;
}

void MaskedDateEdit::followText()
{
    const QDate typed = typedDate();
    if (typed.isValid() && typed != date()) {
        const int cursor = lineEdit()->cursorPosition();
        setDate(typed);
        lineEdit()->setCursorPosition(cursor);
    }
}

void MaskedDateEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        commit();
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QDateEdit::keyPressEvent(event); // steps through stepBy()
        return;
    default:
        break;
    }
    if ((event->modifiers() & Qt::AltModifier) || (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F35)) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Typing, deleting, moving, selecting, copying and pasting: the masked line
    // edit's own. A key it does not take comes back here as its parent, and ends.
    if (m_forwarding) {
        event->accept();
        return;
    }
    m_forwarding = true;
    QCoreApplication::sendEvent(lineEdit(), event);
    m_forwarding = false;
    event->accept();
    followText();
}

void MaskedDateEdit::stepBy(int steps)
{
    if (!commit())
        return;
    const int cursor = lineEdit()->cursorPosition();
    QDate next;
    if (cursor <= 2)
        next = date().addDays(steps);
    else if (cursor <= 5)
        next = date().addMonths(steps);
    else
        next = date().addYears(steps);
    if (next >= minimumDate() && next <= maximumDate())
        setDate(next);
    lineEdit()->setCursorPosition(cursor);
}

QAbstractSpinBox::StepEnabled MaskedDateEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void MaskedDateEdit::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        lineEdit()->selectAll();
}

void MaskedDateEdit::focusOutEvent(QFocusEvent *event)
{
    // The calendar pop-up takes the focus for a moment; the field is not left.
    if (event->reason() != Qt::PopupFocusReason)
        commit();
    QDateEdit::focusOutEvent(event);
}

bool MaskedDateEdit::focusNextPrevChild(bool next)
{
    // One Tab stop: Tab leaves the field instead of walking its day, month and year.
    return QWidget::focusNextPrevChild(next);
}

} // namespace r20::lookup
