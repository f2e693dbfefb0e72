#pragma once

// TCF_Preview7: the preview window. Shows a report page by page in the
// engine's viewer, with paging buttons, a page box, a zoom list, page
// thumbnails, a status line and a print command. One window per preview:
// the caller creates it, hands it the report through Execute and releases it.

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace r20::engine {
class PageThumbnails;
class Report;
class ReportViewer;
} // namespace r20::engine

namespace r20::ui {
class TNumEdit;
}

namespace r20::forms {

class TCF_Preview7 : public QDialog {
    Q_OBJECT
public:
    // Caption "Visualização", opened maximized.
    explicit TCF_Preview7(QWidget *parent = nullptr);
    ~TCF_Preview7() override;

    // Attaches `Report` (not owned; it must outlive the window) to the viewer
    // and shows the window modally; returns when the window closes. The pages
    // are generated when the page box first takes the focus, i.e. as the window opens.
    void Execute(r20::engine::Report *Report);

    // The zoom list's entries, in order.
    static QStringList zoomEntries();

    r20::engine::ReportViewer *viewer() const noexcept { return ppViewer1; }
    bool isExecuted() const noexcept { return Executed; }

public slots:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Goes to the page typed in the page box; a number beyond 32 bits raises a conversion error.
    void gotoTypedPage();
    // Applies the zoom list entry `index`, then gives the focus back to the page box.
    void applyZoom(int index);
    // Prints the attached report through the print dialog.
    void printReport();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    QFrame *ToolBar1 = nullptr;
    QToolButton *B_Sair = nullptr;
    QToolButton *B_Imprime = nullptr;
    QWidget *Panel4 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    r20::ui::TNumEdit *NumEdit1 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *AdrockComboBox1 = nullptr;
    r20::engine::ReportViewer *ppViewer1 = nullptr;
    r20::engine::PageThumbnails *Thumbnails = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *L_Status = nullptr;

    QMenu *PopupMenu1 = nullptr;
    QAction *actImprime = nullptr;
    QAction *actIrParaPagina = nullptr;
    QAction *actZoom = nullptr;
    QAction *actSair = nullptr;

private:
    void generateOnce();
    bool pageBoxKey(const QKeyEvent *key);

    bool Executed = false;
};

} // namespace r20::forms
