// The report's statements on a hand-made plant where each branch occurs once;
// every expected row below was worked out by hand from the data.

#include "core/error.h"
#include "plant.h"
#include "statements.h"
#include "session/db_routines.h"

#include <algorithm>

using namespace r20;
using namespace r20::plantdb;
using namespace r20::test;

namespace {

// P = 15/03/2024 is the production day, S = 14/03/2024 the slaughter day.
void fixturePlant(db::sqlite::Database &db)
{
    // Each table name is one quoted identifier with a dot inside it. An INSERT without a column
    // list needs a value for every column in the schema's order, so a column added there has to be
    // added here too. Orders go in before their items, and items before their lots. The tests lean
    // on two odd orders: 400 has an item and a weighing but no LOTE_ENTRADA row, and 500 is the
    // only one marked 'A'.
    db.exec(QStringLiteral(R"SQL(
INSERT INTO "VANDO_FIS.EMPRESA" (CODIGO_EMPRESA, SIF, CIDADE, UF) VALUES (1, 2971, 'CASCAVEL', 'PR'), (2, 4507, 'RONDONOPOLIS', 'MT');
INSERT INTO "VANDO_PEC.PARAMETROS" VALUES (1, 1, 1);
INSERT INTO "VANDO_FIS.PAIS" VALUES (230, 'ALEMANHA');
INSERT INTO "VANDO_PEC.DESTINO_ABATE" VALUES
  (1, 'MI', 'MERCADO INTERNO', 1, 'D', 9, 0, NULL),
  (2, 'UE', 'UNIAO EUROPEIA', 1, 'D', 1, 1, 'LISTA TRACES'),
  (3, 'CHI', 'CHINA', 0, 'D', 2, 1, NULL),
  (4, 'DSC', 'DESCLASSIFICADO', 1, 'C', 8, 0, NULL);
INSERT INTO "VANDO_PCP.FAMILIA" (ID_FAMILIA, REFERENCIA_RASTREABILIDADE) VALUES (1, 1), (2, 2), (3, 3), (4, NULL);
INSERT INTO "VANDO_PCP.GRUPO" (ID_GRUPO, ID_FAMILIA) VALUES (1, 1), (3, 3), (4, 4), (5, 1), (7, 3);
INSERT INTO "VANDO_VEN.TIPO_CONSERVACAO" VALUES (1, 'RESFRIADO'), (2, NULL);
INSERT INTO "VANDO_MAT.MATERIAL" (CODIGO_MATERIAL) VALUES (101), (102), (103), (201), (203);
INSERT INTO "VANDO_VEN.PRODUTO" VALUES
  (1, 1001, 'PICANHA', 1, 1, 101), (2, 1201, 'ACEM', 1, 3, 102), (3, 1302, 'SEBO', 2, 4, 103),
  (4, 2001, 'TRASEIRO', 1, 5, 201), (5, 2003, 'DIANTEIRO', 1, 7, 203);
INSERT INTO "VANDO_PCP.FAMILIA_MATERIA_PRIMA" VALUES (1, 201), (3, 203);
INSERT INTO "VANDO_PCP.GRUPO_MATERIA_PRIMA" VALUES (5, 4), (7, 5);
INSERT INTO "VANDO_PCP.LINHA_PRODUCAO" VALUES
  (1, 'DESOSSA 1', 1, 1, NULL, NULL, 'D'),
  (2, 'DESOSSA 2', 1, 1, 2971, 'SALA 2', 'D'),
  (3, 'ANTIGA', 0, 1, NULL, NULL, 'D'),
  (4, 'ABATE', 1, 1, NULL, NULL, 'M'),
  (5, 'DESOSSA SA', 1, 2, NULL, 'RONDON', 'D');
INSERT INTO "VANDO_PCP.PROCEDENCIA" VALUES (1, 'ABATE PROPRIO');
INSERT INTO "VANDO_VEN.ORDEM_VENDA" VALUES (11, 2, 230), (12, NULL, NULL);
INSERT INTO "VANDO_PCP.TABELA_PCP" VALUES
  (100, 'DESOSSA TRASEIRO', 'P', '2024-03-15 00:00:00', 1, 1),
  (200, 'DESOSSA DIANTEIRO', 'P', '2024-03-15 00:00:00', 2, 3),
  (300, 'DESOSSA SERRA AZUL', 'P', '2024-03-15 00:00:00', 5, 1),
  (400, 'DESOSSA SEM SAIDA', 'P', '2024-03-15 00:00:00', 1, 3),
  (500, 'ABATE 14/03', 'A', '2024-03-14 00:00:00', 4, NULL);
INSERT INTO "VANDO_PCP.ITEM_TABELA_PCP" VALUES
  (1001, 100, 1, 11, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00'),
  (1002, 100, 3, 12, 1, '2971130324', NULL, '2024-03-15 00:00:00'),
  (2001, 200, 2, 11, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00'),
  (3001, 300, 1, NULL, 2, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00'),
  (4001, 400, 2, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00'),
  (5001, 500, 4, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-14 00:00:00'),
  (5002, 500, 5, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-14 00:00:00');
INSERT INTO "VANDO_VEN.RECEPCAO_PRODUTO" VALUES (1, 1), (2, 2);
INSERT INTO "VANDO_PCP.RECEPCAO_ITEM_RASTREADO" VALUES (1, 2, 1751, 1);
INSERT INTO "VANDO_VEN.ITEM_RECEPCAO_PRODUTO" VALUES (1, 1, NULL, NULL), (2, 2, 1, NULL);
INSERT INTO "VANDO_PCP.LOTE_ENTRADA" VALUES
  (1, 100, 1001, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 10, 20.0, 'PRO', NULL, NULL, NULL, NULL),
  (2, 100, 1001, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 6, 10.0, 'PRO', NULL, NULL, NULL, NULL),
  (3, 100, 1002, 1, 3, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 1, 25.0, 'PRO', NULL, NULL, NULL, NULL),
  (4, 100, 1001, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 2, 4.0, 'DEV', 9, NULL, NULL, NULL),
  (5, 100, 1001, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 3, 6.0, 'REC', NULL, 1, NULL, NULL),
  (6, 100, 1001, 1, 1, '2024-03-16 00:00:00', '2024-03-13 00:00:00', 4, 12.0, 'PRO', NULL, NULL, NULL, NULL),
  (7, 200, 2001, 2, 2, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 5, 30.0, 'PRO', NULL, NULL, NULL, NULL),
  (8, 300, 3001, 5, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 8, 16.0, 'PRO', NULL, NULL, NULL, NULL),
  (20, 500, 5001, 4, 4, '2024-03-14 00:00:00', '2024-03-14 00:00:00', 2, 110.0, 'PRO', NULL, NULL, NULL, NULL),
  (21, 500, 5001, 4, 4, '2024-03-14 00:00:00', '2024-03-14 00:00:00', 2, 108.0, 'PRO', NULL, NULL, NULL, NULL),
  (22, 500, 5002, 4, 5, '2024-03-14 00:00:00', '2024-03-14 00:00:00', 2, 89.0, 'PRO', NULL, NULL, NULL, 2),
  (23, NULL, NULL, NULL, 4, '2024-03-14 00:00:00', '2024-03-12 00:00:00', 1, 50.0, 'REC', NULL, 2, NULL, NULL);
INSERT INTO "VANDO_PCP.QUARTEIO" VALUES (1, 20, 1), (2, 21, 2), (3, 22, 1), (4, 23, 1);
INSERT INTO "VANDO_PCP.LOTE_SEPARACAO" VALUES (1, '2024-03-15 00:00:00', 1);
INSERT INTO "VANDO_PCP.PRE_ETIQUETA" VALUES (1, 1);
INSERT INTO "VANDO_PCP.PRODUCAO_AUTOMATICA" VALUES (1, 1, 7);
INSERT INTO "VANDO_PEC.LOTE_ABATE" VALUES (1, 2), (2, 1);
INSERT INTO "VANDO_PEC.REGISTRO_ABATE" VALUES
  (1, 1, 1, '2024-03-14 00:00:00', NULL, NULL),
  (2, 2, 2, '2024-03-14 00:00:00', 2, 1);
INSERT INTO "VANDO_PEC.HISTORICO_ABERTURA_CAMARA" VALUES (1, 1), (2, 0);
INSERT INTO "VANDO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM" VALUES (1, 1, 1, 1), (2, 1, 1, 2), (3, 2, 2, 1), (4, 2, 2, 2);
INSERT INTO "VANDO_PCP.ORDEM_PRODUCAO" VALUES
  (10, 100, 1, 'C-100', NULL, '2024-03-15 00:00:00'),
  (20, 200, 1, 'C-200', 9999, '2024-03-15 00:00:00'),
  (30, 300, 1, 'C-300', NULL, '2024-03-15 00:00:00'),
  (40, 400, 1, 'C-400', NULL, '2024-03-15 00:00:00');
INSERT INTO "VANDO_PEC.PESAGEM_DESOSSA" VALUES
  (1, 10, 20, 1, 4, 55.0, '2024-03-15 08:00:00'),
  (2, 10, 21, 2, 4, 54.0, '2024-03-15 08:01:00'),
  (3, 10, 23, NULL, 4, 50.0, '2024-03-15 08:02:00'),
  (4, 10, 20, 2, 4, 56.0, '2024-03-15 08:03:00'),
  (5, 20, 22, 1, 5, 45.0, '2024-03-15 09:00:00'),
  (6, 40, 22, 2, 5, 44.0, '2024-03-15 10:00:00'),
  (7, 30, 20, 1, 4, 53.0, '2024-03-15 11:00:00');
)SQL"));
}

const QDate P(2024, 3, 15);
const QDate S(2024, 3, 14);
// The same two days as they appear in a row's text, ready to be put into expected rows with arg().
const QString kP = QStringLiteral("2024-03-15 00:00:00");
const QString kS = QStringLiteral("2024-03-14 00:00:00");

// These fix the type a parameter is bound with: days as dates, codes and ids as doubles, on/off
// switches as 32-bit integers.
Variant date(const QDate &d) { return Variant::fromDate(d); }
Variant num(double v) { return Variant::fromDouble(v); }
Variant flag(int v) { return Variant::fromInt32(v); }

// Gives each test its own plant and one open session on it. Because the file is compared before
// and after, a statement or a list insert that wrote to the plant would fail the test even if its
// rows were right.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        plant = std::make_unique<Plant>(PlantOptions{.salesUser = true, .freshSessionObjects = true, .fill = fixturePlant});
        // Read before connecting, so that opening the session falls under the comparison as well.
        before = plant->bytes();
        library = connect(plant->path);
    }
    void TearDown() override
    {
        // The session is closed first, so the file is read in its final state.
        library.reset();
        // Whatever the report ran, the plant file is byte for byte what it was.
        EXPECT_TRUE(plant->bytes() == before);
    }
    db::Connection &c() { return library->DBXConnection; }

    // Replaces the list instead of adding to it; empty values leave it empty. The statements find
    // the lists by number: 1 holds the orders to report, 2 the cut types, 3 the destinations and 4
    // the orders that have inputs but no output.
    void setList(int key, const std::vector<Variant> &values)
    {
        session::LimpaClausulaIn(c(), key);
        for (const Variant &v : values)
            session::InsereClausulaIn(c(), key, v);
    }
    // The lists as the run leaves them with every cut type and no destination.
    void standardLists()
    {
        // Lists 1 and 4 hold what the order selection and entradas_sem_saidas.sql return for day
        // P: 100, 200 and 300 have entry lots, 400 has only a weighing. Order 500 was produced on
        // S and is in neither.
        setList(1, {num(100), num(200), num(300)});
        setList(2, {Variant::fromUInt8(1), Variant::fromUInt8(2), Variant::fromUInt8(3)});
        setList(3, {});
        setList(4, {num(400)});
    }

    // The defaults ask for day P with the production-date and cut-type filters on. Zero as line or
    // product means no restriction. A range counts only while its flag is 1, so the slaughter
    // dates can stay filled in while bySlaughter is 0.
    struct MainParams {
        QDate from = P, to = P, abateFrom = S, abateTo = S;
        double line = 0, product = 0;
        int byProduction = 1, byCut = 1, byDestination = 0, bySlaughter = 0, usLots = 0;
    };
    // Binds the full set of parameters every time, also for filters that are off: the flags decide
    // what applies, not a missing parameter. The rows keep the order in which the statement
    // returned them, so the expected lists depend on order too.
    QStringList mainRows(const MainParams &m)
    {
        return rowsOf(run(c(), corpus("relatorio_principal.sql"),
                          {{QStringLiteral("DATA_INICIAL"), date(m.from)},
                           {QStringLiteral("DATA_FINAL"), date(m.to)},
                           {QStringLiteral("ID_LINHA_PRODUCAO"), num(m.line)},
                           {QStringLiteral("filtrar_data_producao"), flag(m.byProduction)},
                           {QStringLiteral("data_abate_inicial"), date(m.abateFrom)},
                           {QStringLiteral("data_abate_final"), date(m.abateTo)},
                           {QStringLiteral("filtrar_tipo_peca"), flag(m.byCut)},
                           {QStringLiteral("filtrar_destino"), flag(m.byDestination)},
                           {QStringLiteral("filtrar_data_abate"), flag(m.bySlaughter)},
                           {QStringLiteral("CODIGO_PRODUTO"), num(m.product)},
                           {QStringLiteral("AGRUPA_LOTE_EUA"), flag(m.usLots)}}));
    }

    // The entry statements work on one order and one production day, so op and produced stand
    // where MainParams has a range. With grouped at 0 the plain statement gives its regular rows,
    // with 1 the one by destination does.
    struct EntryParams {
        double op = 100;
        QDate produced = P;
        int grouped = 0;
        double line = 0, product = 0;
        int bySlaughter = 0, byDestination = 0;
        QDate abateFrom = S, abateTo = S;
    };
    // Both entry statements take the same parameters, so the file name is all that differs between
    // them.
    QStringList entryRows(const char *file, const EntryParams &e)
    {
        return rowsOf(run(c(), corpus(file),
                          {{QStringLiteral("ID_LINHA_PRODUCAO"), num(e.line)},
                           {QStringLiteral("AGRUPAR_HABILITACAO"), num(e.grouped)},
                           {QStringLiteral("FILTRAR_DATA_ABATE"), flag(e.bySlaughter)},
                           {QStringLiteral("DATA_ABATE_INICIAL"), date(e.abateFrom)},
                           {QStringLiteral("DATA_ABATE_FINAL"), date(e.abateTo)},
                           {QStringLiteral("FILTRAR_DESTINO"), flag(e.byDestination)},
                           {QStringLiteral("ID_TABELA_PCP"), num(e.op)},
                           {QStringLiteral("DATA_PRODUCAO"), date(e.produced)},
                           {QStringLiteral("CODIGO_PRODUTO"), num(e.product)}}));
    }

    // The session is declared after the plant and so is destroyed before it, even if TearDown has
    // not reset it.
    std::unique_ptr<Plant> plant;
    QByteArray before;
    std::unique_ptr<session::TGlobal_Library> library;
};

// Works on its own copy, so a temporary can be passed in. The sort is by text, which for
// three-digit order numbers is also the numeric order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

TEST_F(ReportFixture, LookupQueries)
{
    EXPECT_EQ(rowsOf(run(c(), corpus("linhas_producao.sql"))),
              (QStringList{QStringLiteral("0|<Todas>"), QStringLiteral("1|1 - DESOSSA 1"), QStringLiteral("2|2 - DESOSSA 2"),
                           QStringLiteral("4|4 - ABATE"), QStringLiteral("5|5 - DESOSSA SA")}));

    // DSC, the one destination marked 'C', does not come out, while CHI does although its ATIVO is
    // 0.
    const QString destinos = corpus("pesquisa_destinos.sql");
    const db::DataSet d = run(c(), destinos);
    EXPECT_EQ(namesOf(d), (QStringList{QStringLiteral("SEL"), QStringLiteral("Destino"), QStringLiteral("Descrição"), QStringLiteral("ATIVO")}));
    EXPECT_EQ(rowsOf(d), (QStringList{QStringLiteral("0|CHI|CHINA|0"), QStringLiteral("0|MI|MERCADO INTERNO|1"),
                                      QStringLiteral("0|UE|UNIAO EUROPEIA|1")}));
    // A destination already in list 3 is no longer offered, so MI disappears from the result.
    setList(3, {Variant::fromString(QStringLiteral("MI"))});
    EXPECT_EQ(rowsOf(run(c(), destinos)), (QStringList{QStringLiteral("0|CHI|CHINA|0"), QStringLiteral("0|UE|UNIAO EUROPEIA|1")}));

    EXPECT_EQ(rowsOf(run(c(), corpus("pesquisa_produtos.sql"))),
              (QStringList{QStringLiteral("1001|PICANHA"), QStringLiteral("1201|ACEM"), QStringLiteral("1302|SEBO"),
                           QStringLiteral("2001|TRASEIRO"), QStringLiteral("2003|DIANTEIRO")}));

    // Production orders of origin 'P' programmed in the range, less those already listed.
    const QString ordens = corpus("filtro_ordens_producao_todas_linhas.sql");
    // With list 1 empty nothing is held back, and all four 'P' orders come out.
    setList(1, {});
    EXPECT_EQ(rowsOf(run(c(), ordens)),
              (QStringList{QStringLiteral("0|100|DESOSSA TRASEIRO"), QStringLiteral("0|200|DESOSSA DIANTEIRO"),
                           QStringLiteral("0|300|DESOSSA SERRA AZUL"), QStringLiteral("0|400|DESOSSA SEM SAIDA")}));
    setList(1, {Variant::fromInt32(100)});
    QString oneLine = corpus("filtro_ordens_producao_uma_linha.sql");
    oneLine.replace(QLatin1String("= '3'"), QLatin1String("= '1'"));
    EXPECT_EQ(rowsOf(run(c(), oneLine)), QStringList{QStringLiteral("0|400|DESOSSA SEM SAIDA")});

    // PARAMETROS has a single row, for company 1, so company 2 gives no row at all.
    EXPECT_EQ(rowsOf(run(c(), corpus("data_emissao.sql"), {{QStringLiteral("codigo_empresa"), num(1)}})), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(run(c(), corpus("data_emissao.sql"), {{QStringLiteral("codigo_empresa"), num(2)}}).isEmpty());
}

// Puts the order selection together clause by clause, as filters are set. Order 400 is in no
// expected list, even without a date filter, because the statement reads LOTE_ENTRADA and that
// order has no lot there.
TEST_F(ReportFixture, SelecionaOrdensProducao)
{
    // An empty line or an unset range leaves its clause out. Only lot 6 fits "both ranges": it was
    // produced on 16/03 from a slaughter on 13/03 and belongs to order 100. With production held
    // to P, the same slaughter day finds nothing.
    struct Case {
        const char *name;
        QString line;
        std::optional<std::pair<QDate, QDate>> produced, slaughtered;
        QStringList expected;
    } cases[] = {
        {"all lines, production day", {}, std::pair{P, P}, {}, {"100", "200", "300"}},
        {"one line", QStringLiteral("2"), std::pair{P, P}, {}, {"200"}},
        {"slaughter day's quarters", {}, std::pair{S, S}, {}, {"500"}},
        {"slaughter range empties", {}, std::pair{P, P}, std::pair{QDate(2024, 3, 13), QDate(2024, 3, 13)}, {}},
        {"both ranges", {}, std::pair{P, P.addDays(1)}, std::pair{QDate(2024, 3, 13), QDate(2024, 3, 13)}, {"100"}},
        {"no date filter", {}, {}, {}, {"100", "200", "300", "500"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QStringList sql{QStringLiteral(" select distinct l.id_tabela_pcp  "), QStringLiteral("   from vando_pcp.lote_entrada l  "),
                        QStringLiteral(" where 1 =1 ")};
        // Each range adds its two values together with its clause, so a name is bound only if the
        // text contains it.
        std::vector<std::pair<QString, Variant>> params;
        if (!k.line.isEmpty())
            sql << QStringLiteral("  and l.id_linha_producao = '%1'").arg(k.line);
        if (k.produced) {
            sql << QStringLiteral("    and l.data_producao between :data_producao_inicial and :data_producao_final ");
            params.push_back({QStringLiteral("data_producao_inicial"), date(k.produced->first)});
            params.push_back({QStringLiteral("data_producao_final"), date(k.produced->second)});
        }
        if (k.slaughtered) {
            sql << QStringLiteral("    and l.data_abate between :data_abate_inicial and :data_abate_final  ");
            params.push_back({QStringLiteral("data_abate_inicial"), date(k.slaughtered->first)});
            params.push_back({QStringLiteral("data_abate_final"), date(k.slaughtered->second)});
        }
        // Lot 23 is dated S and has no order. Without this clause the slaughter-day case would
        // return an empty row beside 500.
        sql << QStringLiteral("    and l.id_tabela_pcp is not null  ");
        // DISTINCT promises no row order, so the rows are sorted before the comparison.
        EXPECT_EQ(sorted(rowsOf(run(c(), sql.join(QLatin1Char('\n')), params))), k.expected);
    }
}

TEST_F(ReportFixture, EntradasSemSaidas)
{
    struct Case {
        const char *name;
        double line, product;
        int bySlaughter;
        QDate abate, from, to;
        QStringList expected;
    } cases[] = {
        {"defaults", 0, 0, 0, S, P, P, {"400"}},
        {"weighed product", 0, 2003, 0, S, P, P, {"400"}},
        {"other product", 0, 2001, 0, S, P, P, {}},
        {"its line", 1, 0, 0, S, P, P, {"400"}},
        {"other line", 2, 0, 0, S, P, P, {}},
        {"slaughter day", 0, 0, 1, S, P, P, {"400"}},
        {"other slaughter day", 0, 0, 1, QDate(2024, 3, 13), P, P, {}},
        {"other production day", 0, 0, 0, S, P.addDays(1), P.addDays(1), {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(rowsOf(run(c(), corpus("entradas_sem_saidas.sql"),
                             {{QStringLiteral("ID_LINHA_PRODUCAO"), num(k.line)},
                              {QStringLiteral("FILTRAR_DATA_ABATE"), flag(k.bySlaughter)},
                              {QStringLiteral("DATA_ABATE_INICIAL"), date(k.abate)},
                              {QStringLiteral("DATA_ABATE_FINAL"), date(k.abate)},
                              {QStringLiteral("CODIGO_PRODUTO"), num(k.product)},
                              {QStringLiteral("DATA_INICIAL"), date(k.from)},
                              {QStringLiteral("DATA_FINAL"), date(k.to)}})),
                  k.expected);
    }
}

// This text and the SIF heading are the same in each main row, so the expected rows carry short
// placeholders for them.
const QString kDesossa = QStringLiteral("Rastreabilidade - Síntese de Produção (Desossa)");
QString mainRow(const char *text)
{
    QString row = QString::fromUtf8(text);
    row.replace(QLatin1String("{PROC}"), kDesossa);
    row.replace(QLatin1String("{SIF}"), QStringLiteral("Serviço de Inspeção Federal - SIF "));
    return row;
}

TEST_F(ReportFixture, MainQuery)
{
    standardLists();
    // Lots 1 and 2 merge into one row: 2 lots, weight 20 + 10 = 30, average 30 / 2 = 15 per lot,
    // quantity 10 + 6 = 16, and 30 / 16 = 1.875, shown as 1,88. With the DEV and REC lots, 4 and
    // 5, it would read 40 and 21. The destination and ALEMANHA come from sale 11.
    const QString a = mainRow("{SIF}2971 - CASCAVEL-PR|2971-140324-01|1|2|30|15|1,88|2024-03-15 00:00:00|1001|PICANHA|RESFRIADO|UNIAO EUROPEIA|D|{PROC}|INSPETOR|16|100|ALEMANHA|-");
    const QString b = mainRow("{SIF}2971 - SALA 2|2971-140324-01|3|1|30|30|6,00|2024-03-15 00:00:00|1201|ACEM|RESFRIADO|UNIAO EUROPEIA|D|{PROC}|INSPETOR|5|200|ALEMANHA|-");
    const QString c3 = mainRow("{SIF}4507 - RONDON|4507-140324-02|1|1|16|16|2,00|2024-03-15 00:00:00|1001|PICANHA|RESFRIADO|MI|D|{PROC}|INSPETOR|8|300|MERCADO INTERNO|-");
    // Order 400 has no lots to add up, so its amounts are zero, and both averages print as zero
    // too. Its product is that of item 4001, and the field after the destination stays empty.
    const QString d = mainRow("{SIF}2971 - CASCAVEL-PR|2971-140324-01|3|0|0|0|0,00|2024-03-15 00:00:00|1201|ACEM|-|MI||{PROC}|INSPETOR|0|400|MERCADO INTERNO|-");
    // The date in the tracing code is 130324, from the text 2971130324 on item 1002, although lot
    // 3 itself was slaughtered on 14/03. Family 4 has no reference, so the third field is empty
    // and the cut-type filter drops the row.
    const QString sebo = mainRow("{SIF}2971 - CASCAVEL-PR|2971-130324-01||1|25|25|25,00|2024-03-15 00:00:00|1302|SEBO|-|MI|D|{PROC}|INSPETOR|1|100|MERCADO INTERNO|-");
    // Lot 6 was slaughtered on 13/03, yet the code shows 140324, the slaughter date of its item
    // 1001. The last average is 12 / 4 = 3,00.
    const QString nextDay = mainRow("{SIF}2971 - CASCAVEL-PR|2971-140324-01|1|1|12|12|3,00|2024-03-16 00:00:00|1001|PICANHA|RESFRIADO|UNIAO EUROPEIA|D|{PROC}|INSPETOR|4|100|ALEMANHA|-");

    // Run directly and not through mainRows, because the column names are needed and mainRows
    // returns only row text.
    const db::DataSet data = run(c(), corpus("relatorio_principal.sql"),
                                 {{QStringLiteral("DATA_INICIAL"), date(P)}, {QStringLiteral("DATA_FINAL"), date(P)},
                                  {QStringLiteral("ID_LINHA_PRODUCAO"), num(0)}, {QStringLiteral("filtrar_data_producao"), flag(1)},
                                  {QStringLiteral("data_abate_inicial"), date(S)}, {QStringLiteral("data_abate_final"), date(S)},
                                  {QStringLiteral("filtrar_tipo_peca"), flag(1)}, {QStringLiteral("filtrar_destino"), flag(0)},
                                  {QStringLiteral("filtrar_data_abate"), flag(0)}, {QStringLiteral("CODIGO_PRODUTO"), num(0)},
                                  {QStringLiteral("AGRUPA_LOTE_EUA"), flag(0)}});
    const QStringList names = namesOf(data);
    // This has to stop the test on a mismatch, since the lookup at position 14, counted from zero,
    // needs a list that long.
    ASSERT_EQ(names.size(), 19);
    EXPECT_EQ(names.first(), QStringLiteral("SIF"));
    EXPECT_EQ(names.at(14), QStringLiteral("NOME_USUARIO"));
    EXPECT_EQ(names.last(), QStringLiteral("ID_LOTE_SEPARACAO"));

    struct Case {
        const char *name;
        MainParams params;
        std::function<void()> lists;
        QStringList expected;
    } cases[] = {
        // Returns (DEV), received lots and the next day's lot stay out; SEBO has no cut reference.
        {"defaults", {}, {}, {a, b, c3, d}},
        {"no cut-type filter", {.byCut = 0}, {}, {sebo, a, b, c3, d}},
        {"destination MI", {.byDestination = 1}, [this] { setList(3, {Variant::fromString(QStringLiteral("MI"))}); }, {c3, d}},
        {"destination UE", {.byDestination = 1}, [this] { setList(3, {Variant::fromString(QStringLiteral("UE"))}); }, {a, b, d}},
        {"one product", {.product = 1201}, {}, {b, d}},
        {"one line", {.line = 2}, {}, {b, d}},
        {"slaughter range", {.abateFrom = QDate(2024, 3, 13), .abateTo = QDate(2024, 3, 13), .bySlaughter = 1}, {}, {d}},
        {"slaughter range on", {.bySlaughter = 1}, {}, {a, b, c3, d}},
        {"no production-date filter", {.byProduction = 0}, {}, {a, nextDay, b, c3, d}},
        {"no order without output", {}, [this] { setList(4, {}); }, {a, b, c3}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Filled again for each case, because a list changed by one case would otherwise still be
        // in place for the next.
        standardLists();
        if (k.lists)
            k.lists();
        EXPECT_EQ(mainRows(k.params), k.expected);
    }

    // Grouped by US separation lot: date ddmmyy, product and sequence; no lot leaves the product code.
    standardLists();
    // Lot 7 is tied to separation lot 1 of 15/03/2024, so row b ends in 150324, 1201 and 01 run
    // together. Row a has no such lot and ends in its product code 1001. Order 400 has no lots at
    // all and keeps the dash.
    const QStringList us = mainRows({.usLots = 1});
    ASSERT_EQ(us.size(), 4);
    EXPECT_TRUE(us[0].endsWith(QLatin1String("|100|ALEMANHA|1001"))) << us[0].toStdString();
    EXPECT_TRUE(us[1].endsWith(QLatin1String("|200|ALEMANHA|150324120101"))) << us[1].toStdString();
    EXPECT_TRUE(us[3].endsWith(QLatin1String("|400|MERCADO INTERNO|-"))) << us[3].toStdString();
}

TEST_F(ReportFixture, EntradasQuery)
{
    standardLists();
    // Weighing 3 is of the received lot 23. It shows that lot's slaughter date, 12/03, and the
    // sender's SIF 1751 in the last field, while the tracing code still begins with the plant's
    // own 2971.
    const QString traced = QStringLiteral("TRASEIRO|100|2971-120324-01|2024-03-12 00:00:00|%1|C-100|1|50|1751").arg(kP);
    // Weighings 1, 2 and 4 of lots 20 and 21 add up to 55 + 54 + 56 = 165 in three pieces.
    const QString own = QStringLiteral("TRASEIRO|100|2971-140324-01|%1|%2|C-100|3|165|2971").arg(kS, kP);
    // An order without output puts the product code before the description, which the regular rows
    // do not.
    const QString noOutput = QStringLiteral("2003 - DIANTEIRO|400|2971-140324-01|%1|%2|C-400|1|44|2971").arg(kS, kP);
    // The filters look at different sides of order 100. MI keeps both rows because the order has
    // one such output, lot 3 of SEBO; CHI has none. Slaughter day and product are matched against
    // what was weighed: lot 6 from 13/03 is an output and does not count, and neither does product
    // 1001. For order 200 the SIF 9999 of ORDEM_PRODUCAO goes into the tracing code, while the
    // last field stays 2971.
    struct Case {
        const char *name;
        EntryParams params;
        std::function<void()> lists;
        QStringList expected;
    } cases[] = {
        {"regular", {}, {}, {traced, own}},
        {"grouping on hides the regular branch", {.grouped = 1}, {}, {}},
        {"order-level SIF", {.op = 200}, {}, {QStringLiteral("DIANTEIRO|200|9999-140324-01|%1|%2|C-200|1|45|2971").arg(kS, kP)}},
        {"inputs without output", {.op = 400}, {}, {noOutput}},
        {"inputs without output, grouped", {.op = 400, .grouped = 1}, {}, {noOutput}},
        {"destination with lots", {.byDestination = 1}, [this] { setList(3, {Variant::fromString(QStringLiteral("MI"))}); }, {traced, own}},
        {"destination without lots", {.byDestination = 1}, [this] { setList(3, {Variant::fromString(QStringLiteral("CHI"))}); }, {}},
        {"other slaughter day", {.bySlaughter = 1, .abateFrom = QDate(2024, 3, 13), .abateTo = QDate(2024, 3, 13)}, {}, {}},
        {"other line", {.line = 2}, {}, {}},
        {"weighed product", {.product = 2001}, {}, {traced, own}},
        {"output product is not weighed", {.product = 1001}, {}, {}},
        {"order not in list 1", {}, [this] { setList(1, {num(200)}); }, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        standardLists();
        if (k.lists)
            k.lists();
        EXPECT_EQ(entryRows("relatorio_entradas.sql", k.params), k.expected);
    }
}

TEST_F(ReportFixture, EntradasPorHabilitacaoQuery)
{
    standardLists();
    // Branch 1: no final provenance (slaughter lot's or traced reception's market);
    // branch 2: final provenance per carcass side; placeholders: the entry lot's provenance.
    const QStringList grouped{
        QStringLiteral("TRASEIRO|2971-140324-01|%1|%2|C-100|MI|1|54|2971").arg(kS, kP),
        QStringLiteral("TRASEIRO|2971-140324-01|%1|%2|C-100|UE|1|56|2971").arg(kS, kP),
        QStringLiteral("TRASEIRO MATURADO|2971-120324-01|2024-03-12 00:00:00|%1|C-100|UE|1|50|1751").arg(kP),
        QStringLiteral("TRASEIRO MATURADO|2971-140324-01|%1|%2|C-100|UE|1|55|2971").arg(kS, kP),
    };
    // UE is destination 2, the last value in the row of lot 22.
    const QString noOutput = QStringLiteral("DIANTEIRO|2971-140324-01|%1|%2|C-400|UE|1|44|2971").arg(kS, kP);
    EXPECT_EQ(entryRows("relatorio_entradas_por_habilitacao.sql", {.grouped = 1}), grouped);
    // The switch works the other way round from relatorio_entradas.sql, so order 100 shows up in
    // just one of the two statements. Order 400 comes out of both, whatever the switch says.
    EXPECT_EQ(entryRows("relatorio_entradas_por_habilitacao.sql", {.grouped = 0}), QStringList{});
    EXPECT_EQ(entryRows("relatorio_entradas_por_habilitacao.sql", {.op = 400}), QStringList{noOutput});
    EXPECT_EQ(entryRows("relatorio_entradas_por_habilitacao.sql", {.op = 400, .grouped = 1}), QStringList{noOutput});
    const db::DataSet data = run(c(), corpus("relatorio_entradas_por_habilitacao.sql"),
                                 {{QStringLiteral("ID_LINHA_PRODUCAO"), num(0)}, {QStringLiteral("AGRUPAR_HABILITACAO"), num(1)},
                                  {QStringLiteral("FILTRAR_DATA_ABATE"), flag(0)}, {QStringLiteral("DATA_ABATE_INICIAL"), date(S)},
                                  {QStringLiteral("DATA_ABATE_FINAL"), date(S)}, {QStringLiteral("FILTRAR_DESTINO"), flag(0)},
                                  {QStringLiteral("ID_TABELA_PCP"), num(100)}, {QStringLiteral("DATA_PRODUCAO"), date(P)},
                                  {QStringLiteral("CODIGO_PRODUTO"), num(0)}});
    EXPECT_EQ(namesOf(data), (QStringList{QStringLiteral("DESCRICAO"), QStringLiteral("RASTREABILIDADE"), QStringLiteral("DATA_ABATE"),
                                          QStringLiteral("DATA_PRODUCAO"), QStringLiteral("CERTIFICADO_SANITARIO"),
                                          QStringLiteral("HABILITACAO"), QStringLiteral("TOTAL"), QStringLiteral("PESO"),
                                          QStringLiteral("SIF")}));

    // Without the side rule, side 2 takes PROCEDENCIA_FINAL as side 1 does: both UE.
    library.reset();
    {
        db::sqlite::Database raw(plant->path, db::sqlite::Database::Mode::ReadWrite);
        raw.exec(QStringLiteral("UPDATE \"VANDO_PEC.PARAMETROS\" SET UTILIZA_DESCLASSIFICACAO_BANDA = 0"));
    }
    // The file was changed on purpose, so TearDown has to compare with this state and not with the
    // one from SetUp.
    before = plant->bytes();
    library = connect(plant->path);
    // The lists were filled through the connection that is now closed, so they are filled again
    // for the new one.
    standardLists();
    // Lot 21 moves from MI to UE and now falls into the same group as lot 20: two pieces, 54 + 56
    // = 110. The two MATURADO rows do not change.
    EXPECT_EQ(entryRows("relatorio_entradas_por_habilitacao.sql", {.grouped = 1}),
              (QStringList{QStringLiteral("TRASEIRO|2971-140324-01|%1|%2|C-100|UE|2|110|2971").arg(kS, kP), grouped[2], grouped[3]}));
}

} // namespace
