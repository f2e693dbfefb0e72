/*
 * Runs a modal search over a caller's query and hands back the key texts of the rows the user
 * picked, one or several. Open copies the call's parameters, runs the statement once to learn its
 * fields, binds them to grid columns and enters the modal loop. Each search rebuilds the statement
 * from the saved query, adds its conditions and opens it again; a single row found accepts the
 * dialog unless a flag box started the search. The grid sits on a sorting proxy while marks and
 * keys use data set rows, so the two row numberings must be converted at every crossing.
 */
#include "lookup/multi_lookup.h"

#include "core/error.h"
#include "lookup/dataset_model_p.h"
#include "ui/error_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace r20::lookup {

namespace {

const QString kSel = QStringLiteral("SEL");

// The pictures of the marking buttons: two small boxes, both checked, both
// empty, or one of each.
QIcon markingIcon(bool upperChecked, bool lowerChecked)
{
    QPixmap pm(25, 25);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The tick is placed relative to the box, so it follows any rectangle. For QRect(3, 2, 10,
    // 10), whose right is 12, bottom 11 and centre (7, 6), it runs (5, 6), (6, 9), (11, 4).
    auto box = [&](const QRect &r, bool checked) {
        p.setPen(QPen(QColor(0x0A, 0x24, 0x6A), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        if (checked) {
            p.setPen(QPen(QColor(0x00, 0x80, 0x00), 2));
            p.drawPolyline(QPolygon({QPoint(r.left() + 2, r.center().y()), QPoint(r.center().x() - 1, r.bottom() - 2),
                                     QPoint(r.right() - 1, r.top() + 2)}));
        }
    };
    box(QRect(3, 2, 10, 10), upperChecked);
    box(QRect(11, 12, 10, 10), lowerChecked);
    return QIcon(pm);
}

// Null becomes 0, which is below the 1-based range tested in prepareGrid, so a null default leaves
// its combo box without a selection.
int toIndex(const Variant &v) { return v.isNull() ? 0 : int(v.toInt64()); }

// Clears a flag when the scope ends, also by an exception.
struct FlagScope {
    bool &flag;
    // Holds a reference, so the flag must outlive the scope. The end writes false rather than the
    // earlier value, so two scopes on one flag must not be nested.
    explicit FlagScope(bool &f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(db::Connection &connection, QWidget *parent)
    : LookupDialog(connection, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    // Has to come before the layout code, which places the tool bar built here.
    createCommonControls();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    auto *bar = new QHBoxLayout(Panel1);
    // Tight enough for the search bar and the case buttons to fit the dialog's 526 pixels.
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    Panel5 = new QWidget(Panel1);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *searchRow = new QHBoxLayout(Panel5);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(2);
    searchRow->addWidget(ComboBox1);
    searchRow->addWidget(ComboBox2);
    searchRow->addWidget(Word_Search);
    left->addWidget(Panel5);
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *flagRow = new QHBoxLayout(pnlAtivo);
    flagRow->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    flagRow->addWidget(chkAtivos);
    flagRow->addWidget(chkInativos);
    flagRow->addStretch(1);
    left->addWidget(pnlAtivo);
    left->addStretch(1);
    bar->addLayout(left);
    bar->addStretch(1);
    Panel3 = createCaseButtons(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    bar->addWidget(Panel3);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // Sorting happens in this proxy alone: the rows of m_model keep the data set's order. An index
    // taken from cxGrid1 is therefore a proxy index and needs mapToSource before its row is used
    // on the data.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(DataSetModel::SortRole);
    cxGrid1->setModel(m_proxy);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setItemDelegateForColumn(grdColunSelecionado, new CheckBoxDelegate(cxGrid1));
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setHighlightSections(false);
    cxGrid1->horizontalHeader()->setStretchLastSection(false);
    // Turning sorting on sorts at once by the header's current indicator. Section -1 set
    // beforehand keeps the rows in the order of the query until a title is clicked.
    cxGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    cxGrid1->setSortingEnabled(true);
    // Tab and Shift+Tab leave the grid for the other controls; the arrows move in it.
    cxGrid1->setTabKeyNavigation(false);
    // The focused row: white on dark blue, whether the grid has the focus or not.
    QPalette gridPalette = cxGrid1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        gridPalette.setColor(group, QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
        gridPalette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    cxGrid1->setPalette(gridPalette);
    attachGridMenu(cxGrid1);
    // Two filters for two kinds of event: key presses arrive at the grid itself, whereas the size
    // of the area that shows the columns changes on its viewport.
    cxGrid1->installEventFilter(this);
    cxGrid1->viewport()->installEventFilter(this);

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    // A little taller than the 25 pixels of the original panel, so that the 27-pixel buttons are not clipped.
    pnlMultiplasSelecao->setFixedHeight(29);
    auto *marks = new QHBoxLayout(pnlMultiplasSelecao);
    marks->setContentsMargins(2, 1, 2, 1);
    marks->setSpacing(1);
    // Reached by Tab and by their underlined letters (Alt+S, Alt+D, Alt+V).
    auto makeMarkButton = [&](const char *name, const QString &caption, const QString &hint, const QIcon &icon) {
        auto *b = new QToolButton(pnlMultiplasSelecao);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(icon);
        b->setIconSize(QSize(23, 23));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFixedHeight(27);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        marks->addWidget(b);
        return b;
    };
    b_SelecionarTodos = makeMarkButton("b_SelecionarTodos", QStringLiteral("&Selecionar Todos"), QStringLiteral("Selecionar Todos"),
                                       markingIcon(true, true));
    b_DesmarcarTodos = makeMarkButton("b_DesmarcarTodos", QStringLiteral("&Desmarcar Todos"), QStringLiteral("Desmarcar Todos"),
                                      markingIcon(false, false));
    b_InverterSelecao = makeMarkButton("b_InverterSelecao", QStringLiteral("In&verter Seleção"), QStringLiteral("Inverter Seleção"),
                                       markingIcon(true, false));
    marks->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(pnlMultiplasSelecao);
    resize(526, 380);

    // Tab order: the search bar, the flag boxes, the case buttons, the grid,
    // the marking buttons, and round again.
    QWidget *order[] = {ComboBox1, ComboBox2, Word_Search, chkAtivos, chkInativos, RadioMaiuscula, RadioMinuscula,
                        RadioIdentico, cxGrid1, b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(b_SelecionarTodos, &QToolButton::clicked, this, &TF_PesquisaGlobal7Report::b_SelecionarTodosClick);
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, &TF_PesquisaGlobal7Report::b_DesmarcarTodosClick);
    connect(b_InverterSelecao, &QToolButton::clicked, this, &TF_PesquisaGlobal7Report::b_InverterSelecaoClick);
    // Connected to clicked, not toggled: setChecked in shown changes the boxes without starting a
    // search through this connection, and shown then calls the slots itself.
    connect(chkAtivos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkAtivosClick);
    connect(chkInativos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkInativosClick);
    connect(cxGrid1, &QTableView::doubleClicked, this, &TF_PesquisaGlobal7Report::gridDoubleClicked);

    LimpaParametros();
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report() = default;

QAbstractItemView *TF_PesquisaGlobal7Report::grid() const { return cxGrid1; }

void TF_PesquisaGlobal7Report::LimpaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

// Closes the data before touching the statement, and starts from m_callerSql each time, so
// conditions and parameters of an earlier search don't pile up. m_callerSql is set in Open, which
// must have run first.
void TF_PesquisaGlobal7Report::MontaSQL()
{
    closeData();
    m_query.sql() = multiChoiceStatement(m_callerSql);
    m_query.params().clear();
}

std::optional<QStringList> TF_PesquisaGlobal7Report::Open()
{
    // Both live outside the try block because the handler needs them: after acceptance it returns
    // the keys collected so far, before it nullopt.
    bool accepted = false;
    QStringList keys;
    try {
        m_multi = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(m_multi);
        // A plain text test on the whole query, ignoring case: the letters found anywhere in it
        // switch the flag filter on. A caller whose flag column has another name sets
        // nomeCampoAtivo, in upper case, because prepareGrid compares it with upper-cased field
        // names.
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty() &&
            parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        m_flagName = parametrosPesquisa.nomeCampoAtivo;
        pnlAtivo->setVisible(!m_flagName.isEmpty());

        m_callerSql = parametrosPesquisa.Sql;
        MontaSQL();
        // This first opening comes before any search condition is put in. prepareGrid needs its
        // field list to bind the columns and fill the search list, and the searches started by
        // shown need both in place.
        m_model->setDataSet(m_query.open());

        B_Localiza->show();
        Panel1->show();
        actLocalizar->setEnabled(true);
        prepareGrid(m_multi);
        dataOpened();
        m_wordSearch = true;

        const int result = exec();
        if (result == QDialog::Accepted) {
            accepted = true;
            // The keys are read from the open data set, so this must stay ahead of closeData. The
            // texts are then in the list and no longer depend on the data.
            collectKeys(keys);
            LimpaParametros();
        }
        closeData();
        if (!accepted)
            return std::nullopt;
        return keys;
    } catch (...) {
        // Errors of the call itself are not shown: the caller gets nothing, or what was collected.
        LimpaParametros();
        closeData();
        if (accepted)
            return keys;
        return std::nullopt;
    }
}

// Sorts the result's fields into three roles, check, text and flag, and binds them to grid
// columns. Runs once per call, from Open; later searches keep these positions, so they must yield
// the same fields in the same order. With SEL, Sigla, Nome, ATIVO in multi-choice mode, m_selField
// is 0, flagPos 3 and the text fields are 1 and 2. Binding then has 11 entries: column 0 takes
// field 0, columns 1 and 2 take fields 1 and 2, 3 to 9 stay at -1, and column 10 takes field 3.
void TF_PesquisaGlobal7Report::prepareGrid(bool multi)
{
    const db::DataSet &data = m_model->dataSet();
    const int n = data.fieldCount();
    int flagPos = -1;
    m_selField = -1;
    QStringList names;
    for (int i = 0; i < n; ++i) {
        const QString &name = data.field(i).name;
        names << name;
        // The first field with the name wins. A later duplicate is treated as a text column.
        if (!m_flagName.isEmpty() && name.toUpper() == m_flagName && flagPos < 0)
            flagPos = i;
        if (multi && name.toUpper() == kSel && m_selField < 0)
            m_selField = i;
    }

    // Text columns take the displayable fields in result order; a result with
    // more than nine of them gets as many columns as it needs.
    std::vector<int> textFields;
    for (int i = 0; i < n; ++i)
        if (i != flagPos && i != m_selField)
            textFields.push_back(i);
    m_displayable = int(textFields.size());
    const int textColumns = std::max(kTextColumns, m_displayable);
    std::vector<int> binding(std::size_t(textColumns + 2), -1);
    binding[grdColunSelecionado] = m_selField;
    for (int c = 0; c < m_displayable; ++c)
        binding[std::size_t(c + 1)] = textFields[std::size_t(c)];
    const int flagColumn = textColumns + 1;
    binding[std::size_t(flagColumn)] = flagPos;

    m_model->setBinding(std::move(binding));
    m_model->setCheckColumn(multi ? grdColunSelecionado : -1, m_selField);
    m_model->setInactiveFlagField(m_flagName.isEmpty() ? -1 : flagPos);
    if (multi)
        m_model->setTitleOverride(grdColunSelecionado, QString());
    // The dialog serves many calls, so a sort chosen during the previous one is dropped here and
    // the rows start in data set order.
    cxGrid1->sortByColumn(-1, Qt::AscendingOrder);
    m_flagColumn = flagColumn;
    // The names left in the search list, SEL still counted, decide whether the
    // columns share the grid's width or each fits its content.
    const int listed = n - (flagPos >= 0 ? 1 : 0);
    m_fitToContents = listed > 3;

    ComboBox1->clear();
    for (int i = 0; i < n; ++i)
        if (i != flagPos && names[i].toUpper() != kSel)
            ComboBox1->addItem(names[i]);
    const int defaultField = toIndex(parametrosPesquisa.DefaultField);
    const int defaultOperator = toIndex(parametrosPesquisa.DefaultOperator);
    // The defaults are 1-based, the combo box 0-based: DefaultField 2 selects index 1, the second
    // name in the list. A value outside the list selects nothing.
    ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
    ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

// Hides the text columns that got no field (3 to 9 when two are displayable) and the flag column,
// which stays in the model without being shown. It relies on m_displayable and m_flagColumn, so
// prepareGrid has to run before it.
void TF_PesquisaGlobal7Report::dataOpened()
{
    cxGrid1->setColumnHidden(grdColunSelecionado, !m_multi);
    for (int c = 1; c < m_flagColumn; ++c)
        cxGrid1->setColumnHidden(c, c > m_displayable);
    cxGrid1->setColumnHidden(m_flagColumn, true);
    QHeaderView *header = cxGrid1->horizontalHeader();
    header->setSectionResizeMode(grdColunSelecionado, QHeaderView::Fixed);
    cxGrid1->setColumnWidth(grdColunSelecionado, 41);
    for (int c = 1; c <= m_flagColumn; ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    fitColumns();
    // Column 1 rather than 0, because the check column is hidden in single-choice mode.
    if (m_proxy->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_proxy->index(0, 1));
}

// Reads the key of the current row, or of each marked row in data set order whatever the grid's
// sorting. The position comes from the int member ResultField, not from the field of the same name
// in parametrosPesquisa. Multi-choice mode adds 1 to step over SEL, which the query must therefore
// select first: ResultField 0 reads field 1.
void TF_PesquisaGlobal7Report::collectKeys(QStringList &keys) const
{
    const db::DataSet &data = m_model->dataSet();
    if (!data.isActive())
        return;
    const int keyField = m_multi ? ResultField + 1 : ResultField;
    auto keyAt = [&](int row) {
        if (keyField < 0 || keyField >= data.fieldCount())
            throw Error(QStringLiteral("Índice da lista fora dos limites (%1)").arg(keyField));
        return data.valueAt(row, keyField).toString();
    };
    if (!m_multi) {
        const int row = currentDataRow();
        if (row >= 0)
            keys << keyAt(row);
        return;
    }
    // A lone row is returned whether it is marked or not. That lets a search finding one row
    // accept the dialog without the user ticking it.
    if (data.rowCount() == 1) {
        keys << keyAt(0);
        return;
    }
    const int sel = data.fieldIndex(kSel);
    for (int row = 0; row < data.rowCount(); ++row)
        if (data.valueAt(row, sel).toString() == QLatin1String("1"))
            keys << keyAt(row);
}

int TF_PesquisaGlobal7Report::displayRowOf(int dataRow) const
{
    return m_proxy->mapFromSource(m_model->index(dataRow, 0)).row();
}

// The reverse of displayRowOf. A display row outside the grid gives an invalid index and so -1.
int TF_PesquisaGlobal7Report::dataRowAt(int displayRow) const
{
    return m_proxy->mapToSource(m_proxy->index(displayRow, 0)).row();
}

// Gives -1 when the grid has no current cell, for example on an empty result; callers test for
// that before using the row.
int TF_PesquisaGlobal7Report::currentDataRow() const
{
    const QModelIndex current = cxGrid1->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

void TF_PesquisaGlobal7Report::search()
{
    // isHidden tells whether the panel itself was hidden by Open, independently of whether the
    // dialog is on screen. With neither box checked the search stops here, before MontaSQL, so the
    // rows already shown stay.
    if (!pnlAtivo->isHidden() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                                 QMessageBox::Ok);
        return;
    }
    // The order matters: MontaSQL discards the old conditions, the search bar's condition goes in
    // next, and the flag condition is appended after it.
    MontaSQL();
    WaitCursor wait;
    putConditionFromSearchBar();
    if (!pnlAtivo->isHidden()) {
        QString flagLine;
        // Just one box checked narrows the result, for instance to " AND ATIVO = 1 ". Both checked
        // leave flagLine empty, so active and inactive rows come together.
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            flagLine = QStringLiteral(" AND ") + m_flagName + QStringLiteral(" = 1 ");
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            flagLine = QStringLiteral(" AND ") + m_flagName + QStringLiteral(" = 0 ");
        m_query.sql() << flagLine;
    }
    reopen();
    // A search started by a flag box only refreshes the list. Without this return, unchecking a
    // box that leaves one row would close the dialog under the user's hand.
    if (vAtualizandoCheck)
        return;
    const int rows = m_model->rowCount();
    // Counts the rows of the model. One row is accepted at once, several put the cursor on the
    // first displayed row, and none leaves the dialog open for another search.
    if (rows == 1)
        B_OKClick();
    else if (rows > 1)
        cxGrid1->setCurrentIndex(m_proxy->index(0, 1));
}

// Keeps vAtualizandoCheck set for the whole search, which search reads to skip the automatic
// acceptance. The scope clears it again even if an exception leaves.
void TF_PesquisaGlobal7Report::flagBoxClicked()
{
    FlagScope updating(vAtualizandoCheck);
    B_LocalizaClick();
}

void TF_PesquisaGlobal7Report::chkAtivosClick() { flagBoxClicked(); }

void TF_PesquisaGlobal7Report::chkInativosClick() { flagBoxClicked(); }

// Marks all rows, none, or the opposite of each row's present state, and keeps the cursor on the
// same data row. Inverting turns 0 into marked and any other value into unmarked.
void TF_PesquisaGlobal7Report::mark(Marking how)
{
    ui::runGuarded(this, [&] {
        const db::DataSet &data = m_model->dataSet();
        if (!data.isActive() || data.isEmpty())
            return;
        if (m_selField < 0)
            data.fieldIndex(kSel); // raises the missing-field error
        // Kept as a data set row because its place in the grid may change while marks are set;
        // displayRowOf finds the new place afterwards.
        const int remembered = currentDataRow();
        // Display order is taken first: a grid sorted by the check column moves rows as they change.
        std::vector<int> rows;
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            rows.push_back(dataRowAt(r));
        for (int row : rows) {
            bool marked = true;
            if (how == Marking::None)
                marked = false;
            else if (how == Marking::Invert)
                marked = data.valueAt(row, m_selField).toInt64() == 0;
            m_model->setMarked(row, marked);
        }
        if (remembered >= 0)
            cxGrid1->setCurrentIndex(m_proxy->index(displayRowOf(remembered), 1));
    });
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick() { mark(Marking::All); }

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick() { mark(Marking::None); }

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick() { mark(Marking::Invert); }

// A double click accepts the dialog. In multi-choice mode it first marks the clicked row, so that
// row is returned along with those marked before; it sets the mark and never toggles it.
void TF_PesquisaGlobal7Report::gridDoubleClicked(const QModelIndex &index)
{
    const db::DataSet &data = m_model->dataSet();
    if (!data.isActive() || data.isEmpty() || !index.isValid())
        return;
    if (m_multi)
        m_model->setMarked(m_proxy->mapToSource(index).row(), true);
    B_OKClick();
}

void TF_PesquisaGlobal7Report::fitColumns()
{
    // Every text column is at least as wide as its title and its longest text.
    int used = 0;
    for (int c = 1; c <= m_displayable; ++c) {
        cxGrid1->resizeColumnToContents(c);
        if (c == 1 && cxGrid1->columnWidth(1) < 50)
            cxGrid1->setColumnWidth(1, 50);
        used += cxGrid1->columnWidth(c);
    }
    // Stops when there is no last text column to widen, or when each column keeps its own width.
    if (m_fitToContents || m_displayable == 0)
        return;
    // Few columns share the grid's width: what is left goes to the last one
    // (the description, in the report's lookups), not half of it to a short key.
    const int available = cxGrid1->viewport()->width() - (cxGrid1->isColumnHidden(grdColunSelecionado) ? 0 : 41);
    // In multi-choice mode a viewport of 500 leaves 500 - 41 = 459. Text columns of 60 and 200 use
    // 260, so the second grows by 199 to 399. When the columns already need more than is
    // available, none is shrunk.
    if (available > used)
        cxGrid1->setColumnWidth(m_displayable, cxGrid1->columnWidth(m_displayable) + available - used);
}

bool TF_PesquisaGlobal7Report::eventFilter(QObject *watched, QEvent *event)
{
    // Refits only while the columns share the width, so the last one follows the dialog's size. In
    // the other case widths set by the user survive a resize.
    if (watched == cxGrid1->viewport() && event->type() == QEvent::Resize && m_model->isOpen() && !m_fitToContents)
        fitColumns();
    if (watched == cxGrid1 && event->type() == QEvent::KeyPress && m_multi) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Space counts only without modifiers, apart from the keypad one. It is consumed even when
        // there is no current row, so the grid's own handling of the key doesn't run in
        // multi-choice mode.
        if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // Whatever column the cursor is in: the mark belongs to the row.
            const int row = currentDataRow();
            if (row >= 0 && m_model->isOpen())
                m_model->setMarked(row, !m_model->isMarked(row));
            return true;
        }
    }
    return LookupDialog::eventFilter(watched, event);
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    LookupDialog::showEvent(event);
    Word_Search->setFocus();
    Word_Search->selectAll();
    // The searches of the showing run once the modal loop is up, so that a
    // search finding one row can end the dialog.
    QTimer::singleShot(0, this, &TF_PesquisaGlobal7Report::shown);
}

// Brings the flag boxes back to their starting state, active only, since the dialog may keep the
// state of an earlier call, and then runs the opening search. The corrections go through the flag
// box slots and so can't accept the dialog; the last search can.
void TF_PesquisaGlobal7Report::shown()
{
    if (!isVisible())
        return;
    vAtualizandoCheck = false;
    if (!chkAtivos->isChecked()) {
        chkAtivos->setChecked(true);
        chkAtivosClick();
    }
    if (chkInativos->isChecked()) {
        chkInativos->setChecked(false);
        chkInativosClick();
    }
    // Checked again because the searches above can show a message box, whose event loop may let
    // the dialog be closed meanwhile.
    if (!isVisible())
        return;
    Word_Search->setFocus();
    Word_Search->selectAll();
    B_LocalizaClick();
}

// Cancelling resets the parameters here, whichever way the dialog was dismissed. On acceptance
// they are left alone, and Open resets them after collecting the keys.
void TF_PesquisaGlobal7Report::done(int result)
{
    if (result != QDialog::Accepted)
        LimpaParametros();
    LookupDialog::done(result);
}

} // namespace r20::lookup
