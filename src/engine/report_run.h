#pragma once

// One pass over the rows of a report or sub-report: where its groups start
// and end, its rows, and the sums they add up to. This is the only code that
// walks a report's rows; what becomes of each band is the sink's business: the
// page layout lays the bands out and places them, an export turns them into
// table rows. Both therefore see the same groups, the same events and the
// same sums.

#include "engine/model.h"

#include <utility>
#include <vector>

namespace r20::engine {

class DataPipeline;

class ReportRun {
public:
    // What a band is to the bands around it: a title or group header leads
    // into the rows below it, a group footer or summary closes the rows above it.
    enum class BandRole { Header, Detail, Footer };

    // Receives the run's bands in print order: the title with the first row,
    // then for each row the footers of the groups it ends, the headers of the
    // groups it starts and its detail band; at the end the footers still open
    // and the summary. Each comes with its before-generate event raised and
    // the row it shows current in the pipeline (a footer shows its group's
    // last row).
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void band(const Band &band, BandRole role, ReportRun &run) = 0;
        // A group that starts on a new page is about to start.
        virtual void groupBreakNewPage() {}
        virtual void groupHeaderStarted(int level) { static_cast<void>(level); }
        virtual void groupFooterEnded(int level) { static_cast<void>(level); }
    };

    // Throws r20::Error when the pipeline, a group's break field or a sum's
    // field that the definition names is missing.
    explicit ReportRun(const Report &report);

    const Report &report;
    DataPipeline *pipeline = nullptr; // none: the report has no rows
    int rows = 0;

    // Row r, the rows in order from 0.
    void row(int r, Sink &sink);
    // After the last row; nothing for a run without rows.
    void finish(Sink &sink);
    // Every row, then the end.
    void walk(Sink &sink);

    // What a sum object of this run holds at this point of the run; 0 for an
    // object that is not one of its sums.
    double sumValue(const PrintObject *sum) const;
    // The sums that print in `container` (a band, or a region), in design
    // order: the visible ones, also inside its visible regions. The run keeps
    // every sum of its bands, found the same way whatever their visibility.
    static std::vector<const PrintObject *> printedSums(const ObjectContainer &container);
    // The pipeline's index of an object's field (cached), -1 when absent.
    int fieldIndex(const PrintObject *object);
    // Headers of the groups now open, for reprinting on a continuation page.
    bool headerOpen(int level) const { return m_headerOpen[std::size_t(level)]; }

private:
    struct SumSlot {
        const PrintObject *object;
        int field;
        int resetLevel; // -1: whole run
        double value;
    };
    void send(const Band &band, BandRole role, Sink &sink);
    void resetSums(int fromLevel);
    void accumulate(int r);

    std::vector<SumSlot> m_sums;
    std::vector<int> m_breakFields;
    std::vector<bool> m_headerOpen;
    std::vector<std::pair<const PrintObject *, int>> m_fieldCache;
};

} // namespace r20::engine
