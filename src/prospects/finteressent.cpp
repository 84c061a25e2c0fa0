#include "prospects/finteressent.h"

#include "app/fmain.h"
#include "app/kalvorini.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/schema.h"
#include "dispatch/dispatchrun.h"
#include "dispatch/fversand.h"
#include "dispatch/markers.h"
#include "platform/core/programfolder.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbcombobox.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dblookupcombobox.h"
#include "platform/dbwidgets/dbnavigator.h"
#include "platform/dbwidgets/dbtext.h"
#include "platform/dbwidgets/fieldlink.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/shell/fonts.h"
#include "platform/shell/panelcache.h"
#include "platform/text/ansitext.h"
#include "pricelist/fanzeigenpreise.h"
#include "prospects/entrychain.h"
#include "prospects/newoffer.h"
#include "prospects/pricepick.h"
#include "prospects/recordrules.h"
#include "ui_finteressent.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

using platform::dbwidgets::GridColumn;

namespace prospects {

namespace {

constexpr int kKalvorGroup = 1;

// Swallows the tool tips of the widgets it watches: the alphabet tabs and what lies on them
// keep their hints but do not show them.
class HintSilencer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::ToolTip; }
};

void silenceHints(QWidget *root, const QWidget *except, QObject *silencer)
{
    root->installEventFilter(silencer);
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w != except && !except->isAncestorOf(w))
            w->installEventFilter(silencer);
}

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption,
                        const QString &hint, QStyle::StandardPixmap picture)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(bar->style()->standardIcon(picture));
    button->setToolButtonStyle(bar->toolButtonStyle());
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    return button;
}

platform::dbwidgets::DBText *recordText(QWidget *parent, const char *field, int x, int width,
                                        bool emphasised)
{
    auto *text = new platform::dbwidgets::DBText(parent);
    text->setObjectName(QLatin1String(field));
    text->setDataField(QLatin1String(field));
    text->setGeometry(x, 43, width, 13);
    if (emphasised) {
        QFont bold = text->font();
        bold.setBold(true);
        text->setFont(bold);
        // Through the palette, not a style sheet: a style sheet would put the label under
        // Qt's style-sheet style, which matches its rules anew on every repaint.
        QPalette navy = text->palette();
        navy.setColor(QPalette::WindowText, QColor(Qt::darkBlue));
        text->setPalette(navy);
    }
    return text;
}

QLabel *plainLabel(QWidget *parent, const char *name, const QString &caption, int x, int y)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

TFInteressent::TFInteressent(data::TData &data, data::TDataF &dataF, QWidget *parent)
    : app::DocumentWindow(parent), m_ui(std::make_unique<Ui::TabSheet4>())
{
    setObjectName(QStringLiteral("FInteressent"));
    setWindowTitle(QStringLiteral("Interessenten"));
    setFont(platform::formFont());

    createData(data, dataF);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createHeader());
    layout->addWidget(createPages(), 1);
    createMenu();

    // Every data-aware control of the window shows the prospect table.
    platform::dbwidgets::setDataSource(this, Adresse);
    // The overview is not on show at start (see followOverviewPage).
    DBGrid1->setDataSource(nullptr);
    rubrikbox->setListSource(Rubrik);
    vermittlerbox->setListSource(SQLVermittler);
    m_entryChain = new EntryChain(this, prospectEntryChain());
    m_entryChain->addDigitsOnly(QStringLiteral("EdFax"));
    m_entryChain->addDigitsOnly(QStringLiteral("edfon"));
    // Backspace, Enter and digits; Enter itself moves on through the chain.
    m_entryChain->addDigitsOnly(QStringLiteral("PListe"));
    wireRules();
    wireActions(dataF);
    wireKeys();

    platform::guarded([this] { FormCreate(); });
    // The list as start-up left it: the designed items when the type list could not be read.
    rules->setFirstType(typbox->count() > 0 ? typbox->itemText(0) : QString());
    EdName->setFocus();
}

TFInteressent::~TFInteressent()
{
    // The controls and the rules let go of the tables before the tables go.
    delete layout();
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete rules;
}

