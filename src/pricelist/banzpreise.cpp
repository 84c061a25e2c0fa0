/*
 * Builds the price list report in code and ties it to its rows and to a preview window. The
 * constructor gives the report its definition, a plain pointer to the data source owned here and
 * the preview callback, and opens the source last. berichtDefinition() lays out the bands, with
 * caption() and field() supplying what the column headings and the detail cells have in common.
 * The report has to end before the source it reads.
 */
#include "pricelist/banzpreise.h"

#include "platform/report/datasource.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "pricelist/prevform.h"

using report::Band;
using report::BandKind;
using report::Element;
using report::ElementKind;
using report::Placement;

namespace {

QFont arial(double points, bool bold = false)
{
    return report::reportFont(QStringLiteral("Arial"), points, bold);
}

Element caption(const char *name, const QString &text, double left)
{
    Element e;
    e.name = QLatin1String(name);
    e.kind = ElementKind::Label;
    e.text = text;
    e.left = left;
    e.height = 4.50;
    e.autoSize = true;
    e.alignment = Qt::AlignLeft;
    e.bottomLinePt = 1;
    return e;
}

Element field(const char *name, const char *fieldName, double left, double width,
              Qt::Alignment alignment, const QString &mask = {})
{
    Element e;
    e.name = QLatin1String(name);
    e.kind = ElementKind::Expression;
    // The column name goes in brackets as an expression: "Nr" becomes "[Nr]".
    e.text = QStringLiteral("[%1]").arg(QLatin1String(fieldName));
    e.left = left;
    e.width = width;
    e.height = 4.50;
    e.alignment = alignment;
    e.mask = mask;
    return e;
}

} // namespace

TBAnzpreise::TBAnzpreise(std::unique_ptr<report::DataSource> anzpreise, QWidget *owner)
    : QWidget(owner, Qt::Window), Bericht(new report::Report(this)),
      m_anzpreise(std::move(anzpreise))
{
    setObjectName(QStringLiteral("BAnzpreise"));
    setWindowTitle(QStringLiteral("BAnzpreise"));
    Bericht->setObjectName(QStringLiteral("Bericht"));
    Bericht->setDefinition(berichtDefinition());
    // Ownership stays with the member. The parameter is empty since the move, so the pointer has
    // to come from m_anzpreise.
    Bericht->setDataSource(m_anzpreise.get());
    // The callback holds this object's address, which stays valid because the destructor deletes
    // the report first.
    Bericht->setOnPreview([this](report::PageStore *store) { BerichtPreview(store); });
    FormCreate();
}

// Left to the QWidget base, the child Bericht would be deleted only after the member m_anzpreise.
// Deleting it here also removes it from the child list, so it is not deleted twice.
TBAnzpreise::~TBAnzpreise()
{
    // The report's run reads the table: end it before the table goes.
    delete Bericht;
}

void TBAnzpreise::FormCreate()
{
    // A null source is accepted: the report is still set up, and nothing is opened.
    if (m_anzpreise)
        m_anzpreise->open();
}

void TBAnzpreise::BerichtPreview(report::PageStore *store)
{
    // Made without a parent, so the preview window is not destroyed along with this object.
    auto *form = new TPrevForm(nullptr);
    form->preview()->setPageStore(store);
    form->show();
    form->raise();
    form->activateWindow();
}

// Static and free of data, so the layout can be had without a window or a table.
report::ReportDefinition TBAnzpreise::berichtDefinition()
{
    report::ReportDefinition d;
    d.name = QStringLiteral("Bericht");
    d.title = QStringLiteral("Preisliste");
    // A4 in millimetres; the side margins of 20 and 10 leave 180 across for the columns.
    d.paper = QSizeF(210, 297);
    d.orientation = QPageLayout::Portrait;
    d.margins = QMarginsF(20, 10, 10, 10);
    d.firstPageHeader = true;
    d.lastPageFooter = true;
    d.printIfEmpty = true;
    d.copies = 1;
    d.firstPage = 0;
    d.lastPage = 0;
    d.font = arial(10);

    Band title{QStringLiteral("TitleBand1"), BandKind::Title, 10.05, std::nullopt, {}};
    Element sysData;
    sysData.name = QStringLiteral("QRSysData1");
    sysData.kind = ElementKind::ReportTitle;
    sysData.width = 47.10;
    sysData.height = 8.73;
    sysData.autoSize = true;
    sysData.placement = Placement::CentreInBand;
    sysData.alignment = Qt::AlignHCenter;
    sysData.font = arial(20, true);
    title.elements = {sysData};

    Band header{
        QStringLiteral("ColumnHeaderBand1"), BandKind::ColumnHeader, 5.82, arial(9, true), {}};
    // A caption starts where its field in the detail band starts, except for the two prices. Their
    // figures are right-aligned, so "Preis" stands at 93.93 over a field that runs from 85.99 to
    // 85.99 + 18.52 = 104.51.
    header.elements = {
        caption("QRLabel1", QStringLiteral("Nr"), 0.26),
        caption("QRLabel2", QStringLiteral("Beschreibung"), 7.94),
        caption("QRLabel3", QStringLiteral("Größe"), 38.36),
        caption("QRLabel4", QStringLiteral("Laufzeit"), 63.50),
        caption("QRLabel5", QStringLiteral("Preis"), 93.93),
        caption("QRLabel7", QStringLiteral("Laufzeit 2"), 105.83),
        caption("QRLabel6", QStringLiteral("Preis 2"), 136.26),
        caption("QRLabel8", QStringLiteral("Folgemonat"), 149.49),
    };

    // Grouped thousands, at least one digit before the decimals and two after, so that 0.5 keeps
    // its leading zero.
    const QString money = QStringLiteral("#,##0.00");
    Band detail{QStringLiteral("DetailBand1"), BandKind::Detail, 5.03, std::nullopt, {}};
    // Left plus width stays short of the next left, for example 0.26 + 6.61 = 6.87 before 7.94.
    // Widening a column means moving those to its right, and their captions with them.
    detail.elements = {
        field("QRExpr2", "Nr", 0.26, 6.61, Qt::AlignRight),
        field("QRExpr3", "Beschreibung", 7.94, 28.84, Qt::AlignLeft),
        field("QRExpr4", "Groesse", 38.36, 24.08, Qt::AlignLeft),
        field("QRExpr5", "Laufzeit", 63.50, 21.17, Qt::AlignLeft),
        field("QRExpr6", "Preis", 85.99, 18.52, Qt::AlignRight, money),
        field("QRExpr7", "Laufzeit2", 105.83, 21.17, Qt::AlignLeft),
        field("QRExpr8", "Preis2", 128.32, 18.52, Qt::AlignRight, money),
        field("QRExpr10", "Folge", 149.49, 18.52, Qt::AlignRight, money),
    };

    Band footer{QStringLiteral("PageFooterBand1"), BandKind::PageFooter, 5.82, std::nullopt, {}};
    Element page;
    page.name = QStringLiteral("QRExpr1");
    page.kind = ElementKind::Expression;
    // No column of the table but a literal in single quotes joined to the page number.
    page.text = QStringLiteral("'Seite ' + PageNumber");
    page.width = 34.40;
    page.height = 4.50;
    page.autoSize = true;
    page.placement = Placement::RightOnBand;
    page.alignment = Qt::AlignRight;
    footer.elements = {page};

    d.bands = {title, header, detail, footer};
    return d;
}
