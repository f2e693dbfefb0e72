#include "engine/document.h"

#include "engine/layout_p.h"
#include "engine/render.h"

#include "core/error.h"

#include <QElapsedTimer>
#include <QTimer>

namespace r20::engine {

ReportDocument::ReportDocument(Report *report, QObject *parent) : QObject(parent), m_report(report) {}

ReportDocument::~ReportDocument() = default;

void ReportDocument::start()
{
    m_engine.reset();
    m_pages.clear();
    m_complete = false;
    m_background = false;
    m_error.clear();
    emit reset();
    emit pageCountChanged(0);
    try {
        checkFonts(*m_report);
        m_engine = std::make_unique<LayoutEngine>(*m_report);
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
    m_engine.reset();
    m_complete = true;
    m_background = false;
    emit finished(int(m_pages.size()));
}

bool ReportDocument::ensurePage(int index)
{
    if (!m_engine && !m_complete)
        start();
    while (index >= int(m_pages.size()) && m_engine) {
        bool more = false;
        try {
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
    m_background = true;
    QTimer::singleShot(0, this, &ReportDocument::backgroundSlice);
}

void ReportDocument::backgroundSlice()
{
    if (!m_background)
        return;
    try {
        if (!m_engine && !m_complete)
            start();
        QElapsedTimer clock;
        clock.start();
        // Short slices keep the window responsive while pages are laid out.
        while (m_engine && clock.elapsed() < 30)
            ensurePage(int(m_pages.size()));
    } catch (const Error &e) {
        m_background = false;
        emit generationFailed(e.message());
        return;
    } catch (const std::exception &e) {
        m_engine.reset();
        m_background = false;
        m_error = QString::fromLocal8Bit(e.what());
        emit generationFailed(m_error);
        return;
    }
    if (m_engine)
        QTimer::singleShot(0, this, &ReportDocument::backgroundSlice);
    else
        m_background = false;
}

} // namespace r20::engine