TFInteressent *TFInteressent::open(app::Tfmain &fmain, data::TData &data, data::TDataF &dataF)
{
    auto *window = new TFInteressent(data, dataF);
    fmain.addDocument(window);
    // The window lives for the whole run: its frame offers no close box.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowMinMaxButtonsHint);
        frame->showMaximized();
    }
    platform::guarded([window] { window->FormShow(); });
    return window;
}

void TFInteressent::createData(data::TData &data, data::TDataF &dataF)
{
    // The default order is the customer number, which the sort menu and the search label name
    // from the start.
    Adresse = new platform::db::Table(dataF.Faxdb, data::schema::faxAdresse().name, this);
    Adresse->setObjectName(QStringLiteral("Adresse"));
    Adresse->setIndexFieldNames(QStringLiteral("KDNr"));
    Adresse1 = new data::DataSource(Adresse, this);
    Adresse1->setObjectName(QStringLiteral("Adresse1"));

    SQLVermittler = new platform::db::Query(this);
    SQLVermittler->setObjectName(QStringLiteral("SQLVermittler"));
    data::schema::prepareAgents(*SQLVermittler, data.Datenbank);
    Rubrik = new platform::db::Table(data.Datenbank, data::schema::rubriken().name, this);
    Rubrik->setObjectName(QStringLiteral("Rubrik"));
    Gruppen = new platform::db::Query(this);
    Gruppen->setObjectName(QStringLiteral("Gruppen"));
    data::schema::prepareGroups(*Gruppen, dataF.Faxdb);
    data::schema::addGruppenName(*Adresse, Gruppen);
    insquery = new platform::db::Query(this);
    insquery->setObjectName(QStringLiteral("insquery"));
    insquery->setDatabase(dataF.Faxdb);

    rules = new RecordRules(*Adresse, *dataF.Faxdb, this);
}

QFrame *TFInteressent::createHeader()
{
    auto *panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(59);

    auto *toolBar1 = new QToolBar(panel1);
    toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    toolBar1->setMovable(false);
    toolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Small pictures, as the old bar had: the caption under them fits the 38 pixels.
    toolBar1->setIconSize(QSize(16, 16));
    toolBar1->setCursor(Qt::PointingHandCursor);
    toolBar1->setGeometry(0, 0, 600, 43);

    Sortmenu1 = new QMenu(this);
    Sortmenu1->setObjectName(QStringLiteral("Sortmenu1"));
    auto *order = new QActionGroup(Sortmenu1);
    Nachname1 = Sortmenu1->addAction(QStringLiteral("Nachname"));
    Nachname1->setObjectName(QStringLiteral("Nachname1"));
    kdnr = Sortmenu1->addAction(QStringLiteral("Kd-Nr"));
    kdnr->setObjectName(QStringLiteral("kdnr"));
    for (QAction *item : {Nachname1, kdnr}) {
        item->setCheckable(true);
        order->addAction(item);
    }
    kdnr->setChecked(true);
    m_order = kdnr;
    connect(Nachname1, &QAction::triggered, this,
            [this] { platform::guarded([this] { Nachname1Click(); }); });
    connect(kdnr, &QAction::triggered, this,
            [this] { platform::guarded([this] { kdnrClick(); }); });

    Sortbutton = toolButton(toolBar1, "Sortbutton", QStringLiteral("Sortierung"),
                            QStringLiteral("Sortierung ändern (F9)"), QStyle::SP_ArrowDown);
    Sortbutton->setMenu(Sortmenu1);
    Sortbutton->setPopupMode(QToolButton::MenuButtonPopup);
    // 55 wide for the caption, and the drop-down arrow beside it.
    Sortbutton->setFixedSize(
        55 + Sortbutton->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, Sortbutton),
        38);
    connect(Sortbutton, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { SortbuttonClick(); }); });
    toolBar1->addSeparator();

    auto *navigatorPanel = new QFrame(toolBar1);
    navigatorPanel->setObjectName(QStringLiteral("NavigatorPanel"));
    navigatorPanel->setFixedSize(84, 38);
    DBNavigator2 = new platform::dbwidgets::DBNavigator(navigatorPanel);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setVisibleButtons(platform::dbwidgets::DBNavigator::MoveButtons);
    DBNavigator2->setGeometry(2, 6, 80, 26);
    toolBar1->addWidget(navigatorPanel);
    toolBar1->addSeparator();

    auto *searchPanel = new QFrame(toolBar1);
    searchPanel->setObjectName(QStringLiteral("SearchPanel"));
    searchPanel->setFixedSize(164, 38);
    lsuche = plainLabel(searchPanel, "lsuche", QStringLiteral("KD-Nr?"), 4, 12);
    suchename = new QLineEdit(searchPanel);
    suchename->setObjectName(QStringLiteral("suchename"));
    suchename->setGeometry(56, 8, 102, 21);
    suchename->setToolTip(QStringLiteral("Suchbegriff (je nach Sortierung) eingeben"));
    lsuche->setBuddy(suchename);
    connect(suchename, &QLineEdit::textChanged, this, [this](const QString &text) {
        platform::guarded([this, &text] { suchenameChange(text); });
    });
    toolBar1->addWidget(searchPanel);

    plainLabel(panel1, "lKDNr", QStringLiteral("KD-Nr"), 8, 43);
    recordText(panel1, "KDNr", 42, 50, true);
    recordText(panel1, "Name", 96, 226, true);
    plainLabel(panel1, "langelegt", QStringLiteral("angelegt:"), 330, 43);
    recordText(panel1, "angelegt", 378, 110, true);
    recordText(panel1, "Bearbeiter", 494, 60, false);
    return panel1;
}

