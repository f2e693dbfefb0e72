/*
 * Tests the translation of Oracle SQL into SQLite text, together with the lexer, the bind-name
 * scan and the translation cache around it. Oracle text goes through tr(), which runs the
 * translator against one shared table catalogue, and the tests then read the resulting statements,
 * column names, column types and binds. Two table-driven suites hold most of the rules: SqlRules
 * looks for fragments in accepted text, and SqlRejections checks the error type, wording and
 * offset of refused text. The corpus tests run stored statement files through the same path. The
 * catalogue is the state the tests share, and it is const, so they can run in any order.
 */
#include "core/error.h"
#include "statements.h"
#include "catalogue.h"
#include "sql/lexer.h"
#include "sql/translator.h"

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::sql;

namespace {

// Gives the tests one schema to resolve names against. It returns a const reference, so no test
// can change what another one sees, and the object outlives whatever a test builds on it, such as
// the TranslationCache.
const test::PlantCatalogue &catalogue()
{
    // Built on the first call and kept until the program ends, so a test that is run alone still
    // finds it ready.
    static const test::PlantCatalogue c;
    return c;
}

// Errors are left to the caller: text that can't be translated leaves here as an SqlTranslateError
// or a DbError, and the tests that expect one catch it themselves.
Translation tr(const QString &sql) { return translate(sql, catalogue()); }

// Returns the first statement alone, so it suits queries and single DML statements. A block can
// give several statements and SET ROLE gives none, so those tests call tr() and look at the whole
// Translation.
QString sqlOf(const QString &oracle) { return tr(oracle).statements.at(0).sql; }

} // namespace

