/*
 * Builds a top-level report window around a preview control and turns clicks, menu choices and
 * keys into calls on that control or on its page store. The constructor creates the tool bars, the
 * preview and the status panel, then installs the event filters and shows the window last. The
 * page and print handlers fetch the store afresh through store() and do nothing while there is
 * none. Two signals of the preview lead back to the page label, the progress bar and the title.
 * Zoom commands change the preview first and copy its value into the zoom field; a change in the
 * field goes the other way.
 */
#include "pricelist/prevform.h"

#include "platform/core/programfolder.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/report/pagestore.h"
#include "platform/report/preview.h"
#include "platform/report/printersetup.h"
#include "platform/shell/documentopener.h"
#include "platform/shell/fonts.h"
#include "pricelist/previewicons.h"
#include "pricelist/zoomedit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A handler of the window, run inside the handler guard.
auto guardedHandler(TPrevForm *form, void (TPrevForm::*handler)())
{
    // The lambda holds a bare pointer to the window. Callers therefore also pass the window as the
    // context object of the connection, so that Qt drops the connection when the window is
    // destroyed.
    return [form, handler] { platform::guarded([&] { (form->*handler)(); }); };
}

// A lower bound in pixels, not the final height: Symbolunterschriften1Click uses the larger of
// this and the button's own size hint, with captions on or off.
constexpr int ToolbarButtonHeightWithCaptions = 20;

// Draws a separator at a fixed x, because the status panel has no layout. The parent owns the
// line, so callers may ignore the returned pointer.
QFrame *bevel(QWidget *parent, int x)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Raised);
    line->setGeometry(x, 2, 2, 21);
    return line;
}
} // namespace

// Instances must be created with new, since closing deletes them; a pointer kept by a caller must
// not be used after the close.
TPrevForm::TPrevForm(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("PrevForm"));
    setAttribute(Qt::WA_DeleteOnClose); // FormClose: every close frees the window
    setWindowTitle(QStringLiteral("Bericht"));
    QFont font = platform::formFont();
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Has to run before the next line, because it creates CoolBar1, and before the status texts
    // are filled in, because they are keyed by the buttons made here.
    createToolBars();
    layout->addWidget(CoolBar1);

    Preview = new report::Preview(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    layout->addWidget(Preview, 1);
    connect(Preview, &report::Preview::pageAvailable, this, [this](int pagesFinished) {
        platform::guarded([&] { PreviewPageAvailable(pagesFinished); });
    });
    connect(Preview, &report::Preview::progressUpdate, this,
            [this](int progress) { platform::guarded([&] { PreviewProgressUpdate(progress); }); });

    // Needs Preview to exist already: the zoom field connected in there passes its value on to it.
    createStatusPanel();
    layout->addWidget(Panel1);

    // The window's menu holds one item that is never displayed; its shortcut Esc still works.
    MainMenu1 = new QMenu(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Schlieen1 = MainMenu1->addAction(QStringLiteral("&Schließen"));
    Schlieen1->setObjectName(QStringLiteral("Schlieen1"));
    Schlieen1->setShortcut(QKeySequence(Qt::Key_Escape));
    Schlieen1->setShortcutContext(Qt::WindowShortcut);
    // The action must also belong to the window itself. Its menu is neither shown nor attached to
    // a menu bar, and Qt does not activate the shortcut of an action that sits only in such a
    // menu.
    addAction(Schlieen1);
    connect(Schlieen1, &QAction::triggered, this, guardedHandler(this, &TPrevForm::Schlieen1Click));

    // F1 anywhere in the window asks for the same help topic.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("HelpShortcut"));
    connect(help, &QShortcut::activated, this, guardedHandler(this, &TPrevForm::T11Click));

    // Maps each watched widget to the text eventFilter shows for it. The preview is listed
    // together with its viewport because the viewport is a widget of its own and receives the
    // mouse events over the page area.
    m_statusTexts = {
        {T2, QStringLiteral("Vorherige Seite anzeigen.")},
        {T3, QStringLiteral("Nächste Seite anzeigen.")},
        {T4, QStringLiteral("Letzte Seite anzeigen.")},
        {T6, QStringLiteral("Verkleinert den Bericht, um die gesamte Seite zu zeigen.")},
        {T8, QStringLiteral("Druckt den Bericht aus.")},
        {T10, QStringLiteral("Schließt den Bericht.")},
        {zoom, QStringLiteral("Verändert den Vergrößerungsfaktor der Seitenanzeige.")},
        {Preview, QString()},
        {Preview->viewport(), QString()},
    };
    for (QObject *watched : m_statusTexts.keys())
        watched->installEventFilter(this);
    // T6 is in the table as well. Qt keeps one entry per filter object, so installing it again
    // does not make eventFilter run twice for one event.
    T6->installEventFilter(this);
    // Installed before show(), so that the resize which fits the panel to the window already
    // reaches placeProgressBar.
    Panel1->installEventFilter(this);

    // This is the size the window returns to when the user leaves the maximised state set next.
    resize(836, 439);
    setWindowState(Qt::WindowMaximized);
    show();
}

TPrevForm::~TPrevForm() = default;

// Appends a button at the right end of the bar, so the order of the calls is the order on screen.
// The picture argument is an index for previewIcon().
QToolButton *TPrevForm::addButton(QToolBar *bar, const char *name, int picture,
                                  const QString &caption, const QString &hint, QSize size)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setIcon(pricelist::previewIcon(picture));
    button->setIconSize(QSize(22, 22));
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Sets minimum and maximum alike. Symbolunterschriften1Click has to lift the maximum again
    // before a caption fits under a picture.
    button->setFixedSize(size);
    // A click leaves the keyboard focus where it was, for example in the zoom field.
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    return button;
}