QWidget *TFInteressent::createPages()
{
    auto *area = new QFrame(this);
    area->setObjectName(QStringLiteral("ControlArea"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);

    Control = new QTabBar(area);
    Control->setObjectName(QStringLiteral("Control"));
    Control->setToolTip(QStringLiteral(
        "Kunde nach Anfangsbuchstabe des Namens finden - Sortierung ändert sich nach Name"));
    Control->setExpanding(false);
    Control->setUsesScrollButtons(true);
    // Narrow letter tabs, so that all 26 fit beside each other; the one chosen stands out, the
    // one under the mouse lights up.
    Control->setStyleSheet(QStringLiteral(
        "QTabBar::tab { width: 17px; padding: 3px 0px; border: 1px solid palette(mid);"
        " border-bottom: none; margin-right: -1px; background: palette(button); }"
        "QTabBar::tab:hover { background: palette(light); }"
        "QTabBar::tab:selected { background: palette(base); font-weight: bold; }"));
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        Control->addTab(QString(QChar(letter)));
    Control->setCurrentIndex(0);
    connect(Control, &QTabBar::currentChanged, this,
            [this](int index) { platform::guarded([this, index] { ControlChange(index); }); });
    areaLayout->addWidget(Control);

    control1 = new QTabWidget(area);
    control1->setObjectName(QStringLiteral("control1"));
    control1->setTabPosition(QTabWidget::South);

    TabSheet4 = new QWidget;
    m_ui->setupUi(TabSheet4);
    ToolBar2 = m_ui->ToolBar2;
    EdName = m_ui->EdName;
    EdAnrede = m_ui->EdAnrede;
    Anrede2 = m_ui->Anrede2;
    EdFax = m_ui->EdFax;
    EdMail = m_ui->EdMail;
    typbox = m_ui->typbox;
    typhelp = m_ui->typhelp;
    PListe = m_ui->PListe;
    SpeedButton1 = m_ui->SpeedButton1;
    vermittlerbox = m_ui->vermittlerbox;
    rubrikbox = m_ui->rubrikbox;
    Gruppenbox = m_ui->Gruppenbox;
    laufzeitbox = m_ui->laufzeitbox;
    Laufzeit2box = m_ui->Laufzeit2box;
    edpreis = m_ui->edpreis;
    edpreis2 = m_ui->edpreis2;
    edfolge = m_ui->edfolge;
    edgroesse = m_ui->edgroesse;
    DBText3 = m_ui->DBText3;
    VArt = m_ui->VArt;
    sid = m_ui->sid;
    r0 = m_ui->r0;
    r1 = m_ui->r1;
    r2 = m_ui->r2;
    r3 = m_ui->r3;
    // Fields that share a label, and the marker text, are named by the field they show.
    EdName->setAccessibleName(QStringLiteral("Name"));
    EdAnrede->setAccessibleName(QStringLiteral("Anrede"));
    m_ui->edOrt->setAccessibleName(QStringLiteral("Ort"));
    VArt->setAccessibleName(QStringLiteral("Versandart"));
    for (QToolButton *button : {r0, r1, r2, r3})
        dispatch::paintMarkerButton(button);
    // Inside "Angebotsdaten" Qt would name the marker group after it.
    m_ui->GroupBox1->setAccessibleName(m_ui->GroupBox1->title());
    // Nothing is chosen at start: the first choice, whichever item, writes the salutation.
    Anrede2->setCurrentIndex(-1);
    connect(sid, &QLineEdit::textChanged, this,
            [this] { platform::guarded([this] { sidChange(); }); });
    // The six lines were laid out for the old narrow font: a thin margin keeps them whole.
    m_ui->Memo1->document()->setDocumentMargin(1);
    // A note, not an entry field: in the colour of the window around it.
    QPalette note = m_ui->Memo1->palette();
    note.setColor(QPalette::Base, note.color(QPalette::Window));
    m_ui->Memo1->setPalette(note);
    createOfferToolBar();
    control1->addTab(TabSheet4, QStringLiteral("Angebot"));
    // A field that shows the next record repaints the page under it, not the pane and the
    // window beneath the page too.
    platform::paintPageAsPane(control1, TabSheet4);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *overview = new QVBoxLayout(TabSheet2);
    overview->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new platform::dbwidgets::DBGrid(TabSheet2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("Mit Doppelklick auf Detailseite wechseln"));
    DBGrid1->setColumns({
        GridColumn{QStringLiteral("KDNr"), {}, 43, {}},
        GridColumn{QStringLiteral("Name"), {}, 120, {}},
        GridColumn{QStringLiteral("Vorname"), {}, 120, {}},
        GridColumn{QStringLiteral("Telefon"), {}, 120, {}},
        GridColumn{QStringLiteral("Telefax"), {}, 120, {}},
        GridColumn{QStringLiteral("email"), {}, -1, {}},
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { platform::guarded([this] { DBGrid1DblClick(); }); });
    overview->addWidget(DBGrid1);
    control1->addTab(TabSheet2, QStringLiteral("Übersicht"));
    control1->setCurrentWidget(TabSheet4);
    connect(control1, &QTabWidget::currentChanged, this, [this] {
        if (!m_showingDetail)
            platform::guarded([this] { control1Change(); });
        // Taking the rows reads the table, which may fail like any read.
        platform::guarded([this] { followOverviewPage(); });
    });
    areaLayout->addWidget(control1, 1);

    silenceHints(area, ToolBar2, new HintSilencer(this));
    return area;
}

void TFInteressent::createOfferToolBar()
{
    ToolBar2->setMovable(false);
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButton6 = toolButton(ToolBar2, "ToolButton6", QStringLiteral("&Anlegen"),
                             QStringLiteral("Legt einen neuen Kunden an..."), QStyle::SP_FileIcon);
    save =
        toolButton(ToolBar2, "save", QStringLiteral("&Speichern "),
                   QStringLiteral("Speichert den aktuellen Kunden"), QStyle::SP_DialogSaveButton);
    save->setEnabled(false);
    ToolBar2->addSeparator();
    ToolButton9 =
        toolButton(ToolBar2, "ToolButton9", QStringLiteral("Abbruch"),
                   QStringLiteral("Bricht die Eingabe ab!"), QStyle::SP_DialogCancelButton);
    ToolButton7 = toolButton(ToolBar2, "ToolButton7", QStringLiteral("Löschen"),
                             QStringLiteral("Löscht den Kunden!"), QStyle::SP_TrashIcon);
    // The two stay on the bar with their handlers, but nothing shows them.
    for (QAction *action : ToolBar2->actions())
        if (ToolBar2->widgetForAction(action) == ToolButton9 ||
            ToolBar2->widgetForAction(action) == ToolButton7)
            action->setVisible(false);
    ToolBar2->addSeparator();
    ToolButton10 =
        toolButton(ToolBar2, "ToolButton10", QStringLiteral("Angebot"),
                   QStringLiteral("Erstellt das Kalvor"), QStyle::SP_FileDialogDetailedView);
    for (QToolButton *button : {ToolButton6, save, ToolButton9, ToolButton7, ToolButton10})
        button->setFixedWidth(84);
}

void TFInteressent::createMenu()
{
    Kalvor1 = new QMenu(QStringLiteral("&Kalvor"), this);
    Kalvor1->setObjectName(QStringLiteral("Kalvor1"));
    setGroupIndex(Kalvor1, kKalvorGroup);
    Word1 = Kalvor1->addAction(QStringLiteral("&Angebot in Word versenden"));
    Word1->setObjectName(QStringLiteral("Word1"));
    Kalvor1->addSeparator();
    AlleMarkerlschen1 = Kalvor1->addAction(QStringLiteral("Alle &Marker löschen"));
    AlleMarkerlschen1->setObjectName(QStringLiteral("AlleMarkerlschen1"));
}

void TFInteressent::wireRules()
{
    if (app::Tfmain *fmain = app::Tfmain::instance()) {
        rules->setNumberRule(fmain->numberCondition(), fmain->numberMinimum());
        rules->setUserCode(fmain->currentUser().shortCode);
    }
    // After a post the marker label first, then the save button goes off.
    connect(rules, &RecordRules::posted, this,
            [this] { platform::guarded([this] { sidChange(); }); });
    connect(rules, &RecordRules::editingChanged, save, &QWidget::setEnabled);
    connect(save, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { rules->postIfPending(); }); });
    connect(ToolButton9, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { rules->cancel(); }); });
    connect(ToolButton7, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { rules->deleteCurrent(); }); });
}

