// The single-choice lookup dialog on a small plant, driven inside its modal loop.
#include "lookup/single_lookup.h"

#include "lookup_fixture.h"
#include "test_printers.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

using namespace lookup_test;
using r20::Variant;
using r20::lookup::pgSingle;
using r20::lookup::pgWordSearch;
using r20::lookup::TF_PesquisaGlobal7;

// Operator numbers as Open takes them for its default operator: 1 preselects "Iniciado" in
// ComboBox2. They are kept apart from the operator names used in the statement tests.
constexpr int kIniciado = 1, kContendo = 3, kIgual = 4;

// Gives each test a new dialog. The tests hand whileOpen a lambda before calling Open, because
// Open blocks in its modal loop and the lambda has to act inside it. What the lambda sees is
// copied into locals and checked after Open returns.
class PesquisaGlobal7 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before a widget is constructed, so this comes before the
        // dialog.
        app();
        dlg = std::make_unique<TF_PesquisaGlobal7>(Plant::instance().connection());
    }

    // Types `text` into the search box and presses Enter there (QTest types ASCII only).
    void searchFor(const QString &text)
    {
        // The box keeps its text from one Open to the next, and simulated key presses add to what
        // is there, so old text would become part of the new search.
        dlg->Word_Search->clear();
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(dlg->Word_Search, text);
        else
            dlg->Word_Search->setText(text);
        dlg->Word_Search->setFocus();
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
    }
    // Field numbers count from 1: field 1, the product code, is the value returned, and field 2,
    // the description, is the one preselected for searching.
    Variant openProducts(int defaultOperator = kIniciado, const QString &order = {})
    {
        return dlg->Open(kProdutosSql, 1, 2, defaultOperator, pgWordSearch, order);
    }
    // Grid columns count from 0, so column 1 here is the same description that Open calls field 2.
    QStringList shownDescriptions() { return columnTexts(dlg->DBGrid1, 1); }
    QString statement() const { return dlg->query().text(); }

    // Quotes, LIKE wildcards and an injection attempt reach the database only as
    // the bound value; rows are found as the operator says.
    void searchValuesAreBoundNeverSpliced()
    {
        // The bound text keeps typed wildcards active. "50%" under "Iniciado" binds "50%%" and so
        // also finds "500 GORDURA"; the underscore in "CORTE_" matches one character, which lets
        // in "CORTEXA". The text with OR must find nothing, whereas spliced into the statement it
        // could change the condition.
        struct Case {
            const char *text;
            int op;
            const char *letterCase; // radio object name
            QStringList rows;       // shown afterwards (one row: accepted)
            const char *bound;
        } cases[] = {
            {"O'BRIEN", kIgual, "RadioIdentico", {"50"}, "O'BRIEN"},
            {"50%", kIniciado, "RadioMaiuscula", {"50% GORDURA", "500 GORDURA"}, "50%%"},
            {"CORTE_", kIniciado, "RadioMaiuscula", {"CORTE_A", "CORTEXA"}, "CORTE_%"},
            {"' OR '1'='1", kContendo, "RadioIdentico", {}, "%' OR '1'='1%"},
        };
        // Collects error messages during the searches, so that the last check can show that no
        // search failed on its quotes or wildcards.
        ErrorBoxRecorder errors;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            QStringList rows;
            QString text, bound;
            whileOpen(*dlg, [&] {
                dlg->findChild<QRadioButton *>(QLatin1String(c.letterCase))->setChecked(true);
                searchFor(QString::fromUtf8(c.text));
                text = statement();
                bound = dlg->boundSearchValue();
                // A search that finds one row closes the dialog at once, so the grid is read only
                // while the dialog is still visible. In that case the returned value is checked
                // instead.
                rows = dlg->isVisible() ? shownDescriptions() : QStringList{};
            });
            const Variant v = dlg->Open(kProdutosSql, 1, 2, c.op, pgWordSearch, {});
            // The typed text must not occur anywhere in the statement; only the placeholder may
            // stand there.
            EXPECT_FALSE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral(":VALOR"))) << text.toStdString();
            EXPECT_EQ(bound, QString::fromUtf8(c.bound));
            if (c.rows.size() == 1) {
                // The accepted row is compared by its code, since Open returns field 1: "O'BRIEN"
                // gives "50", not the description.
                EXPECT_EQ(v.toString(), c.rows.first());
            } else {
                EXPECT_EQ(rows, c.rows);
            }
        }
        EXPECT_EQ(errors.messages, QStringList{});
    }

    // Owned by the fixture and built in SetUp. The ODBC test replaces it before its first Open.
    std::unique_ptr<TF_PesquisaGlobal7> dlg;
};

