/*
 * Shows one page of a document in a scrolling view, with a strip of thumbnails that follows it.
 * Navigation ends in showPage(), which sets the current page and its scroll ranges; paintEvent()
 * then draws that page from a small picture cache. The document's signals bring new page counts
 * and failures, and errors caught here go through onFailed(). The viewer counts pages from 1, with
 * 0 for none, while the document counts from 0. The thumbnails read the viewer's document and
 * page, and send clicks back through gotoPage().
 */
#include "engine_view/viewer.h"

#include "engine/document.h"
#include "engine/model.h"
#include "engine_view/print.h"
#include "engine/render.h"

#include "core/error.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <list>

namespace r20::engine {

namespace {

constexpr int kMargin = 30;     // empty space around the page, in pixels
constexpr int kMaxPictures = 6; // page pictures kept at the current zoom

// `size` is in logical pixels. The image is dpr times larger and tagged with that ratio, so
// drawing still uses logical units: 400 x 600 at 1.5 makes a 600 x 900 image.
QImage pagePicture(const Page &page, QSize size, qreal dpr)
{
    QImage img(QSize(int(size.width() * dpr), int(size.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it must be filled before drawing.
    img.fill(Qt::white);
    QPainter p(&img);
    render(page, p, QRectF(0, 0, size.width(), size.height()));
    return img;
}

} // namespace

// Pictures of pages at one zoom, ordered by last use. The painter compares zoomKey, in pixels per
// millimetre, with the current scale and empties the list when they differ.
struct ReportViewer::Cache {
    double zoomKey = 0;
    std::list<std::pair<int, QImage>> pictures; // most recent first

    void clear() { pictures.clear(); }
    const QImage *find(int page)
    {
        for (auto it = pictures.begin(); it != pictures.end(); ++it) {
            if (it->first == page) {
                // Moves the list node to the front without copying the picture, which keeps the
                // iterator valid.
                pictures.splice(pictures.begin(), pictures, it);
                return &pictures.front().second;
            }
        }
        return nullptr;
    }
    const QImage &add(int page, QImage img)
    {
        pictures.emplace_front(page, std::move(img));
        // The seventh picture pushes out the one unused for longest. The new one is at the front,
        // so the reference returned stays good until a later add or clear.
        while (int(pictures.size()) > kMaxPictures)
            pictures.pop_back();
        return pictures.front().second;
    }
};

ReportViewer::ReportViewer(QWidget *parent) : QAbstractScrollArea(parent), m_cache(std::make_unique<Cache>())
{
    // Being always visible, this bar does not change the viewport's width as pages grow or shrink;
    // in page-width mode that width sets the zoom.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(Report *report)
{
    auto doc = std::make_unique<ReportDocument>(report);
    setDocument(doc.get());
    // Ownership is taken after setDocument(), which resets m_ownDocument; taken earlier, the new
    // document would be deleted there.
    m_ownDocument = std::move(doc);
}

Report *ReportViewer::report() const
{
    return m_document ? m_document->report() : nullptr;
}

void ReportViewer::setDocument(ReportDocument *document)
{
    // Must come before the old owned document is deleted below; otherwise its destroyed signal
    // would clear the pointer just set to the new one.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    m_ownDocument.reset();
    m_cache->clear();
    m_currentPage = 0;
    connectDocument();
    if (m_document && m_document->pageCount() > 0)
        m_currentPage = 1;
    updateScrollBars();
    updateStatus();
    viewport()->update();
    emit pageCountChanged(pageCount());
    emit pageChanged(m_currentPage);
}

void ReportViewer::connectDocument()
{
    if (!m_document)
        return;
    connect(m_document, &ReportDocument::pageCountChanged, this, &ReportViewer::onPageCountChanged);
    connect(m_document, &ReportDocument::finished, this, &ReportViewer::onFinished);
    connect(m_document, &ReportDocument::generationFailed, this, &ReportViewer::onFailed);
    // The old page numbers no longer apply. Going back to 0 lets the next page count bring up page
    // 1 again.
    connect(m_document, &ReportDocument::reset, this, [this] {
        m_cache->clear();
        m_currentPage = 0;
        viewport()->update();
    });
    // A document set from outside can be deleted before the viewer. It is already being destroyed
    // when this runs, so only the pointer is dropped and nothing is called on it.
    connect(m_document, &QObject::destroyed, this, [this] {
        m_document = nullptr;
        m_currentPage = 0;
        m_cache->clear();
        viewport()->update();
    });
}

int ReportViewer::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

bool ReportViewer::isComplete() const
{
    return m_document && m_document->isComplete();
}

int ReportViewer::zoomPercentage() const
{
    // 100% means one millimetre on paper takes one logical millimetre on screen: at 96 dpi that is
    // 3.78 pixels, so a fitted page at 7.56 reads as 200%.
    const double screenPpm = logicalDpiX() / 25.4;
    return int(std::lround(pixelsPerMm() / screenPpm * 100.0));
}

int ReportViewer::visibleHeight() const
{
    return viewport()->height();
}

int ReportViewer::visibleWidth() const
{
    return viewport()->width();
}

int ReportViewer::cachedPictureCount() const
{
    return int(m_cache->pictures.size());
}

// Restarts the view on the document: start() runs here and may throw, and whatever it leaves to do
// goes on in the background. If no page is ready yet the view goes to page 0, and the first page
// count above zero moves it to page 1.
void ReportViewer::generate()
{
    if (!m_document)
        return;
    m_cache->clear();
    clearHighlight();
    try {
        m_document->start();
    } catch (const Error &e) {
        onFailed(e.message());
        return;
    }
    if (!m_document->isComplete())
        m_document->generateInBackground();
    showPage(m_document->pageCount() > 0 ? 1 : 0);
    updateStatus();
}

void ReportViewer::firstPage()
{
    gotoPage(1);
}

void ReportViewer::priorPage()
{
    gotoPage(m_currentPage - 1);
}

void ReportViewer::nextPage()
{
    gotoPage(m_currentPage + 1);
}

void ReportViewer::lastPage()
{
    if (!m_document)
        return;
    try {
        // The last page is known only when the layout is complete, so this blocks until it is.
        // After a failure the view goes to the last page there is.
        if (m_document->isStarted() && !m_document->isComplete())
            m_document->generateAll();
    } catch (const Error &e) {
        onFailed(e.message());
    }
    gotoPage(pageCount());
}

// Brings the number into range, first having the document lay out pages up to it if it is still
// running. Page 12 of a complete 10-page document shows page 10.
void ReportViewer::gotoPage(int page)
{
    if (!m_document)
        return;
    if (page < 1)
        page = 1;
    if (page > pageCount() && m_document->isStarted() && !m_document->isComplete()) {
        try {
            m_document->ensurePage(page - 1);
        } catch (const Error &e) {
            onFailed(e.message());
        }
    }
    if (page > pageCount())
        page = pageCount();
    if (page < 1)
        return; // nothing generated yet
    showPage(page);
}

void ReportViewer::showPage(int page)
{
    // The same page only repaints: the scroll position stays and no pageChanged is sent.
    if (page == m_currentPage) {
        viewport()->update();
        return;
    }
    m_currentPage = page;
    // The range comes first, since pages may differ in size and the bar limits its value to the
    // range.
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    updateStatus();
    emit pageChanged(m_currentPage);
}

void ReportViewer::setZoomMode(ReportViewer::ZoomMode mode)
{
    m_zoomMode = mode;
    m_cache->clear();
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(zoomPercentage());
}

void ReportViewer::setZoomPercentage(int percent)
{
    // Keeps the scale above zero and caps the picture size; setZoomMode() then does the refresh
    // and sends the signal.
    m_percent = std::clamp(percent, 1, 1000);
    setZoomMode(ZoomMode::Percentage);
}

void ReportViewer::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ReportViewer::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool ReportViewer::print()
{
    if (!m_document)
        return false;
    try {
        // False means cancelled, failed or no document; a failure is told apart by
        // generationFailed, sent from onFailed().
        return printWithDialog(*m_document, this);
    } catch (const Error &e) {
        onFailed(e.message());
        return false;
    }
}

void ReportViewer::onPageCountChanged(int count)
{
    // Only a view with no page yet moves to page 1; later counts leave the reader where they are.
    if (m_currentPage == 0 && count > 0)
        showPage(1);
    updateStatus();
    emit pageCountChanged(count);
}

void ReportViewer::onFinished(int count)
{
    if (m_currentPage == 0 && count > 0)
        showPage(1);
    updateStatus();
    emit pageCountChanged(count);
}

void ReportViewer::onFailed(const QString &message)
{
    setStatus(message);
    emit generationFailed(message);
}

void ReportViewer::setStatus(const QString &status)
{
    // Repeated texts are dropped, so updateStatus() can be called freely without sending needless
    // signals.
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

void ReportViewer::updateStatus()
{
    // Before the start only a document error replaces the status; otherwise the previous text
    // stays.
    if (!m_document || !m_document->isStarted()) {
        if (m_document && !m_document->errorMessage().isEmpty())
            setStatus(m_document->errorMessage());
        return;
    }
    if (!m_document->isComplete()) {
        setStatus(QStringLiteral("Gerando página %1...").arg(std::max(1, m_document->pageInProgress())));
        return;
    }
    if (m_document->hasNoRows() && !m_document->report()->noDataText.isEmpty()) {
        setStatus(m_document->report()->noDataText);
        return;
    }
    setStatus(QStringLiteral("Página %1 de %2").arg(m_currentPage).arg(m_document->pageCount()));
}

// The size of the current page, or of the first one while the current page is 0. Without a page it
// falls back to the report's setup, so zoom and scroll ranges can be worked out before anything is
// laid out.
QSizeF ReportViewer::pageSizeMm() const
{
    if (const Page *p = m_document ? m_document->page(std::max(0, m_currentPage - 1)) : nullptr)
        return {p->widthMm, p->heightMm};
    if (m_document && m_document->report())
        return {m_document->report()->pageSetup.pageWidth(), m_document->report()->pageSetup.pageHeight()};
    return {210, 297}; // A4 until a page is there
}

double ReportViewer::pixelsPerMm() const
{
    const QSizeF page = pageSizeMm();
    const double wMm = page.width(), hMm = page.height();
    // The floor of 10 keeps the scale positive in a tiny window. A viewport 900 wide leaves 840,
    // which is 4 pixels per millimetre for a 210 mm page.
    const double availW = std::max(10, viewport()->width() - 2 * kMargin);
    const double availH = std::max(10, viewport()->height() - 2 * kMargin);
    switch (m_zoomMode) {
    case ZoomMode::PageWidth:
        return availW / wMm;
    case ZoomMode::WholePage:
        return std::min(availW / wMm, availH / hMm);
    case ZoomMode::Percentage:
        break;
    }
    // 150% at 96 dpi gives 1.5 * 96 / 25.4, or 5.67 pixels per millimetre.
    return m_percent / 100.0 * logicalDpiX() / 25.4;
}

QSize ReportViewer::pagePixelSize() const
{
    const QSizeF page = pageSizeMm();
    const double ppm = pixelsPerMm();
    return QSize(int(std::lround(page.width() * ppm)), int(std::lround(page.height() * ppm)));
}

void ReportViewer::updateScrollBars()
{
    const QSize page = pagePixelSize();
    const QSize view = viewport()->size();
    const int contentW = page.width() + 2 * kMargin;
    const int contentH = page.height() + 2 * kMargin;
    // The range is only what does not fit, zero when all does: content 960 wide in a view of 600
    // scrolls from 0 to 360.
    horizontalScrollBar()->setRange(0, std::max(0, contentW - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The fitting modes take their scale from the viewport, so a new size makes the pictures
    // stale; a fixed percentage keeps them.
    if (m_zoomMode != ZoomMode::Percentage)
        m_cache->clear();
    updateScrollBars();
}

void ReportViewer::scrollContentsBy(int, int)
{
    // The whole view is repainted instead of shifting pixels, as paintEvent() works out the page's
    // place from the scroll bars.
    viewport()->update();
}

void ReportViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QSize size = pagePixelSize();
    const QSize view = viewport()->size();
    int x = kMargin - horizontalScrollBar()->value();
    // A page narrower than the view is centred; vertically it keeps to the top margin.
    if (size.width() + 2 * kMargin < view.width())
        x = (view.width() - size.width()) / 2;
    const int y = kMargin - verticalScrollBar()->value();
    const QRect pageRect(QPoint(x, y), size);
    // Filled before the page is looked up, so an empty sheet shows while there is no page.
    p.fillRect(pageRect, palette().color(QPalette::Base));
    const Page *page = m_document && m_currentPage > 0 ? m_document->page(m_currentPage - 1) : nullptr;
    if (!page)
        return;
    const double key = pixelsPerMm();
    // Also catches scale changes that did not pass through setZoomMode(), such as moving to a page
    // of another size in a fitting mode.
    if (std::abs(key - m_cache->zoomKey) > 1e-9) {
        m_cache->clear();
        m_cache->zoomKey = key;
    }
    const QImage *img = m_cache->find(m_currentPage);
    if (!img)
        img = &m_cache->add(m_currentPage, pagePicture(*page, size, devicePixelRatioF()));
    p.drawImage(pageRect.topLeft(), *img);
    if (m_highlightPage == m_currentPage && !m_highlightMm.isEmpty()) {
        // The box is stored in millimetres and scaled at each paint, so it follows the zoom
        // without being updated.
        const QRectF box(pageRect.left() + m_highlightMm.left() * key, pageRect.top() + m_highlightMm.top() * key,
                         m_highlightMm.width() * key, m_highlightMm.height() * key);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(230, 120, 0), 1.5));
        p.setBrush(QColor(255, 220, 0, 110));
        p.drawRect(box.adjusted(-2, -1, 2, 1));
    }
}

void ReportViewer::setHighlight(int page, const QRectF &boxMm)
{
    m_highlightPage = page;
    m_highlightMm = boxMm;
    // The page must be shown before the measuring below, because the scale and the scroll ranges
    // depend on its size.
    gotoPage(page);
    // Scroll the box into view, with some room around it.
    const double ppm = pixelsPerMm();
    const QSize size = pagePixelSize();
    const QSize view = viewport()->size();
    const int top = kMargin + int(boxMm.top() * ppm);
    const int bottom = kMargin + int(boxMm.bottom() * ppm);
    QScrollBar *v = verticalScrollBar();
    // Scrolls only if the box is within 40 pixels of an edge or outside the view, and then puts it
    // a third of the way down: a top of 1000 in a view 600 high scrolls to 800.
    if (top - 40 < v->value() || bottom + 40 > v->value() + view.height())
        v->setValue(std::max(0, top - view.height() / 3));
    if (size.width() + 2 * kMargin > view.width()) {
        const int left = kMargin + int(boxMm.left() * ppm);
        const int right = kMargin + int(boxMm.right() * ppm);
        QScrollBar *h = horizontalScrollBar();
        if (left < h->value() || right > h->value() + view.width())
            h->setValue(std::max(0, left - view.width() / 4));
    }
    viewport()->update();
}

void ReportViewer::clearHighlight()
{
    m_highlightPage = 0;
    m_highlightMm = QRectF();
    viewport()->update();
}

// ---------------------------------------------------------------- thumbnails

struct PageThumbnails::Cache {
    // Keyed by page index from 0. There is no size limit: a picture stays until the width is set
    // or the page count drops to zero.
    QHash<int, QImage> images;
};

PageThumbnails::PageThumbnails(ReportViewer *viewer, QWidget *parent)
    : QAbstractScrollArea(parent), m_viewer(viewer), m_cache(std::make_unique<Cache>())
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setMinimumWidth(m_thumbWidth + 40);
    connect(viewer, &ReportViewer::pageCountChanged, this, [this](int count) {
        if (count == 0)
            m_cache->images.clear();
        updateScrollBar();
        viewport()->update();
    });
    connect(viewer, &ReportViewer::pageChanged, this, [this](int page) {
        // Keep the current page's thumbnail in view.
        const int top = (page - 1) * itemHeight();
        QScrollBar *bar = verticalScrollBar();
        // Scrolls as little as possible: an item above the view is aligned to the top, one below
        // it to the bottom, and a visible one stays put.
        if (top < bar->value())
            bar->setValue(top);
        else if (top + itemHeight() > bar->value() + viewport()->height())
            bar->setValue(top + itemHeight() - viewport()->height());
        viewport()->update();
    });
}

PageThumbnails::~PageThumbnails() = default;

void PageThumbnails::setThumbnailWidth(int pixels)
{
    // The lower limit keeps the item height above zero, and paintEvent() and mousePressEvent()
    // divide by it.
    m_thumbWidth = std::max(20, pixels);
    m_cache->images.clear();
    setMinimumWidth(m_thumbWidth + 40);
    updateScrollBar();
    viewport()->update();
}

int PageThumbnails::paintedThumbnailCount() const
{
    return int(m_cache->images.size());
}

int PageThumbnails::itemHeight() const
{
    // Each slot has A4 proportions whatever its page's size, so a page's position is its index
    // times this height and no page need be loaded to find it. A width of 140 gives 198 for the
    // picture, plus the number's line and spacing.
    return int(m_thumbWidth * 297.0 / 210.0) + fontMetrics().height() + 16;
}

void PageThumbnails::updateScrollBar()
{
    const int total = m_viewer->pageCount() * itemHeight();
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(itemHeight() / 4);
}

void PageThumbnails::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void PageThumbnails::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    ReportDocument *doc = m_viewer->document();
    if (!doc)
        return;
    const int h = itemHeight();
    const int offset = verticalScrollBar()->value();
    // Only pages in view are drawn, and pictures are made as they first appear. With items 230
    // high, an offset of 500 and a view of 600, those are indexes 2 to 4.
    const int first = offset / h;
    const int last = std::min(doc->pageCount() - 1, (offset + viewport()->height()) / h);
    for (int i = first; i <= last; ++i) {
        const Page *page = doc->page(i);
        // A page the document cannot supply leaves its slot empty, and the others keep their
        // places.
        if (!page)
            continue;
        // The picture itself keeps the page's true proportions within the slot.
        const QSize size(m_thumbWidth, int(std::lround(m_thumbWidth * page->heightMm / page->widthMm)));
        const int x = (viewport()->width() - size.width()) / 2;
        const int y = i * h - offset + 6;
        auto it = m_cache->images.find(i);
        if (it == m_cache->images.end())
            it = m_cache->images.insert(i, pagePicture(*page, size, devicePixelRatioF()));
        p.drawImage(QPoint(x, y), *it);
        if (i + 1 == m_viewer->currentPage()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 3));
            p.drawRect(QRect(QPoint(x, y), size).adjusted(-2, -2, 2, 2));
        }
        p.setPen(palette().color(QPalette::BrightText));
        p.drawText(QRect(0, y + size.height() + 2, viewport()->width(), fontMetrics().height()), Qt::AlignCenter,
                   QString::number(i + 1));
    }
}

void PageThumbnails::mousePressEvent(QMouseEvent *event)
{
    // The inverse of the placement in paintEvent(): with items 230 high, a click at 100 scrolled
    // by 500 gives index 2. Clicks below the last page are ignored.
    const int index = (int(event->position().y()) + verticalScrollBar()->value()) / itemHeight();
    if (index >= 0 && index < m_viewer->pageCount())
        m_viewer->gotoPage(index + 1);
}

} // namespace r20::engine
