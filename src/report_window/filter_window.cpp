/*
 * Shows the filter window of the R20 report, runs the report's queries and hands the result to the
 * printer or the preview. The controls are gathered into one FilterChoices by choices(), which
 * runQueries passes to R20Report::prepare on a worker thread while a local event loop keeps the
 * window painting. During that time a QueryRun filters the whole application's input, so that the
 * busy connection isn't used by another handler. Keys typed meanwhile are kept and replayed to the
 * preview. Handlers report failure by throwing, and ui::runGuarded stands between them and Qt's
 * signals.
 */
#include "report_window/filter_window.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "engine/document.h"
#include "engine_view/print.h"
#include "forms/preview_window.h"
#include "lookup/multi_lookup.h"
#include "ui/num_edit.h"
#include "lookup/date_edit.h"
#include "report_window/preview_exports.h"
#include "report/r20_report.h"
#include "report_sql/report_sql.h"
#include "session/db_routines.h"
#include "ui/error_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <exception>
#include <mutex>
#include <thread>

namespace r20::report {

namespace {

// Control places are given in window coordinates and moved up by this much: a field at top 61 sits
// at 24 in the client panel.
constexpr int kToolBarHeight = 37; // the base form's tool bar strip above the client panel

// The button belongs to its parent. Its tooltip's F3 is not handled here: the window's eventFilter
// turns that key, pressed in the matching field, into a click.
QToolButton *lookupButton(QWidget *parent, const QString &name, QRect place)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setIconSize(QSize(11, 12));
    b->setGeometry(place);
    b->setToolTip(QStringLiteral("Pesquisar (F3)"));
    return b;
}

// With a positive width the label is exactly that wide and 16 high. Otherwise its height follows
// the font and its width is 250, so that a longer text set later still has room.
QLabel *navyLabel(QWidget *parent, const QString &name, const QString &text, QPoint at, int width = -1)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    if (width > 0)
        l->setGeometry(at.x(), at.y(), width, 16);
    else {
        l->move(at);
        l->adjustSize();
        l->setMinimumWidth(250);
        l->resize(250, l->height());
    }
    return l;
}

// Appends lines to a memo and selects them, so that typing replaces what
// the lookup brought (as the numeric edit does with a value set while it has
// the focus); the lines that were there stay as they were.
void appendSelected(QPlainTextEdit *memo, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const bool wasEmpty = memo->document()->isEmpty();
    // The start is computed before appending. A memo holding "12" and "15" has 5 characters
    // counting the line break, so the first new line begins at 6, after one more break. An empty
    // memo gets no break and starts at 0.
    const int start = wasEmpty ? 0 : int(memo->toPlainText().size()) + 1;
    for (const QString &line : lines)
        memo->appendPlainText(line);
    QTextCursor cursor(memo->document());
    cursor.setPosition(start);
    // The anchor stays at the first new line and the cursor goes to the end, so the selection
    // covers just what was appended.
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

// The state of one run of the report's queries, as the window sees it while
// the worker thread runs them: user input to the module's windows is held
// back (the connection is busy), Esc and the close box cancel, the keys
// typed are kept.
class QueryRun : public QObject {
public:
    // Only refers to the window and the connection; both have to outlive the run.
    QueryRun(QWidget *window, db::Connection &connection) : m_window(window), m_connection(connection) {}

    bool cancelled() const { return m_cancelled; }
    // Key presses in the order they came, Esc excepted. They are clones, because Qt's own event
    // objects don't outlive their delivery.
    std::vector<std::unique_ptr<QKeyEvent>> typed;

    // The step is written by the worker thread and read by the window's timer, so both sides take
    // the mutex and work on a copy of the text. m_cancelled needs no lock: it is touched only from
    // the window's thread.
    QString step() const
    {
        std::lock_guard lock(m_mutex);
        return m_step;
    }
    void setStep(const QString &step)
    {
        std::lock_guard lock(m_mutex);
        m_step = step;
    }

protected:
    // Installed on the application, so it sees events before their receivers and before the
    // filters set on single widgets; F3 in a memo is therefore kept as a typed key and opens no
    // lookup during a run. Returning true swallows an event. Paint, timer and other events pass,
    // which keeps the progress text alive.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = qobject_cast<QWidget *>(watched);
        // Qt delivers input to the native window object first and to the widget afterwards.
        // Letting the first pass means each key is handled once, at the widget.
        if (!widget)
            return false;
        switch (event->type()) {
        // Accepting the override makes Qt send the key on as an ordinary KeyPress, where it is
        // kept or cancels the run.
        case QEvent::ShortcutOverride:
            // Keys come to the filter, not to the window's shortcuts.
            event->accept();
            return true;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape)
                cancel();
            else
                typed.emplace_back(static_cast<QKeyEvent *>(key->clone()));
            return true;
        }
        case QEvent::Close:
            // Ignoring the event keeps the window open, as runQueries is still on the stack with
            // its worker running. The close request becomes a cancel, and the user has to close
            // again afterwards. Other windows' close events pass untouched.
            if (widget == m_window) {
                event->ignore();
                cancel();
                return true;
            }
            return false;
        // Key releases are dropped too; deliverTypedAhead makes a new one for each press it
        // replays.
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }

private:
    // A second Esc or click on the close box does nothing. The connection is told to cancel, but
    // the run ends only when prepare returns or throws on the worker.
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        m_connection.setCancelled(true);
    }

    QWidget *m_window;
    db::Connection &m_connection;
    bool m_cancelled = false;
    mutable std::mutex m_mutex;
    QString m_step;
};

} // namespace

// The difference has to exceed three hours either way: with the server at 12:00, a local 15:00 or
// 09:00 still agrees, while 15:01 or 08:59 does not.
bool clocksDisagree(const QDateTime &server, const QDateTime &local)
{
    // Both are wall-clock readings; compare them as such, whatever zone tag they carry.
    const QDateTime s(server.date(), server.time(), Qt::UTC);
    const QDateTime l(local.date(), local.time(), Qt::UTC);
    constexpr qint64 kTolerance = 3 * 3600 * 1000;
    return s.addMSecs(-kTolerance) > l || s.addMSecs(kTolerance) < l;
}

// Builds the controls by hand at fixed places, owned by the client panel through Qt's parent
// links. Connections are made last, so setting the initial check marks runs no handler; FormShow
// brings the dependent state into line later. The connection and the lookup window are only
// referred to.
TF_RRastreabilidadeSinteseDesossaV6::TF_RRastreabilidadeSinteseDesossaV6(db::Connection &connection,
                                                                         lookup::TF_PesquisaGlobal7Report *pesquisa,
                                                                         QWidget *parent)
    : forms::TCF_Print_Form7(parent)
    , m_connection(connection)
    , m_pesquisa(pesquisa)
    , m_report(std::make_unique<R20Report>(connection))
{
    setObjectName(QStringLiteral("F_RRastreabilidadeSinteseDesossaV6"));
    setWindowTitle(QString::fromUtf16(kTituloRelatorio));
    setClientSize(507, 402);

    QWidget *p = ClientPanel;
    // Places are the window's client coordinates; the client panel starts below the tool bar.
    auto at = [](int left, int top, int width, int height) { return QRect(left, top - kToolBarHeight, width, height); };
    auto label = [&](const QString &text, int top) {
        auto *l = new QLabel(text, p);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(at(0, top, 124, 21));
        return l;
    };
    auto check = [&](const QString &name, const QString &caption, QRect place, bool checked) {
        auto *c = new QCheckBox(caption, p);
        c->setObjectName(name);
        c->setGeometry(place);
        c->setChecked(checked);
        return c;
    };
    auto dateEdit = [&](const QString &name, QRect place) {
        auto *d = new lookup::MaskedDateEdit(p);
        d->setObjectName(name);
        d->setGeometry(place);
        return d;
    };
    auto memo = [&](const QString &name, QRect place) {
        auto *m = new QPlainTextEdit(p);
        m->setObjectName(name);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab and Shift+Tab leave a memo as they leave every other field.
        m->setTabChangesFocus(true);
        m->setGeometry(place);
        return m;
    };

    label(QStringLiteral("Linha Produção"), 61);
    dblLinhaProducao = new QComboBox(p);
    dblLinhaProducao->setObjectName(QStringLiteral("dblLinhaProducao"));
    dblLinhaProducao->setGeometry(at(128, 61, 353, 21));

    label(QStringLiteral("Data Produção"), 86);
    dtDataInicio = dateEdit(QStringLiteral("dtDataInicio"), at(128, 86, 109, 21));
    dtDataFim = dateEdit(QStringLiteral("dtDataFim"), at(247, 86, 112, 21));
    cbFiltrarDataProducao = check(QStringLiteral("cbFiltrarDataProducao"), QString(), at(361, 89, 15, 17), true);

    label(QStringLiteral("Data Abate"), 110);
    dtDataAbateInicio = dateEdit(QStringLiteral("dtDataAbateInicio"), at(128, 110, 109, 21));
    dtDataAbateFim = dateEdit(QStringLiteral("dtDataAbateFim"), at(247, 110, 112, 21));
    cbFiltrarDataAbate = check(QStringLiteral("cbFiltrarDataAbate"), QString(), at(361, 112, 15, 17), false);

    label(QStringLiteral("Tipo Peça"), 136);
    cbTraseiro = check(QStringLiteral("cbTraseiro"), QStringLiteral("Traseiro"), at(128, 138, 70, 17), true);
    cbPontaAgulha = check(QStringLiteral("cbPontaAgulha"), QStringLiteral("Ponta de Agulha"), at(200, 138, 106, 17), true);
    cbDianteiro = check(QStringLiteral("cbDianteiro"), QStringLiteral("Dianteiro"), at(308, 139, 80, 17), true);

    label(QStringLiteral("Ordem de Produção"), 164);
    edtOrdemProducao = memo(QStringLiteral("edtOrdemProducao"), at(128, 164, 81, 55));
    btnOrdemProducao = lookupButton(p, QStringLiteral("btnOrdemProducao"), at(212, 164, 21, 21));
    lblOrdemProducao = navyLabel(p, QStringLiteral("lblOrdemProducao"), QStringLiteral("<Todas>"), at(235, 168, 0, 0).topLeft());

    label(QStringLiteral("Destino"), 222);
    edtDestinos = memo(QStringLiteral("edtDestinos"), at(128, 222, 81, 55));
    b_pesquisaDestino = lookupButton(p, QStringLiteral("b_pesquisaDestino"), at(212, 222, 21, 22));
    lblDestinos = navyLabel(p, QStringLiteral("lblDestinos"), QStringLiteral("<Todos>"), at(235, 226, 0, 0).topLeft());

    label(QStringLiteral("Produto"), 280);
    edtProduto = new ui::TNumEdit(p);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    edtProduto->setDecimals(0);
    edtProduto->setShowSeparator(false);
    edtProduto->setAlignment(Qt::AlignRight);
    edtProduto->setGeometry(at(128, 280, 81, 21));
    edtProduto->clear();
    btnProduto = lookupButton(p, QStringLiteral("btnProduto"), at(212, 280, 21, 20));
    txtProduto = navyLabel(p, QStringLiteral("txtProduto"), QStringLiteral("<Todos>"), at(235, 284, 0, 0).topLeft(), 254);

    chkTotalizarPorHabilitacao = check(QStringLiteral("chkTotalizarPorHabilitacao"),
                                       QStringLiteral("Agrupar Entradas por Tipo Peça e Habilitação"), at(128, 312, 248, 17), false);
    chkAssinaturas = check(QStringLiteral("chkAssinaturas"), QStringLiteral("Exibir Assinaturas"), at(128, 331, 217, 17), true);
    cbQuebraLoteEUA = check(QStringLiteral("cbQuebraLoteEUA"), QStringLiteral("Quebra por Lote EUA"), at(128, 350, 217, 17), false);
    ChkOpsSemSaida = check(QStringLiteral("ChkOpsSemSaida"), QStringLiteral("Exibir OPs que não possuem Saídas"),
                           at(128, 370, 217, 17), true);
    // Hidden but still read: choices() passes its checked state on as opsSemSaida, so the option
    // stays on with no way for the user to change it here.
    ChkOpsSemSaida->setVisible(false);
    lblProgresso = new QLabel(p);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    lblProgresso->setGeometry(at(8, 384, 491, 16));

    QWidget *order[] = {dblLinhaProducao, dtDataInicio, dtDataFim, cbFiltrarDataProducao, dtDataAbateInicio,
                        dtDataAbateFim, cbFiltrarDataAbate, cbTraseiro, cbPontaAgulha, cbDianteiro,
                        edtOrdemProducao, btnOrdemProducao, edtDestinos, b_pesquisaDestino, edtProduto, btnProduto,
                        chkTotalizarPorHabilitacao, chkAssinaturas, cbQuebraLoteEUA, ChkOpsSemSaida};
    // Links each control to the one before it, so the array's order is the Tab order; a new
    // control has to be put in its place here.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Wraps a member handler for use as a slot. Qt doesn't support exceptions passing through its
    // signal delivery, and these handlers throw Error and Abort.
    auto guarded = [this](auto handler) {
        return [this, handler] { ui::runGuarded(this, [&] { (this->*handler)(); }); };
    };
    connect(cbFiltrarDataProducao, &QCheckBox::toggled, this, guarded(&TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataProducaoClick));
    connect(cbFiltrarDataAbate, &QCheckBox::toggled, this, guarded(&TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataAbateClick));
    connect(btnOrdemProducao, &QToolButton::clicked, this, guarded(&TF_RRastreabilidadeSinteseDesossaV6::btnOrdemProducaoClick));
    connect(b_pesquisaDestino, &QToolButton::clicked, this, guarded(&TF_RRastreabilidadeSinteseDesossaV6::b_pesquisaDestinoClick));
    connect(btnProduto, &QToolButton::clicked, this, guarded(&TF_RRastreabilidadeSinteseDesossaV6::btnProdutoClick));
    connect(edtProduto, &ui::TNumEdit::exited, this, [this] {
        // A failed check keeps the focus in the field, which also stops a report command.
        if (!ui::runGuarded(this, [&] { edtProdutoExit(); }))
            edtProduto->setFocus();
    });
    // Gives these three fields F3, and the two memos their label update on losing the focus; the
    // numeric field has its exited signal for that.
    for (QWidget *w : {static_cast<QWidget *>(edtOrdemProducao), static_cast<QWidget *>(edtDestinos),
                       static_cast<QWidget *>(edtProduto)})
        w->installEventFilter(this);

    // Both report buttons run the one handler, told apart by the button.
    bindClick(B_Imprime, [this](QObject *Sender) { B_VisualizaClick(Sender); });
}