// With no search made, nothing stands between the two markers. The order name "  Código " is
// trimmed and quoted, and closing without accepting gives a null result.
TEST_F(PesquisaGlobal7, OpenBuildsTheStatementAroundTheCallersQuery)
{
    QStringList lines;
    whileOpen(*dlg, [&] { lines = dlg->query().sql(); });
    EXPECT_TRUE(dlg->Open(kProdutosSql, 1, 2, kIniciado, pgWordSearch, QStringLiteral("  Código ")).isNull());
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", kProdutosSql, ")", "/* Clausula WHERE */",
                                  "/* Clausula ORDER BY */", "ORDER BY \"Código\""}));
}

// The lower-case "pican" is enough to find the product, because the letter-case option in force at
// the start ignores case.
TEST_F(PesquisaGlobal7, SearchFindingOneRowAcceptsItAtOnce)
{
    bool closedBySearch = false;
    whileOpen(*dlg, [&] {
        EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(dlg->ComboBox2->currentText(), QStringLiteral("Iniciado"));
        searchFor(QStringLiteral("pican"));
        // Read inside the modal loop, straight after Enter, so it shows that the search itself
        // closed the dialog and not a later click.
        closedBySearch = !dlg->isVisible();
    });
    const Variant code = openProducts();
    EXPECT_TRUE(closedBySearch);
    EXPECT_EQ(code.toInt64(), 30);
    // The statement can still be read after the dialog has closed.
    EXPECT_FALSE(dlg->query().sql().isEmpty());
}

