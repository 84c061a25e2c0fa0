/*
 * Shows the price table in a grid, lets a user with the right to do so switch editing on, and
 * prints the list. Grid and navigator work on the record set passed in, so moving or editing
 * through one concerns the other. Printing does not use that record set: printPriceList() makes
 * its own table object, hands it to a TBAnzpreise and drops both when it returns. OK, "Abbruch"
 * and reject() end in done(), after which the window deletes itself.
 */
#include "pricelist/fanzeigenpreise.h"

#include "app/rights.h"
#include "data/daten.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dbnavigator.h"
#include "platform/dbwidgets/fieldlink.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/report/pagestore.h"
#include "platform/report/printersetup.h"
#include "platform/report/report.h"
#include "platform/shell/fonts.h"
#include "platform/shell/windowframe.h"
#include "pricelist/banzpreise.h"
#include "pricelist/previewicons.h"
#include "pricelist/recordsetreportsource.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using platform::dbwidgets::GridColumn;

namespace {

constexpr int kRightEdit = 66;
constexpr int kRightPrint = 67;
constexpr int kPrinterPicture = 7; // the preview window's printer

// Nr is a floating-point number: whole numbers show without decimals.
QString numberText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // As the printed list shows it: no thousands grouping (1234, not 1.234).
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // 15 significant digits hide the binary rounding of a double, and 'g' drops trailing zeros:
    // 12.0 shows as "12", and 12.5 keeps its decimal.
    return locale.toString(value.toDouble(), 'g', 15);
}

QToolButton *flatButton(QWidget *parent, const char *name, const QRect &geometry,
                        const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    button->setToolTip(hint);
    return button;
}

} // namespace

// The record set is borrowed, not owned, and has to stay alive while the window is open. Besides
// feeding the grid it supplies the database for printing when there is no data module.
Tfanzeigenpreise::Tfanzeigenpreise(platform::db::RecordSet *anzpreise, QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      m_anzpreise(anzpreise)
{
    setObjectName(QStringLiteral("fanzeigenpreise"));
    setWindowTitle(QStringLiteral("Anzeigenpreise"));
    setFont(platform::formFont());
    platform::placeCentred(this, QSize(559, 376), platform::DesignedSize::Outer);
    // Every close destroys the window; the next opening starts read-only again.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(31);

    // The controls on this panel are placed by hand, outside any layout: the navigator ends at 3 +
    // 120 = 123 before the edit button at 130, which ends at 191 before the print button at 195. A
    // wider one means moving those after it.
    DBNavigator = new platform::dbwidgets::DBNavigator(panel1);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    DBNavigator->setGeometry(3, 2, 120, 18);
    DBNavigator->setVisibleButtons(platform::dbwidgets::DBNavigator::AllButtons);
    DBNavigator->setShowHints(true);
    DBNavigator->setDataSource(anzpreise);

    editbt = flatButton(panel1, "editbt", QRect(130, 2, 61, 18),
                        QStringLiteral("Bearbeitung ein/ausschalten"));
    editbt->setText(QStringLiteral("Bearbeiten"));
    editbt->setCheckable(true);
    connect(editbt, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { editbtClick(); }); });

    SpeedButton1 = flatButton(panel1, "SpeedButton1", QRect(195, 2, 23, 18),
                              QStringLiteral("Liste ausdrucken"));
    SpeedButton1->setIcon(pricelist::previewIcon(kPrinterPicture));
    SpeedButton1->setIconSize(QSize(16, 16));
    // A picture without caption: a screen reader names the button by its hint.
    SpeedButton1->setAccessibleName(SpeedButton1->toolTip());
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { SpeedButton1Click(); }); });

    tab = new platform::dbwidgets::DBGrid(this);
    tab->setObjectName(QStringLiteral("tab"));
    tab->horizontalHeader()->setFont(platform::formFont());
    const platform::dbwidgets::Formatter currency = platform::dbwidgets::currencyFormatter();
    // The grid has Folge right after Preis, while the printed list puts it last. The two layouts
    // are separate, so a new column has to be added in both.
    tab->setColumns({
        GridColumn{QStringLiteral("Nr"), {}, 24, numberText},
        GridColumn{QStringLiteral("Beschreibung"), {}, 100, {}},
        GridColumn{QStringLiteral("Groesse"), {}, 71, {}},
        GridColumn{QStringLiteral("Laufzeit"), {}, 55, {}},
        GridColumn{QStringLiteral("Preis"), {}, -1, currency},
        GridColumn{QStringLiteral("Folge"), {}, -1, currency},
        GridColumn{QStringLiteral("Laufzeit2"), {}, 60, {}},
        GridColumn{QStringLiteral("Preis2"), {}, -1, currency},
    });
    // Matches the edit button, which starts unchecked; editbtClick() keeps the two in step from
    // here on.
    tab->setReadOnly(true);
    tab->setDataSource(anzpreise);

    auto *panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(41);
    Button1 = new QPushButton(QStringLiteral("OK"), panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(310, 10, 75, 25);
    // Makes OK the button that Enter presses when the focused widget does not use the key itself.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    Button2 = new QPushButton(QStringLiteral("Abbruch"), panel2);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(395, 10, 75, 25);
    Button2->setAutoDefault(true); // Enter on a focused "Abbruch" cancels
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // The panels are fixed at 31 and 41 high, so the grid, alone in having a stretch factor, takes
    // up the height that resizing adds.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1);
    layout->addWidget(tab, 1);
    layout->addWidget(panel2);

    // The list is what the window is opened for: arrow keys move through it at once, and Enter
    // picks the row.
    tab->setFocus();
}

