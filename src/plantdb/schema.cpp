/*
 * Builds the DDL of the embedded plant database from static tables of columns, keys and indexes,
 * and runs it on a SQLite connection. Each entry of kPlantTables joins a column list with its key
 * and index notation; createSchema walks the entries in order, turns them into CREATE TABLE and
 * CREATE INDEX text, adds the bookkeeping tables and a version row, and executes it all as one
 * transaction. Every reference to a plant table goes through tableName, so the definitions,
 * foreign keys and indexes agree on one quoted SCHEMA.TABLE name. The same entries feed tables(),
 * which therefore lists the tables in creation order. updateStatistics is a separate step, useful
 * only once the tables hold rows.
 */
#include "plantdb/schema.h"

#include "db/sqlite/sqlite_database.h"

#include <QRegularExpression>

namespace r20::plantdb {

namespace {

// Identifiers 10 digits, weights 12,3, flags 1 digit; texts sized as the plant's forms show them.
#define ID "NUMBER(10)"
// These macros are plain string literals that reach the DDL unchanged. SQLite reads a declared
// type only as an affinity, NUMERIC for NUMBER(10) and TEXT for VARCHAR2(60), so digits and
// lengths are not enforced on insert. They are undefined after the last column list, because a
// macro as short as ID would rewrite any later code using that word.
#define FLAG "NUMBER(1)"
// Twelve digits in all, three of them decimals: up to 999999999.999.
#define WEIGHT "NUMBER(12,3)"
// Shared by all SIF columns, including CODIGO_SIF of LOTE_ENTRADA. None of them is a foreign key,
// and the index on EMPRESA.SIF is not unique, so the database itself ties no row to a company by
// this number.
#define SIF_T "NUMBER(6)"

// ---- VANDO_FIS
constexpr ColumnDef kEmpresa[] = {{"CODIGO_EMPRESA", ID}, {"NOME", "VARCHAR2(60)"}, {"SIF", SIF_T},
                                  {"CIDADE", "VARCHAR2(60)"}, {"UF", "VARCHAR2(2)"}, {"LOGOTIPO", "BLOB"}};
// NUMBER(5) is repeated in ORDEM_VENDA.PAIS_DESTINO, which references this key; change both
// together.
constexpr ColumnDef kPais[] = {{"ID_PAIS", "NUMBER(5)"}, {"DESCRICAO", "VARCHAR2(60)"}};

// ---- VANDO_MAT
constexpr ColumnDef kMaterial[] = {{"CODIGO_MATERIAL", ID}, {"DESCRICAO", "VARCHAR2(60)"}};

// ---- VANDO_VEN
constexpr ColumnDef kTipoConservacao[] = {{"ID_TIPO_CONSERVACAO", ID}, {"DESCRICAO", "VARCHAR2(40)"}};
// Two numbers identify a product: SEQUENCIAL_PRODUTO is the primary key that other tables
// reference, while CODIGO_PRODUTO is only kept unique by an index. A join on the wrong one still
// runs but matches other products.
constexpr ColumnDef kProduto[] = {{"SEQUENCIAL_PRODUTO", ID},  {"CODIGO_PRODUTO", ID},
                                  {"DESCRICAO", "VARCHAR2(60)"}, {"ID_TIPO_CONSERVACAO", ID},
                                  {"ID_GRUPO", ID},              {"CODIGO_MATERIAL", ID}};
constexpr ColumnDef kOrdemVenda[] = {{"ID_ORDEM_VENDA", ID}, {"ID_DESTINO_ABATE", ID}, {"PAIS_DESTINO", "NUMBER(5)"}};
constexpr ColumnDef kRecepcaoProduto[] = {{"ID_RECEPCAO_PRODUTO", ID}, {"ID_DESTINO_ABATE", ID}};
// Declared with its schema here, yet created after RECEPCAO_ITEM_RASTREADO of VANDO_PCP, which it
// references. The order of these arrays has no effect; only the order in kPlantTables counts.
constexpr ColumnDef kItemRecepcaoProduto[] = {{"ID_ITEM_RECEPCAO_PRODUTO", ID},
                                              {"ID_RECEPCAO_PRODUTO", ID},
                                              {"ID_RECEPCAO_ITEM_RASTREADO", ID},
                                              {"SIF", SIF_T}};

// ---- VANDO_PEC
constexpr ColumnDef kParametros[] = {
    {"CODIGO_EMPRESA", ID}, {"DATA_EMISSAO_RELATORIO", FLAG}, {"UTILIZA_DESCLASSIFICACAO_BANDA", FLAG}};
// Referenced under several column names: ID_DESTINO_ABATE in sales orders, receptions and
// slaughter lots, PROCEDENCIA_FINAL and PROCEDENCIA_FINAL_B in slaughter records, and PROCEDENCIA
// in entry lots.
constexpr ColumnDef kDestinoAbate[] = {{"ID_DESTINO_ABATE", ID},
                                       {"SIGLA", "VARCHAR2(10)"},
                                       {"DESCRICAO", "VARCHAR2(60)"},
                                       {"ATIVO", FLAG},
                                       {"TIPO_DESTINO", "VARCHAR2(1)"},
                                       {"PRIORIDADE", "NUMBER(3)"},
                                       {"CLASSIFICADO_ABATE", FLAG},
                                       {"CLASSIFICACAO_RASTREABILIDADE", "VARCHAR2(20)"}};
constexpr ColumnDef kLoteAbate[] = {{"ID_LOTE_ABATE", ID}, {"ID_DESTINO_ABATE", ID}};
// Both PROCEDENCIA_FINAL columns point to DESTINO_ABATE, not to the PROCEDENCIA table, despite
// their names.
constexpr ColumnDef kRegistroAbate[] = {{"ID_REGISTRO_ABATE", ID}, {"ID_LOTE_ABATE", ID},
                                        {"SEQUENCIA_ABATE", "NUMBER(6)"}, {"DATA_ABATE", "DATE"},
                                        {"PROCEDENCIA_FINAL", ID},  {"PROCEDENCIA_FINAL_B", ID}};
constexpr ColumnDef kHistoricoAberturaCamara[] = {{"ID_HISTORICO_ABERTURA_CAMARA", ID}, {"MATURACAO", FLAG}};
// BANDA has the same one-digit type as in QUARTEIO. The index on ID_REGISTRO_ABATE, BANDA finds
// the items of one record and side, but it is not unique, so several openings may list the same
// pair.
constexpr ColumnDef kHistoricoAberturaCamaraItem[] = {{"ID_HISTORICO_ABERTURA_CAMARA_ITEM", ID},
                                                      {"ID_HISTORICO_ABERTURA_CAMARA", ID},
                                                      {"ID_REGISTRO_ABATE", ID},
                                                      {"BANDA", FLAG}};
// Joins the production order, entry lot, slaughter record and product, so it is created last,
// after all four parents.
constexpr ColumnDef kPesagemDesossa[] = {{"ID_PESAGEM_DESOSSA", ID}, {"ID_ORDEM_PRODUCAO", ID},
                                         {"ID_LOTE_ENTRADA", ID},    {"ID_REGISTRO_ABATE", ID},
                                         {"SEQUENCIAL_PRODUTO", ID}, {"PESO", WEIGHT},
                                         {"DATA_MOVIMENTO", "DATE"}};

// ---- VANDO_PCP
constexpr ColumnDef kLinhaProducao[] = {{"ID_LINHA_PRODUCAO", ID},     {"DESCRICAO", "VARCHAR2(60)"},
                                        {"ATIVA", FLAG},               {"CODIGO_EMPRESA", ID},
                                        {"SIF", SIF_T},                {"LOCAL_PRODUCAO", "VARCHAR2(60)"},
                                        {"TIPO_PROCESSO", "VARCHAR2(1)"}};
constexpr ColumnDef kFamilia[] = {
    {"ID_FAMILIA", ID}, {"DESCRICAO", "VARCHAR2(60)"}, {"REFERENCIA_RASTREABILIDADE", FLAG}};
constexpr ColumnDef kGrupo[] = {{"ID_GRUPO", ID}, {"DESCRICAO", "VARCHAR2(60)"}, {"ID_FAMILIA", ID}};
// A pure link table: both columns form the primary key, so a pair can occur only once. The key
// serves lookups by family, and a separate index serves those by material.
constexpr ColumnDef kFamiliaMateriaPrima[] = {{"ID_FAMILIA", ID}, {"CODIGO_MATERIAL", ID}};
// Same shape as the family link, but it points to a product by SEQUENCIAL_PRODUTO instead of to a
// material.
constexpr ColumnDef kGrupoMateriaPrima[] = {{"ID_GRUPO", ID}, {"SEQUENCIAL_PRODUTO", ID}};
constexpr ColumnDef kProcedencia[] = {{"ID_PROCEDENCIA", ID}, {"DESCRICAO", "VARCHAR2(60)"}};
constexpr ColumnDef kTabelaPcp[] = {{"ID_TABELA_PCP", ID},         {"DESCRICAO", "VARCHAR2(60)"},
                                    {"ORIGEM", "VARCHAR2(1)"},     {"DATA_PROGRAMACAO", "DATE"},
                                    {"ID_LINHA_PRODUCAO", ID},     {"ID_FAMILIA", ID}};
constexpr ColumnDef kItemTabelaPcp[] = {{"ID_ITEM_TABELA_PCP", ID}, {"ID_TABELA_PCP", ID},
                                        {"SEQUENCIAL_PRODUTO", ID}, {"ID_ORDEM_VENDA", ID},
                                        {"CODIGO_EMPRESA", ID},     {"RASTREABILIDADE", "VARCHAR2(30)"},
                                        {"DATA_ABATE", "DATE"},     {"DATA_PRODUCAO", "DATE"}};
// ID_PROCEDENCIA does reference the PROCEDENCIA table, unlike PROCEDENCIA in LOTE_ENTRADA.
constexpr ColumnDef kOrdemProducao[] = {{"ID_ORDEM_PRODUCAO", ID}, {"ID_TABELA_PCP", ID},
                                        {"ID_PROCEDENCIA", ID},    {"NUMERO_CERTIFICADO", "VARCHAR2(20)"},
                                        {"SIF", SIF_T},            {"DATA", "DATE"}};
constexpr ColumnDef kRecepcaoItemRastreado[] = {{"ID_RECEPCAO_ITEM_RASTREADO", ID},
                                                {"ID_RECEPCAO_PRODUTO", ID},
                                                {"SIF", SIF_T},
                                                {"MATURACAO_SANITARIA", FLAG}};
// Columns outside the primary key accept NULL, and SQLite does not check a foreign key whose
// column is NULL, so a lot can exist without a reception item. ID_ITEM_LOTE_DEVOLUCAO has no
// foreign key at all: any number is accepted there. QUANTIDADE spells out its type because it is
// not a weight, though the format is the same.
constexpr ColumnDef kLoteEntrada[] = {{"ID_LOTE_ENTRADA", ID},
                                      {"ID_TABELA_PCP", ID},
                                      {"ID_ITEM_TABELA_PCP", ID},
                                      {"ID_LINHA_PRODUCAO", ID},
                                      {"SEQUENCIAL_PRODUTO", ID},
                                      {"DATA_PRODUCAO", "DATE"},
                                      {"DATA_ABATE", "DATE"},
                                      {"QUANTIDADE", "NUMBER(12,3)"},
                                      {"PESO", WEIGHT},
                                      {"ESPECIE_MOVIMENTO", "VARCHAR2(3)"},
                                      {"ID_ITEM_LOTE_DEVOLUCAO", ID},
                                      {"ID_ITEM_RECEPCAO_PRODUTO", ID},
                                      {"CODIGO_SIF", SIF_T},
                                      {"PROCEDENCIA", ID}};
constexpr ColumnDef kQuarteio[] = {{"ID_QUARTEIO", ID}, {"ID_LOTE_ENTRADA", ID}, {"BANDA", FLAG}};
constexpr ColumnDef kLoteSeparacao[] = {{"ID_LOTE_SEPARACAO", ID}, {"DATA_LOTE", "DATE"}, {"SEQUENCIA_LOTE", "NUMBER(3)"}};
constexpr ColumnDef kPreEtiqueta[] = {{"ID_PRE_ETIQUETA", ID}, {"ID_LOTE_SEPARACAO", ID}};
// Connects an entry lot to a pre-label, and through PRE_ETIQUETA to its separation lot. Neither
// the pair nor either column is unique, so a join through this table can multiply rows.
constexpr ColumnDef kProducaoAutomatica[] = {{"ID_PRODUCAO_AUTOMATICA", ID}, {"ID_PRE_ETIQUETA", ID}, {"ID_LOTE_ENTRADA", ID}};

#undef ID
#undef FLAG
#undef WEIGHT
#undef SIF_T

// Keys and indexes, with {SCHEMA.TABLE} standing for the quoted table name.
struct TableExtra {
    // Column names separated by a comma and one space, as createTableSql splits on exactly that.
    // Without the space, "A,B" would be taken as one name, match no column, and leave both key
    // columns without NOT NULL.
    const char *primaryKey;
    // The arrow needs one space on each side, since the parser skips exactly four characters. The
    // target must be a primary key or unique column of its parent, otherwise SQLite reports a
    // foreign key mismatch once rows are written. The list does not own its strings' array; that
    // lives as long as kPlantTables itself.
    std::initializer_list<const char *> foreignKeys; // "COLUMN -> {SCHEMA.TABLE}(COLUMN)"
    // A final "!" makes the index unique. SQLite keeps index names in one namespace for the whole
    // database, so a name may not be reused on another table; that is why each carries its table's
    // name.
    std::initializer_list<const char *> indexes;     // "NAME: COLUMN, COLUMN"
};

// Splits what callers see from what only the DDL needs: tables() hands out def, while extra stays
// within this file.
struct PlantTable {
    TableDef def;
    TableExtra extra;
};

// Creation order respects the foreign keys. Indexes serve the report's joins
// (lots and weighings by order, item and lot) so that no per-order query scans them.
const PlantTable kPlantTables[] = {
    {{"VANDO_FIS", "EMPRESA", kEmpresa}, {"CODIGO_EMPRESA", {}, {"IX_EMPRESA_SIF: SIF"}}},
    {{"VANDO_FIS", "PAIS", kPais}, {"ID_PAIS", {}, {}}},
    {{"VANDO_MAT", "MATERIAL", kMaterial}, {"CODIGO_MATERIAL", {}, {}}},
    {{"VANDO_PEC", "PARAMETROS", kParametros},
     {"CODIGO_EMPRESA", {"CODIGO_EMPRESA -> {VANDO_FIS.EMPRESA}(CODIGO_EMPRESA)"}, {}}},
    {{"VANDO_PEC", "DESTINO_ABATE", kDestinoAbate}, {"ID_DESTINO_ABATE", {}, {"IX_DESTINO_ABATE_SIGLA: SIGLA"}}},
    {{"VANDO_PCP", "FAMILIA", kFamilia}, {"ID_FAMILIA", {}, {}}},
    {{"VANDO_PCP", "GRUPO", kGrupo},
     {"ID_GRUPO", {"ID_FAMILIA -> {VANDO_PCP.FAMILIA}(ID_FAMILIA)"}, {"IX_GRUPO_FAMILIA: ID_FAMILIA"}}},
    {{"VANDO_VEN", "TIPO_CONSERVACAO", kTipoConservacao}, {"ID_TIPO_CONSERVACAO", {}, {}}},
    {{"VANDO_VEN", "PRODUTO", kProduto},
     {"SEQUENCIAL_PRODUTO",
      {"ID_TIPO_CONSERVACAO -> {VANDO_VEN.TIPO_CONSERVACAO}(ID_TIPO_CONSERVACAO)",
       "ID_GRUPO -> {VANDO_PCP.GRUPO}(ID_GRUPO)", "CODIGO_MATERIAL -> {VANDO_MAT.MATERIAL}(CODIGO_MATERIAL)"},
      {"UX_PRODUTO_CODIGO: CODIGO_PRODUTO!", "IX_PRODUTO_GRUPO: ID_GRUPO", "IX_PRODUTO_MATERIAL: CODIGO_MATERIAL"}}},
    {{"VANDO_PCP", "FAMILIA_MATERIA_PRIMA", kFamiliaMateriaPrima},
     {"ID_FAMILIA, CODIGO_MATERIAL",
      {"ID_FAMILIA -> {VANDO_PCP.FAMILIA}(ID_FAMILIA)", "CODIGO_MATERIAL -> {VANDO_MAT.MATERIAL}(CODIGO_MATERIAL)"},
      {"IX_FAMILIA_MP_MATERIAL: CODIGO_MATERIAL"}}},
    {{"VANDO_PCP", "GRUPO_MATERIA_PRIMA", kGrupoMateriaPrima},
     {"ID_GRUPO, SEQUENCIAL_PRODUTO",
      {"ID_GRUPO -> {VANDO_PCP.GRUPO}(ID_GRUPO)", "SEQUENCIAL_PRODUTO -> {VANDO_VEN.PRODUTO}(SEQUENCIAL_PRODUTO)"},
      {"IX_GRUPO_MP_PRODUTO: SEQUENCIAL_PRODUTO"}}},
    {{"VANDO_VEN", "ORDEM_VENDA", kOrdemVenda},
     {"ID_ORDEM_VENDA",
      {"ID_DESTINO_ABATE -> {VANDO_PEC.DESTINO_ABATE}(ID_DESTINO_ABATE)", "PAIS_DESTINO -> {VANDO_FIS.PAIS}(ID_PAIS)"},
      {}}},
    {{"VANDO_VEN", "RECEPCAO_PRODUTO", kRecepcaoProduto},
     {"ID_RECEPCAO_PRODUTO", {"ID_DESTINO_ABATE -> {VANDO_PEC.DESTINO_ABATE}(ID_DESTINO_ABATE)"},
      {"IX_RECEPCAO_PRODUTO_DESTINO: ID_DESTINO_ABATE"}}},
    {{"VANDO_PCP", "RECEPCAO_ITEM_RASTREADO", kRecepcaoItemRastreado},
     {"ID_RECEPCAO_ITEM_RASTREADO",
      {"ID_RECEPCAO_PRODUTO -> {VANDO_VEN.RECEPCAO_PRODUTO}(ID_RECEPCAO_PRODUTO)"},
      {"IX_RECEPCAO_ITEM_RASTREADO_REC: ID_RECEPCAO_PRODUTO"}}},
    {{"VANDO_VEN", "ITEM_RECEPCAO_PRODUTO", kItemRecepcaoProduto},
     {"ID_ITEM_RECEPCAO_PRODUTO",
      {"ID_RECEPCAO_PRODUTO -> {VANDO_VEN.RECEPCAO_PRODUTO}(ID_RECEPCAO_PRODUTO)",
       "ID_RECEPCAO_ITEM_RASTREADO -> {VANDO_PCP.RECEPCAO_ITEM_RASTREADO}(ID_RECEPCAO_ITEM_RASTREADO)"},
      {"IX_ITEM_RECEPCAO_RASTREADO: ID_RECEPCAO_ITEM_RASTREADO"}}},
    {{"VANDO_PEC", "LOTE_ABATE", kLoteAbate},
     {"ID_LOTE_ABATE", {"ID_DESTINO_ABATE -> {VANDO_PEC.DESTINO_ABATE}(ID_DESTINO_ABATE)"}, {}}},
    {{"VANDO_PEC", "REGISTRO_ABATE", kRegistroAbate},
     {"ID_REGISTRO_ABATE",
      {"ID_LOTE_ABATE -> {VANDO_PEC.LOTE_ABATE}(ID_LOTE_ABATE)",
       "PROCEDENCIA_FINAL -> {VANDO_PEC.DESTINO_ABATE}(ID_DESTINO_ABATE)",
       "PROCEDENCIA_FINAL_B -> {VANDO_PEC.DESTINO_ABATE}(ID_DESTINO_ABATE)"},
      {"IX_REGISTRO_ABATE_LOTE: ID_LOTE_ABATE", "IX_REGISTRO_ABATE_DATA: DATA_ABATE"}}},
    {{"VANDO_PEC", "HISTORICO_ABERTURA_CAMARA", kHistoricoAberturaCamara}, {"ID_HISTORICO_ABERTURA_CAMARA", {}, {}}},
    {{"VANDO_PEC", "HISTORICO_ABERTURA_CAMARA_ITEM", kHistoricoAberturaCamaraItem},
     {"ID_HISTORICO_ABERTURA_CAMARA_ITEM",
      {"ID_HISTORICO_ABERTURA_CAMARA -> {VANDO_PEC.HISTORICO_ABERTURA_CAMARA}(ID_HISTORICO_ABERTURA_CAMARA)",
       "ID_REGISTRO_ABATE -> {VANDO_PEC.REGISTRO_ABATE}(ID_REGISTRO_ABATE)"},
      {"IX_HIST_CAMARA_ITEM_REGISTRO: ID_REGISTRO_ABATE, BANDA",
       "IX_HIST_CAMARA_ITEM_HIST: ID_HISTORICO_ABERTURA_CAMARA"}}},
    {{"VANDO_PCP", "LINHA_PRODUCAO", kLinhaProducao},
     {"ID_LINHA_PRODUCAO", {"CODIGO_EMPRESA -> {VANDO_FIS.EMPRESA}(CODIGO_EMPRESA)"},
      {"IX_LINHA_PRODUCAO_EMPRESA: CODIGO_EMPRESA"}}},
    {{"VANDO_PCP", "PROCEDENCIA", kProcedencia}, {"ID_PROCEDENCIA", {}, {}}},
    {{"VANDO_PCP", "TABELA_PCP", kTabelaPcp},
     {"ID_TABELA_PCP",
      {"ID_LINHA_PRODUCAO -> {VANDO_PCP.LINHA_PRODUCAO}(ID_LINHA_PRODUCAO)",
       "ID_FAMILIA -> {VANDO_PCP.FAMILIA}(ID_FAMILIA)"},
      {"IX_TABELA_PCP_LINHA: ID_LINHA_PRODUCAO, DATA_PROGRAMACAO", "IX_TABELA_PCP_PROGRAMACAO: DATA_PROGRAMACAO"}}},
    {{"VANDO_PCP", "ITEM_TABELA_PCP", kItemTabelaPcp},
     {"ID_ITEM_TABELA_PCP",
      {"ID_TABELA_PCP -> {VANDO_PCP.TABELA_PCP}(ID_TABELA_PCP)",
       "SEQUENCIAL_PRODUTO -> {VANDO_VEN.PRODUTO}(SEQUENCIAL_PRODUTO)",
       "ID_ORDEM_VENDA -> {VANDO_VEN.ORDEM_VENDA}(ID_ORDEM_VENDA)",
       "CODIGO_EMPRESA -> {VANDO_FIS.EMPRESA}(CODIGO_EMPRESA)"},
      {"IX_ITEM_TABELA_PCP_TABELA: ID_TABELA_PCP", "IX_ITEM_TABELA_PCP_PRODUTO: SEQUENCIAL_PRODUTO",
       "IX_ITEM_TABELA_PCP_VENDA: ID_ORDEM_VENDA"}}},
    {{"VANDO_PCP", "ORDEM_PRODUCAO", kOrdemProducao},
     {"ID_ORDEM_PRODUCAO",
      {"ID_TABELA_PCP -> {VANDO_PCP.TABELA_PCP}(ID_TABELA_PCP)",
       "ID_PROCEDENCIA -> {VANDO_PCP.PROCEDENCIA}(ID_PROCEDENCIA)"},
      {"IX_ORDEM_PRODUCAO_TABELA: ID_TABELA_PCP", "IX_ORDEM_PRODUCAO_DATA: DATA"}}},
    {{"VANDO_PCP", "LOTE_ENTRADA", kLoteEntrada},
     {"ID_LOTE_ENTRADA",
      {"ID_TABELA_PCP -> {VANDO_PCP.TABELA_PCP}(ID_TABELA_PCP)",
       "ID_ITEM_TABELA_PCP -> {VANDO_PCP.ITEM_TABELA_PCP}(ID_ITEM_TABELA_PCP)",
       "ID_LINHA_PRODUCAO -> {VANDO_PCP.LINHA_PRODUCAO}(ID_LINHA_PRODUCAO)",
       "SEQUENCIAL_PRODUTO -> {VANDO_VEN.PRODUTO}(SEQUENCIAL_PRODUTO)",
       "ID_ITEM_RECEPCAO_PRODUTO -> {VANDO_VEN.ITEM_RECEPCAO_PRODUTO}(ID_ITEM_RECEPCAO_PRODUTO)",
       "PROCEDENCIA -> {VANDO_PEC.DESTINO_ABATE}(ID_DESTINO_ABATE)"},
      {"IX_LOTE_ENTRADA_TABELA: ID_TABELA_PCP, DATA_PRODUCAO", "IX_LOTE_ENTRADA_ITEM: ID_ITEM_TABELA_PCP",
       "IX_LOTE_ENTRADA_PRODUCAO: DATA_PRODUCAO, ID_LINHA_PRODUCAO", "IX_LOTE_ENTRADA_ABATE: DATA_ABATE",
       "IX_LOTE_ENTRADA_LINHA: ID_LINHA_PRODUCAO", "IX_LOTE_ENTRADA_PRODUTO: SEQUENCIAL_PRODUTO",
       "IX_LOTE_ENTRADA_RECEPCAO: ID_ITEM_RECEPCAO_PRODUTO"}}},
    {{"VANDO_PCP", "QUARTEIO", kQuarteio},
     {"ID_QUARTEIO", {"ID_LOTE_ENTRADA -> {VANDO_PCP.LOTE_ENTRADA}(ID_LOTE_ENTRADA)"},
      {"IX_QUARTEIO_LOTE: ID_LOTE_ENTRADA"}}},
    {{"VANDO_PCP", "LOTE_SEPARACAO", kLoteSeparacao}, {"ID_LOTE_SEPARACAO", {}, {}}},
    {{"VANDO_PCP", "PRE_ETIQUETA", kPreEtiqueta},
     {"ID_PRE_ETIQUETA", {"ID_LOTE_SEPARACAO -> {VANDO_PCP.LOTE_SEPARACAO}(ID_LOTE_SEPARACAO)"},
      {"IX_PRE_ETIQUETA_SEPARACAO: ID_LOTE_SEPARACAO"}}},
    {{"VANDO_PCP", "PRODUCAO_AUTOMATICA", kProducaoAutomatica},
     {"ID_PRODUCAO_AUTOMATICA",
      {"ID_PRE_ETIQUETA -> {VANDO_PCP.PRE_ETIQUETA}(ID_PRE_ETIQUETA)",
       "ID_LOTE_ENTRADA -> {VANDO_PCP.LOTE_ENTRADA}(ID_LOTE_ENTRADA)"},
      {"IX_PRODUCAO_AUTOMATICA_LOTE: ID_LOTE_ENTRADA", "IX_PRODUCAO_AUTOMATICA_ETIQUETA: ID_PRE_ETIQUETA"}}},
    {{"VANDO_PEC", "PESAGEM_DESOSSA", kPesagemDesossa},
     {"ID_PESAGEM_DESOSSA",
      {"ID_ORDEM_PRODUCAO -> {VANDO_PCP.ORDEM_PRODUCAO}(ID_ORDEM_PRODUCAO)",
       "ID_LOTE_ENTRADA -> {VANDO_PCP.LOTE_ENTRADA}(ID_LOTE_ENTRADA)",
       "ID_REGISTRO_ABATE -> {VANDO_PEC.REGISTRO_ABATE}(ID_REGISTRO_ABATE)",
       "SEQUENCIAL_PRODUTO -> {VANDO_VEN.PRODUTO}(SEQUENCIAL_PRODUTO)"},
      // No index on the weighed product: a handful of quarter products makes it
      // useless, and the planner was drawn to it instead of the order's index.
      {"IX_PESAGEM_DESOSSA_ORDEM: ID_ORDEM_PRODUCAO", "IX_PESAGEM_DESOSSA_LOTE: ID_LOTE_ENTRADA",
       "IX_PESAGEM_DESOSSA_REGISTRO: ID_REGISTRO_ABATE"}}},
};

// Users, roles and their companies: no dot in the names, so the Oracle catalogue never lists them.
constexpr const char *kBookkeeping = R"(
CREATE TABLE R20_PLANT (NAME TEXT PRIMARY KEY, VALUE TEXT);
CREATE TABLE R20_USERS (
    USER_NAME TEXT PRIMARY KEY,
    PASSWORD_HASH TEXT NOT NULL,
    ALL_COMPANIES INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE R20_USER_COMPANIES (
    USER_NAME TEXT NOT NULL REFERENCES R20_USERS (USER_NAME) ON DELETE CASCADE,
    CODIGO_EMPRESA INTEGER NOT NULL,
    PRIMARY KEY (USER_NAME, CODIGO_EMPRESA)
);
CREATE TABLE R20_ROLES (ROLE_NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL);
CREATE TABLE R20_ROLE_GRANTS (
    USER_NAME TEXT NOT NULL REFERENCES R20_USERS (USER_NAME) ON DELETE CASCADE,
    ROLE_NAME TEXT NOT NULL REFERENCES R20_ROLES (ROLE_NAME) ON DELETE CASCADE,
    PRIMARY KEY (USER_NAME, ROLE_NAME)
);
)";

// Replaces each {SCHEMA.TABLE} with the quoted name from tableName; text without a placeholder
// comes back unchanged. For example, {VANDO_FIS.PAIS} becomes "VANDO_FIS.PAIS", quotes included.
QString expand(QString text)
{
    // Compiled once and reused. It accepts only capitals and underscores, so a table name with a
    // digit would stay unexpanded in braces and break the statement.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Z_]+)\\.([A-Z_]+)\\}"));
    QRegularExpressionMatch m;
    // Each pass searches again from the start, because a replacement shifts the offsets. It ends
    // because the inserted name contains no braces and so cannot match again.
    while ((m = placeholder.match(text)).hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), tableName(m.captured(1), m.captured(2)));
    return text;
}

// Produces one CREATE TABLE statement: the columns first, then the primary key, then the foreign
// keys, as SQLite requires table constraints to follow all columns.
QString createTableSql(const PlantTable &table)
{
    // Oracle keys are NOT NULL; SQLite would accept NULL in a non-INTEGER primary key.
    const QStringList keys = QString::fromLatin1(table.extra.primaryKey).split(QStringLiteral(", "));
    // Every clause is collected without its comma; the final join puts commas only between them,
    // since SQLite rejects a trailing one.
    QStringList lines;
    for (const ColumnDef &c : table.def.columns) {
        const QString name = QLatin1String(c.name);
        lines << QStringLiteral("    %1 %2%3").arg(name, QLatin1String(c.type),
                                                   keys.contains(name) ? QStringLiteral(" NOT NULL") : QString());
    }
    lines << QStringLiteral("    PRIMARY KEY (%1)").arg(QLatin1String(table.extra.primaryKey));
    for (const char *fk : table.extra.foreignKeys) {
        const QString text = QString::fromLatin1(fk);
        // For "ID_FAMILIA -> {VANDO_PCP.FAMILIA}(ID_FAMILIA)" the arrow is at 10, the target
        // starts at 14, and its parenthesis is at 19. The result is FOREIGN KEY (ID_FAMILIA)
        // REFERENCES "VANDO_PCP.FAMILIA" (ID_FAMILIA).
        const qsizetype arrow = text.indexOf(QLatin1String(" -> "));
        const QString target = text.mid(arrow + 4);
        const qsizetype paren = target.indexOf(QLatin1Char('('));
        lines << QStringLiteral("    FOREIGN KEY (%1) REFERENCES %2 %3")
                     .arg(text.left(arrow), expand(target.left(paren)), target.mid(paren));
    }
    return QStringLiteral("CREATE TABLE %1 (\n%2\n);\n")
        .arg(tableName(QLatin1String(table.def.schema), QLatin1String(table.def.table)), lines.join(QStringLiteral(",\n")));
}

// Turns "NAME: COLUMNS" into one CREATE INDEX statement. "UX_PRODUTO_CODIGO: CODIGO_PRODUTO!" on
// PRODUTO gives CREATE UNIQUE INDEX UX_PRODUTO_CODIGO ON "VANDO_VEN.PRODUTO" (CODIGO_PRODUTO).
QString createIndexSql(const PlantTable &table, const char *index)
{
    QString text = QString::fromLatin1(index);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    QString columns = text.mid(colon + 1).trimmed();
    // The mark stands after the whole list, so with several columns it is their combination that
    // must be unique. It must be chopped off before the columns enter the SQL, where it would be a
    // syntax error.
    const bool unique = columns.endsWith(QLatin1Char('!'));
    if (unique)
        columns.chop(1);
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4);\n")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), text.left(colon),
             tableName(QLatin1String(table.def.schema), QLatin1String(table.def.table)), columns);
}

