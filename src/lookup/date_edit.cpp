#include "lookup/date_edit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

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

// The pop-up: a calendar that only hands a day back when the user takes one.
class CalendarPopup : public QFrame {
public:
    CalendarPopup(MaskedDateEdit *field) : QFrame(field, Qt::Popup), m_field(field)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("calendario"));
        calendar->setDateRange(field->minimumDate(), field->maximumDate());
        calendar->setSelectedDate(field->date());
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(calendar);
        // Enter on a day, or a click on one: that day.
        connect(calendar, &QCalendarWidget::activated, this, &CalendarPopup::take);
        connect(calendar, &QCalendarWidget::clicked, this, &CalendarPopup::take);
        // The keys that opened it close it again, before the calendar's grid
        // takes Alt+Up and Alt+Down for moving.
        for (QWidget *w : calendar->findChildren<QWidget *>())
            w->installEventFilter(this);
    }

    QCalendarWidget *calendar = nullptr;

protected:
    static bool closes(const QKeyEvent *key)
    {
        return key->key() == Qt::Key_Escape || key->key() == Qt::Key_F4
               || ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down));
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && closes(static_cast<QKeyEvent *>(event))) {
            close(); // the date as it was
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (closes(event)) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    void take(QDate day)
    {
        close();
        if (m_field && day.isValid()) {
            m_field->setDate(day);
            m_field->lineEdit()->selectAll();
        }
    }

    QPointer<MaskedDateEdit> m_field;
};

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

QCalendarWidget *MaskedDateEdit::openCalendar() const { return m_popup && m_popup->isVisible() ? m_popup->calendar : nullptr; }

void MaskedDateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled() || openCalendar())
        return;
    auto *popup = new CalendarPopup(this);
    m_popup = popup;
    popup->adjustSize();
    // Below the field, or above it where the screen ends.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect room = s->availableGeometry();
        if (at.y() + popup->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    popup->calendar->setFocus(Qt::PopupFocusReason);
}

void MaskedDateEdit::mousePressEvent(QMouseEvent *event)
{
    // A press on the field itself, not on its text (the line edit takes
    // those), is a press on the arrow: this field's calendar, not Qt's.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        showCalendar();
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void MaskedDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down, Alt+Up and F4 open the calendar; they never step the date.
    if (event->key() == Qt::Key_F4
        || ((event->modifiers() & Qt::AltModifier) && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up))) {
        event->accept();
        showCalendar();
        return;
    }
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
