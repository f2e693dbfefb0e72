/*
 * Drives the report's filter window, its lookup dialog and its preview through the same handlers
 * and keys a user would, against a plant database built anew for each test of the fixture. Modal
 * windows block the call that opens them, so a test first arms a polling timer with the answer,
 * then makes the click, and reads what the timer recorded once the click returns. Where the
 * preview itself is not under test, an output callback takes its place and copies the choices the
 * run used. Error boxes are turned into a list of strings, so that a refusal can be compared
 * instead of waiting for a user.
 */
#include "core/error.h"
#include "db/query.h"
#include "db/sqlite/sqlite_database.h"
#include "lookup/multi_lookup.h"
#include "ui/num_edit.h"
#include "report_window/filter_window.h"
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "engine_view/viewer.h"
#include "forms/preview_window.h"
#include "session/db_routines.h"
#include "ui/error_box.h"

#include "app.h"
#include "plant.h"
#include "test_printers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace r20;
using namespace r20::report;

namespace {

// Calls `handle` with the active modal window until it returns true (it closes the window).
void whenModal(std::function<bool(QWidget *)> handle)
{
    // Arm this before the call that opens the window: that call sits in its own event loop, and
    // the timer fires inside it. A handler that returns false is asked again 20 ms later. What a
    // handler captures by reference has to outlive the modal call. The timer goes by deleteLater
    // because it is still emitting timeout at that point.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        if (QWidget *w = QApplication::activeModalWidget(); w && handle(w))
            timer->deleteLater();
    });
    timer->start();
}

// The selected text of a memo, lines apart by "\n".
QString selectedLines(const QPlainTextEdit *memo)
{
    // QTextCursor gives the breaks between blocks as U+2029, not as line feeds, so without the
    // replacement a selection of several lines would not equal the expected literals.
    return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The fixture opens one session on its own plant and hands that connection to both the lookup
// dialog and the window. The window also gets the dialog as a plain pointer, so the dialog has to
// outlive it; set-up and tear-down keep that order.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built, so this stays ahead of
        // the windows below.
        test::app();
        session = std::make_unique<test::Session>(plant.path);
        pesquisa = std::make_unique<lookup::TF_PesquisaGlobal7Report>(session->connection());
        window = std::make_unique<TF_RRastreabilidadeSinteseDesossaV6>(session->connection(), pesquisa.get());
        // Collects the messages instead of showing a box, which would block the test. The handler
        // holds `this`, so it must not outlast the fixture.
        ui::setErrorBoxHandler([this](QWidget *, const QString &m) { errors << m; });
    }
    void TearDown() override
    {
        // The order matters: first the handler that points into this object, then the window, then
        // the dialog the window points to, and last the session whose connection both were given.
        ui::setErrorBoxHandler({});
        window.reset();
        pesquisa.reset();
        session.reset();
    }

    // Reads a scratch list through the connection the window works on, so a test sees what the
    // window's own handlers left there.
    QStringList lista(int chave) { return test::scratchList(session->connection(), chave); }

    // The window on screen, active, its production dates on the plant's production day.
    void showOnTheProductionDay()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        // A fatal assertion leaves this helper but not the test that called it, which is why
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The dates go in after show(), because each show puts them back to the server's current
        // day; set before it, they would be lost.
        window->dtDataInicio->setDate(test::kProducao);
        window->dtDataFim->setDate(test::kProducao);
    }

    // Answers the next lookup: records the keys it offers, then marks all and accepts (or cancels).
    void answerLookup(QStringList *offered, bool accept)
    {
        // An empty grid may mean the search has not run yet or that it found nothing. The handler
        // therefore waits: polls 1 to 24 return false, and the 25th, after about half a second,
        // takes the grid as empty. The count is shared because the lambda is copied and lives on
        // after this function returns.
        auto polls = std::make_shared<int>(0);
        whenModal([this, offered, accept, polls](QWidget *w) {
            // Another modal window is left alone and the timer keeps polling until the lookup
            // itself is on top.
            if (w != pesquisa.get())
                return false;
            QAbstractItemModel *m = pesquisa->cxGrid1->model();
            if ((!m || m->rowCount() == 0) && ++*polls < 25)
                return false; // the search runs once the dialog shows
            if (offered && m) {
                // Column 1 holds the key, the text that ends up as a line in the memo. The keys
                // are read before the dialog is answered, while the model still shows this search.
                for (int r = 0; r < m->rowCount(); ++r)
                    *offered << m->index(r, 1).data().toString();
            }
            if (accept) {
                pesquisa->b_SelecionarTodosClick();
                pesquisa->B_OKClick();
            } else {
                pesquisa->B_CancelaClick();
            }
            return true;
        });
    }

    // Members are destroyed in reverse order, so the plant, declared first, outlives the session
    // and windows that use its file.
    test::Plant plant{{.rows = test::PlantRows::Report}};
    std::unique_ptr<test::Session> session;
    std::unique_ptr<lookup::TF_PesquisaGlobal7Report> pesquisa;
    std::unique_ptr<TF_RRastreabilidadeSinteseDesossaV6> window;
    QStringList errors;
};

