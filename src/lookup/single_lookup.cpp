/*
 * Runs one modal lookup at a time over the inherited query and model. Open builds the statement,
 * opens the data, sets up the search bar, waits for the user and reads the result from the current
 * row before the data set is closed. While the dialog is up, a search or a title click edits the
 * same statement and reopens it, so condition and ordering add up. The grid's columns are bound
 * one to one to the fields, with ROWID columns hidden but still readable as a result.
 */
#include "lookup/single_lookup.h"

#include "core/error.h"
#include "lookup/dataset_model_p.h"
#include "ui/error_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <numeric>

namespace r20::lookup {

namespace {
bool isRowId(const QString &name) { return name.toUpper() == QLatin1String("ROWID"); }

// Closes the data set when Open leaves, also by an exception.
struct CloseOnExit {
    std::function<void()> close;
    ~CloseOnExit() { close(); }
};
} // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(db::Connection &connection, QWidget *parent) : LookupDialog(connection, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    // Comes first because the layout below places the shared controls.
    createCommonControls();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->addWidget(ComboBox1);
    bar->addWidget(ComboBox2);
    bar->addWidget(Word_Search);
    bar->addSpacing(8);
    bar->addWidget(createCaseButtons(Panel1));
    bar->addStretch(1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Setting the model gives the view its selection model, so this must precede the
    // currentRowChanged connection below, which would otherwise be tied to the replaced one.
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setShowGrid(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont = DBGrid1->horizontalHeader()->font();
    titleFont.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titleFont);
    // The vertical header is the row indicator: a mark on the current row.
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    attachGridMenu(DBGrid1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    resize(506, 360);

    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TF_PesquisaGlobal7::DBGrid1TitleClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TF_PesquisaGlobal7::B_OKClick);
    // Moves the row mark with the current row; -1 clears it when there is none.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model->setIndicatorRow(current.isValid() ? current.row() : -1); });
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7() = default;

QAbstractItemView *TF_PesquisaGlobal7::grid() const { return DBGrid1; }

Variant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style, const QString &OrderField)
{
    // Declared before any work so that it runs on every way out. A returned value is built before
    // this destructor runs, so the data is still open when valueAt reads it.
    CloseOnExit closer{[this] { closeData(); }};
    closeData();
    // The instance is reused, so statement and parameters start afresh and an earlier search does
    // not carry over.
    m_query.sql() = singleChoiceStatement(SQL, OrderField);
    m_query.params().clear();
    reopen();

    if (Style == pgWordSearch) {
        B_Localiza->show();
        Panel1->show();
        actLocalizar->setEnabled(true);
        ComboBox1->clear();
        const db::DataSet &data = m_model->dataSet();
        for (const db::Field &f : data.fields())
            ComboBox1->addItem(f.name);
        // The preselection counts a ROWID column; removing it afterwards keeps the choice.
        ComboBox1->setCurrentIndex(DefaultField >= 1 && DefaultField <= ComboBox1->count() ? DefaultField - 1 : -1);
        // With fields ROWID, A, B and DefaultField 2, index 1 selects A; removing ROWID moves A to
        // index 0 and it stays selected.
        for (int i = 0; i < ComboBox1->count(); ++i) {
            if (isRowId(ComboBox1->itemText(i))) {
                ComboBox1->removeItem(i);
                break;
            }
        }
        // A default outside the list leaves no operator chosen.
        ComboBox2->setCurrentIndex(DefaultOperator >= 1 && DefaultOperator <= ComboBox2->count() ? DefaultOperator - 1
                                                                                                 : -1);
        // Set before exec, because showEvent reads it to decide where the focus goes.
        m_wordSearch = true;
    } else {
        B_Localiza->hide();
        Panel1->hide();
        actLocalizar->setEnabled(false);
        m_wordSearch = false;
    }

    if (exec() != QDialog::Accepted)
        return Variant::null();
    const db::DataSet &data = m_model->dataSet();
    if (!data.isActive())
        return Variant::null();
    // Checked before the empty test, so a bad ResultField raises an error even when there are no
    // rows. The message gives the zero-based index: 0 is reported as -1.
    if (ResultField < 1 || ResultField > data.fieldCount())
        throw Error(QStringLiteral("Índice da lista fora dos limites (%1)").arg(ResultField - 1));
    const QModelIndex current = DBGrid1->currentIndex();
    if (data.isEmpty() || !current.isValid())
        return Variant::null();
    return data.valueAt(current.row(), ResultField - 1);
}

void TF_PesquisaGlobal7::search()
{
    WaitCursor wait;
    putConditionFromSearchBar();
    reopen();
    const int rows = m_model->rowCount();
    // A single match is accepted at once, as if OK had been pressed. With no match the dialog
    // stays open for another search.
    if (rows == 1)
        B_OKClick();
    else if (rows > 1)
        DBGrid1->setCurrentIndex(m_model->index(0, 0));
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column)
{
    // This runs as a slot, and Qt does not support exceptions passing through its event loop,
    // hence the guard.
    ui::runGuarded(this, [&] {
        const std::vector<int> &binding = m_model->binding();
        // The binding maps a grid column to its field; a negative entry means there is no field to
        // order by.
        if (column < 0 || column >= int(binding.size()) || binding[std::size_t(column)] < 0)
            return;
        const QString name = m_model->dataSet().field(binding[std::size_t(column)]).name;
        WaitCursor wait;
        putOrderBy(m_query.sql(), name);
        reopen();
    });
}

void TF_PesquisaGlobal7::dataOpened()
{
    const db::DataSet &data = m_model->dataSet();
    std::vector<int> binding(std::size_t(data.fieldCount()));
    // Three fields give 0, 1, 2, so column c shows field c and the loops below can use one index
    // for both.
    std::iota(binding.begin(), binding.end(), 0);
    m_model->setBinding(std::move(binding));
    // Set for every column, not just ROWID ones, so that a column hidden for an earlier query is
    // shown again.
    for (int c = 0; c < data.fieldCount(); ++c)
        DBGrid1->setColumnHidden(c, isRowId(data.field(c).name));
    DBGrid1->resizeColumnsToContents();
    // Caps wide columns at 300 pixels after the fit to contents; the user can still widen them.
    for (int c = 0; c < data.fieldCount(); ++c)
        if (DBGrid1->columnWidth(c) > 300)
            DBGrid1->setColumnWidth(c, 300);
    // Gives OK a current row from the start.
    if (!data.isEmpty())
        DBGrid1->setCurrentIndex(m_model->index(0, 0));
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    LookupDialog::showEvent(event);
    // Typing can begin at once, and the old search text is selected so that it is overwritten;
    // without a search bar the arrow keys go to the grid.
    if (m_wordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

} // namespace r20::lookup
