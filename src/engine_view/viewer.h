#pragma once

// The page viewer of the preview window: shows one page of a report at a
// time, scrolled inside a grey area, at page width, whole page or a
// percentage. It lays out pages as they are needed and the rest in the
// background, telling its progress in the status text.

#include <QAbstractScrollArea>
#include <QSizeF>
#include <QRectF>
#include <QString>

#include <memory>

class QScrollBar;

namespace r20::engine {

class Report;
class ReportDocument;

class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget *parent = nullptr);
    ~ReportViewer() override;

    // Attaches a report: the viewer makes its own document for it (replacing
    // any earlier one). Nothing is generated until generate() is called.
    void setReport(Report *report);
    Report *report() const;
    // Attaches a document made elsewhere (not owned; may already hold pages).
    void setDocument(ReportDocument *document);
    ReportDocument *document() const noexcept { return m_document; }

    // Current page, from 1 (0 while there is no page).
    int currentPage() const noexcept { return m_currentPage; }
    // Pages generated so far; the final count once isComplete().
    int pageCount() const;
    bool isComplete() const;

    ZoomMode zoomMode() const noexcept { return m_zoomMode; }
    // The percentage in force (computed for the page width and whole page modes).
    int zoomPercentage() const;

    // "Gerando página 12..." while pages are laid out, then "Página 3 de 120";
    // the error's message when a run fails; empty before the first run.
    QString statusText() const noexcept { return m_status; }

    // Scrolling of the page area. Steps are the bars' own single steps; the
    // visible height is the viewport's (Page Down is at the bottom when
    // value == maximum, i.e. range - visible height in the bar's terms).
    QScrollBar *horizontalBar() const { return horizontalScrollBar(); }
    QScrollBar *verticalBar() const { return verticalScrollBar(); }
    int visibleHeight() const;
    int visibleWidth() const;

    // Number of cached page pictures (for tests of the cache).
    int cachedPictureCount() const;

    // Marks a box of a page (millimetres on the paper), e.g. a found text:
    // shows that page and scrolls the box into view. Cleared by
    // clearHighlight() and by a new run.
    void setHighlight(int page, const QRectF &boxMm);
    void clearHighlight();
    int highlightPage() const noexcept { return m_highlightPage; }
    QRectF highlightBox() const noexcept { return m_highlightMm; }

public slots:
    // Starts a new run of the attached report: page 1 shows at once, later
    // pages follow in the background. Errors end in the status text and in
    // generationFailed; nothing is thrown.
    void generate();

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage(); // waits for the layout of the last page
    // Goes to page `page` (from 1), laying it out if needed; out-of-range numbers go to the first or last page.
    void gotoPage(int page);

    void setZoomMode(r20::engine::ReportViewer::ZoomMode mode);
    void setZoomPercentage(int percent); // also sets the mode to Percentage
    void zoomToPageWidth() { setZoomMode(ZoomMode::PageWidth); }
    void zoomToWholePage() { setZoomMode(ZoomMode::WholePage); }

    void scrollToTop();
    void scrollToBottom();

    // Prints the attached report through the print dialog; false when cancelled or failed
    // (a failure also emits generationFailed).
    bool print();

signals:
    void pageChanged(int page);
    void pageCountChanged(int pageCount);
    void statusChanged(const QString &status);
    void zoomChanged(int percent);
    void generationFailed(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void connectDocument();
    void onPageCountChanged(int count);
    void onFinished(int count);
    void onFailed(const QString &message);
    void setStatus(const QString &status);
    void updateStatus();
    void updateScrollBars();
    // The current page's size, or the report's before its first page.
    QSizeF pageSizeMm() const;
    double pixelsPerMm() const;
    QSize pagePixelSize() const;
    void showPage(int page);

    struct Cache;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<ReportDocument> m_ownDocument;
    ReportDocument *m_document = nullptr;
    int m_currentPage = 0;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    int m_percent = 100;
    QString m_status;
    int m_highlightPage = 0;
    QRectF m_highlightMm;
};

// A column of page thumbnails beside a viewer: painted lazily (only those in
// view), the current page marked; a click goes to that page.
class PageThumbnails : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageThumbnails(ReportViewer *viewer, QWidget *parent = nullptr);
    ~PageThumbnails() override;

    ReportViewer *viewer() const noexcept { return m_viewer; }
    int thumbnailWidth() const noexcept { return m_thumbWidth; }
    void setThumbnailWidth(int pixels);
    int paintedThumbnailCount() const; // cached thumbnails (for tests of lazy painting)

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBar();
    int itemHeight() const;

    ReportViewer *m_viewer;
    int m_thumbWidth = 110;
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace r20::engine
