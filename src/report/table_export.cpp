#include "report/table_export.h"

#include "core/error.h"
#include "engine/model.h"
#include "engine/pipeline.h"
#include "report/r20_report.h"

#include <algorithm>
#include <cmath>

namespace r20::report {

namespace {

struct FieldColumn {
    const char *field;
    TableColumn column;
};

// The printed columns, the pieces, boxes and weight last so that a total row
// carries its sums in the same cells as the rows above it, and as its last cells.
std::vector<FieldColumn> mainColumns(bool loteEua)
{
    std::vector<FieldColumn> c{
        {"OP", {QStringLiteral("O.P."), CellKind::Code, 10}},
        {"HABILITACAO", {QStringLiteral("Habilitação"), CellKind::Text, 26}},
    };
    if (loteEua)
        c.push_back({"ID_LOTE_SEPARACAO", {QStringLiteral("Lote EUA"), CellKind::Text, 16}});
    c.insert(c.end(), {
        {"CODIGO_PRODUTO", {QStringLiteral("Produto"), CellKind::Code, 10}},
        {"DESCRICAO_PRODUTO", {QStringLiteral("Descrição"), CellKind::Text, 40}},
        {"CODIGO_RASTREABILIDADE", {QStringLiteral("Código de Rastreabilidade"), CellKind::Text, 26}},
        {"CONSERVACAO", {QStringLiteral("Conservação"), CellKind::Text, 14}},
        {"DESTINO", {QStringLiteral("Destino"), CellKind::Text, 30}},
        {"QUANTIDADE", {QStringLiteral("Peças"), CellKind::Count, 10}},
        {"VOLUME", {QStringLiteral("Volume (cx)"), CellKind::Count, 12}},
        {"PESO", {QStringLiteral("Peso"), CellKind::Weight, 14}},
    });
    return c;
}

// Both entries blocks in one list: the detailed block has the certificate,
// the block totalled per habilitação the habilitação; the other stays empty.
std::vector<FieldColumn> entryColumns()
{
    return {
        {"DESCRICAO", {QStringLiteral("Entrada"), CellKind::Text, 34}},
        {"RASTREABILIDADE", {QStringLiteral("Rastreabilidade"), CellKind::Text, 22}},
        {"CERTIFICADO_SANITARIO", {QStringLiteral("Certificado"), CellKind::Text, 26}},
        {"HABILITACAO", {QStringLiteral("Habilitação"), CellKind::Text, 20}},
        {"DATA_ABATE", {QStringLiteral("Data Abate"), CellKind::Date, 12}},
        {"DATA_PRODUCAO", {QStringLiteral("Embalagem"), CellKind::Date, 12}},
        {"TOTAL", {QStringLiteral("Peças"), CellKind::Count, 10}},
        {"PESO", {QStringLiteral("Peso"), CellKind::Weight, 14}},
        {"SIF", {QStringLiteral("SIF"), CellKind::Text, 10}},
    };
}

Variant cellValue(const Variant &v, CellKind kind)
{
    if (v.isNull())
        return Variant::null();
    switch (kind) {
    case CellKind::Text:
        return Variant::fromString(v.toString());
    case CellKind::Code:
    case CellKind::Count:
    case CellKind::Weight:
        if (!v.isNumeric())
            return Variant::fromString(v.toString());
        return Variant::fromDouble(printedValue(v.toDouble(), kind));
    case CellKind::Date:
        if (v.type() == VariantType::Date)
            return Variant::fromDate(v.toDateTime().date());
        return Variant::fromString(v.toString());
    }
    return v;
}

// A sum of a group footer, accumulated as the layout accumulates it.
struct Sum {
    int field = -1;      // in the main pipeline
    int resetLevel = -1; // the group whose start resets it; -1 for the whole report
    int column = -1;     // in the table
    double value = 0;
};

struct FooterTotal {
    QString caption;
    std::vector<int> sums; // indexes into the sums
};

} // namespace

double printedValue(double value, CellKind kind)
{
    const int decimals = kind == CellKind::Weight ? 3 : kind == CellKind::Count ? 0 : -1;
    if (decimals < 0 || !std::isfinite(value))
        return value;
    // The text the report prints, read back: the same rounding as the printed figure.
    const double rounded = QString::number(value, 'f', decimals).toDouble();
    return rounded == 0 ? 0.0 : rounded; // no "-0"
}

ReportTable buildReportTable(R20Report &report)
{
    engine::Report &definition = report.ppRelatorio();
    engine::DataPipeline *pipeline = definition.pipeline();
    if (!pipeline)
        throw Error(QStringLiteral("Pipeline de dados não encontrado: %1").arg(definition.pipelineName));
    const auto &groups = definition.groups();
    const int levels = int(groups.size());

    ReportTable table;
    const std::vector<FieldColumn> main = mainColumns(report.choices().quebraLoteEUA);
    table.main.name = QStringLiteral("Produção");
    std::vector<int> mainFields;
    for (const FieldColumn &c : main) {
        table.main.columns.push_back(c.column);
        const int f = pipeline->fieldIndex(QString::fromLatin1(c.field));
        if (f < 0)
            throw Error(QStringLiteral("Campo do relatório não encontrado: %1").arg(QString::fromLatin1(c.field)));
        mainFields.push_back(f);
    }
    const std::vector<FieldColumn> entries = entryColumns();
    table.entries.name = QStringLiteral("Entradas");
    table.entries.columns.push_back({QStringLiteral("O.P."), CellKind::Code, 10});
    for (const FieldColumn &c : entries)
        table.entries.columns.push_back(c.column);

    // The filters the page header states, with no list shortened.
    table.filters.name = QStringLiteral("Filtros");
    table.filters.columns.push_back({QStringLiteral("Filtros"), CellKind::Text, 120});
    for (const QString &caption : report.captions().all()) {
        if (!trimBlanks(caption).isEmpty())
            table.filters.rows.push_back({TableRowKind::Detail, {Variant::fromString(caption)}});
    }
    table.properties = definition.properties;

    std::vector<int> breakFields;
    for (const auto &g : groups) {
        const int f = pipeline->fieldIndex(g->breakField);
        if (f < 0)
            throw Error(QStringLiteral("Campo de quebra do grupo %1 não encontrado: %2").arg(g->name, g->breakField));
        breakFields.push_back(f);
    }

    // The sums of each group footer, in the order they stand on the line.
    std::vector<Sum> sums;
    std::vector<FooterTotal> footers(static_cast<std::size_t>(levels));
    for (int j = 0; j < levels; ++j) {
        std::vector<const engine::PrintObject *> objects;
        for (const auto &o : groups[std::size_t(j)]->footer.objects()) {
            if (o->kind == engine::ObjectKind::Sum)
                objects.push_back(o.get());
            else if (o->kind == engine::ObjectKind::Label && footers[std::size_t(j)].caption.isEmpty())
                footers[std::size_t(j)].caption = o->caption;
        }
        std::sort(objects.begin(), objects.end(),
                  [](const auto *a, const auto *b) { return a->rect.left < b->rect.left; });
        for (const engine::PrintObject *o : objects) {
            Sum s;
            s.field = pipeline->fieldIndex(o->field);
            if (s.field < 0)
                throw Error(QStringLiteral("Campo da soma %1 não encontrado: %2").arg(o->name, o->field));
            for (int k = 0; k < levels; ++k) {
                if (!o->resetGroup.isEmpty() && groups[std::size_t(k)]->name == o->resetGroup)
                    s.resetLevel = k;
            }
            for (std::size_t c = 0; c < main.size(); ++c) {
                if (mainFields[c] == s.field)
                    s.column = int(c);
            }
            footers[std::size_t(j)].sums.push_back(int(sums.size()));
            sums.push_back(s);
        }
    }

    auto totalRow = [&](int level) {
        const FooterTotal &footer = footers[std::size_t(level)];
        if (footer.sums.empty())
            return;
        TableRow row;
        row.kind = TableRowKind::Total;
        row.cells.assign(main.size(), Variant::null());
        row.cells[0] = Variant::fromString(footer.caption);
        for (int i : footer.sums) {
            const Sum &s = sums[std::size_t(i)];
            if (s.column >= 0)
                row.cells[std::size_t(s.column)] = Variant::fromDouble(printedValue(s.value, main[std::size_t(s.column)].column.kind));
        }
        table.main.rows.push_back(std::move(row));
    };

    auto collectEntries = [&](const Variant &op) {
        // The entries block that the order's header shows.
        for (const char *name : {"ppSubReport1", "ppSubRptRelEntrTotalPorHabilit"}) {
            const engine::PrintObject *sub = definition.findObject(QString::fromLatin1(name));
            if (!sub || !sub->visible || !sub->subReport())
                continue;
            engine::DataPipeline *p = definition.pipeline(sub->subReport()->pipelineName);
            if (!p)
                continue;
            std::vector<int> fields;
            for (const FieldColumn &c : entries)
                fields.push_back(p->fieldIndex(QString::fromLatin1(c.field)));
            for (int r = 0; r < p->rowCount(); ++r) {
                TableRow row;
                row.cells.push_back(cellValue(op, CellKind::Code));
                for (std::size_t c = 0; c < entries.size(); ++c)
                    row.cells.push_back(fields[c] < 0 ? Variant::null() : cellValue(p->value(r, fields[c]), entries[c].column.kind));
                table.entries.rows.push_back(std::move(row));
            }
        }
    };

    const int rows = pipeline->rowCount();
    for (int r = 0; r < rows; ++r) {
        int level = 0;
        if (r > 0) {
            level = levels;
            for (int j = 0; j < levels; ++j) {
                if (!(pipeline->value(r - 1, breakFields[std::size_t(j)]) == pipeline->value(r, breakFields[std::size_t(j)]))) {
                    level = j;
                    break;
                }
            }
            if (level < levels) {
                pipeline->setCurrentRow(r - 1);
                for (int j = levels - 1; j >= level; --j)
                    totalRow(j);
                for (Sum &s : sums) {
                    if (s.resetLevel >= level)
                        s.value = 0;
                }
            }
        }
        pipeline->setCurrentRow(r);
        for (int j = level; j < levels; ++j) {
            const engine::Band &header = groups[std::size_t(j)]->header;
            if (header.beforeGenerate)
                header.beforeGenerate();
            if (header.findObject(QStringLiteral("rgnSubReports")))
                collectEntries(pipeline->value(r, mainFields.front())); // "OP" leads the columns
        }
        for (Sum &s : sums)
            s.value += pipeline->value(r, s.field).toDouble();
        TableRow row;
        for (std::size_t c = 0; c < main.size(); ++c)
            row.cells.push_back(cellValue(pipeline->value(r, mainFields[c]), main[c].column.kind));
        table.main.rows.push_back(std::move(row));
    }
    if (rows > 0) {
        pipeline->setCurrentRow(rows - 1);
        for (int j = levels - 1; j >= 0; --j)
            totalRow(j);
    }
    return table;
}

} // namespace r20::report
