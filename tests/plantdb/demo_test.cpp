/*
 * Checks the generated demo plant for its contents, its reproducibility and its use by the
 * report's statements. DemoPlant builds one plant per suite, and the tests read it, or build
 * others in temporary directories and compare them with it. The last test follows the data of a
 * report run: the orders of a date window fill lists on the connection, the main statement runs
 * with those lists in place, and its rows supply the parameters of the entry statements. That
 * order matters, since each stage takes its input from the one before.
 */
#include "core/error.h"
#include "core/file_system.h"
#include "core/stop.h"
#include "demo_fixture.h"
#include "plant.h"
#include "statements.h"
#include "plantdb/schema.h"
#include "report_sql/report_sql.h"
#include "session/db_routines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QThread>

#include <csignal>

using namespace r20;
using namespace r20::plantdb;
using namespace r20::test;

namespace {

// Takes table sizes from the counts the build returned and everything else from queries on the
// finished file. Apart from the two companies, the sizes are lower bounds, so the generator may
// grow without breaking the test.
TEST_F(DemoPlant, HasThePlantsShape)
{
    EXPECT_EQ(count("VANDO_FIS.EMPRESA"), 2);
    // Counts only orders of origin 'P' on lines of process 'D', because the plant also holds lines
    // of process 'M' and a plain table count would not show enough of these.
    EXPECT_GE(scalar(QStringLiteral("SELECT count(*) FROM \"VANDO_PCP.TABELA_PCP\" T JOIN \"VANDO_PCP.LINHA_PRODUCAO\" L "
                                    "USING (ID_LINHA_PRODUCAO) WHERE T.ORIGEM = 'P' AND L.TIPO_PROCESSO = 'D'")),
              30);
    EXPECT_GE(count("VANDO_PCP.LOTE_ENTRADA"), 6000);
    EXPECT_GE(count("VANDO_PEC.PESAGEM_DESOSSA"), 15000);
    // Each of these must find rows, or some branch of the report would never run on the demo.
    const char *const present[] = {
        "SELECT count(*) FROM \"VANDO_FIS.EMPRESA\" WHERE substr(LOGOTIPO, 1, 2) = CAST('BM' AS BLOB)",
        "SELECT count(*) FROM \"VANDO_PCP.LINHA_PRODUCAO\" WHERE TIPO_PROCESSO = 'D' AND ATIVA = 0",
        "SELECT count(*) FROM \"VANDO_PCP.LINHA_PRODUCAO\" WHERE TIPO_PROCESSO = 'M'",
        "SELECT count(*) FROM \"VANDO_PCP.LINHA_PRODUCAO\" WHERE SIF IS NOT NULL AND LOCAL_PRODUCAO IS NOT NULL",
        "SELECT count(*) FROM \"VANDO_PCP.LINHA_PRODUCAO\" WHERE SIF IS NULL AND LOCAL_PRODUCAO IS NOT NULL",
        "SELECT count(*) FROM \"VANDO_PEC.DESTINO_ABATE\" WHERE ATIVO = 0 AND TIPO_DESTINO = 'D'",
        "SELECT count(*) FROM \"VANDO_PEC.DESTINO_ABATE\" WHERE TIPO_DESTINO <> 'D'",
        "SELECT count(*) FROM \"VANDO_PCP.LOTE_ENTRADA\" WHERE ESPECIE_MOVIMENTO = 'DEV' AND ID_ITEM_LOTE_DEVOLUCAO IS NOT NULL",
        "SELECT count(*) FROM \"VANDO_PCP.LOTE_ENTRADA\" WHERE ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL AND ID_TABELA_PCP IS NOT NULL",
        "SELECT count(*) FROM \"VANDO_PCP.LOTE_ENTRADA\" WHERE ID_TABELA_PCP IS NULL",
        "SELECT count(*) FROM \"VANDO_PCP.LOTE_ENTRADA\" WHERE PROCEDENCIA IS NOT NULL",
        "SELECT count(*) FROM \"VANDO_PCP.LOTE_ENTRADA\" WHERE CODIGO_SIF IS NOT NULL",
        "SELECT count(DISTINCT DATA_PRODUCAO) - 1 FROM \"VANDO_PCP.LOTE_ENTRADA\" WHERE ID_TABELA_PCP = 1 + (SELECT min(ID_TABELA_PCP) FROM \"VANDO_PCP.TABELA_PCP\" WHERE ORIGEM = 'P')",
        "SELECT count(*) FROM \"VANDO_PCP.ITEM_TABELA_PCP\" WHERE RASTREABILIDADE GLOB '[0-9]*'",
        "SELECT count(*) FROM \"VANDO_PCP.ITEM_TABELA_PCP\" WHERE RASTREABILIDADE GLOB 'LT*'",
        "SELECT count(*) FROM \"VANDO_PCP.ITEM_TABELA_PCP\" WHERE DATA_ABATE IS NULL",
        "SELECT count(*) FROM \"VANDO_PCP.ITEM_TABELA_PCP\" WHERE ID_ORDEM_VENDA IS NULL",
        "SELECT count(*) FROM \"VANDO_VEN.ORDEM_VENDA\" WHERE ID_DESTINO_ABATE IS NULL",
        "SELECT count(*) FROM \"VANDO_PCP.TABELA_PCP\" WHERE ID_FAMILIA IS NULL AND ORIGEM = 'P'",
        "SELECT count(*) FROM \"VANDO_PCP.TABELA_PCP\" T WHERE ORIGEM = 'P' AND NOT EXISTS (SELECT 1 FROM \"VANDO_PCP.LOTE_ENTRADA\" L WHERE L.ID_TABELA_PCP = T.ID_TABELA_PCP) AND EXISTS (SELECT 1 FROM \"VANDO_PCP.ORDEM_PRODUCAO\" O JOIN \"VANDO_PEC.PESAGEM_DESOSSA\" W USING (ID_ORDEM_PRODUCAO) WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP)",
        "SELECT count(*) FROM \"VANDO_PCP.LOTE_ENTRADA\" L JOIN \"VANDO_VEN.PRODUTO\" P USING (SEQUENCIAL_PRODUTO) JOIN \"VANDO_PCP.GRUPO\" G USING (ID_GRUPO) JOIN \"VANDO_PCP.FAMILIA\" F ON F.ID_FAMILIA = G.ID_FAMILIA WHERE F.REFERENCIA_RASTREABILIDADE IS NULL AND L.ID_TABELA_PCP IS NOT NULL",
        "SELECT count(*) FROM \"VANDO_PEC.REGISTRO_ABATE\" WHERE PROCEDENCIA_FINAL IS NULL",
        "SELECT count(*) FROM \"VANDO_PEC.REGISTRO_ABATE\" WHERE PROCEDENCIA_FINAL <> PROCEDENCIA_FINAL_B",
        "SELECT count(*) FROM \"VANDO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM\" I JOIN \"VANDO_PEC.HISTORICO_ABERTURA_CAMARA\" H USING (ID_HISTORICO_ABERTURA_CAMARA) WHERE H.MATURACAO = 1",
        "SELECT count(*) FROM \"VANDO_PCP.RECEPCAO_ITEM_RASTREADO\" WHERE MATURACAO_SANITARIA = 1",
        "SELECT count(*) FROM \"VANDO_PCP.QUARTEIO\" WHERE BANDA = 2",
        "SELECT count(*) FROM \"VANDO_PCP.PRODUCAO_AUTOMATICA\"",
        "SELECT count(*) FROM \"VANDO_PEC.PESAGEM_DESOSSA\" W JOIN \"VANDO_PCP.QUARTEIO\" Q USING (ID_LOTE_ENTRADA) WHERE W.ID_REGISTRO_ABATE IS NULL",
        "SELECT count(*) FROM \"VANDO_PEC.PESAGEM_DESOSSA\" W JOIN \"VANDO_PCP.LOTE_ENTRADA\" L USING (ID_LOTE_ENTRADA) WHERE NOT EXISTS (SELECT 1 FROM \"VANDO_PCP.QUARTEIO\" Q WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)",
        "SELECT count(*) FROM \"VANDO_PEC.PARAMETROS\" WHERE DATA_EMISSAO_RELATORIO = 1 AND UTILIZA_DESCLASSIFICACAO_BANDA = 1",
    };
    // The trace names the statement, since the bare count in a failure would not tell which one
    // found nothing.
    for (const char *sql : present) {
        SCOPED_TRACE(sql);
        // One statement subtracts 1 from its count of distinct production dates, so this asks for
        // at least two of them: an order with a single date gives 1 - 1 = 0 and fails, one with
        // two dates gives 1 and passes.
        EXPECT_GT(scalar(QString::fromUtf8(sql)), 0);
    }
}

// Hashes the rows of three tables instead of the file's bytes, so that plants with different users
// or file layouts can still compare equal.
QByteArray digestOf(const QString &file)
{
    db::sqlite::Database db(file, db::sqlite::Database::Mode::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Sorted by the first column because SQL promises no row order without it, and the digest
    // depends on the order in which values are added.
    for (const char *sql : {"SELECT ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, DATA_PRODUCAO, DATA_ABATE, QUANTIDADE, PESO, ESPECIE_MOVIMENTO FROM \"VANDO_PCP.LOTE_ENTRADA\" ORDER BY 1",
                            "SELECT * FROM \"VANDO_PEC.PESAGEM_DESOSSA\" ORDER BY 1",
                            "SELECT * FROM \"VANDO_PEC.REGISTRO_ABATE\" ORDER BY 1"}) {
        auto st = db.prepare(QString::fromLatin1(sql));
        // Every value is followed by a separator byte. Without it the neighbouring values "1",
        // "23" and "12", "3" would feed the same bytes to the hash.
        while (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                hash.addData(st.column(i).toString().toUtf8() + '\x1f');
    }
    return hash.result();
}

TEST_F(DemoPlant, IsDeterministicBySeed)
{
    QTemporaryDir other;
    // User and password differ from the shared plant's on purpose: the equal digest below then
    // also shows that the access data does not influence the generated rows.
    const PlantAccess access{QStringLiteral("OUTRO"), QStringLiteral("x"), kRolePassword, HashCost::Minimal, std::nullopt};
    createDemoPlantFile(other.filePath(QStringLiteral("same.db")), access, {7, 1, kLastDay});
    // Only the seed changes, 8 instead of 7. This guards against a generator that ignores its
    // seed, which the equality check alone would pass.
    createDemoPlantFile(other.filePath(QStringLiteral("seed8.db")), access, {8, 1, kLastDay});
    EXPECT_EQ(digestOf(other.filePath(QStringLiteral("same.db"))), digestOf(path));
    EXPECT_NE(digestOf(other.filePath(QStringLiteral("seed8.db"))), digestOf(path));
    // A plant is never overwritten.
    EXPECT_THROW(createDemoPlantFile(path, access, {7, 1, kLastDay}), Error);
}

// A plant too large for memory is built in a file beside the target: the same
// plant, owner-only, and nothing left behind when it is refused or stopped.
TEST_F(DemoPlant, BuiltOnDiskIsTheSamePlantAndLeavesNothingBehind)
{
    QTemporaryDir other;
    const PlantAccess access{kUser, kPassword, kRolePassword, HashCost::Minimal, std::nullopt};
    const DemoOptions options{7, 1, kLastDay};
    const QString built = other.filePath(QStringLiteral("disco.db"));
    // The returned counts must equal those of the shared plant, which was built with the same
    // options but without asking for a build on disk.
    EXPECT_EQ(createDemoPlantFile(built, access, options, PlantBuild::OnDisk), counts);
    // Compared with an optional holding false, so an empty result, where the access could not be
    // determined, fails as well.
    EXPECT_EQ(othersMayAccess(built), std::optional<bool>(false));
    {
        db::sqlite::Database a(path, db::sqlite::Database::Mode::ReadOnly);
        db::sqlite::Database b(built, db::sqlite::Database::Mode::ReadOnly);
        // Equal row counts could hide different rows, so the weights and order numbers are summed
        // too. The scope around this closes both plants before the builds that follow.
        const QString sum = QStringLiteral("SELECT count(*), sum(PESO), sum(ID_TABELA_PCP) FROM \"VANDO_PCP.LOTE_ENTRADA\"");
        auto sa = a.prepare(sum);
        auto sb = b.prepare(sum);
        ASSERT_TRUE(sa.step());
        ASSERT_TRUE(sb.step());
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(sa.column(c), sb.column(c)) << "column " << c;
    }

    EXPECT_THROW(createDemoPlantFile(built, access, options, PlantBuild::OnDisk), Error); // never replaced
    // The request is made before the build starts, so the build is sure to meet it and the test
    // needs no timing.
    requestStop(SIGTERM);
    EXPECT_THROW(createDemoPlantFile(other.filePath(QStringLiteral("parada.db")), access, options, PlantBuild::OnDisk), Error);
    // Must run before any other build in this process, or that one would be stopped too.
    // EXPECT_THROW does not end the test on a failure, so this line is reached either way.
    clearStopRequest();
    // Hidden entries are listed because a build's partial plant has a name starting with a dot.
    // Only the first, successful build may have left a file.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("disco.db")});
}

// The report on the demo, as a run with the defaults of the window over the last day does it.
TEST_F(DemoPlant, EveryReportStatementFindsRows)
{
    // The connection below is a reference into this object, so library has to live until the end
    // of the test.
    auto library = connect(path);
    db::Connection &c = library->DBXConnection;
    // Five days, since "between" includes both ends: 11 to 15 March 2024.
    const QDate from = kLastDay.addDays(-4);
    const auto ordens = run(c, QStringLiteral(" select distinct l.id_tabela_pcp  \n   from vando_pcp.lote_entrada l  \n where 1 =1 \n"
                                              "    and l.data_producao between :data_producao_inicial and :data_producao_final \n"
                                              "    and l.id_tabela_pcp is not null  "),
                            {{QStringLiteral("data_producao_inicial"), Variant::fromDate(from)},
                             {QStringLiteral("data_producao_final"), Variant::fromDate(kLastDay)}});
    // Fatal, because with no orders the lists and all later checks would have nothing to work on.
    ASSERT_GT(ordens.rowCount(), 0);
    // The list is cleared, then filled with one order per row, on the same connection that runs
    // the report statements later.
    session::LimpaClausulaIn(c, report::kListaOrdens);
    for (int r = 0; r < ordens.rowCount(); ++r)
        session::InsereClausulaIn(c, report::kListaOrdens, Variant::fromDouble(ordens.valueAt(r, 0).toDouble()));
    // The cut types have to be in their list before the main statement, which runs with
    // filtrar_tipo_peca set to 1.
    session::LimpaClausulaIn(c, report::kListaTiposPeca);
    for (int cut : {1, 2, 3})
        session::InsereClausulaIn(c, report::kListaTiposPeca, Variant::fromInt16(std::int16_t(cut)));
    // Finds the orders of the window that have entries but no exits. The slaughter dates are
    // passed although FILTRAR_DATA_ABATE is 0.
    const auto semSaida = run(c, corpus("entradas_sem_saidas.sql"),
                              {{QStringLiteral("ID_LINHA_PRODUCAO"), Variant::fromDouble(0)},
                               {QStringLiteral("FILTRAR_DATA_ABATE"), Variant::fromInt32(0)},
                               {QStringLiteral("DATA_ABATE_INICIAL"), Variant::fromDate(from)},
                               {QStringLiteral("DATA_ABATE_FINAL"), Variant::fromDate(kLastDay)},
                               {QStringLiteral("CODIGO_PRODUTO"), Variant::fromDouble(0)},
                               {QStringLiteral("DATA_INICIAL"), Variant::fromDate(from)},
                               {QStringLiteral("DATA_FINAL"), Variant::fromDate(kLastDay)}});
    ASSERT_GT(semSaida.rowCount(), 0);
    session::LimpaClausulaIn(c, report::kListaOrdensSemSaida);
    // These orders form the third list; their number is compared later with the orders of zero
    // volume in the main result.
    for (int r = 0; r < semSaida.rowCount(); ++r)
        session::InsereClausulaIn(c, report::kListaOrdensSemSaida, Variant::fromDouble(semSaida.valueAt(r, 0).toDouble()));

    // Runs only now that all three lists are filled. The window matches the one used to choose the
    // orders, so lists and result speak of the same days.
    const auto main = run(c, corpus("relatorio_principal.sql"),
                          {{QStringLiteral("DATA_INICIAL"), Variant::fromDate(from)}, {QStringLiteral("DATA_FINAL"), Variant::fromDate(kLastDay)},
                           {QStringLiteral("ID_LINHA_PRODUCAO"), Variant::fromDouble(0)}, {QStringLiteral("filtrar_data_producao"), Variant::fromInt32(1)},
                           {QStringLiteral("data_abate_inicial"), Variant::fromDate(from)}, {QStringLiteral("data_abate_final"), Variant::fromDate(kLastDay)},
                           {QStringLiteral("filtrar_tipo_peca"), Variant::fromInt32(1)}, {QStringLiteral("filtrar_destino"), Variant::fromInt32(0)},
                           {QStringLiteral("filtrar_data_abate"), Variant::fromInt32(0)}, {QStringLiteral("CODIGO_PRODUTO"), Variant::fromDouble(0)},
                           {QStringLiteral("AGRUPA_LOTE_EUA"), Variant::fromInt32(1)}});
    ASSERT_GT(main.rowCount(), 30);
    // Sets, because the checks below ask how many different values occur, not how many rows carry
    // them.
    QSet<QString> habilitacoes, placeholders, separations;
    for (int r = 0; r < main.rowCount(); ++r) {
        habilitacoes << main.valueAt(r, main.fieldIndex(QStringLiteral("HABILITACAO"))).toString();
        // A row of zero volume stands for an order without exits. Its OP is collected once,
        // however many such rows it has.
        if (main.valueAt(r, main.fieldIndex(QStringLiteral("VOLUME"))).toDouble() == 0)
            placeholders << main.valueAt(r, main.fieldIndex(QStringLiteral("OP"))).toString();
        // Cuts the code to its date part, so that lots of one day count once: a code for 15 March
        // 2024 starts with 150324. A bare '-' stays as it is and counts as one value.
        separations << main.valueAt(r, main.fieldIndex(QStringLiteral("ID_LOTE_SEPARACAO"))).toString().left(6);
    }
    EXPECT_GE(habilitacoes.size(), 4);
    // Every order without exits must show up in the main result, and no other order may have a row
    // of zero volume. The equality relies on the earlier statement giving one row per order.
    EXPECT_EQ(placeholders.size(), semSaida.rowCount());
    EXPECT_GE(separations.size(), 3); // '-' is not printed; codes start with the lot's ddmmyy

    // Entries of every order of the result, both groupings.
    QSet<QString> descriptions, siglas;
    // Summed over all orders, so a single order without entries in one grouping does not fail the
    // test.
    int regular = 0, grouped = 0;
    QSet<QString> seen;
    for (int r = 0; r < main.rowCount(); ++r) {
        const Variant op = main.valueAt(r, main.fieldIndex(QStringLiteral("OP")));
        const Variant produced = main.valueAt(r, main.fieldIndex(QStringLiteral("DATA_PRODUCAO")));
        // The main result can repeat an order and production date over several rows. The entry
        // statements vary only with this pair and the grouping, so a repeat would just run the
        // same queries again.
        const QString key = op.toString() + produced.toString();
        if (seen.contains(key))
            continue;
        seen << key;
        // The value both chooses the statement and is passed to it as AGRUPAR_HABILITACAO: 0 runs
        // the plain entries, 1 those grouped by HABILITACAO.
        for (int agrupar : {0, 1}) {
            // The OP column of the main result is the order's ID_TABELA_PCP, and the production
            // date goes on as the Variant that was read, without conversion.
            const std::vector<std::pair<QString, Variant>> params = {
                {QStringLiteral("ID_LINHA_PRODUCAO"), Variant::fromDouble(0)},
                {QStringLiteral("AGRUPAR_HABILITACAO"), Variant::fromDouble(agrupar)},
                {QStringLiteral("FILTRAR_DATA_ABATE"), Variant::fromInt32(0)},
                {QStringLiteral("DATA_ABATE_INICIAL"), Variant::fromDate(from)},
                {QStringLiteral("DATA_ABATE_FINAL"), Variant::fromDate(kLastDay)},
                {QStringLiteral("FILTRAR_DESTINO"), Variant::fromInt32(0)},
                {QStringLiteral("ID_TABELA_PCP"), Variant::fromDouble(op.toDouble())},
                {QStringLiteral("DATA_PRODUCAO"), produced},
                {QStringLiteral("CODIGO_PRODUTO"), Variant::fromDouble(0)}};
            if (agrupar == 0) {
                const auto e = run(c, corpus("relatorio_entradas.sql"), params);
                regular += e.rowCount();
                // The first column is the description in both statements, and both add to the same
                // set.
                for (int i = 0; i < e.rowCount(); ++i)
                    descriptions << e.valueAt(i, 0).toString();
            } else {
                const auto e = run(c, corpus("relatorio_entradas_por_habilitacao.sql"), params);
                grouped += e.rowCount();
                for (int i = 0; i < e.rowCount(); ++i) {
                    descriptions << e.valueAt(i, 0).toString();
                    // Only the grouped statement contributes here, so the check on siglas at the
                    // end tests that grouping alone.
                    siglas << e.valueAt(i, e.fieldIndex(QStringLiteral("HABILITACAO"))).toString();
                }
            }
        }
    }
    EXPECT_GT(regular, 0);
    EXPECT_GT(grouped, 0);
    // Each name must occur as a complete description in at least one of the two groupings; a
    // longer text that merely contains it does not count.
    for (const char *d : {"TRASEIRO", "DIANTEIRO", "PONTA DE AGULHA", "TRASEIRO MATURADO"})
        EXPECT_TRUE(descriptions.contains(QLatin1String(d))) << d;
    // The exact names above have no " - " in them, so this asks for at least one description of
    // the composed form as well.
    EXPECT_TRUE(std::any_of(descriptions.begin(), descriptions.end(), [](const QString &s) { return s.contains(QLatin1String(" - ")); }));
    EXPECT_GE(siglas.size(), 3);
}

} // namespace