// Keeps the order of kPlantTables, on which the creation order promised for TableCounts rests.
std::vector<TableDef> collectTables()
{
    std::vector<TableDef> all;
    for (const PlantTable &s : kPlantTables)
        all.push_back(s.def);
    return all;
}

} // namespace

// VANDO is listed although no table here belongs to it, so this list cannot be derived from
// kPlantTables. A new schema has to be added here as well as in the table entries.
QStringList schemaNames()
{
    return {QStringLiteral("VANDO"),     QStringLiteral("VANDO_PCP"), QStringLiteral("VANDO_PEC"),
            QStringLiteral("VANDO_VEN"), QStringLiteral("VANDO_FIS"), QStringLiteral("VANDO_MAT")};
}

std::span<const TableDef> tables()
{
    // Built on the first call, which is thread-safe for a local static, and kept until the program
    // ends, so the returned span stays valid for callers.
    static const std::vector<TableDef> all = collectTables();
    return all;
}

// Upper-cases both parts, so "vando_pcp" and "familia" give "VANDO_PCP.FAMILIA". The quotes are
// part of the result: it goes straight into SQL, but a comparison with a name stored in SQLite's
// own tables needs the bare form, as in updateStatistics.
QString tableName(const QString &schema, const QString &table)
{
    // The backend's catalogue lists every main or temp table whose name holds a dot
    // as SCHEMA.TABLE; the quotes keep SQLite from reading the dot as a schema.
    return QStringLiteral("\"%1.%2\"").arg(schema.toUpper(), table.toUpper());
}