// Two passes over the same checks: the first sees a new window, the second sees one that the end
// of the first pass has changed, so a default set only at construction would fail on the second
// show.
TEST_F(WindowTest, DefaultsOnEveryShow)
{
    const QDate hoje = session::GetDataHoraServidor(session->connection()).date();
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show == 0 ? "first show" : "second show");
        // Plants a leftover order, 77, before each show; the empty list checked further down
        // proves that showing the window clears it.
        session::InsereClausulaIn(session->connection(), kListaOrdens, Variant::fromInt32(77));
        window->show();
        EXPECT_EQ(window->dblLinhaProducao->currentText(), QStringLiteral("<Todas>"));
        EXPECT_EQ(window->dblLinhaProducao->currentData().toDouble(), 0);
        EXPECT_EQ(window->dblLinhaProducao->count(), 4); // <Todas> and the three active lines
        EXPECT_EQ(window->dblLinhaProducao->itemText(1), QStringLiteral("1 - DESOSSA A"));
        EXPECT_EQ(window->dtDataInicio->date(), hoje);
        EXPECT_EQ(window->dtDataFim->date(), hoje);
        EXPECT_EQ(window->dtDataAbateInicio->date(), hoje.addDays(-1));
        EXPECT_EQ(window->dtDataAbateFim->date(), hoje.addDays(-1));
        EXPECT_TRUE(window->dtDataInicio->isEnabled());
        // The white background goes with a date that takes part in the filter; a date that is
        // switched off must have another colour as well as being disabled.
        EXPECT_EQ(window->dtDataFim->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_FALSE(window->dtDataAbateInicio->isEnabled());
        EXPECT_NE(window->dtDataAbateFim->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(window->filtrarDataProducao, 1);
        EXPECT_EQ(window->filtrarDataAbate, 0);
        EXPECT_EQ(lista(kListaOrdens), QStringList{});
        // What the user changes; the next show resets the line and the dates only.
        window->dblLinhaProducao->setCurrentIndex(2);
        window->dtDataInicio->setDate(QDate(2020, 1, 1));
        window->cbFiltrarDataAbate->setChecked(true);
        EXPECT_TRUE(window->dtDataAbateInicio->isEnabled());
        EXPECT_EQ(window->filtrarDataAbate, 1);
        // Show does not reset this box, so the test clears it itself; left checked, it would make
        // the second pass find the slaughter dates enabled.
        window->cbFiltrarDataAbate->setChecked(false);
        window->edtDestinos->setPlainText(QStringLiteral("UE"));
        window->hide();
    }
    EXPECT_EQ(window->edtDestinos->toPlainText(), QStringLiteral("UE"));
    EXPECT_EQ(window->lblOrdemProducao->text(), QStringLiteral("<Todas>"));
    EXPECT_TRUE(window->ChkOpsSemSaida->isChecked());
    EXPECT_FALSE(window->ChkOpsSemSaida->isVisible());
}

// The limit is inclusive in both directions: a gap of 10800 seconds passes and one of 10801 does
// not. No fixture is needed, as both times are passed in.
TEST(ClockRule, ThreeHoursEitherWayPass)
{
    const QDateTime server(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        const char *name;
        qint64 serverAheadSeconds;
        bool disagree;
    } cases[] = {
        {"server 2 h 59 min ahead", 2 * 3600 + 59 * 60, false},
        {"server exactly 3 h ahead", 3 * 3600, false},
        {"server exactly 3 h behind", -3 * 3600, false},
        {"server 3 h 1 min behind", -(3 * 3600 + 60), true},
        {"server 3 h 1 s ahead", 3 * 3600 + 1, true},
        {"same time", 0, false},
    };
    for (const auto &k : cases) {
        // A positive figure puts the local clock behind the server: with 10801 seconds the
        // server's 12:00:00 meets a local 08:59:59, and with -10860 a local 15:01:00.
        const QDateTime local = server.addSecs(-k.serverAheadSeconds);
        EXPECT_EQ(clocksDisagree(server, local), k.disagree) << k.name;
    }
}

