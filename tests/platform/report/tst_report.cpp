/*
 * Tests the report engine from number formatting and text fitting through page generation to the
 * print dialog, PDF output and the on-screen preview. One small A4 definition with round
 * measurements serves the layout tests, so page counts and positions can be worked out by hand.
 * SmallReport joins it to generated rows; prepare() builds the pages at once, preview() leaves
 * that to the event loop, and both fill the PageStore the tests inspect. The PDF tests read the
 * written file back and compare words and positions with the stored pages. Expected texts and
 * widths rest on the locale and font substitutes set in initTestCase.
 */
#include "platform/core/errors.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/report/datasource.h"
#include "platform/report/generator.h"
#include "platform/report/pagepainter.h"
#include "platform/report/pagestore.h"
#include "platform/report/preview.h"
#include "platform/report/printersetup.h"
#include "platform/report/report.h"
#include "platform/report/valueformat.h"
#include "platform/shell/fonts.h"
#include "testsupport/messageanswers.h"
#include "testsupport/pdfdialog.h"
#include "testsupport/pdfwords.h"
#include "testsupport/temphome.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;
using namespace Qt::StringLiterals;

namespace {

// A small report whose numbers are easy to follow: A4, 10 mm margins all round, 10 mm bands
// (title, captions, footer) and 20 mm details; the footer's place begins at 277 mm, so page 1
// (details from 30 mm) and later pages (from 20 mm) hold 12 rows each.
ReportDefinition smallReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("Klein");
    d.title = QStringLiteral("Liste");
    d.margins = QMarginsF(10, 10, 10, 10);
    d.font = reportFont(QStringLiteral("Arial"), 10);
    Element title;
    title.name = QStringLiteral("Titel");
    // This element carries no text of its own; the page shows the report's title here, "Liste".
    title.kind = ElementKind::ReportTitle;
    title.height = 8;
    title.autoSize = true;
    title.placement = Placement::CentreInBand;
    title.alignment = Qt::AlignHCenter;
    Element cap;
    cap.name = QStringLiteral("Kopf");
    cap.text = QStringLiteral("Name");
    cap.left = 5;
    cap.height = 5;
    cap.autoSize = true;
    cap.bottomLinePt = 1;
    Element name;
    name.name = QStringLiteral("Name");
    name.kind = ElementKind::Expression;
    name.text = QStringLiteral("[Name]");
    name.left = 5;
    name.width = 60;
    name.height = 5;
    Element amount;
    amount.name = QStringLiteral("Betrag");
    amount.kind = ElementKind::Expression;
    amount.text = QStringLiteral("[Betrag]");
    amount.left = 100;
    amount.width = 30;
    amount.height = 5;
    amount.alignment = Qt::AlignRight;
    amount.mask = QStringLiteral("#,##0.00");
    Element foot;
    foot.name = QStringLiteral("Fuss");
    foot.kind = ElementKind::Expression;
    // A quoted literal joined to the page number, which gives "Seite 1" on the first page.
    foot.text = QStringLiteral("'Seite ' + PageNumber");
    foot.height = 5;
    foot.autoSize = true;
    foot.placement = Placement::RightOnBand;
    foot.alignment = Qt::AlignRight;
    // Tests reach into this list by index, bands[2] for the details and bands[3] for the footer,
    // so the order must stay. The header band brings its own font; the bands with std::nullopt use
    // the report's.
    d.bands = {
        Band{QStringLiteral("Titel"), BandKind::Title, 10, std::nullopt, {title}},
        Band{QStringLiteral("Kopf"),
             BandKind::ColumnHeader,
             10,
             reportFont(QStringLiteral("Arial"), 9, true),
             {cap}},
        Band{QStringLiteral("Detail"), BandKind::Detail, 20, std::nullopt, {name, amount}},
        Band{QStringLiteral("Fuss"), BandKind::PageFooter, 10, std::nullopt, {foot}},
    };
    return d;
}

std::unique_ptr<MemoryDataSource> rows(int count)
{
    // The column names must match the fields in square brackets in smallReport().
    auto data = std::make_unique<MemoryDataSource>(
        QStringList{QStringLiteral("Name"), QStringLiteral("Betrag")});
    // Row i holds "Zeile i" and i * 1000.5, so row 1 prints as 1.000,50 and row 2 as 2.001,00. A
    // count of 0 gives a table with columns but no rows.
    for (int i = 1; i <= count; ++i)
        data->append({QStringLiteral("Zeile %1").arg(i), i * 1000.5});
    return data;
}

// The rows are made before the report that reads them and outlive it.
struct RowsFirst
{
    // Held in a base class on purpose of order: bases are built as listed and destroyed in
    // reverse, so the rows go after Report. As a member of SmallReport they would be destroyed
    // before it.
    std::unique_ptr<MemoryDataSource> data;
};

// The small report (or a variant of it) over `count` rows, ready to prepare, preview or print.
struct SmallReport : RowsFirst, Report
{
    explicit SmallReport(int count, const ReportDefinition &definition = smallReport())
        : RowsFirst{rows(count)}
    {
        setDefinition(definition);
        // Only a raw pointer is passed; the unique_ptr in RowsFirst stays the owner.
        setDataSource(data.get());
    }
};

QStringList textsOf(const Page &page, const QString &element)
{
    // Keeps the order in which the page returns the items; an element that is not on the page
    // gives an empty list.
    QStringList texts;
    for (const PlacedItem *item : page.texts(element))
        texts.append(item->text);
    return texts;
}

