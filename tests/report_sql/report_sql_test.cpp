// The report's statements as the library holds them: every file of
// src/report_sql is built in, read as it stands, and a name or piece that is
// not there is an error, not an empty statement.

#include "core/error.h"
#include "report_sql/report_sql.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace r20;
using namespace r20::report;

namespace {

QString fileText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(ReportSql, EveryFileIsBuiltInAsItStands)
{
    const QDir dir(QStringLiteral(R20_REPORT_SQL_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString text = fileText(dir.filePath(file));
        ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
        EXPECT_EQ(sql::statement(file.chopped(4)), text.chopped(1));
    }
}

TEST(ReportSql, NamesAreTheStatementsThatStandWhole)
{
    // The two assembled ones are read by piece only.
    EXPECT_EQ(sql::names(), (QStringList{"data_emissao", "entradas_sem_saidas", "linhas_producao",
                                          "pesquisa_destinos", "pesquisa_produtos", "relatorio_entradas",
                                          "relatorio_entradas_por_habilitacao", "relatorio_principal"}));
}

TEST(ReportSql, PiecesStandBetweenTheirMarkers)
{
    struct Case {
        const char16_t *name, *piece;
        QString expected;
    } cases[] = {
        // One line, its trailing blank kept; the line break before the next marker is not part of it.
        {u"pesquisa_ordens_producao", u"linha", QStringLiteral("   and t.id_linha_producao = ")},
        // The last piece of a file: the file's final line break is not part of it either.
        {u"pesquisa_ordens_producao", u"exclui",
         QStringLiteral("   and t.Id_Tabela_Pcp not in (select numero from vando.clausula_in where chave = 1)")},
        // Several lines.
        {u"seleciona_ordens_producao", u"inicio",
         QStringLiteral(" select distinct l.id_tabela_pcp  \n   from vando_pcp.lote_entrada l  \n where 1 =1 ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString() + "@" + QString::fromUtf16(c.piece).toStdString());
        EXPECT_EQ(sql::piece(QString::fromUtf16(c.name), QString::fromUtf16(c.piece)), c.expected);
    }
}

TEST(ReportSql, UnknownNamesRaise)
{
    struct Case {
        const char16_t *name, *piece;
    } cases[] = {
        {u"relatorio", nullptr},                      // no such file
        {u"relatorio_principal.sql", nullptr},        // names go without the extension
        {u"pesquisa_ordens_producao", u"fim"},        // a piece of another file
        {u"relatorio_principal", u"base"},            // a file without pieces
        {u"nenhum", u"base"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        if (c.piece)
            EXPECT_THROW(sql::piece(name, QString::fromUtf16(c.piece)), Error);
        else
            EXPECT_THROW(sql::statement(name), Error);
    }
}