// A null result stands for both a cancel and an OK with no row to take, so a caller cannot tell
// the two apart by the value.
TEST_F(PesquisaGlobal7, OkAndCancelOnAnyResult)
{
    struct Case {
        const char *name;
        const char *search; // nullptr: no search
        bool ok;
        bool expectNull;
    } cases[] = {
        {"OK on an empty result", "ZZZ", true, true},
        {"OK on the first row", nullptr, true, false},
        {"Cancel", nullptr, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a lambda that never ran cannot pass for an empty result.
        int rows = -1;
        whileOpen(*dlg, [&] {
            if (c.search)
                searchFor(QString::fromUtf8(c.search));
            rows = dlg->DBGrid1->model()->rowCount();
            QTest::mouseClick(c.ok ? dlg->B_OK : dlg->B_Cancela, Qt::LeftButton);
        });
        const Variant v = openProducts();
        EXPECT_EQ(v.isNull(), c.expectNull);
        if (!c.search && c.ok) {
            // OK without moving in the grid takes the first row, whose code is 10.
            EXPECT_EQ(v.toInt64(), 10) << "rows " << rows;
        }
        if (c.search) {
            EXPECT_EQ(rows, 0);
        }
    }
}

// The first search leaves several rows, which keeps the dialog open for the second one. "CORTE"
// must then search the whole query again, not narrow the rows that "A" found.
TEST_F(PesquisaGlobal7, SecondSearchReplacesTheFirstCondition)
{
    QStringList first, second;
    whileOpen(*dlg, [&] {
        searchFor(QStringLiteral("A"));
        first = shownDescriptions();
        searchFor(QStringLiteral("CORTE"));
        second = shownDescriptions();
        // Two lines contain WHERE: the marker and the current condition. A third would mean that
        // the condition of the first search was still there.
        EXPECT_EQ(dlg->query().sql().filter(QStringLiteral("WHERE")).size(), 2) << statement().toStdString();
        EXPECT_EQ(dlg->query().sql().filter(QStringLiteral("/* Clausula WHERE */")).size(), 1);
    });
    openProducts();
    // "ALCATRA" stands before "ACEM" because no ordering was asked for, so the rows come as the
    // query gives them.
    EXPECT_EQ(first, (QStringList{"ALCATRA", "ACEM", "AÇÃO", "ação", "Ação"}));
    EXPECT_EQ(second, (QStringList{"CORTE_A", "CORTEXA"}));
}

// Condition and ordering are edited in separate places of one statement, so changing either must
// keep the other. Both sequences are tried: order then search, and search then order.
TEST_F(PesquisaGlobal7, OrderingAndSearchingKeepEachOther)
{
    QStringList ordered, orderedThenSearched, searched, searchedThenOrdered;
    QString lastLine;
    whileOpen(*dlg, [&] {
        clickTitle(dlg->DBGrid1->horizontalHeader(), 1);
        ordered = shownDescriptions();
        searchFor(QStringLiteral("GORDURA"));
        orderedThenSearched = shownDescriptions();
        // A click on a title writes the ordering as the last line, and the search that follows
        // must put its condition above that line without removing it.
        lastLine = dlg->query().sql().last();
    });
    openProducts(kContendo);
    EXPECT_EQ(ordered.mid(0, 4), (QStringList{"50% GORDURA", "500 GORDURA", "ACEM", "ALCATRA"}));
    EXPECT_EQ(orderedThenSearched, (QStringList{"50% GORDURA", "500 GORDURA"}));
    EXPECT_EQ(lastLine, QStringLiteral("ORDER BY \"Descrição\""));

    whileOpen(*dlg, [&] {
        searchFor(QStringLiteral("CORTE"));
        searched = shownDescriptions();
        clickTitle(dlg->DBGrid1->horizontalHeader(), 0);
        clickTitle(dlg->DBGrid1->horizontalHeader(), 0); // a second click gives the same ascending order
        searchedThenOrdered = columnTexts(dlg->DBGrid1, 0);
        // The quote in the filter text leaves out the marker line, which also contains ORDER BY.
        // What is counted is the real ordering, and two clicks must leave just one.
        EXPECT_EQ(dlg->query().sql().filter(QStringLiteral("ORDER BY \"")).size(), 1);
    });
    openProducts(kContendo, QStringLiteral("Descrição"));
    // "CORTEXA" comes first because X sorts before the underscore. The unordered result has these
    // two the other way round, so this shows that the ordering passed to Open survived the search.
    EXPECT_EQ(searched, (QStringList{"CORTEXA", "CORTE_A"}));
    EXPECT_EQ(searchedThenOrdered, (QStringList{"70", "71"}));
}

TEST_F(PesquisaGlobal7, SearchValuesAreBoundNeverSpliced) { searchValuesAreBoundNeverSpliced(); }

// The same searches through ODBC, where the statement goes to the driver as
// written and the value travels as a positional parameter.
TEST_F(PesquisaGlobal7, SearchValuesAreBoundNeverSplicedThroughOdbc)
{
    // The connection is given to the constructor, so a new dialog is needed to run the same
    // searches on another one.
    dlg = std::make_unique<TF_PesquisaGlobal7>(OdbcProducts::instance().connection());
    searchValuesAreBoundNeverSpliced();
}

// Upper and lower case both ignore case, accents included, and find the same three rows whichever
// way the word was typed. The as-typed option tells them apart: "Ação" finds one row, is accepted
// at once and returns 42.
TEST_F(PesquisaGlobal7, LetterCaseOptionsOnAccentedWords)
{
    struct Case {
        const char *radio;
        const char *text;
        QStringList rows;
        int accepted; // code of the only row, 0 for several
    } cases[] = {
        {"RadioMaiuscula", "ação", {"AÇÃO", "ação", "Ação"}, 0},
        {"RadioMinuscula", "AÇÃO", {"AÇÃO", "ação", "Ação"}, 0},
        {"RadioIdentico", "Ação", {}, 42},
        {"RadioIdentico", "ação", {}, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.radio) + " " + c.text);
        QStringList rows;
        whileOpen(*dlg, [&] {
            dlg->findChild<QRadioButton *>(QLatin1String(c.radio))->setChecked(true);
            searchFor(QString::fromUtf8(c.text));
            // With a single match the dialog has already closed itself. Only a result of several
            // rows leaves a grid to read and a dialog to cancel.
            if (dlg->isVisible()) {
                rows = shownDescriptions();
                QTest::mouseClick(dlg->B_Cancela, Qt::LeftButton);
            }
        });
        const Variant v = dlg->Open(kProdutosSql, 1, 2, kIgual, pgWordSearch, {});
        if (c.accepted) {
            EXPECT_EQ(v.toInt64(), c.accepted);
        } else {
            EXPECT_EQ(rows, c.rows);
        }
    }
}

