#include "forms/print_form.h"

#include "forms/preview_window.h"
#include "ui/error_box.h"

#include <QAction>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

namespace r20::forms {

TCF_Print_Form7::TCF_Print_Form7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setObjectName(QStringLiteral("CF_Print_Form7"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setClientSize(481, 199);

    B_Visualiza = addToolButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    Template_Separator2 = new QWidget(ToolBar1);
    Template_Separator2->setObjectName(QStringLiteral("Template_Separator2"));
    Template_Separator2->setFixedSize(8, 26);
    ToolBar1->addWidget(Template_Separator2);
    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));

    // The handlers are looked up when a button is clicked, so a derived
    // window's overrides are the ones that run.
    EventoVisualizaFilho = [this](QObject *sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject *sender) { B_ImprimeClick(sender); };
    for (QToolButton *button : {B_Visualiza, B_Imprime, B_Sair})
        connect(button, &QToolButton::clicked, this, [this, button] { clicked(button); });

    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    auto menuItem = [this](const QString &name, const QString &caption, const QKeySequence &shortcut) {
        QAction *action = Print_PopupMenu->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        addAction(action);
        return action;
    };
    Visualiza1 = menuItem(QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_I));
    Imprime1 = menuItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = Print_PopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = menuItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(Visualiza1, &QAction::triggered, this, [this] { Visualiza1Click(Visualiza1); });
    connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });
}

TCF_Print_Form7::~TCF_Print_Form7() = default;

QToolButton *TCF_Print_Form7::addToolButton(const QString &name, const QString &caption, const QString &hint)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // a speed button never takes the focus
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(65, 26);
    QFont font = formFont();
    font.setBold(true);
    button->setFont(font);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    button->setPalette(pal);
    ToolBar1->addWidget(button);
    return button;
}

void TCF_Print_Form7::bindClick(QToolButton *button, ClickHandler handler)
{
    if (button == B_Visualiza)
        EventoVisualizaFilho = std::move(handler);
    else if (button == B_Imprime)
        EventoImprimeFilho = std::move(handler);
}

void TCF_Print_Form7::clicked(QToolButton *button)
{
    ui::runGuarded(this, [&] {
        if (button == B_Visualiza)
            runCommand(button, EventoVisualizaFilho);
        else if (button == B_Imprime)
            runCommand(button, EventoImprimeFilho);
        else if (button == B_Sair)
            B_SairClick(button);
    });
}

void TCF_Print_Form7::runCommand(QObject *Sender, const ClickHandler &handler)
{
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
        // A field whose exit check failed took the focus back: no report with a bad filter.
        if (focusWidget()) return;
    }
    if (m_botaoClicado) return;
    m_botaoClicado = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_botaoClicado};
    if (handler) handler(Sender);
}

void TCF_Print_Form7::B_VisualizaClick(QObject *) {}

void TCF_Print_Form7::B_ImprimeClick(QObject *) {}

void TCF_Print_Form7::B_SairClick(QObject *) { close(); }

void TCF_Print_Form7::Visualiza1Click(QObject *) { B_Visualiza->click(); }

void TCF_Print_Form7::Imprime1Click(QObject *) { B_Imprime->click(); }

void TCF_Print_Form7::Sair1Click(QObject *) { B_Sair->click(); }

void TCF_Print_Form7::ToolButton6Click(QObject *) { close(); }

void TCF_Print_Form7::B_ConfiguraClick(QObject *)
{
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    QPrintDialog PrintDialog1(m_printer.get(), this);
    PrintDialog1.setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1.setOption(QAbstractPrintDialog::PrintPageRange, true);
    PrintDialog1.exec();
}

void TCF_Print_Form7::Preview(QObject *, engine::Report *Report)
{
    // Released once the current event has been handled, also after an error.
    struct Release {
        void operator()(TCF_Preview7 *window) const { window->deleteLater(); }
    };
    std::unique_ptr<TCF_Preview7, Release> preview(new TCF_Preview7(this));
    preview->Execute(Report);
}

} // namespace r20::forms
