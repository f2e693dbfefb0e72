#pragma once

// TF_RRastreabilidadeSinteseDesossaV6: the filter window of the R20 report.
// A thin view: its controls fill a FilterChoices value, and the report logic
// (R20Report) does the rest, for the preview and for the printer alike.

#include "forms/print_form.h"
#include "report/filter_choices.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace r20::db {
class Connection;
}
namespace r20::lookup {
class TF_PesquisaGlobal7Report;
} // namespace r20::lookup
namespace r20::ui {
class TNumEdit;
} // namespace r20::ui

namespace r20::report {

class R20Report;

class TF_RRastreabilidadeSinteseDesossaV6 : public forms::TCF_Print_Form7 {
    Q_OBJECT
public:
    // Statements run on `connection` (the session's); the lookups use `pesquisa`,
    // the module's one multi-choice dialog. Reads nothing from the database here.
    TF_RRastreabilidadeSinteseDesossaV6(db::Connection &connection, lookup::TF_PesquisaGlobal7Report *pesquisa,
                                        QWidget *parent = nullptr);
    ~TF_RRastreabilidadeSinteseDesossaV6() override;

    // The filter choices as the controls hold them now.
    FilterChoices choices() const;
    R20Report &report() { return *m_report; }

    // 1 when chkTotalizarPorHabilitacao is checked, else 0.
    int AgrupaPorHabilitacao() const;
    // Scratch list 1 from the production-order memo (see R20Report::InsereOrdemProducao).
    void InsereOrdemProducao();

    // Form fields (the report logic keeps the copies the run uses).
    std::int16_t filtrarDataAbate = 0;
    std::int16_t filtrarDataProducao = 0;

    // Controls, by their names.
    QComboBox *dblLinhaProducao = nullptr;
    QDateEdit *dtDataInicio = nullptr;
    QDateEdit *dtDataFim = nullptr;
    QCheckBox *cbFiltrarDataProducao = nullptr;
    QDateEdit *dtDataAbateInicio = nullptr;
    QDateEdit *dtDataAbateFim = nullptr;
    QCheckBox *cbFiltrarDataAbate = nullptr;
    QCheckBox *cbTraseiro = nullptr;
    QCheckBox *cbPontaAgulha = nullptr;
    QCheckBox *cbDianteiro = nullptr;
    QPlainTextEdit *edtOrdemProducao = nullptr;
    QToolButton *btnOrdemProducao = nullptr;
    QLabel *lblOrdemProducao = nullptr;
    QPlainTextEdit *edtDestinos = nullptr;
    QToolButton *b_pesquisaDestino = nullptr;
    QLabel *lblDestinos = nullptr;
    ui::TNumEdit *edtProduto = nullptr;
    QToolButton *btnProduto = nullptr;
    QLabel *txtProduto = nullptr;
    QCheckBox *chkTotalizarPorHabilitacao = nullptr;
    QCheckBox *chkAssinaturas = nullptr;
    QCheckBox *cbQuebraLoteEUA = nullptr;
    QCheckBox *ChkOpsSemSaida = nullptr;
    // The progress line under the options: what the report's queries are doing.
    QLabel *lblProgresso = nullptr;

    // What "&Visualiza" and "&Imprime" do with the prepared report; tests replace them.
    using Output = std::function<void(TF_RRastreabilidadeSinteseDesossaV6 &)>;
    void setPreviewOutput(Output output) { m_preview = std::move(output); }
    void setPrinterOutput(Output output) { m_printer = std::move(output); }

public slots:
    void FormShow();
    void HabilitaDataProducao(bool enable);
    void HabilitaDataAbate(bool enable);
    void cbFiltrarDataProducaoClick();
    void cbFiltrarDataAbateClick();
    void btnOrdemProducaoClick();
    void edtOrdemProducaoExit();
    void b_pesquisaDestinoClick();
    void edtDestinosExit();
    void btnProdutoClick();
    // Throws Abort after its message when no product has the code.
    void edtProdutoExit();

protected:
    void B_VisualizaClick(QObject *Sender) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QStringList> openLookup(const QString &sql, bool multiple);
    // Runs the report's queries (R20Report::prepare) on a worker thread while
    // the window stays alive: a busy cursor, the progress line, repaints. Esc
    // or the close box cancel the run: Abort, and nothing is shown. Input
    // meant for the module's windows waits; the keys typed meanwhile are kept
    // for the preview. Errors of the queries leave as they came.
    void runQueries(const FilterChoices &choices);
    // The keys typed during the last run, sent to `to` once it is on screen.
    void deliverTypedAhead(QWidget *to);

    std::vector<std::unique_ptr<QKeyEvent>> m_typedAhead;

    db::Connection &m_connection;
    lookup::TF_PesquisaGlobal7Report *m_pesquisa;
    std::unique_ptr<R20Report> m_report;
    Output m_preview;
    Output m_printer;
};

// The clock rule of a modal opening: the server and the local clock disagree
// when they are more than 3 hours apart (exactly 3 hours passes).
bool clocksDisagree(const QDateTime &server, const QDateTime &local);

// The report export's opening: a new window; the server's and the local
// clocks read; modal: the window shown and closed (nullptr returned), or the
// warning "Data/hora do servidor é muito diferente do computador local." and
// no window; non-modal: the window shown without comparing, returned to the
// caller, who owns it.
using LocalClock = std::function<QDateTime()>;
TF_RRastreabilidadeSinteseDesossaV6 *Ex_F_RRastreabilidadeSinteseDesossaV6(bool modal, db::Connection &connection,
                                                                         lookup::TF_PesquisaGlobal7Report *pesquisa,
                                                                         const LocalClock &localClock = {});

} // namespace r20::report