QList<QMenu *> TFInteressent::mergedMenus() const
{
    return {Kalvor1};
}

bool TFInteressent::closeQuery()
{
    // A question that fails keeps the window open, as a refusal does.
    bool mayClose = false;
    platform::guarded([&] { mayClose = rules->closeQuery(); });
    return mayClose;
}

void TFInteressent::closeEvent(QCloseEvent *event)
{
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFInteressent::FormCreate()
{
    SQLVermittler->open();
    Gruppen->open();
    Adresse->open();
    Rubrik->open();

    const QString path = platform::programFolder() + QStringLiteral("txt/typen.txt");
    bool ok = false;
    const QStringList types = platform::readAnsiLines(path, &ok);
    if (!ok)
        throw platform::Error(QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden.")
                                  .arg(QDir::toNativeSeparators(path)));
    typbox->clear();
    typbox->addItems(types);
    typbox->reload();

    typhelp->setText(app::readTypeHint());
}

void TFInteressent::FormShow()
{
    // A table that failed to open has been reported at start-up already.
    if (Adresse->isOpen())
        Adresse->last();
}

void TFInteressent::suchenameChange(const QString &text)
{
    if (Adresse->isOpen())
        Adresse->findNearest(text);
}

void TFInteressent::setOrder(QAction *item, const QString &field, const QString &label)
{
    try {
        Adresse->setIndexFieldNames(field);
        if (Adresse->isOpen())
            Adresse->first();
    } catch (...) {
        m_order->setChecked(true);
        throw;
    }
    m_order = item;
    item->setChecked(true);
    lsuche->setText(label);
}

void TFInteressent::Nachname1Click()
{
    setOrder(Nachname1, QStringLiteral("Name"), QStringLiteral("Name?"));
}

void TFInteressent::kdnrClick()
{
    setOrder(kdnr, QStringLiteral("KDNr"), QStringLiteral("KD-Nr?"));
}

void TFInteressent::SortbuttonClick()
{
    // Below the button, where the arrow opens it too, wherever the window stands.
    Sortmenu1->popup(Sortbutton->mapToGlobal(QPoint(0, Sortbutton->height())));
}

void TFInteressent::ControlChange(int index)
{
    if (index < 0)
        return;
    try {
        Nachname1Click();
        if (Adresse->isOpen())
            Adresse->findNearest(Control->tabText(index));
    } catch (...) {
        // The record did not change: the tab of the letter shown before stays chosen.
        const QSignalBlocker quiet(Control);
        Control->setCurrentIndex(m_letter);
        throw;
    }
    m_letter = index;
}

void TFInteressent::control1Change()
{
    rules->postIfPending();
}

void TFInteressent::followOverviewPage()
{
    // A grid over a million rows follows every insert and post row by row; while its page is
    // hidden it has nothing to show, so it holds no rows and takes them again when shown.
    if (control1->currentWidget() == TabSheet2) {
        if (DBGrid1->dataSource() != Adresse)
            DBGrid1->setDataSource(Adresse);
        return;
    }
    // Let go once the event that switched the page (a double click in the grid) is over.
    QTimer::singleShot(0, this, [this] {
        if (control1->currentWidget() != TabSheet2)
            platform::guarded([this] { DBGrid1->setDataSource(nullptr); });
    });
}

void TFInteressent::DBGrid1DblClick()
{
    // Showing the record is no page change of the user's: nothing is posted.
    m_showingDetail = true;
    control1->setCurrentWidget(TabSheet4);
    m_showingDetail = false;
    focusPage();
}

void TFInteressent::wireKeys()
{
    const auto shortcut = [this](QWidget *scope, const QKeySequence &keys,
                                 std::function<void()> handler) {
        auto *key = new QShortcut(keys, scope);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this,
                [handler = std::move(handler)] { platform::guarded(handler); });
        return key;
    };
    // The pages from anywhere in the window, as on the old platform.
    shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { switchPage(1); });
    shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { switchPage(1); });
    shortcut(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
             [this] { switchPage(-1); });
    shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { switchPage(-1); });
    shortcut(this, QKeySequence(Qt::Key_F6), [this] { cycleArea(true); });
    shortcut(this, QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { cycleArea(false); });
    shortcut(this, QKeySequence(Qt::Key_F9), [this] { SortbuttonClick(); });
    // Ctrl with the marker's value presses its button.
    QToolButton *const buttons[] = {r0, r1, r2, r3};
    for (int value = 0; value < 4; ++value)
        shortcut(TabSheet4, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + value)),
                 [button = buttons[value]] { button->click(); });
    // "&Anlegen" from the overview too, where its button is hidden: its offer page comes first.
    QShortcut *newOffer = shortcut(this, QKeySequence(Qt::ALT | Qt::Key_A), [this] {
        control1->setCurrentWidget(TabSheet4);
        focusPage();
        SpeedButton10Click();
    });
    newOffer->setEnabled(false);
    connect(control1, &QTabWidget::currentChanged, newOffer,
            [this, newOffer] { newOffer->setEnabled(control1->currentWidget() == TabSheet2); });
    // Tab leaves the overview for the window's other controls; Enter and Esc go to the record.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && TabSheet4->isAncestorOf(now))
            m_lastField = now;
    });
}

