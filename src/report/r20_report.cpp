/*
 * Turns the filter choices into a prepared run of the report and answers the engine's events while
 * it prints. prepare() takes a snapshot, fills the lists of orders, destinations and piece types
 * through the connection, opens the main query and then the entries of its first row. The handlers
 * attached in the constructor reopen the entries as the main data set's cursor moves, so the
 * choices, flags and snapshot of the run must stay in place until printing is over. The free
 * functions before the classes parse memos and compose captions without touching the database.
 */
#include "report/r20_report.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "engine/text_fit.h"
#include "report/report_definition.h"
#include "report_sql/report_sql.h"
#include "session/db_routines.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace r20::report {

namespace {

// Counts every character up to the space as blank, so tabs, line breaks and control characters
// too; a no-break space (U+00A0) is not one.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

// Times the statements of the run, for the benchmark's breakdown.
class QueryTimer {
public:
    explicit QueryTimer(double &total) : m_total(total) { m_timer.start(); }
    // The time is added when the scope ends, so a statement that throws is counted as well.
    // Callers put the timer in a block of its own where the work after the query should not count.
    ~QueryTimer() { m_total += double(m_timer.nsecsElapsed()) / 1e9; }
    QueryTimer(const QueryTimer &) = delete;
    QueryTimer &operator=(const QueryTimer &) = delete;

private:
    double &m_total;
    QElapsedTimer m_timer;
};

QString dateText(const QDate &date) { return FormatSettings::current().formatDate(date); }

// Makes an SQL string literal by doubling the inner quotes: D'Oeste becomes 'D''Oeste'. The
// replacement works on a copy, so the caller's text stays as it is.
QString quoted(const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// Seventeen significant digits are enough to give back the same double; a whole number such as 12
// still prints as "12", with no decimal point.
QString numberText(double value) { return QString::number(value, 'g', 17); }

// The memo's entries for a caption: trimmed, blank lines skipped.
QStringList captionEntries(const QString &memo)
{
    QStringList entries;
    for (const QString &line : memoLines(memo)) {
        const QString entry = trimBlanks(line);
        if (!entry.isEmpty())
            entries << entry;
    }
    return entries;
}

// The entries with ", " between them, or the indicator label's caption for an empty memo.
QString joinedEntries(const QString &memo, const QString &emptyCaption)
{
    // A memo of nothing but blanks and line breaks counts as empty here. One holding "12", an
    // empty line and " 15 " gives "12, 15".
    if (trimBlanks(memo).isEmpty())
        return emptyCaption;
    return captionEntries(memo).join(QStringLiteral(", "));
}

QString fileDate(const QDate &date) { return date.toString(QStringLiteral("dd-MM-yyyy")); }

// The captions that list a memo's entries begin with these.
const QString kLegendaOrdens = QStringLiteral("Ordem Produção: ");
const QString kLegendaDestinos = QStringLiteral("Destino: ");

} // namespace

QStringList memoLines(const QString &text)
{
    // Splitting an empty text would give one empty line; an empty memo has none.
    if (text.isEmpty())
        return {};
    // The CR LF pair comes first in the pattern: were a lone CR tried before it, each Windows line
    // end would count as two breaks and add an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A memo's text ending with a line break has no empty line after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString trimBlanks(const QString &text)
{
    // Two indexes close in from the ends. In a text of blanks alone they meet, and the result is
    // empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// Reads blanks, one optional sign and then digits up to the end of the line. " +0012" gives 12,
// while "12 " and "1.5" give nothing, because no character may follow the digits.
std::optional<std::int32_t> parseOrderLine(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == QLatin1Char('-') || line[i] == QLatin1Char('+'))) {
        negative = line[i] == QLatin1Char('-');
        ++i;
    }
    // Nothing is left after the blanks and the sign: an empty line, or a sign alone, is no number.
    if (i == line.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // One more than the 32-bit maximum is let through, since 2147483648 is valid with a minus
        // sign. Stopping here at once also keeps a long run of digits from overflowing the 64-bit
        // value.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Refuses 2147483648 typed without a minus sign, which the limit inside the loop let through.
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return std::int32_t(value);
}

// Ten characters still print at 8 points; the eleventh brings the text down to 6.
double descricaoFontSize(const QString &descricao) { return descricao.size() > 10 ? 6.0 : 8.0; }

Captions composeCaptions(const FilterChoices &c)
{
    Captions out;
    out.linha = QStringLiteral("Linha de Produção: ") + c.linhaProducaoTexto;

    // Both periods share one caption, and each appears only when its filter is on. With both off
    // the caption stays empty.
    if (c.filtrarDataProducao)
        out.datas = QStringLiteral("Data Produção: ") + dateText(c.dataInicio) + QStringLiteral(" A ") + dateText(c.dataFim);
    if (c.filtrarDataAbate)
        out.datas = trimBlanks(out.datas) + QStringLiteral("   Data Abate: ") + dateText(c.dataAbateInicio) + QStringLiteral(" A ")
                    + dateText(c.dataAbateFim);

    out.ordens = kLegendaOrdens + joinedEntries(c.ordensProducao, c.lblOrdemProducao);
    out.destinos = kLegendaDestinos + joinedEntries(c.destinos, c.lblDestinos);

    // Each piece brings its own separator, so a choice without Dianteiro ends in " / ".
    out.tiposPeca = QStringLiteral("Tipo Peça: ");
    if (c.traseiro)
        out.tiposPeca += QStringLiteral(" Traseiro / ");
    if (c.pontaAgulha)
        out.tiposPeca += QStringLiteral(" Ponta de Agulha / ");
    if (c.dianteiro)
        out.tiposPeca += QStringLiteral(" Dianteiro");

    // Product 0 stands for all products, and then neither the typed text nor the product's caption
    // is used.
    if (c.produto == 0)
        out.produto = QStringLiteral("Produto: <Todos>");
    else
        out.produto = QStringLiteral("Produto: ") + c.produtoTexto + QStringLiteral(" - ") + c.txtProduto;
    return out;
}

QString captionsSummary(const Captions &c)
{
    QStringList parts;
    for (const QString &caption : c.all()) {
        // Trimming removes the leading spaces of a caption that has only the slaughter period; an
        // empty caption is skipped so that no "; " stands alone.
        const QString text = trimBlanks(caption);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral("; "));
}

QString suggestedFileName(const FilterChoices &c)
{
    QString name = QStringLiteral("R20 Desossa");
    // A period of a single day gives its date once, a longer one gives both with " a " between
    // them.
    auto period = [&](const QDate &from, const QDate &to) {
        name += QLatin1Char(' ') + fileDate(from);
        if (to != from)
            name += QStringLiteral(" a ") + fileDate(to);
    };
    // The production period wins when both filters are on. With neither, the name is just "R20
    // Desossa".
    if (c.filtrarDataProducao) {
        period(c.dataInicio, c.dataFim);
    } else if (c.filtrarDataAbate) {
        name += QStringLiteral(" abate");
        period(c.dataAbateInicio, c.dataAbateFim);
    }
    return name;
}

// Gives the whole list when `fits` accepts it, otherwise as many leading entries as fit and a
// count of the rest. The caller decides what fits, so no measuring is done here.
QString fittedListCaption(const QString &prefix, const QString &memo, const QString &emptyCaption,
                          const std::function<bool(const QString &)> &fits)
{
    const QString full = prefix + joinedEntries(memo, emptyCaption);
    // The caption for an empty memo is returned without being measured, as it has no entries to
    // leave out.
    if (trimBlanks(memo).isEmpty() || fits(full))
        return full;
    const QStringList entries = captionEntries(memo);
    const auto n = entries.size();
    auto shortened = [&](qsizetype shown) {
        QString text = prefix + entries.mid(0, shown).join(QStringLiteral(", "));
        // With no entry shown, the prefix already ends in a space, so a second one is not added.
        if (shown > 0)
            text += QLatin1Char(' ');
        return text + QStringLiteral("\u2026 e mais %1").arg(n - shown);
    };
    // The more entries, the more lines: the largest count that fits, by halves.
    qsizetype lo = 0, hi = n - 1;
    // The search stops at n - 1 because the full list has just been refused. With five entries of
    // which two fit, it tries 2 (fits), then 3 (does not), and ends at 2: "a, b … e mais 3".
    while (lo < hi) {
        // Rounding up is needed: with lo = 2 and hi = 3, rounding down would try 2 again, leave lo
        // unchanged and never end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(shortened(mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    // When no count fits, this is the form with no entries at all, returned even if it is too long
    // itself.
    return shortened(lo);
}

// --- DataSetPipeline ---

int DataSetPipeline::fieldCount() const { return m_dataSet->isActive() ? m_dataSet->fieldCount() : 0; }

QString DataSetPipeline::fieldName(int field) const
{
    // A closed data set reports zero fields, so this test also keeps the call below from reaching
    // it.
    if (field < 0 || field >= fieldCount())
        return {};
    return m_dataSet->field(field).name;
}

int DataSetPipeline::rowCount() const { return m_dataSet->isActive() ? m_dataSet->rowCount() : 0; }

Variant DataSetPipeline::value(int row, int field) const
{
    // Any position outside the result, or in a closed data set, reads as null.
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    return m_dataSet->valueAt(row, field);
}

void DataSetPipeline::setCurrentRow(int row)
{
    // A row outside the result, such as -1 or any row of a closed data set, moves just the
    // pipeline; the data set's own cursor stays where it was.
    DataPipeline::setCurrentRow(row);
    // The engine only moves the cursor of data sets it prints; the event
    // handlers read the same row through the data set.
    if (row >= 0 && row < rowCount())
        const_cast<db::DataSet *>(m_dataSet)->setRecNo(row);
}

// --- R20Report ---

R20Report::R20Report(db::Connection &connection)
    : Q_Relatorio(connection)
    , Q_RelEntradas(connection)
    , Q_RelEntrTotalPorHabilit(connection)
    , Q_EntradasSemSaidas(connection)
    , m_connection(connection)
    , m_report(buildRelatorio())
    , m_logoSource([&connection] { return session::GetLogotipoEmpresa(connection); })
{
    // The statements are set once here; each run then binds new parameters and opens them again.
    Q_Relatorio.setSql(sql::statement(u"relatorio_principal"));
    Q_RelEntradas.setSql(sql::statement(u"relatorio_entradas"));
    Q_RelEntrTotalPorHabilit.setSql(sql::statement(u"relatorio_entradas_por_habilitacao"));
    Q_EntradasSemSaidas.setSql(sql::statement(u"entradas_sem_saidas"));

    // The report receives the addresses of this object's pipelines and handlers that capture
    // `this`, so the object must stay at one address while the report is in use. The logo source
    // likewise holds the connection by reference.
    engine::Report &r = *m_report;
    r.bindPipeline(QString::fromLatin1(kPipelineRelatorio), &m_pipeRelatorio);
    r.bindPipeline(QString::fromLatin1(kPipelineEntradas), &m_pipeEntradas);
    r.bindPipeline(QString::fromLatin1(kPipelineTotalPorHabilit), &m_pipeTotalPorHabilit);
    r.beforePrint = [this] { ppRelatorioBeforePrint(); };
    r.noDataText = QString::fromLatin1(kNenhumRegistro);
    r.band(QStringLiteral("ppGroupHeaderBand3")).beforeGenerate = [this] { ppGroupHeaderBand3BeforeGenerate(); };
    r.band(QStringLiteral("ppDetailBand2")).beforePrint = [this] { ppDetailBand2BeforePrint(); };
}

R20Report::~R20Report() = default;

void R20Report::InsereOrdemProducao(const FilterChoices &choices)
{
    // Clearing comes before the test, so a blank memo leaves an empty list and not the orders of
    // an earlier run.
    session::LimpaClausulaIn(m_connection, kListaOrdens);
    if (trimBlanks(choices.ordensProducao).isEmpty())
        return;
    // An order typed twice would join its lots twice in the main query.
    QSet<std::int32_t> stored;
    for (const QString &line : memoLines(choices.ordensProducao)) {
        if (trimBlanks(line).isEmpty())
            continue;
        const auto number = parseOrderLine(line);
        // The line is parsed untrimmed, and the first bad one ends the run with an error that
        // quotes it. Orders before it are already in the list; the next run clears them.
        if (!number)
            throw Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(line));
        // The set holds parsed numbers, so "12" and "012" are the same order.
        if (stored.contains(*number))
            continue;
        stored.insert(*number);
        session::InsereClausulaIn(m_connection, kListaOrdens, Variant::fromInt32(*number));
    }
}

void R20Report::SelecionaOrdensProducao(const FilterChoices &c)
{
    // Typed orders take precedence: prepare() has already put them in the list and set the flag,
    // and the query below would replace them.
    if (filtrarOrdemProducao != 0)
        return;
    filtrarOrdemProducao = 1;

    db::Query q(m_connection);
    QStringList &lines = q.sql();
    auto part = [](QStringView name) { return sql::piece(u"seleciona_ordens_producao", name); };
    lines = part(u"inicio").split(QLatin1Char('\n'));
    // The line goes into the text as a quoted literal, not as a parameter; 0 means every line and
    // adds no condition.
    if (c.linhaProducao != 0)
        lines << part(u"linha") + quoted(numberText(c.linhaProducao));
    // Each period's piece and its two parameters go in together, so a filter that is off leaves
    // neither in the statement. The closing piece must come last.
    if (c.filtrarDataProducao) {
        lines << part(u"producao");
        q.paramByName(QStringLiteral("data_producao_inicial")).asDate(c.dataInicio);
        q.paramByName(QStringLiteral("data_producao_final")).asDate(c.dataFim);
    }
    if (c.filtrarDataAbate) {
        lines << part(u"abate");
        q.paramByName(QStringLiteral("data_abate_inicial")).asDate(c.dataAbateInicio);
        q.paramByName(QStringLiteral("data_abate_final")).asDate(c.dataAbateFim);
    }
    lines << part(u"fim");

    db::DataSet ordens;
    {
        QueryTimer t(m_querySeconds);
        ordens = q.open();
    }
    // The old list is cleared once the query has succeeded, and is then filled from the first
    // column of the result. The timer has ended by now, so these inserts are not in the query
    // time.
    session::LimpaClausulaIn(m_connection, kListaOrdens);
    for (int row = 0; row < ordens.rowCount(); ++row)
        session::InsereClausulaIn(m_connection, kListaOrdens, Variant::fromDouble(ordens.valueAt(row, 0).toDouble()));
}

void R20Report::InsereDestinos(const FilterChoices &c)
{
    session::LimpaClausulaIn(m_connection, kListaDestinos);
    // The flag becomes 1 with the first line stored, so it is 0 exactly when the list is empty.
    filtrarDestino = 0;
    for (const QString &line : memoLines(c.destinos)) {
        if (trimBlanks(line).isEmpty())
            continue;
        // The line is stored as typed, surrounding blanks included; trimming serves just to skip
        // blank lines.
        session::InsereClausulaIn(m_connection, kListaDestinos, Variant::fromString(line));
        filtrarDestino = 1;
    }
}

void R20Report::InsereTiposPeca(const FilterChoices &c)
{
    session::LimpaClausulaIn(m_connection, kListaTiposPeca);
    // The pieces are stored as 1, 2 and 3. Traseiro and Dianteiro alone give a list of 1 and 3 and
    // the flag 1; with nothing chosen the list is empty and the flag is 0.
    filtrarTipoPeca = 0;
    if (c.traseiro)
        session::InsereClausulaIn(m_connection, kListaTiposPeca, Variant::fromUInt8(1));
    if (c.pontaAgulha)
        session::InsereClausulaIn(m_connection, kListaTiposPeca, Variant::fromUInt8(2));
    if (c.dianteiro)
        session::InsereClausulaIn(m_connection, kListaTiposPeca, Variant::fromUInt8(3));
    if (c.traseiro || c.pontaAgulha || c.dianteiro)
        filtrarTipoPeca = 1;
}

void R20Report::InsereOrdensSemSaida(const FilterChoices &c)
{
    db::Query &q = Q_EntradasSemSaidas;
    q.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat(c.linhaProducao);
    // Reads the run's flag, not the choice, so prepare() must have set it before this call. The
    // slaughter dates are bound whether the filter is on or off.
    q.paramByName(QStringLiteral("FILTRAR_DATA_ABATE")).asInteger(filtrarDataAbate);
    q.paramByName(QStringLiteral("DATA_ABATE_INICIAL")).asDate(c.dataAbateInicio);
    q.paramByName(QStringLiteral("DATA_ABATE_FINAL")).asDate(c.dataAbateFim);
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).asFloat(c.produto);
    q.paramByName(QStringLiteral("DATA_INICIAL")).asDate(c.dataInicio);
    q.paramByName(QStringLiteral("DATA_FINAL")).asDate(c.dataFim);
    db::DataSet ordens;
    {
        QueryTimer t(m_querySeconds);
        ordens = q.open();
    }
    // These orders have a list of their own, so the one filled for the main selection is left as
    // it is.
    session::LimpaClausulaIn(m_connection, kListaOrdensSemSaida);
    for (int row = 0; row < ordens.rowCount(); ++row)
        session::InsereClausulaIn(m_connection, kListaOrdensSemSaida, Variant::fromDouble(ordens.valueAt(row, 0).toDouble()));
}

void R20Report::beginRun()
{
    // A snapshot already held is kept: prepare() may follow an earlier beginRun(), and a second
    // prepare() without endRun() between them reads from the same snapshot.
    if (!m_snapshot)
        m_snapshot = std::make_unique<db::ReadSnapshot>(m_connection);
}

// Does nothing when no run is open. Entries are still queried while the pages are generated, so it
// belongs after printing, not right after prepare().
void R20Report::endRun() noexcept { m_snapshot.reset(); }

// The order of the steps matters: the flags and lists come first, then the main query that binds
// the flags, then the entries, which take their order from the main query's current row.
void R20Report::prepare(const FilterChoices &choices)
{
    beginRun();
    const auto step = [this](const char *name) {
        if (m_progress)
            m_progress(QString::fromUtf8(name));
    };
    step("ordens de produção digitadas");
    // Stored before any query because bindEntries(), captions() and the print handlers read the
    // choices from here, long after this call has returned.
    m_choices = choices;
    m_querySeconds = 0;
    // The run's copies of the window's two date flags, which the statements bind.
    filtrarDataProducao = choices.filtrarDataProducao ? 1 : 0;
    filtrarDataAbate = choices.filtrarDataAbate ? 1 : 0;

    const QString ordens = trimBlanks(choices.ordensProducao);
    // A lone "0" counts as no order typed, but "00" is parsed and stored as order 0. The flag left
    // at 0 is what makes SelecionaOrdensProducao() fill the list from the filters.
    if (ordens.isEmpty() || ordens == QLatin1String("0")) {
        session::LimpaClausulaIn(m_connection, kListaOrdens);
        filtrarOrdemProducao = 0;
    } else {
        InsereOrdemProducao(choices);
        filtrarOrdemProducao = 1;
    }

    step("parâmetros da empresa");
    {
        db::Query q(m_connection);
        q.setSql(sql::statement(u"data_emissao"));
        q.paramByName(QStringLiteral("codigo_empresa")).asFloat(session::GetEmpresaAtual(m_connection).toDouble());
        QueryTimer t(m_querySeconds);
        const db::DataSet emissao = q.open();
        // True just for a first value of exactly 1; no row, a null or any other number leaves the
        // issue date off the report.
        ImprimiDataEmissao = !emissao.isEmpty() && !emissao.valueAt(0, 0).isNull() && emissao.valueAt(0, 0).toDouble() == 1;
    }

    step("seleção das ordens de produção");
    // InsereDestinos() and InsereTiposPeca() also set the flags bound to the main query below, so
    // they cannot move after it.
    SelecionaOrdensProducao(choices);
    InsereDestinos(choices);
    InsereTiposPeca(choices);
    if (choices.opsSemSaida)
        InsereOrdensSemSaida(choices);

    cds_Relatorio.close();
    db::Query &q = Q_Relatorio;
    q.paramByName(QStringLiteral("DATA_INICIAL")).asDate(choices.dataInicio);
    q.paramByName(QStringLiteral("DATA_FINAL")).asDate(choices.dataFim);
    q.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat(choices.linhaProducao);
    q.paramByName(QStringLiteral("filtrar_data_producao")).asInteger(filtrarDataProducao);
    q.paramByName(QStringLiteral("data_abate_inicial")).asDate(choices.dataAbateInicio);
    q.paramByName(QStringLiteral("data_abate_final")).asDate(choices.dataAbateFim);
    q.paramByName(QStringLiteral("filtrar_tipo_peca")).asInteger(filtrarTipoPeca);
    q.paramByName(QStringLiteral("filtrar_destino")).asInteger(filtrarDestino);
    q.paramByName(QStringLiteral("filtrar_data_abate")).asInteger(filtrarDataAbate);
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).asFloat(choices.produto);
    q.paramByName(QStringLiteral("AGRUPA_LOTE_EUA")).asInteger(choices.quebraLoteEUA ? 1 : 0);
    step("produção do período");
    {
        QueryTimer t(m_querySeconds);
        cds_Relatorio = q.open();
    }
    // bindEntries() reads the order from the current row, so the cursor must stand on the first
    // one before the entries open.
    if (!cds_Relatorio.isEmpty())
        cds_Relatorio.first();

