#pragma once

// Every choice of the report's filter window as a plain value: the window
// fills it from its controls, `r20 pdf` from its options, tests by hand. The
// report logic reads nothing else.

#include <QDate>
#include <QString>

namespace r20::report {

struct FilterChoices {
    // dblLinhaProducao: key of the chosen line (0 = "<Todas>") and its displayed text.
    double linhaProducao = 0;
    QString linhaProducaoTexto = QStringLiteral("<Todas>");

    // dtDataInicio / dtDataFim and cbFiltrarDataProducao.
    QDate dataInicio;
    QDate dataFim;
    bool filtrarDataProducao = true;

    // dtDataAbateInicio / dtDataAbateFim and cbFiltrarDataAbate.
    QDate dataAbateInicio;
    QDate dataAbateFim;
    bool filtrarDataAbate = false;

    // cbTraseiro, cbPontaAgulha, cbDianteiro.
    bool traseiro = true;
    bool pontaAgulha = true;
    bool dianteiro = true;

    // edtOrdemProducao (one order a line) and the caption of lblOrdemProducao.
    QString ordensProducao;
    QString lblOrdemProducao = QStringLiteral("<Todas>");

    // edtDestinos (one sigla a line) and the caption of lblDestinos.
    QString destinos;
    QString lblDestinos = QStringLiteral("<Todos>");

    // edtProduto: its value and its text; the caption of txtProduto.
    double produto = 0;
    QString produtoTexto;
    QString txtProduto = QStringLiteral("<Todos>");

    bool totalizarPorHabilitacao = false; // chkTotalizarPorHabilitacao
    bool assinaturas = true;              // chkAssinaturas
    bool quebraLoteEUA = false;           // cbQuebraLoteEUA
    bool opsSemSaida = true;              // ChkOpsSemSaida (hidden, always checked in the window)
};

// The choices the window shows when it opens on the server's day `today`:
// production on that day, slaughter on the day before, the rest as above.
// `r20` starts from them too.
inline FilterChoices defaultChoices(const QDate &today)
{
    FilterChoices c;
    c.dataInicio = c.dataFim = today;
    c.dataAbateInicio = c.dataAbateFim = today.addDays(-1);
    return c;
}

} // namespace r20::report
