/*
 * Builds the controls that search windows share and carries a search from the typed text to the
 * rows in the grid. Buttons, menu items and keys lead to the same few handlers, so each command
 * behaves alike however it is given. For a search, putConditionFromSearchBar() writes the
 * condition and its parameter into m_query, and reopen() then replaces the rows in m_model.
 * createCommonControls() and createCaseButtons() must have run before these handlers, which use
 * the widgets without testing for null.
 */
#include "lookup/lookup_dialog.h"

#include "core/error.h"
#include "lookup/dataset_model_p.h"
#include "ui/error_box.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace r20::lookup {

// Qt keeps override cursors on a stack, so each set needs its own restore. Tying the pair to a
// scope allows nesting and restores the cursor when an exception leaves the scope.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

// The model is a child of the dialog and is deleted with it. No controls are created here; that
// takes a separate call to createCommonControls().
LookupDialog::LookupDialog(db::Connection &connection, QWidget *parent)
    : QDialog(parent), m_query(connection), m_model(new DataSetModel(this))
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
}

LookupDialog::~LookupDialog() = default;

// Lays out only the tool bar's own buttons. The tool bar, the combo boxes and the search field are
// created without a place in a layout, and ComboBox1 gets no items here.
void LookupDialog::createCommonControls()
{
    ToolBar = new QWidget(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar->setFixedHeight(37);
    // A plain widget paints its palette background only with this set; without it the white below
    // would not show.
    ToolBar->setAutoFillBackground(true);
    QPalette toolBarPalette = ToolBar->palette();
    toolBarPalette.setColor(QPalette::Window, Qt::white);
    ToolBar->setPalette(toolBarPalette);
    ToolBar->setStyleSheet(QStringLiteral("QToolButton { color: #000080; font-weight: bold; }"
                                          "QToolButton:disabled { color: #808080; }"));
    auto *bar = new QHBoxLayout(ToolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    auto makeButton = [this, bar](const char *name, const QString &text) {
        auto *b = new QToolButton(ToolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(70);
        // A click leaves the focus where it was, so keyPressEvent() still finds the search field
        // or the grid as the focused widget.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    B_OK = makeButton("B_OK", QStringLiteral("&OK"));
    B_Cancela = makeButton("B_Cancela", QStringLiteral("&Cancela"));
    auto *divider = new QFrame(ToolBar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    bar->addWidget(divider);
    B_Localiza = makeButton("B_Localiza", QStringLiteral("&Localizar"));
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    // The search field starts empty; its textChanged handler below enables the button.
    B_Localiza->setEnabled(false);
    B_Tabela = makeButton("B_Tabela", QStringLiteral("&Tabela"));
    // An explicit hide() holds when the dialog is shown, so the button appears only after a call
    // that shows it.
    B_Tabela->hide();
    bar->addStretch(1);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems(searchOperators());
    Word_Search = new QLineEdit(this);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(196);

    actLocalizar = new QAction(QStringLiteral("&Localizar"), this);
    actLocalizar->setObjectName(QStringLiteral("Localizar1"));
    actLocalizar->setShortcut(QKeySequence(Qt::Key_F3));
    // F3 works from whichever control has the focus, as long as this window is the active one.
    actLocalizar->setShortcutContext(Qt::WindowShortcut);
    // Enter and Esc are the dialog's own keys; the menu only names them.
    actOK = new QAction(QStringLiteral("OK\tEnter"), this);
    actOK->setObjectName(QStringLiteral("OK1"));
    actCancela = new QAction(QStringLiteral("Cancela\tEsc"), this);
    actCancela->setObjectName(QStringLiteral("Cancela1"));
    actLocalizarBusca = new QAction(QStringLiteral("Localizar\tEnter"), this);
    actLocalizarBusca->setObjectName(QStringLiteral("Localizar2"));

    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // The actions belong to the dialog itself, which is where attachGridMenu() picks them up.
    addActions({actLocalizar, separator, actOK, actCancela});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    Word_Search->addAction(actLocalizarBusca);
    // This menu replaces the line edit's standard one with cut, copy and paste.
    Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(B_OK, &QToolButton::clicked, this, &LookupDialog::B_OKClick);
    connect(B_Cancela, &QToolButton::clicked, this, &LookupDialog::B_CancelaClick);
    connect(B_Localiza, &QToolButton::clicked, this, &LookupDialog::B_LocalizaClick);
    connect(actLocalizar, &QAction::triggered, this, &LookupDialog::B_LocalizaClick);
    connect(actOK, &QAction::triggered, this, &LookupDialog::B_OKClick);
    connect(actCancela, &QAction::triggered, this, &LookupDialog::B_CancelaClick);
    connect(actLocalizarBusca, &QAction::triggered, this, &LookupDialog::searchThenFocusGrid);
    // One character is enough, even a space; clearing the field disables the button again.
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString &text) { B_Localiza->setEnabled(!text.isEmpty()); });
}

QWidget *LookupDialog::createCaseButtons(QWidget *parent)
{
    // Radio buttons with the same parent exclude one another, so this box of their own keeps them
    // apart from others in the window.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont caseFont(QStringLiteral("Tahoma"));
    caseFont.setPointSize(8);
    caseFont.setBold(true);
    auto makeRadio = [&](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, box);
        r->setObjectName(QLatin1String(name));
        r->setFont(caseFont);
        column->addWidget(r);
        return r;
    };
    RadioMaiuscula = makeRadio("RadioMaiuscula", QStringLiteral("&Maiúsculas"));
    RadioMinuscula = makeRadio("RadioMinuscula", QStringLiteral("Mi&núsculas"));
    RadioIdentico = makeRadio("RadioIdentico", QStringLiteral("&Idêntico"));
    // One button is checked from the start, so letterCase() has a choice to read before the user
    // makes one.
    RadioMaiuscula->setChecked(true);
    return box;
}

void LookupDialog::attachGridMenu(QAbstractItemView *view)
{
    // The grid shares the dialog's action objects, so disabling one affects both menus. Call this
    // after createCommonControls(), or there are no actions to add yet.
    view->addActions(actions());
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

SearchComparison LookupDialog::Predicado(const QString &operador, const QString &valor) const
{
    return searchComparison(operador, valor);
}

void LookupDialog::B_OKClick() { accept(); }

void LookupDialog::B_CancelaClick() { reject(); }

void LookupDialog::B_LocalizaClick()
{
    // Button, F3 and both menu items reach search() through this one guarded call.
    ui::runGuarded(this, [this] { search(); });
}

void LookupDialog::searchThenFocusGrid()
{
    B_LocalizaClick();
    // The focus moves only if the dialog is still on screen once the search has returned.
    if (isVisible())
        grid()->setFocus();
}

LetterCase LookupDialog::letterCase() const
{
    if (RadioMaiuscula->isChecked())
        return LetterCase::Upper;
    if (RadioMinuscula->isChecked())
        return LetterCase::Lower;
    // Reached when neither of the other two is checked, which leaves RadioIdentico.
    return LetterCase::AsTyped;
}

void LookupDialog::putConditionFromSearchBar()
{
    const QString value = putSearchCondition(m_query.sql(), ComboBox1->currentText(), ComboBox2->currentText(),
                                             Word_Search->text(), letterCase());
    // Parameters of the previous search are dropped first, so any further parameter must be set
    // after this call.
    m_query.params().clear();
    m_query.paramByName(kSearchParameter).asString(value);
    // Keeps the value as it was bound, which can differ from the text in the field once the user
    // types on.
    m_boundValue = value;
}

void LookupDialog::closeData() { m_model->clear(); }

void LookupDialog::reopen()
{
    // Closing first means that a failing open() leaves the grid empty instead of showing the
    // previous search's rows.
    closeData();
    m_model->setDataSet(m_query.open());
    // Runs only after a successful open, with the new rows already in the model.
    dataOpened();
}

void LookupDialog::keyPressEvent(QKeyEvent *event)
{
    // These keys are handled here and not passed to QDialog, whose own Enter handling would look
    // for a default push button.
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Enter depends on the focus: in the search field it searches, on a tool button it clicks
        // that button, and elsewhere, such as in the grid, it confirms the dialog.
        if (focusWidget() == Word_Search)
            searchThenFocusGrid();
        else if (auto *button = qobject_cast<QToolButton *>(focusWidget()))
            button->click(); // a button reached by Tab does what it says
        else
            B_OKClick();
        event->accept();
        return;
    case Qt::Key_Escape:
        B_CancelaClick();
        event->accept();
        return;
    case Qt::Key_F3:
        // Reaches here when the window shortcut did not fire (window not active).
        if (actLocalizar->isEnabled())
            actLocalizar->trigger();
        // The key counts as used even when the action is disabled, so it does not travel on to a
        // parent widget.
        event->accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace r20::lookup
