/*
 * Builds a throwaway SQLite plant for a test and turns query answers into text that is easy to
 * compare. The constructor creates the file, loads the chosen rows and the caller's extras through
 * one Database, and may then renew the session objects. The row sets and the text given to
 * Plant::exec pass through withTableNames, which swaps SCHEMA.TABLE for the plant's stored table
 * names; the free run and exec send their SQL to a db::Connection as written. rowsOf formats
 * through cell, and scratchList reads through run.
 */
#include "plant.h"

#include "db/query.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/schema.h"
#include "plantdb/session_objects.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace r20::test {

namespace {

// The rows of PlantRows::Report, written with SCHEMA.TABLE names.
const char *reportRows()
{
    // Apart from EMPRESA and LOTE_ENTRADA the inserts name no columns, so SQLite needs a value for
    // each column in the schema's order, and a new column in such a table means editing its rows
    // here. Lots 1 and 2 share item 5011 and add up to 10 + 5 = 15 pieces and 100.5 + 50.25 =
    // 150.75 in PESO. Lot 8 weighs 7.5 with a QUANTIDADE of 0. QUARTEIO names lot 101 alone, which
    // weighings 1 and 2 (120 and 110) carry; weighings 3 and 4 carry lot 102.
    return R"(
INSERT INTO VANDO_FIS.EMPRESA (CODIGO_EMPRESA, NOME, SIF, CIDADE, UF) VALUES (1, 'Frigorifico Vale', 1234, 'Campo Verde', 'MT');
INSERT INTO VANDO_FIS.PAIS VALUES (1, 'ALEMANHA');
INSERT INTO VANDO_FIS.PAIS VALUES (2, 'CHINA');
INSERT INTO VANDO_MAT.MATERIAL VALUES (1, 'BOVINO TRASEIRO');
INSERT INTO VANDO_MAT.MATERIAL VALUES (2, 'BOVINO DIANTEIRO');
INSERT INTO VANDO_MAT.MATERIAL VALUES (3, 'MIUDOS');
INSERT INTO VANDO_MAT.MATERIAL VALUES (4, 'PONTA');
INSERT INTO VANDO_PEC.PARAMETROS VALUES (1, 1, 0);
INSERT INTO VANDO_PEC.DESTINO_ABATE VALUES (1, 'UE', 'UNIAO EUROPEIA', 1, 'D', 1, 1, 'UE');
INSERT INTO VANDO_PEC.DESTINO_ABATE VALUES (2, 'CHI', 'CHINA', 1, 'D', 2, 1, 'CHI');
INSERT INTO VANDO_PEC.DESTINO_ABATE VALUES (3, 'EUA', 'ESTADOS UNIDOS', 0, 'D', 3, 1, 'EUA');
INSERT INTO VANDO_PCP.FAMILIA VALUES (1, 'TRASEIRO', 1);
INSERT INTO VANDO_PCP.FAMILIA VALUES (2, 'PONTA DE AGULHA', 2);
INSERT INTO VANDO_PCP.FAMILIA VALUES (3, 'DIANTEIRO', 3);
INSERT INTO VANDO_PCP.FAMILIA VALUES (4, 'MIUDOS', NULL);
INSERT INTO VANDO_PCP.GRUPO VALUES (1, 'CORTES TRASEIRO', 1);
INSERT INTO VANDO_PCP.GRUPO VALUES (2, 'CORTES PONTA', 2);
INSERT INTO VANDO_PCP.GRUPO VALUES (3, 'CORTES DIANTEIRO', 3);
INSERT INTO VANDO_PCP.GRUPO VALUES (4, 'MIUDOS', 4);
INSERT INTO VANDO_VEN.TIPO_CONSERVACAO VALUES (1, 'RESFRIADO');
INSERT INTO VANDO_VEN.TIPO_CONSERVACAO VALUES (2, 'CONGELADO');
INSERT INTO VANDO_VEN.PRODUTO VALUES (1, 101, 'PICANHA', 1, 1, 1);
INSERT INTO VANDO_VEN.PRODUTO VALUES (2, 102, 'ALCATRA COMPLETA COM MAMINHA', 2, 1, 1);
INSERT INTO VANDO_VEN.PRODUTO VALUES (3, 201, 'PALETA', 1, 3, 2);
INSERT INTO VANDO_VEN.PRODUTO VALUES (4, 301, 'FIGADO', 2, 4, 3);
INSERT INTO VANDO_VEN.PRODUTO VALUES (9, 900, 'TRASEIRO BOI', 1, 1, 1);
INSERT INTO VANDO_PCP.FAMILIA_MATERIA_PRIMA VALUES (1, 1);
INSERT INTO VANDO_PCP.GRUPO_MATERIA_PRIMA VALUES (1, 9);
INSERT INTO VANDO_VEN.ORDEM_VENDA VALUES (1, 1, 1);
INSERT INTO VANDO_VEN.ORDEM_VENDA VALUES (2, 2, 2);
INSERT INTO VANDO_PEC.LOTE_ABATE VALUES (1, 1);
INSERT INTO VANDO_PEC.REGISTRO_ABATE VALUES (1, 1, 10, '2024-03-14 00:00:00', NULL, NULL);
INSERT INTO VANDO_PCP.LINHA_PRODUCAO VALUES (1, 'DESOSSA A', 1, 1, NULL, NULL, 'D');
INSERT INTO VANDO_PCP.LINHA_PRODUCAO VALUES (2, 'DESOSSA B', 1, 1, 4321, 'Unidade Norte', 'D');
INSERT INTO VANDO_PCP.LINHA_PRODUCAO VALUES (3, 'ABATE', 1, 1, NULL, NULL, 'M');
INSERT INTO VANDO_PCP.PROCEDENCIA VALUES (1, 'PROPRIA');
INSERT INTO VANDO_PCP.TABELA_PCP VALUES (501, 'OP DESOSSA 501', 'P', '2024-03-15 00:00:00', 1, 1);
INSERT INTO VANDO_PCP.TABELA_PCP VALUES (502, 'OP DESOSSA 502', 'P', '2024-03-15 00:00:00', 2, 3);
INSERT INTO VANDO_PCP.TABELA_PCP VALUES (503, 'OP SEM SAIDA 503', 'P', '2024-03-15 00:00:00', 1, 1);
INSERT INTO VANDO_PCP.TABELA_PCP VALUES (504, 'OP ZERO 504', 'P', '2024-03-15 00:00:00', 1, 3);
INSERT INTO VANDO_PCP.TABELA_PCP VALUES (600, 'ABATE 600', 'A', '2024-03-14 00:00:00', 3, 1);
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5011, 501, 1, 1, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5012, 501, 2, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5013, 501, 1, 2, 1, 'EXT-77', '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5021, 502, 3, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5031, 503, 1, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5041, 504, 4, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (5042, 504, 3, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ITEM_TABELA_PCP VALUES (6001, 600, 9, NULL, 1, NULL, '2024-03-14 00:00:00', '2024-03-14 00:00:00');
INSERT INTO VANDO_PCP.ORDEM_PRODUCAO VALUES (1, 501, 1, 'CERT-501', NULL, '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.ORDEM_PRODUCAO VALUES (3, 503, 1, 'CERT-503', NULL, '2024-03-15 00:00:00');
INSERT INTO VANDO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO, DATA_PRODUCAO, DATA_ABATE, QUANTIDADE, PESO, ESPECIE_MOVIMENTO, ID_ITEM_LOTE_DEVOLUCAO) VALUES
  (1, 501, 5011, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 10, 100.5, 'PRD', NULL),
  (2, 501, 5011, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 5, 50.25, 'PRD', NULL),
  (3, 501, 5012, 1, 2, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 8, 80, 'PRD', NULL),
  (4, 501, 5013, 1, 1, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 4, 40, 'PRD', NULL),
  (5, 501, 5012, 1, 2, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 3, 33, 'DEV', 77),
  (6, 502, 5021, 2, 3, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 6, 60, 'PRD', NULL),
  (7, 504, 5041, 1, 4, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 2, 3, 'PRD', NULL),
  (8, 504, 5042, 1, 3, '2024-03-15 00:00:00', '2024-03-14 00:00:00', 0, 7.5, 'PRD', NULL),
  (101, 600, 6001, 3, 9, '2024-03-14 00:00:00', '2024-03-14 00:00:00', 1, 120, 'ENT', NULL),
  (102, 600, 6001, 3, 9, '2024-03-14 00:00:00', '2024-03-14 00:00:00', 1, 95.5, 'ENT', NULL);
INSERT INTO VANDO_PCP.QUARTEIO VALUES (1, 101, 1);
INSERT INTO VANDO_PCP.LOTE_SEPARACAO VALUES (1, '2024-03-15 00:00:00', 1);
INSERT INTO VANDO_PCP.PRE_ETIQUETA VALUES (1, 1);
INSERT INTO VANDO_PCP.PRODUCAO_AUTOMATICA VALUES (1, 1, 1);
INSERT INTO VANDO_PEC.PESAGEM_DESOSSA VALUES (1, 1, 101, 1, 9, 120, '2024-03-15 08:00:00');
INSERT INTO VANDO_PEC.PESAGEM_DESOSSA VALUES (2, 1, 101, 1, 9, 110, '2024-03-15 08:05:00');
INSERT INTO VANDO_PEC.PESAGEM_DESOSSA VALUES (3, 1, 102, 1, 9, 95.5, '2024-03-15 08:10:00');
INSERT INTO VANDO_PEC.PESAGEM_DESOSSA VALUES (4, 3, 102, 1, 9, 88, '2024-03-15 09:00:00');
)";
}

