// The multi-choice lookup dialog on a small plant, driven inside its modal loop.
#include "lookup/multi_lookup.h"

#include "lookup_fixture.h"
#include "test_printers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace lookup_test;
using r20::lookup::TF_PesquisaGlobal7Report;
using r20::lookup::TParametrosPesquisa;
using Keys = std::optional<QStringList>;

// Destinations of type D by code: CHN, EUA (inactive), MI, RUS (inactive), UE.
const QStringList kActiveCodes = {"CHN", "MI", "UE"};
const QStringList kAllCodes = {"CHN", "EUA", "MI", "RUS", "UE"};

// Each test gets a new dialog on the one shared plant connection. Open() blocks in the dialog's
// modal loop, so a test first queues its actions with whileOpen and only then calls Open. The
// queued body copies what it sees into locals, which are mostly checked after Open has returned. A
// body that leaves the dialog open ends in a cancel, so the result is then std::nullopt.
class PesquisaGlobal7Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before the first widget is built, so this comes ahead of the
        // dialog.
        app();
        dlg = std::make_unique<TF_PesquisaGlobal7Report>(Plant::instance().connection());
    }

    // Sets the search text and the parameters again on each call, because Open is expected to put
    // the parameters back to their defaults on its way out. The result has three meanings:
    // std::nullopt for a cancel or a failure, an empty list for OK with nothing marked, and
    // otherwise the keys chosen.
    Keys openDestinos(const QString &searchText = {})
    {
        dlg->Word_Search->setText(searchText);
        dlg->parametrosPesquisa.Sql = kDestinosSql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        return dlg->Open();
    }
    QTableView *grid() const { return dlg->cxGrid1; }
    // The codes of the marked rows, in the grid's order, apart by ",".
    QString markedCodes() const
    {
        // Column 0 holds the check box and column 1 the key, so the state is read from one and the
        // code from the other. With CHN and UE marked and the grid in code order the result is
        // "CHN,UE"; with no mark it is an empty text.
        QStringList marked;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->index(r, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
                marked << grid()->model()->index(r, 1).data().toString();
        return marked.join(QLatin1Char(','));
    }
    QStringList shownCodes() const { return columnTexts(dlg->cxGrid1, 1); }
    // Starts at column 1 to leave out the check column. Hidden columns are skipped too, so a flag
    // column kept out of sight does not appear among the titles.
    QStringList visibleTitles() const
    {
        QStringList titles;
        for (int c = 1; c < grid()->model()->columnCount(); ++c)
            if (!grid()->isColumnHidden(c))
                titles << grid()->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }
    // The state the parameters must be in after every way out of Open that is tested here: cancel,
    // accept and error. A value that stayed behind would change the next call, for example
    // utilizaMultiplasSelecao turning a single choice into a multiple one.
    static void expectDefaults(const TParametrosPesquisa &p)
    {
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_EQ(p.ResultField.toInt64(), 1);
        EXPECT_EQ(p.DefaultField.toInt64(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt64(), 3);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.Style, r20::lookup::pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    }

    std::unique_ptr<TF_PesquisaGlobal7Report> dlg;
};

TEST_F(PesquisaGlobal7Report, ShowingSearchListsActiveRowsAndAcceptsASingleOne)
{
    QStringList shown, lines;
    // The rows and the statement are read while the dialog is still open, then Cancel closes it,
    // which is why the call below must give no value.
    whileOpen(*dlg, [&] {
        shown = shownCodes();
        lines = dlg->query().sql();
        QTest::mouseClick(dlg->B_Cancela, Qt::LeftButton);
    });
    EXPECT_FALSE(openDestinos().has_value());
    EXPECT_EQ(shown, kActiveCodes);
    // The caller's statement is wrapped as the derived table T, so the conditions can name its
    // output columns, such as the quoted title. The flag condition is the last line, after the
    // ORDER BY marker, and continues the WHERE; ActiveInactiveFilter relies on that position when
    // it reads the last line.
    EXPECT_EQ(lines, (QStringList{"SELECT T.*  FROM (", kDestinosSql, ") T ", "/* Clausula WHERE */",
                                  "WHERE Upper(\"Descrição\") LIKE :VALOR", "/* Clausula ORDER BY */",
                                  " AND ATIVO = 1 "}));

    // Exactly one row, nothing marked: the dialog closes at once with that row's key.
    bool reachedBody = false;
    whileOpen(*dlg, [&] { reachedBody = true; });
    // The text is lower case but the condition compares Upper of the column, and "mercado" still
    // has to find "Mercado Interno". It is the only active destination with that word, so the
    // result is MI alone.
    EXPECT_EQ(openDestinos(QStringLiteral("mercado")), Keys(QStringList{"MI"}));
    EXPECT_FALSE(reachedBody);
}

// Keeps apart the two results a caller could confuse: OK with no marks is a list of size 0, while
// Cancel is no list. A search that finds nothing must leave the dialog open for OK; only a single
// row is accepted at once.
TEST_F(PesquisaGlobal7Report, OkWithoutMarksGivesAnEmptyListAndCancelNothing)
{
    struct Case {
        const char *name;
        const char *search;
        bool ok;
        Keys expected;
    } cases[] = {
        {"several rows, nothing marked", "", true, QStringList{}},
        {"empty result", "ZZZ", true, QStringList{}},
        {"cancel", "", false, std::nullopt},
    };
    // The three cases run on the same dialog, so each also depends on the one before having left
    // nothing behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        whileOpen(*dlg, [&] { QTest::mouseClick(c.ok ? dlg->B_OK : dlg->B_Cancela, Qt::LeftButton); });
        EXPECT_EQ(openDestinos(QString::fromUtf8(c.search)), c.expected);
        expectDefaults(dlg->parametrosPesquisa);
    }
}