// Rows that fail when the reader moves past row `failAfter`: with an error, or refused (Abort).
class FailingRows : public MemoryDataSource
{
public:
    FailingRows(int count, int failAfter, bool refused)
        : MemoryDataSource({QStringLiteral("Name"), QStringLiteral("Betrag")}),
          m_failAfter(failAfter), m_refused(refused)
    {
        for (int i = 1; i <= count; ++i)
            append({QStringLiteral("Zeile %1").arg(i), i * 1.0});
    }
    void first() override
    {
        // Each pass over the rows counts its moves afresh, so the failure comes at the same row if
        // the reader starts again.
        m_moved = 0;
        MemoryDataSource::first();
    }
    void next() override
    {
        // Throws before moving, so the reader never gets past row failAfter. With 15, rows 1 to 15
        // can be read and the fifteenth next() fails. The test for equality makes this happen once
        // per pass.
        if (++m_moved == m_failAfter) {
            if (m_refused)
                throw platform::Abort();
            throw platform::Error(QStringLiteral("Die Zeile ist nicht mehr lesbar"));
        }
        MemoryDataSource::next();
    }

private:
    int m_failAfter;
    bool m_refused;
    int m_moved = 0;
};

using testsupport::PdfDialog;

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase before the others. A
// slot ending in _data fills the table for the slot of the same name without the ending, which
// then runs once per row.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void arialResolvesToMetricTwin();
    void formatNumber_data();
    void formatNumber();
    void displayText_data();
    void displayText();
    void fitText_data();
    void fitText();

    void pagesAndBands_data();
    void pagesAndBands();
    void elementBoxes();
    void emptyTableWithoutPrintIfEmptyHasNoPages();
    void lastPageFooterOff();
    void oversizedDetailStillEnds();
    void badExpressionIsReported_data();
    void badExpressionIsReported();

    void generationYieldsBetweenPages();
    void storeGoneStopsPreviewSafely();
    void failedPreviewPageEndsTheRun_data();
    void failedPreviewPageEndsTheRun();

    void printerSetupTakesOverChoices();
    void printerSetupCancelled();
    void realPrintDialogOffersAPdfFileButNoSelection();
    void suggestedPdfFile_data();
    void suggestedPdfFile();
    void withoutPrinterTheDialogPrintsIntoAPdfFile_data();
    void withoutPrinterTheDialogPrintsIntoAPdfFile();
    void printRangeAndCopies_data();
    void printRangeAndCopies();
    void printedPdfHoldsTextAtItsPlace();
    void printersOfDifferentResolutionsInOneRun();
    void noUsablePrinterPrintsNothing();

    void previewLimits();
    void previewFitsFirstPageToWidth();

private:
    // Shared by the tests that write PDF files, so file names in it must differ. The folder is
    // removed together with the test object.
    QTemporaryDir m_dir;
};

void TestReport::initTestCase()
{
    // Code that asks for the default locale then gets a decimal comma and points between
    // thousands, as the expected texts have them, whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform::installFontSubstitutes();
    QVERIFY(m_dir.isValid());
}

void TestReport::arialResolvesToMetricTwin()
{
    // The system's font configuration alone already maps Arial onto its twin...
    QFont::removeSubstitutions(QStringLiteral("Arial"));
    // QFontInfo reports the font that was matched, not the one asked for, so the family shows the
    // replacement.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Arial"), 10)).family(),
             QStringLiteral("Liberation Sans"));
    // ...and so does the program's own substitution, which does not depend on it.
    platform::installFontSubstitutes();
    // Substitutions are global to the process, so it matters that they are back by now: later
    // tests measure text in this font.
    const QFont arial = reportFont(QStringLiteral("Arial"), 10);
    QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(reportFont(QStringLiteral("Arial"), 20, true)).bold(), true);
    // Arial's advance widths (Helvetica's, in 1/1000 em) for "Preisliste" sum to 4056: at 10 pt
    // that is 40.56 pt. A font that is not metric-compatible misses this by millimetres.
    QVERIFY(qAbs(textWidthMm(QStringLiteral("Preisliste"), arial) - 40.56 * 25.4 / 72) < 0.05);
    // Bold: P 667 r 389 e 556 i 278 s 556 l 278 i 278 s 556 t 333 e 556 = 4447.
    QVERIFY(qAbs(textWidthMm(QStringLiteral("Preisliste"),
                             reportFont(QStringLiteral("Arial"), 10, true)) -
                 44.47 * 25.4 / 72) < 0.05);
}

