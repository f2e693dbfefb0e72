// The translated statements run on an embedded plant with small data whose
// Oracle results were worked out by hand, and the outer-join rewrite keeps its
// rows whatever the order of FROM items and WHERE terms.

#include "core/error.h"
#include "statements.h"
#include "db/sqlite/embedded.h"
#include "db/sqlite/sqlite_backend.h"
#include "db/sqlite/sqlite_database.h"
#include "catalogue.h"
#include "sql/parser.h"
#include "sql/translator.h"
#include "sql/translator_p.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace r20;
using namespace r20::sql;
namespace sq = r20::db::sqlite;

namespace {

// Package routines as the plant answers them, reduced to what the checks need.
class TestExtension : public sq::Extension {
public:
    // Accepts any user and password, so these tests never depend on a login check.
    void connect(sq::Session &, const QString &, const QString &) override {}
    // Ignores the role password and keeps the role name in upper case, as Oracle does with
    // unquoted names.
    void setRole(sq::Session &s, const QString &role, const QString &) override { s.role = role.toUpper(); }
    std::vector<sq::Routine> routines() const override
    {
        // Each entry gives the Oracle name, the SQLite function name, the argument count, a flag
        // and the code. The flag is true for the two routines whose result depends on their
        // arguments alone, and false for those that read or change the session.
        std::vector<sq::Routine> r;
        r.push_back({QStringLiteral("VANDO.SET_NLS_PARAMETERS"), QStringLiteral("r20_set_nls_parameters"), 0, false,
                     [](sq::Session &s, std::span<const Variant>) {
                         // Lets text such as '14/03/2024' be compared with a date column without
                         // an explicit TO_DATE.
                         s.dateFormat = QStringLiteral("DD/MM/YYYY");
                         return Variant::null();
                     }});
        r.push_back({QStringLiteral("VANDO.PKG_VANDO.SET_EMPRESA"), QStringLiteral("r20_set_empresa"), 1, false,
                     [](sq::Session &s, std::span<const Variant> a) {
                         // Kept in the session's values under the key that GET_EMPRESA reads.
                         s.values[QStringLiteral("EMPRESA")] = a[0];
                         return Variant::null();
                     }});
        r.push_back({QStringLiteral("VANDO.PKG_VANDO.GET_EMPRESA"), QStringLiteral("r20_get_empresa"), 0, false,
                     [](sq::Session &s, std::span<const Variant>) {
                         auto it = s.values.find(QStringLiteral("EMPRESA"));
                         // Before any SET_EMPRESA the session belongs to company 1, the one
                         // company in the test data.
                         return it == s.values.end() ? Variant::fromInt64(1) : it->second;
                     }});
        r.push_back({QStringLiteral("VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE"),
                     QStringLiteral("r20_formata_cod_rastreabilidade"), 3, true, [](sq::Session &, std::span<const Variant> a) {
                         // Without a date there is no code at all, rather than one with an empty
                         // last part.
                         if (a[2].isNull())
                             return Variant::null();
                         // left(10) drops the time from the stored date: 1, 555 and '2024-03-10
                         // 00:00:00' give 1-555-2024-03-10.
                         return Variant::fromString(QStringLiteral("%1-%2-%3").arg(a[0].toString(), a[1].toString(),
                                                                                    a[2].toString().left(10)));
                     }});
        // The R: prefix marks a code that went through this routine, so a report that skipped the
        // call would be noticed.
        r.push_back({QStringLiteral("VANDO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"),
                     QStringLiteral("r20_reformata_cod_rastreabilidade"), 2, true,
                     [](sq::Session &, std::span<const Variant> a) { return Variant::fromString(QStringLiteral("R:") + a[1].toString()); }});
        return r;
    }
};

// Rows of the plant, as SQLite text (dates in the stored form).
const char *kPlantData = R"(
INSERT INTO "VANDO.EMPRESAS_PERMITIDAS" VALUES (1);
INSERT INTO "VANDO_FIS.EMPRESA" VALUES (1, 1234, 'Cidade', 'SP', NULL);
INSERT INTO "VANDO_FIS.PAIS" VALUES (7, 'ALEMANHA');
INSERT INTO "VANDO_MAT.MATERIAL" VALUES (900, 'M1'), (901, 'M2');
INSERT INTO "VANDO_PCP.FAMILIA" VALUES (1, 'Traseiro', 1), (2, 'Dianteiro', 3);
INSERT INTO "VANDO_PCP.FAMILIA_MATERIA_PRIMA" VALUES (900, 1), (901, 2);
INSERT INTO "VANDO_PCP.GRUPO" VALUES (1, 1, 'G1'), (2, 2, 'G2');
INSERT INTO "VANDO_PCP.GRUPO_MATERIA_PRIMA" VALUES (100, 1);
INSERT INTO "VANDO_PCP.LINHA_PRODUCAO" VALUES (10, 'Desossa', 1, 1, 555, 'Planta A', 'D'), (11, 'Abate', 1, 1, NULL, NULL, 'M'), (12, 'Velha', 1, 0, NULL, NULL, 'D');
INSERT INTO "VANDO_VEN.TIPO_CONSERVACAO" VALUES (1, 'RESFRIADO');
INSERT INTO "VANDO_VEN.PRODUTO" VALUES (100, 5001, 'Picanha', 900, 1, 1), (101, 5002, 'Acém', 901, 2, 1);
INSERT INTO "VANDO_PCP.TABELA_PCP" VALUES (1000, 'OP 1000', 'P', '2024-03-14 00:00:00', 10, 1), (1001, 'OP 1001', 'P', '2024-03-15 00:00:00', 10, 2), (1002, 'OP 1002', 'P', '2024-03-14 00:00:00', 11, 1);
INSERT INTO "VANDO_PCP.ITEM_TABELA_PCP" VALUES (2000, 1000, 1, 100, 3000, '2024-03-10 00:00:00', '2024-03-14 00:00:00', NULL), (2001, 1000, 1, 101, NULL, NULL, '2024-03-14 00:00:00', 'RASTRO-X'), (2002, 1001, 1, 100, NULL, '2024-03-11 00:00:00', '2024-03-15 00:00:00', NULL);
INSERT INTO "VANDO_VEN.ORDEM_VENDA" VALUES (3000, 40, 7);
INSERT INTO "VANDO_PEC.DESTINO_ABATE" VALUES (40, 'UE', 'União Europeia', 'D', 1, 2, 1, 'C1'), (41, 'CN', 'China', 'D', 0, 3, 0, 'C2'), (42, 'XX', 'Outro', 'E', 1, 1, 0, NULL);
INSERT INTO "VANDO_PCP.LOTE_ENTRADA" VALUES
  (1, 1000, 2000, 10, 100, '2024-03-14 00:00:00', '2024-03-10 00:00:00', 2, 10.5, NULL, NULL, 'PRD', NULL, NULL),
  (2, 1000, 2000, 10, 100, '2024-03-14 00:00:00', '2024-03-10 00:00:00', 3, 12, NULL, NULL, 'PRD', NULL, NULL),
  (3, 1000, 2001, 10, 101, '2024-03-14 00:00:00', NULL, 4, 8, 777, NULL, 'PRD', NULL, NULL),
  (4, 1000, 2001, 10, 101, '2024-03-14 00:00:00', NULL, 1, 1, NULL, NULL, 'DEV', 99, NULL);
INSERT INTO "VANDO_PCP.PROCEDENCIA" VALUES (70, 'Própria');
INSERT INTO "VANDO_PCP.ORDEM_PRODUCAO" VALUES (800, 1000, 70, '2024-03-14 00:00:00', 'CERT-1', NULL), (801, 1001, 70, '2024-03-15 00:00:00', 'CERT-2', 556), (802, 1002, 70, '2024-03-14 00:00:00', 'CERT-3', NULL);
INSERT INTO "VANDO_PEC.LOTE_ABATE" VALUES (8001, 40);
INSERT INTO "VANDO_PEC.REGISTRO_ABATE" VALUES (7001, 8001, 15, '2024-03-10 00:00:00', NULL, NULL), (7002, NULL, 16, '2024-03-09 00:00:00', 41, 40);
INSERT INTO "VANDO_PCP.QUARTEIO" VALUES (1, 1, 1);
INSERT INTO "VANDO_PEC.PESAGEM_DESOSSA" VALUES
  (9001, 1, 800, 7001, 100, '2024-03-14 08:30:00', 50.5),
  (9002, 2, 800, NULL, 100, '2024-03-14 09:00:00', 40),
  (9003, 3, 800, 7002, 101, '2024-03-14 09:30:00', NULL),
  (9004, 3, 801, 7002, 100, '2024-03-15 10:00:00', 20),
  (9005, 3, 802, NULL, 101, '2024-03-14 11:00:00', 5);
INSERT INTO "VANDO_PEC.PARAMETROS" VALUES (1, 1, 1);
)";