// The local clock is passed in as a function, so the test can set any gap to the server's time
// without touching the machine's clock.
TEST_F(WindowTest, TheExportOpensModallyOnlyWhenTheClocksAgree)
{
    const QDateTime server = session::GetDataHoraServidor(session->connection());
    // Far apart: the warning, and no window.
    QString warning;
    bool windowShown = false;
    whenModal([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            warning = box->text();
            box->accept();
            return true;
        }
        // Any modal window other than the message box is noted and closed, so a wrongly opened
        // filter window makes the test fail instead of holding it up.
        windowShown = true;
        w->close();
        return true;
    });
    // Null comes back both when the clocks disagree and when a modal window has been closed, so
    // the return value alone cannot tell the two apart; the warning text and the flag do.
    EXPECT_EQ(Ex_F_RRastreabilidadeSinteseDesossaV6(true, session->connection(), pesquisa.get(),
                                                   [&] { return server.addSecs(-(3 * 3600 + 60)); }),
              nullptr);
    EXPECT_EQ(warning, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    EXPECT_FALSE(windowShown);

    // Within the tolerance: the window shows modally and is gone when it returns.
    QString shown;
    whenModal([&](QWidget *w) {
        shown = w->objectName();
        w->close();
        return true;
    });
    // One minute inside the limit leaves room for the moments that pass after the server's time
    // was read at the top of the test.
    EXPECT_EQ(Ex_F_RRastreabilidadeSinteseDesossaV6(true, session->connection(), pesquisa.get(),
                                                   [&] { return server.addSecs(-(2 * 3600 + 59 * 60)); }),
              nullptr);
    EXPECT_EQ(shown, QStringLiteral("F_RRastreabilidadeSinteseDesossaV6"));

    // Non-modal: no comparison, even a day apart.
    std::unique_ptr<TF_RRastreabilidadeSinteseDesossaV6> open(Ex_F_RRastreabilidadeSinteseDesossaV6(
        false, session->connection(), pesquisa.get(), [&] { return server.addDays(1); }));
    // The non-modal call returns the open window and the test owns it. As a local it is destroyed
    // before TearDown, while the lookup and the connection it was given still exist.
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
}

TEST_F(WindowTest, LookupsLeaveOutWhatIsListed)
{
    window->show();
    window->dtDataInicio->setDate(test::kProducao);
    window->dtDataFim->setDate(test::kProducao);

    // The production day offers orders 501 to 504. With 502 and 504 already typed, the lookup must
    // offer 501 and 503, and what is chosen is added below the typed lines, not sorted in.
    window->edtOrdemProducao->setPlainText(QStringLiteral("502\n504"));
    QStringList offered;
    answerLookup(&offered, true);
    window->btnOrdemProducaoClick();
    EXPECT_EQ(offered, (QStringList{"501", "503"}));
    EXPECT_EQ(window->edtOrdemProducao->toPlainText(), QStringLiteral("502\n504\n501\n503"));
    // What the lookup brought comes selected, so typing replaces it; the typed lines stay.
    EXPECT_EQ(selectedLines(window->edtOrdemProducao), QStringLiteral("501\n503"));
    EXPECT_EQ(window->lblOrdemProducao->text(), QString());

    // All four orders are listed now, so the grid stays empty, the answer comes after the full
    // wait, and accepting it adds nothing.
    offered.clear();
    answerLookup(&offered, true);
    window->btnOrdemProducaoClick();
    EXPECT_EQ(offered, QStringList{});

    offered.clear();
    answerLookup(&offered, true);
    window->b_pesquisaDestinoClick();
    EXPECT_EQ(offered, (QStringList{"CHI", "UE"})); // EUA is inactive, hidden by the dialog's own filter
    EXPECT_EQ(window->edtDestinos->toPlainText(), QStringLiteral("CHI\nUE"));
    EXPECT_EQ(selectedLines(window->edtDestinos), QStringLiteral("CHI\nUE"));
    EXPECT_EQ(lista(kListaDestinos), (QStringList{"CHI", "UE"}));

    offered.clear();
    // Both destinations are already in the memo, so nothing is offered, and cancelling must leave
    // the text as it was.
    answerLookup(&offered, false);
    window->b_pesquisaDestinoClick();
    EXPECT_EQ(offered, QStringList{});
    EXPECT_EQ(window->edtDestinos->toPlainText(), QStringLiteral("CHI\nUE"));

    // A bad line stops the order lookup before it opens.
    window->edtOrdemProducao->setPlainText(QStringLiteral("501\n5 0"));
    // No answer is armed here, since the throw comes before the dialog opens. Lines are stored one
    // by one: 501 is in the list by the time "5 0" is refused, and it stays there.
    EXPECT_THROW(window->btnOrdemProducaoClick(), Error);
    EXPECT_EQ(lista(kListaOrdens), QStringList{QStringLiteral("501")});
}

