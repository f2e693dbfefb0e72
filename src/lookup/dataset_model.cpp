/*
 * Answers a grid's requests for cells from an in-memory data set and writes back the ticks of one
 * column. A request goes from the grid column through m_binding to a field, and the role decides
 * whether its value leaves as text, as a typed sort key or as a colour. A tick goes the other way:
 * the delegate turns a click or the space bar into setData(), which passes it to setMarked(). Call
 * setBinding() before setTitleOverride() and setCheckColumn(), because it clears the titles and
 * drops a check column outside the new range.
 */
#include "lookup/dataset_model_p.h"

#include "core/format_settings.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace r20::lookup {

namespace {
// Compares the value's text, so a number 1 and a character field holding "1" both count, while
// "01" does not.
bool readsOne(const Variant &v) { return v.toString() == QLatin1String("1"); }
} // namespace

QString displayText(const Variant &value)
{
    if (value.isNull())
        return {};
    const FormatSettings &fs = FormatSettings::current();
    switch (value.type()) {
    case VariantType::Date: {
        const QDateTime dt = value.toDateTime();
        // Midnight is taken as "no time": 5 March at 00:00 shows the date alone, at 14:30 the date
        // and the time.
        return dt.time() == QTime(0, 0) ? fs.formatDate(dt.date()) : fs.formatDateTime(dt);
    }
    case VariantType::Single:
    case VariantType::Double:
    case VariantType::Currency:
    case VariantType::Decimal: {
        QString text = value.toString();
        // With a comma as separator, 1234.5 becomes 1234,5. No thousands separators are added
        // here.
        if (fs.decimalSeparator != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), fs.decimalSeparator);
        return text;
    }
    default:
        return value.toString();
    }
}

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(db::DataSet data)
{
    beginResetModel();
    m_data = std::move(data);
    // Binding, titles and check settings stay as they were, so a data set with fewer fields relies
    // on the range checks made at each read.
    m_indicatorRow = m_data.isEmpty() ? -1 : 0;
    endResetModel();
}

void DataSetModel::clear()
{
    beginResetModel();
    m_data.close();
    m_indicatorRow = -1;
    endResetModel();
}

void DataSetModel::setBinding(std::vector<int> binding)
{
    beginResetModel();
    m_binding = std::move(binding);
    // Null titles make headerData() fall back to the field names, so overrides must be set again
    // after each new binding.
    m_titles.assign(m_binding.size(), QString());
    // With three columns the last valid index is 2, so a check column of 3 is switched off here.
    // m_checkField keeps its value.
    if (m_checkColumn >= int(m_binding.size()))
        m_checkColumn = -1;
    endResetModel();
}

void DataSetModel::setTitleOverride(int column, const QString &title)
{
    if (column < 0 || column >= int(m_titles.size()))
        return;
    // A null title is stored as a non-null one, because headerData() reads null as "no override".
    m_titles[std::size_t(column)] = title.isNull() ? QLatin1String("") : title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setCheckColumn(int column, int field)
{
    // Neither argument is checked here; the field is checked against the data set whenever it is
    // read or written. The reset makes views fetch flags and cells again.
    beginResetModel();
    m_checkColumn = column;
    m_checkField = field;
    endResetModel();
}

void DataSetModel::setInactiveFlagField(int field)
{
    m_flagField = field;
    // Only the colour changes, so only that role is announced. Without rows there is no valid
    // index range to report.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void DataSetModel::setIndicatorRow(int row)
{
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    // The old row is announced too, otherwise its arrow could stay on screen beside the new one.
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

int DataSetModel::fieldOf(int column) const
{
    if (column < 0 || column >= int(m_binding.size()))
        return -1;
    const int field = m_binding[std::size_t(column)];
    // With binding {0, 5} over three fields, column 1 gives -1 and stays blank. An unbound -1
    // passes through unchanged.
    return field < m_data.fieldCount() ? field : -1;
}

bool DataSetModel::isMarked(int row) const
{
    // Only the field is checked; the caller must pass an existing row.
    if (m_checkField < 0 || m_checkField >= m_data.fieldCount())
        return false;
    return readsOne(m_data.valueAt(row, m_checkField));
}

void DataSetModel::setMarked(int row, bool marked)
{
    if (m_checkField < 0 || m_checkField >= m_data.fieldCount())
        return;
    m_data.setValueAt(row, m_checkField, Variant::fromInt32(marked ? 1 : 0));
    // The whole row is announced, since another column may show the same field or the row's colour
    // may depend on it.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets zero.
    return parent.isValid() ? 0 : m_data.rowCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_binding.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_data.rowCount())
        return {};
    const int row = index.row();
    if (index.column() == m_checkColumn) {
        if (role == Qt::CheckStateRole)
            return isMarked(row) ? Qt::Checked : Qt::Unchecked;
        if (role == SortRole)
            return isMarked(row) ? 1 : 0;
        // Other roles get nothing, which keeps the 0 or 1 from being drawn as text beside the box.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        const int field = fieldOf(index.column());
        return field < 0 ? QVariant() : QVariant(displayText(m_data.valueAt(row, field)));
    }
    case SortRole: {
        const int field = fieldOf(index.column());
        if (field < 0)
            return {};
        // Typed keys put 9 before 10, where their texts would sort the other way round.
        const Variant &v = m_data.valueAt(row, field);
        if (v.isNull())
            return {};
        if (v.type() == VariantType::Date)
            return v.toDateTime();
        // Tested before isNumeric(), because a double cannot hold every 64-bit integer:
        // 9007199254740993 would turn into 9007199254740992.
        if (v.isIntegral())
            return qlonglong(v.toInt64());
        if (v.isNumeric())
            return v.toDouble();
        return v.toString();
    }
    case Qt::ForegroundRole:
        if (m_flagField >= 0 && m_flagField < m_data.fieldCount() && !readsOne(m_data.valueAt(row, m_flagField)))
            return QColor(0xFF, 0x00, 0x00);
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != m_checkColumn || role != Qt::CheckStateRole)
        return false;
    if (m_checkField < 0 || m_checkField >= m_data.fieldCount())
        return false;
    // Any state other than Checked stores 0. setMarked() sends the change signal, so none is sent
    // here.
    setMarked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // CheckBoxDelegate::editorEvent() toggles only cells that carry the checkable flag.
    if (index.column() == m_checkColumn && m_checkField >= 0)
        f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return f;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section == m_indicatorRow ? QVariant(QStringLiteral("\u25B6")) : QVariant(QString());
    if (section >= 0 && section < int(m_titles.size()) && !m_titles[std::size_t(section)].isNull())
        return m_titles[std::size_t(section)];
    const int field = fieldOf(section);
    return field < 0 ? QVariant(QString()) : QVariant(m_data.field(field).name);
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool checked = opt.checkState == Qt::Checked;
    // The style would draw its own indicator at the cell's edge, so it is removed and the first
    // call paints only background, selection and focus.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionViewItem box = opt;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget);
    // In a cell from x = 0 to 59 the centre is 29; a box 13 wide starts at 29 - 6 = 23 and ends at
    // 35.
    box.rect = QRect(opt.rect.center().x() - w / 2, opt.rect.center().y() - h / 2, w, h);
    box.state = (opt.state & QStyle::State_Enabled) | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // A left release anywhere in the cell counts, not just one on the box.
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // The new state goes through the model, which may still refuse it; its answer tells the view
    // whether the event was used.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace r20::lookup