// An empty text under "Contendo" binds "%%", which matches any description except NULL, because
// LIKE on NULL is not true.
TEST_F(PesquisaGlobal7, ContendoWithAnEmptyTextListsEveryNonNullRow)
{
    QStringList rows;
    bool buttonEnabled = true;
    whileOpen(*dlg, [&] {
        dlg->Word_Search->clear();
        buttonEnabled = dlg->B_Localiza->isEnabled();
        dlg->actLocalizar->trigger(); // the menu command searches whatever the button's state
        rows = shownDescriptions();
    });
    openProducts(kContendo);
    EXPECT_FALSE(buttonEnabled);
    // One product has no description, so one row fewer than the whole table is listed.
    EXPECT_EQ(rows.size(), int(std::size(kProducts)) - 1);
    // A NULL description would show as an empty cell, so no empty text may appear in the column.
    EXPECT_FALSE(rows.contains(QString()));
}

// The row id column is recognised whatever the case of its alias. It is hidden in the grid and
// left out of the search fields, yet it still counts in the field numbers passed to Open.
TEST_F(PesquisaGlobal7, RowIdColumnHiddenInAnyCaseAndCountedForDefaultField)
{
    for (const char *alias : {"ROWID", "rowid", "RowId"}) {
        SCOPED_TRACE(alias);
        const QString sql = QStringLiteral("select p.codigo_produto \"%1\", p.descricao \"Descrição\", p.codigo_produto "
                                           "\"Código\" from vando_ven.produto p")
                                .arg(QLatin1String(alias));
        QStringList offered;
        QString preselected;
        bool hiddenAtOpen = false, hiddenAfterSearch = false;
        whileOpen(*dlg, [&] {
            for (int i = 0; i < dlg->ComboBox1->count(); ++i)
                offered << dlg->ComboBox1->itemText(i);
            preselected = dlg->ComboBox1->currentText();
            // A neighbouring column is checked as well, so that hiding the whole grid could not
            // pass the test.
            hiddenAtOpen = dlg->DBGrid1->isColumnHidden(0) && !dlg->DBGrid1->isColumnHidden(1);
            dlg->RadioMaiuscula->setChecked(true);
            searchFor(QStringLiteral("A"));
            // Searching and ordering both change the statement and refresh the rows, so the column
            // must still be hidden after each of them.
            hiddenAfterSearch = dlg->DBGrid1->isColumnHidden(0) && !dlg->DBGrid1->isColumnHidden(2);
            clickTitle(dlg->DBGrid1->horizontalHeader(), 2);
            hiddenAfterSearch = hiddenAfterSearch && dlg->DBGrid1->isColumnHidden(0);
        });
        // Default field 2 means the second column of the query, "Descrição", although it is the
        // first one offered in the list. Counting from the offered names would have preselected
        // "Código".
        dlg->Open(sql, 3, 2, kIniciado, pgWordSearch, {});
        EXPECT_EQ(offered, (QStringList{"Descrição", "Código"}));
        EXPECT_EQ(preselected, QStringLiteral("Descrição"));
        EXPECT_TRUE(hiddenAtOpen);
        EXPECT_TRUE(hiddenAfterSearch);
    }
}

