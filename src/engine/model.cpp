/*
 * Builds and searches the tree that defines a report: a report owns bands and groups, these own
 * objects, and an object may own further objects or a whole child report. Objects enter through
 * add, which hands down the owning report and links a child report to its parent. That link is
 * what lets a child find the data pipelines bound at the root. Lookups by name walk the same tree
 * and return the first match, so names should be unique across a report and its children.
 */
#include "engine/model.h"

#include "core/error.h"

namespace r20::engine {

double PageSetup::pageWidth() const
{
    return orientation == Orientation::Portrait ? paperWidth : paperHeight;
}

double PageSetup::pageHeight() const
{
    return orientation == Orientation::Portrait ? paperHeight : paperWidth;
}

// Margins are not swapped with the paper: left and right come off whichever side is horizontal.
// The default sheet gives 210 - 25.4 = 184.6 mm in portrait and 297 - 25.4 = 271.6 mm in
// landscape. Nothing clamps the result, so margins wider than the page make it negative.
double PageSetup::printableWidth() const
{
    return pageWidth() - marginLeft - marginRight;
}

double PageSetup::printableHeight() const
{
    return pageHeight() - marginTop - marginBottom;
}

// Defined here because PrintObject is still an incomplete type where the header declares the
// vector of unique_ptr to it.
ObjectContainer::ObjectContainer() = default;
ObjectContainer::~ObjectContainer() = default;

// Recurses through nested objects, so a region filled before it is attached gets its owner
// throughout. It stops at a child report, whose bands belong to that child; only the child's
// parent link is set.
void ObjectContainer::setOwner(Report *owner)
{
    m_owner = owner;
    for (auto &o : m_objects) {
        o->setOwner(owner);
        if (o->m_subReport)
            o->m_subReport->m_parent = owner;
    }
}

PrintObject &ObjectContainer::add(std::unique_ptr<PrintObject> object)
{
    // The owner is null while this container is itself unattached; a later setOwner on it then
    // repairs the whole subtree.
    object->setOwner(m_owner);
    if (object->m_subReport)
        object->m_subReport->m_parent = m_owner;
    m_objects.push_back(std::move(object));
    // The reference stays valid when more objects are added, since the vector holds pointers and
    // the object itself does not move.
    return *m_objects.back();
}

// Only the first match is removed, and the order of the others is kept. The object still names its
// old owner until it is added elsewhere.
std::unique_ptr<PrintObject> ObjectContainer::take(const QString &name)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if ((*it)->name == name) {
            std::unique_ptr<PrintObject> object = std::move(*it);
            m_objects.erase(it);
            return object;
        }
    }
    return nullptr;
}

namespace {

std::unique_ptr<PrintObject> make(ObjectKind kind, const QString &name, RectMm rect)
{
    auto o = std::make_unique<PrintObject>(kind, name);
    o->rect = rect;
    return o;
}

} // namespace

