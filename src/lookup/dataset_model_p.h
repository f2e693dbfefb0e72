#pragma once

// A table model over the lookups' in-memory data set. Grid columns are bound
// to fields by index (a column may be unbound and stays blank); an optional
// check column edits a 0/1 field, the only edit the lookups allow; an
// optional flag field paints rows that are not active in red.

#include "db/dataset.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <vector>

namespace r20::lookup {

// A cell value as the grid shows it: dates dd/mm/yyyy (with the time when it
// has one), numbers with the regional decimal separator, null as blank.
QString displayText(const Variant &value);

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The cell's typed value (number, date or text) for sorting the grid.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject *parent = nullptr);

    // Replaces the rows (the data set is opened) or drops them (closed).
    void setDataSet(db::DataSet data);
    void clear();
    bool isOpen() const noexcept { return m_data.isActive(); }
    const db::DataSet &dataSet() const noexcept { return m_data; }

    // Grid column c shows field binding[c]; -1 leaves it unbound.
    void setBinding(std::vector<int> binding);
    const std::vector<int> &binding() const noexcept { return m_binding; }
    // Title of a column instead of its field's name (the blank title of the check column).
    void setTitleOverride(int column, const QString &title);

    // The check column edits `field`: checked when the value reads "1".
    void setCheckColumn(int column, int field);
    int checkColumn() const noexcept { return m_checkColumn; }
    // Rows whose `field` does not read "1" are drawn in red; -1 for none.
    void setInactiveFlagField(int field);
    // The row the header marks as current (the grid's row indicator); -1 for none.
    void setIndicatorRow(int row);

    bool isMarked(int row) const;
    void setMarked(int row, bool marked);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int fieldOf(int column) const;

    db::DataSet m_data;
    std::vector<int> m_binding;
    std::vector<QString> m_titles; // overrides; a null string means the field's name
    int m_checkColumn = -1;
    int m_checkField = -1;
    int m_flagField = -1;
    int m_indicatorRow = -1;
};

// Draws a check column's box centred in its cell and toggles it on a click
// or the space bar.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace r20::lookup