void TPrevForm::createToolBars()
{
    CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto *bands = new QHBoxLayout(CoolBar1);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(2);

    Kontextmenu = new QMenu(this);
    Kontextmenu->setObjectName(QStringLiteral("Kontextmenu"));
    Symbolunterschriften1 = Kontextmenu->addAction(QStringLiteral("Symbolunterschriften"));
    Symbolunterschriften1->setObjectName(QStringLiteral("Symbolunterschriften1"));
    Symbolunterschriften1->setCheckable(true);
    Symbolunterschriften1->setChecked(true);
    connect(Symbolunterschriften1, &QAction::triggered, this,
            guardedHandler(this, &TPrevForm::Symbolunterschriften1Click));

    const auto makeBar = [&](const char *name, int width) {
        auto *bar = new QToolBar(CoolBar1);
        bar->setObjectName(QLatin1String(name));
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(22, 22));
        bar->setMinimumHeight(29);
        bar->setMinimumWidth(width);
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        // The bar is captured by value because this handler outlives makeBar. The position arrives
        // in the bar's coordinates and must be mapped to the screen before the menu opens there.
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint &pos) { Kontextmenu->popup(bar->mapToGlobal(pos)); });
        return bar;
    };
    Toolbar = makeBar("Toolbar", 135);
    Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QSize small(30, 28);
    T1 = addButton(Toolbar, "T1", 0, QStringLiteral("Anfang"),
                   QStringLiteral("Erste Seite anzeigen"), small);
    T2 = addButton(Toolbar, "T2", 1, QStringLiteral("zurück"), QStringLiteral("zurückblättern"),
                   small);
    T3 = addButton(Toolbar, "T3", 2, QStringLiteral("weiter"), QStringLiteral("nächste Seite"),
                   small);
    T4 = addButton(Toolbar, "T4", 3, QStringLiteral("Ende"),
                   QStringLiteral("Letzte Seite anzeigen"), small);
    // A tool button added with addWidget does not follow the button style of its bar, so the style
    // is set on each button too.
    for (QToolButton *b : {T1, T2, T3, T4})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    ToolBar1 = makeBar("ToolBar1", 689);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QSize wide(86, 28);
    // The names do not follow the screen order: T7 (smaller, picture 5) stands before T5 (larger,
    // picture 4), and T11 before T10.
    T7 = addButton(ToolBar1, "T7", 5, QStringLiteral("Verkleinern"),
                   QStringLiteral("Ansicht verkleinern (- 10 %)"), wide);
    T5 = addButton(ToolBar1, "T5", 4, QStringLiteral("Vergrößern"),
                   QStringLiteral("Anzeige vergrößern (+ 10 %)"), wide);
    T6 = addButton(ToolBar1, "T6", 6, QStringLiteral("Ansicht"), QStringLiteral("Ansicht ändern"),
                   wide);
    auto *gap = new QWidget(ToolBar1);
    gap->setFixedWidth(8);
    ToolBar1->addWidget(gap);
    T8 = addButton(ToolBar1, "T8", 7, QStringLiteral("Druck"), QStringLiteral("Bericht ausdrucken"),
                   wide);
    T11 = addButton(ToolBar1, "T11", 9, QStringLiteral("Hilfe"), QStringLiteral("Hilfe aufrufen"),
                    wide);
    T10 = addButton(ToolBar1, "T10", 8, QStringLiteral("Schließen"),
                    QStringLiteral("Bericht Schließen"), wide);
    for (QToolButton *b : {T7, T5, T6, T8, T11, T10})
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Ansichtmenu = new QMenu(this);
    Ansichtmenu->setObjectName(QStringLiteral("Ansichtmenu"));
    GesamteSeite1 = Ansichtmenu->addAction(QStringLiteral("&Gesamte Seite"));
    GesamteSeite1->setObjectName(QStringLiteral("GesamteSeite1"));
    BreitederSeite1 = Ansichtmenu->addAction(QStringLiteral("&Seitenbreite"));
    BreitederSeite1->setObjectName(QStringLiteral("BreitederSeite1"));
    Ansichtmenu->addSeparator();
    N111 = Ansichtmenu->addAction(QStringLiteral("Kein Zoom (100 %)"));
    N111->setObjectName(QStringLiteral("N111"));
    T6->setMenu(Ansichtmenu);
    T6->setPopupMode(QToolButton::MenuButtonPopup);
    T6->setFixedSize(wide.width() + 12, wide.height()); // room for the drop-down arrow

    // The clicked signal carries a checked flag that the handlers do not take; the inner lambda
    // has no parameters, so Qt drops it.
    const auto onClick = [this](QToolButton *button, void (TPrevForm::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    onClick(T1, &TPrevForm::firstClick);
    onClick(T2, &TPrevForm::prevClick);
    onClick(T3, &TPrevForm::nextClick);
    onClick(T4, &TPrevForm::lastClick);
    onClick(T7, &TPrevForm::T7Click);
    onClick(T5, &TPrevForm::T5Click);
    onClick(T8, &TPrevForm::DruckenClick);
    onClick(T11, &TPrevForm::T11Click);
    onClick(T10, &TPrevForm::SchliessenClick);
    connect(GesamteSeite1, &QAction::triggered, this,
            guardedHandler(this, &TPrevForm::GesamteSeite1Click));
    connect(BreitederSeite1, &QAction::triggered, this,
            guardedHandler(this, &TPrevForm::BreitederSeite1Click));
    connect(N111, &QAction::triggered, this, guardedHandler(this, &TPrevForm::N111Click));

    bands->addWidget(Toolbar);
    bands->addWidget(ToolBar1, 1);
}

// Places the children at fixed pixel positions: page label from 0, zoom field from 60, percent
// sign from 107, status text from 135. Only the progress bar and the width of the status text
// follow the panel, through placeProgressBar.
void TPrevForm::createStatusPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setFixedHeight(25);

    Seite = new QLabel(QStringLiteral("Seite"), Panel1);
    Seite->setObjectName(QStringLiteral("Seite"));
    Seite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Seite->setToolTip(QStringLiteral("Seite / Gesamt"));
    Seite->setGeometry(0, 2, 49, 21);
    bevel(Panel1, 55);

    zoom = new pricelist::ZoomEdit(Panel1);
    zoom->setObjectName(QStringLiteral("zoom"));
    zoom->setToolTip(QStringLiteral("Zoomfaktor einstellen"));
    // No label names the field ("% " only follows it): a screen reader names it by its hint.
    zoom->setAccessibleName(zoom->toolTip());
    zoom->setGeometry(60, 2, 45, 22);
    connect(zoom, &pricelist::ZoomEdit::changed, this,
            [this] { platform::guarded([&] { ZoomChange(); }); });

    Label1 = new QLabel(QStringLiteral("% "), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont labelFont = platform::formFont();
    labelFont.setPointSize(10);
    Label1->setFont(labelFont);
    Label1->setGeometry(107, 5, 16, 16);
    bevel(Panel1, 125);

    status = new QLabel(QStringLiteral("Status"), Panel1);
    status->setObjectName(QStringLiteral("status"));
    status->move(135, 5);

    Progressbar = new QProgressBar(Panel1);
    Progressbar->setObjectName(QStringLiteral("Progressbar"));
    Progressbar->setRange(0, 100);
    Progressbar->setValue(0);
    Progressbar->setTextVisible(false);
    placeProgressBar();
}

// Keeps the progress bar at the right edge and gives the status text the room between x = 135 and
// a gap of 4 before the bar. With a panel 836 wide and a frame of 1, right is 835, the bar starts
// at 685 and the text is 546 wide, ending at 681. On a panel too narrow for both, the text width
// stops at 0 instead of going negative.
void TPrevForm::placeProgressBar()
{
    const int right = Panel1->width() - Panel1->frameWidth();
    Progressbar->setGeometry(right - 150, 2, 150, 21);
    status->resize(std::max(0, right - 150 - 4 - 135), 16);
}

// May be null, so callers test the result before they use it. It is asked for on every call and
// not kept, so a store replaced in the preview is picked up.
report::PageStore *TPrevForm::store() const
{
    return Preview->pageStore();
}

// The relative path is appended directly, so programFolder() has to end with a separator.
QString TPrevForm::helpFile()
{
    return platform::programFolder() + QStringLiteral("hilfe/report.html");
}

void TPrevForm::ShowStatus(const QString &text)
{
    status->setText(text);
}

// On page 2 with 5 pages finished the label reads 2 / 5. The second number can grow while the
// report is being generated. Without a store or a finished page the label keeps its previous text.
void TPrevForm::ShowPageCount()
{
    const report::PageStore *s = store();
    if (!s || s->pagesFinished() == 0)
        return;
    Seite->setText(QStringLiteral("%1 / %2").arg(Preview->pageNumber()).arg(s->pagesFinished()));
}

// The count sent with the signal is ignored; ShowPageCount reads the number from the store, as it
// does after the page buttons.
void TPrevForm::PreviewPageAvailable(int)
{
    ShowPageCount();
}

void TPrevForm::PreviewProgressUpdate(int progress)
{
    Progressbar->setValue(progress);
    // Only the exact value 100 counts as finished. The title is taken from the store at this
    // point, so until then the window keeps its initial one.
    if (progress == 100) {
        Progressbar->hide();
        if (store())
            setWindowTitle(store()->title());
    }
}

void TPrevForm::firstClick()
{
    if (!store())
        return;
    Preview->setPageNumber(1);
    // No signal for a page change is connected to the label, so every page handler must refresh it
    // itself.
    ShowPageCount();
}

void TPrevForm::prevClick()
{
    if (!store())
        return;
    if (Preview->pageNumber() > 0)
        Preview->setPageNumber(Preview->pageNumber() - 1);
    ShowPageCount();
}

void TPrevForm::nextClick()
{
    if (!store())
        return;
    // The limit is the pages begun, not the pages finished: with 5 finished and a sixth begun,
    // page 5 can still advance to 6.
    if (Preview->pageNumber() < store()->pagesBegun())
        Preview->setPageNumber(Preview->pageNumber() + 1);
    ShowPageCount();
}

void TPrevForm::lastClick()
{
    if (!store())
        return;
    // Goes by finished pages, unlike nextClick, so during generation this is the last complete
    // page so far and later ones may follow.
    Preview->setPageNumber(store()->pagesFinished());
    ShowPageCount();
}

// Call this after changing the preview. It reads back the zoom the preview now holds, which
// matters for zoomToFit and zoomToWidth, where the preview works out the value itself.
void TPrevForm::writeZoom()
{
    zoom->setValue(Preview->zoom());
}

// Steps by percentage points, not by a factor: 100 becomes 90, and 50 becomes 40. No limit is
// checked here.
void TPrevForm::T7Click()
{
    Preview->setZoom(Preview->zoom() - 10);
    writeZoom();
}

void TPrevForm::T5Click()
{
    Preview->setZoom(Preview->zoom() + 10);
    writeZoom();
}

void TPrevForm::GesamteSeite1Click()
{
    Preview->zoomToFit();
    writeZoom();
}

void TPrevForm::BreitederSeite1Click()
{
    Preview->zoomToWidth();
    writeZoom();
}

void TPrevForm::N111Click()
{
    Preview->setZoom(100);
    writeZoom();
}

// Replaces a field value of 0 with 5 before it reaches the preview. The field is read again
// afterwards, so the preview receives the replaced value.
void TPrevForm::ZoomChange()
{
    if (zoom->fieldValue() == 0)
        zoom->setValue(5);
    Preview->setZoom(zoom->fieldValue());
}

void TPrevForm::DruckenClick()
{
    report::PageStore *s = store();
    if (!s)
        return;
    // A false result ends the command without a message.
    if (!s->printSetup(this))
        return;
    // Checked after the setup, so that the test applies to the printer in force once the dialog
    // has ended.
    if (!report::printerUsable(s->printer())) {
        platform::MessageDlg(
            QStringLiteral("Der Bericht wurde nicht gedruckt: es ist kein Drucker verfügbar."),
            platform::MsgKind::Error, platform::MsgButton::Ok);
        return;
    }
    s->print(this);
}

void TPrevForm::T11Click()
{
    const QString file = helpFile();
    // Tested before opening, so that a missing file and a failed opening give different messages.
    if (!QFileInfo(file).isFile()) {
        platform::MessageDlg(QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.")
                                 .arg(QDir::toNativeSeparators(file)),
                             platform::MsgKind::Information, platform::MsgButton::Ok);
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    // The fragment selects the topic: with a HelpContext of 2000 the address ends in
    // report.html#2000, so the page needs an anchor of that name.
    url.setFragment(QString::number(HelpContext));
    if (!platform::openDocument(url.toString()))
        platform::MessageDlg(QStringLiteral("Die Hilfedatei %1 konnte nicht geöffnet werden.")
                                 .arg(QDir::toNativeSeparators(file)),
                             platform::MsgKind::Information, platform::MsgButton::Ok);
}

// With WA_DeleteOnClose Qt frees the window through deleteLater, so this handler and the button's
// signal can still finish after close().
void TPrevForm::SchliessenClick()
{
    close();
}

void TPrevForm::Schlieen1Click()
{
    close();
}

// Affects only the page buttons T1 to T4; the buttons of ToolBar1 keep their text beside the
// picture.
void TPrevForm::Symbolunterschriften1Click()
{
    // The action has reversed its tick itself when it was triggered.
    const bool captions = Symbolunterschriften1->isChecked();
    const Qt::ToolButtonStyle style =
        captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    Toolbar->setToolButtonStyle(style);
    for (QToolButton *b : {T1, T2, T3, T4}) {
        b->setToolButtonStyle(style);
        // The bar's button height becomes 20; a caption under the picture still gets its room.
        b->setMinimumSize(30, ToolbarButtonHeightWithCaptions);
        b->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The size hint depends on the style, so the style must be set first. A hint of 26 x 40
        // gives 30 x 40.
        b->resize(b->sizeHint().expandedTo(QSize(30, ToolbarButtonHeightWithCaptions)));
    }
}

// Watches the widgets registered in the constructor. Apart from the menu of T6, events go on to
// their widget after being looked at.
bool TPrevForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove: {
        const auto it = m_statusTexts.constFind(watched);
        // A watched widget without an entry, such as Panel1, leaves the status text unchanged.
        if (it != m_statusTexts.constEnd())
            ShowStatus(*it);
        break;
    }
    case QEvent::ContextMenu:
        if (watched == T6) {
            Ansichtmenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            // Consumes the event; otherwise it could travel on to the tool bar, which would open
            // Kontextmenu as well.
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == Panel1)
            placeProgressBar();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