TEST_F(PesquisaGlobal7Report, MarkedKeysComeInDataSetOrderNotDisplayOrder)
{
    QStringList displayed;
    whileOpen(*dlg, [&] {
        QHeaderView *header = grid()->horizontalHeader();
        clickTitle(header, 1);
        // The first click on a title may sort either way. A second click is made only when UE is
        // not on top, so the rows end up as UE, MI, CHN whatever direction comes first.
        if (shownCodes().first() != QLatin1String("UE"))
            clickTitle(header, 1);
        displayed = shownCodes();
        // Rows are addressed by display position, so row 0 is UE and row 2 is CHN here. UE is
        // marked first and shown first, yet the keys must come back as CHN, UE. MI is clicked
        // twice to show that a mark taken back is not returned.
        clickCell(grid(), 0, 0); // UE
        clickCell(grid(), 2, 0); // CHN
        clickCell(grid(), 1, 0); // MI: on, then off again
        clickCell(grid(), 1, 0);
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    const Keys keys = openDestinos();
    EXPECT_EQ(displayed, (QStringList{"UE", "MI", "CHN"}));
    EXPECT_EQ(keys, Keys(QStringList{"CHN", "UE"}));
}

TEST_F(PesquisaGlobal7Report, MarkingButtonsWorkOnEveryRowAndReturnToTheRow)
{
    struct Step {
        // A pointer to member lets the table name the button while the click is made on the dialog
        // of the running test. The steps build on each other: all marked, inverted to none,
        // inverted to all again, then cleared.
        QToolButton *TF_PesquisaGlobal7Report::*button;
        QStringList marked;
    };
    const Step steps[] = {
        {&TF_PesquisaGlobal7Report::b_SelecionarTodos, kActiveCodes},
        {&TF_PesquisaGlobal7Report::b_InverterSelecao, {}},
        {&TF_PesquisaGlobal7Report::b_InverterSelecao, kActiveCodes},
        {&TF_PesquisaGlobal7Report::b_DesmarcarTodos, {}},
    };
    QStringList failures;
    whileOpen(*dlg, [&] {
        for (const Step &s : steps) {
            // The current row is set to 1 before each press, because the buttons go over every row
            // and must come back to where the user was. Row 1 is neither the first nor the last of
            // the three, so a cursor left at either end is noticed.
            grid()->setCurrentIndex(grid()->model()->index(1, 1));
            QTest::mouseClick((*dlg).*(s.button), Qt::LeftButton);
            QStringList marked;
            for (int r = 0; r < grid()->model()->rowCount(); ++r)
                if (grid()->model()->index(r, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
                    marked << grid()->model()->index(r, 1).data().toString();
            if (marked != s.marked)
                failures << ((*dlg).*(s.button))->objectName() + QStringLiteral(": ") + marked.join(QLatin1Char(','));
            if (grid()->currentIndex().row() != 1)
                failures << ((*dlg).*(s.button))->objectName() + QStringLiteral(": current row moved");
        }
        // The last step left nothing marked. Marking MI and inverting therefore gives CHN and UE,
        // which also shows that the inversion respects marks made by hand.
        clickCell(grid(), 1, 0); // MI
        QTest::mouseClick(dlg->b_InverterSelecao, Qt::LeftButton);
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(openDestinos(), Keys(QStringList{"CHN", "UE"}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dlg->b_SelecionarTodos->toolTip(), QStringLiteral("Selecionar Todos"));
    EXPECT_EQ(dlg->b_DesmarcarTodos->toolTip(), QStringLiteral("Desmarcar Todos"));
    EXPECT_EQ(dlg->b_InverterSelecao->toolTip(), QStringLiteral("Inverter Seleção"));
}

TEST_F(PesquisaGlobal7Report, DoubleClickMarksTheRowThenAccepts)
{
    whileOpen(*dlg, [&] {
        clickCell(grid(), 0, 0); // CHN marked first
        // Sends a plain click and then the double click on a text cell of UE, as a real mouse
        // does. No OK follows: had the double click not closed the dialog, whileOpen would cancel
        // it and the result would be std::nullopt instead of CHN, UE.
        doubleClickCell(grid(), 2, 2);
    });
    EXPECT_EQ(openDestinos(), Keys(QStringList{"CHN", "UE"}));
}

TEST_F(PesquisaGlobal7Report, MarksAreLostOnANewSearch)
{
    // Starting at -1 keeps a body that never ran from passing as "no marks left". The count of 3
    // before the search proves there were marks to lose.
    int markedBefore = 0, markedAfter = -1;
    auto countMarked = [&] {
        int n = 0;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            n += grid()->model()->index(r, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return n;
    };
    whileOpen(*dlg, [&] {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        markedBefore = countMarked();
        dlg->Word_Search->setFocus();
        // Return in the search box runs the search again, and the rows it brings start unmarked.
        // The marks are counted right after the key, so the search must be done by the time
        // keyClick returns.
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        markedAfter = countMarked();
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(openDestinos(), Keys(QStringList{}));
    EXPECT_EQ(markedBefore, 3);
    EXPECT_EQ(markedAfter, 0);
}

TEST_F(PesquisaGlobal7Report, ActiveInactiveFilter)
{
    // Unchecking the last flag box brings up a message box, which would hold up the test until
    // someone answers it. The closer's timer presses OK and keeps the text for the check below.
    MessageBoxCloser boxes;
    QStringList keptRows, inactiveOnly, both, red;
    bool inactiveOnlyStillOpen = false;
    QString flagLine;
    whileOpen(*dlg, [&] {
        EXPECT_FALSE(dlg->pnlAtivo->isHidden());
        // The dialog opens with only "Ativos" checked, so this click leaves no situation chosen.
        // The message must appear and the rows already listed must stay.
        QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton); // neither box checked now
        keptRows = shownCodes();
        // Only "Inativos" with a text that leaves one row: listed, not accepted.
        dlg->Word_Search->setText(QStringLiteral("unidos"));
        QTest::mouseClick(dlg->chkInativos, Qt::LeftButton);
        inactiveOnly = shownCodes();
        // "unidos" matches only "Estados Unidos", which is inactive, so one row is left. Accepting
        // a single row at once belongs to the search made on showing; a search from inside the
        // open dialog must not close it.
        inactiveOnlyStillOpen = dlg->isVisible();
        dlg->Word_Search->clear();
        QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton);
        both = shownCodes();
        flagLine = dlg->query().sql().last();
        // With both boxes checked the active and inactive rows are mixed, and the red text is what
        // tells them apart. EUA and RUS are the type D destinations whose flag is 0.
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->index(r, 1).data(Qt::ForegroundRole).value<QColor>() == QColor(0xFF, 0, 0))
                red << grid()->model()->index(r, 1).data().toString();
    });
    openDestinos();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
    EXPECT_EQ(keptRows, kActiveCodes);
    EXPECT_EQ(inactiveOnly, QStringList{"EUA"});
    EXPECT_TRUE(inactiveOnlyStillOpen);
    EXPECT_EQ(both, kAllCodes);
    EXPECT_EQ(flagLine, QString());
    EXPECT_EQ(red, (QStringList{"EUA", "RUS"}));
    const QPalette palette = grid()->palette();
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight), QColor(0x0A, 0x24, 0x6A));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));

    // The next showing puts the boxes back to "Ativos" only.
    bool ativos = false, inativos = true;
    // The locals start with the opposite of what is expected, so the checks pass only if this body
    // really read the boxes. The previous showing ended with both checked.
    whileOpen(*dlg, [&] {
        ativos = dlg->chkAtivos->isChecked();
        inativos = dlg->chkInativos->isChecked();
    });
    openDestinos();
    EXPECT_TRUE(ativos);
    EXPECT_FALSE(inativos);
}

TEST_F(PesquisaGlobal7Report, ParametersNeverLeakIntoTheNextCall)
{
    whileOpen(*dlg, [&] {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        dlg->B_OKClick();
    });
    // Field and operator are set to 1 here so that a leftover would show up in the second call,
    // which sets neither and must start with "Descrição/Contendo".
    dlg->parametrosPesquisa.DefaultField = r20::Variant::fromInt32(1);
    dlg->parametrosPesquisa.DefaultOperator = r20::Variant::fromInt32(1);
    EXPECT_EQ(openDestinos(), Keys(kActiveCodes));
    expectDefaults(dlg->parametrosPesquisa);

    // Only Sql set: single choice, no check column, no marking buttons, no flag bar.
    bool singleChoice = false;
    QString preselected;
    whileOpen(*dlg, [&] {
        singleChoice = dlg->pnlMultiplasSelecao->isHidden() && grid()->isColumnHidden(0) && dlg->pnlAtivo->isHidden();
        preselected = dlg->ComboBox1->currentText() + QLatin1Char('/') + dlg->ComboBox2->currentText();
        // In single choice the current row is the answer, with no mark needed. Row 2 counts from
        // zero, so it is the third product, code 30.
        grid()->setCurrentIndex(grid()->model()->index(2, 1));
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    dlg->Word_Search->clear();
    dlg->parametrosPesquisa.Sql = kProdutosSql;
    EXPECT_EQ(dlg->Open(), Keys(QStringList{"30"}));
    EXPECT_TRUE(singleChoice);
    EXPECT_EQ(preselected, QStringLiteral("Descrição/Contendo"));
    expectDefaults(dlg->parametrosPesquisa);

    // Single choice, one row found by the showing's search.
    whileOpen(*dlg, [] {});
    // Only PICANHA matches, so the dialog must accept it by itself. The empty body above would
    // otherwise end in a cancel and give std::nullopt.
    dlg->Word_Search->setText(QStringLiteral("picanha"));
    dlg->parametrosPesquisa.Sql = kProdutosSql;
    EXPECT_EQ(dlg->Open(), Keys(QStringList{"30"}));

    // Single choice, OK on an empty result: no row, no key.
    whileOpen(*dlg, [&] { dlg->B_OKClick(); });
    dlg->Word_Search->setText(QStringLiteral("zzz"));
    dlg->parametrosPesquisa.Sql = kProdutosSql;
    EXPECT_EQ(dlg->Open(), Keys(QStringList{}));
}

TEST_F(PesquisaGlobal7Report, GridColumnsFollowEachCall)
{
    // Builds a statement with n visible columns: the key plus n - 1 copies of the description. For
    // n = 5 these are "Código" and C2 to C5. SEL and ATIVO come on top and must not count as text
    // columns; ATIVO is 1 for both products, so the filter for active rows keeps them.
    auto manyColumns = [](int n) {
        QString sql = QStringLiteral("select 0 SEL, p.codigo_produto \"Código\"");
        for (int i = 2; i <= n; ++i)
            sql += QStringLiteral(", p.descricao \"C%1\"").arg(i);
        return sql + QStringLiteral(", 1 ATIVO from vando_ven.produto p where p.codigo_produto in (10, 20)");
    };
    // The column counts go 5, 2, 12, 2 on one dialog. Growing and shrinking in turn shows up
    // columns, titles or widths that a former showing left in the grid.
    struct Case {
        const char *name;
        QString sql;
        int textColumns;
        bool fitToContents;
    } cases[] = {
        {"five columns", manyColumns(5), 5, true},
        {"SEL, key, description, ATIVO", kDestinosSql, 2, false},
        {"twelve columns", manyColumns(12), 12, true},
        {"two columns again", kDestinosSql, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList titles, offered, firstRow;
        bool checkShown = false, fillsWidth = false;
        whileOpen(*dlg, [&] {
            titles = visibleTitles();
            for (int i = 0; i < dlg->ComboBox1->count(); ++i)
                offered << dlg->ComboBox1->itemText(i);
            checkShown = !grid()->isColumnHidden(0) && grid()->columnWidth(0) == 41;
            int used = 0;
            // Hidden columns count as 0, so the sum is the width really taken up. It is compared
            // with the viewport, not the grid, because frame and scroll bar are not available to
            // columns.
            for (int col = 0; col < grid()->model()->columnCount(); ++col)
                used += grid()->isColumnHidden(col) ? 0 : grid()->columnWidth(col);
            fillsWidth = used == grid()->viewport()->width();
            for (int col = 1; col < grid()->model()->columnCount(); ++col)
                if (!grid()->isColumnHidden(col))
                    firstRow << grid()->model()->index(0, col).data().toString();
            QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
            dlg->B_OKClick();
        });
        dlg->parametrosPesquisa.Sql = c.sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        dlg->Word_Search->clear();
        const Keys keys = dlg->Open();
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(titles.size(), c.textColumns) << titles.join(QLatin1Char('|')).toStdString();
        // The search field list must offer exactly the titles shown, in the same order, so nobody
        // can search on a column that is not visible.
        EXPECT_EQ(offered, titles);
        EXPECT_FALSE(offered.contains(QStringLiteral("ATIVO"), Qt::CaseInsensitive));
        EXPECT_EQ(firstRow.size(), c.textColumns);
        EXPECT_TRUE(checkShown);
        if (!c.fitToContents) {
            EXPECT_TRUE(fillsWidth) << "few columns share the grid's width";
        }
        // Two text columns mean the destination statement with its three active rows; the built
        // statements select only products 10 and 20.
        EXPECT_EQ(keys->size(), c.textColumns == 2 ? 3 : 2);
    }
}

TEST_F(PesquisaGlobal7Report, ErrorsInsideOpenAreNotShown)
{
    ErrorBoxRecorder errors;
    dlg->parametrosPesquisa.Sql = QStringLiteral("select 0 SEL, x.nada from vando.sem_tabela x");
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("NADA");
    // No body is queued, so Open has to return by itself when the statement fails. The caller sees
    // the same std::nullopt as for a cancel, and the parameters are still reset.
    EXPECT_EQ(dlg->Open(), std::nullopt);
    expectDefaults(dlg->parametrosPesquisa);

    // Accepted, but the keys cannot be collected (no SEL column): what was collected, here nothing.
    whileOpen(*dlg, [&] { dlg->B_OKClick(); });
    dlg->parametrosPesquisa.Sql = kProdutosSql;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg->Word_Search->clear();
    EXPECT_EQ(dlg->Open(), Keys(QStringList{}));
    expectDefaults(dlg->parametrosPesquisa);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PesquisaGlobal7Report, SearchErrorIsShownAndTheDialogStaysUsable)
{
    ErrorBoxRecorder errors;
    int rowsAfterError = -1;
    QStringList rowsAfterFix;
    bool cursorRestored = false;
    whileOpen(*dlg, [&] {
        rowsAfterError = grid()->model()->rowCount();
        // No override cursor may be left once the search has failed, or the whole application
        // would go on showing it.
        cursorRestored = QApplication::overrideCursor() == nullptr;
        // "Ativos" is already checked, so this click checks both boxes and drops the condition on
        // the flag column. The same statement then runs and lists products 10 and 20.
        QTest::mouseClick(dlg->chkInativos, Qt::LeftButton); // both boxes: no flag condition
        rowsAfterFix = shownCodes();
        clickCell(grid(), 0, 0);
        dlg->B_OKClick();
    });
    // "ATIVO" inside a longer word makes the dialog look for a flag column the query does not have.
    dlg->parametrosPesquisa.Sql = QStringLiteral("select 0 SEL, p.codigo_produto \"Código\", p.descricao \"Descrição\" "
                                                 "from vando_ven.produto p where p.descricao <> 'INATIVO' "
                                                 "and p.codigo_produto < 30");
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg->Word_Search->clear();
    const Keys keys = dlg->Open();
    // An ASSERT, since first() below needs an element. Exactly one message also means that the
    // second search reported no error.
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages.first().contains(QStringLiteral("ATIVO"))) << errors.messages.first().toStdString();
    EXPECT_EQ(rowsAfterError, 0);
    EXPECT_TRUE(cursorRestored);
    EXPECT_EQ(rowsAfterFix, (QStringList{"10", "20"}));
    EXPECT_EQ(keys, Keys(QStringList{"10"}));
}

TEST_F(PesquisaGlobal7Report, TheReturnedListBelongsToTheCaller)
{
    whileOpen(*dlg, [&] {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        dlg->B_OKClick();
    });
    Keys first = openDestinos();
    ASSERT_TRUE(first.has_value());
    // The copy is the yardstick for later: the list from the first call is compared with it after
    // a second call and after the dialog has been destroyed.
    const QStringList copy = *first;

    // Another call, then the dialog itself gone: the caller's list is untouched.
    whileOpen(*dlg, [&] { dlg->B_OKClick(); });
    EXPECT_EQ(openDestinos(), Keys(QStringList{}));
    dlg.reset();
    EXPECT_EQ(*first, copy);
    // Changing the list after the dialog is gone must work as on any list of the caller's own:
    // three keys and one more make 4.
    first->append(QStringLiteral("MEU"));
    EXPECT_EQ(first->size(), 4);
}

TEST_F(PesquisaGlobal7Report, NullKeysComeBackAsEmptyTexts)
{
    whileOpen(*dlg, [&] {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        dlg->B_OKClick();
    });
    dlg->Word_Search->clear();
    dlg->parametrosPesquisa.Sql = QStringLiteral("select 0 SEL, p.descricao \"Descrição\", p.codigo_produto \"Código\" "
                                                 "from vando_ven.produto p where p.codigo_produto in (30, 80, 10)");
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Searching on the description would lose product 80, because LIKE on a null is not true even
    // for a pattern that matches everything. The key is the first column after SEL, here the
    // description, so product 80 gives an empty text and keeps its place in the list.
    dlg->parametrosPesquisa.DefaultField = r20::Variant::fromInt32(2); // search on "Código": every row has one
    EXPECT_EQ(dlg->Open(), Keys(QStringList{"ALCATRA", "PICANHA", ""}));
}

// The keyboard and the looks of the dialog as the report's order lookup uses it.
using MultiLookup = PesquisaGlobal7Report;

// The alias runs these tests on the same fixture but under a suite name of their own, so they can
// be filtered separately.
TEST_F(MultiLookup, SpaceTogglesMark)
{
    auto marks = [&] { return markedCodes(); };
    struct Step {
        const char *name;
        int row, column; // where the cursor is when Space is pressed
        const char *marked;
    };
    // Marks add up from step to step. The last one stands on the check box cell, where the view
    // itself may also react to Space; two toggles would cancel out and leave "CHN" instead of
    // "CHN,MI".
    const Step steps[] = {
        {"Space on a text cell marks the row", 0, 1, "CHN"},
        {"another row", 2, 2, "CHN,UE"},
        {"Space again unmarks it", 2, 1, "CHN"},
        {"on the check box cell it toggles once, not twice", 1, 0, "CHN,MI"},
    };
    QStringList failures;
    whileOpen(*dlg, [&] {
        grid()->setFocus();
        for (const Step &s : steps) {
            grid()->setCurrentIndex(grid()->model()->index(s.row, s.column));
            QTest::keyClick(grid(), Qt::Key_Space);
            if (marks() != QLatin1String(s.marked))
                failures << QStringLiteral("%1: %2").arg(QLatin1String(s.name), marks());
        }
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(openDestinos(), Keys(QStringList{"CHN", "MI"}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

// Tab and Shift+Tab leave the grid (the arrows move in it) and walk the
// search bar, the flag boxes and the marking buttons, which their underlined
// letters, Space and Enter press.
TEST_F(MultiLookup, TabLeavesTheGrid)
{
    auto marked = [&] { return markedCodes(); };
    auto focused = [] { return QApplication::focusWidget(); };
    auto name = [](const QWidget *w) { return w ? w->objectName() : QStringLiteral("(nenhum)"); };
    QStringList afterGrid, beforeGrid, failures;
    whileOpen(*dlg, [&] {
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, 1));
        QTest::keyClick(grid(), Qt::Key_Down);
        if (grid()->currentIndex().row() != 1)
            failures << QStringLiteral("Down did not move in the grid");
        // Tab round the dialog, from the grid back to it.
        for (int i = 0; i < 20; ++i) {
            // Each Tab goes to whichever widget has the focus now, as the keyboard would send it.
            // The limit of 20 ends the walk if the focus never returns to the grid.
            QTest::keyClick(focused(), Qt::Key_Tab);
            if (focused() == grid())
                break;
            afterGrid << name(focused());
        }
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. The widget reached must be
        // neither the grid nor the first stop of the forward walk, which proves that the direction
        // was reversed.
        QTest::keyClick(grid(), Qt::Key_Backtab, Qt::ShiftModifier);
        beforeGrid << name(focused());

        struct Press {
            const char *how;
            std::function<void()> press;
            const char *marked;
        } presses[] = {
            {"Alt+S", [&] { QTest::keyClick(focused(), Qt::Key_S, Qt::AltModifier); }, "CHN,MI,UE"},
            {"Alt+D", [&] { QTest::keyClick(focused(), Qt::Key_D, Qt::AltModifier); }, ""},
            {"Alt+V", [&] { QTest::keyClick(focused(), Qt::Key_V, Qt::AltModifier); }, "CHN,MI,UE"},
            {"Space on Desmarcar Todos", [&] { dlg->b_DesmarcarTodos->setFocus(Qt::TabFocusReason);
                                               QTest::keyClick(dlg->b_DesmarcarTodos, Qt::Key_Space); }, ""},
            {"Enter on Selecionar Todos", [&] { dlg->b_SelecionarTodos->setFocus(Qt::TabFocusReason);
                                                QTest::keyClick(dlg->b_SelecionarTodos, Qt::Key_Return); }, "CHN,MI,UE"},
        };
        // Each press starts from the marks of the one before: all, none, inverted to all, none,
        // all. Enter on a marking button must press that button and not accept the dialog, so
        // visibility is checked first and the body stops if the dialog has closed.
        for (const Press &p : presses) {
            p.press();
            if (!dlg->isVisible()) {
                failures << QStringLiteral("%1 closed the dialog").arg(QLatin1String(p.how));
                return;
            }
            // A mnemonic clicks its button a moment later.
            if (!QTest::qWaitFor([&] { return marked() == QLatin1String(p.marked); }, 2000))
                failures << QStringLiteral("%1: marked %2").arg(QLatin1String(p.how), marked());
        }
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(openDestinos(), Keys(kActiveCodes));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(afterGrid.size(), 6) << afterGrid.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(afterGrid.mid(0, 3), (QStringList{"b_SelecionarTodos", "b_DesmarcarTodos", "b_InverterSelecao"}));
    for (const char *stop : {"ComboBox1", "ComboBox2", "Word_Search", "chkAtivos", "chkInativos"})
        EXPECT_TRUE(afterGrid.contains(QLatin1String(stop))) << stop << " not reached: " << afterGrid.join(QLatin1Char(' ')).toStdString();
    // indexOf gives -1 for a missing name, which would pass this comparison; the loop above has
    // already checked that both stops were reached.
    EXPECT_TRUE(afterGrid.indexOf(QStringLiteral("Word_Search")) < afterGrid.indexOf(QStringLiteral("chkAtivos")));
    ASSERT_EQ(beforeGrid.size(), 1);
    EXPECT_NE(beforeGrid.first(), QStringLiteral("cxGrid1")) << "Shift+Tab stayed in the grid";
    EXPECT_NE(beforeGrid.first(), QStringLiteral("b_SelecionarTodos"));
}

TEST_F(MultiLookup, DialogSizeAndReadableColumns)
{
    // Two-digit orders and the descriptions that tell them apart.
    const QString sql = QStringLiteral(
        "select 0 SEL, p.codigo_produto \"Ordem de Produção\", "
        "'OP ' || p.descricao || ' - DESOSSA TRASEIRO - LOTE 2024/0315 - CÂMARA 3' \"Descrição\" "
        "from vando_ven.produto p where p.codigo_produto in (10, 20, 30)");
    QSize size;
    int keyWidth = 0, descriptionWidth = 0, longest = 0, viewport = 0;
    whileOpen(*dlg, [&] {
        size = dlg->size();
        keyWidth = grid()->columnWidth(1);
        descriptionWidth = grid()->columnWidth(2);
        viewport = grid()->viewport()->width();
        // Measures the longest description in the grid's own font, so the column is checked
        // against the text as drawn and not against a fixed number of pixels.
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            longest = std::max(longest, grid()->fontMetrics().horizontalAdvance(grid()->model()->index(r, 2).data().toString()));
    });
    dlg->Word_Search->clear();
    dlg->parametrosPesquisa.Sql = sql;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    EXPECT_FALSE(dlg->Open().has_value());
    EXPECT_EQ(size, QSize(526, 380));
    // Guards the next check: with no rows the longest text stays 0 and any column width would seem
    // wide enough.
    EXPECT_GT(longest, 0);
    EXPECT_GE(descriptionWidth, longest) << "the description is cut";
    // Two columns sharing the width evenly would get about half each. Staying below a third shows
    // that the short key gives way to the description, while the lower bound of 50 keeps it
    // readable.
    EXPECT_LT(keyWidth, viewport / 3) << "the order number takes a share of the width it does not need";
    EXPECT_GE(keyWidth, 50);
}

} // namespace