const char *companyRows()
{
    // Columns are named here, so the ones left out take their defaults. This set adds no rows for
    // the group 2 and material 7 that the product refers to.
    return R"(
INSERT INTO VANDO_FIS.EMPRESA (CODIGO_EMPRESA, NOME) VALUES (1, 'Frigorifico Um');
INSERT INTO VANDO_FIS.EMPRESA (CODIGO_EMPRESA, NOME) VALUES (12, 'Frigorifico Doze');
INSERT INTO VANDO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, ID_TIPO_CONSERVACAO, ID_GRUPO, CODIGO_MATERIAL) VALUES (1, 4711, 'PICANHA', 1, 2, 7);
)";
}

QString withTableNames(const QString &text)
{
    // The schema has to start with VANDO, so an alias such as E.NOME is left alone. Names are
    // matched in capitals and underscores only: one with a digit or a small letter stays as
    // written. The match knows nothing of SQL quoting, so a string literal that looks like
    // VANDO_FIS.EMPRESA is replaced too.
    static const QRegularExpression table(QStringLiteral("\\b(VANDO(?:_[A-Z]+)?)\\.([A-Z_]+)\\b"));
    QString out;
    qsizetype last = 0;
    for (auto it = table.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies what lies between the previous match and this one; last always points just past
        // the text already handled.
        out += text.mid(last, m.capturedStart() - last);
        out += plantdb::tableName(m.captured(1), m.captured(2));
        last = m.capturedEnd();
    }
    // The tail after the last match, or the whole text when nothing matched, since last is then
    // still 0.
    out += text.mid(last);
    return out;
}

} // namespace

