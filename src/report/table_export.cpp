#include "report/table_export.h"

#include "core/error.h"
#include "engine/model.h"
#include "engine/pipeline.h"
#include "engine/report_run.h"
#include "report/r20_report.h"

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

// The first visible label of a band, inside its visible regions too: the
// caption of a total.
QString firstLabel(const engine::ObjectContainer &c)
{
    for (const auto &o : c.objects()) {
        if (!o->visible)
            continue;
        if (o->kind == engine::ObjectKind::Label)
            return o->caption;
        if (o->kind == engine::ObjectKind::Region) {
            if (const QString caption = firstLabel(*o); !caption.isEmpty())
                return caption;
        }
    }
    return {};
}

// The sub-reports a band prints, inside its visible regions too.
void printedSubReports(const engine::ObjectContainer &c, std::vector<const engine::Report *> &out)
{
    for (const auto &o : c.objects()) {
        if (!o->visible)
            continue;
        if (o->kind == engine::ObjectKind::SubReport && o->subReport())
            out.push_back(o->subReport());
        else if (o->kind == engine::ObjectKind::Region)
            printedSubReports(*o, out);
    }
}

// The rows of a sub-report's detail band, as the entries sheet lists them.
class EntriesSink : public engine::ReportRun::Sink {
public:
    EntriesSink(TableSheet &sheet, const std::vector<FieldColumn> &columns, const Variant &key)
        : m_sheet(sheet), m_columns(columns), m_key(key)
    {
    }
    void band(const engine::Band &band, engine::ReportRun::BandRole role, engine::ReportRun &run) override
    {
        if (role != engine::ReportRun::BandRole::Detail || !band.visible)
            return;
        if (m_fields.empty()) {
            for (const FieldColumn &c : m_columns)
                m_fields.push_back(run.pipeline->fieldIndex(QString::fromLatin1(c.field)));
        }
        const int r = run.pipeline->currentRow();
        TableRow row;
        row.cells.push_back(cellValue(m_key, CellKind::Code));
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            row.cells.push_back(m_fields[c] < 0 ? Variant::null() : cellValue(run.pipeline->value(r, m_fields[c]), m_columns[c].column.kind));
        m_sheet.rows.push_back(std::move(row));
    }

private:
    TableSheet &m_sheet;
    const std::vector<FieldColumn> &m_columns;
    Variant m_key;
    std::vector<int> m_fields;
};

// The main rows as the run hands them over: a table row per detail band, a
// total row per footer that prints sums (its caption first, each sum under
// the column of its field), and the entries of each sub-report a band prints,
// keyed by the first column of the row it belongs to.
class TableSink : public engine::ReportRun::Sink {
public:
    TableSink(ReportTable &table, const std::vector<FieldColumn> &main, const std::vector<int> &mainFields,
              const std::vector<FieldColumn> &entries)
        : m_table(table), m_main(main), m_mainFields(mainFields), m_entries(entries)
    {
    }
    void band(const engine::Band &band, engine::ReportRun::BandRole role, engine::ReportRun &run) override
    {
        if (!band.visible)
            return;
        const int r = run.pipeline->currentRow();
        std::vector<const engine::Report *> subReports;
        printedSubReports(band, subReports);
        for (const engine::Report *sub : subReports) {
            engine::ReportRun entries(*sub);
            if (!entries.pipeline)
                continue;
            EntriesSink sink(m_table.entries, m_entries, run.pipeline->value(r, m_mainFields.front()));
            entries.walk(sink);
        }
        if (role == engine::ReportRun::BandRole::Detail) {
            TableRow row;
            for (std::size_t c = 0; c < m_main.size(); ++c)
                row.cells.push_back(cellValue(run.pipeline->value(r, m_mainFields[c]), m_main[c].column.kind));
            m_table.main.rows.push_back(std::move(row));
        } else if (role == engine::ReportRun::BandRole::Footer) {
            total(band, run);
        }
    }

private:
    void total(const engine::Band &band, const engine::ReportRun &run)
    {
        const std::vector<const engine::PrintObject *> sums = engine::ReportRun::printedSums(band);
        if (sums.empty())
            return;
        TableRow row;
        row.kind = TableRowKind::Total;
        row.cells.assign(m_main.size(), Variant::null());
        row.cells[0] = Variant::fromString(firstLabel(band));
        for (const engine::PrintObject *sum : sums) {
            const int field = run.pipeline->fieldIndex(sum->field);
            for (std::size_t c = 0; c < m_main.size(); ++c) {
                if (m_mainFields[c] == field)
                    row.cells[c] = Variant::fromDouble(printedValue(run.sumValue(sum), m_main[c].column.kind));
            }
        }
        m_table.main.rows.push_back(std::move(row));
    }

    ReportTable &m_table;
    const std::vector<FieldColumn> &m_main;
    const std::vector<int> &m_mainFields;
    const std::vector<FieldColumn> &m_entries;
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

    // The run the layout makes over the same rows, its bands turned into table rows.
    engine::ReportRun run(definition);
    TableSink sink(table, main, mainFields, entries);
    run.walk(sink);
    return table;
}

} // namespace r20::report