    step("entradas da primeira ordem");
    cds_RelEntradas.close();
    cds_RelEntrTotalPorHabilit.close();
    reopenEntries();

    // What a copy of this run says it is.
    engine::Report::Properties &properties = m_report->properties;
    properties.title = QString::fromUtf16(kTituloRelatorio);
    properties.subject = captionsSummary(captions());
    properties.author = m_connection.params().value(QStringLiteral("User_Name")).toUpper();
    properties.fileName = suggestedFileName(m_choices);
}

Captions R20Report::captions() const { return composeCaptions(m_choices); }

void R20Report::bindEntries(db::Query &q) const
{
    // cds_Relatorio's current row names the production order and its date; an
    // empty result asks for order 0 on the zero date, which finds nothing.
    Variant op = Variant::fromDouble(0);
    Variant dataProducao = Variant::fromDateTime(zeroDate());
    if (cds_Relatorio.isActive() && !cds_Relatorio.isEmpty() && cds_Relatorio.recNo() >= 0) {
        op = Variant::fromDouble(cds_Relatorio.value(QStringLiteral("OP")).toDouble());
        // Taking the date alone drops any time of day stored with it.
        dataProducao = Variant::fromDate(cds_Relatorio.value(QStringLiteral("DATA_PRODUCAO")).toDateTime().date());
    }
    const FilterChoices &c = m_choices;
    q.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat(c.linhaProducao);
    q.paramByName(QStringLiteral("AGRUPAR_HABILITACAO")).asFloat(AgrupaPorHabilitacao(c));
    q.paramByName(QStringLiteral("FILTRAR_DATA_ABATE")).asInteger(filtrarDataAbate);
    q.paramByName(QStringLiteral("DATA_ABATE_INICIAL")).asDate(c.dataAbateInicio);
    q.paramByName(QStringLiteral("DATA_ABATE_FINAL")).asDate(c.dataAbateFim);
    q.paramByName(QStringLiteral("FILTRAR_DESTINO")).asInteger(filtrarDestino);
    q.paramByName(QStringLiteral("ID_TABELA_PCP")).setValue(op);
    q.paramByName(QStringLiteral("DATA_PRODUCAO")).setValue(dataProducao);
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).asFloat(c.produto);
}