PrintObject &ObjectContainer::addLabel(const QString &name, const QString &caption, RectMm rect, FontSpec font,
                                       Align align, bool autoSize)
{
    auto o = make(ObjectKind::Label, name, rect);
    o->caption = caption;
    o->font = std::move(font);
    o->align = align;
    o->autoSize = autoSize;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addDataText(const QString &name, const QString &field, RectMm rect, FontSpec font,
                                          Align align, const QString &displayFormat)
{
    auto o = make(ObjectKind::DataText, name, rect);
    o->field = field;
    o->font = std::move(font);
    o->align = align;
    o->displayFormat = displayFormat;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addMemo(const QString &name, const QString &field, RectMm rect, FontSpec font,
                                      Align align)
{
    auto o = make(ObjectKind::DataMemo, name, rect);
    o->field = field;
    o->font = std::move(font);
    o->align = align;
    // What sets a memo apart from a data text here: it may grow past its design height.
    o->stretch = true;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addLine(const QString &name, RectMm rect, double weightPoints)
{
    auto o = make(ObjectKind::Line, name, rect);
    o->lineWeight = weightPoints;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addShape(const QString &name, RectMm rect, QColor fill)
{
    auto o = make(ObjectKind::Shape, name, rect);
    o->fillColor = fill;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addImage(const QString &name, RectMm rect, ImageScaling scaling)
{
    auto o = make(ObjectKind::Image, name, rect);
    o->scaling = scaling;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addSum(const QString &name, const QString &field, RectMm rect, FontSpec font,
                                     Align align, const QString &displayFormat, const QString &resetGroup)
{
    auto o = make(ObjectKind::Sum, name, rect);
    o->field = field;
    o->font = std::move(font);
    o->align = align;
    o->displayFormat = displayFormat;
    o->resetGroup = resetGroup;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addSystemVariable(const QString &name, SystemVariableKind variable, RectMm rect,
                                                FontSpec font, Align align)
{
    auto o = make(ObjectKind::SystemVariable, name, rect);
    o->variable = variable;
    o->font = std::move(font);
    o->align = align;
    return add(std::move(o));
}

PrintObject &ObjectContainer::addRegion(const QString &name, RectMm rect)
{
    auto o = make(ObjectKind::Region, name, rect);
    o->stretch = true;
    return add(std::move(o));
}

// Returns the child report, not the object that holds it; to change the object itself, look it up
// by name.
Report &ObjectContainer::addSubReport(const QString &name, RectMm rect, const QString &pipelineName)
{
    auto o = make(ObjectKind::SubReport, name, rect);
    // Created before add runs, because add sets the parent link only on a child report that
    // already exists.
    o->m_subReport = std::make_unique<Report>();
    o->m_subReport->pipelineName = pipelineName;
    o->stretch = true;
    return *add(std::move(o)).m_subReport;
}

// Each object is checked first, then its nested objects, then its child report, before the next
// sibling. An empty name matches the first unnamed object.
PrintObject *ObjectContainer::findObject(const QString &name) const
{
    for (const auto &o : m_objects) {
        if (o->name == name)
            return o.get();
        if (PrintObject *found = o->findObject(name))
            return found;
        if (o->m_subReport) {
            if (PrintObject *found = o->m_subReport->findObject(name))
                return found;
        }
    }
    return nullptr;
}

PrintObject::PrintObject(ObjectKind k, QString n) : kind(k), name(std::move(n)) {}
PrintObject::~PrintObject() = default;

Band::Band(BandKind k, QString n, double h) : kind(k), name(std::move(n)), height(h) {}

// Both bands start unnamed and with height 0; report code that wants to find them by name has to
// name them.
Group::Group(QString n, QString field)
    : name(std::move(n)), breakField(std::move(field)), header(BandKind::GroupHeader, {}),
      footer(BandKind::GroupFooter, {})
{
}

Report::Report()
    : m_pageHeader(std::make_unique<Band>(BandKind::PageHeader, QString())),
      m_title(std::make_unique<Band>(BandKind::Title, QString())),
      m_detail(std::make_unique<Band>(BandKind::Detail, QString())),
      m_pageFooter(std::make_unique<Band>(BandKind::PageFooter, QString())),
      m_summary(std::make_unique<Band>(BandKind::Summary, QString()))
{
    // No group exists yet, so this reaches just the five fixed bands; addGroup sets the owner of
    // its own two.
    for (Band *b : bands())
        b->setOwner(this);
}

Report::~Report() = default;

// Call order is nesting order: each new group lies inside those added before it. The returned
// reference survives later calls, as groups are held by pointer.
Group &Report::addGroup(const QString &name, const QString &breakField)
{
    m_groups.push_back(std::make_unique<Group>(name, breakField));
    m_groups.back()->header.setOwner(this);
    m_groups.back()->footer.setOwner(this);
    return *m_groups.back();
}

// Binding a name again replaces its pipeline. The entry is stored on this very report while
// lookups read the root, so a binding made on a child report is not found from there.
void Report::bindPipeline(const QString &name, DataPipeline *pipeline)
{
    for (auto &p : m_pipelines) {
        if (p.first == name) {
            p.second = pipeline;
            return;
        }
    }
    m_pipelines.emplace_back(name, pipeline);
}

DataPipeline *Report::pipeline(const QString &name) const
{
    const Report &r = root();
    for (const auto &p : r.m_pipelines) {
        if (p.first == name)
            return p.second;
    }
    return nullptr;
}

// A child report not yet attached has no parent and counts as its own root, so its pipeline
// lookups see only its own bindings.
const Report &Report::root() const
{
    const Report *r = this;
    while (r->m_parent)
        r = r->m_parent;
    return *r;
}

std::vector<Band *> Report::bands() const
{
    std::vector<Band *> out{m_pageHeader.get(), m_title.get()};
    for (const auto &g : m_groups)
        out.push_back(&g->header);
    out.push_back(m_detail.get());
    // Footers run from the innermost group outwards, closing in reverse of the headers: groups A
    // and B give header A, header B, detail, footer B, footer A.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        out.push_back(&(*it)->footer);
    out.push_back(m_summary.get());
    out.push_back(m_pageFooter.get());
    return out;
}

PrintObject *Report::findObject(const QString &name) const
{
    for (Band *b : bands()) {
        if (PrintObject *o = b->findObject(name))
            return o;
    }
    return nullptr;
}

namespace {

// Declared ahead because the two functions call each other: reports hold containers, and
// containers hold child reports.
Band *findBandIn(const ObjectContainer &c, const QString &name);

Band *findBandInReport(const Report &r, const QString &name)
{
    for (Band *b : r.bands()) {
        // Bands are unnamed by default, so without the check for an empty name a search for ""
        // would return the page header.
        if (!name.isEmpty() && b->name == name)
            return b;
    }
    // A second pass, so that a band of this report wins over one of the same name in a child
    // report, wherever the child stands.
    for (Band *b : r.bands()) {
        if (Band *found = findBandIn(*b, name))
            return found;
    }
    return nullptr;
}

Band *findBandIn(const ObjectContainer &c, const QString &name)
{
    for (const auto &o : c.objects()) {
        if (o->subReport()) {
            if (Band *b = findBandInReport(*o->subReport(), name))
                return b;
        }
        if (Band *b = findBandIn(*o, name))
            return b;
    }
    return nullptr;
}

Group *findGroupInReport(const Report &r, const QString &name);

Group *findGroupIn(const ObjectContainer &c, const QString &name)
{
    for (const auto &o : c.objects()) {
        if (o->subReport()) {
            if (Group *g = findGroupInReport(*o->subReport(), name))
                return g;
        }
        if (Group *g = findGroupIn(*o, name))
            return g;
    }
    return nullptr;
}

// The report's own groups come first here too, then those of child reports. Unlike the band
// search, an empty name is compared like any other.
Group *findGroupInReport(const Report &r, const QString &name)
{
    for (const auto &g : r.groups()) {
        if (g->name == name)
            return g.get();
    }
    for (Band *b : r.bands()) {
        if (Group *g = findGroupIn(*b, name))
            return g;
    }
    return nullptr;
}

} // namespace

Band *Report::findBand(const QString &name) const
{
    return findBandInReport(*this, name);
}

Group *Report::findGroup(const QString &name) const
{
    return findGroupInReport(*this, name);
}

// For names the report code relies on: a misspelt one throws at once instead of handing back a
// null pointer.
PrintObject &Report::object(const QString &name) const
{
    if (PrintObject *o = findObject(name))
        return *o;
    throw Error(QStringLiteral("Objeto do relatório não encontrado: %1").arg(name));
}

Band &Report::band(const QString &name) const
{
    if (Band *b = findBand(name))
        return *b;
    throw Error(QStringLiteral("Banda do relatório não encontrada: %1").arg(name));
}

} // namespace r20::engine
