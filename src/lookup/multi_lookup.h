#pragma once

// TF_PesquisaGlobal7Report, the multi-choice lookup dialog of the report's
// filter window: the search of the single-choice dialog plus a check-box
// column for choosing several rows, buttons to mark, unmark or invert all,
// an optional filter on an active/inactive flag column (inactive rows in red)
// and a search that runs as soon as the window shows. One instance serves
// every call; each call is described in parametrosPesquisa.
//
//     dlg.parametrosPesquisa.Sql = "select 0 SEL, d.sigla \"Destino\", ... , d.ativo from ...";
//     dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
//     if (std::optional<QStringList> keys = dlg.Open()) { ... } // nullopt: cancelled

#include "core/variant.h"
#include "lookup/lookup_dialog.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QSortFilterProxyModel;
class QTableView;

namespace r20::lookup {

// The parameters of one call. LimpaParametros puts back these defaults after
// every use, so what a caller sets never reaches the next call.
struct TParametrosPesquisa {
    QString Sql;                                            // the caller's query (required)
    Variant ResultField = Variant::fromInt32(1);            // not consulted
    Variant DefaultField = Variant::fromInt32(2);           // 1-based in the search column list
    Variant DefaultOperator = Variant::fromInt32(3);        // 1-based operator ("Contendo")
    QString nomeCampoAtivo;                                 // flag column, upper case; found when empty
    pgStyle Style = pgWordSearch;                           // not consulted
    bool utilizaMultiplasSelecao = false;                   // multi-choice mode
};

class TF_PesquisaGlobal7Report : public LookupDialog {
    Q_OBJECT

public:
    // Grid columns: 0 the check box, 1..9 (more when a result has more
    // displayable columns) the text columns, the last one the hidden flag column.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int kTextColumns = 9;

    // Touches no database: the connection is used by Open only.
    explicit TF_PesquisaGlobal7Report(db::Connection &connection, QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    TParametrosPesquisa parametrosPesquisa;
    // 0-based position of the key column, counted after SEL in multi-choice mode.
    int ResultField = 0;

    QWidget *Panel3 = nullptr;
    QWidget *Panel5 = nullptr;
    QWidget *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QTableView *cxGrid1 = nullptr;
    QWidget *pnlMultiplasSelecao = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;

    // Shows the dialog for parametrosPesquisa. nullopt when the user cancels
    // or an error happens before acceptance (errors inside Open are not shown);
    // otherwise the chosen keys, in the data set's order, owned by the caller:
    // multi-choice the marked rows' keys (the only row's key when there is
    // exactly one row; empty when nothing is marked), single-choice the
    // current row's key (empty list on an empty result). A null key is "".
    std::optional<QStringList> Open();

    // Puts every field of parametrosPesquisa back to its default.
    void LimpaParametros();
    // Closes the data set and rebuilds the statement from parametrosPesquisa.Sql.
    void MontaSQL();

    // Data set rows against the grid's display order (the grid sorts by a title click).
    int displayRowOf(int dataRow) const;
    int dataRowAt(int displayRow) const;
    int currentDataRow() const;

public slots:
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void chkAtivosClick();
    void chkInativosClick();

protected:
    void search() override;
    QAbstractItemView *grid() const override;
    void dataOpened() override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Space in the grid toggles the mark of the current row (multi-choice mode).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Marking { All, None, Invert };
    void mark(Marking how);
    void flagBoxClicked();
    void gridDoubleClicked(const QModelIndex &index);
    void shown();
    void prepareGrid(bool multi);
    // Column widths: each text column fits its title and content; when the
    // columns share the grid, the last one takes what is left.
    void fitColumns();
    // Appends the accepted keys to `keys`; on an error the keys so far stay.
    void collectKeys(QStringList &keys) const;

    QSortFilterProxyModel *m_proxy = nullptr;
    bool vAtualizandoCheck = false;
    QString m_callerSql;
    QString m_flagName;
    bool m_multi = false;
    int m_selField = -1;
    int m_displayable = 0;
    int m_flagColumn = kTextColumns + 1;
    bool m_fitToContents = false;
};

} // namespace r20::lookup