// Leaving the product field looks the number up and puts the name beside it. Zero and negative
// numbers stand for all products, while an unknown number is refused.
TEST_F(WindowTest, ProductCheck)
{
    window->show();
    // The order of the rows counts, as they share one window: 999 is expected to keep "PICANHA"
    // because 101 put it there just before.
    struct Case {
        double value;
        const char *caption;
        bool refused;
    } cases[] = {
        {101, "PICANHA", false},
        {999, "PICANHA", true}, // refused: the caption keeps what it had
        {0, "<Todos>", false},
        {-4, "<Todos>", false},
    };
    for (const auto &k : cases) {
        errors.clear();
        window->edtProduto->setValue(k.value);
        bool aborted = false;
        // A refusal reports its message first and then leaves by throwing Abort. It is caught here
        // so that the caption, the value and the message can be checked afterwards; the refused
        // number stays in the field.
        try {
            window->edtProdutoExit();
        } catch (const Abort &) {
            aborted = true;
        }
        EXPECT_EQ(aborted, k.refused) << k.value;
        EXPECT_EQ(window->txtProduto->text(), QString::fromUtf8(k.caption)) << k.value;
        EXPECT_EQ(window->edtProduto->Value(), k.value) << k.value;
        EXPECT_EQ(errors, k.refused ? QStringList{QString::fromUtf16(kProdutoNaoLocalizado)}
                                    : QStringList{})
            << k.value;
    }
    // The product lookup is single-choice and fills the edit.
    answerLookup(nullptr, true);
    window->btnProdutoClick();
    EXPECT_EQ(window->edtProduto->Value(), 101);
    EXPECT_EQ(window->txtProduto->text(), QStringLiteral("PICANHA"));
    // Its text comes selected: typing replaces it.
    EXPECT_EQ(window->edtProduto->selectedText(), QStringLiteral("101"));
}

TEST_F(WindowTest, F3OpensTheFieldsLookup)
{
    window->show();
    struct Case {
        QWidget *field;
        const char *name;
    } cases[] = {
        {window->edtOrdemProducao, "edtOrdemProducao"},
        {window->edtDestinos, "edtDestinos"},
        {window->edtProduto, "edtProduto"},
    };
    for (const auto &k : cases) {
        bool opened = false;
        // The key press does not return until the dialog has closed, so `opened` is already set
        // when it is checked.
        whenModal([&](QWidget *w) {
            opened = w == pesquisa.get();
            pesquisa->B_CancelaClick();
            return true;
        });
        k.field->setFocus();
        QTest::keyClick(k.field, Qt::Key_F3);
        EXPECT_TRUE(opened) << k.name;
        // Another function key opens nothing.
        bool other = false;
        // No answer is armed for F4, because nothing should open. The look at 200 ms has to come
        // before the 300 ms wait ends, as it writes to a local of this pass.
        QTimer::singleShot(200, [&] { other = QApplication::activeModalWidget() != nullptr; });
        QTest::keyClick(k.field, Qt::Key_F4);
        QTest::qWait(300);
        EXPECT_FALSE(other) << k.name;
    }
}

