#pragma once

// Statements of the R20 report, in Oracle SQL. Each is used as it stands; the
// production-order lookup and the order selection are assembled from pieces.

#include <QString>
#include <QStringList>

namespace r20::report::sql {

extern const QString kSqlLinhaProducao;          // the production-line list of the selector
extern const QString kSqlEmissao;                // the plant's emission-date parameter
extern const QString kSqlRelatorio;              // Q_Relatorio
extern const QString kSqlRelEntradas;            // Q_RelEntradas
extern const QString kSqlRelEntrTotalPorHabilit; // Q_RelEntrTotalPorHabilit
extern const QString kSqlEntradasSemSaidas;      // Q_EntradasSemSaidas

extern const QString kSqlPesquisaOrdemBase;
extern const QString kSqlPesquisaOrdemDatas;
extern const QString kSqlPesquisaOrdemLinha;
extern const QString kSqlPesquisaOrdemExclui;
extern const QString kSqlPesquisaDestino;
extern const QString kSqlPesquisaProduto;

extern const QStringList kSqlSelecionaOrdensInicio;
extern const QString kSqlSelecionaOrdensLinha;
extern const QString kSqlSelecionaOrdensProducao;
extern const QString kSqlSelecionaOrdensAbate;
extern const QString kSqlSelecionaOrdensFim;

} // namespace r20::report::sql