// Text and letter case belong to the dialog instance and survive even a cancel, so reusing one
// dialog carries them into the next call.
TEST_F(PesquisaGlobal7, SearchBarStateIsKeptBetweenCalls)
{
    whileOpen(*dlg, [&] {
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("zz"));
        dlg->RadioIdentico->setChecked(true);
        QTest::mouseClick(dlg->B_Cancela, Qt::LeftButton);
    });
    openProducts();

    QString text, selected;
    bool identico = false, enabled = false, focused = false;
    whileOpen(*dlg, [&] {
        text = dlg->Word_Search->text();
        // The kept text comes back fully selected, so the user can type over it without clearing
        // it first.
        selected = dlg->Word_Search->selectedText();
        identico = dlg->RadioIdentico->isChecked();
        enabled = dlg->B_Localiza->isEnabled();
        // Asks the dialog which child holds its focus, an answer that does not depend on the
        // window being the active one on the desktop.
        focused = dlg->focusWidget() == dlg->Word_Search;
        dlg->Word_Search->clear();
        // The button follows the text: enabled on opening because "zz" was kept, disabled as soon
        // as the box is emptied.
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
    });
    openProducts();
    EXPECT_EQ(text, QStringLiteral("zz"));
    EXPECT_EQ(selected, QStringLiteral("zz"));
    EXPECT_TRUE(identico);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(focused);
}