TEST_F(WindowTest, MemoExitLabelsAndTheRunFromTheControls)
{
    window->show();
    window->edtOrdemProducaoExit();
    EXPECT_EQ(window->lblOrdemProducao->text(), QStringLiteral("<Todos>"));
    window->edtOrdemProducao->setPlainText(QStringLiteral("501"));
    window->edtOrdemProducaoExit();
    EXPECT_EQ(window->lblOrdemProducao->text(), QString());
    // A memo with nothing but blanks and line breaks counts as empty, so its label says that all
    // are taken.
    window->edtDestinos->setPlainText(QStringLiteral("  \n"));
    window->edtDestinosExit();
    EXPECT_EQ(window->lblDestinos->text(), QStringLiteral("<Todos>"));

    // "&Visualiza" runs the report from what the controls hold.
    window->dtDataInicio->setDate(test::kProducao);
    window->dtDataFim->setDate(test::kProducao);
    window->chkTotalizarPorHabilitacao->setChecked(true);
    int previews = 0;
    FilterChoices seen;
    // With this callback in place of the preview, the click returns as soon as the run is done.
    // The choices are copied, so they can be checked after it.
    window->setPreviewOutput([&](TF_RRastreabilidadeSinteseDesossaV6 &w) {
        ++previews;
        seen = w.report().choices();
    });
    window->Visualiza1Click();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(seen.ordensProducao, QStringLiteral("501"));
    EXPECT_TRUE(seen.totalizarPorHabilitacao);
    EXPECT_EQ(window->AgrupaPorHabilitacao(), 1);
    EXPECT_GT(window->report().cds_Relatorio.rowCount(), 0);
}