// Every statement the module sends translates, and no Oracle-only syntax survives.
TEST(SqlCorpus, EveryStatementTranslates)
{
    const auto files = test::corpus();
    // Without a lower bound, a corpus that failed to load would leave the loop with nothing to do
    // and the test would pass. ASSERT stops here instead of going on with too few texts.
    ASSERT_GE(files.size(), 30u);
    for (const auto &[name, text] : files) {
        // Adds the file's name to a failure raised further down in this pass, since the checks
        // below print the SQL at most and not where it came from.
        SCOPED_TRACE(name.toStdString());
        // The try block sits inside the loop so that one text that fails is recorded and the
        // remaining ones are still translated in the same run.
        try {
            const Translation t = tr(text);
            for (const Statement &s : t.statements) {
                EXPECT_FALSE(s.sql.contains(QLatin1String("(+)"))) << s.sql.toStdString();
                // The word boundaries keep a longer name that merely contains DUAL from matching.
                // The rule holds for texts that use DUAL alone: when it is joined with a table, or
                // its column is selected, the translator keeps it as an alias, as dual_with_table
                // and dual_column_keeps_from show, and a corpus text of that kind would fail here.
                EXPECT_FALSE(s.sql.contains(QRegularExpression(QStringLiteral("\\bDUAL\\b")))) << s.sql.toStdString();
                // Looks for numbered placeholders such as ?1. Binds have to stay named, as
                // :EMPRESA does, because each statement lists its parameters by name.
                EXPECT_FALSE(s.sql.contains(QRegularExpression(QStringLiteral("\\?\\d")))) << s.sql.toStdString();
                // Parameter names are compared with their own upper-case form, so :nome must
                // already be listed as NOME. A caller that looks values up by these names can rely
                // on that one spelling.
                for (const QString &p : s.parameters)
                    EXPECT_EQ(p, p.toUpper());
            }
            // Names and types are parallel lists read by the same index, so a missing type would
            // shift the ones after it. The check is made for queries only, since they are what
            // returns columns.
            if (t.kind == Translation::Kind::Select) {
                EXPECT_EQ(t.columnNames.size(), t.columnTypes.size());
            }
        } catch (const Error &e) {
            // Uses the non-fatal form, so the loop carries on with the next file.
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST(SqlCorpus, MainReportQueryShape)
{
    // Stays empty when no corpus file has the expected name, which the assertion after the loop
    // reports before an empty text reaches the translator.
    QString text;
    for (const auto &[name, t] : test::corpus())
        if (name == QLatin1String("relatorio_principal.sql"))
            text = t;
    ASSERT_FALSE(text.isEmpty());
    const Translation t = tr(text);
    // Joining the names into one string checks their number, order and spelling together, so an
    // inserted, dropped or moved column fails here. The type checks below use positions in this
    // same list.
    EXPECT_EQ(t.columnNames.join(QLatin1Char(',')),
              QStringLiteral("SIF,CODIGO_RASTREABILIDADE,REFERENCIA_RASTREABILIDADE,VOLUME,PESO,MEDIA_VOLUME,MEDIA_PECAS,"
                             "DATA_PRODUCAO,CODIGO_PRODUTO,DESCRICAO_PRODUTO,CONSERVACAO,HABILITACAO,TIPO_PROCESSO,PROCESSO,"
                             "NOME_USUARIO,QUANTIDADE,OP,DESTINO,ID_LOTE_SEPARACAO"));
    // Counting from zero, index 7 is DATA_PRODUCAO and index 6 is MEDIA_PECAS. If the column list
    // above changes, these two indexes have to move with it.
    EXPECT_EQ(t.columnTypes.at(7), QStringLiteral("DATE"));
    EXPECT_EQ(t.columnTypes.at(6), QStringLiteral("VARCHAR2"));
    // Binds written in lower case are one parameter with the upper-case ones.
    const QStringList params = t.statements.at(0).parameters;
    // The list holds each name once however often the query uses the bind. A second entry would
    // mean that two spellings had been kept apart, and one value would then have to be supplied
    // twice.
    EXPECT_EQ(params.count(QStringLiteral("ID_LINHA_PRODUCAO")), 1);
    EXPECT_TRUE(params.contains(QStringLiteral("AGRUPA_LOTE_EUA")));
    // Counts distinct names, not places where a bind is used, so it changes only when the report
    // gains or loses a parameter.
    EXPECT_EQ(params.size(), 11);
    const QString sql = t.statements.at(0).sql;
    // D depends on O, which depends on I: the join order follows.
    EXPECT_LT(sql.indexOf(QLatin1String("AS I LEFT JOIN \"VANDO_VEN.ORDEM_VENDA\" AS O")),
              sql.indexOf(QLatin1String("LEFT JOIN \"VANDO_PEC.DESTINO_ABATE\" AS D ON (D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE)")));
    // indexOf gives -1 for text it doesn't find, and -1 is less than any real position, so the
    // order check above would pass if its first fragment were absent. This line rules that out. An
    // absent second fragment already fails above, because nothing found can be less than -1.
    EXPECT_GE(sql.indexOf(QLatin1String("AS I LEFT JOIN \"VANDO_VEN.ORDEM_VENDA\" AS O")), 0);
}

// The type of a set operation's column, whichever branch decides it: a bind
// stays a bind only when every branch is that bind (it then takes the bound
// value's type), a NULL branch leaves the type to the other one.
TEST(SetOperationTypes, BranchesMergeToOneType)
{
    // left and right are the select expressions of the two UNION ALL branches. An empty type means
    // that the branches settle on none, and an empty bind means that the column isn't a plain
    // bind, so two different binds leave both empty. The last case shows a declaration being
    // widened: T.ID_TABELA_PCP alone is NUMBER(10), but merged with the literal 1 it gives plain
    // NUMBER.
    const struct {
        const char *name;
        const char *left, *right;
        const char *type, *bind;
    } cases[] = {
        {"the same bind in both branches", ":D", ":D", "", "D"},
        {"the same bind, also through an inline view", "(SELECT :D X FROM DUAL)", ":D", "", "D"},
        {"NULL then a bind", "NULL", ":D", "", "D"},
        {"a bind then NULL", ":D", "NULL", "", "D"},
        {"two different binds", ":D", ":E", "", ""},
        {"a bind then a date column", ":D", "T.DATA_PROGRAMACAO", "DATE", ""},
        {"NULL then a date column", "NULL", "T.DATA_PROGRAMACAO", "DATE", ""},
        {"a date column then NULL", "T.DATA_PROGRAMACAO", "NULL", "DATE", ""},
        {"NULL then a number column", "NULL", "T.ID_TABELA_PCP", "NUMBER(10)", ""},
        {"two columns of different declarations", "T.ID_TABELA_PCP", "1", "NUMBER", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString left = QString::fromLatin1(c.left);
        // A left side that opens with a parenthesis is an inline view and has to go into FROM, not
        // into the select list. Its column is then read as V.X, so such a view must name its
        // column X.
        if (left.startsWith(QLatin1Char('(')))
            left = QStringLiteral("V.X");
        // For ":D" the first branch reads "SELECT :D C FROM VANDO_PCP.TABELA_PCP T". For "(SELECT
        // :D X FROM DUAL)" it reads "SELECT V.X C FROM (SELECT :D X FROM DUAL) V". The table is
        // there even for binds and NULL, so that the cases naming a T column can use the same
        // template.
        const QString from = QString::fromLatin1(c.left).startsWith(QLatin1Char('('))
                                 ? QStringLiteral("%1 V").arg(QString::fromLatin1(c.left))
                                 : QStringLiteral("VANDO_PCP.TABELA_PCP T");
        // The three values go in through a single arg() call, which replaces the markers in one
        // pass, so a percent sign inside a value wouldn't be taken for another marker. The right
        // branch is always given T, which is why an inline view can stand on the left only.
        const Translation t = tr(QStringLiteral("SELECT %1 C FROM %2 UNION ALL SELECT %3 C FROM VANDO_PCP.TABELA_PCP T")
                                     .arg(left, from, QString::fromLatin1(c.right)));
        // Must be fatal, because the next two lines read element 0.
        ASSERT_EQ(t.columnTypes.size(), 1);
        EXPECT_EQ(t.columnTypes[0], QString::fromLatin1(c.type));
        EXPECT_EQ(t.columnBinds[0], QString::fromLatin1(c.bind));
    }
}

// One accepted statement and what its translation must contain. To cover a new rule, add a row to
// the list below; the test body stays as it is.
struct RuleCase {
    // Used as the test's own name through the generator at the end of the list, so it must be
    // unique there and made of letters, digits and underscores, which is what GoogleTest accepts.
    const char *name;
    // Names are resolved for real, so the tables and columns used here must exist in the test
    // catalogue. Otherwise the row fails with an ORA-00942 or ORA-00904 error before a fragment is
    // looked for.
    const char *oracle;
    std::vector<const char *> expected; // fragments of the SQLite text, in order
};

// Many rows exist because the two databases disagree without raising an error. SQLite's || gives
// NULL when one side is NULL, while Oracle skips it, hence r20_concat. 7 / 2 is 3 in SQLite and
// 3.5 in Oracle, hence r20_div. SQLite sorts NULL as the smallest value and Oracle as the largest,
// so the translator writes NULLS LAST for ascending keys and NULLS FIRST for descending ones
// unless the query states its own choice. DECODE matches NULL with NULL, so its comparisons use IS
// and not =.
class SqlRules : public testing::TestWithParam<RuleCase> {};

TEST_P(SqlRules, Emits)
{
    const RuleCase &c = GetParam();
    // Declared outside the try block because the fragment search below needs it after the block
    // has ended.
    QString sql;
    try {
        // Decoded as UTF-8 because some rows contain accented names, such as the quoted result
        // column in order_by_quoted_result_column.
        sql = sqlOf(QString::fromUtf8(c.oracle));
    } catch (const Error &e) {
        // FAIL also returns from the test, so an untranslated row is reported once with the
        // translator's message and not again as a missing fragment.
        FAIL() << c.name << ": " << e.message().toStdString();
    }
    // Where the next search begins. It only moves forward, which is what makes the order of the
    // fragments count.
    qsizetype from = 0;
    for (const char *fragment : c.expected) {
        const qsizetype at = sql.indexOf(QString::fromUtf8(fragment), from);
        // Fatal on purpose: after a miss, at is -1 and the search would start over from 0, so the
        // later fragments would no longer be checked in order.
        ASSERT_GE(at, 0) << c.name << ": missing `" << fragment << "` in\n" << sql.toStdString();
        // Moves one character on, not past the whole fragment. The next fragment must start later
        // but may overlap this one, and a fragment listed twice would need two separate
        // occurrences.
        from = at + 1;
    }
}

// A text literal is converted during translation where possible: against a number '3' becomes 3,
// against a date '01/03/2024' becomes '2024-03-01 00:00:00'. A bind's value isn't known yet, so it
// is wrapped in a call, as in r20_to_number(:1), and '31/02/2024', which is no real day, is left
// to r20_as_date at run time. For outer joins the table without (+) has to come first: outer_chain
// lists LA, R, PD and comes out as PD, R, LA. Terms with (+) move into ON, while plain terms on
// the same table stay in WHERE.
INSTANTIATE_TEST_SUITE_P(
    Text, SqlRules,
    testing::Values(
        RuleCase{"empty_literal_is_null", "SELECT '' X FROM DUAL", {"SELECT NULL AS \"X\""}},
        RuleCase{"dual_alone_drops_from", "SELECT 1 A FROM DUAL", {"SELECT 1 AS \"A\""}},
        RuleCase{"dual_column_keeps_from", "SELECT * FROM DUAL", {"SELECT DUAL.DUMMY AS \"DUMMY\" FROM (SELECT 'X' AS DUMMY) AS DUAL"}},
        RuleCase{"in_subquery_text_read_as_number", "SELECT 1 X FROM VANDO_FIS.PAIS P WHERE P.ID_PAIS IN (SELECT C.CARACTER FROM VANDO.CLAUSULA_IN C)",
                 {"(P.ID_PAIS IN (SELECT r20_to_number(\"view 1\".CARACTER) FROM (SELECT C.CARACTER AS \"CARACTER\""}},
        RuleCase{"dual_with_table", "SELECT P.DESCRICAO FROM DUAL, VANDO_FIS.PAIS P",
                 {"FROM (SELECT 'X' AS DUMMY) AS DUAL, \"VANDO_FIS.PAIS\" AS P"}},
        RuleCase{"concat_skips_nulls", "SELECT 'a' || 5 || NULL || P.ID_PAIS X FROM VANDO_FIS.PAIS P",
                 {"r20_concat('a', 5, NULL, P.ID_PAIS)"}},
        RuleCase{"concat_date_uses_session_format", "SELECT 'D' || T.DATA_PROGRAMACAO X FROM VANDO_PCP.TABELA_PCP T",
                 {"r20_concat('D', r20_to_char_date(T.DATA_PROGRAMACAO))"}},
        RuleCase{"division_is_real_and_checked", "SELECT 7 / 2 X FROM DUAL", {"r20_div(7, 2)"}},
        RuleCase{"arithmetic_converts_text", "SELECT '3' + 4 X FROM DUAL", {"(3 + 4)"}},
        RuleCase{"decode_null_matches_null", "SELECT DECODE(P.DESCRICAO, NULL, '-', P.DESCRICAO) X FROM VANDO_FIS.PAIS P",
                 {"CASE WHEN P.DESCRICAO IS NULL THEN '-' ELSE P.DESCRICAO END"}},
        RuleCase{"decode_empty_string_is_null", "SELECT DECODE(P.DESCRICAO, '', 'a', 'b') X FROM VANDO_FIS.PAIS P",
                 {"WHEN P.DESCRICAO IS NULL THEN 'a' ELSE 'b'"}},
        RuleCase{"decode_casts_to_first_search_type", "SELECT DECODE(:v, 0, 1, 2) X FROM DUAL",
                 {"CASE WHEN r20_to_number(:V) IS 0 THEN 1 ELSE 2 END"}},
        RuleCase{"decode_text_search_converts_number", "SELECT DECODE(P.ID_PAIS, '5', 'y') X FROM VANDO_FIS.PAIS P",
                 {"WHEN r20_to_char(P.ID_PAIS) IS '5' THEN 'y'"}},
        RuleCase{"decode_result_takes_first_result_type", "SELECT DECODE(P.ID_PAIS, 1, 10, '20') X FROM VANDO_FIS.PAIS P",
                 {"THEN 10 ELSE 20 END"}},
        RuleCase{"nvl_is_coalesce", "SELECT NVL(P.DESCRICAO, 'MI') X FROM VANDO_FIS.PAIS P", {"coalesce(P.DESCRICAO, 'MI')"}},
        RuleCase{"nvl_converts_second_to_first_type", "SELECT NVL(P.ID_PAIS, '0') X FROM VANDO_FIS.PAIS P",
                 {"coalesce(P.ID_PAIS, 0)"}},
        RuleCase{"trunc_date", "SELECT TRUNC(PD.DATA_MOVIMENTO) X FROM VANDO_PEC.PESAGEM_DESOSSA PD",
                 {"r20_trunc_date(PD.DATA_MOVIMENTO)"}},
        RuleCase{"trunc_number", "SELECT TRUNC(PD.PESO, 1) X FROM VANDO_PEC.PESAGEM_DESOSSA PD", {"r20_trunc(PD.PESO, 1)"}},
        RuleCase{"to_char_number_format", "SELECT to_char(round(PD.PESO,2),'fm90.90') X FROM VANDO_PEC.PESAGEM_DESOSSA PD",
                 {"r20_to_char(r20_round(PD.PESO, 2), 'fm90.90')"}},
        RuleCase{"to_char_date_format", "SELECT to_char(ls.data_lote,'ddmmyy') X FROM VANDO_PCP.LOTE_SEPARACAO LS",
                 {"r20_to_char_date(LS.DATA_LOTE, 'ddmmyy')"}},
        RuleCase{"to_char_number_no_format", "SELECT to_char(LS.SEQUENCIA_LOTE) X FROM VANDO_PCP.LOTE_SEPARACAO LS",
                 {"r20_to_char(LS.SEQUENCIA_LOTE)"}},
        RuleCase{"to_date_literal_folds", "SELECT TO_DATE('15/03/2024', 'dd/mm/yyyy') X FROM DUAL",
                 {"'2024-03-15 00:00:00'"}},
        RuleCase{"to_date_with_time", "SELECT TO_DATE(:d, 'dd/mm/yyyy hh24:mi:ss') X FROM DUAL",
                 {"r20_to_date(r20_to_char(:D), 'dd/mm/yyyy hh24:mi:ss')"}},
        RuleCase{"lpad", "SELECT lpad(ls.sequencia_lote,2,0) X FROM VANDO_PCP.LOTE_SEPARACAO LS",
                 {"r20_lpad(LS.SEQUENCIA_LOTE, 2, 0)"}},
        RuleCase{"to_number", "SELECT to_number(P.DESCRICAO) X FROM VANDO_FIS.PAIS P", {"r20_to_number(P.DESCRICAO)"}},
        RuleCase{"replace", "SELECT replace(P.DESCRICAO, '.', ',') X FROM VANDO_FIS.PAIS P",
                 {"r20_replace(P.DESCRICAO, '.', ',')"}},
        RuleCase{"user_and_sysdate", "SELECT USER U, SYSDATE D FROM DUAL", {"r20_user() AS \"U\"", "r20_sysdate() AS \"D\""}},
        RuleCase{"upper_lower_unicode", "SELECT Upper(P.DESCRICAO) A, Lower(P.DESCRICAO) B FROM VANDO_FIS.PAIS P",
                 {"r20_upper(P.DESCRICAO)", "r20_lower(P.DESCRICAO)"}},
        RuleCase{"like_number_column_as_text", "SELECT 1 X FROM VANDO_FIS.PAIS P WHERE P.ID_PAIS LIKE '1%'",
                 {"(r20_to_char(P.ID_PAIS) LIKE '1%')"}},
        RuleCase{"order_nulls_like_oracle", "SELECT P.ID_PAIS FROM VANDO_FIS.PAIS P ORDER BY P.DESCRICAO, P.ID_PAIS DESC",
                 {"ORDER BY P.DESCRICAO NULLS LAST, P.ID_PAIS DESC NULLS FIRST"}},
        RuleCase{"order_explicit_nulls", "SELECT P.ID_PAIS FROM VANDO_FIS.PAIS P ORDER BY P.DESCRICAO NULLS FIRST, 1 DESC NULLS LAST",
                 {"ORDER BY P.DESCRICAO NULLS FIRST, 1 DESC NULLS LAST"}},
        RuleCase{"order_by_alias", "SELECT P.DESCRICAO nome FROM VANDO_FIS.PAIS P ORDER BY nome",
                 {"ORDER BY \"NOME\" NULLS LAST"}},
        RuleCase{"order_by_quoted_result_column", "SELECT * FROM (SELECT P.DESCRICAO \"Descrição\" FROM VANDO_FIS.PAIS P) ORDER BY \"Descrição\"",
                 {"ORDER BY \"Descrição\" NULLS LAST"}},
        RuleCase{"set_operation_order", "SELECT P.ID_PAIS ID FROM VANDO_FIS.PAIS P UNION SELECT 0 FROM DUAL ORDER BY ID DESC",
                 {" UNION SELECT 0", "ORDER BY \"ID\" DESC NULLS FIRST"}},
        RuleCase{"minus_is_except", "SELECT P.ID_PAIS FROM VANDO_FIS.PAIS P MINUS SELECT 1 FROM DUAL", {" EXCEPT SELECT 1"}},
        RuleCase{"names_upper_and_quoted_kept", "select p.id_pais, p.descricao nome, p.descricao \"Nome\", count(1) from vando_fis.pais p group by p.id_pais, p.descricao",
                 {"P.ID_PAIS AS \"ID_PAIS\"", "AS \"NOME\"", "AS \"Nome\"", "count(1) AS \"COUNT(1)\""}},
        RuleCase{"star_expands_in_written_order", "SELECT * FROM VANDO_FIS.PAIS P, VANDO_PEC.LOTE_ABATE LA",
                 {"P.ID_PAIS AS \"ID_PAIS\", P.DESCRICAO AS \"DESCRICAO\", LA.ID_LOTE_ABATE"}},
        RuleCase{"binds_upper_case", "SELECT 1 X FROM VANDO_FIS.PAIS P WHERE P.DESCRICAO = :nome OR P.DESCRICAO = :NOME",
                 {"(P.DESCRICAO = :NOME) OR (P.DESCRICAO = :NOME)"}},
        RuleCase{"numeric_bind_name", "SELECT P.DESCRICAO FROM VANDO_FIS.PAIS P WHERE P.ID_PAIS = :1",
                 {"P.ID_PAIS = r20_to_number(:1)"}},
        RuleCase{"text_literal_compared_with_date", "SELECT 1 X FROM VANDO_PCP.TABELA_PCP T WHERE T.DATA_PROGRAMACAO between '01/03/2024' and '15/03/2024'",
                 {"BETWEEN '2024-03-01 00:00:00' AND '2024-03-15 00:00:00'"}},
        RuleCase{"bad_text_compared_with_date_fails_at_run_time", "SELECT 1 X FROM VANDO_PCP.TABELA_PCP T WHERE T.DATA_PROGRAMACAO = '31/02/2024'",
                 {"T.DATA_PROGRAMACAO = r20_as_date('31/02/2024')"}},
        RuleCase{"text_literal_compared_with_number", "SELECT 1 X FROM VANDO_PCP.TABELA_PCP T WHERE T.ID_LINHA_PRODUCAO = '3'",
                 {"T.ID_LINHA_PRODUCAO = 3"}},
        RuleCase{"package_call_three_parts", "SELECT VANDO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(1, 2, SYSDATE) X FROM DUAL",
                 {"r20_formata_cod_rastreabilidade(1, 2, r20_sysdate())"}},
        RuleCase{"package_function_without_parentheses", "select VANDO.PKG_VANDO.Get_Empresa EMPRESA from dual",
                 {"SELECT r20_get_empresa() AS \"EMPRESA\""}},
        RuleCase{"package_function_unaliased_name", "select VANDO.PKG_VANDO.Get_Empresa from dual",
                 {"AS \"VANDO.PKG_VANDO.GET_EMPRESA\""}},
        RuleCase{"delete_without_from", "DELETE VANDO.CLAUSULA_IN WHERE CHAVE = :Chave",
                 {"DELETE FROM \"VANDO.CLAUSULA_IN\" WHERE (\"VANDO.CLAUSULA_IN\".CHAVE = r20_to_number(:CHAVE))"}},
        RuleCase{"insert_converts_to_column_types", "INSERT INTO VANDO.CLAUSULA_IN (CHAVE, DATA, CARACTER) VALUES (:C, :D, 5)",
                 {"VALUES (r20_to_number(:C), r20_as_date(:D), '5')"}},
        RuleCase{"update", "UPDATE VANDO.CLAUSULA_IN C SET NUMERO = '7' WHERE C.CHAVE = 1",
                 {"UPDATE \"VANDO.CLAUSULA_IN\" SET NUMERO = 7 WHERE (\"VANDO.CLAUSULA_IN\".CHAVE = 1)"}},
        // Outer joins.
        RuleCase{"outer_marker_on_right", "SELECT 1 X FROM VANDO_PCP.QUARTEIO Q, VANDO_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+)",
                 {"FROM \"VANDO_PCP.LOTE_ENTRADA\" AS LE LEFT JOIN \"VANDO_PCP.QUARTEIO\" AS Q ON (LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA)"}},
        RuleCase{"outer_marker_spaced_and_on_left", "SELECT 1 X FROM VANDO_FIS.EMPRESA E, VANDO_PCP.RECEPCAO_ITEM_RASTREADO RR WHERE E.SIF( + ) = RR.SIF",
                 {"AS RR LEFT JOIN \"VANDO_FIS.EMPRESA\" AS E ON (E.SIF = RR.SIF)"}},
        RuleCase{"outer_chain", "SELECT 1 X FROM VANDO_PEC.LOTE_ABATE LA, VANDO_PEC.REGISTRO_ABATE R, VANDO_PEC.PESAGEM_DESOSSA PD WHERE R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE(+) AND PD.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE(+)",
                 {"FROM \"VANDO_PEC.PESAGEM_DESOSSA\" AS PD LEFT JOIN \"VANDO_PEC.REGISTRO_ABATE\" AS R ON (PD.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) LEFT JOIN \"VANDO_PEC.LOTE_ABATE\" AS LA ON (R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE)"}},
        RuleCase{"outer_several_terms_one_table", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA AND Q.BANDA(+) = L.PROCEDENCIA",
                 {"LEFT JOIN \"VANDO_PCP.QUARTEIO\" AS Q ON (Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) AND (Q.BANDA = L.PROCEDENCIA)"}},
        RuleCase{"outer_to_two_tables", "SELECT 1 X FROM VANDO_PCP.QUARTEIO Q, VANDO_PCP.LOTE_ENTRADA L, VANDO_PEC.PESAGEM_DESOSSA PD WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA AND Q.ID_QUARTEIO(+) = PD.ID_PESAGEM_DESOSSA",
                 {"FROM \"VANDO_PCP.LOTE_ENTRADA\" AS L, \"VANDO_PEC.PESAGEM_DESOSSA\" AS PD LEFT JOIN \"VANDO_PCP.QUARTEIO\" AS Q ON (Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) AND (Q.ID_QUARTEIO = PD.ID_PESAGEM_DESOSSA)"}},
        RuleCase{"outer_and_inner_on_one_table", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA AND NVL(Q.BANDA,1) = 1",
                 {"LEFT JOIN \"VANDO_PCP.QUARTEIO\" AS Q ON (Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) WHERE (coalesce(Q.BANDA, 1) = 1)"}},
        RuleCase{"outer_constant_term_joins_on", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.BANDA(+) = :b AND Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA",
                 {"ON (Q.BANDA = r20_to_number(:B)) AND (Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)"}},
        RuleCase{"outer_constant_term_alone_is_filter", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.BANDA(+) = 1",
                 {"FROM \"VANDO_PCP.LOTE_ENTRADA\" AS L, \"VANDO_PCP.QUARTEIO\" AS Q WHERE (Q.BANDA = 1)"}},
        RuleCase{"outer_inline_view", "SELECT 1 X FROM (SELECT 1 K FROM DUAL) V, VANDO_PCP.QUARTEIO Q WHERE V.K = Q.ID_QUARTEIO(+)",
                 {"AS V LEFT JOIN \"VANDO_PCP.QUARTEIO\" AS Q ON (V.K = Q.ID_QUARTEIO)"}},
        RuleCase{"outer_per_query_block", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L WHERE EXISTS (SELECT 1 FROM VANDO_PCP.QUARTEIO Q, VANDO_PCP.LOTE_ENTRADA L2 WHERE L2.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+) AND L2.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)",
                 {"FROM \"VANDO_PCP.LOTE_ENTRADA\" AS L2 LEFT JOIN \"VANDO_PCP.QUARTEIO\" AS Q ON (L2.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA) WHERE (L2.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)"}},
        // One alias for two tables: each column goes to the table that has it.
        RuleCase{"alias_names_two_tables", "SELECT PR.DESCRICAO, PR.UTILIZA_DESCLASSIFICACAO_BANDA FROM VANDO_PCP.PROCEDENCIA PR, VANDO_PEC.PARAMETROS PR",
                 {"PR.DESCRICAO AS \"DESCRICAO\"", "\"PR 1\".UTILIZA_DESCLASSIFICACAO_BANDA", "AS PR, \"VANDO_PEC.PARAMETROS\" AS \"PR 1\""}},
        RuleCase{"correlated_reference", "SELECT 1 X FROM VANDO_PCP.TABELA_PCP TP WHERE NOT EXISTS (SELECT 1 from vando.clausula_in where chave = 4 and numero = tp.id_tabela_pcp)",
                 {"(CLAUSULA_IN.NUMERO = TP.ID_TABELA_PCP)"}},
        // Grouping keys: numbers first where UNION sorts the groups again anyway,
        // as written where their order shows (UNION ALL, a lone block, an inline view).
        RuleCase{"union_groups_numbers_first",
                 "SELECT P.DESCRICAO, P.ID_PAIS, COUNT(1) N FROM VANDO_FIS.PAIS P GROUP BY P.DESCRICAO, P.ID_PAIS "
                 "UNION SELECT P.DESCRICAO, P.ID_PAIS, 0 N FROM VANDO_FIS.PAIS P GROUP BY P.DESCRICAO, P.ID_PAIS",
                 {"GROUP BY P.ID_PAIS, P.DESCRICAO UNION", "GROUP BY \"P 1\".ID_PAIS, \"P 1\".DESCRICAO"}},
        RuleCase{"union_all_groups_as_written",
                 "SELECT P.DESCRICAO, P.ID_PAIS, COUNT(1) N FROM VANDO_FIS.PAIS P GROUP BY P.DESCRICAO, P.ID_PAIS "
                 "UNION ALL SELECT P.DESCRICAO, P.ID_PAIS, 0 N FROM VANDO_FIS.PAIS P GROUP BY P.DESCRICAO, P.ID_PAIS",
                 {"GROUP BY P.DESCRICAO, P.ID_PAIS UNION ALL", "GROUP BY \"P 1\".DESCRICAO, \"P 1\".ID_PAIS"}},
        RuleCase{"union_inner_view_groups_as_written",
                 "SELECT V.D FROM (SELECT P.DESCRICAO D, P.ID_PAIS I FROM VANDO_FIS.PAIS P WHERE P.ID_PAIS > :N GROUP BY P.DESCRICAO, P.ID_PAIS) V "
                 "UNION SELECT P.DESCRICAO FROM VANDO_FIS.PAIS P",
                 {"GROUP BY P.DESCRICAO, P.ID_PAIS"}}),
    [](const testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.name); });

// One statement that must be refused. The code field selects which of the two exception types is
// expected: Oracle-style errors such as ORA-00904 are DbError, while syntax faults and unsupported
// constructs are SqlTranslateError. In the list below, rows without a code give a position and
// rows with a code give -1, because the DbError branch doesn't look at it.
struct RejectCase {
    const char *name;
    const char *oracle;
    const char *code;     // DbError code, or nullptr for SqlTranslateError
    const char *fragment; // in the message
    // A zero-based character offset into the Oracle text. 0 is a real expectation, used by
    // two_roles, which is why skipping needs a negative value.
    int position;         // SqlTranslateError position, -1 to skip
};

class SqlRejections : public testing::TestWithParam<RejectCase> {};

// Each catch branch first checks that its exception type was the expected one, so a row can't pass
// by failing in the wrong way with a similar message.
TEST_P(SqlRejections, Throws)
{
    const RejectCase &c = GetParam();
    try {
        tr(QString::fromUtf8(c.oracle));
        // Reached only when translation succeeds, which is itself the failure: accepting such text
        // would mean running something other than what the query says.
        FAIL() << c.name << ": translated";
    } catch (const SqlTranslateError &e) {
        // This compares the pointer with null, not the text. A row that expects an Oracle code but
        // gets a translator error fails here, and the message shows which error came instead.
        EXPECT_EQ(c.code, nullptr) << c.name << ": " << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << c.name << ": " << e.message().toStdString();
        if (c.position >= 0) {
            EXPECT_EQ(e.position(), c.position) << c.name;
        }
    } catch (const DbError &e) {
        // Fatal, since without an expected code the comparison on the next line has nothing to
        // compare with.
        ASSERT_NE(c.code, nullptr) << c.name << ": " << e.message().toStdString();
        EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.name;
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << c.name << ": " << e.message().toStdString();
    }
}

// Positions mark where the refused part starts. In unsupported_date_format, 35 is the opening
// quote of the format, although the message names MON inside it. In date_arithmetic, 7 is the
// start of the whole expression and not the minus sign. When something is missing at the end, the
// position equals the text's length: "SELECT 1" has eight characters and reports 8. The two cycle
// rows show that a loop of (+) links is refused whether it runs through two tables or three, as no
// table could then come first in the join.
INSTANTIATE_TEST_SUITE_P(
    Text, SqlRejections,
    testing::Values(
        RejectCase{"outer_under_or", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA OR L.PESO = 1", "ORA-01719", "OR", -1},
        RejectCase{"outer_under_not_or", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE NOT (Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA OR L.PESO = 1)", "ORA-01719", "OR", -1},
        RejectCase{"outer_in_list", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.BANDA(+) IN (1, 2) AND Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA", "ORA-01719", "IN", -1},
        RejectCase{"outer_against_subquery", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA(+) = (SELECT MAX(L2.ID_LOTE_ENTRADA) FROM VANDO_PCP.LOTE_ENTRADA L2)", "ORA-01799", "subconsulta", -1},
        RejectCase{"outer_two_tables_one_term", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA(+)", "ORA-01468", "apenas uma tabela", -1},
        RejectCase{"outer_cycle", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA AND L.ID_LOTE_ENTRADA(+) = Q.ID_QUARTEIO", "ORA-01416", "uma com a outra", -1},
        RejectCase{"outer_cycle_of_three", "SELECT 1 X FROM VANDO_PCP.LOTE_ENTRADA L, VANDO_PCP.QUARTEIO Q, VANDO_PEC.PESAGEM_DESOSSA PD WHERE Q.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA AND PD.ID_LOTE_ENTRADA(+) = Q.ID_LOTE_ENTRADA AND L.ID_LOTE_ENTRADA(+) = PD.ID_LOTE_ENTRADA", "ORA-01416", "uma com a outra", -1},
        RejectCase{"outer_in_select_list", "SELECT Q.BANDA(+) FROM VANDO_PCP.QUARTEIO Q", nullptr, "(+) fora da cláusula WHERE", 7},
        RejectCase{"outer_on_enclosing_query", "SELECT 1 X FROM VANDO_PCP.QUARTEIO Q WHERE EXISTS (SELECT 1 FROM DUAL WHERE Q.BANDA(+) = 1)", nullptr, "consulta externa", 76},
        RejectCase{"ambiguous_alias_column", "SELECT PR.DESCRICAO FROM VANDO_PCP.PROCEDENCIA PR, VANDO_FIS.PAIS PR", "ORA-00918", "PR.DESCRICAO", -1},
        RejectCase{"ambiguous_unqualified_column", "SELECT ID_LOTE_ENTRADA FROM VANDO_PCP.LOTE_ENTRADA, VANDO_PCP.QUARTEIO", "ORA-00918", "ID_LOTE_ENTRADA", -1},
        RejectCase{"view_column_named_twice", "SELECT * FROM (SELECT 1 A, 2 A FROM DUAL)", "ORA-00918", "A", -1},
        RejectCase{"view_column_named_twice_referenced", "SELECT V.A FROM (SELECT 1 A, 2 A FROM DUAL) V", "ORA-00918", "V.A", -1},
        RejectCase{"unknown_column", "SELECT P.NADA FROM VANDO_FIS.PAIS P", "ORA-00904", "P.NADA", -1},
        RejectCase{"unknown_table", "SELECT 1 FROM VANDO_FIS.NADA", "ORA-00942", "VANDO_FIS.NADA", -1},
        RejectCase{"empty_block", "BEGIN END;", nullptr, "Bloco anônimo vazio", 6},
        RejectCase{"unknown_procedure", "BEGIN VANDO.NADA; END;", "PLS-00201", "VANDO.NADA", -1},
        RejectCase{"hierarchical_query", "SELECT 1 X FROM VANDO_FIS.PAIS P CONNECT BY PRIOR P.ID_PAIS = P.ID_PAIS", nullptr, "CONNECT BY", 33},
        RejectCase{"ansi_join", "SELECT 1 X FROM VANDO_FIS.PAIS P LEFT JOIN VANDO_FIS.EMPRESA E ON 1 = 1", nullptr, "junção ANSI", 33},
        RejectCase{"as_before_table_alias", "SELECT 1 X FROM VANDO_FIS.PAIS AS P", nullptr, "AS antes do apelido de uma tabela", 31},
        RejectCase{"unsupported_function", "SELECT INSTR(P.DESCRICAO, 'a') X FROM VANDO_FIS.PAIS P", nullptr, "INSTR", 7},
        RejectCase{"unsupported_date_format", "SELECT TO_CHAR(T.DATA_PROGRAMACAO, 'DD-MONTH-YYYY') X FROM VANDO_PCP.TABELA_PCP T", nullptr, "MON", 35},
        RejectCase{"unsupported_number_format", "SELECT TO_CHAR(1, 'L999') X FROM DUAL", nullptr, "L", 18},
        RejectCase{"date_arithmetic", "SELECT SYSDATE - 1 X FROM DUAL", nullptr, "aritmética de datas", 7},
        RejectCase{"analytic_function", "SELECT COUNT(1) OVER () X FROM DUAL", nullptr, "função analítica", 16},
        RejectCase{"rownum", "SELECT 1 X FROM DUAL WHERE ROWNUM = 1", nullptr, "ROWNUM", 27},
        RejectCase{"semicolon_after_sql", "SELECT 1 X FROM DUAL;", nullptr, "';'", 20},
        RejectCase{"unterminated_string", "SELECT 'abc FROM DUAL", nullptr, "Texto literal não terminado", 7},
        RejectCase{"unterminated_comment", "SELECT 1 /* x FROM DUAL", nullptr, "Comentário não terminado", 9},
        RejectCase{"missing_from", "SELECT 1", nullptr, "Esperado FROM", 8},
        RejectCase{"missing_table", "SELECT 1 X FROM", nullptr, "Esperado um nome de tabela, mas encontrado o fim da instrução", 15},
        RejectCase{"missing_column", "INSERT INTO VANDO_FIS.PAIS (", nullptr, "Esperado um nome de coluna", 28},
        RejectCase{"unknown_table_in_portuguese", "SELECT 1 X FROM VANDO_FIS.NADA", "ORA-00942", "a tabela ou view não existe", -1},
        RejectCase{"two_roles", "SET ROLE A, B IDENTIFIED BY secret123", nullptr, "SET ROLE", 0},
        RejectCase{"union_column_count", "SELECT 1, 2 FROM DUAL UNION SELECT 1 FROM DUAL", "ORA-01789", "número incorreto", -1},
        RejectCase{"date_compared_with_number", "SELECT 1 X FROM VANDO_PCP.TABELA_PCP T WHERE T.DATA_PROGRAMACAO = 5", "ORA-00932", "DATE", -1}),
    [](const testing::TestParamInfo<RejectCase> &info) { return std::string(info.param.name); });

// Each procedure call in a block becomes its own SELECT of a registered function, in the order
// written, because SQLite has no procedural blocks. Whoever runs the translation has to execute
// the whole list in sequence.
TEST(SqlStatements, BlockBecomesOneSelectPerCall)
{
    const Translation t = tr(QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; VANDO.PKG_VANDO.SET_EMPRESA(:empresa); END;"));
    ASSERT_EQ(t.kind, Translation::Kind::Block);
    // Fatal, because elements 0 and 1 are read directly below.
    ASSERT_EQ(t.statements.size(), 2u);
    EXPECT_EQ(t.statements[0].sql, QStringLiteral("SELECT r20_set_nls_parameters()"));
    EXPECT_EQ(t.statements[1].sql, QStringLiteral("SELECT r20_set_empresa(:EMPRESA)"));
    // A bind belongs to the statement that uses it, so :empresa is listed with the second call, in
    // upper case like the name in its SQL.
    EXPECT_EQ(t.statements[1].parameters, QStringList{QStringLiteral("EMPRESA")});
}

// SET ROLE has no SQLite counterpart, so the result carries the role and the password in fields of
// their own and an empty statement list. Callers must look at kind before they reach for a first
// statement.
TEST(SqlStatements, SetRoleKeepsPasswordOutOfMessages)
{
    const Translation t = tr(QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY RWT749216581Y1PCX"));
    EXPECT_EQ(t.kind, Translation::Kind::SetRole);
    EXPECT_EQ(t.role, QStringLiteral("VANDO_USER"));
    EXPECT_EQ(t.password, QStringLiteral("RWT749216581Y1PCX"));
    EXPECT_TRUE(t.statements.empty());
    // What follows IDENTIFIED BY is password text, so a colon inside it doesn't start a bind. If
    // it did, part of the password would turn up as a parameter name.
    EXPECT_TRUE(parameterNames(QStringLiteral("SET ROLE R IDENTIFIED BY a:b")).isEmpty());
    try {
        // Two names before IDENTIFIED make the statement invalid, which forces an error while a
        // password is present in the text. A message that quoted the statement would carry it into
        // logs.
        tr(QStringLiteral("SET ROLE A B IDENTIFIED BY s3cr3t!"));
        FAIL();
    } catch (const SqlTranslateError &e) {
        // Searches for the password without its last punctuation mark, so a message that cut the
        // text off at that mark would still be caught.
        EXPECT_FALSE(e.message().contains(QLatin1String("s3cr3t")));
    }
}

TEST(SqlStatements, ParameterNamesFromTheLexer)
{
    // Three of the colons are real binds. Those inside the string, the quoted name and the two
    // comments are skipped, and :A repeats :a, so it adds nothing. The line break matters, since
    // it ends the -- comment; without it the rest of the text would be comment too. Names come
    // back in order of first appearance.
    EXPECT_EQ(parameterNames(QStringLiteral("select :a, ':b', \":c\" /* :d */ -- :e\n, :A, :id_linha_producao, :1 from dual")),
              (QStringList{QStringLiteral("A"), QStringLiteral("ID_LINHA_PRODUCAO"), QStringLiteral("1")}));
}

// The number of entries is checked after each kind of request: a query is kept, while a role
// change and a failed translation leave the count as it was.
TEST(SqlStatements, CacheKeepsTranslationsButNotRoles)
{
    TranslationCache cache(catalogue());
    const auto a = cache.translate(QStringLiteral("SELECT 1 X FROM DUAL"));
    const auto b = cache.translate(QStringLiteral("SELECT 1 X FROM DUAL"));
    // Compares addresses, not contents: the second request must hand back the stored object and
    // not an equal copy made by translating again.
    EXPECT_EQ(a.get(), b.get());
    cache.translate(QStringLiteral("SET ROLE R IDENTIFIED BY p"));
    // Still one entry after SET ROLE. Its translation holds a password, which would otherwise stay
    // in memory for as long as the cache does.
    EXPECT_EQ(cache.size(), 1u);
    // The failure has to reach the caller and leave no half-made entry behind, which the size
    // check after it confirms.
    EXPECT_THROW(cache.translate(QStringLiteral("SELECT")), SqlTranslateError);
    EXPECT_EQ(cache.size(), 1u);
}

// Because the mark arrives as three separate tokens, "(+)" and "( + )" look the same to whatever
// reads them, and spaces inside the mark need no special handling.
TEST(SqlLexer, OuterJoinMarkIsThreeTokens)
{
    // One input covers several lexer rules: unquoted names are folded to upper case, quoted ones
    // keep theirs, a doubled quote inside a string or quoted name becomes a single one, and
    // numbers keep their written form.
    const auto tokens = tokenize(QStringLiteral("a.b ( + ) = 'it''s' || \"Quoted \"\"x\"\"\" 1.5e3 .5"));
    QStringList texts;
    for (const Token &t : tokens)
        texts << t.text;
    // The run of four bars is the || operator between two separators. The bar at the end comes
    // from a last token with empty text, which marks the end of the input.
    EXPECT_EQ(texts.join(QLatin1Char('|')), QStringLiteral("A|.|B|(|+|)|=|it's||||Quoted \"x\"|1.5e3|.5|"));
    // The token's text has lost its quotes, so the kind is what still tells the string it's from a
    // name.
    EXPECT_EQ(tokens[7].kind, Token::Kind::String);
    // The offset of the opening quote in the original text, not of the first letter inside it.
    // Errors point at tokens through this value.
    EXPECT_EQ(tokens[7].position, 12);
}

// The lexer, the parser and the translator word the place of a fault alike:
// the offset, then the line and column it stands on.
TEST(SqlErrors, EveryStageNamesLineAndColumn)
{
    const struct {
        const char *name;
        const char *oracle;
        const char *message;
        int position;
    } cases[] = {
        {"lexer", "SELECT 1\nFROM DUAL\nWHERE 'x = 1", "Texto literal não terminado na posição 25 (linha 3, coluna 7)", 25},
        {"parser", "SELECT 1\nFROM DUAL WHERE\n", "Esperado uma expressão, mas encontrado o fim da instrução na posição 25 (linha 3, coluna 1)", 25},
        {"translator", "SELECT\n  -SYSDATE X FROM DUAL", "Construção não suportada: sinal aplicado a uma data na posição 9 (linha 2, coluna 3)", 9},
        {"set_role", "SET ROLE", "Construção não suportada: SET ROLE deve nomear um papel, opcionalmente IDENTIFIED BY uma senha na posição 0 (linha 1, coluna 1)", 0},
    };
    for (const auto &c : cases) {
        try {
            tr(QString::fromUtf8(c.oracle));
            // Non-fatal, unlike FAIL, so the other stages are still checked when one of them
            // accepts its text.
            ADD_FAILURE() << c.name << ": translated";
        } catch (const SqlTranslateError &e) {
            // Compares the complete message, where SqlRejections looks for a fragment, so the
            // wording of the place is fixed as well. Changing that wording in one stage alone
            // fails this test.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(e.position(), c.position) << c.name;
        }
    }
}
