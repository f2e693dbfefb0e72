/*
 * Builds the frame of a fixed-size dialog and turns Enter into a move through its controls. The
 * constructor installs the window as an event filter on the strip, whose resizes lead to
 * placeToolBarStrip(), and on the application, so that key presses reach eventFilter() ahead of
 * the focused control. From there the typed character goes by reference through FormKeyPress(),
 * and a null character on return stops the event. The two flag helpers need no window: they are
 * static and rewrite the field settings of a data set.
 */
#include "forms/base_form.h"

#include "db/dataset.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace r20::forms {

namespace {
QWidget *whitePanel(QWidget *parent, const QString &name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    // A plain child widget does not paint its own background, so without this the white set below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    return panel;
}
} // namespace

QFont TCF_Global_Form7::formFont()
{
    // Arial resolves to the metric-compatible Liberation Sans.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    return font;
}

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Global_Form7"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(formFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->installEventFilter(this); // places the strip's parts on every resize

    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { background: white; border: none; spacing: 0px; padding: 0px; }"));

    // The spacers are added first because the tool bar appends: buttons added later stand to the
    // right of them.
    Template_Separator1 = whitePanel(ToolBar1, QStringLiteral("Template_Separator1"));
    Template_Separator1->setFixedSize(4, 26);
    ToolBar1->addWidget(Template_Separator1);
    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(Panel_ToolBar);

    ClientPanel = new QWidget(this);
    ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    // The strip is fixed at 37 pixels and the stretch gives the rest to this panel: 335 - 37 = 298
    // at the starting size.
    layout->addWidget(ClientPanel, 1);

    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setClientSize(615, 335);

    // Key preview: the window sees keys before the focused control, wherever it sits.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7() = default;

void TCF_Global_Form7::setClientSize(int width, int height)
{
    // A single, not resizable border.
    setFixedSize(width, height);
}

void TCF_Global_Form7::SetFlagField(db::DataSet &DataSet, const QStringList &Field, db::ProviderFlags Flags)
{
    for (const QString &name : Field) {
        db::Field &field = DataSet.fields().at(std::size_t(DataSet.fieldIndex(name)));
        field.providerFlags = Flags;
        field.required = false;
    }
}

void TCF_Global_Form7::SetFlagKey(db::DataSet &DataSet, const QStringList &Keys)
{
    constexpr auto keyFlags = db::ProviderFlags(std::uint8_t(db::ProviderFlag::InUpdate)
                                                | std::uint8_t(db::ProviderFlag::InWhere)
                                                | std::uint8_t(db::ProviderFlag::InKey));
    for (db::Field &field : DataSet.fields()) {
        // With Keys holding "ID", the field "ID" gets the three flags while "Id" loses in where.
        // An empty list takes in where from all fields, and a key that matches no field is
        // ignored.
        if (Keys.contains(field.name, Qt::CaseSensitive))
            field.providerFlags = keyFlags;
        else
            field.providerFlags &= db::ProviderFlags(~std::uint8_t(db::ProviderFlag::InWhere));
    }
}

void TCF_Global_Form7::FormKeyPress(QObject *Sender, QChar &Key)
{
    if (Key != QChar(13)) return;
    if (auto *grid = qobject_cast<QAbstractItemView *>(Sender)) {
        const QAbstractItemModel *model = grid->model();
        if (model && model->columnCount() > 0) {
            const QModelIndex current = grid->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            // The row stays the same: with 5 columns, column 4 leads to (4 + 1) % 5 = 0. The
            // column count was tested above because a zero would break the modulo.
            const int column = current.isValid() ? (current.column() + 1) % model->columnCount() : 0;
            grid->setCurrentIndex(model->index(row, column, current.parent()));
        }
        return;
    }
    // The null character tells eventFilter() to stop the Enter, which could otherwise press the
    // dialog's default button.
    Key = QChar();
    focusNextChild();
}

void TCF_Global_Form7::placeToolBarStrip()
{
    // Fixed geometry: a tool bar would otherwise size itself from its buttons.
    const int w = Panel_ToolBar->width();
    Panel_TopToolBar->setGeometry(0, 0, w, 5);
    ToolBar1->setMinimumSize(0, 0);
    ToolBar1->setGeometry(0, 5, w, 30);
    // At a height of 37 the line covers rows 34 to 36 and the tool bar rows 5 to 34. They share
    // row 34, so the line is raised to stay visible.
    Bevel_Panel->setGeometry(0, Panel_ToolBar->height() - 3, w, 3);
    Bevel_Panel->raise();
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel_ToolBar && event->type() == QEvent::Resize) placeToolBarStrip();
    // The application filter sees the events of every window. Requiring the focused widget inside
    // this window keeps out other windows, and also the repeat when an unhandled key travels up to
    // the parents.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == QApplication::focusWidget()
        && isAncestorOf(static_cast<QWidget *>(watched))) {
        auto *key = static_cast<QKeyEvent *>(event);
        QString text = key->text();
        // Enter types a carriage return whatever the platform puts in the event.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier))
            text = QStringLiteral("\r");
        if (!text.isEmpty()) {
            QChar typed = text.front();
            FormKeyPress(watched, typed);
            if (typed.isNull()) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close a working window (only its own Sair does).
    if (event->key() == Qt::Key_Escape) {
        // Goes past QDialog's handler, which would reject the dialog on Esc.
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_positioned) {
        m_positioned = true;
        // Done at the first showing, so a window moved by the user stays there. On a 1920 x 1040
        // area at the origin, the centre (959, 519) less (307, 167) gives (652, 352).
        if (const QScreen *s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace r20::forms
