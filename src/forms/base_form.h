#pragma once

// TCF_Global_Form7: the base of the module's working windows. It draws the
// common frame (a white tool bar strip with a rule under it, fields below),
// makes Enter move to the next field, and offers two helpers that set the
// provider flags of a data set's fields.

#include "db/field.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QToolBar;

namespace r20::db {
class DataSet;
}

namespace r20::forms {

class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    // Caption "<Inserir um Título>", client 615 x 335, fixed size, centred when first shown.
    explicit TCF_Global_Form7(QWidget *parent = nullptr);
    ~TCF_Global_Form7() override;

    // For each named field: its provider flags become exactly `Flags` and its
    // required mark is cleared. A name that is not a field raises the data set's
    // field-not-found error (fields before it are already changed).
    static void SetFlagField(db::DataSet &DataSet, const QStringList &Field, db::ProviderFlags Flags);
    // Fields named in `Keys` (exact comparison, case included) get exactly
    // in update + in where + in key; every other field only loses in where.
    static void SetFlagKey(db::DataSet &DataSet, const QStringList &Keys);

    // The window's font (the module's 8 point sans serif) and client size.
    static QFont formFont();
    void setClientSize(int width, int height);

protected:
    // Sees every character typed in the window before the focused control does.
    // Enter moves the focus to the next control in tab order and is swallowed
    // (Key becomes null); in an item view (a data grid) it selects the next
    // column instead, wrapping, and the view still receives it. A Key set to
    // null is swallowed.
    virtual void FormKeyPress(QObject *Sender, QChar &Key);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The frame, in parent order. Derived windows put their command buttons on
    // ToolBar1 and their fields on ClientPanel.
    QWidget *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QWidget *Template_Separator1 = nullptr;
    QWidget *Panel_Separator_1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QWidget *ClientPanel = nullptr; // everything below Panel_ToolBar

private:
    void placeToolBarStrip();

    bool m_positioned = false;
};

} // namespace r20::forms