// Defined here, where R20Report is a complete type, as deleting it through its unique_ptr
// requires.
TF_RRastreabilidadeSinteseDesossaV6::~TF_RRastreabilidadeSinteseDesossaV6() = default;

void TF_RRastreabilidadeSinteseDesossaV6::showEvent(QShowEvent *event)
{
    forms::TCF_Print_Form7::showEvent(event);
    ui::runGuarded(this, [&] { FormShow(); });
}

// Runs at each show event, after the base form's own handling: it reloads the production lines,
// clears the orders' scratch list and puts line and dates back to their defaults. Memos, product
// and check marks keep what they had.
void TF_RRastreabilidadeSinteseDesossaV6::FormShow()
{
    const db::DataSet linhas = m_report->linhasProducao();
    dblLinhaProducao->clear();
    // Column 1 is the text shown; column 0 is the key, kept as a double so that findData below and
    // currentData in choices() work with the same type.
    for (int r = 0; r < linhas.rowCount(); ++r)
        dblLinhaProducao->addItem(linhas.valueAt(r, 1).toString(), linhas.valueAt(r, 0).toDouble());

    session::LimpaClausulaIn(m_connection, kListaOrdens);

    // The defaults come from the server's date, so a wrong clock on this computer doesn't shift
    // the period.
    const FilterChoices defaults = defaultChoices(session::GetDataHoraServidor(m_connection).date());
    // findData gives -1 when the default line isn't in the list. The box then has no selection,
    // and choices() reads its key as 0.
    dblLinhaProducao->setCurrentIndex(dblLinhaProducao->findData(defaults.linhaProducao));
    dtDataInicio->setDate(defaults.dataInicio);
    dtDataFim->setDate(defaults.dataFim);
    dtDataAbateInicio->setDate(defaults.dataAbateInicio);
    dtDataAbateFim->setDate(defaults.dataAbateFim);

    // Called directly because setting the dates emits no toggle: this is what first sets both
    // filter flags and enables or greys the date fields.
    cbFiltrarDataAbateClick();
    cbFiltrarDataProducaoClick();
}