void TFInteressent::switchPage(int step)
{
    const int count = control1->count();
    control1->setCurrentIndex((control1->currentIndex() + step + count) % count);
    focusPage();
}

void TFInteressent::focusPage()
{
    if (control1->currentWidget() == TabSheet2)
        DBGrid1->setFocus(Qt::TabFocusReason);
    else if (m_lastField && m_lastField->isVisible() && m_lastField->isEnabled())
        m_lastField->setFocus(Qt::TabFocusReason);
    else
        EdName->setFocus(Qt::TabFocusReason);
}

void TFInteressent::cycleArea(bool forward)
{
    QWidget *focus = QApplication::focusWidget();
    int area = 0; // the page
    if (focus == suchename)
        area = 1;
    else if (focus == Control)
        area = 2;
    area = (area + (forward ? 1 : 2)) % 3;
    if (area == 0)
        focusPage();
    else if (area == 1)
        suchename->setFocus(Qt::TabFocusReason);
    else
        Control->setFocus(Qt::TabFocusReason);
}

bool TFInteressent::overviewKey(QKeyEvent *key)
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        // A changed row is cancelled by the grid first.
        if (Adresse->isPending())
            return false;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        platform::guarded([this] { DBGrid1DblClick(); });
        return true;
    default:
        return false;
    }
}

