/*
 * Drives one layout run at a time and keeps its finished pages. start() clears the previous run
 * and builds a LayoutEngine; ensurePage() steps that engine and moves finished pages into m_pages
 * until the requested index exists. After the last step finish() drops the engine, so a null
 * engine with m_complete set means a finished run, and without it one that failed or never began.
 * Background generation calls ensurePage() in timed slices.
 */
#include "engine/document.h"

#include "engine/fonts.h"
#include "engine/layout_p.h"

#include "core/error.h"

#include <QElapsedTimer>
#include <QTimer>

namespace r20::engine {

ReportDocument::ReportDocument(Report *report, QObject *parent) : QObject(parent), m_report(report) {}

ReportDocument::~ReportDocument() = default;

void ReportDocument::start()
{
    if (m_stepping)
        throw Error(QStringLiteral("O relatório já está sendo gerado."));
    m_engine.reset();
    m_pages.clear();
    ++m_runId;
    m_complete = false;
    m_noRows = false;
    m_background = false;
    m_error.clear();
    emit reset();
    emit pageCountChanged(0);
    try {
        checkFonts(*m_report);
        m_engine = std::make_unique<LayoutEngine>(*m_report, m_formatSettings ? *m_formatSettings : FormatSettings::current());
        m_engine->begin();
        takePages();
        if (m_engine->isDone())
            finish();
        else
            ensurePage(0);
    } catch (const Error &e) {
        m_engine.reset();
        m_error = e.message();
        throw;
    }
}

const Page *ReportDocument::page(int index) const
{
    if (index < 0 || index >= int(m_pages.size()))
        return nullptr;
    return m_pages[std::size_t(index)].get();
}

void ReportDocument::releasePage(int index)
{
    // The slot stays in the vector, so later pages keep their index and the page count does not
    // drop.
    if (index >= 0 && index < int(m_pages.size()))
        m_pages[std::size_t(index)].reset();
}

int ReportDocument::pageInProgress() const
{
    return m_engine ? m_engine->pageInProgress() : 0;
}

void ReportDocument::takePages()
{
    auto fresh = m_engine->takeFinishedPages();
    if (fresh.empty())
        return;
    for (auto &p : fresh)
        m_pages.push_back(std::move(p));
    emit pageCountChanged(int(m_pages.size()));
}

void ReportDocument::finish()
{
    // Has to be read before the engine is destroyed on the next line.
    m_noRows = m_engine && m_engine->hasNoRows();
    m_engine.reset();
    m_complete = true;
    m_background = false;
    emit finished(int(m_pages.size()));
}

bool ReportDocument::ensurePage(int index)
{
    // A report event that calls back while step() runs only learns which pages exist; no nested
    // step starts.
    if (m_stepping)
        return index < int(m_pages.size());
    // After a failed run both are unset, so the next request starts over.
    if (!m_engine && !m_complete)
        start();
    while (index >= int(m_pages.size()) && m_engine) {
        bool more = false;
        try {
            // The destructor clears the flag when step() throws too; otherwise later calls to
            // start() would be refused. Its scope ends before takePages(), so slots on that signal
            // may ask for pages.
            struct Stepping {
                bool &flag;
                explicit Stepping(bool &f) : flag(f) { flag = true; }
                ~Stepping() { flag = false; }
            } stepping(m_stepping);
            more = m_engine->step();
        } catch (const Error &e) {
            m_engine.reset();
            m_background = false;
            m_error = e.message();
            throw;
        }
        takePages();
        if (!more)
            finish();
    }
    return index < int(m_pages.size());
}

void ReportDocument::generateAll()
{
    ensurePage(std::numeric_limits<int>::max() - 1);
}

void ReportDocument::generateInBackground()
{
    if (m_complete || m_background)
        return;
    if (!m_engine) {
        try {
            start();
        } catch (const Error &e) {
            emit generationFailed(e.message());
            return;
        }
        if (m_complete)
            return;
    }
    m_background = true;
    const int run = m_runId;
    QTimer::singleShot(0, this, [this, run] { backgroundSlice(run); });
}

void ReportDocument::backgroundSlice(int run)
{
    if (!m_background || run != m_runId)
        return;
    if (m_stepping) {
        QTimer::singleShot(10, this, [this, run] { backgroundSlice(run); });
        return;
    }
    try {
        // Asking for the index just past the last page yields one page per call. The clock is read
        // between pages, so a slow page can overrun the 30 ms.
        QElapsedTimer clock;
        clock.start();
        // Short slices keep the window responsive while pages are laid out.
        while (m_engine && clock.elapsed() < 30 && m_runId == run)
            ensurePage(int(m_pages.size()));
    } catch (const Error &e) {
        m_background = false;
        emit generationFailed(e.message());
        return;
    } catch (const std::exception &e) {
        // ensurePage() cleans up only after an Error, so other exceptions drop the engine here.
        m_engine.reset();
        m_background = false;
        m_error = QString::fromLocal8Bit(e.what());
        emit generationFailed(m_error);
        return;
    }
    if (m_engine && m_runId == run)
        QTimer::singleShot(0, this, [this, run] { backgroundSlice(run); });
    else
        m_background = false;
}

} // namespace r20::engine
