#pragma once

// The R20 report without its window: the selection lists, the run that opens
// the data sets, the entries of each production order, the print-time
// captions and the report definition `ppRelatorio` with its events wired.
// The filter window, `r20 pdf` and the tests all drive this one object.

#include "core/report_title.h"
#include "core/variant.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "engine/model.h"
#include "engine/pipeline.h"
#include "report/filter_choices.h"
#include "report_sql/report_sql.h" // the scratch-list keys

#include <QImage>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace r20::report {

// What the window and `r20` say of a product code that no product has.
inline constexpr auto kProdutoNaoLocalizado = u"ATENÇÃO! Produto não localizado. Por favor verifique.";
// What a run with no row says, in the preview's status line and on r20's standard error.
inline constexpr auto kNenhumRegistro = "Nenhum registro para os filtros escolhidos.";
// A filter caption of the page header takes at most this many lines; a longer
// list prints what fits and ends with "… e mais N" (the exports hold it whole).
inline constexpr int kLinhasLegenda = 4;

// The six texts of the page header that describe the filters.
struct Captions {
    QString linha;     // ppLabel20
    QString datas;     // ppLabel24
    QString ordens;    // ppLabel16
    QString destinos;  // pplbldestino
    QString tiposPeca; // pplblTipoPeca
    QString produto;   // ppLblProduto

    // The six in the header's order, top to bottom.
    QStringList all() const { return {linha, datas, ordens, destinos, tiposPeca, produto}; }

    friend bool operator==(const Captions &, const Captions &) = default;
};

// Captions for the given choices; the date caption follows the two date filters.
Captions composeCaptions(const FilterChoices &choices);

// The captions as one line, "; " between them (blank ones left out): what a
// copy of the report says it shows.
QString captionsSummary(const Captions &captions);

// The name a copy of the run is proposed under, without extension: "R20
// Desossa" and the production period ("R20 Desossa 01-12-2026 a 15-12-2026"),
// else the slaughter period ("R20 Desossa abate ..."), as the filters go.
QString suggestedFileName(const FilterChoices &choices);

// A list caption (prefix and the memo's entries, ", " between them) cut to
// what `fits`: the first entries, then "… e mais N" for the N left out. With
// an empty memo, or when the whole list fits, the full caption.
QString fittedListCaption(const QString &prefix, const QString &memo, const QString &emptyCaption,
                          const std::function<bool(const QString &)> &fits);

// The lines of a memo text (CR LF, CR or LF), as the memo holds them.
QStringList memoLines(const QString &text);
// Leading and trailing blanks and control characters removed.
QString trimBlanks(const QString &text);

// A production-order line as the window converts it: optional leading blanks,
// an optional sign and decimal digits that fit 32 bits; nothing after them.
std::optional<std::int32_t> parseOrderLine(const QString &line);

// Font size of the entry description: 6 pt above 10 characters, else 8 pt.
double descricaoFontSize(const QString &descricao);

// A read-only view of a data set for the report engine; the engine's row moves
// the data set's cursor, so report code sees the row being printed.
class DataSetPipeline : public engine::DataPipeline {
public:
    explicit DataSetPipeline(const db::DataSet *dataSet) : m_dataSet(dataSet) {}

    int fieldCount() const override;
    QString fieldName(int field) const override;
    int rowCount() const override;
    Variant value(int row, int field) const override;
    void setCurrentRow(int row) override;

private:
    const db::DataSet *m_dataSet;
};

class R20Report {
public:
    // Statements run on `connection`, which must be the session's connection
    // (the scratch lists are per session).
    explicit R20Report(db::Connection &connection);
    ~R20Report();
    R20Report(const R20Report &) = delete;
    R20Report &operator=(const R20Report &) = delete;

    // --- selection lists (scratch lists 1 to 4) ---
    // List 1 from the typed orders; each order is stored once. Throws r20::Error
    // "'%s' is not a valid integer value" at the first line that is not a
    // whole number, the lines before it staying in the list.
    void InsereOrdemProducao(const FilterChoices &choices);
    void SelecionaOrdensProducao(const FilterChoices &choices);
    void InsereDestinos(const FilterChoices &choices);
    void InsereTiposPeca(const FilterChoices &choices);
    void InsereOrdensSemSaida(const FilterChoices &choices);
    static int AgrupaPorHabilitacao(const FilterChoices &choices) { return choices.totalizarPorHabilitacao ? 1 : 0; }

