/*
 * Checks how filter choices become stored lists and flags, which rows the report then opens, and
 * which captions and font sizes go with them. Tests that run the report start from
 * defaultChoices(test::kProducao), change a few fields, call one step such as InsereDestinos() or
 * the whole prepare(), and read the report's public data sets. prepare() fills cds_Relatorio and
 * opens the entries for its first row; for another row, setRecNo() must come before
 * reopenEntries(). The expected figures lean on the same few orders, 501 to 504 above all, so
 * changing that data touches many tests at once. The plain TESTs call free functions without the
 * fixture.
 */
#include "core/error.h"
#include "core/format_settings.h"
#include "db/query.h"
#include "report/r20_report.h"
#include "report_sql/report_sql.h"

#include "app.h"
#include "plant.h"
#include "report_fixture.h"
#include "test_printers.h"

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::report;

namespace {

class ReportLogicTest : public test::ReportTest {
protected:
    // Rows of cds_Relatorio as "OP|HABILITACAO|DESTINO|CODIGO_PRODUTO|QUANTIDADE|VOLUME|PESO|ID_LOTE_SEPARACAO", in order.
    QStringList linhas()
    {
        const db::DataSet &ds = report->cds_Relatorio;
        QStringList rows;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList cells;
            for (const char *f : {"OP", "HABILITACAO", "DESTINO", "CODIGO_PRODUTO", "QUANTIDADE", "VOLUME", "PESO",
                                  "ID_LOTE_SEPARACAO"}) {
                // Cells are found by field name, so the order of columns in the query can change
                // without touching the expected rows.
                const Variant v = ds.valueAt(r, ds.fieldIndex(QString::fromLatin1(f)));
                // Numbers pass through double so that the text does not depend on the scale the
                // database reports: a weight of 100.50 reads "100.5" and a volume of 1 reads "1".
                cells << (v.isNumeric() ? QString::number(v.toDouble()) : v.toString());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST(OrderLine, ConvertsAsTheWindowDoes)
{
    // Blanks and tabs are accepted before the number but not after it, and a sign needs at least
    // one digit. Both ends of the 32-bit range convert, while one above the top gives nullopt
    // instead of wrapping round. The lowest value is written as a subtraction because 2147483648
    // by itself does not fit an int literal.
    struct Case {
        const char *line;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"501", 501},         {"   501", 501},       {"\t42", 42},          {"-7", -7},     {"+7", 7},
        {"501 ", std::nullopt}, {"5.5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-2147483648", -2147483647 - 1},
        {"12a", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseOrderLine(QString::fromLatin1(c.line)), c.expected) << "line '" << c.line << "'";
}

TEST_F(ReportLogicTest, InsereOrdemProducaoFillsListOneOnceEachAndStopsAtABadLine)
{
    // All cases run on the same report, so each call must also clear what the one before it
    // stored: the third memo holds only blank lines and expects an empty list right after 501 and
    // 502. In "501\n502 \n503" the lines are taken in turn, so 501 is already stored when the
    // blank after 502 raises the error, and 503 is never reached.
    struct Case {
        const char *memo;
        QStringList lista;
        const char *erro; // nullptr: no error
    } cases[] = {
        {"501\n502", {"501", "502"}, nullptr},
        {"  501\r\n\r\n502\n", {"501", "502"}, nullptr},
        {"\n  \n", {}, nullptr},
        {"501\n501\n 501", {"501"}, nullptr}, // typed twice, stored once
        {"501\n502 \n503", {"501"}, "'502 ' não é um valor inteiro válido"},
        {"5.5", {}, "'5.5' não é um valor inteiro válido"},
        {"0\n501", {"0", "501"}, nullptr},
    };
    for (const auto &c : cases) {
        FilterChoices choices = defaultChoices(test::kProducao);
        choices.ordensProducao = QString::fromLatin1(c.memo);
        QString erro;
        try {
            report->InsereOrdemProducao(choices);
        } catch (const Error &e) {
            // Only the report's own error type is caught here; an exception of another kind fails
            // the test.
            erro = e.message();
        }
        // A case without an error compares with an empty message, which is what erro holds when
        // nothing was thrown.
        EXPECT_EQ(erro, QString::fromUtf8(c.erro ? c.erro : "")) << "memo '" << c.memo << "'";
        EXPECT_EQ(lista(kListaOrdens), c.lista) << "memo '" << c.memo << "'";
    }
}

TEST_F(ReportLogicTest, DestinationsAndCutTypesSetTheirListsAndFlags)
{
    FilterChoices c = defaultChoices(test::kProducao);
    c.destinos = QStringLiteral("UE\n\n CHI \n");
    report->InsereDestinos(c);
    // Lines of nothing but blanks are skipped, yet the blanks around a real code are stored with
    // it. The list reads back with " CHI " first although UE was typed first, so the typed order
    // does not survive.
    EXPECT_EQ(lista(kListaDestinos), (QStringList{QStringLiteral(" CHI "), QStringLiteral("UE")}));
    EXPECT_EQ(report->filtrarDestino, 1);
    c.destinos = QStringLiteral(" \n");
    report->InsereDestinos(c);
    EXPECT_EQ(lista(kListaDestinos), QStringList{});
    // The flag has to fall back to 0 together with the emptied list; left at 1 from the call
    // above, it would go on filtering by a list with no entries.
    EXPECT_EQ(report->filtrarDestino, 0);

    struct Case {
        bool t, p, d;
        QStringList lista;
        int flag;
    } cases[] = {
        {true, true, true, {"1", "2", "3"}, 1},
        {false, true, false, {"2"}, 1},
        {false, false, false, {}, 0},
    };
    // The same choices object serves all the cases, which works because each pass overwrites all
    // three cut fields. With no cut chosen the flag is 0, meaning no filter on cuts and not a
    // filter that matches nothing; FiltersOfTheRun shows the extra row this brings.
    for (const auto &k : cases) {
        c.traseiro = k.t;
        c.pontaAgulha = k.p;
        c.dianteiro = k.d;
        report->InsereTiposPeca(c);
        EXPECT_EQ(lista(kListaTiposPeca), k.lista) << k.t << k.p << k.d;
        EXPECT_EQ(report->filtrarTipoPeca, k.flag) << k.t << k.p << k.d;
    }
}

TEST_F(ReportLogicTest, SelecionaOrdensProducaoFollowsLineAndDates)
{
    struct Case {
        const char *name;
        double linha;
        bool producao, abate;
        QStringList lista;
    } cases[] = {
        {"production date, all lines", 0, true, false, {"501", "502", "504"}},
        {"production date, line 2", 2, true, false, {"502"}},
        {"slaughter date only", 0, false, true, {"501", "502", "504", "600"}},
        {"no date filter, line 1", 1, false, false, {"501", "504"}},
    };
    for (const auto &k : cases) {
        FilterChoices c = defaultChoices(test::kProducao);
        c.linhaProducao = k.linha;
        c.filtrarDataProducao = k.producao;
        c.filtrarDataAbate = k.abate;
        // The method chooses orders by itself only while this flag is 0, and sets it to 1 when
        // done. Without the reset, the second case would keep the list of the first.
        report->filtrarOrdemProducao = 0;
        report->SelecionaOrdensProducao(c);
        EXPECT_EQ(lista(kListaOrdens), k.lista) << k.name;
        EXPECT_EQ(report->filtrarOrdemProducao, 1) << k.name;
    }
    // Typed orders are kept as they are.
    report->SelecionaOrdensProducao(defaultChoices(test::kProducao));
    // The flag is still 1 from the last case, so the call leaves the list alone. Had it selected
    // again, the default choices would have given 501, 502 and 504.
    EXPECT_EQ(lista(kListaOrdens), (QStringList{"501", "504"}));
}

TEST_F(ReportLogicTest, TheRunTotalsEachOrderAndListsOrdersWithoutOutput)
{
    report->prepare(defaultChoices(test::kProducao));
    // Order 503 has inputs but no output. It is kept in a list of its own and shows up among the
    // rows below with zero quantity, volume and weight.
    EXPECT_EQ(lista(kListaOrdensSemSaida), QStringList{QStringLiteral("503")});
    EXPECT_TRUE(report->ImprimiDataEmissao);
    const QStringList rows = linhas();
    // The two UE lots differ by their separation lot, so they stay two rows.
    const QStringList expected = {
        "501|MI|MERCADO INTERNO|102|8|1|80|-",
        "501|UNIAO EUROPEIA|ALEMANHA|101|10|1|100.5|-",
        "501|UNIAO EUROPEIA|ALEMANHA|101|5|1|50.25|-",
        "501|CHINA|CHINA|101|4|1|40|-",
        "502|MI|MERCADO INTERNO|201|6|1|60|-",
        "503|MI|MERCADO INTERNO|101|0|0|0|-",
        "504|MI|MERCADO INTERNO|201|0|1|7.5|-",
    };
    // The size is asserted first because first() and last() need a row to exist. The seven
    // expected rows are all different, so equal size plus each one being found means that the two
    // sets match exactly. Apart from the first and last row, their order is left open.
    ASSERT_EQ(rows.size(), expected.size()) << rows.join(QLatin1Char('\n')).toStdString();
    for (const QString &e : expected)
        EXPECT_TRUE(rows.contains(e)) << "missing " << e.toStdString() << " in\n" << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows.first(), expected.first());
    EXPECT_EQ(rows.last(), expected.last());
}

TEST_F(ReportLogicTest, AGroupWithZeroPiecesHasNoAverageInsteadOfFailingTheReport)
{
    FilterChoices c = defaultChoices(test::kProducao);
    c.ordensProducao = QStringLiteral("504");
    ASSERT_NO_THROW(report->prepare(c));
    const db::DataSet &ds = report->cds_Relatorio;
    // Both rows are needed before row 1 can be read. Order 503 comes along even though only 504
    // was typed, because the listing of orders without output does not follow the memo.
    ASSERT_EQ(ds.rowCount(), 2); // the placeholder of 503 and the zero-pieces lot of 504
    EXPECT_EQ(ds.valueAt(1, ds.fieldIndex(QStringLiteral("OP"))).toDouble(), 504);
    EXPECT_TRUE(ds.valueAt(1, ds.fieldIndex(QStringLiteral("MEDIA_PECAS"))).isNull());
    EXPECT_EQ(ds.valueAt(1, ds.fieldIndex(QStringLiteral("QUANTIDADE"))).toDouble(), 0);
    EXPECT_EQ(ds.valueAt(1, ds.fieldIndex(QStringLiteral("PESO"))).toDouble(), 7.5);

    // The statement as first written divides by that zero, and the database refuses the whole report.
    QString original = sql::statement(u"relatorio_principal");
    original.replace(QStringLiteral("CASE WHEN SUM(l.quantidade) = 0 THEN NULL ELSE SUM(L.peso) / SUM(l.quantidade) END"),
                     QStringLiteral("(SUM(L.peso) / SUM(l.quantidade))"));
    // If the CASE expression in the stored statement is ever reworded, the replacement above finds
    // nothing and the statement stays as it was. This stops the test there, before the missing
    // error is blamed on the database.
    ASSERT_NE(original, sql::statement(u"relatorio_principal"));
    report->Q_Relatorio.setSql(original);
    try {
        report->prepare(c);
        // Reached only when prepare() returns normally, which would mean that the data no longer
        // holds a group with zero pieces or that the replaced statement was not the one run.
        ADD_FAILURE() << "the division by zero went unnoticed";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01476"));
    }
}

TEST_F(ReportLogicTest, FiltersOfTheRun)
{
    // Each case changes a fresh set of defaults, but the report is shared, so a filter must not
    // linger from one run to the next: "memo of only 0" expects all four orders right after a run
    // limited to 501. The row counts can be added up from the seven default rows: order 501 has
    // four, and the placeholder of 503 makes five. A product of -5 is a real filter that matches
    // nothing, and it removes the placeholder too.
    struct Case {
        const char *name;
        std::function<void(FilterChoices &)> set;
        QStringList ops; // distinct OP values in order
        int rows;
    } cases[] = {
        {"defaults", [](FilterChoices &) {}, {"501", "502", "503", "504"}, 7},
        {"typed order twice counts once", [](FilterChoices &c) { c.ordensProducao = QStringLiteral("501\n501"); },
         {"501", "503"}, 5},
        {"memo of only 0 means all", [](FilterChoices &c) { c.ordensProducao = QStringLiteral(" 0 "); },
         {"501", "502", "503", "504"}, 7},
        {"line 2", [](FilterChoices &c) { c.linhaProducao = 2; }, {"502"}, 1},
        {"destination UE", [](FilterChoices &c) { c.destinos = QStringLiteral("UE"); }, {"501", "503"}, 3},
        {"destination MI", [](FilterChoices &c) { c.destinos = QStringLiteral("MI"); }, {"501", "502", "503", "504"}, 4},
        {"no cut types: product without reference appears",
         [](FilterChoices &c) { c.traseiro = c.pontaAgulha = c.dianteiro = false; }, {"501", "502", "503", "504"}, 8},
        {"only dianteiro", [](FilterChoices &c) { c.traseiro = c.pontaAgulha = false; }, {"502", "503", "504"}, 3},
        // The inputs of 503 are of another product, so it is not listed without output either.
        {"product 101", [](FilterChoices &c) { c.produto = 101; }, {"501"}, 3},
        {"unknown negative product", [](FilterChoices &c) { c.produto = -5; }, {}, 0},
        {"another production day", [](FilterChoices &c) { c.dataInicio = c.dataFim = QDate(2024, 3, 16); }, {}, 0},
        {"US lots split the UE rows",
         [](FilterChoices &c) {
             c.quebraLoteEUA = true;
             c.ordensProducao = QStringLiteral("501");
         },
         {"501", "503"}, 5},
    };
    for (const auto &k : cases) {
        FilterChoices c = defaultChoices(test::kProducao);
        k.set(c);
        report->prepare(c);
        const db::DataSet &ds = report->cds_Relatorio;
        QStringList ops;
        for (int r = 0; r < ds.rowCount(); ++r) {
            const QString op = QString::number(ds.valueAt(r, ds.fieldIndex(QStringLiteral("OP"))).toDouble());
            // An order with several rows is noted once, where it first appears, so this comparison
            // also checks the order in which the report lists them.
            if (!ops.contains(op))
                ops << op;
        }
        EXPECT_EQ(ops, k.ops) << k.name;
        EXPECT_EQ(ds.rowCount(), k.rows) << k.name << "\n" << linhas().join(QLatin1Char('\n')).toStdString();
    }
    // The row count cannot show the effect of this option: order 501 with the placeholder gives
    // five rows with it or without it. What changes is the last column, which holds the separation
    // lot's number where the default run has "-".
    FilterChoices c = defaultChoices(test::kProducao);
    c.quebraLoteEUA = true;
    report->prepare(c);
    EXPECT_TRUE(linhas().contains(QStringLiteral("501|UNIAO EUROPEIA|ALEMANHA|101|10|1|100.5|15032410101")))
        << linhas().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReportLogicTest, EntriesFollowTheOrderAndTheGrouping)
{
    FilterChoices c = defaultChoices(test::kProducao);
    report->prepare(c);
    // First row: OP 501.
    const db::DataSet &e = report->cds_RelEntradas;
    ASSERT_EQ(e.rowCount(), 2);
    EXPECT_EQ(e.valueAt(0, e.fieldIndex(QStringLiteral("DESCRICAO"))).toString(), QStringLiteral("900 - TRASEIRO BOI"));
    EXPECT_EQ(e.valueAt(0, e.fieldIndex(QStringLiteral("TOTAL"))).toDouble(), 1);
    EXPECT_EQ(e.valueAt(1, e.fieldIndex(QStringLiteral("DESCRICAO"))).toString(), QStringLiteral("TRASEIRO"));
    EXPECT_EQ(e.valueAt(1, e.fieldIndex(QStringLiteral("TOTAL"))).toDouble(), 2);
    EXPECT_EQ(e.valueAt(1, e.fieldIndex(QStringLiteral("PESO"))).toDouble(), 230);
    EXPECT_EQ(e.valueAt(1, e.fieldIndex(QStringLiteral("RASTREABILIDADE"))).toString(), QStringLiteral("1234-140324-01"));
    EXPECT_EQ(report->cds_RelEntrTotalPorHabilit.rowCount(), 0); // only the visible grouping gets regular entries

    // Move to OP 503 (inputs without output): its own inputs, in both groupings.
    db::DataSet &main = report->cds_Relatorio;
    // Staying at -1 marks the order as not found, and the assertion below then ends the test
    // before that value is used as a record number.
    int row503 = -1;
    for (int r = 0; r < main.rowCount(); ++r)
        if (main.valueAt(r, main.fieldIndex(QStringLiteral("OP"))).toDouble() == 503)
            row503 = r;
    ASSERT_GE(row503, 0);
    // The entries belong to whichever row is current when they are reopened, so the move has to
    // come first; the other way round they would still be those of order 501.
    main.setRecNo(row503);
    report->reopenEntries();
    ASSERT_EQ(e.rowCount(), 1);
    EXPECT_EQ(e.valueAt(0, e.fieldIndex(QStringLiteral("PESO"))).toDouble(), 88);
    // Unlike regular entries, those of an order without output fill both data sets whichever
    // grouping is chosen.
    ASSERT_EQ(report->cds_RelEntrTotalPorHabilit.rowCount(), 1);

    c.totalizarPorHabilitacao = true;
    report->prepare(c);
    EXPECT_EQ(report->cds_RelEntradas.rowCount(), 0);
    const db::DataSet &h = report->cds_RelEntrTotalPorHabilit;
    // Grouping by habilitação folds the two entry rows of order 501 into one, so the totals 1 and
    // 2 seen above become 3 here.
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.valueAt(0, h.fieldIndex(QStringLiteral("DESCRICAO"))).toString(), QStringLiteral("TRASEIRO"));
    EXPECT_EQ(h.valueAt(0, h.fieldIndex(QStringLiteral("HABILITACAO"))).toString(), QStringLiteral("UE"));
    EXPECT_EQ(h.valueAt(0, h.fieldIndex(QStringLiteral("TOTAL"))).toDouble(), 3);
    EXPECT_EQ(h.valueAt(0, h.fieldIndex(QStringLiteral("PESO"))).toDouble(), 325.5);
}

// Each field of the report's data sets with the kind of value it must carry,
// whichever UNION branch, inline view or bind produced it: the engine prints a
// date as a date only when the field is one.
TEST_F(ReportLogicTest, EveryFieldOfTheReportDataSetsHasItsType)
{
    enum Kind { Text, Number, Date };
    auto kindOf = [](db::FieldType t) {
        // Everything that is neither a date nor one of the two string types counts as a number, so
        // the many numeric field types need no list of their own.
        switch (t) {
        case db::FieldType::DateTime: return Date;
        case db::FieldType::String:
        case db::FieldType::WideString: return Text;
        default: return Number;
        }
    };
    struct Case {
        const char *dataSet;
        const char *field;
        Kind kind;
    };
    // Some types differ from what the name suggests and must stay so: MEDIA_PECAS is text although
    // it holds an average, and SIF is text in the main data set but a number in both entries data
    // sets.
    const Case cases[] = {
        {"cds_Relatorio", "SIF", Text},
        {"cds_Relatorio", "CODIGO_RASTREABILIDADE", Text},
        {"cds_Relatorio", "REFERENCIA_RASTREABILIDADE", Number},
        {"cds_Relatorio", "VOLUME", Number},
        {"cds_Relatorio", "PESO", Number},
        {"cds_Relatorio", "MEDIA_VOLUME", Number},
        {"cds_Relatorio", "MEDIA_PECAS", Text},
        {"cds_Relatorio", "DATA_PRODUCAO", Date},
        {"cds_Relatorio", "CODIGO_PRODUTO", Number},
        {"cds_Relatorio", "DESCRICAO_PRODUTO", Text},
        {"cds_Relatorio", "CONSERVACAO", Text},
        {"cds_Relatorio", "HABILITACAO", Text},
        {"cds_Relatorio", "TIPO_PROCESSO", Text},
        {"cds_Relatorio", "PROCESSO", Text},
        {"cds_Relatorio", "NOME_USUARIO", Text},
        {"cds_Relatorio", "QUANTIDADE", Number},
        {"cds_Relatorio", "OP", Number},
        {"cds_Relatorio", "DESTINO", Text},
        {"cds_Relatorio", "ID_LOTE_SEPARACAO", Text},
        {"cds_RelEntradas", "DESCRICAO", Text},
        {"cds_RelEntradas", "OP", Number},
        {"cds_RelEntradas", "RASTREABILIDADE", Text},
        {"cds_RelEntradas", "DATA_ABATE", Date},
        {"cds_RelEntradas", "DATA_PRODUCAO", Date},
        {"cds_RelEntradas", "CERTIFICADO_SANITARIO", Text}, // VARCHAR2(20)
        {"cds_RelEntradas", "TOTAL", Number},
        {"cds_RelEntradas", "PESO", Number},
        {"cds_RelEntradas", "SIF", Number}, // NUMBER(6)
        {"cds_RelEntrTotalPorHabilit", "DESCRICAO", Text},
        {"cds_RelEntrTotalPorHabilit", "RASTREABILIDADE", Text},
        {"cds_RelEntrTotalPorHabilit", "DATA_ABATE", Date},
        {"cds_RelEntrTotalPorHabilit", "DATA_PRODUCAO", Date},
        {"cds_RelEntrTotalPorHabilit", "CERTIFICADO_SANITARIO", Text},
        {"cds_RelEntrTotalPorHabilit", "HABILITACAO", Text},
        {"cds_RelEntrTotalPorHabilit", "TOTAL", Number},
        {"cds_RelEntrTotalPorHabilit", "PESO", Number},
        {"cds_RelEntrTotalPorHabilit", "SIF", Number},
    };
    // Each grouping opens its own entries data set with rows; OP 503 (inputs
    // without output) takes the other UNION branch of both entries queries.
    for (bool porHabilitacao : {false, true}) {
        FilterChoices c = defaultChoices(test::kProducao);
        c.totalizarPorHabilitacao = porHabilitacao;
        report->prepare(c);
        db::DataSet &main = report->cds_Relatorio;
        ASSERT_GT(main.rowCount(), 0);
        int row503 = -1;
        for (int r = 0; r < main.rowCount(); ++r)
            if (main.valueAt(r, main.fieldIndex(QStringLiteral("OP"))).toDouble() == 503)
                row503 = r;
        // Strictly above 0, because row 0 is already checked by itself and order 503 has to be a
        // second, different row. This also catches the -1 of an order that was not found.
        ASSERT_GT(row503, 0);
        for (int row : {0, row503}) {
            main.setRecNo(row);
            report->reopenEntries();
            // The two arrays run in parallel: a position in names must stand for the data set at
            // the same position in sets.
            const db::DataSet *sets[] = {&report->cds_Relatorio, &report->cds_RelEntradas,
                                         &report->cds_RelEntrTotalPorHabilit};
            const char *names[] = {"cds_Relatorio", "cds_RelEntradas", "cds_RelEntrTotalPorHabilit"};
            for (int s = 0; s < 3; ++s) {
                // These are the numbers of fields that the table above lists for each data set, so
                // a field added to a query fails here until the table has a line for it.
                const int expected = s == 0 ? 19 : 9;
                EXPECT_EQ(int(sets[s]->fields().size()), expected) << names[s];
            }
            for (const Case &k : cases) {
                // The search ends only on a match, so a case must spell its data set exactly as in
                // names.
                int s = 0;
                while (qstrcmp(names[s], k.dataSet) != 0)
                    ++s;
                const db::DataSet &ds = *sets[s];
                const int f = ds.fieldIndex(QString::fromLatin1(k.field));
                ASSERT_GE(f, 0) << k.dataSet << "." << k.field;
                EXPECT_EQ(kindOf(ds.fields()[std::size_t(f)].type), k.kind)
                    << k.dataSet << "." << k.field << " is " << db::fieldTypeName(ds.fields()[std::size_t(f)].type).toStdString()
                    << " (grouped by habilitação: " << porHabilitacao << ", row " << row << ")";
            }
        }
    }
    // The line selector's list: a table branch and a DUAL branch ("<Todas>").
    const db::DataSet linhas = report->linhasProducao();
    // The local data set hides the fixture's linhas() from here on. The count is asserted because
    // the next two lines index both fields directly.
    ASSERT_EQ(linhas.fields().size(), 2u);
    EXPECT_EQ(kindOf(linhas.fields()[0].type), Number);
    EXPECT_EQ(kindOf(linhas.fields()[1].type), Text);
}

TEST_F(ReportLogicTest, AnEmptyResultStillOpensEmptyEntries)
{
    FilterChoices c = defaultChoices(test::kProducao);
    // No product has this number, so there is no current row for the entries to follow. Zero rows
    // alone could also come from a data set that was never opened, which is why isActive() is
    // checked as well.
    c.produto = -1;
    report->prepare(c);
    EXPECT_EQ(report->cds_Relatorio.rowCount(), 0);
    EXPECT_TRUE(report->cds_RelEntradas.isActive());
    EXPECT_EQ(report->cds_RelEntradas.rowCount(), 0);
}

TEST_F(ReportLogicTest, ABadOrderLineStopsTheRunBeforeAnyQuery)
{
    FilterChoices c = defaultChoices(test::kProducao);
    c.ordensProducao = QStringLiteral("501\nx");
    EXPECT_THROW(report->prepare(c), Error);
    // The first memo line is valid, so this shows that one bad line is enough to keep the main
    // query from running. It relies on the new report that each test gets; after an earlier
    // prepare() the data set could still be open.
    EXPECT_FALSE(report->cds_Relatorio.isActive());
}

TEST_F(ReportLogicTest, ProductionOrderLookupLeavesOutListedOrdersAndFollowsTheDates)
{
    auto ops = [&](const FilterChoices &c) {
        db::Query q(session->connection());
        // The SQL is built by a static function that receives the choices and no report object.
        // The query therefore runs on the session's connection, the same session in which the
        // report stores its lists.
        q.setSql(R20Report::pesquisaOrdemSql(c));
        const db::DataSet ds = q.open();
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << QString::number(ds.valueAt(r, 1).toDouble());
        // Sorting makes the comparison independent of the order in which the lookup returns its
        // rows. It sorts as text, which agrees with number order while all orders have three
        // digits.
        out.sort();
        return out;
    };
    FilterChoices c = defaultChoices(test::kProducao);
    EXPECT_EQ(ops(c), (QStringList{"501", "502", "503", "504"}));
    c.ordensProducao = QStringLiteral("502\n504");
    report->InsereOrdemProducao(c);
    EXPECT_EQ(ops(c), (QStringList{"501", "503"}));
    c.linhaProducao = 2;
    EXPECT_EQ(ops(c), QStringList{});
    // Production filter off: the slaughter pair's dates choose, whether or not that filter is on.
    c.linhaProducao = 0;
    c.filtrarDataProducao = false;
    EXPECT_EQ(ops(c), QStringList{});
    // The default slaughter dates are 14/03/2024 and found nothing above. Moved to 15/03/2024 they
    // find the orders of that day, still without the listed 502 and 504, although filtrarDataAbate
    // was never switched on.
    c.dataAbateInicio = c.dataAbateFim = test::kProducao;
    EXPECT_EQ(ops(c), (QStringList{"501", "503"}));
    EXPECT_TRUE(R20Report::pesquisaOrdemSql(c).contains(QStringLiteral("TO_DATE('15/03/2024', 'dd/mm/yyyy')")));
}

TEST_F(ReportLogicTest, ProductDescription)
{
    // Zero and negative numbers both read as "all products" here, while an unknown positive number
    // gives nullopt, so a caller can tell a wrong number from no choice. The run differs for
    // negatives: it filters by them and returns no rows.
    EXPECT_EQ(report->descricaoProduto(0), QStringLiteral("<Todos>"));
    EXPECT_EQ(report->descricaoProduto(-3), QStringLiteral("<Todos>"));
    EXPECT_EQ(report->descricaoProduto(101), QStringLiteral("PICANHA"));
    EXPECT_EQ(report->descricaoProduto(999), std::nullopt);
}

TEST(Captions, DescribeTheChoices)
{
    // The current format settings outlive a single test. Resetting them keeps the dates expected
    // below independent of which tests ran earlier.
    FormatSettings::setCurrent(FormatSettings{});
    struct Case {
        const char *name;
        std::function<void(FilterChoices &)> set;
        Captions expected;
    } cases[] = {
        {"defaults",
         [](FilterChoices &) {},
         {"Linha de Produção: <Todas>", "Data Produção: 15/03/2024 A 15/03/2024", "Ordem Produção: <Todas>",
          "Destino: <Todos>", "Tipo Peça:  Traseiro /  Ponta de Agulha /  Dianteiro", "Produto: <Todos>"}},
        {"both dates, lists with blank lines, one cut, a product",
         [](FilterChoices &c) {
             // Blank lines vanish from both lists and destinations are trimmed, so "  CHI " prints
             // as "CHI" even though the stored filter list keeps its blanks. The slash belongs to
             // the text of each of the first two cuts, which is why a lone Traseiro still ends in
             // " / ".
             c.linhaProducaoTexto = QStringLiteral("1 - DESOSSA A");
             c.filtrarDataAbate = true;
             c.destinos = QStringLiteral("\nUE\n\n  CHI \n");
             c.ordensProducao = QStringLiteral("501\n\n502");
             c.pontaAgulha = c.dianteiro = false;
             c.produto = 101;
             c.produtoTexto = QStringLiteral("101");
             c.txtProduto = QStringLiteral("PICANHA");
         },
         {"Linha de Produção: 1 - DESOSSA A", "Data Produção: 15/03/2024 A 15/03/2024   Data Abate: 14/03/2024 A 14/03/2024",
          "Ordem Produção: 501, 502", "Destino: UE, CHI", "Tipo Peça:  Traseiro / ", "Produto: 101 - PICANHA"}},
        {"slaughter dates only, no cuts, memos of blanks, order 0",
         [](FilterChoices &c) {
             // The slaughter part carries its three leading spaces even when no production part
             // stands before it. A typed 0 is printed as it is, although the run treats it as all
             // orders, and a memo of blanks falls back to the destination label.
             c.filtrarDataProducao = false;
             c.filtrarDataAbate = true;
             c.traseiro = c.pontaAgulha = c.dianteiro = false;
             c.destinos = QStringLiteral(" \n ");
             c.lblDestinos = QStringLiteral("<Todos>");
             c.ordensProducao = QStringLiteral("0");
         },
         {"Linha de Produção: <Todas>", "   Data Abate: 14/03/2024 A 14/03/2024", "Ordem Produção: 0", "Destino: <Todos>",
          "Tipo Peça: ", "Produto: <Todos>"}},
        {"no dates; label after leaving the memo empty",
         [](FilterChoices &c) {
             c.filtrarDataProducao = false;
             c.lblOrdemProducao = QStringLiteral("<Todos>");
         },
         {"Linha de Produção: <Todas>", "", "Ordem Produção: <Todos>", "Destino: <Todos>",
          "Tipo Peça:  Traseiro /  Ponta de Agulha /  Dianteiro", "Produto: <Todos>"}},
    };
    for (const auto &k : cases) {
        FilterChoices c = defaultChoices(test::kProducao);
        k.set(c);
        const Captions got = composeCaptions(c);
        // The captions are compared one at a time, so a failure names both the case and the
        // caption that differs.
        EXPECT_EQ(got.linha, k.expected.linha) << k.name;
        EXPECT_EQ(got.datas, k.expected.datas) << k.name;
        EXPECT_EQ(got.ordens, k.expected.ordens) << k.name;
        EXPECT_EQ(got.destinos, k.expected.destinos) << k.name;
        EXPECT_EQ(got.tiposPeca, k.expected.tiposPeca) << k.name;
        EXPECT_EQ(got.produto, k.expected.produto) << k.name;
    }
}

TEST(EntryDescription, FontSizeByLength)
{
    // The limit lies between 10 and 11 characters: ten digits still get size 8, one more drops to
    // 6, and an empty description counts as short.
    EXPECT_EQ(descricaoFontSize(QString()), 8);
    EXPECT_EQ(descricaoFontSize(QStringLiteral("TRASEIRO")), 8);
    EXPECT_EQ(descricaoFontSize(QStringLiteral("0123456789")), 8);
    EXPECT_EQ(descricaoFontSize(QStringLiteral("01234567890")), 6);
    EXPECT_EQ(descricaoFontSize(QStringLiteral("PONTA DE AGULHA")), 6);
}

} // namespace