void TestReport::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    // Masks use a comma for grouping and a point for decimals, while the German result swaps the
    // two: 1234.5 becomes 1.234,50.
    const QString money = QStringLiteral("#,##0.00");
    QTest::newRow("grouping and decimals") << 1234.5 << money << QStringLiteral("1.234,50");
    QTest::newRow("zero") << 0.0 << money << QStringLiteral("0,00");
    QTest::newRow("millions") << 1234567.891 << money << QStringLiteral("1.234.567,89");
    // The double nearest to 2.005 lies slightly below it (2.00499999...), so rounding the binary
    // value would give 2,00. The expected 2,01 asks for rounding the number as it is written in
    // decimal.
    QTest::newRow("rounds half up") << 2.005 << money << QStringLiteral("2,01");
    QTest::newRow("negative") << -1234.5 << money << QStringLiteral("-1.234,50");
    // Rounded to two places nothing is left of -0.001, and the minus sign has to go with it.
    QTest::newRow("no negative zero") << -0.001 << money << QStringLiteral("0,00");
    QTest::newRow("small") << 0.5 << money << QStringLiteral("0,50");
    QTest::newRow("general whole") << 7.0 << QString() << QStringLiteral("7");
    QTest::newRow("general fraction") << 7.25 << QString() << QStringLiteral("7,25");
    // Without a mask there is no grouping, and no exponent either: the usual six significant
    // digits would turn this value into 1e+06.
    QTest::newRow("general no grouping") << 1000000.0 << QString() << QStringLiteral("1000000");
    // Printed with 17 significant digits this would read 0,10000000000000001; the short form is
    // wanted.
    QTest::newRow("general needs no more decimals") << 0.1 << QString() << QStringLiteral("0,1");
    // A # after the point stands for a digit shown when it is needed. 2.5 keeps one decimal, and
    // 2.0 loses its decimals together with the comma.
    QTest::newRow("optional decimals kept")
        << 2.5 << QStringLiteral("0.##") << QStringLiteral("2,5");
    QTest::newRow("optional decimals dropped")
        << 2.0 << QStringLiteral("0.##") << QStringLiteral("2");
    QTest::newRow("mask without grouping")
        << 1234.5 << QStringLiteral("0.00") << QStringLiteral("1234,50");
}

void TestReport::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    // Qualified because the slot of the same name hides the function inside the class; displayText
    // and fitText below need the same.
    QCOMPARE(report::formatNumber(value, mask), text);
}

void TestReport::displayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    const QString money = QStringLiteral("#,##0.00");
    QTest::newRow("text as stored")
        << QVariant(QStringLiteral("1/4 Seite")) << QString() << QStringLiteral("1/4 Seite");
    // A QVariant made from a type alone is null but still knows that type. A null string shows
    // nothing, whereas a null number shows as 0, or as 0,00 under the money mask.
    QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << QString() << QString();
    QTest::newRow("null number counts as 0")
        << QVariant(QMetaType(QMetaType::Double)) << QString() << QStringLiteral("0");
    QTest::newRow("null price") << QVariant(QMetaType(QMetaType::Double)) << money
                                << QStringLiteral("0,00");
    // This null has no type that would mark it as a number; under a mask it must read as zero all
    // the same.
    QTest::newRow("untyped null under a mask") << QVariant() << money << QStringLiteral("0,00");
    QTest::newRow("integer") << QVariant(42) << QString() << QStringLiteral("42");
    QTest::newRow("price") << QVariant(1234.5) << money << QStringLiteral("1.234,50");
}

void TestReport::displayText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QCOMPARE(report::displayText(value, mask), text);
}

void TestReport::fitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("fitted");
    // Has to be the font that fitText() uses below, since the box widths are measured with it.
    const QFont font = reportFont(QStringLiteral("Arial"), 10);
    const QString text = QStringLiteral("Anzeige im Lokalteil mit Rahmen");
    // Just wide enough for the first three words, not for the fourth.
    const double threeWords = textWidthMm(QStringLiteral("Anzeige im Lokalteil"), font) + 0.05;
    // A 10 pt font is about 3.5 mm high, so a box of 4.5 mm takes one line and one of 9 mm takes
    // two, but not three.
    QTest::newRow("fits") << QStringLiteral("Kurz") << 30.0 << 4.5 << QStringLiteral("Kurz");
    QTest::newRow("cut after the last whole word")
        << text << threeWords << 4.5 << QStringLiteral("Anzeige im Lokalteil");
    // Same text and width as the row before; the extra height lets the words that were cut off
    // move to a second line.
    QTest::newRow("two lines when the height has room")
        << text << threeWords << 9.0 << QStringLiteral("Anzeige im Lokalteil\nmit Rahmen");
    // Two of the eight words fit on a line and two lines fit in the box, so the last four words
    // are dropped.
    QTest::newRow("stops at the box height")
        << QStringLiteral("eins zwei drei vier fünf sechs sieben acht") << 15.0 << 9.0
        << QStringLiteral("eins zwei\ndrei vier");
    // The 0.05 mm on top keep the measured text from failing to fit its own width through
    // rounding.
    const double part = textWidthMm(QStringLiteral("Donaudampf"), font) + 0.05;
    // There is no blank to break at, so the word is cut between letters instead of vanishing.
    QTest::newRow("one long word is cut")
        << QStringLiteral("Donaudampfschifffahrt") << part << 4.5 << QStringLiteral("Donaudampf");
}

void TestReport::fitText()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, fitted);
    const QFont font = reportFont(QStringLiteral("Arial"), 10);
    const QString result = report::fitText(text, font, width, height);
    QCOMPARE(result, fitted);
    // Beyond the sample texts this checks the general rule: no line may be wider than the box,
    // with no tolerance.
    for (const QString &line : result.split(QLatin1Char('\n')))
        QVERIFY(textWidthMm(line, font) <= width);
}

void TestReport::pagesAndBands_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QList<int>>("rowsPerPage");
    // smallReport() leaves printIfEmpty at its default, and an empty table then still gets a page
    // with title, captions and footer.
    QTest::newRow("empty table: one page") << 0 << QList<int>{0};
    QTest::newRow("one row") << 1 << QList<int>{1};
    // Page 1 has 277 - 30 = 247 mm for details. Twelve bands of 20 mm end at 270 mm; a thirteenth
    // would end at 290 mm, inside the footer's place, and so it opens page 2.
    QTest::newRow("page 1 exactly full") << 12 << QList<int>{12};
    QTest::newRow("one row more starts page 2") << 13 << QList<int>{12, 1};
    // Later pages have 277 - 20 = 257 mm, which again gives twelve whole bands; the 17 mm left
    // over are not used.
    QTest::newRow("three pages") << 12 + 12 + 2 << QList<int>{12, 12, 2};
}