// Kept apart from kPlantData because it changes how lot 1 is grouped. The chain runs from
// separation lot 500 through label 600 to entry lot 1; a test that needs it adds it after SetUp.
const char *kSeparationLots = R"(
INSERT INTO "VANDO_PCP.LOTE_SEPARACAO" VALUES (500, '2024-03-12 00:00:00', 3);
INSERT INTO "VANDO_PCP.PRE_ETIQUETA" VALUES (600, 500);
INSERT INTO "VANDO_PCP.PRODUCAO_AUTOMATICA" VALUES (600, 1);
)";

// Each test gets a new plant file and a session on it, so inserts, deletes and lists made by one
// test never reach the next. Queries go either through select, which takes the backend's whole
// path, or through rawRows, which runs a given translation directly.
class Plant : public testing::Test {
protected:
    // The extension is installed for the whole process, so it must be there before SetUp opens a
    // backend and is taken out again for the suites that follow.
    static void SetUpTestSuite() { sq::installExtension(std::make_shared<TestExtension>()); }
    static void TearDownTestSuite() { sq::installExtension(nullptr); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("plant.db"));
        {
            // The inner block closes this connection before the backend opens the same file.
            sq::Database db(path, sq::Database::Mode::Create);
            // Tables are made from the catalogue the translator also uses, so both agree on names
            // and types. kPlantData inserts by position, without column lists, so a change to a
            // table's columns or their order in the catalogue needs the same change in the data.
            for (auto it = m_catalogue.tables().begin(); it != m_catalogue.tables().end(); ++it) {
                if (it.key() == QLatin1String("VANDO.CLAUSULA_IN"))
                    continue; // private to each session
                QStringList cols;
                for (const ColumnInfo &c : it.value())
                    cols << c.name + QLatin1Char(' ') + c.declaredType;
                // Keys have the form SCHEMA.TABLE and are split at the first dot:
                // VANDO_PCP.QUARTEIO gives VANDO_PCP and QUARTEIO.
                const qsizetype dot = it.key().indexOf(QLatin1Char('.'));
                db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(sqliteTableName(it.key().left(dot), it.key().mid(dot + 1)), cols.join(QStringLiteral(", "))));
            }
            // Run as plain SQLite text, past the translator, so a translation error can't alter
            // the data the checks rest on.
            db.exec(QString::fromUtf8(kPlantData));
        }
        db::ConnectionParams params;
        params.setValue(QStringLiteral("Database"), path);
        params.setValue(QStringLiteral("OpenMode"), QStringLiteral("ReadWrite"));
        // Written in lower case although the checks expect USER to answer INSPETOR, which covers
        // the change to upper case.
        params.setValue(QStringLiteral("User_Name"), QStringLiteral("inspetor"));
        m_backend = std::make_unique<sq::SqliteBackend>(params);
        // The session as the module prepares it: role, then dd/mm/yyyy dates.
        m_backend->execute(statement("session_set_role.sql"), {});
        m_backend->execute(statement("session_set_nls.sql"), {});
        // The lists sit in a table private to the session, so they are filled through the backend
        // and not while the file is built. List 1 names order 1000 and leaves out orders 1001 and
        // 1002.
        for (int key : {1})
            list(key, {1000});
        list(2, {1, 2, 3});
    }

    // Replaces the list stored under a key. The old values are cleared first, so calling it with
    // no values empties the list, as list(3, {}) does.
    void list(int key, std::initializer_list<double> values)
    {
        db::Params p;
        p.byName(QStringLiteral("CHAVE")).asInteger(key);
        m_backend->execute(statement("util_limpa_clausula_in.sql"), p);
        for (double v : values) {
            // The same parameter set is used for every insert: CHAVE stays, and only DADOS is
            // overwritten.
            p.byName(QStringLiteral("DADOS")).asFloat(v);
            m_backend->execute(statement("util_insere_numero.sql"), p);
        }
    }

    static QString statement(const char *file)
    {
        // The corpus is read from disk on every call. An unknown name is a non-fatal failure and
        // yields an empty text, so the test goes on and may report a second error when that text
        // is run.
        for (const auto &[name, text] : test::corpus())
            if (name == QLatin1String(file))
                return text;
        ADD_FAILURE() << "no corpus file " << file;
        return {};
    }

    // The binds every report statement may name, as the report binds them.
    static db::Params reportParams(int agruparHabilitacao = 0, int agrupaLoteEua = 0)
    {
        // One set serves all statements, so a statement may be given binds it doesn't name. Tests
        // change single values on their own copy.
        db::Params p;
        const QDate day(2024, 3, 14);
        p.byName(QStringLiteral("DATA_INICIAL")).asDate(day);
        p.byName(QStringLiteral("DATA_FINAL")).asDate(day);
        p.byName(QStringLiteral("DATA_PRODUCAO_INICIAL")).asDate(day);
        p.byName(QStringLiteral("DATA_PRODUCAO_FINAL")).asDate(day);
        p.byName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat(0);
        p.byName(QStringLiteral("FILTRAR_DATA_PRODUCAO")).asInteger(1);
        p.byName(QStringLiteral("DATA_ABATE_INICIAL")).asDate(QDate(2024, 3, 1));
        p.byName(QStringLiteral("DATA_ABATE_FINAL")).asDate(QDate(2024, 3, 13));
        p.byName(QStringLiteral("FILTRAR_TIPO_PECA")).asInteger(1);
        p.byName(QStringLiteral("FILTRAR_DESTINO")).asInteger(0);
        p.byName(QStringLiteral("FILTRAR_DATA_ABATE")).asInteger(0);
        p.byName(QStringLiteral("CODIGO_PRODUTO")).asFloat(0);
        p.byName(QStringLiteral("AGRUPA_LOTE_EUA")).asInteger(agrupaLoteEua);
        p.byName(QStringLiteral("AGRUPAR_HABILITACAO")).asFloat(agruparHabilitacao);
        p.byName(QStringLiteral("ID_TABELA_PCP")).asFloat(1000);
        p.byName(QStringLiteral("DATA_PRODUCAO")).asDate(day);
        p.byName(QStringLiteral("CODIGO_EMPRESA")).asFloat(1);
        p.byName(QStringLiteral("EMPRESA")).asFloat(1);
        // No list used in these tests has key 9, so running the clearing and inserting statements
        // with this set leaves lists 1 to 4 alone.
        p.byName(QStringLiteral("CHAVE")).asInteger(9);
        p.byName(QStringLiteral("DADOS")).asFloat(1);
        p.byName(QStringLiteral("1")).asFloat(5001);
        p.byName(QStringLiteral("VALOR")).asString(QStringLiteral("5001"));
        return p;
    }

    // Takes Oracle text; translation, cached views and error mapping are all the backend's work
    // here.
    db::DataSet select(const QString &oracle, const db::Params &p = {}) { return m_backend->select(oracle, p); }

    // Sorted rows of a translated statement run straight on the database.
    QStringList rawRows(const Translation &t, const db::Params &params)
    {
        // The inline views the text reads from their tables, filled as they stand.
        for (const Translation::CachedView &v : t.views)
            m_backend->database().exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1; CREATE TEMP TABLE %1 AS %2").arg(v.table, v.sql));
        // Must follow the loop above, since the text may name the temporary tables made there.
        // They are dropped before being made because shuffled versions of one statement can use
        // the same table names again.
        sq::Statement stmt = m_backend->database().prepare(t.statements.at(0).sql);
        // Binds just the names the statement lists. Each of them has to exist in params, as the
        // result of find is used without a check.
        for (const QString &n : t.statements.at(0).parameters)
            stmt.bind(QLatin1Char(':') + n, params.find(n)->value);
        QStringList got;
        while (stmt.step()) {
            QStringList cells;
            for (int c = 0; c < stmt.columnCount(); ++c)
                cells << cell(stmt.column(c));
            got << cells.join(QLatin1Char('|'));
        }
        // Rows are compared as a sorted list because a different join order may deliver them
        // differently; duplicates stay in and still count.
        got.sort();
        return got;
    }

    // Spelling out NULL keeps it apart from an empty text in the expected strings.
    static QString cell(const Variant &v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); }
    // Without sorting, the rows keep the order of the query, which lets a test check ORDER BY as
    // well.
    static QStringList rows(const db::DataSet &ds, bool sorted)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < ds.fieldCount(); ++c)
                cells << cell(ds.valueAt(r, c));
            out << cells.join(QLatin1Char('|'));
        }
        if (sorted)
            out.sort();
        return out;
    }

    // Declared before the backend and so destroyed after it: the database file is closed before
    // its folder is removed.
    QTemporaryDir m_dir;
    test::PlantCatalogue m_catalogue;
    std::unique_ptr<sq::SqliteBackend> m_backend;
};

} // namespace