// The preview of "&Visualiza" offers every output format of the report, in
// the format table's order, and writes each from the run it shows: its pages
// as PDF and PDF/A, its rows and totals as Excel and CSV (the bytes a
// separate run writes).
TEST_F(WindowTest, PreviewExportsTheRunInEveryFormat)
{
    window->show();
    window->dtDataInicio->setDate(test::kProducao);
    window->dtDataFim->setDate(test::kProducao);
    QTemporaryDir out;
    QStringList offered, proposed, entries;
    auto answerSaveDialog = [&](const QString &fileName) {
        // The file name is captured by value: it is a parameter, gone by the time the timer fires.
        // The handler refuses while the preview is still the active modal window and acts once the
        // save dialog lies on top of it.
        whenModal([&offered, &proposed, fileName](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return false;
            offered << dialog->directory().absolutePath();
            // This is the object name of the name field in Qt's own file dialog; a native system
            // dialog would offer no such child.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            proposed << name->text();
            name->setText(fileName);
            QTest::keyClick(name, Qt::Key_Return);
            return true;
        });
    };
    const std::vector<OutputFormat> &formats = outputFormats();
    bool exported = false;
    whenModal([&](QWidget *w) {
        auto *preview = qobject_cast<forms::TCF_Preview7 *>(w);
        // Waits until the viewer has all its pages, so that the exports start from a finished
        // report.
        if (!preview || !preview->viewer()->isComplete())
            return false;
        auto *menu = preview->findChild<QMenu *>(QStringLiteral("MenuExportar"));
        const QList<QAction *> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            entries << actions[i]->text();
            // Entries beyond the format table are recorded but not triggered: a surplus one shows
            // up in the comparison of captions instead of opening a dialog with no answer
            // prepared.
            if (i < qsizetype(formats.size())) {
                // Named after the format as well as its extension, because PDF and PDF/A share
                // one: pdf.pdf and pdfa.pdf would otherwise overwrite each other. The answer is
                // armed before the trigger, which blocks in the dialog.
                answerSaveDialog(out.filePath(formats[std::size_t(i)].name + QLatin1Char('.') + formats[std::size_t(i)].extension));
                actions[i]->trigger();
            }
        }
        exported = true;
        preview->close();
        return true;
    });
    window->Visualiza1Click();
    ASSERT_TRUE(exported);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    QStringList captions, names;
    for (const OutputFormat &f : formats) {
        captions << f.caption + QStringLiteral(" ...");
        // A name in the user's language that tells the period, not "Report".
        names << QStringLiteral("R20 Desossa 15-03-2024.") + f.extension;
    }
    EXPECT_EQ(entries, captions);
    EXPECT_EQ(offered, QStringList(captions.size(), QDir(forms::TCF_Preview7::exportFolder()).absolutePath()));
    EXPECT_EQ(proposed, names);

    // A file that cannot be opened reads as empty, so a missing export fails the checks on its
    // content.
    auto bytes = [&](const QString &name) {
        QFile f(out.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(bytes(QStringLiteral("pdf.pdf")).startsWith("%PDF-"));
    EXPECT_FALSE(bytes(QStringLiteral("pdf.pdf")).contains("pdfaid:part"));
    EXPECT_TRUE(bytes(QStringLiteral("pdfa.pdf")).contains("pdfaid:part=\"1\""));
    EXPECT_TRUE(bytes(QStringLiteral("xlsx.xlsx")).startsWith("PK")) << "a workbook is a zip archive";
    const QByteArray fromPreview = bytes(QStringLiteral("csv.csv"));
    EXPECT_TRUE(fromPreview.contains("TOTAL DO DESTINO:"));
    // Writes the same run once more without the preview; the two files must agree byte for byte.
    writeReport(window->report(), window->report().choices(), out.filePath(QStringLiteral("run.csv")), outputFormat(u"csv"));
    EXPECT_EQ(fromPreview, bytes(QStringLiteral("run.csv")));
}

// A run that finds nothing shows its blank page, and the status line says why.
TEST_F(WindowTest, AnEmptyRunSaysSoInThePreview)
{
    window->show();
    // Five years past the plant's production day, where the filters find no rows.
    window->dtDataInicio->setDate(test::kProducao.addYears(5));
    window->dtDataFim->setDate(test::kProducao.addYears(5));
    QString status;
    int pages = 0;
    whenModal([&](QWidget *w) {
        auto *preview = qobject_cast<forms::TCF_Preview7 *>(w);
        if (!preview || !preview->viewer()->isComplete())
            return false;
        // Read while the preview is open; the label belongs to it, so the text is copied out
        // before the close.
        status = preview->findChild<QLabel *>(QStringLiteral("L_Status"))->text();
        pages = preview->viewer()->pageCount();
        preview->close();
        return true;
    });
    window->Visualiza1Click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(status, QStringLiteral("Nenhum registro para os filtros escolhidos."));
}

// The window as a new user walks it with the keyboard alone.
using FilterWindow = WindowTest;

TEST_F(FilterWindow, KeyboardWalk)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    FilterChoices seen;
    int runs = 0;
    window->setPreviewOutput([&](TF_RRastreabilidadeSinteseDesossaV6 &w) {
        ++runs;
        seen = w.choices();
    });

    TF_RRastreabilidadeSinteseDesossaV6 &f = *window;
    auto focused = [] { return QApplication::focusWidget(); };
    auto name = [](const QWidget *w) { return w ? w->objectName().toStdString() : std::string("(none)"); };
    // Keys go to whatever holds the focus, not to a named control, so a wrong tab order shows up
    // as a wrong stop or as text in the wrong field.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(focused(), k, m); };
    auto typeText = [&](const QString &text) { QTest::keyClicks(focused(), text); };
    // Typed as eight digits without separators, so 15 March 2024 is 15032024 and the date field
    // has to move from day to month to year by itself.
    auto typeDate = [&](const QDate &d) { typeText(d.toString(QStringLiteral("ddMMyyyy"))); };
    const QDate abateInicio = test::kAbate.addDays(-2);

    // Forward, from the first control: what the user types in each.
    struct Stop {
        QWidget *control;
        std::function<void()> input;
        Qt::Key leaveWith = Qt::Key_Tab;
    };
    const Stop forward[] = {
        {f.dblLinhaProducao, [&] { key(Qt::Key_Down); }}, // "1 - DESOSSA A"
        {f.dtDataInicio, [&] { typeDate(test::kProducao); }},
        {f.dtDataFim, [&] { typeDate(test::kProducao); }},
        {f.cbFiltrarDataProducao, [] {}},
        // The slaughter pair is off, so Tab passes it; Space turns it on and
        // Shift+Tab goes back to type its dates.
        {f.cbFiltrarDataAbate,
         [&] {
             // Turning the filter on enables the two dates that stand before it. Going back
             // reaches the end date first and then the start date; two Tabs then return to the
             // box, where the loop expects the focus to be when it leaves.
             key(Qt::Key_Space);
             key(Qt::Key_Backtab, Qt::ShiftModifier);
             EXPECT_EQ(focused(), f.dtDataAbateFim);
             typeDate(test::kAbate);
             key(Qt::Key_Backtab, Qt::ShiftModifier);
             EXPECT_EQ(focused(), f.dtDataAbateInicio);
             typeDate(abateInicio);
             key(Qt::Key_Tab);
             key(Qt::Key_Tab);
             EXPECT_EQ(focused(), f.cbFiltrarDataAbate);
         }},
        {f.cbTraseiro, [] {}},
        {f.cbPontaAgulha, [&] { key(Qt::Key_Space); }},
        {f.cbDianteiro, [] {}},
        {f.edtOrdemProducao, [&] { typeText(QStringLiteral("501")); }},
        {f.btnOrdemProducao, [] {}},
        {f.edtDestinos, [&] { typeText(QStringLiteral("UE")); }, Qt::Key_Return}, // Enter leaves a memo too
        {f.b_pesquisaDestino, [] {}},
        {f.edtProduto, [&] { typeText(QStringLiteral("101")); }},
        {f.btnProduto, [] {}},
        {f.chkTotalizarPorHabilitacao, [&] { key(Qt::Key_Space); }},
        {f.chkAssinaturas, [&] { key(Qt::Key_Space); }},
        {f.cbQuebraLoteEUA, [&] { key(Qt::Key_Space); }},
    };
    ASSERT_EQ(focused(), f.dblLinhaProducao) << "the window opens on " << name(focused());
    for (const Stop &s : forward) {
        // Fatal, because after one wrong stop the remaining keys would land in the wrong controls
        // and bury the first failure.
        ASSERT_EQ(focused(), s.control) << "expected " << name(s.control) << ", focus on " << name(focused());
        s.input();
        key(s.leaveWith);
    }
    EXPECT_EQ(focused(), f.dblLinhaProducao) << "Tab after the last control";

    // Shift+Tab walks the same way back, the slaughter dates now included.
    const QWidget *backward[] = {f.cbQuebraLoteEUA,    f.chkAssinaturas,   f.chkTotalizarPorHabilitacao,
                                 f.btnProduto,         f.edtProduto,       f.b_pesquisaDestino,
                                 f.edtDestinos,        f.btnOrdemProducao, f.edtOrdemProducao,
                                 f.cbDianteiro,        f.cbPontaAgulha,    f.cbTraseiro,
                                 f.cbFiltrarDataAbate, f.dtDataAbateFim,   f.dtDataAbateInicio,
                                 f.cbFiltrarDataProducao, f.dtDataFim,     f.dtDataInicio,
                                 f.dblLinhaProducao};
    // The walk starts on the first control, so the first Shift+Tab wraps round to the last. It
    // makes 19 stops against 17 on the way forward: the two slaughter dates are enabled now.
    for (const QWidget *expected : backward) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), expected) << "expected " << name(expected) << ", focus on " << name(focused());
    }

    // Alt+V runs the report with what was typed.
    key(Qt::Key_V, Qt::AltModifier);
    // A mnemonic clicks its button a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 2000)) << "Alt+V ran nothing";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // Without a run, `seen` would hold just its defaults and the checks below would mean nothing.
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(seen.linhaProducao, 1);
    EXPECT_EQ(seen.dataInicio, test::kProducao);
    EXPECT_EQ(seen.dataFim, test::kProducao);
    EXPECT_TRUE(seen.filtrarDataProducao);
    EXPECT_EQ(seen.dataAbateInicio, abateInicio);
    EXPECT_EQ(seen.dataAbateFim, test::kAbate);
    EXPECT_TRUE(seen.filtrarDataAbate);
    EXPECT_TRUE(seen.traseiro);
    // One Space on a box turns it over: this one and the signatures started checked and are now
    // off, while the totals by habilitação and the EUA lot break started clear and are now on.
    EXPECT_FALSE(seen.pontaAgulha);
    EXPECT_TRUE(seen.dianteiro);
    EXPECT_EQ(seen.ordensProducao, QStringLiteral("501"));
    EXPECT_EQ(seen.destinos, QStringLiteral("UE"));
    EXPECT_EQ(seen.produto, 101);
    // Nobody typed the name: it was looked up when Tab left the product field.
    EXPECT_EQ(seen.txtProduto, QStringLiteral("PICANHA"));
    EXPECT_TRUE(seen.totalizarPorHabilitacao);
    EXPECT_FALSE(seen.assinaturas);
    EXPECT_TRUE(seen.quebraLoteEUA);
    // The run itself went through: its scratch list holds the typed order.
    EXPECT_EQ(lista(kListaOrdens), QStringList{QStringLiteral("501")});
}