void TestReport::pagesAndBands()
{
    QFETCH(int, rowCount);
    QFETCH(QList<int>, rowsPerPage);
    SmallReport rep(rowCount);
    PageStore *store = rep.prepare();
    QVERIFY(store->isComplete());
    QCOMPARE(store->pagesFinished(), rowsPerPage.size());
    QCOMPARE(store->pagesBegun(), rowsPerPage.size());
    // Counts on across the pages, so a row lost or repeated at a page break shows up as a wrong
    // "Zeile" number.
    int row = 0;
    for (int n = 1; n <= store->pagesFinished(); ++n) {
        const Page &page = *store->page(n);
        QCOMPARE(page.number, n);
        // The title appears on page 1 only, while captions and footer are expected on each page,
        // also when it has no rows.
        QCOMPARE(textsOf(page, QStringLiteral("Titel")).size(), n == 1 ? 1 : 0);
        QCOMPARE(textsOf(page, QStringLiteral("Kopf")), QStringList{QStringLiteral("Name")});
        QCOMPARE(textsOf(page, QStringLiteral("Fuss")),
                 QStringList{QStringLiteral("Seite %1").arg(n)});
        const auto names = page.texts(QStringLiteral("Name"));
        QCOMPARE(names.size(), rowsPerPage.at(n - 1));
        // Rows follow directly under the captions, in the table's order.
        const double firstTop = n == 1 ? 30.0 : 20.0;
        // The box is the 5 mm element at the top of its 20 mm band. Row 12 of page 1, for example,
        // has its top at 30 + 20 * 11 = 250 mm and its bottom at 255 mm.
        for (int i = 0; i < names.size(); ++i) {
            ++row;
            QCOMPARE(names.at(i)->text, QStringLiteral("Zeile %1").arg(row));
            QVERIFY(qAbs(names.at(i)->box.top() - (firstTop + 20.0 * i)) < 1e-6);
            QVERIFY(names.at(i)->box.bottom() <= 277.0 + 1e-6); // above the footer's place
        }
        // The footer stays at 297 - 10 - 10 = 277 mm even when few rows stand above it.
        QVERIFY(qAbs(page.text(QStringLiteral("Fuss"))->box.top() - 277.0) < 1e-6);
    }
    QCOMPARE(row, rowCount);
}

void TestReport::elementBoxes()
{
    SmallReport rep(1);
    // A reference into the report's store, so rep must stay alive as long as the page is used.
    const Page &page = *rep.prepare()->page(1);
    const QFont bold9 = reportFont(QStringLiteral("Arial"), 9, true);
    const QFont regular10 = reportFont(QStringLiteral("Arial"), 10);

    const PlacedItem *title = page.text(QStringLiteral("Titel"));
    // The element sets no width; with autoSize the box becomes as wide as its text, and centring
    // works on that box.
    const double titleWidth = textWidthMm(QStringLiteral("Liste"), regular10);
    QVERIFY(qAbs(title->box.width() - titleWidth) < 1e-6);
    QVERIFY(qAbs(title->box.center().x() - 105.0) < 1e-6); // centred between the margins
    QCOMPARE(title->font, regular10);

    const PlacedItem *caption = page.text(QStringLiteral("Kopf"));
    // 10 mm margin plus the element's left of 5 gives 15; 10 mm margin plus the title band of 10
    // gives 20.
    QCOMPARE(caption->box.topLeft(), QPointF(15, 20));
    QVERIFY(qAbs(caption->box.width() - textWidthMm(QStringLiteral("Name"), bold9)) < 1e-6);
    QCOMPARE(caption->font, bold9); // the band's font
    QCOMPARE(caption->background, QColor(Qt::white));
    // The line under the caption is an item of its own and is found by its kind. The caption is
    // the one element with a bottomLinePt, so a single rule is expected.
    const PlacedItem *rule = nullptr;
    for (const PlacedItem &item : page.items)
        if (item.kind == PlacedItem::Kind::Rule)
            rule = &item;
    QVERIFY(rule);
    // One point is 25.4 / 72 = 0.353 mm. The line lies inside the caption's box, with both bottom
    // edges level, so it adds no height.
    QVERIFY(qAbs(rule->box.height() - 25.4 / 72) < 1e-6);
    QVERIFY(qAbs(rule->box.bottom() - caption->box.bottom()) < 1e-6);
    QCOMPARE(rule->box.left(), caption->box.left());
    QCOMPARE(rule->box.width(), caption->box.width());

    const PlacedItem *amount = page.text(QStringLiteral("Betrag"));
    // Left 10 + 100, top 10 + 10 + 10 for margin, title and captions, then the element's own 30 by
    // 5 mm. Unlike the boxes with autoSize, this one ignores the length of its text.
    QCOMPARE(amount->box, QRectF(110, 30, 30, 5));
    QCOMPARE(amount->alignment, Qt::AlignRight);
    QCOMPARE(amount->text, QStringLiteral("1.000,50"));

    const PlacedItem *footer = page.text(QStringLiteral("Fuss"));
    QVERIFY(qAbs(footer->box.right() - 200.0) < 1e-6); // right edge on the right margin
    // The width follows from the evaluated text, not from the expression as written in the
    // definition.
    QVERIFY(qAbs(footer->box.width() - textWidthMm(QStringLiteral("Seite 1"), regular10)) < 1e-6);
}