// Runs the ways to close the dialog one by one, then the keys that search. Acceptance is judged by
// a non-null result alone, so the row taken does not matter here.
TEST_F(PesquisaGlobal7, KeyboardMouseAndMenuCommands)
{
    struct Case {
        const char *name;
        std::function<void(TF_PesquisaGlobal7 &)> act;
        bool accepted;
    } cases[] = {
        {"Enter in the grid",
         [](TF_PesquisaGlobal7 &d) {
             d.DBGrid1->setFocus();
             QTest::keyClick(d.DBGrid1, Qt::Key_Return);
         },
         true},
        {"Esc in the search box", [](TF_PesquisaGlobal7 &d) { QTest::keyClick(d.Word_Search, Qt::Key_Escape); }, false},
        {"double-click on a row", [](TF_PesquisaGlobal7 &d) { doubleClickCell(d.DBGrid1, 1, 1); }, true},
        {"menu OK", [](TF_PesquisaGlobal7 &d) { d.actOK->trigger(); }, true},
        {"menu Cancela", [](TF_PesquisaGlobal7 &d) { d.actCancela->trigger(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        whileOpen(*dlg, [&] {
            dlg->Word_Search->clear();
            c.act(*dlg);
        });
        const Variant v = openProducts();
        EXPECT_EQ(!v.isNull(), c.accepted);
    }

    // F3 searches from anywhere; Enter in the search box searches and moves to the grid.
    QStringList afterF3;
    bool gridFocused = false;
    whileOpen(*dlg, [&] {
        // "CORTE" and "A" each match several rows. A single match would close the dialog before
        // the grid and the focus could be read.
        dlg->Word_Search->setText(QStringLiteral("CORTE"));
        QTest::keyClick(dlg->DBGrid1, Qt::Key_F3);
        afterF3 = shownDescriptions();
        dlg->Word_Search->setText(QStringLiteral("A"));
        dlg->Word_Search->setFocus();
        // This is the keypad Enter, a different key code in Qt from the Return used by the other
        // tests, and both must start the search.
        QTest::keyClick(dlg->Word_Search, Qt::Key_Enter);
        gridFocused = dlg->focusWidget() == dlg->DBGrid1;
    });
    openProducts();
    EXPECT_EQ(afterF3, (QStringList{"CORTE_A", "CORTEXA"}));
    EXPECT_TRUE(gridFocused);

    EXPECT_EQ(dlg->actLocalizar->text(), QStringLiteral("&Localizar"));
    EXPECT_EQ(dlg->actLocalizar->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(dlg->DBGrid1->actions().size(), 4);
    // The search box carries an action of its own, separate from the general search command on F3,
    // so that Enter can search there while it accepts the row in the grid.
    EXPECT_EQ(dlg->Word_Search->actions(), QList<QAction *>{dlg->actLocalizarBusca});
}

// In this style the search bar is hidden and its command disabled, so F3 must leave the rows alone
// and the grid has the focus from the start.
TEST_F(PesquisaGlobal7, GridOnlyStyleHasNoSearch)
{
    bool barHidden = false, buttonHidden = false, commandOff = false, gridFocused = false;
    int rows = 0;
    whileOpen(*dlg, [&] {
        barHidden = dlg->Panel1->isHidden();
        buttonHidden = dlg->B_Localiza->isHidden();
        commandOff = !dlg->actLocalizar->isEnabled();
        gridFocused = dlg->focusWidget() == dlg->DBGrid1;
        QTest::keyClick(dlg->DBGrid1, Qt::Key_F3);
        rows = dlg->DBGrid1->model()->rowCount();
        // Moves from the first row to the second, so that the accepted value shows the selection
        // was followed and not just the first row taken.
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Return);
    });
    // The field numbers are swapped here: field 2 is returned, so the result is the description
    // "ACEM" and not a code.
    const Variant v = dlg->Open(kProdutosSql, 2, 1, 1, pgSingle, {});
    EXPECT_TRUE(barHidden);
    EXPECT_TRUE(buttonHidden);
    EXPECT_TRUE(commandOff);
    EXPECT_TRUE(gridFocused);
    EXPECT_EQ(rows, int(std::size(kProducts)));
    EXPECT_EQ(v.toString(), QStringLiteral("ACEM"));
}

// An error during a search is shown to the user and the modal loop goes on, unlike an error of the
// Open call itself, which is thrown to the caller.
TEST_F(PesquisaGlobal7, SearchErrorIsShownAndTheDialogStaysUsable)
{
    ErrorBoxRecorder errors;
    int rowsAfterError = -1;
    bool open = false, cursorRestored = false;
    whileOpen(*dlg, [&] {
        // Offers a column that the query does not have, so the search fails in the database and
        // not in the dialog's own checks.
        dlg->ComboBox1->addItem(QStringLiteral("SEM_COLUNA"));
        dlg->ComboBox1->setCurrentIndex(dlg->ComboBox1->count() - 1);
        searchFor(QStringLiteral("X"));
        open = dlg->isVisible();
        rowsAfterError = dlg->DBGrid1->model()->rowCount();
        // The application's cursor override must also be undone when the search fails, or it would
        // stay over the whole program.
        cursorRestored = QApplication::overrideCursor() == nullptr;
        // List positions count from 0, so 1 is "Descrição" again. The second search then has to
        // work on the same open dialog.
        dlg->ComboBox1->setCurrentIndex(1);
        searchFor(QStringLiteral("PICANHA"));
    });
    const Variant v = openProducts();
    // Stops the test here if no message was recorded, because the next line reads the first one
    // and an empty list has none.
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages.first().contains(QStringLiteral("SEM_COLUNA"))) << errors.messages.first().toStdString();
    EXPECT_TRUE(open);
    EXPECT_EQ(rowsAfterError, 0);
    EXPECT_TRUE(cursorRestored);
    EXPECT_EQ(v.toInt64(), 30);
}

// A failed Open throws instead of returning null, which the caller would take for a cancel. The
// first call fails on a table that does not exist, and the dialog must not be left on screen.
TEST_F(PesquisaGlobal7, ErrorsOfTheCallReachTheCaller)
{
    EXPECT_THROW(dlg->Open(QStringLiteral("select * from vando_ven.sem_tabela"), 1, 1, 1, pgWordSearch, {}),
                 r20::Error);
    EXPECT_FALSE(dlg->isVisible());

    whileOpen(*dlg, [&] { QTest::mouseClick(dlg->B_OK, Qt::LeftButton); });
    // Field 3 lies past the columns of this query, so there is no value to return for the accepted
    // row.
    EXPECT_THROW(dlg->Open(kProdutosSql, 3, 1, 1, pgWordSearch, {}), r20::Error);

    // The instance is still good for the next call.
    whileOpen(*dlg, [&] { QTest::mouseClick(dlg->B_OK, Qt::LeftButton); });
    // After two failed calls the same dialog opens again, and OK returns the first product's code,
    // 10.
    EXPECT_EQ(openProducts().toInt64(), 10);
}

} // namespace