// Runs both entry queries for the main data set's current row, whichever of the two the report
// will print. Called by prepare() and again before each group header band is generated, so its
// time adds up over the run.
void R20Report::reopenEntries()
{
    QueryTimer t(m_querySeconds);
    cds_RelEntradas.close();
    bindEntries(Q_RelEntradas);
    cds_RelEntradas = Q_RelEntradas.open();
    cds_RelEntrTotalPorHabilit.close();
    bindEntries(Q_RelEntrTotalPorHabilit);
    cds_RelEntrTotalPorHabilit = Q_RelEntrTotalPorHabilit.open();
}

QString R20Report::pesquisaOrdemSql(const FilterChoices &c)
{
    // The dates go as explicit conversions, so the statement does not depend
    // on the session's date format.
    auto date = [](const QDate &d) {
        return QStringLiteral("TO_DATE(%1, 'dd/mm/yyyy')").arg(quoted(dateText(d)));
    };
    // The production period is used when its filter is on; otherwise the slaughter period is,
    // whether or not that filter is on.
    const QDate inicio = c.filtrarDataProducao ? c.dataInicio : c.dataAbateInicio;
    const QDate fim = c.filtrarDataProducao ? c.dataFim : c.dataAbateFim;
    auto part = [](QStringView name) { return sql::piece(u"pesquisa_ordens_producao", name); };
    QString text = part(u"base") + part(u"datas") + date(inicio) + QStringLiteral(" and ") + date(fim);
    // The space after the number keeps it apart from the closing piece.
    if (c.linhaProducao != 0)
        text += part(u"linha") + quoted(numberText(c.linhaProducao)) + QLatin1Char(' ');
    text += part(u"exclui");
    return text;
}