// Keeps three things in step: whether the dates can be edited, their background, and the flag that
// choices() reads. The flag follows this call, not the check box, so changing the box with its
// signals blocked would leave the old filter in force.
void TF_RRastreabilidadeSinteseDesossaV6::HabilitaDataProducao(bool enable)
{
    for (QDateEdit *d : {dtDataInicio, dtDataFim}) {
        d->setEnabled(enable);
        QPalette pal = d->palette();
        pal.setColor(QPalette::Base, enable ? QColor(Qt::white) : palette().color(QPalette::Button));
        d->setPalette(pal);
    }
    filtrarDataProducao = enable ? 1 : 0;
}

void TF_RRastreabilidadeSinteseDesossaV6::HabilitaDataAbate(bool enable)
{
    for (QDateEdit *d : {dtDataAbateInicio, dtDataAbateFim}) {
        d->setEnabled(enable);
        QPalette pal = d->palette();
        pal.setColor(QPalette::Base, enable ? QColor(Qt::white) : palette().color(QPalette::Button));
        d->setPalette(pal);
    }
    filtrarDataAbate = enable ? 1 : 0;
}

void TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataProducaoClick() { HabilitaDataProducao(cbFiltrarDataProducao->isChecked()); }

void TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataAbateClick() { HabilitaDataAbate(cbFiltrarDataAbate->isChecked()); }