void TFInteressent::sidChange()
{
    markers->sidChange();
}

void TFInteressent::dispatchCleared()
{
    // The markers are in no order: the keys of a million rows need no second reading.
    Adresse->refreshValues({QStringLiteral("Versandart")});
    sidChange();
}

void TFInteressent::wireActions(data::TDataF &dataF)
{
    m_anzpreise = dataF.Anzpreise;
    newOffer = new NewOffer(*rules, *Adresse, *dataF.Faxdb, *insquery, this);
    connect(newOffer, &NewOffer::created, EdName, [this] { EdName->setFocus(); });
    connect(ToolButton6, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { SpeedButton10Click(); }); });

    markers = new dispatch::DispatchMarkers(*Adresse, VArt, this);
    markers->connectButtons(m_ui->GroupBox1);

    app::CurrentUser user;
    if (app::Tfmain *fmain = app::Tfmain::instance())
        user = fmain->currentUser();
    dispatchRun = new dispatch::DispatchRun(*dataF.Faxdb, *Adresse, user, this);
    connect(dispatchRun, &dispatch::DispatchRun::markersCleared, this,
            [this] { platform::guarded([this] { dispatchCleared(); }); });
    const auto runDispatch = [this] { platform::guarded([this] { Kalvor1Click(); }); };
    connect(ToolButton10, &QToolButton::clicked, this, runDispatch);
    connect(Word1, &QAction::triggered, this, runDispatch);
    connect(AlleMarkerlschen1, &QAction::triggered, this,
            [this] { platform::guarded([this] { AlleVersandmarkerlschen1Click(); }); });

    connect(Anrede2, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { platform::guarded([this, index] { Anrede2Change(index); }); });
    connect(PListe, &QLineEdit::textChanged, this, [this](const QString &text) {
        platform::guarded([this, &text] { PListeChange(text); });
    });
    connect(PListe, &QLineEdit::textEdited, this, [this] { m_priceNumberChosen = true; });
    PListe->installEventFilter(this);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { SpeedButton1Click(); }); });
}

