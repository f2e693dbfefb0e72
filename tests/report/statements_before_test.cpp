// The statements read from the resources are, byte for byte, the texts the
// report held before they moved out of the code, and so are the assembled ones.

#include "report/report_sql.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace r20::report::sql_before {
// At namespace scope a const object has internal linkage unless it is declared extern, so the
// keyword is what ties these names to definitions in another translation unit. Their names and
// types must match those definitions or the test does not link.
extern const QString kSqlLinhaProducao, kSqlEmissao, kSqlRelatorio, kSqlRelEntradas, kSqlRelEntrTotalPorHabilit,
    kSqlEntradasSemSaidas, kSqlPesquisaOrdemBase, kSqlPesquisaOrdemDatas, kSqlPesquisaOrdemLinha,
    kSqlPesquisaOrdemExclui, kSqlPesquisaDestino, kSqlPesquisaProduto, kSqlSelecionaOrdensLinha,
    kSqlSelecionaOrdensProducao, kSqlSelecionaOrdensAbate, kSqlSelecionaOrdensFim;
// Unlike the others this one is a list of lines. The test compares it twice: joined with line
// feeds as text, then split back into its elements.
extern const QStringList kSqlSelecionaOrdensInicio;
} // namespace r20::report::sql_before

using namespace r20::report;
namespace old = r20::report::sql_before;

TEST(StatementsBefore, SameBytes)
{
    // A null piece selects the whole statement through sql::statement; otherwise the text comes
    // from sql::piece, as for "base" in pesquisa_ordens_producao.
    struct Case {
        const char16_t *name, *piece;
        QString before;
    } cases[] = {
        {u"linhas_producao", nullptr, old::kSqlLinhaProducao},
        {u"data_emissao", nullptr, old::kSqlEmissao},
        {u"relatorio_principal", nullptr, old::kSqlRelatorio},
        {u"relatorio_entradas", nullptr, old::kSqlRelEntradas},
        {u"relatorio_entradas_por_habilitacao", nullptr, old::kSqlRelEntrTotalPorHabilit},
        {u"entradas_sem_saidas", nullptr, old::kSqlEntradasSemSaidas},
        {u"pesquisa_destinos", nullptr, old::kSqlPesquisaDestino},
        {u"pesquisa_produtos", nullptr, old::kSqlPesquisaProduto},
        {u"pesquisa_ordens_producao", u"base", old::kSqlPesquisaOrdemBase},
        {u"pesquisa_ordens_producao", u"datas", old::kSqlPesquisaOrdemDatas},
        {u"pesquisa_ordens_producao", u"linha", old::kSqlPesquisaOrdemLinha},
        {u"pesquisa_ordens_producao", u"exclui", old::kSqlPesquisaOrdemExclui},
        {u"seleciona_ordens_producao", u"inicio", old::kSqlSelecionaOrdensInicio.join(QLatin1Char('\n'))},
        {u"seleciona_ordens_producao", u"linha", old::kSqlSelecionaOrdensLinha},
        {u"seleciona_ordens_producao", u"producao", old::kSqlSelecionaOrdensProducao},
        {u"seleciona_ordens_producao", u"abate", old::kSqlSelecionaOrdensAbate},
        {u"seleciona_ordens_producao", u"fim", old::kSqlSelecionaOrdensFim},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        // A failure is labelled with the statement's name, and with "@" and the piece where there
        // is one, such as "pesquisa_ordens_producao@datas".
        SCOPED_TRACE(name.toStdString() + (c.piece ? "@" + QString::fromUtf16(c.piece).toStdString() : ""));
        const QString now = c.piece ? sql::piece(name, QString::fromUtf16(c.piece)) : sql::statement(name);
        EXPECT_EQ(now.toUtf8().toStdString(), c.before.toUtf8().toStdString());
    }
    // The joined comparison cannot tell one element "a\nb" from the two elements "a" and "b".
    // Splitting the new text also checks where the old list had its boundaries.
    EXPECT_EQ(sql::piece(u"seleciona_ordens_producao", u"inicio").split(QLatin1Char('\n')), old::kSqlSelecionaOrdensInicio);
}
