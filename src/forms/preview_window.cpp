/*
 * Runs the preview dialog of a report: paging, zoom, printing, export and text search around one
 * viewer. Execute() hands over the report and opens the window; showing it moves the focus to the
 * page box, whose entered signal calls generateOnce() and so starts the layout. Buttons, shortcuts
 * and keys pressed in the page box drive ppViewer1, whose signals bring back the page number, the
 * status text and the errors. Export and find share the Executed flag with that path and have
 * every page laid out before they go on. Page box input, printing, export and find run inside
 * ui::runGuarded().
 */
#include "forms/preview_window.h"

#include "core/error.h"
#include "engine/document.h"
#include "engine/model.h"
#include "engine_view/viewer.h"
#include "forms/base_form.h"
#include "ui/num_edit.h"
#include "ui/error_box.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace r20::forms {

namespace {

const QColor kNavy(0, 0, 128);

// Each value needs its own case in glyphIcon(); one without a case would give a fully transparent
// picture.
enum class Glyph { First, Prior, Next, Last, Print, Exit, Export };

// The pictures of the window's buttons, drawn rather than shipped.
QIcon glyphIcon(Glyph glyph, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    // All shapes are fractions of this side, so the same drawing serves the 24 pixel command
    // buttons and the 16 pixel paging buttons.
    const double s = size;
    // Draws with the painter's current pen and brush. x is the left edge whichever way the
    // triangle points: at size 24 the width is 7.68, so Next, starting at 0.34 x 24 = 8.16, ends
    // at 15.84, and Prior fills the same span with its tip at 8.16.
    auto triangle = [&](double x, bool left) {
        QPainterPath path;
        const double w = s * 0.32;
        if (left) {
            path.moveTo(x, s / 2);
            path.lineTo(x + w, s * 0.2);
            path.lineTo(x + w, s * 0.8);
        } else {
            path.moveTo(x + w, s / 2);
            path.lineTo(x, s * 0.2);
            path.lineTo(x, s * 0.8);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (glyph) {
    case Glyph::First:
        p.drawRect(QRectF(s * 0.2, s * 0.2, s * 0.1, s * 0.6));
        triangle(s * 0.36, true);
        break;
    case Glyph::Prior: triangle(s * 0.34, true); break;
    case Glyph::Next: triangle(s * 0.34, false); break;
    case Glyph::Last:
        triangle(s * 0.32, false);
        p.drawRect(QRectF(s * 0.7, s * 0.2, s * 0.1, s * 0.6));
        break;
    case Glyph::Print:
        p.setPen(QPen(kNavy, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.12, s * 0.44, s * 0.3));
        // The order gives the depth: the body covers the lower edge of the first sheet (0.38 to
        // 0.42 of the height), and the second sheet then covers the lower part of the body (0.58
        // to 0.70).
        p.setBrush(QColor(200, 200, 220));
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.38, s * 0.76, s * 0.32), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.58, s * 0.44, s * 0.3));
        break;
    case Glyph::Exit:
        p.setPen(QPen(kNavy, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(s * 0.18, s * 0.12, s * 0.4, s * 0.76));
        // The frame was drawn without a filling; the brush has to come back before the arrow, or
        // the arrow would be an outline too.
        p.setBrush(kNavy);
        triangle(s * 0.5, false);
        p.drawRect(QRectF(s * 0.38, s * 0.45, s * 0.16, s * 0.1));
        break;
    case Glyph::Export:
        // A sheet with an arrow leaving it.
        p.setPen(QPen(kNavy, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.14, s * 0.12, s * 0.46, s * 0.76));
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        // The shaft ends at 0.66 of the width and the head starts at 0.62, so they overlap and no
        // gap shows between them.
        p.drawRect(QRectF(s * 0.36, s * 0.45, s * 0.3, s * 0.1));
        triangle(s * 0.62, false);
        break;
    }
    return QIcon(pm);
}

QToolButton *commandButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint, Glyph glyph)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(glyphIcon(glyph, 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    // A click leaves the focus where it was. If that is the page box, its exited signal does not
    // fire and the keys go on scrolling the pages.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(65, 50);
    QFont font = TCF_Global_Form7::formFont();
    font.setBold(true);
    b->setFont(font);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, kNavy);
    b->setPalette(pal);
    return b;
}