void TestReport::emptyTableWithoutPrintIfEmptyHasNoPages()
{
    ReportDefinition d = smallReport();
    d.printIfEmpty = false;
    SmallReport rep(0, d);
    QCOMPARE(rep.prepare()->pagesFinished(), 0);
    // A run without pages must still count as complete, or code waiting for its end would never go
    // on.
    QVERIFY(rep.pageStore()->isComplete());
}

void TestReport::lastPageFooterOff()
{
    ReportDefinition d = smallReport();
    d.lastPageFooter = false;
    // Thirteen rows fill page 1 and put one row on page 2, the smallest case with a last page that
    // is not also the first.
    SmallReport rep(13, d);
    PageStore *store = rep.prepare();
    QCOMPARE(store->pagesFinished(), 2);
    QVERIFY(store->page(1)->text(QStringLiteral("Fuss")));
    QVERIFY(!store->page(2)->text(QStringLiteral("Fuss")));
}

void TestReport::oversizedDetailStillEnds()
{
    ReportDefinition d = smallReport();
    d.bands[2].height = 400; // taller than any page
    SmallReport rep(3, d);
    // A band that fits nowhere is still placed, one to a page. If it were put off to the next page
    // each time, generation would never end.
    QCOMPARE(rep.prepare()->pagesFinished(), 3);
}

void TestReport::badExpressionIsReported_data()
{
    // The rows break the expression syntax one rule at a time: closed quotes and brackets, a name
    // between the brackets, known words, and a plus between two operands.
    QTest::addColumn<QString>("expression");
    QTest::newRow("unclosed literal") << QStringLiteral("'Seite ");
    QTest::newRow("unclosed field") << QStringLiteral("[Nr");
    QTest::newRow("empty field") << QStringLiteral("[]");
    QTest::newRow("unknown word") << QStringLiteral("Seitenzahl");
    QTest::newRow("dangling plus") << QStringLiteral("'a' +");
    QTest::newRow("missing plus") << QStringLiteral("'a' 'b'");
    QTest::newRow("empty") << QString();
}

void TestReport::badExpressionIsReported()
{
    QFETCH(QString, expression);
    ReportDefinition d = smallReport();
    // Replaces the footer's expression. Band and element are both called "Fuss", so either name in
    // the message satisfies the check below.
    d.bands[3].elements[0].text = expression;
    SmallReport rep(1, d);
    try {
        rep.prepare();
        // Reached if prepare() returns normally, which would mean that the bad expression went
        // unnoticed.
        QFAIL("no error");
    } catch (const platform::Error &e) {
        QVERIFY(e.message().contains(QStringLiteral("Fuss")));
    }
}

void TestReport::generationYieldsBetweenPages()
{
    SmallReport rep(12 * 3 + 2); // four pages
    // Fetched before the run so that the connections stand before the first page is generated.
    PageStore *store = rep.pageStore();
    QList<QPair<int, int>> seen; // pages finished, pages begun at each notification
    QList<int> progress;
    QList<int> finishedWhenLoopRan;
    // The slot itself runs directly, while the generator is still announcing the page. The queued
    // call runs only when control is back in the event loop, and notes how many pages are finished
    // by then. Generating the pages in one go would give 4, 4, 4, 4 instead of 1, 2, 3, 4.
    connect(store, &PageStore::pageAvailable, this, [&](int finished) {
        seen.append({finished, store->pagesBegun()});
        QMetaObject::invokeMethod(
            this, [&] { finishedWhenLoopRan.append(store->pagesFinished()); },
            Qt::QueuedConnection);
    });
    connect(store, &PageStore::progressUpdate, this, [&](int p) { progress.append(p); });
    PageStore *handed = nullptr;
    // The callback receives the store inside preview(), before any page exists, so a viewer can
    // attach itself in time.
    rep.setOnPreview([&](PageStore *s) { handed = s; });
    rep.preview();
    QCOMPARE(handed, store);
    QCOMPARE(store->pagesFinished(), 0); // nothing before the event loop runs
    QTRY_VERIFY(store->isComplete());
    // Events posted when a page was finished ran before the next page was generated.
    QTRY_COMPARE(finishedWhenLoopRan, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(store->pagesFinished(), 4);
    // While a page is finished the next one has already begun; at the end both agree.
    QCOMPARE(seen, (QList<QPair<int, int>>{{1, 2}, {2, 3}, {3, 4}, {4, 4}}));
    // The progress may repeat a value but must not fall, and it has to end at 100.
    QCOMPARE(progress.last(), 100);
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i) >= progress.at(i - 1));
}

void TestReport::storeGoneStopsPreviewSafely()
{
    // Declared outside the block so that it outlives the report whose store it shows.
    Preview preview;
    preview.resize(400, 300);
    {
        // 200 rows at 12 a page make 17 pages, so many are still due when the first one is
        // finished.
        SmallReport rep(200);
        rep.setOnPreview([&](PageStore *s) { preview.setPageStore(s); });
        rep.preview();
        QTRY_VERIFY(rep.pageStore()->pagesFinished() >= 1);
    }
    // The report (and its store) went while pages were still coming.
    QCOMPARE(preview.pageStore(), nullptr);
    // With no store attached there is nothing to page through, so the number stays at 1.
    preview.setPageNumber(2);
    QCOMPARE(preview.pageNumber(), 1);
    preview.repaint();
    // Lets events that are still queued run while the preview has no store.
    QTest::qWait(20);
}

