#pragma once

// TNumEdit: a one-line edit for numbers. Focused, it shows a plain fixed-point
// text edited under strict key rules; unfocused, it paints its value with
// thousands separators. The program reads and writes it through Value.

#include <QChar>
#include <QLineEdit>
#include <QString>

#include <cstdint>

namespace r20::ui {

// What the key rules see and leave: the text and the selection. With nothing
// selected selStart is the caret.
struct NumEditState {
    QString text;
    int selStart = 0;
    int selLength = 0;

    bool operator==(const NumEditState &) const = default;
};

struct NumKeyOutcome {
    enum class Kind : std::uint8_t {
        Beep,    // the character is refused; the state is unchanged
        Applied, // `state` is the result, the edit's own typing included
        PassOn,  // a clipboard chord: the edit runs it unfiltered on the unchanged state
    };
    Kind kind = Kind::Beep;
    NumEditState state;
};

// Character codes of the clipboard chords and Backspace as the rules see them.
inline constexpr char16_t kCtrlC = 3, kBackspace = 8, kCtrlV = 22, kCtrlX = 24;

// The key rules of TNumEdit for one typed character: filter, minus sign,
// decimal separator, decimal digits; then the plain edit's typing (replace the
// selection or insert at the caret; Backspace deletes). Pure: no widget.
NumKeyOutcome numEditKey(const NumEditState &state, QChar key, int decimals, QChar decimalSeparator);

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE setShowSeparator)
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE setAlignment)

public:
    // A new control: two decimals, right aligned, separators shown, value 0, no range.
    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    // The number in the text; a text equal to the object name reads 0.
    double Value() const;
    // Writes the edit text of `value` (rounded to Decimals); selects all when focused.
    void setValue(double value);

    std::uint8_t Decimals() const noexcept { return m_decimals; }
    // Rewrites the text from the current value with the new number of decimals.
    void setDecimals(std::uint8_t decimals);

    // Range checked when the focus leaves; both 0 means no range.
    double MinValue() const noexcept { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double MaxValue() const noexcept { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }

    bool ShowSeparator() const noexcept { return m_showSeparator; }
    void setShowSeparator(bool show);

    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter, focused and unfocused alike.
    Qt::Alignment Alignment() const { return QLineEdit::alignment() & Qt::AlignHorizontal_Mask; }
    void setAlignment(Qt::Alignment alignment);

    // The number in `text`: every digit and the first decimal separator kept,
    // everything else dropped, negative when the text starts with '-'; 0 when nothing is left.
    static double ParseText(const QString &text, QChar decimalSeparator);
    double ParseText(const QString &text) const;

    // The text shown while focused / painted while not, for the current value.
    QString editText() const;
    QString paintedText() const;

    // The range check of the focus exit: passes without a range (both 0) or
    // with MinValue <= Value <= MaxValue. On failure emits OnOutOfRange (or
    // beeps when nothing is connected), selects all and takes the focus back.
    bool ValidateRange();

signals:
    void OnOutOfRange(QObject *Sender);
    // The focus came in from another control, or first in a window that opens
    // (after the text was normalised); not when the window is merely reactivated.
    void entered();
    // The focus left for another control with a valid value; not emitted when
    // the range check fails, nor when only the window lost the activation.
    void exited();
    // A refused character or a failed range check without OnOutOfRange.
    void beeped();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void beep();
    void selectAllIfFocused();
    bool fitsWidth(const QString &text) const;

    std::uint8_t m_decimals = 2;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_showSeparator = true;
    bool m_selectOnClick = false;
    bool m_focusSuspended = false; // the focus went to a menu or another window, not to another control
};

} // namespace r20::ui
