// One pass over the rows of a report or sub-report: group breaks, sums and
// the bands each row brings.

#include "engine/layout_p.h"

#include "engine/pipeline.h"

#include "core/error.h"

namespace r20::engine {

ReportRun::ReportRun(LayoutEngine &engine, const Report &r) : report(r), m_engine(engine)
{
    pipeline = report.pipeline();
    if (!report.pipelineName.isEmpty() && !pipeline)
        throw Error(QStringLiteral("Pipeline de dados não encontrado: %1").arg(report.pipelineName));
    rows = pipeline ? pipeline->rowCount() : 0;
    for (const auto &g : report.groups()) {
        const int f = pipeline ? pipeline->fieldIndex(g->breakField) : -1;
        if (pipeline && f < 0)
            throw Error(QStringLiteral("Campo de quebra do grupo %1 não encontrado: %2").arg(g->name, g->breakField));
        m_breakFields.push_back(f);
    }
    m_headerOpen.assign(report.groups().size(), false);
    for (Band *b : report.bands())
        collectSums(*b);
}

void ReportRun::collectSums(const ObjectContainer &c)
{
    for (const auto &o : c.objects()) {
        if (o->kind == ObjectKind::Sum) {
            int level = -1;
            const auto &groups = report.groups();
            for (std::size_t j = 0; j < groups.size(); ++j) {
                if (!o->resetGroup.isEmpty() && groups[j]->name == o->resetGroup)
                    level = int(j);
            }
            const int f = pipeline ? pipeline->fieldIndex(o->field) : -1;
            if (pipeline && f < 0)
                throw Error(QStringLiteral("Campo da soma %1 não encontrado: %2").arg(o->name, o->field));
            m_sums.push_back({o.get(), f, level, 0.0});
        }
        if (o->kind == ObjectKind::Region)
            collectSums(*o);
    }
}

void ReportRun::resetSums(int fromLevel)
{
    for (auto &s : m_sums) {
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
    return 0;
}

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

void ReportRun::row(int r, Sink &sink)
{
    const auto &groups = report.groups();
    const int n = int(groups.size());
    pipeline->setCurrentRow(r);
    int level = 0;
    if (r == 0) {
        sink.put(m_engine.layoutBand(report.title(), *this, true), BandRole::Header);
    } else {
        level = n;
        for (int j = 0; j < n; ++j) {
            const int f = m_breakFields[std::size_t(j)];
            if (!(pipeline->value(r - 1, f) == pipeline->value(r, f))) {
                level = j;
                break;
            }
        }
        if (level < n) {
            // Footers belong to the group that ends, so they see its last row.
            pipeline->setCurrentRow(r - 1);
            for (int j = n - 1; j >= level; --j) {
                sink.put(m_engine.layoutBand(groups[std::size_t(j)]->footer, *this, true), BandRole::Footer);
                m_headerOpen[std::size_t(j)] = false;
                sink.groupFooterEnded(j);
            }
            pipeline->setCurrentRow(r);
            resetSums(level);
        }
    }
    for (int j = level; j < n; ++j) {
        if (groups[std::size_t(j)]->newPage)
            sink.groupBreakNewPage();
        sink.groupHeaderStarted(j);
        sink.put(m_engine.layoutBand(groups[std::size_t(j)]->header, *this, true), BandRole::Header);
        m_headerOpen[std::size_t(j)] = true;
    }
    accumulate(r);
    sink.put(m_engine.layoutBand(report.detail(), *this, true), BandRole::Detail);
}

void ReportRun::finish(Sink &sink)
{
    if (rows <= 0)
        return;
    const auto &groups = report.groups();
    pipeline->setCurrentRow(rows - 1);
    for (int j = int(groups.size()) - 1; j >= 0; --j) {
        sink.put(m_engine.layoutBand(groups[std::size_t(j)]->footer, *this, true), BandRole::Footer);
        m_headerOpen[std::size_t(j)] = false;
        sink.groupFooterEnded(j);
    }
    sink.put(m_engine.layoutBand(report.summary(), *this, true), BandRole::Footer);
}

} // namespace r20::engine
