// The demo plant: two companies of a beef packer, a slaughter line and
// deboning lines, a few days of slaughter, quartering, cold-chamber openings,
// deboning weighings and output lots. Every branch of the report's statements
// finds rows in it (see the README's section on the embedded database).

#include "plantdb/plantdb.h"

#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "plantdb/traceability.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace r20::plantdb {

namespace {

using db::sqlite::Database;
using db::sqlite::Statement;

// splitmix64: the same sequence on every platform and library, unlike std's distributions.
class Random {
public:
    // The seed alone fixes the whole sequence. Every draw moves the state on, so adding, removing
    // or reordering a draw in the generator changes all rows drawn after it for the same seed.
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n-1; n must be positive, since 0 would divide by zero. The callers pass the size
    // of a list they have just filled, or a constant.
    int below(int n) { return int(next() % quint64(n)); }
    // With 0 this is always false and with 100 always true; chance(15) is true for the draws 0 to
    // 14. One number is consumed either way.
    bool chance(int percent) { return below(100) < percent; }
    // Keeps the top 53 bits, as many as a double's mantissa holds, and divides by 2^53. The
    // fraction is therefore at least 0 and below 1, and the result starts at lo and stays within
    // hi.
    double between(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }

private:
    quint64 m_state;
};

Variant I(qint64 v) { return Variant::fromInt64(v); }
// Rounds to three decimals before storing, so a drawn weight such as 24.12345 is written as
// 24.123, and sums in the database work on the same figures a reader sees.
Variant R(double v) { return Variant::fromDouble(std::round(v * 1000.0) / 1000.0); }
Variant S(const QString &v) { return Variant::fromString(v); }
Variant N() { return Variant::null(); }
// Writes 0 as NULL. This works because nextId starts at 1 and the Destino and Familia values do
// too, which leaves 0 free to mean "none" throughout the generator.
Variant optI(qint64 v) { return v ? I(v) : N(); }
// Dates are stored as text with a midnight time, in the same layout as stamp(), so that comparing
// or sorting the strings gives chronological order.
Variant day(const QDate &d) { return S(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")); }
// secondsOfDay must stay below 86400: QTime::addSecs wraps at midnight, so 86400 would give
// 00:00:00 of the same date. UTC keeps a local daylight-saving change from shifting the written
// time.
Variant stamp(const QDate &d, int secondsOfDay)
{
    return S(QDateTime(d, QTime(0, 0).addSecs(secondsOfDay), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// One prepared INSERT per table, reused for every row.
class Inserter {
public:
    // Prepares the statement at once, so the table must already exist. The order of the columns
    // given here is the order in which row() expects its values.
    Inserter(Database &db, const char *schema, const char *table, std::initializer_list<const char *> columns)
        : m_stmt(prepare(db, schema, table, columns)), m_count(int(columns.size()))
    {
    }
    void row(std::initializer_list<Variant> values)
    {
        // Checked before anything is bound: with too few values the last parameters would keep
        // those of the previous row, because resetting an SQLite statement does not clear its
        // bindings.
        if (int(values.size()) != m_count)
            throw Error(QStringLiteral("demo: número de valores errado em %1").arg(m_stmt.sql()));
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes before the new values. Parameters are numbered from 1.
        m_stmt.reset();
        int i = 1;
        for (const Variant &v : values)
            m_stmt.bind(i++, v);
        m_stmt.step();
    }

private:
    // Static because it runs in the initializer list, before the object has its statement. Names
    // and question marks are built in one loop, so their counts agree; only the values are bound,
    // the names become part of the SQL text.
    static Statement prepare(Database &db, const char *schema, const char *table, std::initializer_list<const char *> columns)
    {
        QStringList names, marks;
        for (const char *c : columns) {
            names << QLatin1String(c);
            marks << QStringLiteral("?");
        }
        return db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(tableName(QLatin1String(schema), QLatin1String(table)), names.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(','))));
    }
    Statement m_stmt;
    int m_count;
};

// A small 24-bit Windows bitmap: the company's mark on a navy field.
QByteArray companyLogo()
{
    const int w = 160, h = 80;
    // Bitmap rows are padded to a multiple of four bytes. At 160 pixels a row takes 480 bytes and
    // needs no padding; at 161 it would be 483, rounded up to 484.
    const int rowBytes = (w * 3 + 3) & ~3;
    QByteArray bmp;
    // Both helpers write the low byte first, as the bitmap format demands, whatever the byte order
    // of the machine.
    auto put16 = [&](int v) { bmp.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](qint64 v) { for (int i = 0; i < 4; ++i) bmp.append(char((v >> (8 * i)) & 0xFF)); };
    const int dataSize = rowBytes * h;
    bmp.append("BM");
    // Total file size: 14 bytes of file header, 40 of info header and 480 * 80 = 38400 of pixels,
    // 38454 in all. The later 14 + 40 is the offset at which the pixels start.
    put32(14 + 40 + dataSize);
    put16(0);
    put16(0);
    put32(14 + 40);
    put32(40);
    put32(w);
    // A positive height means the first row stored is the bottom one, so y in the drawing loop
    // counts upwards from the lower edge.
    put32(h);
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = 0; y < h; ++y) { // bottom-up rows, BGR
        QByteArray line;
        for (int x = 0; x < w; ++x) {
            // Distance from the centre (40, 40) in units of the radius, 28 pixels; the disc is
            // where the squares add up to 1 or less.
            const double dx = (x - 40) / 28.0, dy = (y - 40) / 28.0;
            const bool disc = dx * dx + dy * dy <= 1.0;
            const bool stripe = y >= 14 && y <= 20 && x >= 80 && x <= 150;
            // Integer division cuts the width into blocks of ten and keeps the even ones: x from
            // 80 to 89, 100 to 109, 120 to 129 and 140 to 149, which gives four bars with gaps.
            const bool bar = y >= 30 && y <= 50 && x >= 80 && x <= 150 && (x / 10) % 2 == 0;
            if (disc)
                line.append(char(255)).append(char(255)).append(char(255));
            else if (stripe)
                line.append(char(30)).append(char(30)).append(char(200));
            else if (bar)
                line.append(char(210)).append(char(210)).append(char(210));
            else
                line.append(char(106)).append(char(36)).append(char(10));
        }
        line.append(QByteArray(rowBytes - w * 3, '\0'));
        bmp.append(line);
    }
    return bmp;
}

// ---- fixed reference data
enum Destino { MI = 1, UE, CHI, EUA, CHL, HAL, DSC };
// The first three values index kQuarterSeq and the per-family arrays of a slaughter day, and all
// four equal the group numbers of their cuts. Renumbering them would break those lookups.
enum Familia { F_TRASEIRO = 1, F_PONTA_AGULHA, F_DIANTEIRO, F_SUBPRODUTOS };
enum Procedencia { ABATE_PROPRIO = 1, RECEBIMENTO = 2, TRANSFERENCIA = 3 };

// seq is the key the other tables refer to and also the position in kProducts; code is the product
// number, from which the material number is made by adding 50000. The group decides whether a
// product is a cut or a raw material.
struct Product {
    int seq;
    int code;
    const char *description;
    int conservation;
    int group;
    double pieceKg; // average weight of one piece
};

// Cuts (groups 1-4) are the deboning's outputs; quarters (5-7) and industrial meat (8) its inputs.
constexpr Product kProducts[] = {
    {1, 1001, "PICANHA BOVINA RESFRIADA", 1, 1, 1.3},
    {2, 1002, "ALCATRA BOVINA RESFRIADA", 1, 1, 4.6},
    {3, 1003, "CONTRAFILÉ BOVINO CONGELADO", 2, 1, 5.2},
    {4, 1004, "MAMINHA BOVINA RESFRIADA", 1, 1, 1.6},
    {5, 1005, "COXÃO MOLE BOVINO CONGELADO", 2, 1, 8.1},
    {6, 1006, "PATINHO BOVINO CONGELADO", 2, 1, 4.4},
    {7, 1007, "LAGARTO BOVINO MATURADO", 3, 1, 2.6},
    {8, 1008, "FILÉ MIGNON BOVINO RESFRIADO", 1, 1, 2.1},
    {9, 1101, "COSTELA JANELA BOVINA CONGELADA", 2, 2, 6.3},
    {10, 1102, "FRALDINHA BOVINA RESFRIADA", 1, 2, 1.2},
    {11, 1103, "VAZIO BOVINO CONGELADO", 2, 2, 2.2},
    {12, 1201, "ACÉM BOVINO CONGELADO", 2, 3, 7.4},
    {13, 1202, "PALETA BOVINA CONGELADA", 2, 3, 8.6},
    {14, 1203, "PEITO BOVINO CONGELADO", 2, 3, 5.1},
    {15, 1204, "CUPIM BOVINO RESFRIADO", 1, 3, 3.2},
    {16, 1205, "MÚSCULO DIANTEIRO BOVINO CONGELADO", 2, 3, 2.9},
    {17, 1301, "RECORTE BOVINO CONGELADO", 2, 4, 2.0},
    {18, 1302, "SEBO BOVINO", 4, 4, 25.0},
    {19, 2001, "TRASEIRO BOVINO RESFRIADO", 1, 5, 56.0},
    {20, 2002, "PONTA DE AGULHA BOVINA RESFRIADA", 1, 6, 21.0},
    {21, 2003, "DIANTEIRO BOVINO RESFRIADO", 1, 7, 47.0},
    {22, 2101, "CARNE INDUSTRIAL BOVINA RECEBIDA", 2, 8, 25.0},
};
// The leading 0 only fills the place of family 0. Family 4 has no quarter, so callers must branch
// to kIndustrialSeq for it before indexing here.
constexpr int kQuarterSeq[] = {0, 19, 20, 21}; // by family 1..3
constexpr int kIndustrialSeq = 22;

// Looks up by position, so kProducts must stay sorted by seq, starting at 1 and without gaps. seq
// is not checked.
const Product &product(int seq) { return kProducts[seq - 1]; }

// Returns 8, 3, 5 and 2 cuts for families 1 to 4. Family 0 would give an empty list, which
// productionOrder avoids by passing F_TRASEIRO instead, since it takes a remainder by the list's
// size.
std::vector<int> cutsOfFamily(int family)
{
    std::vector<int> seqs;
    for (const Product &p : kProducts)
        if (p.group == family) // groups 1-4 belong to families 1-4
            seqs.push_back(p.seq);
    return seqs;
}

struct SalesOrder {
    int id;
    int destino; // 0: none
};

// Companies are found by code - 1, so the entries of kCompanies must follow their codes.
// slaughterLine has to name a row that referenceData() puts into LINHA_PRODUCAO.
struct Company {
    int code;
    int sif;
    int slaughterLine;
    std::array<int, 5> lotDestinations; // of the day's slaughter lots
};

constexpr Company kCompanies[] = {
    {1, 2971, 4, {UE, CHI, MI, EUA, UE}},
    {2, 4507, 6, {CHI, MI, CHL, MI, UE}},
};
// Five lots share the animals evenly, 90 each. Two sides per animal give 900 distinct pieces of
// each quarter for a company and day.
constexpr int kAnimalsPerDay = 450;
constexpr int kLotsPerOrder = 200;
constexpr int kWeighingsPerOrder = 500;

// One deboning order to generate: where it runs, for whom, and from which quarter. A family of 0
// is stored as NULL, while its cuts and weighings follow the hindquarter.
struct Deboning {
    int line;
    int company;
    int family; // 0: none
};

// Builds the whole data set in one pass: reference rows, then the slaughter days, then the
// production days, which draw on ids the earlier steps left in the maps. An object serves one run,
// since ids, lots and piece pointers accumulate.
class Generator {
public:
    // Without a valid last day the data ends today, so a repeatable data set needs the day given
    // as well as the seed and the scale.
    Generator(Database &db, const DemoOptions &options)
        : m_db(db), m_rng(options.seed), m_scale(std::max(1, options.scale)),
          m_lastDay(options.lastDay.isValid() ? options.lastDay : QDate::currentDate())
    {
    }

    void run()
    {
        m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON; BEGIN"));
        try {
            referenceData();
            // Five days is the smallest step because several special cases hang on the day number
            // modulo 5, so even scale 1 meets each remainder once.
            const int days = 5 * m_scale;
            const QDate first = m_lastDay.addDays(-(days - 1));
            // Slaughter starts two days before the first production day and stops one day before
            // the last. With scale 1 and the 10th as last day, production runs from the 6th to the
            // 10th and slaughter from the 4th to the 9th. Each production day thus finds the
            // previous day's animals and receptions.
            for (QDate s = first.addDays(-2); s < m_lastDay; s = s.addDays(1))
                for (const Company &c : kCompanies)
                    slaughterDay(c, s);
            for (int d = 0; d < days; ++d)
                productionDay(d, first.addDays(d));
            m_db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // A statement that failed for want of space or memory has ended the
            // transaction already; its error is the one to report.
            try {
                m_db.exec(QStringLiteral("ROLLBACK"));
            } catch (const Error &) {
            }
            throw;
        }
        // Runs after the commit and outside the try block, so an error here reaches the caller but
        // leaves the committed rows in place.
        updateStatistics(m_db);
    }

private:
    // Counts separately for each name, starting at 1. The key is a std::string, so equal names
    // share a counter wherever the literal stands. Ids depend on the order of the calls, and
    // several choices in productionOrder depend on an id's remainder.
    int nextId(const char *sequence) { return ++m_ids[sequence]; }

    // Must run first: later steps use these fixed ids and the m_salesOrders list filled at the
    // end. The inserters are local because these tables are filled only here.
    void referenceData()
    {
        Inserter empresa(m_db, "VANDO_FIS", "EMPRESA", {"CODIGO_EMPRESA", "NOME", "SIF", "CIDADE", "UF", "LOGOTIPO"});
        empresa.row({I(1), S(QStringLiteral("FRIGORÍFICO VALE DO PIQUIRI LTDA")), I(2971), S(QStringLiteral("CASCAVEL")),
                     S(QStringLiteral("PR")), Variant::fromBytes(companyLogo())});
        empresa.row({I(2), S(QStringLiteral("FRIGORÍFICO SERRA AZUL S.A.")), I(4507), S(QStringLiteral("RONDONÓPOLIS")),
                     S(QStringLiteral("MT")), N()});

        Inserter parametros(m_db, "VANDO_PEC", "PARAMETROS",
                            {"CODIGO_EMPRESA", "DATA_EMISSAO_RELATORIO", "UTILIZA_DESCLASSIFICACAO_BANDA"});
        // The two companies differ on purpose of coverage: the first has both settings on, the
        // second has one off and one NULL, just as only the first has a logo.
        parametros.row({I(1), I(1), I(1)});
        parametros.row({I(2), I(0), N()});

        Inserter pais(m_db, "VANDO_FIS", "PAIS", {"ID_PAIS", "DESCRICAO"});
        const std::pair<int, const char *> paises[] = {{1058, "BRASIL"},       {1600, "CHINA"},
                                                      {2496, "ESTADOS UNIDOS"}, {230, "ALEMANHA"},
                                                      {5738, "PAÍSES BAIXOS"},  {1589, "CHILE"},
                                                      {3514, "HONG KONG"}};
        for (const auto &[id, name] : paises)
            pais.row({I(id), S(QString::fromUtf8(name))});

        Inserter destino(m_db, "VANDO_PEC", "DESTINO_ABATE",
                         {"ID_DESTINO_ABATE", "SIGLA", "DESCRICAO", "ATIVO", "TIPO_DESTINO", "PRIORIDADE",
                          "CLASSIFICADO_ABATE", "CLASSIFICACAO_RASTREABILIDADE"});
        destino.row({I(MI), S(QStringLiteral("MI")), S(QStringLiteral("MERCADO INTERNO")), I(1), S(QStringLiteral("D")), I(9), I(0), S(QStringLiteral("NAO RASTREADO"))});
        destino.row({I(UE), S(QStringLiteral("UE")), S(QStringLiteral("UNIÃO EUROPEIA")), I(1), S(QStringLiteral("D")), I(1), I(1), S(QStringLiteral("LISTA TRACES"))});
        destino.row({I(CHI), S(QStringLiteral("CHI")), S(QStringLiteral("CHINA")), I(1), S(QStringLiteral("D")), I(2), I(1), S(QStringLiteral("HABILITADO CHINA"))});
        destino.row({I(EUA), S(QStringLiteral("EUA")), S(QStringLiteral("ESTADOS UNIDOS")), I(1), S(QStringLiteral("D")), I(3), I(1), S(QStringLiteral("HABILITADO EUA"))});
        destino.row({I(CHL), S(QStringLiteral("CHL")), S(QStringLiteral("CHILE")), I(1), S(QStringLiteral("D")), I(4), I(1), S(QStringLiteral("HABILITADO CHILE"))});
        // An inactive destination without priority or traceability text. No slaughter lot, sales
        // order or reception in this data refers to it.
        destino.row({I(HAL), S(QStringLiteral("HAL")), S(QStringLiteral("HALAL")), I(0), S(QStringLiteral("D")), N(), I(0), N()});
        destino.row({I(DSC), S(QStringLiteral("DSC")), S(QStringLiteral("DESCLASSIFICADO")), I(1), S(QStringLiteral("C")), I(8), I(0), S(QStringLiteral("DESCLASSIFICADO"))});

        Inserter familia(m_db, "VANDO_PCP", "FAMILIA", {"ID_FAMILIA", "DESCRICAO", "REFERENCIA_RASTREABILIDADE"});
        familia.row({I(F_TRASEIRO), S(QStringLiteral("TRASEIRO")), I(1)});
        familia.row({I(F_PONTA_AGULHA), S(QStringLiteral("PONTA DE AGULHA")), I(2)});
        familia.row({I(F_DIANTEIRO), S(QStringLiteral("DIANTEIRO")), I(3)});
        familia.row({I(F_SUBPRODUTOS), S(QStringLiteral("SUBPRODUTOS")), N()});

        Inserter grupo(m_db, "VANDO_PCP", "GRUPO", {"ID_GRUPO", "DESCRICAO", "ID_FAMILIA"});
        const std::tuple<int, const char *, int> grupos[] = {
            {1, "CORTES DO TRASEIRO", F_TRASEIRO},     {2, "CORTES DA PONTA DE AGULHA", F_PONTA_AGULHA},
            {3, "CORTES DO DIANTEIRO", F_DIANTEIRO},   {4, "SUBPRODUTOS BOVINOS", F_SUBPRODUTOS},
            {5, "QUARTO TRASEIRO", F_TRASEIRO},         {6, "QUARTO PONTA DE AGULHA", F_PONTA_AGULHA},
            {7, "QUARTO DIANTEIRO", F_DIANTEIRO},       {8, "MATÉRIA-PRIMA INDUSTRIAL", F_SUBPRODUTOS}};
        for (const auto &[id, name, fam] : grupos)
            grupo.row({I(id), S(QString::fromUtf8(name)), I(fam)});

        Inserter conservacao(m_db, "VANDO_VEN", "TIPO_CONSERVACAO", {"ID_TIPO_CONSERVACAO", "DESCRICAO"});
        conservacao.row({I(1), S(QStringLiteral("RESFRIADO"))});
        conservacao.row({I(2), S(QStringLiteral("CONGELADO"))});
        conservacao.row({I(3), S(QStringLiteral("MATURADO A VÁCUO"))});
        conservacao.row({I(4), N()}); // by-products carry no preservation text

        Inserter material(m_db, "VANDO_MAT", "MATERIAL", {"CODIGO_MATERIAL", "DESCRICAO"});
        Inserter produto(m_db, "VANDO_VEN", "PRODUTO",
                         {"SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO", "ID_TIPO_CONSERVACAO", "ID_GRUPO",
                          "CODIGO_MATERIAL"});
        for (const Product &p : kProducts) {
            // The material's name is the first two words of the product's: "PICANHA BOVINA
            // RESFRIADA" gives "PICANHA BOVINA". Product 1001 gets material 51001.
            material.row({I(50000 + p.code), S(QString::fromUtf8(p.description).section(QLatin1Char(' '), 0, 1))});
            produto.row({I(p.seq), I(p.code), S(QString::fromUtf8(p.description)), I(p.conservation), I(p.group),
                         I(50000 + p.code)});
        }
        // Raw materials: which family and group a weighed input belongs to.
        Inserter fmp(m_db, "VANDO_PCP", "FAMILIA_MATERIA_PRIMA", {"ID_FAMILIA", "CODIGO_MATERIAL"});
        Inserter gmp(m_db, "VANDO_PCP", "GRUPO_MATERIA_PRIMA", {"ID_GRUPO", "SEQUENCIAL_PRODUTO"});
        // The three quarters are tied to their families by material and to their groups by
        // product. For family 1 that is product 19, material 52001 and group 5. Industrial meat
        // follows separately because it has no entry in kQuarterSeq.
        for (int family = F_TRASEIRO; family <= F_DIANTEIRO; ++family) {
            const Product &q = product(kQuarterSeq[family]);
            fmp.row({I(family), I(50000 + q.code)});
            gmp.row({I(q.group), I(q.seq)});
        }
        fmp.row({I(F_SUBPRODUTOS), I(50000 + product(kIndustrialSeq).code)});
        gmp.row({I(8), I(kIndustrialSeq)});

        Inserter linha(m_db, "VANDO_PCP", "LINHA_PRODUCAO",
                       {"ID_LINHA_PRODUCAO", "DESCRICAO", "ATIVA", "CODIGO_EMPRESA", "SIF", "LOCAL_PRODUCAO", "TIPO_PROCESSO"});
        linha.row({I(1), S(QStringLiteral("DESOSSA 1")), I(1), I(1), N(), N(), S(QStringLiteral("D"))});
        linha.row({I(2), S(QStringLiteral("DESOSSA 2 - SALA DE CORTES")), I(1), I(1), I(2971),
                   S(QStringLiteral("CASCAVEL - SALA DE CORTES 2")), S(QStringLiteral("D"))});
        linha.row({I(3), S(QStringLiteral("DESOSSA ANTIGA")), I(0), I(1), N(), N(), S(QStringLiteral("D"))});
        linha.row({I(4), S(QStringLiteral("ABATE BOVINOS")), I(1), I(1), N(), N(), S(QStringLiteral("M"))});
        linha.row({I(5), S(QStringLiteral("DESOSSA SERRA AZUL")), I(1), I(2), N(), S(QStringLiteral("RONDONÓPOLIS - DESOSSA")),
                   S(QStringLiteral("D"))});
        linha.row({I(6), S(QStringLiteral("ABATE SERRA AZUL")), I(1), I(2), N(), N(), S(QStringLiteral("M"))});

        Inserter procedencia(m_db, "VANDO_PCP", "PROCEDENCIA", {"ID_PROCEDENCIA", "DESCRICAO"});
        procedencia.row({I(ABATE_PROPRIO), S(QStringLiteral("ABATE PRÓPRIO"))});
        procedencia.row({I(RECEBIMENTO), S(QStringLiteral("RECEBIMENTO DE TERCEIROS"))});
        procedencia.row({I(TRANSFERENCIA), S(QStringLiteral("TRANSFERÊNCIA ENTRE UNIDADES"))});

        // Sales orders: several per market; one without destination and country.
        Inserter venda(m_db, "VANDO_VEN", "ORDEM_VENDA", {"ID_ORDEM_VENDA", "ID_DESTINO_ABATE", "PAIS_DESTINO"});
        const std::pair<int, int> vendas[] = {{MI, 0},   {UE, 230},   {CHI, 1600}, {EUA, 2496}, {MI, 0},
                                              {UE, 5738}, {CHI, 3514}, {CHL, 1589}, {0, 0},      {MI, 1058}};
        // Raised before use, so the orders get ids 7001 to 7010. They are also kept in memory with
        // their market, which saves productionOrder a query when it decides on US separation lots.
        int id = 7000;
        for (const auto &[dest, country] : vendas) {
            venda.row({I(++id), optI(dest), optI(country)});
            m_salesOrders.push_back({id, dest});
        }
    }

    // Orders by company, then day, as std::map needs. Two keys with the same company and day are
    // the same entry.
    struct SlaughterKey {
        int company;
        QDate day;
        bool operator<(const SlaughterKey &o) const { return std::tie(company, day) < std::tie(o.company, o.day); }
    };
    // What deboning needs from one company's slaughter day. The arrays are indexed by family 1 to
    // 3, with place 0 unused. The pointers start at 0 and are shared by all orders that draw on
    // that day, so a later order goes on where the previous one stopped.
    struct SlaughterDayData {
        std::vector<int> animals;          // ID_REGISTRO_ABATE
        std::array<std::array<int, 2>, 4> quarterLots{}; // [family][banda-1]
        std::array<int, 4> pointer{};      // next piece per family
    };
    // The lots received on one day. A traced lot carries its family so that a weighing can pick a
    // quarter that fits its order.
    struct ReceptionLots {
        std::vector<std::pair<int, int>> traced; // (lot, family)
        int industrial = 0;
    };

    void slaughterDay(const Company &c, const QDate &s)
    {
        // Creates the entry that weighings() later looks up with at(). The reference stays valid
        // while rows are added, because std::map does not move its elements.
        SlaughterDayData &data = m_slaughter[{c.code, s}];
        // The day's slaughter-line order, its items (the three quarters) and the slaughter lots.
        const int op = nextId("TABELA_PCP");
        m_tabela.row({I(op), S(QStringLiteral("ABATE %1").arg(s.toString(QStringLiteral("dd/MM/yyyy")))), S(QStringLiteral("A")),
                      day(s), I(c.slaughterLine), N()});
        std::array<int, 4> items{};
        for (int family = F_TRASEIRO; family <= F_DIANTEIRO; ++family) {
            items[family] = nextId("ITEM_TABELA_PCP");
            m_item.row({I(items[family]), I(op), I(kQuarterSeq[family]), N(), I(c.code), N(), day(s), day(s)});
        }
        std::array<int, 5> lots{};
        for (int i = 0; i < 5; ++i) {
            lots[i] = nextId("LOTE_ABATE");
            m_loteAbate.row({I(lots[i]), I(c.lotDestinations[i])});
        }
        // Cold-chamber openings of the day: one with sanitary maturation (required for the EU).
        const int matured = nextId("HISTORICO_ABERTURA_CAMARA");
        m_camara.row({I(matured), I(1)});
        const int plain = nextId("HISTORICO_ABERTURA_CAMARA");
        m_camara.row({I(plain), I(0)});

        for (int seq = 1; seq <= kAnimalsPerDay; ++seq) {
            // Maps sequence numbers to lots in blocks of 90: number 90 gives 89 * 5 / 450 = 0,
            // number 91 gives 1, and number 450 gives 4, the last lot.
            const int lotIndex = (seq - 1) * 5 / kAnimalsPerDay;
            const int lotDestination = c.lotDestinations[lotIndex];
            // Final provenance per carcass side after classification: often unset,
            // sometimes the lot's market, sometimes downgraded; side B may differ.
            Variant finalA = N(), finalB = N();
            // Rolls 0 to 39 leave both sides NULL, 40 to 79 keep the lot's market, 80 to 91 give
            // MI and 92 to 99 give DSC. When a value is set, side B turns to MI in 15 of 100 cases
            // and otherwise equals side A.
            const int roll = m_rng.below(100);
            if (roll >= 40) {
                const int a = roll < 80 ? lotDestination : (roll < 92 ? MI : DSC);
                finalA = I(a);
                finalB = I(m_rng.chance(15) ? MI : a);
            }
            const int registro = nextId("REGISTRO_ABATE");
            m_registro.row({I(registro), I(lots[lotIndex]), I(seq), day(s), finalA, finalB});
            data.animals.push_back(registro);
            // Leaves out numbers 7, 27, 47 and so on up to 447, which is 23 of the 450 animals.
            // Both sides are left out together.
            if (seq % 20 != 7) { // a few carcasses never went through a chamber opening
                const int opening = lotDestination == UE ? matured : plain;
                for (int banda = 1; banda <= 2; ++banda)
                    m_camaraItem.row({I(nextId("HISTORICO_ABERTURA_CAMARA_ITEM")), I(opening), I(registro), I(banda)});
            }
        }
        // Quartering: one lot per quarter and carcass side.
        for (int family = F_TRASEIRO; family <= F_DIANTEIRO; ++family) {
            const Product &q = product(kQuarterSeq[family]);
            for (int banda = 1; banda <= 2; ++banda) {
                const int lot = nextId("LOTE_ENTRADA");
                // Some hindquarter lots are set aside for the EU at quartering.
                const Variant procedencia = family == F_TRASEIRO && banda == 1 && s.day() % 3 == 0 ? I(UE) : N();
                // The lot stands for one side of all the day's animals: for hindquarters 450
                // pieces of 56 kg, 25200 kg. Only company 2 writes its SIF on the lot.
                m_lote.row({I(lot), I(op), I(items[family]), I(c.slaughterLine), I(q.seq), day(s), day(s),
                            I(kAnimalsPerDay), R(kAnimalsPerDay * q.pieceKg), S(QStringLiteral("PRO")), N(), N(),
                            c.code == 2 ? I(c.sif) : N(), procedencia});
                m_quarteio.row({I(nextId("QUARTEIO")), I(lot), I(banda)});
                data.quarterLots[family][banda - 1] = lot;
            }
        }
        // Receptions are stored by date alone, so they are made for one company and shared by
        // both. A second call for the same date would add more traced lots and replace the
        // industrial one.
        if (c.code == 1)
            receptions(s);
    }

    // Quarters bought from other plants with their traceability, and industrial meat without it.
    void receptions(const QDate &s)
    {
        ReceptionLots &lots = m_receptions[s];
        const int destinations[] = {UE, CHI, MI};
        // The market goes round with the day of the month: remainder 0 gives UE, 1 gives CHI and 2
        // gives MI. On UE days the traced items below are also marked as matured.
        const int dest = destinations[s.day() % 3];
        const int rp = nextId("RECEPCAO_PRODUTO");
        m_recepcao.row({I(rp), I(dest)});
        // The third number is the SIF written on the reception item. The first entry has 0, stored
        // as NULL, so its number is found only in the traced record; the second has it in both
        // places.
        const std::tuple<int, int, int> traced[] = {{1751, F_TRASEIRO, 0}, {4507, F_DIANTEIRO, 4507}};
        for (const auto &[sif, family, itemSif] : traced) {
            const int rr = nextId("RECEPCAO_ITEM_RASTREADO");
            m_rastreado.row({I(rr), I(rp), I(sif), I(dest == UE ? 1 : 0)});
            const int ip = nextId("ITEM_RECEPCAO_PRODUTO");
            m_itemRecepcao.row({I(ip), I(rp), I(rr), optI(itemSif)});
            const Product &q = product(kQuarterSeq[family]);
            const int lot = nextId("LOTE_ENTRADA");
            // A received lot has no order, item or line; its origin is reached through the
            // reception item. The hindquarter lot holds 40 pieces of 56 kg, 2240 kg, slaughtered
            // the day before.
            m_lote.row({I(lot), N(), N(), N(), I(q.seq), day(s), day(s.addDays(-1)), I(40), R(40 * q.pieceKg),
                        S(QStringLiteral("REC")), N(), I(ip), N(), N()});
            m_quarteio.row({I(nextId("QUARTEIO")), I(lot), I(1)});
            lots.traced.emplace_back(lot, family);
        }
        const int rpIndustrial = nextId("RECEPCAO_PRODUTO");
        m_recepcao.row({I(rpIndustrial), I(MI)});
        const int ip = nextId("ITEM_RECEPCAO_PRODUTO");
        // No traced record is linked here and no QUARTEIO row follows, so this lot leads back only
        // to a reception and a SIF.
        m_itemRecepcao.row({I(ip), I(rpIndustrial), N(), I(1751)});
        lots.industrial = nextId("LOTE_ENTRADA");
        m_lote.row({I(lots.industrial), N(), N(), N(), I(kIndustrialSeq), day(s), day(s.addDays(-2)), I(30), R(750),
                    S(QStringLiteral("REC")), N(), I(ip), N(), N()});
        m_industrialReception[s] = rpIndustrial;
    }

    // Lists the day's orders and runs them in turn. The position in the list is passed on as index
    // and steers special cases, so inserting an entry in the middle moves those cases to other
    // orders.
    void productionDay(int d, const QDate &p)
    {
        std::vector<Deboning> orders = {
            {1, 1, F_TRASEIRO}, {1, 1, F_DIANTEIRO}, {2, 1, F_TRASEIRO}, {2, 1, F_PONTA_AGULHA},
            {5, 2, d % 2 ? F_TRASEIRO : F_DIANTEIRO}, {5, 2, d % 5 == 3 ? 0 : F_SUBPRODUTOS},
        };
        if (d < 2)
            orders.push_back({3, 1, F_PONTA_AGULHA}); // the old line still ran in the first days
        int index = 0;
        for (const Deboning &o : orders)
            productionOrder(o, p, d, index++, true);
        // Comes last in the list, so the indexes of the regular orders stay the same on these
        // days. It leaves weighings without any output lot.
        if (d % 5 == 4)
            productionOrder({1, 1, F_DIANTEIRO}, p, d, index++, false); // weighed, no output yet
        if (d == 0)
            plannedOnly(p);
    }

    // An order that was planned but never started: items, no weighing, no lot.
    void plannedOnly(const QDate &p)
    {
        const int op = nextId("TABELA_PCP");
        m_tabela.row({I(op), S(QStringLiteral("DESOSSA PLANEJADA %1").arg(p.toString(QStringLiteral("dd/MM/yyyy")))),
                      S(QStringLiteral("P")), day(p), I(2), I(F_TRASEIRO)});
        // Uses the first sales order, which exists because referenceData() has run, and sets the
        // slaughter date to the day before, as for orders that are carried out.
        for (int seq : {1, 2})
            m_item.row({I(nextId("ITEM_TABELA_PCP")), I(op), I(seq), I(m_salesOrders[0].id), I(1), N(), day(p.addDays(-1)), day(p)});
    }

    // Writes one order from its header to its output lots. Items and production records come first
    // because weighings and lots refer to their ids. Without output it makes 40 weighings instead
    // of 500 and stops there.
    void productionOrder(const Deboning &o, const QDate &p, int d, int index, bool withOutput)
    {
        static const char *const familyNames[] = {"", "TRASEIRO", "PONTA DE AGULHA", "DIANTEIRO", "SUBPRODUTOS"};
        const int op = nextId("TABELA_PCP");
        const Company &company = kCompanies[o.company - 1];
        const QString title = o.family ? QStringLiteral("DESOSSA %1").arg(QLatin1String(familyNames[o.family]))
                                       : QStringLiteral("DESOSSA DIVERSOS");
        m_tabela.row({I(op), S(QStringLiteral("%1 - LINHA %2 - %3").arg(title).arg(o.line).arg(p.toString(QStringLiteral("dd/MM/yyyy")))),
                      S(QStringLiteral("P")), day(p), I(o.line), optI(o.family)});

        // Items: the family's cuts, each for a sales order of its own market.
        std::vector<int> cuts = cutsOfFamily(o.family ? o.family : F_TRASEIRO);
        // Families with fewer than five cuts get fewer items: three for family 2 and two for
        // family 4.
        const int itemCount = std::min<int>(5, int(cuts.size()));
        struct Item {
            int id, seq, salesDest;
        };
        std::vector<Item> items;
        for (int k = 0; k < itemCount; ++k) {
            // Starts one cut further each day and wraps round. With 8 cuts, day 6 takes positions
            // 6, 7, 0, 1 and 2. As there are no more items than cuts, no cut repeats within an
            // order.
            const int seq = cuts[std::size_t((k + d) % int(cuts.size()))];
            // A step of 3 through ten sales orders gives each item of an order a different one:
            // for op 27 the positions are 7, 0, 3, 6 and 9.
            const SalesOrder so = m_salesOrders[std::size_t((op + k * 3) % int(m_salesOrders.size()))];
            // At most one item of an order is hit, since its numbers are five or fewer in a row
            // and the pattern repeats after six. It is stored without a sales order and with
            // market 0, so its boxes get no US separation.
            const bool noOrder = (op + k) % 6 == 5;
            const QDate slaughter = p.addDays(-1);
            Variant rastreabilidade = N();
            // On even days the first item carries a stored code, on days 3, 8, 13 and so on the
            // second item carries a foreign one such as LT27/2971, and the rest stay NULL. All
            // three forms thus occur.
            if (k == 0 && d % 2 == 0)
                rastreabilidade = S(storedTraceabilityCode(company.sif, slaughter));
            else if (k == 1 && d % 5 == 3)
                rastreabilidade = S(QStringLiteral("LT%1/%2").arg(op).arg(company.sif)); // from another labelling system
            // Only orders with five items have a k of 4, so the missing slaughter date shows up
            // with the hindquarter, forequarter and no-family orders.
            const Variant dataAbate = (k == 4 && d % 3 == 2) ? N() : day(slaughter);
            const int id = nextId("ITEM_TABELA_PCP");
            m_item.row({I(id), I(op), I(seq), noOrder ? N() : I(so.id), I(company.code), rastreabilidade, dataAbate, day(p)});
            items.push_back({id, seq, noOrder ? 0 : so.destino});
        }

        // Production records (ORDEM_PRODUCAO) of the table: line 2 spreads over two days.
        std::vector<int> records;
        const int records_n = o.line == 2 ? 2 : 1;
        for (int r = 0; r < records_n; ++r) {
            const int id = nextId("ORDEM_PRODUCAO");
            const int procedencia = o.family == F_SUBPRODUTOS ? RECEBIMENTO : (o.line == 5 ? TRANSFERENCIA : ABATE_PROPRIO);
            // The certificate number is the id padded to six digits and the year: id 42 in 2024
            // gives 000042/2024. Every fifth op also stores the company's SIF on the record.
            m_ordem.row({I(id), I(op), I(procedencia), S(QStringLiteral("%1/%2").arg(id, 6, 10, QLatin1Char('0')).arg(p.year())),
                         op % 5 == 0 ? I(company.sif) : N(), day(p.addDays(r))});
            records.push_back(id);
        }

        weighings(o, p, op, records, withOutput ? kWeighingsPerOrder : 40, index);
        if (!withOutput)
            return;

        // Output lots: boxes of one cut each, on the order's day and the next.
        for (int n = 0; n < kLotsPerOrder; ++n) {
            const Item &item = items[std::size_t(m_rng.below(int(items.size())))];
            const Product &cut = product(item.seq);
            const QDate produced = m_rng.chance(75) ? p : p.addDays(1);
            const QDate slaughter = p.addDays(m_rng.chance(70) ? -1 : -2);
            // A piece of 20 kg or more fills a box by itself, give or take a tenth; among the cuts
            // only the 25 kg product does. The others share boxes of 15 to 30 kg.
            const double box = cut.pieceKg >= 20 ? cut.pieceKg * m_rng.between(0.9, 1.1) : m_rng.between(15.0, 30.0);
            // Divides the box by a piece weight that varies by 15 percent, then rounds. A 20 kg
            // box of 1.3 kg pieces gives 15.4, so 15. The lower limit of 1 rules out an empty box.
            const double pieces = std::max(1.0, std::round(box / (cut.pieceKg * m_rng.between(0.85, 1.15))));
            // About one box in a hundred is a return: it gets DEV and a reference number above
            // 900000, and is kept out of US separation.
            const bool returned = m_rng.chance(1);
            const int lot = nextId("LOTE_ENTRADA");
            m_lote.row({I(lot), I(op), I(item.id), I(o.line), I(item.seq), day(produced), day(slaughter), R(pieces), R(box),
                        S(returned ? QStringLiteral("DEV") : QStringLiteral("PRO")), returned ? I(900000 + lot) : N(), N(), N(), N()});
            // Boxes alternate between separation sequences 1 and 2 by their number n, so one day
            // and product can have two separation lots.
            if (item.salesDest == EUA && !returned)
                usSeparation(lot, produced, cut.code, n % 2 + 1);
        }
        // Some orders also book boxes received from another plant under one of their items.
        if (index % 4 == 1) {
            const Item &item = items.front();
            const int ip = nextId("ITEM_RECEPCAO_PRODUTO");
            // Takes the earliest day's industrial reception for every such order. The map is
            // filled by then, as all slaughter days run before the first production day.
            m_itemRecepcao.row({I(ip), I(m_industrialReception.begin()->second), N(), I(4507)});
            m_lote.row({I(nextId("LOTE_ENTRADA")), I(op), I(item.id), I(o.line), I(item.seq), day(p), day(p.addDays(-3)), I(12),
                        R(24.5), S(QStringLiteral("REC")), N(), I(ip), I(4507), N()});
        }
    }

    // Writes the order's raw material input. Each weighing takes an industrial lot, a received
    // quarter or the next piece from the previous day's slaughter, and advances the shared piece
    // pointer only in the last case.
    void weighings(const Deboning &o, const QDate &p, int op, const std::vector<int> &records, int count, int index)
    {
        const int company = (o.line == 2 && index % 2 == 0 && m_rng.chance(20)) ? 2 : o.company;
        const int family = o.family == 0 ? F_TRASEIRO : o.family;
        // at() throws if the previous day is missing, which keeps the day ranges in run() and this
        // lookup honest. The reference is not const, because the piece pointers must keep their
        // progress for the next order.
        SlaughterDayData &data = m_slaughter.at({company, p.addDays(-1)});
        const ReceptionLots &received = m_receptions.at(p.addDays(-1));
        for (int k = 0; k < count; ++k) {
            // 30 percent go to the last record. With a single record both choices are position 0,
            // but the draw still takes place and uses up a number.
            const int record = records[std::size_t(m_rng.chance(30) ? int(records.size()) - 1 : 0)];
            // One weighing a minute from 06:00, plus up to 49 seconds, so the times rise strictly.
            // The 500th falls at 14:19 and some seconds.
            const int seconds = 6 * 3600 + k * 60 + m_rng.below(50);
            int lot = 0, registro = 0, seq = 0;
            double kg = 0;
            if (family == F_SUBPRODUTOS) {
                lot = received.industrial;
                seq = kIndustrialSeq;
                kg = m_rng.between(22.0, 28.0);
            } else {
                const Product &q = product(kQuarterSeq[family]);
                seq = q.seq;
                kg = q.pieceKg * m_rng.between(0.88, 1.12);
                auto tracedLot = std::find_if(received.traced.begin(), received.traced.end(),
                                              [&](const auto &t) { return t.second == family; });
                if (o.line == 1 && tracedLot != received.traced.end() && m_rng.chance(8)) {
                    lot = tracedLot->first; // a received quarter: no slaughter record of ours
                } else {
                    // Consecutive pieces are the two sides of one animal: pieces 0 and 1 are sides
                    // 1 and 2 of the first, piece 2 is side 1 of the second. After piece 899 the
                    // count wraps to the first animal again. The lot is the one of the same side,
                    // so animal and lot agree.
                    const int piece = data.pointer[family]++;
                    const int banda = piece % 2 + 1;
                    registro = data.animals[std::size_t((piece / 2) % int(data.animals.size()))];
                    lot = data.quarterLots[family][banda - 1];
                }
            }
            // registro is still 0 for received and industrial meat and becomes NULL. The cap keeps
            // the time within the day; it would take effect only from the 1081st weighing on.
            m_pesagem.row({I(nextId("PESAGEM_DESOSSA")), I(record), I(lot), optI(registro), I(seq), R(kg),
                           stamp(p, std::min(seconds, 86399))});
        }
        (void)op;
    }

    // US separation lots: per production day, product and sequence; one pre-label per box.
    void usSeparation(int lot, const QDate &produced, int productCode, int sequence)
    {
        const QString key = QStringLiteral("%1/%2/%3").arg(produced.toJulianDay()).arg(productCode).arg(sequence);
        // value() returns 0 for an unknown key, and real ids start at 1, so 0 means the lot has
        // yet to be made. The map lasts for the whole run, so boxes from different orders join the
        // same separation when day, product and sequence match.
        int separation = m_separations.value(key);
        if (!separation) {
            separation = nextId("LOTE_SEPARACAO");
            m_separacao.row({I(separation), day(produced), I(sequence)});
            m_separations.insert(key, separation);
        }
        const int label = nextId("PRE_ETIQUETA");
        m_etiqueta.row({I(label), I(separation)});
        m_automatica.row({I(nextId("PRODUCAO_AUTOMATICA")), I(label), I(lot)});
    }

    // Must stay the first member: the inserters below are initialized from it in the order of
    // declaration, and they prepare their statements when the generator is built.
    Database &m_db;
    Random m_rng;
    int m_scale;
    QDate m_lastDay;
    // The last id given out for each name; a name used for the first time starts from the 0 that
    // std::map creates.
    std::map<std::string, int> m_ids;
    std::vector<SalesOrder> m_salesOrders;
    std::map<SlaughterKey, SlaughterDayData> m_slaughter;
    std::map<QDate, ReceptionLots> m_receptions;
    // The industrial reception's id by day, sorted by date, so that begin() is the earliest.
    std::map<QDate, int> m_industrialReception;
    QHash<QString, int> m_separations;

    Inserter m_tabela{m_db, "VANDO_PCP", "TABELA_PCP",
                      {"ID_TABELA_PCP", "DESCRICAO", "ORIGEM", "DATA_PROGRAMACAO", "ID_LINHA_PRODUCAO", "ID_FAMILIA"}};
    Inserter m_item{m_db, "VANDO_PCP", "ITEM_TABELA_PCP",
                    {"ID_ITEM_TABELA_PCP", "ID_TABELA_PCP", "SEQUENCIAL_PRODUTO", "ID_ORDEM_VENDA", "CODIGO_EMPRESA",
                     "RASTREABILIDADE", "DATA_ABATE", "DATA_PRODUCAO"}};
    Inserter m_ordem{m_db, "VANDO_PCP", "ORDEM_PRODUCAO",
                     {"ID_ORDEM_PRODUCAO", "ID_TABELA_PCP", "ID_PROCEDENCIA", "NUMERO_CERTIFICADO", "SIF", "DATA"}};
    Inserter m_lote{m_db, "VANDO_PCP", "LOTE_ENTRADA",
                    {"ID_LOTE_ENTRADA", "ID_TABELA_PCP", "ID_ITEM_TABELA_PCP", "ID_LINHA_PRODUCAO", "SEQUENCIAL_PRODUTO",
                     "DATA_PRODUCAO", "DATA_ABATE", "QUANTIDADE", "PESO", "ESPECIE_MOVIMENTO", "ID_ITEM_LOTE_DEVOLUCAO",
                     "ID_ITEM_RECEPCAO_PRODUTO", "CODIGO_SIF", "PROCEDENCIA"}};
    Inserter m_quarteio{m_db, "VANDO_PCP", "QUARTEIO", {"ID_QUARTEIO", "ID_LOTE_ENTRADA", "BANDA"}};
    Inserter m_loteAbate{m_db, "VANDO_PEC", "LOTE_ABATE", {"ID_LOTE_ABATE", "ID_DESTINO_ABATE"}};
    Inserter m_registro{m_db, "VANDO_PEC", "REGISTRO_ABATE",
                        {"ID_REGISTRO_ABATE", "ID_LOTE_ABATE", "SEQUENCIA_ABATE", "DATA_ABATE", "PROCEDENCIA_FINAL",
                         "PROCEDENCIA_FINAL_B"}};
    Inserter m_camara{m_db, "VANDO_PEC", "HISTORICO_ABERTURA_CAMARA", {"ID_HISTORICO_ABERTURA_CAMARA", "MATURACAO"}};
    Inserter m_camaraItem{m_db, "VANDO_PEC", "HISTORICO_ABERTURA_CAMARA_ITEM",
                          {"ID_HISTORICO_ABERTURA_CAMARA_ITEM", "ID_HISTORICO_ABERTURA_CAMARA", "ID_REGISTRO_ABATE", "BANDA"}};
    Inserter m_pesagem{m_db, "VANDO_PEC", "PESAGEM_DESOSSA",
                       {"ID_PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO", "ID_LOTE_ENTRADA", "ID_REGISTRO_ABATE",
                        "SEQUENCIAL_PRODUTO", "PESO", "DATA_MOVIMENTO"}};
    Inserter m_recepcao{m_db, "VANDO_VEN", "RECEPCAO_PRODUTO", {"ID_RECEPCAO_PRODUTO", "ID_DESTINO_ABATE"}};
    Inserter m_rastreado{m_db, "VANDO_PCP", "RECEPCAO_ITEM_RASTREADO",
                         {"ID_RECEPCAO_ITEM_RASTREADO", "ID_RECEPCAO_PRODUTO", "SIF", "MATURACAO_SANITARIA"}};
    Inserter m_itemRecepcao{m_db, "VANDO_VEN", "ITEM_RECEPCAO_PRODUTO",
                            {"ID_ITEM_RECEPCAO_PRODUTO", "ID_RECEPCAO_PRODUTO", "ID_RECEPCAO_ITEM_RASTREADO", "SIF"}};
    Inserter m_separacao{m_db, "VANDO_PCP", "LOTE_SEPARACAO", {"ID_LOTE_SEPARACAO", "DATA_LOTE", "SEQUENCIA_LOTE"}};
    Inserter m_etiqueta{m_db, "VANDO_PCP", "PRE_ETIQUETA", {"ID_PRE_ETIQUETA", "ID_LOTE_SEPARACAO"}};
    Inserter m_automatica{m_db, "VANDO_PCP", "PRODUCAO_AUTOMATICA",
                          {"ID_PRODUCAO_AUTOMATICA", "ID_PRE_ETIQUETA", "ID_LOTE_ENTRADA"}};
};

} // namespace

// Fills a database whose tables exist already and returns the row counts. Ids start again at 1 on
// each call, whatever the tables hold. If generating fails, the transaction is rolled back and the
// error passes to the caller.
TableCounts generateDemo(Database &db, const DemoOptions &options)
{
    // Rejected with a message here, before any statement is prepared, so the limit of 1 in the
    // generator's constructor does not come into play on this path.
    if (options.scale < 1)
        throw Error(QStringLiteral("A escala da demonstração deve ser 1 ou mais"));
    Generator(db, options).run();
    return tableCounts(db);
}

} // namespace r20::plantdb