std::optional<QString> R20Report::descricaoProduto(double codigo) const
{
    if (codigo <= 0)
        return QStringLiteral("<Todos>");
    const Variant v = session::BuscaValorColuna(m_connection, QStringLiteral("VANDO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                               QStringLiteral("CODIGO_PRODUTO"), QString(), Variant::fromDouble(codigo));
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

db::DataSet R20Report::linhasProducao() const
{
    db::Query q(m_connection);
    q.setSql(sql::statement(u"linhas_producao"));
    return q.open();
}

void R20Report::ppRelatorioBeforePrint()
{
    engine::Report &r = *m_report;
    engine::PrintObject &logo = r.object(QStringLiteral("ppImage1"));
    // The tag marks the logo as already asked for. It is set before the attempt, so a source that
    // fails is not tried again at the next print.
    if (logo.visible && logo.tag == 0) {
        logo.tag = 1;
        // A missing or unreadable logo leaves the box empty; the report goes on.
        try {
            if (m_logoSource) {
                if (auto picture = m_logoSource())
                    logo.picture = *picture;
            }
        } catch (...) {
        }
    }

    const FilterChoices &c = m_choices;
    for (const char *name : {"ppLineAssinatura1", "ppLineAssinatura2", "ppLabelAssinatura1", "ppLabelAssinatura2"})
        r.object(QString::fromLatin1(name)).visible = c.assinaturas;
    r.object(QStringLiteral("ppLabelEmissao")).visible = ImprimiDataEmissao;
    r.object(QStringLiteral("ppSystemVariableEmissao")).visible = ImprimiDataEmissao;
    r.band(QStringLiteral("ppGroupHeaderBand6")).visible = c.quebraLoteEUA;

    // These captions go in whole. Those for orders and destinations are built separately below,
    // because they may have to be shortened.
    const Captions whole = captions();
    r.object(QStringLiteral("ppLabel20")).caption = whole.linha;
    r.object(QStringLiteral("ppLabel24")).caption = whole.datas;
    r.object(QStringLiteral("pplblTipoPeca")).caption = whole.tiposPeca;
    r.object(QStringLiteral("ppLblProduto")).caption = whole.produto;
    // A long list of typed orders or destinations keeps the header above the
    // footer: what fits in a few lines, and how many more there are.
    auto fitted = [&](const char *name, const QString &prefix, const QString &memo, const QString &emptyCaption) {
        engine::PrintObject &label = r.object(QString::fromLatin1(name));
        label.caption = fittedListCaption(prefix, memo, emptyCaption, [&](const QString &text) {
            // Each candidate text is measured on the label that will print it, so the count of
            // entries shown follows that label's own layout.
            return engine::printedLineCount(r, label, text) <= kLinhasLegenda;
        });
    };
    fitted("ppLabel16", kLegendaOrdens, c.ordensProducao, c.lblOrdemProducao);
    fitted("pplbldestino", kLegendaDestinos, c.destinos, c.lblDestinos);
}

void R20Report::ppGroupHeaderBand3BeforeGenerate()
{
    // The main cursor already stands on the group's row, moved there by
    // DataSetPipeline::setCurrentRow(), so the entries loaded here belong to the order about to be
    // printed.
    reopenEntries();
    const bool agrupado = m_choices.totalizarPorHabilitacao;
    // The two subreports are alternatives: one lists the entries, the other their totals, and
    // exactly one is visible.
    m_report->object(QStringLiteral("ppSubReport1")).visible = !agrupado;
    m_report->object(QStringLiteral("ppSubRptRelEntrTotalPorHabilit")).visible = agrupado;
}

void R20Report::ppDetailBand2BeforePrint()
{
    QString descricao;
    // Without a current row the description stays empty, which gives the 8-point size.
    if (cds_RelEntradas.isActive() && !cds_RelEntradas.isEmpty() && cds_RelEntradas.recNo() >= 0)
        descricao = cds_RelEntradas.value(QStringLiteral("DESCRICAO")).toString();
    // Set for every row, since the same object prints them all and would otherwise keep the small
    // size after one long description.
    m_report->object(QStringLiteral("ppDBMemoDescricaoMP")).font.pointSize = descricaoFontSize(descricao);
}

} // namespace r20::report