void TFInteressent::SpeedButton10Click()
{
    newOffer->SpeedButton10Click();
}

void TFInteressent::Kalvor1Click()
{
    dispatch::Tfversand dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dispatchRun->RunDispatch(dialog.versandIndex() + 1, dialog.typText(), dialog.versandText());
}

void TFInteressent::AlleVersandmarkerlschen1Click()
{
    dispatchRun->ClearMarkers(0, QString(), QString());
}

void TFInteressent::Anrede2Change(int index)
{
    applySalutation(*Adresse, index);
}

void TFInteressent::PListeChange(const QString &text)
{
    if (text.size() == 2)
        vermittlerbox->setFocus(Qt::OtherFocusReason);
}

void TFInteressent::PListeExit()
{
    // The number stays in the field from record to record: only a number typed or picked in this
    // visit of the field is taken, so that walking through a stored offer changes nothing.
    if (!m_priceNumberChosen)
        return;
    m_priceNumberChosen = false;
    if (m_anzpreise)
        takePriceByNumber(PListe->text(), *m_anzpreise, *Adresse);
}

void TFInteressent::SpeedButton1Click()
{
    if (!m_anzpreise)
        return;
    QPointer<Tfanzeigenpreise> window = new Tfanzeigenpreise(m_anzpreise, this);
    const int result = window->exec();
    // The window frees itself when it closes.
    if (window)
        window->close();
    if (result != Tfanzeigenpreise::mrOk)
        return;
    // Picked while in the field: leaving it takes the entry again, as after typing.
    m_priceNumberChosen = PListe->hasFocus();
    PListe->setText(priceNumberText(m_anzpreise->field(QStringLiteral("Nr")).asFloat()));
    TakePriceEntry(*m_anzpreise, *Adresse);
}

bool TFInteressent::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the field for another control of the window takes the entry; a message box or
    // another window taking the focus for a while does not.
    if (watched == PListe && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            platform::guarded([this] { PListeExit(); });
    }
    if (watched == PListe && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_priceNumberChosen = false;
    }
    // F4 opens the price list, as it opens the lists of the window.
    if (watched == PListe && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4) {
        platform::guarded([this] { SpeedButton1Click(); });
        return true;
    }
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress)
        return overviewKey(static_cast<QKeyEvent *>(event));
    return app::DocumentWindow::eventFilter(watched, event);
}

} // namespace prospects
