#pragma once

// One run of a report: checks the fonts, raises the report's before-print,
// then lays out pages on demand. Generated pages are kept, so paging back and
// forth never lays out again; a new run starts with start().

#include "engine/page.h"

#include "core/format_settings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace r20::engine {

class Report;
class LayoutEngine;

class ReportDocument : public QObject {
    Q_OBJECT
public:
    // The report is not owned and must outlive the document.
    explicit ReportDocument(Report *report, QObject *parent = nullptr);
    ~ReportDocument() override;

    Report *report() const noexcept { return m_report; }

    // The separators and short date the run formats values with, from the
    // next start() on. Without them a run takes the module's settings in
    // force when it starts (FormatSettings::current()).
    void setFormatSettings(const FormatSettings &settings) { m_formatSettings = settings; }

    // Starts a new run (drops pages of an earlier one): checks that the fonts
    // resolve, calls the report's before-print and lays out page 1.
    // Throws r20::Error (a missing font, or whatever the report's events throw).
    void start();
    bool isStarted() const noexcept { return m_engine != nullptr || m_complete; }
    bool isComplete() const noexcept { return m_complete; }
    // The run is complete and found no row (its one page is blank).
    bool hasNoRows() const noexcept { return m_complete && m_noRows; }

    int pageCount() const { return int(m_pages.size()); } // pages generated so far
    const Page *page(int index) const;                    // 0-based; nullptr when not generated (yet) or released

    // Whether pages stay after they were written. A run that only streams its
    // pages out (a PDF file, a printer) does not keep them, so its memory
    // does not grow with its length; the preview keeps them (the default).
    void setRetainPages(bool retain) noexcept { m_retainPages = retain; }
    bool retainsPages() const noexcept { return m_retainPages; }
    // Frees a page that was written; page(index) is nullptr afterwards.
    void releasePage(int index);
    // Number (from 1) of the page being laid out, 0 when the run is complete or not started.
    int pageInProgress() const;

    // Lays out pages until page `index` (0-based) exists or the report ends;
    // returns whether it exists. Throws as start().
    bool ensurePage(int index);
    void generateAll();

    // Lays out the remaining pages in short slices from the event loop; an
    // error ends the run with generationFailed (nothing is thrown there).
    void generateInBackground();
    bool isGeneratingInBackground() const noexcept { return m_background; }

    QString errorMessage() const { return m_error; } // of the last failed run

signals:
    void pageCountChanged(int pageCount);
    void finished(int pageCount);
    void generationFailed(const QString &message);
    void reset(); // a new run started; earlier pages are gone

private:
    void takePages();
    void finish();
    void backgroundSlice(int run);

    Report *m_report;
    std::optional<FormatSettings> m_formatSettings;
    std::unique_ptr<LayoutEngine> m_engine;
    std::vector<std::unique_ptr<Page>> m_pages;
    bool m_complete = false;
    bool m_noRows = false;
    bool m_retainPages = true;
    bool m_background = false;
    bool m_stepping = false; // a report event may spin an event loop; never lay out re-entrantly
    int m_runId = 0; // slices scheduled for an earlier run stop on their own
    QString m_error;
};

} // namespace r20::engine