// A snapshot of the controls by value. It has to be taken on the window's thread, since Qt widgets
// may not be read from another; the worker then uses only the copy. Visible texts such as the
// line's name and the labels go along with the keys.
FilterChoices TF_RRastreabilidadeSinteseDesossaV6::choices() const
{
    FilterChoices c;
    c.linhaProducao = dblLinhaProducao->currentData().toDouble();
    c.linhaProducaoTexto = dblLinhaProducao->currentText();
    c.dataInicio = dtDataInicio->date();
    c.dataFim = dtDataFim->date();
    c.filtrarDataProducao = filtrarDataProducao == 1;
    c.dataAbateInicio = dtDataAbateInicio->date();
    c.dataAbateFim = dtDataAbateFim->date();
    c.filtrarDataAbate = filtrarDataAbate == 1;
    c.traseiro = cbTraseiro->isChecked();
    c.pontaAgulha = cbPontaAgulha->isChecked();
    c.dianteiro = cbDianteiro->isChecked();
    c.ordensProducao = edtOrdemProducao->toPlainText();
    c.lblOrdemProducao = lblOrdemProducao->text();
    c.destinos = edtDestinos->toPlainText();
    c.lblDestinos = lblDestinos->text();
    c.produto = edtProduto->Value();
    c.produtoTexto = edtProduto->text();
    c.txtProduto = txtProduto->text();
    c.totalizarPorHabilitacao = chkTotalizarPorHabilitacao->isChecked();
    c.assinaturas = chkAssinaturas->isChecked();
    c.quebraLoteEUA = cbQuebraLoteEUA->isChecked();
    c.opsSemSaida = ChkOpsSemSaida->isChecked();
    return c;
}