TEST_F(Plant, EveryCorpusStatementRuns)
{
    // Checks only that each statement translates and runs; what the rows hold is left to the tests
    // worked by hand.
    for (const auto &[name, text] : test::corpus()) {
        SCOPED_TRACE(name.toStdString());
        // Made anew for each statement, so a DADOS turned into a date or a text doesn't carry over
        // to the next one.
        db::Params p = reportParams();
        // Each insert gets a value of its column's kind, as InsereClausulaIn binds it.
        if (name.contains(QLatin1String("insere_data")))
            p.byName(QStringLiteral("DADOS")).asDate(QDate(2024, 3, 14));
        if (name.contains(QLatin1String("insere_caracter")))
            p.byName(QStringLiteral("DADOS")).asString(QStringLiteral("MI"));
        try {
            // The entries query opens with a comment instead of SELECT, so it's recognised by the
            // text of that comment. Whatever matches none of these goes to execute, which is for
            // statements without rows.
            if (text.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
                text.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) || text.contains(QLatin1String("--Entradas")))
                select(text, p);
            else
                m_backend->execute(text, p);
        } catch (const Error &e) {
            // Caught inside the loop so that one failing statement doesn't hide the others.
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// The number cases pin decimal rounding. 2.675 and 1.005 have no exact binary form and lie just
// below the half, so plain floating-point rounding could give 2.67 and 1.00 where Oracle gives
// 2.68 and 1.01. A value too wide for its format becomes hash signs: 123.4 has three digits before
// the point, fm90.90 has room for two.
TEST_F(Plant, OracleSemanticsOnSmallData)
{
    struct Case {
        const char *label;
        // A query that returns several rows carries its own ORDER BY, because the comparison keeps
        // the order of the rows.
        const char *oracle;
        // An empty string stands for no rows, as in the NOT IN case.
        const char *rows; // rows joined by ';', cells by '|'
    };
    // The place of (+) decides when a condition applies. Q.BANDA(+) = 2 belongs to the join: lot 1
    // has BANDA 1, finds no partner and stays with NULL, so all four lots appear. Q.BANDA IS NULL
    // has no mark and is applied after the join, so it drops lot 1 and keeps 2, 3 and 4. In the
    // NOT IN case the list is 777 and NULLs; comparing a lot with NULL is unknown, never false, so
    // no row passes.
    const Case cases[] = {
        {"outer_join_keeps_unmatched",
         "SELECT LE.ID_LOTE_ENTRADA, Q.BANDA FROM VANDO_PCP.QUARTEIO Q, VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+) ORDER BY 1",
         "1|1;2|NULL;3|NULL;4|NULL"},
        {"outer_chain_keeps_unmatched",
         "SELECT PD.ID_PESAGEM_DESOSSA, R.SEQUENCIA_ABATE, LA.ID_DESTINO_ABATE FROM VANDO_PEC.LOTE_ABATE LA, VANDO_PEC.REGISTRO_ABATE R, VANDO_PEC.PESAGEM_DESOSSA PD "
         "WHERE R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE(+) AND PD.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE(+) ORDER BY 1",
         "9001|15|40;9002|NULL|NULL;9003|16|NULL;9004|16|NULL;9005|NULL|NULL"},
        {"outer_filter_on_joined_table_in_where",
         "SELECT LE.ID_LOTE_ENTRADA FROM VANDO_PCP.QUARTEIO Q, VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+) AND Q.BANDA IS NULL ORDER BY 1",
         "2;3;4"},
        {"outer_constant_in_on",
         "SELECT LE.ID_LOTE_ENTRADA, Q.BANDA FROM VANDO_PCP.QUARTEIO Q, VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+) AND Q.BANDA(+) = 2 ORDER BY 1",
         "1|NULL;2|NULL;3|NULL;4|NULL"},
        {"nulls_last_ascending", "SELECT LE.CODIGO_SIF FROM VANDO_PCP.LOTE_ENTRADA LE ORDER BY LE.CODIGO_SIF, LE.ID_LOTE_ENTRADA",
         "777;NULL;NULL;NULL"},
        {"nulls_first_descending", "SELECT LE.CODIGO_SIF FROM VANDO_PCP.LOTE_ENTRADA LE ORDER BY LE.CODIGO_SIF DESC", "NULL;NULL;NULL;777"},
        {"decode_matches_null",
         "SELECT LE.ID_LOTE_ENTRADA, DECODE(LE.CODIGO_SIF, NULL, 'sem', 777, 'sete', 'outro') FROM VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA IN (2, 3) ORDER BY 1",
         "2|sem;3|sete"},
        {"concat_skips_null_and_writes_numbers",
         "SELECT 'a' || NULL || 0.5 || '|' || LE.PESO || '|' || 12.50 FROM VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = 1", "a.5|10.5|12.5"},
        {"real_division", "SELECT 7 / 2, 10 / 4 FROM DUAL", "3.5|2.5"},
        {"empty_string_is_null", "SELECT NVL('', 'vazio'), DECODE('', NULL, 1, 0) FROM DUAL", "vazio|1"},
        {"to_char_formats",
         "SELECT to_char(2.675, 'fm90.90'), replace(to_char(round(22.5/5, 2), 'fm90.90'), '.', ','), to_char(123.4, 'fm90.90'), to_char(T.DATA_PROGRAMACAO, 'ddmmyy'), to_char(T.DATA_PROGRAMACAO, 'dd/mm/yyyy') "
         "FROM VANDO_PCP.TABELA_PCP T WHERE T.ID_TABELA_PCP = 1000",
         "2.68|4,50|######|140324|14/03/2024"},
        {"to_date_and_trunc",
         "SELECT COUNT(1) FROM VANDO_PEC.PESAGEM_DESOSSA PD WHERE TRUNC(PD.DATA_MOVIMENTO) = TO_DATE('14/03/2024', 'dd/mm/yyyy') AND PD.DATA_MOVIMENTO < TO_DATE('14/03/2024 09:00:00', 'dd/mm/yyyy hh24:mi:ss')",
         "1"},
        {"date_text_compared_in_session_format",
         "SELECT T.ID_TABELA_PCP FROM VANDO_PCP.TABELA_PCP T WHERE T.Data_Programacao between '14/03/2024' and '14/03/2024' ORDER BY 1", "1000;1002"},
        {"lpad_to_number_round",
         "SELECT lpad(3, 2, 0), to_number('12.50') + 1, round(2.5), round(-2.5), round(1.005, 2) FROM DUAL", "03|13.5|3|-3|1.01"},
        {"upper_lower_portuguese", "SELECT Upper(P.DESCRICAO), Lower(P.DESCRICAO) FROM VANDO_VEN.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = 101",
         "ACÉM|acém"},
        {"like_is_case_sensitive", "SELECT COUNT(1) FROM VANDO_VEN.PRODUTO P WHERE P.DESCRICAO LIKE 'pic%'", "0"},
        {"lookup_search_with_upper", "SELECT * FROM (SELECT p.descricao \"Descrição\" FROM vando_ven.produto p) WHERE Upper(\"Descrição\") LIKE 'ACÉ%'",
         "Acém"},
        {"number_column_against_text", "SELECT P.DESCRICAO FROM VANDO_VEN.PRODUTO P WHERE P.CODIGO_PRODUTO = '5001'", "Picanha"},
        {"alias_naming_two_tables",
         "SELECT PR.DESCRICAO, PR.UTILIZA_DESCLASSIFICACAO_BANDA, PR.DATA_EMISSAO_RELATORIO FROM VANDO_PCP.PROCEDENCIA PR, VANDO_PEC.PARAMETROS PR WHERE PR.CODIGO_EMPRESA = 1 AND PR.ID_PROCEDENCIA = 70",
         "Própria|1|1"},
        {"user_and_dual", "SELECT USER FROM DUAL", "INSPETOR"},
        // IN subqueries as filters (run as EXISTS probes) and as values (kept as IN): NULLs
        // on either side drop a row in a filter, and NOT IN over a list with NULL keeps none.
        {"in_grouped_subquery_as_filter",
         "SELECT LE.ID_LOTE_ENTRADA FROM VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA IN (SELECT Q.ID_LOTE_ENTRADA FROM VANDO_PCP.QUARTEIO Q GROUP BY Q.ID_LOTE_ENTRADA) ORDER BY 1",
         "1"},
        {"in_with_nulls_under_or",
         "SELECT LE.ID_LOTE_ENTRADA FROM VANDO_PCP.LOTE_ENTRADA LE WHERE (LE.CODIGO_SIF IN (SELECT L2.CODIGO_SIF FROM VANDO_PCP.LOTE_ENTRADA L2) AND 1 = 1) OR LE.ID_LOTE_ENTRADA = 4 ORDER BY 1",
         "3;4"},
        {"not_in_over_a_list_with_null",
         "SELECT LE.ID_LOTE_ENTRADA FROM VANDO_PCP.LOTE_ENTRADA LE WHERE NOT (LE.ID_LOTE_ENTRADA IN (SELECT L2.CODIGO_SIF FROM VANDO_PCP.LOTE_ENTRADA L2))",
         ""},
        {"in_as_a_value",
         "SELECT LE.ID_LOTE_ENTRADA, CASE WHEN LE.CODIGO_SIF IN (SELECT L2.CODIGO_SIF FROM VANDO_PCP.LOTE_ENTRADA L2 WHERE L2.ID_LOTE_ENTRADA = 3) THEN 'sim' ELSE 'nao' END FROM VANDO_PCP.LOTE_ENTRADA LE ORDER BY 1",
         "1|nao;2|nao;3|sim;4|nao"},
        {"union_with_dual_and_order",
         "select * from (select l.id_linha_producao, (l.id_linha_producao||' - '||l.descricao) descricao from vando_pcp.linha_producao l where l.ativa = 1 union all select 0 id_linha_producao, '<Todas>' descricao from dual) order by id_linha_producao",
         "0|<Todas>;10|10 - Desossa;11|11 - Abate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            const db::DataSet ds = select(QString::fromUtf8(c.oracle));
            // Not sorted: the position of NULLs, last when ascending and first when descending, is
            // part of what is checked.
            EXPECT_EQ(rows(ds, false).join(QLatin1Char(';')), QString::fromUtf8(c.rows)) << c.label;
        } catch (const Error &e) {
            ADD_FAILURE() << c.label << ": " << e.message().toStdString();
        }
    }
}

// EXISTS can replace IN only where an unknown result and a false one both just drop the row.
TEST_F(Plant, AnInFilterIsProbedAndAnInValueStaysAList)
{
    // A negated IN must keep no row once the list holds a NULL, which a plain probe would miss. In
    // a CASE the IN serves as a value and is kept as it stands. COUNT without GROUP BY yields one
    // row even over nothing, and a probe condition placed inside it would change what it counts.
    struct Case {
        const char *oracle;
        bool probed;
    } cases[] = {
        {"SELECT 1 FROM VANDO_PCP.LOTE_ENTRADA L WHERE L.ID_TABELA_PCP IN (SELECT NUMERO FROM VANDO.CLAUSULA_IN WHERE CHAVE = 1)", true},
        {"SELECT 1 FROM VANDO_PCP.LOTE_ENTRADA L WHERE L.ID_TABELA_PCP NOT IN (SELECT NUMERO FROM VANDO.CLAUSULA_IN WHERE CHAVE = 1)", false},
        {"SELECT CASE WHEN L.ID_TABELA_PCP IN (SELECT NUMERO FROM VANDO.CLAUSULA_IN WHERE CHAVE = 1) THEN 1 END FROM VANDO_PCP.LOTE_ENTRADA L", false},
        {"SELECT 1 FROM VANDO_PCP.LOTE_ENTRADA L WHERE L.ID_TABELA_PCP IN (SELECT COUNT(1) FROM VANDO.CLAUSULA_IN)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oracle);
        const Translation t = translate(QString::fromUtf8(c.oracle), m_catalogue);
        // Looks at the translated text, as both forms would return the same rows for a plain
        // filter.
        EXPECT_EQ(t.statements.at(0).sql.contains(QLatin1String("EXISTS")), c.probed) << t.statements.at(0).sql.toStdString();
        // Runs it as well, so a form that reads right but isn't valid SQLite still fails.
        EXPECT_NO_THROW(select(QString::fromUtf8(c.oracle)));
    }
}

// A DISTINCT or grouped inline view that depends on the tables alone is read
// from a temporary table filled once; every change since (through this
// session, by another writer, inside a transaction) fills it again, and a view
// that depends on a bind, the session or the clock stays inline.
TEST_F(Plant, InlineViewsReadFromATableFilledUntilTheDataChanges)
{
    // The last case reads the tables alone but is neither DISTINCT nor grouped, so it also stays
    // inline.
    struct Case {
        const char *oracle;
        bool cached;
    } cases[] = {
        {"SELECT COUNT(1) FROM (SELECT DISTINCT SIGLA, PRIORIDADE FROM VANDO_PEC.DESTINO_ABATE) D", true},
        {"SELECT D.N FROM (SELECT TIPO_DESTINO, COUNT(1) N FROM VANDO_PEC.DESTINO_ABATE GROUP BY TIPO_DESTINO) D", true},
        {"SELECT COUNT(1) FROM (SELECT DISTINCT SIGLA FROM VANDO_PEC.DESTINO_ABATE WHERE ATIVO = :CHAVE) D", false},
        {"SELECT COUNT(1) FROM (SELECT DISTINCT SIGLA, USER U FROM VANDO_PEC.DESTINO_ABATE) D", false},
        {"SELECT COUNT(1) FROM (SELECT DISTINCT SIGLA, SYSDATE S FROM VANDO_PEC.DESTINO_ABATE) D", false},
        {"SELECT COUNT(1) FROM (SELECT SIGLA FROM VANDO_PEC.DESTINO_ABATE) D", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oracle);
        const Translation t = translate(QString::fromUtf8(c.oracle), m_catalogue);
        // Each query has one inline view, so the count is one when it's cached and zero otherwise.
        EXPECT_EQ(t.views.size(), c.cached ? 1u : 0u) << t.statements.at(0).sql.toStdString();
    }

    // Dates and texts of the view read back as the table's own.
    const QString joined = QStringLiteral(
        "SELECT L.ID_LOTE_ENTRADA, V.SIGLA, V.DATA_ABATE FROM VANDO_PCP.LOTE_ENTRADA L, "
        "(SELECT DISTINCT D.SIGLA, LE.ID_LOTE_ENTRADA, LE.DATA_ABATE FROM VANDO_PEC.DESTINO_ABATE D, VANDO_PCP.LOTE_ENTRADA LE "
        "  WHERE D.ID_DESTINO_ABATE = 40) V WHERE V.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND L.ID_LOTE_ENTRADA = 1");
    // If this view were not cached, the checks below would say nothing about values read back from
    // a temporary table.
    ASSERT_EQ(translate(joined, m_catalogue).views.size(), 1u);
    const db::DataSet first = select(joined);
    ASSERT_EQ(first.rowCount(), 1);
    // SQLite has no date type of its own, so the column's kind has to survive the copy for the
    // value to come back as a date and not as text.
    EXPECT_EQ(first.fields().at(2).type, db::FieldType::DateTime);
    EXPECT_EQ(first.valueAt(0, 2).toDateTime().date(), QDate(2024, 3, 10));
    EXPECT_EQ(first.valueAt(0, 1).toString(), QStringLiteral("UE"));

    // Counts distinct pairs of SIGLA and PRIORIDADE; the three destinations in the data differ in
    // both, so the count starts at 3.
    const QString count = QString::fromUtf8(cases[0].oracle);
    auto counted = [&] { return select(count).valueAt(0, 0).toInt64(); };
    EXPECT_EQ(counted(), 3);
    // Asked again with nothing changed in between: a table already filled must give the same
    // answer as the first fill.
    EXPECT_EQ(counted(), 3);
    // A change through this session.
    m_backend->execute(QStringLiteral("INSERT INTO VANDO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, PRIORIDADE) VALUES (43, 'JP', 4)"), {});
    // The new pair JP and 4 is seen at once; a stale copy would still say 3.
    EXPECT_EQ(counted(), 4);
    // A commit by another connection to the same file.
    {
        // Closed at the end of the block, so its commit is complete before the next count. The
        // backend's session made no change here and has to notice that the file did.
        sq::Database other(m_dir.filePath(QStringLiteral("plant.db")), sq::Database::Mode::ReadWrite);
        other.exec(QStringLiteral("INSERT INTO \"VANDO_PEC.DESTINO_ABATE\" (ID_DESTINO_ABATE, SIGLA, PRIORIDADE) VALUES (44, 'KR', 5)"));
    }
    EXPECT_EQ(counted(), 5);
    // Inside a transaction, and after its rollback.
    m_backend->database().exec(QStringLiteral("BEGIN"));
    m_backend->execute(QStringLiteral("DELETE FROM VANDO_PEC.DESTINO_ABATE WHERE ID_DESTINO_ABATE >= 43"), {});
    // Destinations 43 and 44 are gone, though not committed, and the session must see its own
    // change.
    EXPECT_EQ(counted(), 3);
    m_backend->database().exec(QStringLiteral("ROLLBACK"));
    // A copy filled during the transaction holds rows that the rollback made wrong; keeping it
    // would leave the count at 3.
    EXPECT_EQ(counted(), 5);
}

// SQLite alone answers NULL for a division by zero and reads bad number text as a number, so these
// errors exist only if the translated statement raises them.
TEST_F(Plant, ErrorsAsOracleRaisesThem)
{
    struct Case {
        const char *label;
        const char *oracle;
        const char *code;
    };
    // In the second case lot 1 has QUANTIDADE 2, so its divisor is 0 although the other lots
    // divide normally. In the last, February has no day 31, which is Oracle's error for a day not
    // valid in its month and not one for a bad format.
    const Case cases[] = {
        {"division_by_zero", "SELECT 1 / 0 FROM DUAL", "ORA-01476"},
        {"division_by_zero_in_rows", "SELECT LE.PESO / (LE.QUANTIDADE - 2) FROM VANDO_PCP.LOTE_ENTRADA LE", "ORA-01476"},
        {"to_number_bad_text", "SELECT to_number(P.DESCRICAO) FROM VANDO_VEN.PRODUTO P", "ORA-01722"},
        {"bad_date_text", "SELECT 1 FROM VANDO_PCP.TABELA_PCP T WHERE T.Data_Programacao = '31/02/2024'", "ORA-01839"},
    };
    for (const Case &c : cases) {
        try {
            select(QString::fromUtf8(c.oracle));
            ADD_FAILURE() << c.label << ": no error";
        } catch (const DbError &e) {
            // Only DbError is caught because the code is what matters here; another exception
            // leaves the test and fails it.
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.label << ": " << e.message().toStdString();
        }
    }
}

// The main report query on the data above, worked by hand: lots 1 and 2 of
// OP 1000 (product 5001, sold to ALEMANHA through destination UE, priority 2)
// group together; lot 3 (product 5002, no sales order) is "MI"/"MERCADO
// INTERNO" with priority 0 and sorts first; lot 4 is a return and stays out.
TEST_F(Plant, MainReportQueryByHand)
{
    const db::DataSet ds = select(statement("relatorio_principal.sql"), reportParams());
    ASSERT_EQ(ds.rowCount(), 2);
    // Finds fields by name, so a new or moved column in the report doesn't disturb the checks.
    auto at = [&](int row, const char *field) { return cell(ds.valueAt(row, ds.fieldIndex(QString::fromLatin1(field)))); };
    EXPECT_EQ(at(0, "CODIGO_PRODUTO"), QStringLiteral("5002"));
    EXPECT_EQ(at(0, "HABILITACAO"), QStringLiteral("MI"));
    EXPECT_EQ(at(0, "DESTINO"), QStringLiteral("MERCADO INTERNO"));
    // Lot 3 stands alone: weight 8 over 4 pieces is 2, written as text with two decimals and a
    // comma.
    EXPECT_EQ(at(0, "MEDIA_PECAS"), QStringLiteral("2,00"));
    // Item 2001 has RASTRO-X stored, so the code comes from the reformatting routine.
    EXPECT_EQ(at(0, "CODIGO_RASTREABILIDADE"), QStringLiteral("R:RASTRO-X"));
    EXPECT_EQ(at(0, "REFERENCIA_RASTREABILIDADE"), QStringLiteral("3"));
    EXPECT_EQ(at(1, "CODIGO_PRODUTO"), QStringLiteral("5001"));
    EXPECT_EQ(at(1, "SIF"), QStringLiteral("Serviço de Inspeção Federal - SIF 555 - Planta A"));
    EXPECT_EQ(at(1, "CODIGO_RASTREABILIDADE"), QStringLiteral("1-555-2024-03-10"));
    EXPECT_EQ(at(1, "VOLUME"), QStringLiteral("2"));
    // Lots 1 and 2 together: 10.5 + 12 = 22.5. Over 2 volumes that gives 11.25, and over 2 + 3 = 5
    // pieces it gives 4.5. The average per piece is formatted text with a comma, the average per
    // volume a plain number.
    EXPECT_EQ(at(1, "PESO"), QStringLiteral("22.5"));
    EXPECT_EQ(at(1, "MEDIA_VOLUME"), QStringLiteral("11.25"));
    EXPECT_EQ(at(1, "MEDIA_PECAS"), QStringLiteral("4,50"));
    EXPECT_EQ(at(1, "QUANTIDADE"), QStringLiteral("5"));
    EXPECT_EQ(at(1, "HABILITACAO"), QStringLiteral("União Europeia"));
    // The country comes from sales order 3000, which points to country 7, while the destination's
    // own name goes to HABILITACAO.
    EXPECT_EQ(at(1, "DESTINO"), QStringLiteral("ALEMANHA"));
    EXPECT_EQ(at(1, "CONSERVACAO"), QStringLiteral("RESFRIADO"));
    EXPECT_EQ(at(1, "PROCESSO"), QStringLiteral("Rastreabilidade - Síntese de Produção (Desossa)"));
    EXPECT_EQ(at(1, "NOME_USUARIO"), QStringLiteral("INSPETOR"));
    EXPECT_EQ(at(1, "ID_LOTE_SEPARACAO"), QStringLiteral("-"));
    EXPECT_EQ(at(1, "OP"), QStringLiteral("1000"));
    EXPECT_EQ(ds.field(ds.fieldIndex(QStringLiteral("DATA_PRODUCAO"))).type, db::FieldType::DateTime);

    // A destination filter on "MI" keeps only the lot without destination.
    list(3, {});
    {
        db::Params p;
        p.byName(QStringLiteral("CHAVE")).asInteger(3);
        // Inserted by hand because list() binds numbers only and this value is a text.
        p.byName(QStringLiteral("DADOS")).asString(QStringLiteral("MI"));
        m_backend->execute(statement("util_insere_caracter.sql"), p);
    }
    db::Params p = reportParams();
    // reportParams leaves this filter off, so filling list 3 isn't enough.
    p.byName(QStringLiteral("FILTRAR_DESTINO")).asInteger(1);
    const db::DataSet mi = select(statement("relatorio_principal.sql"), p);
    ASSERT_EQ(mi.rowCount(), 1);
    EXPECT_EQ(cell(mi.valueAt(0, mi.fieldIndex(QStringLiteral("CODIGO_PRODUTO")))), QStringLiteral("5002"));

    // An order in list 4 (inputs without output) leaves the first branch and comes back as placeholder rows.
    list(4, {1000});
    // A new parameter set turns the destination filter off again; MI is still in list 3.
    const db::DataSet placeholders = select(statement("relatorio_principal.sql"), reportParams());
    ASSERT_EQ(placeholders.rowCount(), 2);
    EXPECT_EQ(cell(placeholders.valueAt(0, placeholders.fieldIndex(QStringLiteral("VOLUME")))), QStringLiteral("0"));
    EXPECT_EQ(cell(placeholders.valueAt(0, placeholders.fieldIndex(QStringLiteral("TIPO_PROCESSO")))), QStringLiteral("NULL"));
    EXPECT_EQ(cell(placeholders.valueAt(0, placeholders.fieldIndex(QStringLiteral("SIF")))),
              QStringLiteral("Serviço de Inspeção Federal - SIF 1234 - Cidade-SP"));
}

// Lot 1 went through separation lot 500 (12/03/2024, sequence 3): with "Quebra
// por Lote EUA" its code is ddmmyy, product code and the sequence padded to two
// digits, and it leaves the group of lot 2.
TEST_F(Plant, MainReportQuerySeparationLots)
{
    // Written with SQLite's quoted table names, so it goes straight to the database and not
    // through execute, which expects Oracle text.
    m_backend->database().exec(QString::fromUtf8(kSeparationLots));
    const db::DataSet ds = select(statement("relatorio_principal.sql"), reportParams(0, 1));
    // Lot 1 reads 120324, then 5001, then 03, which makes 120324500103. Lot 2 has no separation
    // lot, so the former weight of 22.5 splits into 10.5 and 12.
    QStringList got;
    for (int r = 0; r < ds.rowCount(); ++r)
        got << cell(ds.valueAt(r, ds.fieldIndex(QStringLiteral("CODIGO_PRODUTO")))) + QLatin1Char('|') +
                   cell(ds.valueAt(r, ds.fieldIndex(QStringLiteral("ID_LOTE_SEPARACAO")))) + QLatin1Char('|') +
                   cell(ds.valueAt(r, ds.fieldIndex(QStringLiteral("PESO"))));
    // Without a separation lot the code is the product code alone: || skips the NULL parts.
    EXPECT_EQ(got.join(QLatin1Char(';')), QStringLiteral("5002|5002|8;5001|120324500103|10.5;5001|5001|12"));
}

TEST_F(Plant, MainReportQueryFailsOnZeroPieces)
{
    // Lot 3 is alone in its group, so the sum of its pieces becomes zero too.
    m_backend->database().exec(QStringLiteral("UPDATE \"VANDO_PCP.LOTE_ENTRADA\" SET QUANTIDADE = 0 WHERE ID_LOTE_ENTRADA = 3"));
    // The statement as first written divides by the pieces; the report's own
    // guards that division, so the division is put back for this check.
    QString divides = statement("relatorio_principal.sql");
    divides.replace(QStringLiteral("CASE WHEN SUM(l.quantidade) = 0 THEN NULL ELSE SUM(L.peso) / SUM(l.quantidade) END"),
                    QStringLiteral("(SUM(L.peso) / SUM(l.quantidade))"));
    // replace does nothing when the text isn't found, so this stops the test if the statement's
    // wording has changed.
    ASSERT_NE(divides, statement("relatorio_principal.sql"));
    try {
        select(divides, reportParams());
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01476"));
    }
}

TEST_F(Plant, EntriesQueriesByHand)
{
    // Option off: weighings 9001 and 9002 of OP 1000 (product 5001, reference 1, lot 1 quartered) and
    // 9003 (product 5002, not quartered); OP 1001 is another order.
    const db::DataSet e = select(statement("relatorio_entradas.sql"), reportParams(0));
    // A quartered weighing is listed under its cut, TRASEIRO, and the others under product code
    // and name. Weighing 9003 has no weight and still counts as one piece with weight 0. 9004 and
    // 9005 belong to orders 1001 and 1002 and stay out.
    QStringList got;
    for (int r = 0; r < e.rowCount(); ++r)
        got << cell(e.valueAt(r, e.fieldIndex(QStringLiteral("DESCRICAO")))) + QLatin1Char('|') +
                   cell(e.valueAt(r, e.fieldIndex(QStringLiteral("TOTAL")))) + QLatin1Char('|') +
                   cell(e.valueAt(r, e.fieldIndex(QStringLiteral("PESO"))));
    EXPECT_EQ(got.join(QLatin1Char(';')), QStringLiteral("5001 - Picanha|1|40;5002 - Acém|1|0;TRASEIRO|1|50.5"));
    // The grouped query returns nothing while the option is off, and the other way round.
    EXPECT_EQ(select(statement("relatorio_entradas_por_habilitacao.sql"), reportParams(0)).rowCount(), 0);
    // The two queries share the AGRUPAR_HABILITACAO switch, so a report that runs both gets rows
    // from one of them at most.
    EXPECT_EQ(select(statement("relatorio_entradas.sql"), reportParams(1)).rowCount(), 0);
}

namespace {

// Flattens a chain of ANDs into its terms and takes ownership of them, so the tree passed in can't
// be used afterwards.
void collectTerms(ast::ExprPtr e, std::vector<ast::ExprPtr> &out)
{
    // A pair in parentheses stays one term: a AND b AND (c AND d) gives three terms, and the last
    // keeps its inner order.
    if (e->kind == ast::ExprKind::And && !e->parens) {
        collectTerms(std::move(e->args[0]), out);
        collectTerms(std::move(e->args[1]), out);
    } else {
        out.push_back(std::move(e));
    }
}

// Declared ahead because queries and expressions contain each other and the two functions call one
// another.
void shuffleQuery(ast::Query &q, std::mt19937 &rng, int &blocks);

void shuffleExpr(ast::Expr &e, std::mt19937 &rng, int &blocks)
{
    // Reaches subqueries inside conditions, such as the one in an IN or EXISTS.
    if (e.query)
        shuffleQuery(*e.query, rng, blocks);
    // An argument may be absent, so null pointers are skipped.
    for (auto &a : e.args)
        if (a)
            shuffleExpr(*a, rng, blocks);
}

// Reorders the FROM items and the top-level AND terms of every block.
void shuffleQuery(ast::Query &q, std::mt19937 &rng, int &blocks)
{
    // A query without a block is a set operation: both sides are shuffled inside, but they keep
    // their places.
    if (!q.block) {
        shuffleQuery(*q.left, rng, blocks);
        shuffleQuery(*q.right, rng, blocks);
        return;
    }
    ast::SelectBlock &b = *q.block;
    // Inline views are shuffled before the list that holds them; the select list and other clauses
    // are left as parsed.
    for (auto &f : b.from)
        if (f.subquery)
            shuffleQuery(*f.subquery, rng, blocks);
    // Counts blocks with something to reorder in FROM, even if the shuffle happens to give the
    // same order back. The caller uses the count to pick statements with joins.
    if (b.from.size() > 1)
        ++blocks;
    std::shuffle(b.from.begin(), b.from.end(), rng);
    if (b.where) {
        std::vector<ast::ExprPtr> terms;
        // b.where is empty from here until the rebuilt condition is put back below.
        collectTerms(std::move(b.where), terms);
        std::shuffle(terms.begin(), terms.end(), rng);
        for (auto &t : terms)
            shuffleExpr(*t, rng, blocks);
        // collectTerms yields at least one term, so the first is there. The rest are joined to it
        // from the left: x, y, z become (x AND y) AND z, the same condition in another order.
        ast::ExprPtr where = std::move(terms[0]);
        for (std::size_t i = 1; i < terms.size(); ++i) {
            auto a = std::make_unique<ast::Expr>();
            a->kind = ast::ExprKind::And;
            a->args.push_back(std::move(where));
            a->args.push_back(std::move(terms[i]));
            where = std::move(a);
        }
        b.where = std::move(where);
    }
}

} // namespace

// The rewrite's core property: whatever the order of FROM items and WHERE
// terms, each multi-table statement returns the same rows.
TEST_F(Plant, OuterJoinPermutationsReturnTheSameRows)
{
    list(3, {});
    {
        db::Params p;
        p.byName(QStringLiteral("CHAVE")).asInteger(3);
        p.byName(QStringLiteral("DADOS")).asString(QStringLiteral("MI"));
        m_backend->execute(statement("util_insere_caracter.sql"), p);
    }
    // Added before any expected rows are taken, so the shuffled and unshuffled runs see the same
    // data.
    m_backend->database().exec(QString::fromUtf8(kSeparationLots));
    // A fixed seed repeats the same orders on each run with the same standard library, so a
    // failing order can be reproduced.
    std::mt19937 rng(1234);
    // Tried for each of the two parameter sets, which makes 24 orders per statement.
    const int samples = 12;
    int checked = 0, nonEmpty = 0;
    for (const auto &[name, text] : test::corpus()) {
        ast::Statement probe = parse(text);
        if (probe.kind != ast::Statement::Kind::Select)
            continue;
        int blocks = 0;
        {
            // The dry run only counts blocks. It has its own generator so that skipped statements
            // don't shift the orders drawn for the others, and it scrambles probe, which isn't
            // translated.
            std::mt19937 dry(0);
            shuffleQuery(*probe.query, dry, blocks);
        }
        if (blocks == 0)
            continue;
        SCOPED_TRACE(name.toStdString());
        qsizetype rowsSeen = 0;
        // Both settings are needed: each entries query returns rows under one value of the
        // grouping option and none under the other.
        for (const db::Params &params : {reportParams(0, 0), reportParams(1, 1)}) {
            // The reference comes from the text in its written order, through the same rawRows
            // path as the shuffled ones, so only the order differs.
            const QStringList expected = rawRows(translate(text, m_catalogue), params);
            for (int i = 0; i < samples; ++i) {
                // Parsed again each time because shuffling takes the tree apart; each sample
                // starts from the written order.
                ast::Statement st = parse(text);
                int b = 0;
                shuffleQuery(*st.query, rng, b);
                const Translation t = translateStatement(st, text, m_catalogue);
                EXPECT_EQ(rawRows(t, params), expected) << t.statements.at(0).sql.toStdString();
            }
            // Summed over both parameter sets, so a statement counts as non-empty if either of
            // them gave rows.
            rowsSeen += expected.size();
        }
        nonEmpty += rowsSeen > 0 ? 1 : 0;
        ++checked;
    }
    // The report query, both entries queries and the orders without output.
    EXPECT_EQ(checked, 4);
    // The data must make the joins matter, not compare empty results.
    EXPECT_EQ(nonEmpty, checked);
}
