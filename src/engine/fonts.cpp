/*
 * Walks a report's bands, regions and nested sub-reports to gather the fonts of text objects, then
 * rejects the first one that does not resolve. The two collectors call each other, so nested
 * sub-reports are covered too. Visibility is not consulted: a hidden object's font must resolve as
 * well.
 */
#include "engine/fonts.h"

#include "engine/model.h"
#include "engine/text_p.h"

#include "core/error.h"

#include <set>
#include <tuple>
#include <vector>

namespace r20::engine {

namespace {

void collectFonts(const ObjectContainer &c, std::vector<FontSpec> &out);

void collectReportFonts(const Report &r, std::vector<FontSpec> &out)
{
    for (Band *b : r.bands())
        collectFonts(*b, out);
}

void collectFonts(const ObjectContainer &c, std::vector<FontSpec> &out)
{
    for (const auto &o : c.objects()) {
        switch (o->kind) {
        case ObjectKind::Label:
        case ObjectKind::DataText:
        case ObjectKind::DataMemo:
        case ObjectKind::Sum:
        case ObjectKind::SystemVariable:
            out.push_back(o->font);
            break;
        case ObjectKind::Region:
            collectFonts(*o, out);
            break;
        case ObjectKind::SubReport:
            if (o->subReport())
                collectReportFonts(*o->subReport(), out);
            break;
        default:
            break;
        }
    }
}

} // namespace

void checkFonts(const Report &report)
{
    std::vector<FontSpec> fonts;
    collectReportFonts(report, fonts);
    std::set<std::tuple<QString, bool, bool>> seen;
    for (const FontSpec &f : fonts) {
        // Size is not part of the key: a family at 8 pt and at 10 pt is looked up once, its bold
        // form separately.
        if (!seen.insert({f.family, f.bold, f.italic}).second)
            continue;
        if (!fontResolves(f))
            throw Error(QStringLiteral("A fonte \"%1\" não está instalada (encontrada: \"%2\").")
                            .arg(f.family, resolvedFamily(f)));
    }
}

} // namespace r20::engine
