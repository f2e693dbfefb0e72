// Usage: plantdb_bench [--plant PATH] [--scale N] [--full-plans]
// A plant that does not exist yet (by default one in a temporary folder) is
// generated first as the demo plant of the given scale (default 10). Prints key=value lines: times in milliseconds, the
// number of orders, and how the plans reach the lots and the weighings.

#include "core/error.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/embedded.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/session_objects.h"
#include "report_sql/report_sql.h"
#include "session/db_routines.h"
#include "session/global_library.h"
#include "sql/functions.h"
#include "sql/translator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

using namespace r20;

namespace {

// Times the report's statements against one plant and then examines their query plans. bench fills
// the scratch lists first, runs the main statement, and takes from its rows the orders and dates
// for the two entry statements, so these steps cannot change places. explain works apart from that
// session: it opens the file again, recreates the temporary objects and functions the statements
// name, and has the translator turn the text into SQLite's SQL with the help of FileCatalogue. The
// user, password and role below serve both for generating a plant and for opening it.
const QString kUser = QStringLiteral("BENCH");
const QString kPassword = QStringLiteral("bench-password");
const QString kRole = QStringLiteral("BENCHROLE1");

QString statement(const char16_t *name) { return report::sql::statement(QStringView(name)); }

void out(const char *key, const QString &value) { std::printf("%s=%s\n", key, value.toUtf8().constData()); }
void out(const char *key, double value) { out(key, QString::number(value, 'f', 3)); }

// The SQL is set before the parameters, which are looked up by name. Callers go on using the
// returned data set after the query object is gone.
db::DataSet run(db::Connection &c, const QString &sql, const std::vector<std::pair<QString, Variant>> &params)
{
    db::Query q(c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    return q.open();
}

// The plant's tables as the embedded backend sees them, for translating statements to explain.
class FileCatalogue : public sql::Catalogue {
public:
    // Reads the schema once, so objects created later are not seen; explain therefore creates its
    // temporary table and view before building the catalogue.
    explicit FileCatalogue(db::sqlite::Database &db)
    {
        for (const char *schema : {"main", "temp"}) {
            // Only names with a dot are wanted: schema and table are stored together as one SQLite
            // name.
            auto list = db.prepare(QStringLiteral("SELECT name FROM %1.sqlite_schema WHERE type IN ('table','view') AND name LIKE '%.%'")
                                       .arg(QLatin1String(schema)));
            QStringList names;
            while (list.step())
                names << list.column(0).toString();
            for (const QString &name : names) {
                // The quotes are needed because the name contains a dot, which SQLite would
                // otherwise read as a separator.
                auto info = db.prepare(QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(QLatin1String(schema), name));
                std::vector<sql::ColumnInfo> cols;
                // In the rows of table_info, column 1 is the column's name and column 2 its
                // declared type.
                while (info.step())
                    cols.push_back({info.column(1).toString().toUpper(), info.column(2).toString()});
                m_tables.insert(name.toUpper(), cols);
            }
        }
        // routine() looks names up in upper case, while qualifiedName is stored unchanged, so a
        // routine is found only if its name is declared in upper case.
        for (const auto &r : plantdb::PlantExtension().routines())
            m_routines.insert(r.qualifiedName, r.sqliteName);
    }
    std::optional<std::vector<sql::ColumnInfo>> columns(const QString &schema, const QString &table) const override
    {
        // Builds the key in the form the constructor stored: vando_pcp and lote_entrada give
        // VANDO_PCP.LOTE_ENTRADA. An unknown table yields no value, which differs from a table
        // with an empty column list.
        auto it = m_tables.find(schema.toUpper() + QLatin1Char('.') + table.toUpper());
        return it == m_tables.end() ? std::nullopt : std::optional(it.value());
    }
    std::optional<QString> routine(const QString &name) const override
    {
        auto it = m_routines.find(name.toUpper());
        return it == m_routines.end() ? std::nullopt : std::optional(it.value());
    }

private:
    QHash<QString, std::vector<sql::ColumnInfo>> m_tables;
    QHash<QString, QString> m_routines;
};

// Set by bench from the command line and read by explain and printPlan.
bool g_fullPlans = false;

// EXPLAIN QUERY PLAN of a statement: counts of full scans and index searches on lots and weighings.
struct PlanFigures {
    // These count lines of the plan, not rows read, so one statement can add several to the same
    // counter.
    int lotScans = 0, lotSearches = 0, weighingScans = 0, weighingSearches = 0;
    QStringList lines;
};

PlanFigures explain(const QString &plantPath, const QString &oracleSql)
{
    // The plant itself stays unchanged; the temporary objects below live in the connection's own
    // temp schema, which can be written even when the file is read-only.
    db::sqlite::Database db(plantPath, db::sqlite::Database::Mode::ReadOnly);
    // Stands in for what the statements expect to find in a session. The index is part of it,
    // since the planner's choices depend on the indexes it sees. For an index, SQLite wants the
    // schema before the index name and not before the table.
    db.exec(QStringLiteral("CREATE TEMP TABLE %1 (CHAVE NUMBER(10) NOT NULL, NUMERO NUMBER, DATA DATE, CARACTER VARCHAR2(4000));"
                           "CREATE INDEX temp.CLAUSULA_IN_CHAVE ON %1 (CHAVE, NUMERO);"
                           "CREATE TEMP VIEW %2 AS SELECT CODIGO_EMPRESA FROM main.%3")
                .arg(sql::sqliteTableName(QStringLiteral("VANDO"), QStringLiteral("CLAUSULA_IN")),
                     sql::sqliteTableName(QStringLiteral("VANDO"), QStringLiteral("EMPRESAS_PERMITIDAS")),
                     sql::sqliteTableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA"))));
    // The call pointer is copied into the lambda, so the registered function does not refer to the
    // loop variable.
    for (const sql::ScalarFunction &f : sql::scalarFunctions())
        db.registerFunction(QString::fromLatin1(f.name), f.argumentCount, f.deterministic,
                            [call = f.call](std::span<const Variant> a) { return call(a); });
    // Preparing a statement fails if a function it names is unknown or has another number of
    // arguments, but the plan does not need real results. These functions can therefore all return
    // null.
    auto none = [](std::span<const Variant>) { return Variant::null(); };
    db.registerFunction(QStringLiteral("r20_user"), 0, false, none);
    db.registerFunction(QStringLiteral("r20_sysdate"), 0, false, none);
    for (const auto &r : plantdb::PlantExtension().routines())
        db.registerFunction(r.sqliteName, r.argumentCount, r.deterministic, none);
    FileCatalogue catalogue(db);
    const sql::Translation tr = sql::translate(oracleSql, catalogue);
    if (g_fullPlans)
        std::fprintf(stderr, "%s\n\n", tr.statements.at(0).sql.toUtf8().constData());
    PlanFigures figures;
    // Inline views read from their tables: each view's own plan (it runs once
    // per change of the data), then its table, empty, for the statement's plan.
    for (const sql::Translation::CachedView &v : tr.views) {
        // Only the plan is read here. Its column 3 holds the readable description; the FILL lines
        // are kept for printing and do not enter the counters.
        auto viewPlan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + v.sql);
        while (viewPlan.step())
            figures.lines << QStringLiteral("FILL %1: %2").arg(v.table, viewPlan.column(3).toString());
        // LIMIT 0 yields the view's columns without copying rows. The table has to exist before
        // the main statement is prepared, because that statement reads from it by name.
        db.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM (%2) LIMIT 0").arg(v.table, v.sql));
    }
    auto plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + tr.statements.at(0).sql);
    while (plan.step()) {
        const QString detail = plan.column(3).toString();
        figures.lines << detail;
        // A scan of a covering index counts as an index use, whereas a scan through an ordinary
        // index counts as a full scan. Thus "SCAN X USING COVERING INDEX Y" adds to the searches
        // and "SCAN X" to the scans.
        const bool scan = detail.startsWith(QLatin1String("SCAN ")) && !detail.contains(QLatin1String("COVERING INDEX"));
        // The match is on the text of the line, so a name that appears only inside an index name
        // counts too. The test for weighings is separate, and a line naming both adds to both.
        if (detail.contains(QLatin1String("LOTE_ENTRADA")))
            (scan ? figures.lotScans : figures.lotSearches)++;
        if (detail.contains(QLatin1String("PESAGEM_DESOSSA")))
            (scan ? figures.weighingScans : figures.weighingSearches)++;
    }
    return figures;
}

void printPlan(const char *prefix, const PlanFigures &p)
{
    // A QByteArray lets the key be put together with +. Each temporary lives until the end of its
    // statement, so constData stays valid while out prints.
    const QByteArray name(prefix);
    out((name + "_plan_lote_entrada_full_scans").constData(), QString::number(p.lotScans));
    out((name + "_plan_lote_entrada_index_uses").constData(), QString::number(p.lotSearches));
    out((name + "_plan_pesagem_desossa_full_scans").constData(), QString::number(p.weighingScans));
    out((name + "_plan_pesagem_desossa_index_uses").constData(), QString::number(p.weighingSearches));
    // Without --full-plans only lines naming one of the two tables are printed; the counters above
    // are printed either way.
    for (const QString &line : p.lines)
        if (g_fullPlans || line.contains(QLatin1String("LOTE_ENTRADA")) || line.contains(QLatin1String("PESAGEM_DESOSSA")))
            out((name + "_plan").constData(), line);
}

int bench(const QStringList &args)
{
    QString plant;
    int scale = 10;
    // Starts after the program name. An option that takes a value moves i past it; one left
    // without a value at the end matches no branch and is passed over.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--plant") && i + 1 < args.size())
            plant = args[++i];
        else if (args[i] == QLatin1String("--scale") && i + 1 < args.size())
            scale = args[++i].toInt();
        else if (args[i] == QLatin1String("--full-plans"))
            g_fullPlans = true;
    }
    // Declared before the library, so the connection is destroyed before the folder and the
    // database in it are removed.
    QTemporaryDir dir;
    if (plant.isEmpty())
        plant = dir.filePath(QStringLiteral("bench.db"));
    // An existing plant is used as it is: --scale then has no effect, and the file must accept the
    // user and password defined above.
    if (!QFile::exists(plant)) {
        QElapsedTimer t;
        t.start();
        plantdb::createDemoPlantFile(plant, {kUser, kPassword, kRole, plantdb::HashCost::Minimal, std::nullopt},
                                     {1, scale, QDate(2024, 3, 15)});
        out("scale", QString::number(scale));
        out("demo_generation_s", double(t.elapsed()) / 1000.0);
    }
    // Replaces any value from the environment, so that the session and a plant generated here use
    // the same role password. It is set before the connection opens.
    qputenv("R20_SENHA_ROLE", kRole.toUtf8());
    plantdb::install();
    session::TGlobal_Library library;
    db::Connection &c = library.DBXConnection;
    c.params().setValue(QStringLiteral("Database"), plant);
    c.params().setValue(QStringLiteral("User_Name"), kUser);
    c.params().setValue(QStringLiteral("Password"), kPassword);
    c.params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    c.open();

    // The run's lists over the whole plant: every order with output, every cut type, orders without output.
    const auto range = run(c, QStringLiteral("select min(data_producao) a, max(data_producao) b from vando_pcp.lote_entrada"), {});
    // The first and last production dates serve as bounds for all the date parameters below,
    // slaughter dates included.
    const Variant from = Variant::fromDate(range.valueAt(0, 0).toDateTime().date());
    const Variant to = Variant::fromDate(range.valueAt(0, 1).toDateTime().date());
    QElapsedTimer t;
    // From here to lists_ms the clock covers both the queries that find the orders and the inserts
    // into the lists.
    t.start();
    const auto orders = run(c, QStringLiteral(" select distinct l.id_tabela_pcp  \n   from vando_pcp.lote_entrada l  \n where 1 =1 \n"
                                              "    and l.data_producao between :data_producao_inicial and :data_producao_final \n"
                                              "    and l.id_tabela_pcp is not null  "),
                            {{QStringLiteral("data_producao_inicial"), from}, {QStringLiteral("data_producao_final"), to}});
    // Each list is emptied before it is filled, so no values from an earlier use of its key
    // remain.
    session::LimpaClausulaIn(c, report::kListaOrdens);
    // One call is made per value, so this part of the time grows with the number of orders.
    for (int r = 0; r < orders.rowCount(); ++r)
        session::InsereClausulaIn(c, report::kListaOrdens, Variant::fromDouble(orders.valueAt(r, 0).toDouble()));
    session::LimpaClausulaIn(c, report::kListaTiposPeca);
    for (int cut : {1, 2, 3})
        session::InsereClausulaIn(c, report::kListaTiposPeca, Variant::fromInt16(std::int16_t(cut)));
    const auto semSaida = run(c, statement(u"entradas_sem_saidas"),
                              {{QStringLiteral("ID_LINHA_PRODUCAO"), Variant::fromDouble(0)},
                               {QStringLiteral("FILTRAR_DATA_ABATE"), Variant::fromInt32(0)},
                               {QStringLiteral("DATA_ABATE_INICIAL"), from}, {QStringLiteral("DATA_ABATE_FINAL"), to},
                               {QStringLiteral("CODIGO_PRODUTO"), Variant::fromDouble(0)},
                               {QStringLiteral("DATA_INICIAL"), from}, {QStringLiteral("DATA_FINAL"), to}});
    session::LimpaClausulaIn(c, report::kListaOrdensSemSaida);
    for (int r = 0; r < semSaida.rowCount(); ++r)
        session::InsereClausulaIn(c, report::kListaOrdensSemSaida, Variant::fromDouble(semSaida.valueAt(r, 0).toDouble()));
    out("lists_ms", double(t.nsecsElapsed()) / 1e6);
    out("orders_in_list_1", QString::number(orders.rowCount()));
    out("orders_without_output", QString::number(semSaida.rowCount()));

    // The time includes bringing the rows into the data set, not just running the statement.
    t.restart();
    // The switches for production date and cut type are on and the others are off, so the
    // statement is timed with those two filters at work.
    const auto main = run(c, statement(u"relatorio_principal"),
                          {{QStringLiteral("DATA_INICIAL"), from}, {QStringLiteral("DATA_FINAL"), to},
                           {QStringLiteral("ID_LINHA_PRODUCAO"), Variant::fromDouble(0)}, {QStringLiteral("filtrar_data_producao"), Variant::fromInt32(1)},
                           {QStringLiteral("data_abate_inicial"), from}, {QStringLiteral("data_abate_final"), to},
                           {QStringLiteral("filtrar_tipo_peca"), Variant::fromInt32(1)}, {QStringLiteral("filtrar_destino"), Variant::fromInt32(0)},
                           {QStringLiteral("filtrar_data_abate"), Variant::fromInt32(0)}, {QStringLiteral("CODIGO_PRODUTO"), Variant::fromDouble(0)},
                           {QStringLiteral("AGRUPA_LOTE_EUA"), Variant::fromInt32(0)}});
    const double mainMs = double(t.nsecsElapsed()) / 1e6;
    out("main_query_ms", mainMs);
    out("main_query_rows", QString::number(main.rowCount()));

    // Entries: once per production order and production date of the result, as the report's header does.
    QSet<QString> seen;
    double entradasMs = 0, habilitMs = 0;
    int calls = 0;
    qint64 entryRows = 0;
    // The positions are looked up once, outside the loop over all rows.
    const int opField = main.fieldIndex(QStringLiteral("OP")), dateField = main.fieldIndex(QStringLiteral("DATA_PRODUCAO"));
    const QString entradas = statement(u"relatorio_entradas"), habilit = statement(u"relatorio_entradas_por_habilitacao");
    for (int r = 0; r < main.rowCount(); ++r) {
        const Variant op = main.valueAt(r, opField), produced = main.valueAt(r, dateField);
        // Order and date joined as text form the key. Three rows of one order on the same date
        // lead to a single pair of calls; the same order on another date leads to a second pair.
        if (seen.contains(op.toString() + produced.toString()))
            continue;
        seen << op.toString() + produced.toString();
        // Both statements get the same values except for the grouping switch, 0 for the first and
        // 1 for the second, so their times describe the same order.
        auto params = [&](int agrupar) {
            return std::vector<std::pair<QString, Variant>>{
                {QStringLiteral("ID_LINHA_PRODUCAO"), Variant::fromDouble(0)}, {QStringLiteral("AGRUPAR_HABILITACAO"), Variant::fromDouble(agrupar)},
                {QStringLiteral("FILTRAR_DATA_ABATE"), Variant::fromInt32(0)}, {QStringLiteral("DATA_ABATE_INICIAL"), from},
                {QStringLiteral("DATA_ABATE_FINAL"), to}, {QStringLiteral("FILTRAR_DESTINO"), Variant::fromInt32(0)},
                {QStringLiteral("ID_TABELA_PCP"), Variant::fromDouble(op.toDouble())}, {QStringLiteral("DATA_PRODUCAO"), produced},
                {QStringLiteral("CODIGO_PRODUTO"), Variant::fromDouble(0)}};
        };
        // Restarted just before each call, so the check for repeated orders is not counted;
        // building the parameters is.
        t.restart();
        entryRows += run(c, entradas, params(0)).rowCount();
        entradasMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        entryRows += run(c, habilit, params(1)).rowCount();
        habilitMs += double(t.nsecsElapsed()) / 1e6;
        // Counts pairs of calls, which is why the joint mean below divides by twice this number.
        ++calls;
    }
    out("entries_orders", QString::number(calls));
    out("entries_rows", QString::number(entryRows));
    // An empty main result leaves nothing to average, so the means are left out instead of
    // dividing by zero.
    if (calls) {
        out("entradas_mean_ms", entradasMs / calls);
        out("entr_total_por_habilit_mean_ms", habilitMs / calls);
        // With 10 orders, 30 ms in one statement and 10 ms in the other, this is 40 / 20 = 2 ms
        // per call.
        out("entries_mean_ms", (entradasMs + habilitMs) / (2.0 * calls));
        out("entries_total_ms", entradasMs + habilitMs);
        // Compares one average entry call with the whole main query: 2 ms against 400 ms gives
        // 0.005.
        out("ratio_entries_mean_to_main", (entradasMs + habilitMs) / (2.0 * calls) / mainMs);
    }
    // Plans are examined after all timing is done, so the extra connections do not disturb the
    // figures.
    printPlan("main", explain(plant, statement(u"relatorio_principal")));
    printPlan("entradas", explain(plant, entradas));
    printPlan("entr_total_por_habilit", explain(plant, habilit));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before arguments() is called, which reads the command line from it.
    QCoreApplication app(argc, argv);
    try {
        return bench(QCoreApplication::arguments());
    } catch (const Error &e) {
        // Errors go to stderr, so stdout holds nothing but key=value lines, including those
        // printed before the failure.
        std::fprintf(stderr, "plantdb_bench: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