void TestReport::failedPreviewPageEndsTheRun_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("error") << false
                           << QStringList{QStringLiteral("Die Zeile ist nicht mehr lesbar.")};
    // A refusal (Abort) ends the run just like an error, but without a box.
    QTest::newRow("refused") << true << QStringList{};
}

void TestReport::failedPreviewPageEndsTheRun()
{
    QFETCH(bool, refused);
    QFETCH(QStringList, shown);
    testsupport::MessageAnswers answers;
    // An answer is set only where a box is due. In the refused case a box would count as
    // unexpected, which the last check would notice.
    if (!shown.isEmpty())
        answers.setNextAnswer(platform::MsgButton::Ok);
    // Rows 1 to 12 fill page 1 and the move past row 15 fails on page 2. The rows are declared
    // before the report that reads them, so they outlive it.
    FailingRows data(40, 15, refused); // fails on page 2
    Report rep;
    rep.setDefinition(smallReport());
    rep.setDataSource(&data);
    rep.preview();
    PageStore *store = rep.pageStore();
    // The store must become complete after a failure too; otherwise a viewer would wait for pages
    // that never come.
    QTRY_VERIFY(store->isComplete());
    QCOMPARE(answers.texts(), shown);
    if (!shown.isEmpty()) {
        QCOMPARE(answers.shown().first().caption, platform::applicationTitle());
        QCOMPARE(answers.shown().first().icon, platform::ShownMessage::Icon::Error);
    }
    QCOMPARE(store->pagesFinished(), 1); // the page finished before the failure stays
    QCOMPARE(answers.unexpected(), 0);
}

void TestReport::printerSetupTakesOverChoices()
{
    // While it lives, this object takes the place of the print dialog: it applies the choices set
    // here and notes in its seen... fields what it was offered.
    PdfDialog dialog;
    dialog.file = m_dir.filePath(QStringLiteral("setup.pdf"));
    dialog.from = 2;
    dialog.to = 3;
    dialog.copies = 2;
    SmallReport rep(3);
    // Any value other than 0 and 1 will do: the 0 found afterwards then shows that printerSetup()
    // wrote it. A cancelled dialog leaves 1.
    rep.setTag(5);
    QVERIFY(rep.printerSetup());
    QCOMPARE(rep.tag(), 0);
    QCOMPARE(dialog.calls, 1);
    // Before generation the range may lie anywhere from 0 to 9999.
    QCOMPARE(dialog.seenMin, 0);
    QCOMPARE(dialog.seenMax, 9999);
    QCOMPARE(dialog.seenCopies, 1);
    QCOMPARE(dialog.seenOrientation, QPageLayout::Portrait);
    QCOMPARE(dialog.seenDuplex, QPrinter::DuplexNone);
    // The choices end up in the store's settings, so they are kept for a later print().
    const PrintSettings &s = rep.pageStore()->settings();
    QCOMPARE(s.copies, 2);
    QCOMPARE(s.firstPage, 2);
    QCOMPARE(s.lastPage, 3);
}

void TestReport::printerSetupCancelled()
{
    PdfDialog dialog;
    dialog.confirm = false;
    SmallReport rep(3);
    QVERIFY(!rep.printerSetup());
    QCOMPARE(rep.tag(), 1);
    const PrintSettings &s = rep.pageStore()->settings();
    QCOMPARE(s.copies, 1);
    // 0 and 0 stand for the whole report, as the "all" row of printRangeAndCopies_data shows.
    QCOMPARE(s.firstPage, 0);
    QCOMPARE(s.lastPage, 0);
}

void TestReport::realPrintDialogOffersAPdfFileButNoSelection()
{
    SmallReport rep(3);
    // The checks run in a timer callback, so this flag proves that a dialog really opened and was
    // looked at.
    bool seen = false;
    // Scheduled first, because printerSetup() blocks in the dialog's event loop until reject()
    // closes it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintToFile));
        QVERIFY(!dialog->testOption(QAbstractPrintDialog::PrintSelection));
        QVERIFY(!dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
        QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        QCOMPARE(dialog->minPage(), 0);
        QCOMPARE(dialog->maxPage(), 9999);
        dialog->reject();
    });
    QVERIFY(!rep.printerSetup());
    QVERIFY(seen);
    QCOMPARE(rep.tag(), 1);
}

void TestReport::suggestedPdfFile_data()
{
    QTest::addColumn<bool>("documents"); // the home folder has a documents folder
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file"); // below the home folder
    QTest::newRow("documents folder") << true << u"Preisliste"_s << u"Documents/Preisliste.pdf"_s;
    QTest::newRow("none: home") << false << u"Preisliste"_s << u"Preisliste.pdf"_s;
    // A slash in the title would be read as a folder separator, so it becomes a hyphen.
    QTest::newRow("slash in the title") << true << u"A/B"_s << u"Documents/A-B.pdf"_s;
    // Without a title the file still needs a name, and "Bericht" takes its place.
    QTest::newRow("no title") << true << QString() << u"Documents/Bericht.pdf"_s;
}