    // --- the run's one state of the database ---
    // Opens the run's snapshot when none is open: everything read until
    // endRun() (the lists, the main result, each order's entries, the logo,
    // the exports of the run) comes from one committed state of the plant.
    // prepare() opens it when the caller has not. Throws DbError.
    void beginRun();
    // Ends the run's snapshot; the next run reads the database anew.
    void endRun() noexcept;
    bool isRunOpen() const noexcept { return m_snapshot != nullptr; }

    // --- the run, up to the engine taking over ---
    // Fills the lists, reads the emission-date parameter, opens cds_Relatorio
    // and the entries of its first production order, inside the run's
    // snapshot. Errors end it at the failing step. The choices are kept for
    // the print-time events.
    void prepare(const FilterChoices &choices);
    // Entries of the production order and date of the current row of cds_Relatorio.
    void reopenEntries();

    // --- lookups of the filter window ---
    // The production-order lookup's statement for the current choices.
    static QString pesquisaOrdemSql(const FilterChoices &choices);
    // Description of a product: "<Todos>" for 0 or less, nullopt when no product has the code.
    std::optional<QString> descricaoProduto(double codigo) const;
    // The production-line list, key and displayed text.
    db::DataSet linhasProducao() const;

    // --- print-time events ---
    void ppRelatorioBeforePrint();
    void ppGroupHeaderBand3BeforeGenerate();
    void ppDetailBand2BeforePrint();

    engine::Report &ppRelatorio() { return *m_report; }
    const FilterChoices &choices() const noexcept { return m_choices; }
    // The header's captions of the prepared run, whole (the page may shorten long lists).
    Captions captions() const;

    // Told the name of each step of prepare() as it starts, on the thread
    // that runs it (a window shows it while the queries run).
    void setProgress(std::function<void(const QString &step)> progress) { m_progress = std::move(progress); }

    // Where the logo comes from (the company's, by default); tests replace it.
    void setLogoSource(std::function<std::optional<QImage>()> source) { m_logoSource = std::move(source); }

    // Form fields shared by the run and the print-time events.
    std::int16_t filtrarDestino = 0;
    std::int16_t filtrarOrdemProducao = 0;
    std::int16_t filtrarDataAbate = 0;
    std::int16_t filtrarDataProducao = 0;
    std::int16_t filtrarTipoPeca = 0;
    bool ImprimiDataEmissao = false;

    db::Query Q_Relatorio;
    db::Query Q_RelEntradas;
    db::Query Q_RelEntrTotalPorHabilit;
    db::Query Q_EntradasSemSaidas;
    db::DataSet cds_Relatorio;
    db::DataSet cds_RelEntradas;
    db::DataSet cds_RelEntrTotalPorHabilit;

    // Time spent in the statements of the run and of the entries re-opens (seconds).
    double queryTimeSeconds() const noexcept { return m_querySeconds; }

private:
    void bindEntries(db::Query &query) const;

    db::Connection &m_connection;
    FilterChoices m_choices;
    std::unique_ptr<engine::Report> m_report;
    DataSetPipeline m_pipeRelatorio{&cds_Relatorio};
    DataSetPipeline m_pipeEntradas{&cds_RelEntradas};
    DataSetPipeline m_pipeTotalPorHabilit{&cds_RelEntrTotalPorHabilit};
    std::function<std::optional<QImage>()> m_logoSource;
    std::function<void(const QString &)> m_progress;
    double m_querySeconds = 0;
    std::unique_ptr<db::ReadSnapshot> m_snapshot;
};

// Ends the report's run when it goes out of scope, if it opened it.
class RunScope {
public:
    explicit RunScope(R20Report &report) : m_report(report), m_owned(!report.isRunOpen()) {}
    ~RunScope()
    {
        if (m_owned)
            m_report.endRun();
    }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    R20Report &m_report;
    bool m_owned;
};

} // namespace r20::report