int TF_RRastreabilidadeSinteseDesossaV6::AgrupaPorHabilitacao() const { return R20Report::AgrupaPorHabilitacao(choices()); }

void TF_RRastreabilidadeSinteseDesossaV6::InsereOrdemProducao() { m_report->InsereOrdemProducao(choices()); }

// Callers treat an empty optional as a lookup left without a choice and change nothing. The
// parameters are set on the lookup object before Open, which reads them from there. Without a
// lookup object, the click ends in an Error.
std::optional<QStringList> TF_RRastreabilidadeSinteseDesossaV6::openLookup(const QString &sql, bool multiple)
{
    if (!m_pesquisa)
        throw Error(QStringLiteral("A pesquisa não está disponível."));
    m_pesquisa->parametrosPesquisa.Sql = sql;
    if (multiple)
        m_pesquisa->parametrosPesquisa.utilizaMultiplasSelecao = true;
    return m_pesquisa->Open();
}

// A memo with nothing but blanks counts as no filter and shows the placeholder; otherwise the
// label is emptied. Runs when the memo loses the focus and after a lookup adds lines.
void TF_RRastreabilidadeSinteseDesossaV6::edtOrdemProducaoExit()
{
    lblOrdemProducao->setText(trimBlanks(edtOrdemProducao->toPlainText()).isEmpty() ? QStringLiteral("<Todos>") : QString());
}

void TF_RRastreabilidadeSinteseDesossaV6::edtDestinosExit()
{
    lblDestinos->setText(trimBlanks(edtDestinos->toPlainText()).isEmpty() ? QStringLiteral("<Todos>") : QString());
}

void TF_RRastreabilidadeSinteseDesossaV6::btnOrdemProducaoClick()
{
    // Comes before the lookup opens, and takes its own snapshot of the filters as they stand at
    // the click.
    InsereOrdemProducao();
    edtOrdemProducao->setFocus();
    const auto keys = openLookup(R20Report::pesquisaOrdemSql(choices()), true);
    if (!keys)
        return;
    appendSelected(edtOrdemProducao, *keys);
    edtOrdemProducao->setFocus();
    edtOrdemProducaoExit();
}

void TF_RRastreabilidadeSinteseDesossaV6::b_pesquisaDestinoClick()
{
    const auto keys = openLookup(sql::statement(u"pesquisa_destinos"), true);
    if (!keys)
        return;
    appendSelected(edtDestinos, *keys);
    // The picked keys also go into the destinations' scratch list at once. Keys typed by hand
    // don't pass here; they reach the report through choices().
    for (const QString &key : *keys)
        session::InsereClausulaIn(m_connection, kListaDestinos, Variant::fromString(key));
    edtDestinos->setFocus();
    edtDestinosExit();
}

void TF_RRastreabilidadeSinteseDesossaV6::btnProdutoClick()
{
    edtProduto->setFocus();
    const auto keys = openLookup(sql::statement(u"pesquisa_produtos"), false);
    if (!keys || keys->isEmpty())
        return;
    // The lookup returns text, so the key is read with the current format settings. One that isn't
    // a number raises Error before the field is touched.
    const auto value = FormatSettings::current().parseNumber(keys->first());
    if (!value)
        throw Error(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(keys->first()));
    edtProduto->setValue(*value);
    // Selected even while the lookup's window still has the keys: typing replaces it.
    edtProduto->selectAll();
    // The same check as on leaving the field, run at once so that the description matches the new
    // value without waiting for the focus to move.
    edtProdutoExit();
}