void TestReport::suggestedPdfFile()
{
    QFETCH(bool, documents);
    QFETCH(QString, title);
    QFETCH(QString, file);
    // Must exist before the call, as it serves as the home folder while it lives.
    testsupport::TempHome home(documents);
    QCOMPARE(report::suggestedPdfFile(title), home.path(file));
}

// A user without a printer finds the PDF file chosen in the dialog, named after the report in
// the documents folder, and gets the report there; a cancelled dialog leaves no file chosen.
void TestReport::withoutPrinterTheDialogPrintsIntoAPdfFile_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestReport::withoutPrinterTheDialogPrintsIntoAPdfFile()
{
    QFETCH(bool, confirm);
    // With a printer installed the dialog need not start with a PDF file, so the test is skipped
    // rather than failed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed here");
    testsupport::TempHome home;
    SmallReport rep(3);
    QString offered;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Read before the click, while the dialog is still open. If the printer is not set to PDF,
        // offered stays empty and the comparison below fails.
        if (dialog->printer()->outputFormat() == QPrinter::PdfFormat)
            offered = dialog->printer()->outputFileName();
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        // Clicks the dialog's own button, so its real path for accepting or cancelling is taken.
        buttons->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(rep.printerSetup(), confirm);
    const QString file = home.documents(u"Liste.pdf"_s);
    QCOMPARE(offered, file);
    QPrinter &printer = rep.pageStore()->printer();
    QCOMPARE(printerUsable(printer), confirm);
    // After a cancel the suggested name must not stick to the printer, or the next print() would
    // write a file the user had declined.
    if (!confirm) {
        QVERIFY(printer.outputFileName().isEmpty());
        QVERIFY(!rep.print());
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), file);
    QVERIFY(rep.print());
    QCOMPARE(testsupport::pdfPageCount(file), 1);
}

void TestReport::printRangeAndCopies_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("footers"); // the footers the PDF holds, in order
    // 0 to 0 sets no limits, so the three pages come out.
    QTest::newRow("all") << 0 << 0 << 1
                         << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("3")};
    QTest::newRow("2 to 2") << 2 << 2 << 1 << QStringList{QStringLiteral("2")};
    // A last page beyond the end is no error; printing stops at page 3.
    QTest::newRow("range beyond the end")
        << 2 << 99 << 1 << QStringList{QStringLiteral("2"), QStringLiteral("3")};
    // The copies are collated: the range is printed as 1, 2 and then again as 1, 2, not as 1, 1,
    // 2, 2.
    QTest::newRow("two copies") << 1 << 2 << 2
                                << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                               QStringLiteral("1"), QStringLiteral("2")};
}

