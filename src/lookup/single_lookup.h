#pragma once

// TF_PesquisaGlobal7, the single-choice lookup dialog: shows the result of a
// caller's query in a read-only grid, narrows it with a one-condition search,
// reorders it by a click on a column title and hands back one value of the
// row the user accepts. The module makes one instance and reuses it.

#include "core/variant.h"
#include "lookup/lookup_dialog.h"

class QTableView;

namespace r20::lookup {

class TF_PesquisaGlobal7 : public LookupDialog {
    Q_OBJECT

public:
    // Touches no database: the connection is used by Open only.
    explicit TF_PesquisaGlobal7(db::Connection &connection, QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    QTableView *DBGrid1 = nullptr;

    // Runs SQL as an inline view and shows it modally. Returns the value of
    // column ResultField (1-based) of the current row when the user accepts,
    // null when the user cancels or the result is empty. DefaultField counts
    // a ROWID column; DefaultOperator is 1-based in the operator list. An
    // error of the first opening, or a ResultField outside the result's
    // columns, leaves as an exception.
    Variant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                 const QString &OrderField);

public slots:
    // Orders by the clicked column (ascending), keeping the search condition.
    void DBGrid1TitleClick(int column);

protected:
    void search() override;
    QAbstractItemView *grid() const override;
    void dataOpened() override;
    void showEvent(QShowEvent *event) override;
};

} // namespace r20::lookup