// QDialog brings Esc here, and its close handling does the same for the frame's button. With
// WA_DeleteOnClose set, done() also leads to the window's deletion, so it has to be created with
// new and its pointer not used after closing.
void Tfanzeigenpreise::reject()
{
    // Esc and the frame's close button are "Abbruch".
    done(mrCancel);
}

void Tfanzeigenpreise::editbtClick()
{
    // Qt has already toggled the button when clicked arrives, so a refusal has to release it
    // again. setChecked() emits no clicked signal and so does not lead back here.
    if (!app::checkRight(kRightEdit)) {
        editbt->setChecked(false);
        return;
    }
    tab->setReadOnly(!editbt->isChecked());
}

void Tfanzeigenpreise::SpeedButton1Click()
{
    // The right is checked here and not in printPriceList(), so another caller of that method has
    // to check it first.
    if (!app::checkRight(kRightPrint))
        return;
    printPriceList();
}

// Runs in a fixed order: setup, its outcome, the printer test, then the print.
void Tfanzeigenpreise::printPriceList()
{
    data::TData *module = data::TData::instance();
    // Without a data module the table opens on the database of the record set on show.
    platform::db::Database *database = module ? module->Datenbank : m_anzpreise->database();
    // A separate table object lets the report run through the rows without using the record set
    // behind the grid.
    auto table = std::make_unique<platform::db::Table>(database, QStringLiteral("Anzpreise"));
    // A local object, so each return below destroys the report together with the source it was
    // given.
    TBAnzpreise report(std::make_unique<RecordSetReportSource>(std::move(table)), this);
    report.Bericht->printerSetup(this);
    // The setup leaves its outcome in the tag: 0 goes on to print, any other value ends here
    // without a message.
    if (report.Bericht->tag() != 0)
        return;
    // Only a missing printer is named; a range beyond the list or a job the user cancelled in
    // the progress window prints nothing and needs no message.
    if (!report::printerUsable(report.Bericht->pageStore()->printer())) {
        // Tested only after the setup, so what counts is the printer the page store holds by then.
        platform::MessageDlg(
            QStringLiteral("Die Preisliste wurde nicht gedruckt: es ist kein Drucker "
                           "verfügbar."),
            platform::MsgKind::Error, platform::MsgButton::Ok);
        return;
    }
    report.Bericht->print(this);
}
