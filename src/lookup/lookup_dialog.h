#pragma once

// What the two lookup dialogs share: the tool bar, the search bar with its
// letter-case options, the context menus, the keyboard, the statement on the
// main connection with its marker lines and the search condition bound as a
// parameter. TF_PesquisaGlobal7 and TF_PesquisaGlobal7Report derive from it.

#include "db/query.h"
#include "lookup/search_statement_p.h"

#include <QDialog>

class QAbstractItemView;
class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace r20::db {
class Connection;
}

namespace r20::lookup {

class DataSetModel;

// Style of a lookup call: grid only, or grid with the search bar.
enum pgStyle { pgSingle, pgWordSearch };

class LookupDialog : public QDialog {
    Q_OBJECT

public:
    ~LookupDialog() override;

    // Tool bar.
    QWidget *ToolBar = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr; // enabled exactly when Word_Search is not empty
    QToolButton *B_Tabela = nullptr;   // hidden, no action
    // Search bar.
    QWidget *Panel1 = nullptr;
    QComboBox *ComboBox1 = nullptr; // search column
    QComboBox *ComboBox2 = nullptr; // operator
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    // Menu commands: "&Localizar" (F3), "OK" (Enter), "Cancela" (Esc) on the window
    // and the grid; "Localizar" (Enter) on the search box.
    QAction *actLocalizar = nullptr;
    QAction *actOK = nullptr;
    QAction *actCancela = nullptr;
    QAction *actLocalizarBusca = nullptr;

    // The comparison part of a search condition for an operator of ComboBox2:
    // always against the bound parameter, never with the value in the text.
    SearchComparison Predicado(const QString &operador, const QString &valor) const;

    // The statement as it stands (lines) and its parameters.
    const db::Query &query() const noexcept { return m_query; }
    // The value bound to the search parameter by the last search.
    const QString &boundSearchValue() const noexcept { return m_boundValue; }
    bool wordSearchMode() const noexcept { return m_wordSearch; }

public slots:
    void B_OKClick();
    void B_CancelaClick();
    // The search, with the standard error box on failure.
    void B_LocalizaClick();

protected:
    LookupDialog(db::Connection &connection, QWidget *parent);

    // Builds tool bar and menus; the derived dialog lays out the search bar and the grid.
    void createCommonControls();
    QWidget *createCaseButtons(QWidget *parent);
    // Adds the window/grid menu to the grid.
    void attachGridMenu(QAbstractItemView *grid);

    // Runs the dialog's search; throws on failure (the caller shows the error).
    virtual void search() = 0;
    virtual QAbstractItemView *grid() const = 0;
    // After every opening of the data set.
    virtual void dataOpened() {}

    // Puts the condition of the search bar between the markers and binds its value.
    void putConditionFromSearchBar();
    LetterCase letterCase() const;

    // Close, then run the statement into the model.
    void reopen();
    void closeData();

    void keyPressEvent(QKeyEvent *event) override;

    db::Query m_query;
    DataSetModel *m_model = nullptr;
    bool m_wordSearch = false;
    QString m_boundValue;

private:
    void searchThenFocusGrid();
};

// The hourglass cursor for the life of the object, also when an exception leaves.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace r20::lookup
