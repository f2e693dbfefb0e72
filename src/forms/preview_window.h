#pragma once

// TCF_Preview7: the preview window. Shows a report page by page in the
// engine's viewer, with paging buttons, a page box, a zoom list, page
// thumbnails, a status line and a print command. One window per preview:
// the caller creates it, hands it the report through Execute and releases it.

#include "engine/text_search.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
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

    // A file format offered under "Exportar", which the window that shows a
    // report fills (the button stays disabled until then). `write` runs once
    // every page is laid out; it throws r20::Error on failure and must leave
    // an earlier file as it was.
    struct ExportFormat {
        QString caption; // menu entry, e.g. "Excel (.xlsx)"
        QString suffix;  // without the dot
        QString filter;  // file dialog filter
        std::function<void(const QString &fileName)> write;
    };
    void addExportFormat(ExportFormat format);
    const std::vector<ExportFormat> &exportFormats() const noexcept { return m_exportFormats; }
    // Where the save dialog opens: the user's Documents folder (the home
    // folder when there is none).
    static QString exportFolder();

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
    // Asks for a file name (opening in exportFolder()) and writes the report
    // in exportFormats()[index]; errors go to the standard error box.
    void exportReport(int index);
    // Focus to the find box (Ctrl+F).
    void focusFind();
    // Marks the next (previous) page text that holds the find box's text,
    // going round at the end; F3 / Enter in the box, Shift+F3.
    void findNext();
    void findPrevious();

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

    QToolButton *B_Exportar = nullptr;
    QMenu *MenuExportar = nullptr;
    QFrame *PanelLocalizar = nullptr;
    QLineEdit *edtLocalizar = nullptr;
    QAction *actLocalizar = nullptr;
    QAction *actLocalizarProxima = nullptr;
    QAction *actLocalizarAnterior = nullptr;

private:
    void generateOnce();
    bool pageBoxKey(const QKeyEvent *key);
    QString askExportFileName(const ExportFormat &format);
    void find(int step);

    bool Executed = false;
    std::vector<ExportFormat> m_exportFormats;
    std::vector<r20::engine::TextHit> m_hits;
    QString m_hitsFor; // the text m_hits were found for
    int m_hit = -1;
};

} // namespace r20::forms
