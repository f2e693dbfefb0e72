// One pass over the rows of a report or sub-report: group breaks, sums and
// the bands each row brings.

#include "engine/report_run.h"

#include "engine/pipeline.h"

#include "core/error.h"

namespace r20::engine {

namespace {

// The sums of a container in design order, also those inside its regions
// (not those of its sub-reports, which are runs of their own). With
// `printedOnly`, only the visible ones inside visible regions.
template <class F>
void eachSum(const ObjectContainer &c, bool printedOnly, F &&take)
{
    for (const auto &o : c.objects()) {
        if (printedOnly && !o->visible)
            continue;
        if (o->kind == ObjectKind::Sum)
            take(o.get());
        else if (o->kind == ObjectKind::Region)
            eachSum(*o, printedOnly, take);
    }
}

} // namespace

// Resolves break and sum fields to indexes once and throws on an unknown name, so the row loop
// needs no lookups for them. The row count is also read just once, here. A report without a
// pipeline gets 0 rows, and walk then sends no bands.
ReportRun::ReportRun(const Report &r) : report(r)
{
    pipeline = report.pipeline();
    if (!report.pipelineName.isEmpty() && !pipeline)
        throw Error(QStringLiteral("Pipeline de dados não encontrado: %1").arg(report.pipelineName));
    rows = pipeline ? pipeline->rowCount() : 0;
    const auto &groups = report.groups();
    for (const auto &g : groups) {
        const int f = pipeline ? pipeline->fieldIndex(g->breakField) : -1;
        if (pipeline && f < 0)
            throw Error(QStringLiteral("Campo de quebra do grupo %1 não encontrado: %2").arg(g->name, g->breakField));
        m_breakFields.push_back(f);
    }
    m_headerOpen.assign(groups.size(), false);
    for (const Band *b : report.bands()) {
        // Invisible sums are registered too, so they keep adding up even though printedSums leaves
        // them out.
        eachSum(*b, false, [&](const PrintObject *o) {
            // Level -1 marks a sum that no group resets: it runs over the whole report.
            int level = -1;
            for (std::size_t j = 0; j < groups.size(); ++j) {
                if (!o->resetGroup.isEmpty() && groups[j]->name == o->resetGroup)
                    level = int(j);
            }
            const int f = pipeline ? pipeline->fieldIndex(o->field) : -1;
            if (pipeline && f < 0)
                throw Error(QStringLiteral("Campo da soma %1 não encontrado: %2").arg(o->name, o->field));
            m_sums.push_back({o, f, level, 0.0});
        });
    }
}

std::vector<const PrintObject *> ReportRun::printedSums(const ObjectContainer &container)
{
    std::vector<const PrintObject *> out;
    eachSum(container, true, [&](const PrintObject *o) { out.push_back(o); });
    return out;
}

void ReportRun::resetSums(int fromLevel)
{
    for (auto &s : m_sums) {
        // A break also ends the groups nested inside it: fromLevel 1 clears sums of levels 1 and 2
        // but keeps those of level 0 and the report totals at -1.
        if (s.resetLevel >= fromLevel)
            s.value = 0;
    }
}

void ReportRun::accumulate(int r)
{
    for (auto &s : m_sums) {
        if (s.field >= 0)
            s.value += pipeline->value(r, s.field).toDouble();
    }
}

double ReportRun::sumValue(const PrintObject *sum) const
{
    for (const auto &s : m_sums) {
        if (s.object == sum)
            return s.value;
    }
    // A sum not registered by the constructor reads as 0.
    return 0;
}

// Caches by object address, including the -1 of a field not found, so each object's name is looked
// up once per run.
int ReportRun::fieldIndex(const PrintObject *object)
{
    for (const auto &c : m_fieldCache) {
        if (c.first == object)
            return c.second;
    }
    const int f = pipeline ? pipeline->fieldIndex(object->field) : -1;
    m_fieldCache.emplace_back(object, f);
    return f;
}

void ReportRun::send(const Band &band, BandRole role, Sink &sink)
{
    // Once per band instance, whatever the sink makes of it.
    if (band.beforeGenerate)
        band.beforeGenerate();
    sink.band(band, role, *this);
}

// Rows must come in ascending order without gaps, because breaks are found by comparing with row r
// - 1 and the sums build up from call to call.
void ReportRun::row(int r, Sink &sink)
{
    const auto &groups = report.groups();
    const int n = int(groups.size());
    pipeline->setCurrentRow(r);
    // The outermost group to open. Row 0 opens them all; on later rows n means no break. With
    // region at level 0 and city at level 1, a new city gives 1 and a new region gives 0, which
    // closes and reopens both.
    int level = 0;
    if (r == 0) {
        send(report.title(), BandRole::Header, sink);
    } else {
        level = n;
        for (int j = 0; j < n; ++j) {
            const int f = m_breakFields[std::size_t(j)];
            // The search stops at the outermost change, so an inner group breaks with its outer
            // one even if its own value stayed the same.
            if (!(pipeline->value(r - 1, f) == pipeline->value(r, f))) {
                level = j;
                break;
            }
        }
        if (level < n) {
            // Footers belong to the group that ends, so they see its last row.
            pipeline->setCurrentRow(r - 1);
            // Footers run from the innermost group outwards, the reverse of the headers.
            for (int j = n - 1; j >= level; --j) {
                send(groups[std::size_t(j)]->footer, BandRole::Footer, sink);
                m_headerOpen[std::size_t(j)] = false;
                sink.groupFooterEnded(j);
            }
            pipeline->setCurrentRow(r);
            // Comes after the footers, which still need the totals of the group that ended.
            resetSums(level);
        }
    }
    for (int j = level; j < n; ++j) {
        if (groups[std::size_t(j)]->newPage)
            sink.groupBreakNewPage();
        sink.groupHeaderStarted(j);
        send(groups[std::size_t(j)]->header, BandRole::Header, sink);
        m_headerOpen[std::size_t(j)] = true;
    }
    // Placed between headers and detail: a sum read in the detail band includes this row, while
    // one read in a group header does not yet.
    accumulate(r);
    send(report.detail(), BandRole::Detail, sink);
}

void ReportRun::finish(Sink &sink)
{
    // Without rows there is no summary either, just as there is no title, which row 0 sends.
    if (rows <= 0)
        return;
    const auto &groups = report.groups();
    // Footers and summary see the last row as the current one. Sums are not reset here, so the
    // summary can still print them.
    pipeline->setCurrentRow(rows - 1);
    for (int j = int(groups.size()) - 1; j >= 0; --j) {
        send(groups[std::size_t(j)]->footer, BandRole::Footer, sink);
        m_headerOpen[std::size_t(j)] = false;
        sink.groupFooterEnded(j);
    }
    send(report.summary(), BandRole::Footer, sink);
}

void ReportRun::walk(Sink &sink)
{
    for (int r = 0; r < rows; ++r)
        row(r, sink);
    finish(sink);
}

} // namespace r20::engine
