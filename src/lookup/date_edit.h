#pragma once

// MaskedDateEdit: a date edit typed as a masked field "__/__/____". Digits
// fill dd/mm/yyyy from the left, skipping the separators; a selection is
// replaced by what is typed; Backspace and Delete blank digits as in any
// masked edit. The field is one Tab stop and keeps its calendar pop-up.
//
// The date (date()) is always a valid one: it follows the text whenever the
// text is a complete, valid date, and when the field is left (or commit() is
// called) with an incomplete or impossible date the field beeps, emits
// dateRefused() and shows its last valid date again.

#include <QDateEdit>

namespace r20::lookup {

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

signals:
    // An incomplete or impossible date was refused; `text` is what was typed.
    void dateRefused(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Up, Down and the wheel change the day, month or year under the cursor.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followText();

    bool m_forwarding = false;
};

} // namespace r20::lookup