// Looks up the description of the field's value. When there is none, the message is shown here and
// Abort then stops the caller, leaving the previous description in place.
void TF_RRastreabilidadeSinteseDesossaV6::edtProdutoExit()
{
    const auto descricao = m_report->descricaoProduto(edtProduto->Value());
    if (!descricao) {
        ui::showErrorBox(this, QString::fromUtf16(kProdutoNaoLocalizado));
        throw Abort();
    }
    txtProduto->setText(*descricao);
}

bool TF_RRastreabilidadeSinteseDesossaV6::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        QToolButton *button = watched == edtOrdemProducao ? btnOrdemProducao
                              : watched == edtDestinos    ? b_pesquisaDestino
                              : watched == edtProduto     ? btnProduto
                                                          : nullptr;
        if (button) {
            // A click on the button, not a direct call, so that F3 takes the same guarded path; a
            // disabled button would also ignore it.
            button->click();
            return true;
        }
    }
    // The label is refreshed, but the event goes on to the base form and the memo, which still
    // need it.
    if (event->type() == QEvent::FocusOut) {
        if (watched == edtOrdemProducao)
            edtOrdemProducaoExit();
        else if (watched == edtDestinos)
            edtDestinosExit();
    }
    return forms::TCF_Print_Form7::eventFilter(watched, event);
}

