#pragma once

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <optional>

namespace report {

enum class BandKind
{
    Title,
    ColumnHeader,
    Detail,
    PageFooter
};

// Label: fixed text. Expression: terms joined by "+": 'literal', [Field], PageNumber.
// ReportTitle: the report's title.
enum class ElementKind
{
    Label,
    Expression,
    ReportTitle
};

// Where an element's box lies across its band: at its own left position, centred on the band,
// or with its right edge on the band's right edge (both latter follow the box's width).
enum class Placement
{
    Left,
    CentreInBand,
    RightOnBand
};

// Represents one printed element of a band, in millimetres from the band's top left corner.
// The purpose of this struct is to say what the report designer said: no layout state.
struct Element
{
    QString name;
    ElementKind kind = ElementKind::Label;
    QString text; // caption, or the expression
    double left = 0;
    double top = 0;
    double width = 0; // design width; an auto-sized element follows its text instead
    double height = 0;
    bool autoSize = false;
    Placement placement = Placement::Left;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString mask;              // number mask such as "#,##0.00"; empty: general number format
    std::optional<QFont> font; // none: the band's font, else the report's
    bool whiteBackground = true;
    double bottomLinePt = 0; // a black line of this thickness along the bottom edge of the box
};

// Represents one band of a report: its kind, height in millimetres, font and elements. The
// purpose of this struct is to say what the Generator repeats: once, on every page, or per row.
struct Band
{
    QString name;
    BandKind kind = BandKind::Detail;
    double height = 0; // mm
    std::optional<QFont> font;
    QList<Element> elements;
};

// Represents a banded report as its designer left it: paper, margins, options, font and bands.
// The purpose of this struct is to be laid out by the Generator into pages of placed items.
struct ReportDefinition
{
    QString name;
    QString title;
    QSizeF paper{210, 297}; // mm, as the page is read (portrait: width < height)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{20, 10, 10, 10}; // left, top, right, bottom in mm
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    bool printIfEmpty = true;
    int copies = 1;
    int firstPage = 0; // 0: no limit
    int lastPage = 0;
    QFont font;
    QList<Band> bands;

    double printableWidth() const { return paper.width() - margins.left() - margins.right(); }
    const Band *band(BandKind kind) const;
};

// A report font: family and size in points. Hinting is off so that widths scale with the page.
QFont reportFont(const QString &family, double pointSize, bool bold = false);

} // namespace report
