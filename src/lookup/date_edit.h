#pragma once

// MaskedDateEdit: a date edit typed as a masked field "__/__/____". Digits
// fill dd/mm/yyyy from the left, skipping the separators; a selection is
// replaced by what is typed; Backspace and Delete blank digits as in any
// masked edit. The field is one Tab stop and keeps its calendar pop-up:
// Alt+Down, Alt+Up, F4 or a click on the arrow open it without touching the
// date; moving through the calendar changes nothing; Enter or a click on a
// day takes that day; Esc (or a click outside) closes it, the date as it was.
//
// The date (date()) is always a valid one: it follows the text whenever the
// text is a complete, valid date, and when the field is left (or commit() is
// called) with an incomplete or impossible date the field beeps, emits
// dateRefused() and shows its last valid date again.

#include <QDateEdit>
#include <QPointer>

class QCalendarWidget;

namespace r20::lookup {

class CalendarPopup;

class MaskedDateEdit : public QDateEdit {
    Q_OBJECT

public:
    explicit MaskedDateEdit(QWidget *parent = nullptr);

    // The date the text spells, when it is complete and a valid date within
    // the edit's range; an invalid QDate otherwise.
    QDate typedDate() const;

    // Takes the typed date, or refuses it (beep, dateRefused(), the last
    // valid date shown again). True when the text held a valid date.
    bool commit();

    // The masked line edit: its text is what the field shows, blanks as '_'.
    using QDateEdit::lineEdit;

    // The calendar of the open pop-up; nullptr while it is closed.
    QCalendarWidget *openCalendar() const;

public slots:
    // Opens the calendar pop-up below the field, on the field's date.
    void showCalendar();

signals:
    // An incomplete or impossible date was refused; `text` is what was typed.
    void dateRefused(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Up, Down and the wheel change the day, month or year under the cursor.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followText();

    bool m_forwarding = false;
    QPointer<CalendarPopup> m_popup;
};

} // namespace r20::lookup