// Returns only when the report is prepared; a failure is rethrown and a cancel becomes Abort, so
// the caller never goes on with half a result. The choices are used by reference on the worker,
// which is joined before this returns.
void TF_RRastreabilidadeSinteseDesossaV6::runQueries(const FilterChoices &c)
{
    // Printing doesn't replay typed keys, so some may be left from an earlier run; without this
    // they would reach a later preview.
    m_typedAhead.clear();
    QueryRun run(this, m_connection);
    // Called from the worker with each step. The callback holds a reference to the local run, so
    // Busy has to remove it before run goes away.
    m_report->setProgress([&run](const QString &step) { run.setStep(step); });
    QElapsedTimer clock;
    clock.start();
    const auto showProgress = [&] {
        const QString step = run.step();
        lblProgresso->setText(QStringLiteral("Consultando o banco de dados%1… %2 s — Esc cancela")
                                  .arg(step.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(step))
                                  .arg(clock.elapsed() / 1000));
    };
    showProgress();
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, showProgress);
    // Five times a second, though the text counts whole seconds (12800 ms shows as 12), so that a
    // new step appears promptly.
    ticker.start(200);
    // Whatever happens, the window is itself again afterwards.
    struct Busy {
        QueryRun &run;
        R20Report &report;
        db::Connection &connection;
        Busy(QueryRun &r, R20Report &rep, db::Connection &c) : run(r), report(rep), connection(c)
        {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            qApp->installEventFilter(&run);
        }
        // Undoes the setup on success, cancel and failure alike. Resetting the cancel mark matters
        // most: the connection is shared with the rest of the window, whose next query would
        // otherwise still find it cancelled.
        ~Busy()
        {
            qApp->removeEventFilter(&run);
            QApplication::restoreOverrideCursor();
            report.setProgress({});
            connection.setCancelled(false);
        }
    };
    {
        const Busy busy(run, *m_report, m_connection);
        QEventLoop loop;
        std::exception_ptr failure;
        std::thread worker([&] {
            // An exception leaving a thread's function ends the program, so it is carried over to
            // the window's thread instead. Reading failure after join() needs no lock.
            try {
                m_report->prepare(c);
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued, so that it also works when the worker finishes before loop.exec() starts:
            // the posted quit waits for the loop, while a direct call made that early would be
            // lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        ticker.stop();
        // An error that arrives after a cancel is dropped as its likely consequence; the cancelled
        // branch below reports instead.
        if (failure && !run.cancelled()) {
            lblProgresso->clear();
            std::rethrow_exception(failure);
        }
    }
    // Checked even when prepare succeeded: an Esc pressed just before the end still means that
    // nothing is shown. The keys typed during such a run are dropped with it.
    if (run.cancelled()) {
        lblProgresso->setText(QStringLiteral("Consulta cancelada; nada foi mostrado."));
        throw Abort();
    }
    lblProgresso->clear();
    m_typedAhead = std::move(run.typed);
}

// Replays the kept keys once the receiver's event loop is running, which is why it can be called
// before the preview is executed. With the receiver as the timer's context, nothing is sent if it
// is destroyed first.
void TF_RRastreabilidadeSinteseDesossaV6::deliverTypedAhead(QWidget *to)
{
    if (m_typedAhead.empty())
        return;
    // Shared ownership makes the lambda copyable, which a vector of unique_ptr alone would not
    // allow.
    auto keys = std::make_shared<std::vector<std::unique_ptr<QKeyEvent>>>(std::move(m_typedAhead));
    m_typedAhead.clear();
    QTimer::singleShot(0, to, [to, keys] {
        for (const auto &key : *keys) {
            // Asked again for each key, because the one before may have moved the focus, as Tab
            // does.
            QWidget *target = to->focusWidget() ? to->focusWidget() : to;
            const std::unique_ptr<QKeyEvent> press(key->clone());
            QApplication::sendEvent(target, press.get());
            QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(target, &release);
        }
    });
}

// Serves both commands: B_Imprime prints and any other sender opens the preview. When runQueries
// throws, neither is reached. m_printer and m_preview, if set, take the place of the print dialog
// and the preview window.
void TF_RRastreabilidadeSinteseDesossaV6::B_VisualizaClick(QObject *Sender)
{
    // The run reads one state of the plant until its pages are printed or
    // its preview (and the exports made from it) is closed.
    const RunScope run(*m_report);
    runQueries(choices());
    if (Sender == B_Imprime) {
        if (m_printer) {
            m_printer(*this);
            return;
        }
        engine::ReportDocument document(&m_report->ppRelatorio());
        engine::printWithDialog(document, this);
        return;
    }
    if (m_preview) {
        m_preview(*this);
        return;
    }
    // A preview of its own, with no owner, released whatever happens inside it.
    struct Release {
        // deleteLater instead of delete: events for the window may still be pending when Execute
        // returns, and Qt destroys it once control is back in the event loop.
        void operator()(forms::TCF_Preview7 *window) const { window->deleteLater(); }
    };
    std::unique_ptr<forms::TCF_Preview7, Release> preview(new forms::TCF_Preview7(nullptr));
    addExportFormats(*preview, *m_report);
    deliverTypedAhead(preview.get());
    preview->Execute(&m_report->ppRelatorio());
}

// A modal call returns nullptr, the window having been shown and destroyed here; a non-modal call
// returns a shown window that the caller takes over. An empty localClock means the computer's own
// clock.
TF_RRastreabilidadeSinteseDesossaV6 *Ex_F_RRastreabilidadeSinteseDesossaV6(bool modal, db::Connection &connection,
                                                                         lookup::TF_PesquisaGlobal7Report *pesquisa,
                                                                         const LocalClock &localClock)
{
    auto window = std::make_unique<TF_RRastreabilidadeSinteseDesossaV6>(connection, pesquisa);
    const QDateTime server = session::GetDataHoraServidor(connection);
    const QDateTime local = localClock ? localClock() : QDateTime::currentDateTime();
    if (!modal) {
        window->show();
        return window.release();
    }
    // Only the modal path compares the clocks. When they disagree, the warning is shown and the
    // window never opens.
    if (clocksDisagree(server, local)) {
        QMessageBox box(QMessageBox::Warning, ui::errorBoxTitle(),
                        QStringLiteral("Data/hora do servidor é muito diferente do computador local."), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("ClockWarning"));
        box.exec();
        return nullptr;
    }
    window->exec();
    return nullptr;
}

} // namespace r20::report