// ANALYZE measures the rows present now, so call this after the data is loaded. The DELETE then
// drops the figures of the weighings alone, and the final ANALYZE sqlite_schema makes the open
// connection reload what is left; without it the planner would keep using the deleted figures. A
// later plain ANALYZE brings them back.
void updateStatistics(db::sqlite::Database &db)
{
    // With statistics on the weighings SQLite 3.40 plans the per-order entries
    // by habilitação as a scan of every weighing with Bloom filters (about ten
    // times slower at --scale 10); without them it reaches the weighings
    // through the production record's index, as it does for the other entries.
    db.exec(QStringLiteral("ANALYZE; DELETE FROM sqlite_stat1 WHERE tbl = 'VANDO_PEC.PESAGEM_DESOSSA'; ANALYZE sqlite_schema;"));
}

void createSchema(db::sqlite::Database &db)
{
    // One transaction makes the schema all or nothing and spares a commit for each statement.
    QString ddl = QStringLiteral("BEGIN;\n");
    for (const PlantTable &table : kPlantTables) {
        ddl += createTableSql(table);
        for (const char *index : table.extra.indexes)
            ddl += createIndexSql(table, index);
    }
    ddl += QString::fromLatin1(kBookkeeping);
    // Written in the same transaction as the tables, so a committed version row implies a complete
    // schema. Only this piece passes through arg, so the rest of the DDL is never scanned for %
    // markers.
    ddl += QStringLiteral("INSERT INTO R20_PLANT (NAME, VALUE) VALUES ('SCHEMA_VERSION', '%1');\n").arg(kSchemaVersion);
    ddl += QStringLiteral("COMMIT;\n");
    try {
        db.exec(ddl);
    } catch (...) {
        // The rollback can fail itself, when BEGIN never succeeded or SQLite already rolled back
        // on its own, as it may on a full disk. That second error is swallowed so that it does not
        // hide the first.
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        // Rethrows the error from the DDL, not one from the rollback, whose handler has already
        // ended.
        throw;
    }
}

} // namespace r20::plantdb
