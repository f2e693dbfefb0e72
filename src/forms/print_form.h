#pragma once

// TCF_Print_Form7: the base of report filter windows. Its tool bar carries
// Visualiza, Imprime and Sair; the two report commands run inside a guard so
// that only one runs at a time. A derived window supplies what the commands do
// by overriding B_VisualizaClick / B_ImprimeClick, or by binding a button to
// another handler with bindClick().

#include "forms/base_form.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrintDialog;
class QPrinter;
class QToolButton;

namespace r20::engine {
class Report;
}

namespace r20::forms {

class TCF_Print_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QObject *Sender)>;

    // Caption "Relatorio", client 481 x 199, close box only.
    explicit TCF_Print_Form7(QWidget *parent = nullptr);
    ~TCF_Print_Form7() override;

    // True exactly while a guarded command runs.
    bool BotaoClicado() const noexcept { return m_botaoClicado; }

public slots:
    // The menu twins: click the button, so the menu takes exactly the button's path.
    void Visualiza1Click(QObject *Sender = nullptr);
    void Imprime1Click(QObject *Sender = nullptr);
    void Sair1Click(QObject *Sender = nullptr);

    // Opens the print dialog (printer and page range); the outcome is ignored.
    void B_ConfiguraClick(QObject *Sender = nullptr);
    // Closes the window.
    void ToolButton6Click(QObject *Sender = nullptr);

    // Shows `Report` in a new preview window, modally, and releases the window after.
    void Preview(QObject *Sender, r20::engine::Report *Report);

protected:
    // The report commands; the base's do nothing. They run inside the guard with
    // the button as Sender, also when the click came from a menu item.
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);
    // Closes the window.
    virtual void B_SairClick(QObject *Sender);

    // Binds B_Visualiza or B_Imprime to another handler (for example both to
    // B_VisualizaClick, told apart by Sender); the guard stays around it.
    void bindClick(QToolButton *button, ClickHandler handler);

    // The guard around a report command, as the buttons run it:
    // 1. the focus is taken away, so the focused field's exit checks run first;
    //    a field that keeps the focus (its check failed) stops the command;
    // 2. while a command runs, another one is ignored without a word;
    // 3. `handler(Sender)` runs with BotaoClicado set, which is cleared when it
    //    ends, also by an exception (which continues to the caller).
    void runCommand(QObject *Sender, const ClickHandler &handler);

    // A flat tool bar button in the look of the window's commands (65 x 26,
    // bold navy caption, room for a picture above it), appended to ToolBar1.
    QToolButton *addToolButton(const QString &name, const QString &caption, const QString &hint);

    QToolButton *B_Visualiza = nullptr;
    QToolButton *B_Imprime = nullptr;
    QWidget *Template_Separator2 = nullptr;
    QToolButton *B_Sair = nullptr;

    QMenu *Print_PopupMenu = nullptr; // not attached; its shortcuts work in the window
    QAction *Visualiza1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N2 = nullptr;
    QAction *Sair1 = nullptr;

private:
    void clicked(QToolButton *button);

    bool m_botaoClicado = false;
    ClickHandler EventoVisualizaFilho;
    ClickHandler EventoImprimeFilho;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace r20::forms