void TestReport::printRangeAndCopies()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(QStringList, footers);
    PdfDialog dialog;
    // Each row writes a file of its own, named after its tag: "2 to 2" becomes 2_to_2.pdf.
    dialog.file = m_dir.filePath(QStringLiteral("%1.pdf").arg(
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    dialog.from = from;
    dialog.to = to;
    dialog.copies = copies;
    SmallReport rep(12 + 12 + 1); // three pages
    QVERIFY(rep.printerSetup());
    QVERIFY(rep.print());
    QString error;
    const auto words = testsupport::pdfWords(dialog.file, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    QStringList printed;
    // The PDF yields single words, so the footer "Seite 2" arrives as two and the page number is
    // the word after "Seite". Stopping one short of the end keeps that look ahead within the list.
    for (int i = 0; i + 1 < words.size(); ++i)
        if (words.at(i).text == QLatin1String("Seite"))
            printed.append(words.at(i + 1).text);
    QCOMPARE(printed, footers);
    // Also catches blank pages, which hold no words and would not show in the footers.
    QCOMPARE(testsupport::pdfPageCount(dialog.file), footers.size());
}

void TestReport::printedPdfHoldsTextAtItsPlace()
{
    PdfDialog dialog;
    dialog.file = m_dir.filePath(QStringLiteral("place.pdf"));
    SmallReport rep(2);
    QVERIFY(rep.printerSetup());
    QVERIFY(rep.print());
    const auto words = testsupport::pdfWords(dialog.file);
    const Page &page = *rep.pageStore()->page(1);
    // Returns the first word that matches exactly, or a null rectangle when there is none, which
    // the isNull() checks turn into a failure.
    const auto find = [&](const QString &text) {
        for (const auto &w : words)
            if (w.text == text)
                return w.box;
        return QRectF();
    };
    // Text boxes of pdftotext start at the glyphs' left edge and span ascent to descent.
    const QRectF title = find(QStringLiteral("Liste"));
    QVERIFY(!title.isNull());
    QVERIFY(qAbs(title.left() - page.text(QStringLiteral("Titel"))->box.left()) < 0.5);
    // The title band starts at the top margin of 10 mm. The tolerance is wider than for the left
    // edge because the word's height comes from the font, not from the element's box.
    QVERIFY(qAbs(title.top() - 10.0) < 1.0);
    // The amount of row 2, 2 * 1000.5. Its band starts at 30 + 20 = 50 mm and its box ends at 10 +
    // 100 + 30 = 140 mm.
    const QRectF amount = find(QStringLiteral("2.001,00"));
    QVERIFY(!amount.isNull());
    QVERIFY(qAbs(amount.right() - 140.0) < 0.5); // right-aligned on its box
    QVERIFY(qAbs(amount.top() - 50.0) < 1.0);
}

void TestReport::printersOfDifferentResolutionsInOneRun()
{
    // Printers differ in resolution; what one printout learnt of a font must not scale the next.
    SmallReport rep(2);
    // The same stored page is painted on each printer, so any difference comes from painting, not
    // from layout.
    const Page page = *rep.prepare()->page(1);
    QList<QRectF> titles;
    // Going from fine to coarse and back shows a scale carried over in either direction. The count
    // in the file name keeps the two runs at 1200 dpi apart.
    for (int dpi : {1200, 300, 1200}) {
        const QString file =
            m_dir.filePath(QStringLiteral("dpi%1-%2.pdf").arg(dpi).arg(titles.size()));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setResolution(dpi);
        // Puts the painter's origin at the paper's edge. The stored positions already include the
        // margins, which would otherwise be added twice.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        // Positions are in millimetres, so the scale is dots per millimetre: 300 / 25.4 = 11.8 and
        // 1200 / 25.4 = 47.2.
        paintPage(painter, page, printer.resolution() / 25.4);
        // The PDF is complete only after end(), so it must come before the file is read.
        QVERIFY(painter.end());
        QRectF title;
        for (const auto &w : testsupport::pdfWords(file))
            if (w.text == QLatin1String("Liste"))
                title = w.box;
        QVERIFY2(!title.isNull(), qPrintable(file));
        titles.append(title);
    }
    for (const QRectF &title : titles) {
        QVERIFY2(qAbs(title.width() - titles.first().width()) < 0.2,
                 qPrintable(QString::number(title.width())));
        QVERIFY(qAbs(title.left() - page.text(QStringLiteral("Titel"))->box.left()) < 0.5);
    }
}

void TestReport::noUsablePrinterPrintsNothing()
{
    SmallReport rep(2);
    QPrinter &printer = rep.pageStore()->printer();
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(QStringLiteral("kein-solcher-drucker"));
    QVERIFY(!printerUsable(printer));
    // No printerSetup() comes first, so print() has to notice by itself that the printer cannot be
    // used, and return false.
    QVERIFY(!rep.print());
}

void TestReport::previewLimits()
{
    SmallReport rep(30); // three pages
    Preview preview;
    preview.resize(600, 500);
    preview.show();
    QCOMPARE(preview.pageNumber(), 1);
    QCOMPARE(preview.zoom(), 100);
    preview.setPageNumber(2); // nothing attached: nothing to page
    QCOMPARE(preview.pageNumber(), 1);
    // Values outside 2 to 2000 are ignored, not clamped: after 2001 the zoom is still 100. The two
    // limits themselves are accepted below.
    for (int z : {1, 0, -5, 2001})
        preview.setZoom(z);
    QCOMPARE(preview.zoom(), 100);
    preview.setZoom(2);
    QCOMPARE(preview.zoom(), 2);
    preview.setZoom(2000);
    QCOMPARE(preview.zoom(), 2000);

    preview.setPageStore(rep.prepare());
    // Page numbers outside 1 to 3 are ignored in the same way, so the preview stays on page 1.
    for (int n : {0, 4, -1})
        preview.setPageNumber(n);
    QCOMPARE(preview.pageNumber(), 1);
    preview.setPageNumber(3);
    QCOMPARE(preview.pageNumber(), 3);

    preview.zoomToFit();
    const int fit = preview.zoom();
    // Pixels per millimetre at the fitted zoom; 96 dpi at 50 %, for example, gives 96 / 25.4 * 0.5
    // = 1.89.
    const double pxPerMm = preview.logicalDpiY() / 25.4 * fit / 100.0;
    QVERIFY(297 * pxPerMm <= preview.viewport()->height());
    // One percent more would bring the page to within 20 pixels of the visible height or beyond
    // it, so the fit must not be needlessly small.
    QVERIFY(297 * (pxPerMm * (fit + 1) / fit) > preview.viewport()->height() - 20);
    preview.zoomToWidth();
    // In this window the height of an upright A4 page is the tighter limit, so fitting to the
    // width alone allows a larger zoom.
    QVERIFY(preview.zoom() > fit);
    QVERIFY(210 * preview.logicalDpiX() / 25.4 * preview.zoom() / 100.0 <= preview.width());
}

void TestReport::previewFitsFirstPageToWidth()
{
    SmallReport rep(30);
    Preview preview;
    preview.resize(500, 400);
    preview.show();
    // Set up before the run so that the signal of the first page is counted too.
    QSignalSpy available(&preview, &Preview::pageAvailable);
    rep.setOnPreview([&](PageStore *s) { preview.setPageStore(s); });
    rep.preview();
    // No page has been generated yet, so there is nothing to fit and the zoom is still at its
    // start value.
    QCOMPARE(preview.zoom(), 100);
    QTRY_VERIFY(available.count() >= 1);
    const int fitted = preview.zoom();
    // At 96 dpi an A4 page is 210 / 25.4 * 96 = 794 pixels wide at 100 %, too wide for a window of
    // 500.
    QVERIFY(fitted < 100);
    preview.setZoom(150); // the user's zoom stays while later pages arrive
    QTRY_VERIFY(rep.pageStore()->isComplete());
    QTRY_COMPARE(available.count(), 3);
    QCOMPARE(preview.zoom(), 150);
    // The signal's argument is the number of pages available so far, so the last one carries 3.
    QCOMPARE(available.last().at(0).toInt(), 3);
    // At 150 % the page is taller than the 400 pixel window, so there must be something to scroll.
    QVERIFY(preview.verticalScrollBar()->maximum() > 0);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