// While the report's queries run (here they wait for another program that
// holds the plant), the window shows a busy cursor and a progress line and
// keeps repainting; keys go nowhere but Esc, which cancels the run: nothing
// is shown, no error, the window is ready again. Let run, the same report
// shows, with the window's progress line gone.
TEST_F(FilterWindow, BusyWhileQuerying)
{
    ASSERT_NO_FATAL_FAILURE(showOnTheProductionDay());
    int runs = 0;
    window->setPreviewOutput([&](TF_RRastreabilidadeSinteseDesossaV6 &w) {
        ++runs;
        EXPECT_FALSE(w.report().cds_Relatorio.isEmpty());
    });
    // Counts the window's paint events. It returns false so that each event still reaches the
    // window.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    window->installEventFilter(&counter);

    db::sqlite::Database writer(plant.path, db::sqlite::Database::Mode::ReadWrite);
    // The lock is held on a second connection, so the report's queries have to wait until it is
    // released.
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    struct Seen {
        bool busyCursor = false;
        QString progress;
        // Both start at -1, so if the timers never run, "after" is not greater than "before" and
        // the repaint check fails.
        int paintsBefore = -1, paintsAfter = -1;
        bool traseiroBefore = false, traseiroAfter = false;
    } seen;
    QTimer::singleShot(300, window.get(), [&] {
        const QCursor *cursor = QApplication::overrideCursor();
        seen.busyCursor = cursor && cursor->shape() == Qt::BusyCursor;
        seen.progress = window->lblProgresso->text();
        // The count is taken before update() asks for a repaint. The second timer compares 400 ms
        // later, with the queries still waiting, so a higher count means that the window painted
        // in the meantime.
        seen.paintsBefore = counter.paints;
        seen.traseiroBefore = window->cbTraseiro->isChecked();
        window->update();
        // A key meant for a field goes nowhere while the queries run.
        QTest::keyClick(window->cbTraseiro, Qt::Key_Space);
        QTest::mouseClick(window->cbTraseiro, Qt::LeftButton);
    });
    QTimer::singleShot(700, window.get(), [&] {
        seen.paintsAfter = counter.paints;
        seen.traseiroAfter = window->cbTraseiro->isChecked();
        QTest::keyClick(window.get(), Qt::Key_Escape);
    });
    window->Visualiza1Click();
    // Released after the cancelled run has returned; the second run below needs the database free.
    writer.exec(QStringLiteral("ROLLBACK"));

    EXPECT_TRUE(seen.busyCursor);
    EXPECT_TRUE(seen.progress.startsWith(QStringLiteral("Consultando o banco de dados"))) << seen.progress.toStdString();
    EXPECT_TRUE(seen.progress.contains(QStringLiteral("Esc cancela"))) << seen.progress.toStdString();
    EXPECT_GT(seen.paintsAfter, seen.paintsBefore) << "the window did not repaint while the queries ran";
    EXPECT_EQ(seen.traseiroAfter, seen.traseiroBefore) << "a field took a key while the queries ran";
    EXPECT_EQ(runs, 0) << "a cancelled run showed its report";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->lblProgresso->text(), QStringLiteral("Consulta cancelada; nada foi mostrado."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The flag has to be down again after a cancel, so that the next click can start a run.
    EXPECT_FALSE(window->BotaoClicado());
    EXPECT_TRUE(window->isVisible());

    window->Visualiza1Click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(window->lblProgresso->text().isEmpty()) << window->lblProgresso->text().toStdString();
}

// Keys typed while the queries run are not lost: they reach the preview once
// it opens (here a page number typed into its page box).
TEST_F(FilterWindow, KeysTypedWhileQueryingReachThePreview)
{
    ASSERT_NO_FATAL_FAILURE(showOnTheProductionDay());
    db::sqlite::Database writer(plant.path, db::sqlite::Database::Mode::ReadWrite);
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    QTimer::singleShot(300, window.get(), [&] {
        // The key is sent while the queries still wait for the lock, and then the lock is
        // released. In the other order the run could be over before the key came.
        QTest::keyClicks(window.get(), QStringLiteral("7"));
        writer.exec(QStringLiteral("ROLLBACK")); // the queries go on
    });
    QString pageBox;
    whenModal([&](QWidget *w) {
        auto *preview = qobject_cast<forms::TCF_Preview7 *>(w);
        if (!preview)
            return false;
        // The preview may be up before the key reaches it, so the handler keeps polling until the
        // 7 stands in the page box.
        auto *box = preview->findChild<ui::TNumEdit *>(QStringLiteral("NumEdit1"));
        if (!box || !box->text().contains(QLatin1Char('7')))
            return false;
        pageBox = box->text();
        preview->close();
        return true;
    });
    // A way out after 20 seconds: closing the preview lets the click return, and the test then
    // fails on an empty text instead of hanging. The window is the timer's context, so a shot
    // still pending when the test ends goes with the window.
    QTimer::singleShot(20000, window.get(), [] {
        if (auto *preview = qobject_cast<forms::TCF_Preview7 *>(QApplication::activeModalWidget()))
            preview->close(); // the key never came
    });
    window->Visualiza1Click();
    EXPECT_TRUE(pageBox.contains(QLatin1Char('7'))) << pageBox.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