Plant::Plant(const PlantOptions &options)
{
    // The file lies in the member dir, a QTemporaryDir, so it is removed together with the Plant.
    path = dir.filePath(QStringLiteral("plant.db"));
    plantdb::PlantAccess access;
    access.user = QString::fromLatin1(kUser);
    access.password = QString::fromLatin1(kPassword);
    access.rolePassword = QString::fromLatin1(kRolePassword);
    access.cost = plantdb::HashCost::Minimal;
    plantdb::createPlantFile(path, access);
    {
        // The block ends this Database before the session objects are installed and before the
        // caller can open the plant.
        db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadWrite);
        // Neither row set has an EMPRESA row for company 2; a test that needs one has to add it,
        // for example in fill.
        if (options.salesUser)
            plantdb::createUser(db, QStringLiteral("VENDAS"), QStringLiteral("vendas"), plantdb::HashCost::Minimal,
                                std::vector<qint64>{2});
        switch (options.rows) {
        case PlantRows::None:
            break;
        case PlantRows::Companies:
            db.exec(withTableNames(QString::fromUtf8(companyRows())));
            break;
        case PlantRows::Report:
            db.exec(withTableNames(QString::fromUtf8(reportRows())));
            break;
        }
        // Runs last, so it can build on the rows above. It gets the Database itself, and its
        // statements do not pass through withTableNames.
        if (options.fill)
            options.fill(db);
    }
    if (options.freshSessionObjects) {
        // The same password the file was created with above. The variable belongs to the process,
        // so it stays set after this Plant is gone.
        qputenv("R20_SENHA_ROLE", kRolePassword);
        db::sqlite::installExtension(std::make_shared<plantdb::PlantExtension>());
    }
}