QToolButton *pagingButton(QWidget *parent, const QString &name, const QString &hint, Glyph glyph)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(glyphIcon(glyph, 16));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(25, 25);
    return b;
}

QFrame *sunkenGroup(QWidget *parent, const QString &name, QSize size)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedSize(size);
    return f;
}

QLabel *groupTitle(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kNavy);
    l->setPalette(pal);
    return l;
}

} // namespace

// The order is part of the contract with applyZoom(): it knows entries 0 to 2 by position and
// reads later ones as a number followed by one character. A new percentage can go anywhere from
// position 3 on; an entry put before that would shift the fixed ones.
QStringList TCF_Preview7::zoomEntries()
{
    return {QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"), QStringLiteral("Tamanho Normal"),
            QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
            QStringLiteral("100%"), QStringLiteral("150%")};
}

TCF_Preview7::TCF_Preview7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setFont(TCF_Global_Form7::formFont());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    // Execute() maximizes the window, so this is the size it takes when the user restores it.
    resize(941, 658);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Tool bar: Sair, Imprime, a divider, the paging and zoom groups; a line under it.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Less the margins of 2 above and 3 below, this leaves 50 pixels, exactly the height of a
    // command button.
    ToolBar1->setFixedHeight(55);
    ToolBar1->setFrameShape(QFrame::NoFrame);
    auto *bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 3);
    bar->setSpacing(0);
    B_Sair = commandButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                           Glyph::Exit);
    B_Imprime = commandButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), Glyph::Print);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    auto *divider = new QFrame(ToolBar1);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    bar->addSpacing(4);
    bar->addWidget(divider);
    bar->addSpacing(4);

    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *groups = new QHBoxLayout(Panel4);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(2);

    // The paging row needs 4 x 25 for the buttons, 34 for the box and 4 gaps of 1, together 138 of
    // the 155 pixels. A wider box or a further button must be weighed against this width.
    Panel2 = sunkenGroup(Panel4, QStringLiteral("Panel2"), QSize(155, 49));
    auto *paging = new QVBoxLayout(Panel2);
    paging->setContentsMargins(3, 1, 3, 2);
    paging->setSpacing(0);
    Label2 = groupTitle(Panel2, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    paging->addWidget(Label2);
    auto *pagingRow = new QHBoxLayout;
    pagingRow->setSpacing(1);
    SpeedButton3 = pagingButton(Panel2, QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"), Glyph::First);
    SpeedButton4 = pagingButton(Panel2, QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"), Glyph::Prior);
    NumEdit1 = new ui::TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    QFont boxFont = TCF_Global_Form7::formFont();
    // Replaces the point size that came with formFont(): a size in pixels keeps the digits within
    // the 24 pixel box whatever the screen's resolution.
    boxFont.setPixelSize(13);
    boxFont.setBold(true);
    NumEdit1->setFont(boxFont);
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    SpeedButton5 = pagingButton(Panel2, QStringLiteral("SpeedButton5"), QStringLiteral("Próxima página"), Glyph::Next);
    SpeedButton6 = pagingButton(Panel2, QStringLiteral("SpeedButton6"), QStringLiteral("Última página"), Glyph::Last);
    pagingRow->addWidget(SpeedButton3);
    pagingRow->addWidget(SpeedButton4);
    pagingRow->addWidget(NumEdit1);
    pagingRow->addWidget(SpeedButton5);
    pagingRow->addWidget(SpeedButton6);
    pagingRow->addStretch();
    paging->addLayout(pagingRow);
    groups->addWidget(Panel2);

    Panel3 = sunkenGroup(Panel4, QStringLiteral("Panel3"), QSize(138, 49));
    auto *zoom = new QVBoxLayout(Panel3);
    zoom->setContentsMargins(6, 1, 6, 4);
    zoom->setSpacing(1);
    Label3 = groupTitle(Panel3, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    zoom->addWidget(Label3);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->addItems(zoomEntries());
    AdrockComboBox1->setFixedWidth(124);
    // Sized from the list itself, so the opened list shows all entries without scrolling, also
    // after one is added.
    AdrockComboBox1->setMaxVisibleItems(zoomEntries().size());
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    zoom->addWidget(AdrockComboBox1);
    zoom->addStretch();
    groups->addWidget(Panel3);
    bar->addWidget(Panel4);
    bar->addStretch();

    // At the tool bar's end, after what the window always had: export and find.
    B_Exportar = commandButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("&Exportar"),
                               QStringLiteral("Exportar o relatório para um arquivo"), Glyph::Export);
    MenuExportar = new QMenu(this);
    MenuExportar->setObjectName(QStringLiteral("MenuExportar"));
    MenuExportar->setTitle(QStringLiteral("Exportar"));
    B_Exportar->setMenu(MenuExportar);
    // A click opens the menu at once, which is why the button has no clicked connection of its
    // own: the menu's actions do the work.
    B_Exportar->setPopupMode(QToolButton::InstantPopup);
    B_Exportar->setEnabled(false); // until its owner adds a format
    bar->addWidget(B_Exportar);
    bar->addSpacing(4);
    PanelLocalizar = sunkenGroup(ToolBar1, QStringLiteral("PanelLocalizar"), QSize(170, 49));
    auto *findBox = new QVBoxLayout(PanelLocalizar);
    findBox->setContentsMargins(6, 1, 6, 4);
    findBox->setSpacing(1);
    findBox->addWidget(groupTitle(PanelLocalizar, QStringLiteral("LabelLocalizar"), QStringLiteral("Localizar")));
    edtLocalizar = new QLineEdit(PanelLocalizar);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    edtLocalizar->setPlaceholderText(QStringLiteral("Texto a localizar"));
    edtLocalizar->setToolTip(QStringLiteral("Localizar um texto nas páginas (Ctrl+F); Enter ou F3: próxima, Shift+F3: anterior"));
    edtLocalizar->setClearButtonEnabled(true);
    findBox->addWidget(edtLocalizar);
    findBox->addStretch();
    bar->addWidget(PanelLocalizar);
    layout->addWidget(ToolBar1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);

    // The pages, with their thumbnails beside them.
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    ppViewer1 = new engine::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setFocusPolicy(Qt::NoFocus); // keys reach the pages through the page box
    // The column keeps a plain pointer to the viewer, so the viewer has to be made before it and
    // destroyed after it.
    Thumbnails = new engine::PageThumbnails(ppViewer1, this);
    Thumbnails->setObjectName(QStringLiteral("Thumbnails"));
    Thumbnails->setFocusPolicy(Qt::NoFocus);
    // Taken once from the thumbnail width of that moment: 110 + 40 and, for a scroll bar of 16,
    // 166 pixels. A later setThumbnailWidth() would not widen the column.
    Thumbnails->setFixedWidth(Thumbnails->thumbnailWidth() + 40 + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    middle->addWidget(Thumbnails);
    middle->addWidget(ppViewer1, 1);
    layout->addLayout(middle, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto *status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = TCF_Global_Form7::formFont();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    QPalette statusPal = L_Status->palette();
    statusPal.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(statusPal);
    status->addWidget(L_Status);
    layout->addWidget(Panel1);

    // The window's context menu; its shortcuts work anywhere in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const QString &name, const QString &caption, const QKeySequence &shortcut) {
        QAction *a = PopupMenu1->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(shortcut);
        // An action that sits just in a popup menu does not answer to its shortcut while the menu
        // is closed; adding it to the window as well makes the key work.
        addAction(a);
        return a;
    };
    actImprime = item(QStringLiteral("actImprime"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    actIrParaPagina = item(QStringLiteral("actIrParaPagina"), QStringLiteral("Ir para página ..."),
                           QKeySequence(Qt::CTRL | Qt::Key_G));
    actZoom = item(QStringLiteral("actZoom"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    // As a shortcut, Esc is taken before it becomes a key press, so the boxes that want it for
    // themselves must claim it in eventFilter().
    actSair = item(QStringLiteral("actSair"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    // Export and find live at the tool bar's end (the export button's menu and
    // the find box); their keys work anywhere in the window. The context menu
    // stays as it is.
    auto command = [this](const QString &name, const QString &caption, const QKeySequence &shortcut) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(shortcut);
        addAction(a);
        return a;
    };
    actLocalizar = command(QStringLiteral("actLocalizar"), QStringLiteral("Localizar ..."), QKeySequence::Find);
    actLocalizarProxima = command(QStringLiteral("actLocalizarProxima"), QStringLiteral("Localizar próxima"), QKeySequence(Qt::Key_F3));
    actLocalizarAnterior = command(QStringLiteral("actLocalizarAnterior"), QStringLiteral("Localizar anterior"),
                                   QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(actLocalizar, &QAction::triggered, this, &TCF_Preview7::focusFind);
    connect(actLocalizarProxima, &QAction::triggered, this, &TCF_Preview7::findNext);
    connect(actLocalizarAnterior, &QAction::triggered, this, &TCF_Preview7::findPrevious);
    connect(edtLocalizar, &QLineEdit::returnPressed, this, &TCF_Preview7::findNext);
    // The hits belong to the exact text they were found for. Any edit drops them together with the
    // mark, so the next find() searches again and starts from the page in view instead of stepping
    // on from an old hit.
    connect(edtLocalizar, &QLineEdit::textChanged, this, [this] {
        m_hits.clear();
        m_hitsFor.clear();
        m_hit = -1;
        ppViewer1->clearHighlight();
    });

    connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
    connect(actSair, &QAction::triggered, this, &QDialog::close);
    connect(B_Imprime, &QToolButton::clicked, this, &TCF_Preview7::printReport);
    connect(actImprime, &QAction::triggered, this, &TCF_Preview7::printReport);
    connect(actIrParaPagina, &QAction::triggered, this, [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    connect(actZoom, &QAction::triggered, this, [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    connect(SpeedButton3, &QToolButton::clicked, this, &TCF_Preview7::firstPage);
    connect(SpeedButton4, &QToolButton::clicked, this, &TCF_Preview7::priorPage);
    connect(SpeedButton5, &QToolButton::clicked, this, &TCF_Preview7::nextPage);
    connect(SpeedButton6, &QToolButton::clicked, this, &TCF_Preview7::lastPage);
    // activated fires when the user picks an entry, not when code sets the index, so showEvent()
    // can show entry 0 without applying it. Picking the current entry again does apply it.
    connect(AdrockComboBox1, &QComboBox::activated, this, &TCF_Preview7::applyZoom);

    // The signal comes at each entry into the box; generateOnce() lets the first one through and
    // ignores the rest.
    connect(NumEdit1, &ui::TNumEdit::entered, this, [this] { ui::runGuarded(this, [this] { generateOnce(); }); });
    // Leaving the box counts as confirming it: the number in it becomes the page shown, without
    // Enter.
    connect(NumEdit1, &ui::TNumEdit::exited, this, [this] { ui::runGuarded(this, [this] { gotoTypedPage(); }); });
    NumEdit1->installEventFilter(this);
    edtLocalizar->installEventFilter(this);
    AdrockComboBox1->installEventFilter(this);

    // Keeps the box in step however the page was changed, so that leaving it later asks for the
    // page already in view.
    connect(ppViewer1, &engine::ReportViewer::pageChanged, this, [this](int page) { NumEdit1->setValue(page); });
    connect(ppViewer1, &engine::ReportViewer::statusChanged, L_Status, &QLabel::setText);
    connect(ppViewer1, &engine::ReportViewer::generationFailed, this,
            [this](const QString &message) { ui::showErrorBox(this, message); });

    // The buttons, the viewer and the thumbnails take no focus, so Tab goes round these three
    // boxes.
    setTabOrder(NumEdit1, AdrockComboBox1);
    setTabOrder(AdrockComboBox1, edtLocalizar);
}

// Left to the window, the children would be destroyed in the order they were added, and the viewer
// was added before the thumbnails.
TCF_Preview7::~TCF_Preview7()
{
    // The thumbnails watch the viewer: they go first.
    delete Thumbnails;
}

// Blocks in exec() until the window closes, so the report must live at least that long. Nothing is
// laid out here: that starts when the page box gets the focus.
void TCF_Preview7::Execute(engine::Report *Report)
{
    ppViewer1->setReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TCF_Preview7::showEvent(QShowEvent *event)
{
    // Cleared before the focus moves at the end, because entering the page box calls
    // generateOnce(), which does nothing while the flag is set. A window shown again can thus run
    // its report again.
    Executed = false;
    // The viewer already starts at page width: the entry is shown, not applied.
    AdrockComboBox1->setCurrentIndex(0);
    QDialog::showEvent(event);
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

void TCF_Preview7::generateOnce()
{
    if (Executed) return;
    // Set before the run, not after it: a failure opens an error box, and the focus coming back
    // from it could enter the page box again. A failed run is therefore not repeated until the
    // window is next shown.
    Executed = true;
    ppViewer1->generate();
}

void TCF_Preview7::firstPage() { ppViewer1->firstPage(); }
void TCF_Preview7::priorPage() { ppViewer1->priorPage(); }
void TCF_Preview7::nextPage() { ppViewer1->nextPage(); }
void TCF_Preview7::lastPage() { ppViewer1->lastPage(); }

// Takes the whole part of the typed number and leaves the limits to the viewer: 3.9 goes to page
// 3, and 0 to the first page. It throws for a number that does not fit an integer, so callers run
// it inside ui::runGuarded().
void TCF_Preview7::gotoTypedPage()
{
    const double page = std::trunc(NumEdit1->Value());
    // Tested before the conversion, which is undefined for a double outside the range of int:
    // 3000000000 exceeds 2147483647 and throws. Written as a negation so that a NaN, for which
    // both comparisons are false, throws too.
    if (!(page >= std::numeric_limits<std::int32_t>::min() && page <= std::numeric_limits<std::int32_t>::max()))
        throw Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(NumEdit1->text()));
    ppViewer1->gotoPage(int(page));
}

void TCF_Preview7::applyZoom(int index)
{
    switch (index) {
    case 0: ppViewer1->zoomToPageWidth(); break;
    case 1: ppViewer1->zoomToWholePage(); break;
    case 2: ppViewer1->setZoomPercentage(100); break;
    default: {
        const QString entry = AdrockComboBox1->itemText(index);
        bool ok = false;
        // Drops the final character and reads the rest: "75%" becomes "75" and then 75. An entry
        // that is not a number leaves the zoom as it was.
        const int percent = QStringView(entry).chopped(1).toInt(&ok);
        if (ok) ppViewer1->setZoomPercentage(percent);
        break;
    }
    }
    // Back to the page box, where the paging and scrolling keys are handled.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::printReport()
{
    // The result of print() is not needed: a failure also arrives as generationFailed, which opens
    // the error box, and a cancelled dialog calls for no message.
    ui::runGuarded(this, [this] { ppViewer1->print(); });
}

// Scrolls and pages from the keys pressed in the page box, which holds the focus in place of the
// viewer. Page Up and Page Down first use up the scroll range and change the page at its end.
bool TCF_Preview7::pageBoxKey(const QKeyEvent *key)
{
    QScrollBar *v = ppViewer1->verticalBar();
    QScrollBar *h = ppViewer1->horizontalBar();
    // The keypad flag is masked out so that Ctrl with the keypad's Home or End counts too.
    // Ctrl+Shift+Home is not a match and just scrolls to the top.
    const bool ctrlOnly = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        gotoTypedPage();
        break;
    case Qt::Key_PageUp:
        if (v->value() > v->minimum()) {
            // The bar holds the value within its range: from 50 with steps of 20, 50 - 200 stops
            // at the minimum. It takes another press there to reach the page before.
            v->setValue(v->value() - 10 * v->singleStep());
        } else if (ppViewer1->currentPage() > 1) {
            // Only when there is a page before: page 1 stays at its top.
            ppViewer1->priorPage();
            // After the page change, so that the bottom is that of the new page; reading backwards
            // goes on from where that page ends.
            ppViewer1->scrollToBottom();
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() < v->maximum()) {
            v->setValue(v->value() + 10 * v->singleStep());
        } else {
            // On the last page nextPage() leaves the number as it is; comparing it keeps the view
            // at the bottom instead of jumping back to the top of the same page.
            const int before = ppViewer1->currentPage();
            ppViewer1->nextPage();
            if (ppViewer1->currentPage() != before) ppViewer1->scrollToTop();
        }
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            ppViewer1->scrollToTop();
        break;
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            ppViewer1->scrollToBottom();
        break;
    // The arrows move by one step and stop at the ends of the bar; unlike Page Up and Page Down
    // they do not change the page.
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    default: break;
    }
    return false; // the box still handles the key as an edit box
}

bool TCF_Preview7::eventFilter(QObject *watched, QEvent *event)
{
    // Esc in the find box or the zoom list leaves it for the pages (the find
    // box emptied first); only Esc on the pages closes the window.
    if ((watched == edtLocalizar || watched == AdrockComboBox1)
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // One press of Esc arrives twice: first as this question, whether the widget wants the
            // key ahead of the shortcuts, then, once accepted, as a key press. The work below is
            // done on the second, so it happens once.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept(); // the key comes here, not to "Sair"
                return true;
            }
            // Emptying the box also fires textChanged, which drops the hits and the mark on the
            // page. The zoom list has nothing to reset.
            if (watched == edtLocalizar)
                edtLocalizar->clear();
            NumEdit1->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        // Starts as false so that the box still gets the key when pageBoxKey() throws before
        // giving an answer.
        bool swallow = false;
        ui::runGuarded(this, [&] { swallow = pageBoxKey(static_cast<QKeyEvent *>(event)); });
        return swallow;
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Preview7::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, without waiting for a choice; the chosen action runs through its
    // own connection.
    PopupMenu1->popup(event->globalPos());
    event->accept();
}

// ---------------------------------------------------------------- export

void TCF_Preview7::addExportFormat(ExportFormat format)
{
    QAction *a = MenuExportar->addAction(format.caption + QStringLiteral(" ..."));
    a->setObjectName(QStringLiteral("actExportar%1").arg(m_exportFormats.size()));
    // Read before push_back(), so it is the place the format is about to take: 0 for the first,
    // matching its object name actExportar0. The connection keeps this number rather than a
    // reference, since storing further formats may move the earlier ones.
    const int index = int(m_exportFormats.size());
    m_exportFormats.push_back(std::move(format));
    connect(a, &QAction::triggered, this, [this, index] { exportReport(index); });
    B_Exportar->setEnabled(true);
}

QString TCF_Preview7::exportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that has not been created, hence the test on disk
    // before it is offered.
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

QString TCF_Preview7::askExportFileName(const ExportFormat &format)
{
    // Qt's own dialog: the same on every desktop, in the module's language.
    QFileDialog dialog(this, QStringLiteral("Exportar como %1").arg(format.caption));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(exportFolder());
    dialog.setNameFilter(format.filter);
    dialog.setDefaultSuffix(format.suffix);
    // The name the report proposes for its copies (the period it covers), else its document name.
    const engine::Report *report = ppViewer1->report();
    // With the suffix "pdf", a report with no file name but the document name "Lista" proposes
    // "Lista.pdf"; without either name, or without a report, it is "Report.pdf".
    QString base = QStringLiteral("Report");
    if (report && !report->properties.fileName.isEmpty())
        base = report->properties.fileName;
    else if (report && !report->documentName.isEmpty())
        base = report->documentName;
    dialog.selectFile(base + QLatin1Char('.') + format.suffix);
    // A cancelled dialog gives an empty name, which exportReport() takes as the sign to write
    // nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TCF_Preview7::exportReport(int index)
{
    if (index < 0 || index >= int(m_exportFormats.size()))
        return;
    ui::runGuarded(this, [&] {
        const ExportFormat &format = m_exportFormats[std::size_t(index)];
        const QString fileName = askExportFileName(format);
        if (fileName.isEmpty())
            return;
        // Set after the file dialog has closed, so the user does not choose a name under a wait
        // cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor in its destructor, so it also happens when the layout or the writing
        // throws. Override cursors stack, and a missed restore would leave the wait cursor on the
        // whole application.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        // Every page first: an export may read the report's data, which the
        // layout must not be reading at the same time.
        generateOnce();
        if (engine::ReportDocument *document = ppViewer1->document())
            document->generateAll();
        format.write(fileName);
        // Written last because the viewer's status messages during the layout go to the same label
        // and would replace it.
        L_Status->setText(QStringLiteral("Exportado para %1").arg(QDir::toNativeSeparators(fileName)));
    });
    // Outside the guarded part, whose early return leaves just the lambda: the focus goes back to
    // the page box after a cancel too.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- find

void TCF_Preview7::focusFind()
{
    edtLocalizar->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it, while Enter searches for it again.
    edtLocalizar->selectAll();
}

void TCF_Preview7::findNext() { find(1); }
void TCF_Preview7::findPrevious() { find(-1); }

// Steps through the hits, 1 for the next and -1 for the previous. The hits of a text are kept, so
// repeated F3 moves along the list without laying out or searching again.
void TCF_Preview7::find(int step)
{
    ui::runGuarded(this, [&] {
        const QString needle = edtLocalizar->text();
        // Tested on the search key rather than the typed text: when the key comes out empty there
        // is nothing to search for, and the user is sent to the box instead.
        if (engine::searchKey(needle).isEmpty()) {
            focusFind();
            return;
        }
        engine::ReportDocument *document = ppViewer1->document();
        if (!document)
            return;
        if (needle != m_hitsFor) {
            generateOnce();
            // Every page has to exist before the search, or later hits would be missing and the
            // total in the status text would be too low.
            document->generateAll();
            m_hits = engine::findText(*document, needle);
            // Noted after findText() has returned; if that throws, the text still counts as not
            // searched and the next call tries again.
            m_hitsFor = needle;
            m_hit = -1;
        }
        if (m_hits.empty()) {
            ppViewer1->clearHighlight();
            L_Status->setText(QStringLiteral("Texto não encontrado: \"%1\"").arg(needle));
            QApplication::beep();
            return;
        }
        const int count = int(m_hits.size());
        if (m_hit < 0) {
            // The first search starts on the page in view.
            m_hit = step > 0 ? 0 : count - 1;
            // Relies on the hits being in page order. With hits on pages 2, 5 and 9 and page 4 in
            // view, forward finds page 5 and backward page 2. From page 10 forward nothing
            // matches, and the value set above wraps to the first hit.
            for (int i = 0; i < count; ++i) {
                const int k = step > 0 ? i : count - 1 - i;
                if (step > 0 ? m_hits[std::size_t(k)].page >= ppViewer1->currentPage()
                             : m_hits[std::size_t(k)].page <= ppViewer1->currentPage()) {
                    m_hit = k;
                    break;
                }
            }
        } else {
            // Adding count keeps the sum from going negative: with 3 hits, back from 0 gives (0 -
            // 1 + 3) % 3 = 2, and on from 2 gives (2 + 1 + 3) % 3 = 0.
            m_hit = (m_hit + step + count) % count;
        }
        const engine::TextHit &hit = m_hits[std::size_t(m_hit)];
        ppViewer1->setHighlight(hit.page, hit.boxMm);
        // After setHighlight(), which may change the page and with it the viewer's status; that
        // message would otherwise replace this one in the label. The position is counted from 1
        // for the reader.
        L_Status->setText(QStringLiteral("\"%1\": ocorrência %2 de %3, página %4").arg(needle).arg(m_hit + 1).arg(count).arg(hit.page));
    });
}

} // namespace r20::forms