void Plant::exec(const QString &text) const
{
    // Opens its own Database for each call, apart from the connection of any session on the same
    // file.
    db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadWrite);
    db.exec(withTableNames(text));
}

void Plant::setLogo(qint64 company, const std::optional<QByteArray> &logo) const
{
    db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadWrite);
    // A table name cannot be a bound parameter in SQLite, so it goes in through arg, while the
    // values are bound.
    auto st = db.prepare(QStringLiteral("UPDATE %1 SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = :c")
                             .arg(plantdb::tableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA"))));
    // Only nullopt asks for NULL; an empty QByteArray still goes through fromBytes.
    st.bind(QStringLiteral(":logo"), logo ? Variant::fromBytes(*logo) : Variant::null());
    st.bind(QStringLiteral(":c"), Variant::fromInt64(company));
    // A prepared UPDATE does its work when it is stepped, and it returns no rows, so the empty
    // loop simply runs it to its end. A company that does not exist changes nothing and raises no
    // failure here.
    while (st.step()) {
    }
}

QByteArray Plant::bytes() const
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString cell(const Variant &v)
{
    // NULL and an empty string both come out as empty text, so a comparison cannot tell them
    // apart.
    if (v.isNull())
        return {};
    // Shortest fixed notation, without exponent or trailing zeros: 120.0 gives "120" and 95.5
    // gives "95.5". QString::number uses the C locale, so useBrazilianFormats does not change the
    // decimal point.
    if (v.type() == VariantType::Double)
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.toString();
}

QStringList rowsOf(const db::DataSet &data)
{
    QStringList out;
    for (int r = 0; r < data.rowCount(); ++r) {
        // Fields are joined without escaping: a row of 1, NULL and 100.5 becomes "1||100.5", and a
        // "|" inside a value looks like a field border.
        QStringList fields;
        for (const Variant &v : data.row(r))
            fields << cell(v);
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

QStringList namesOf(const db::DataSet &data)
{
    QStringList out;
    for (const db::Field &f : data.fields())
        out << f.name;
    return out;
}

db::DataSet run(db::Connection &c, const QString &sql, const Binds &params)
{
    db::Query q(c);
    q.setSql(sql);
    // Names are given without the colon here, as scratchList does with "k" for :k, unlike the
    // statement in Plant::setLogo, which binds ":logo".
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    return q.open();
}

// Binds its parameters just as run does, but calls execSql and hands nothing back, for statements
// without a result set. It issues no commit of its own.
void exec(db::Connection &c, const QString &sql, const Binds &params)
{
    db::Query q(c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    q.execSql();
}

QStringList scratchList(db::Connection &c, int chave)
{
    // Reads through the caller's connection, so it sees the lists as that session does. The
    // SCHEMA.TABLE name is left for the connection to handle.
    const db::DataSet ds = run(c, QStringLiteral("SELECT NUMERO, CARACTER FROM VANDO.CLAUSULA_IN WHERE CHAVE = :k ORDER BY NUMERO, CARACTER"),
                               {{QStringLiteral("k"), Variant::fromInt32(chave)}});
    QStringList out;
    // An entry's text is its NUMERO when it has one and its CARACTER otherwise, so a NUMERO of 501
    // gives "501".
    for (int r = 0; r < ds.rowCount(); ++r)
        out << (ds.valueAt(r, 0).isNull() ? ds.valueAt(r, 1).toString() : QString::number(ds.valueAt(r, 0).toDouble()));
    return out;
}

} // namespace r20::test
