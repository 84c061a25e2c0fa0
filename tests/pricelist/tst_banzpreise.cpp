/*
 * Tests the printed price list from layout to paper. Each test builds a TBAnzpreise over rows in
 * memory, and Bericht->prepare() lays them out into a page store whose pages hold placed items
 * with text, box and font, measured in millimetres. The layout tests look items up by element name
 * and compare them with the designed positions. The printing tests set up a PdfDialog, call
 * printerSetup() and then print(), and read the words back from the PDF. One test opens the
 * preview window instead.
 */
#include "fixtures.h"
#include "platform/report/pagestore.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/report/valueformat.h"
#include "pricelist/banzpreise.h"
#include "pricelist/prevform.h"
#include "testsupport/pdfwords.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using report::Page;
using report::PlacedItem;

namespace {

// Positions in the tables count from the band's left edge; adding this gives the distance from the
// paper's edge.
const double LeftMargin = 20.0;
const double Tolerance = 0.1; // mm

// Built by the same function the report module offers for its fonts, so that measuring a text here
// gives the width expected in the layout.
QFont arial(double pt, bool bold = false)
{
    return report::reportFont(QStringLiteral("Arial"), pt, bold);
}

// Gives an empty list if the element is not on the page, so one comparison covers a missing item,
// a doubled item and a wrong text.
QStringList texts(const Page &page, const QString &element)
{
    QStringList result;
    for (const PlacedItem *item : page.texts(element))
        result.append(item->text);
    return result;
}

// In the order on the paper from left to right, which is why QRLabel7 stands before QRLabel6. The
// design widths and the expected captions further down are matched to this list by position.
const QStringList CaptionElements = {QStringLiteral("QRLabel1"), QStringLiteral("QRLabel2"),
                                     QStringLiteral("QRLabel3"), QStringLiteral("QRLabel4"),
                                     QStringLiteral("QRLabel5"), QStringLiteral("QRLabel7"),
                                     QStringLiteral("QRLabel6"), QStringLiteral("QRLabel8")};

} // namespace

// Each test builds its own form, so none depends on what another left behind. Only the temporary
// folder is shared, and each PDF in it has its own name.
class TestBAnzpreise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formIsNeverShown();

    void pageOneItems_data();
    void pageOneItems();
    void captionsCarryTheirLine();
    void valuesAsPrinted_data();
    void valuesAsPrinted();
    void emptyTableGivesOnePage();
    void fullPageBreaksUnderRepeatedCaptions();
    void lastPageCarriesItsFooter();
    void longDescriptionCutAfterLastWholeWord();

    void printedPdfHoldsTitleAndRowAtTheirPlaces();
    void pageRangeTwoToTwoSendsOnlyPageTwo();
    void cancelledSetupPrintsNothing();
    void printRequestCreatesAndReleasesEachReport();
    void previewBindingShowsNewPreviewWindow();

private:
    // Shares its name with the namespace. That works because a name before "::" is never looked up
    // as a function, so report::PageStore still means the namespace.
    std::unique_ptr<TBAnzpreise> report(int rows)
    {
        return std::make_unique<TBAnzpreise>(fixtures::anzpreise(rows));
    }
    // The price list of one row, given in the table's field order.
    std::unique_ptr<TBAnzpreise> reportOf(const QVariantList &row)
    {
        // Called without a count, this gives the columns but no rows, so the appended row is the
        // only one.
        auto data = fixtures::anzpreise();
        data->append(row);
        return std::make_unique<TBAnzpreise>(std::move(data));
    }
    QTemporaryDir m_dir;
};

void TestBAnzpreise::initTestCase()
{
    // A failure here makes QtTest skip the remaining tests, which spares each of them its own
    // check of the folder.
    QVERIFY(m_dir.isValid());
}

void TestBAnzpreise::formIsNeverShown()
{
    // Building the form must be enough to have a complete report definition; nothing here shows it
    // or prepares any pages.
    auto form = report(0);
    QCOMPARE(form->windowTitle(), QStringLiteral("BAnzpreise"));
    QCOMPARE(form->objectName(), QStringLiteral("BAnzpreise"));
    QVERIFY(!form->isVisible());
    QCOMPARE(form->Bericht->objectName(), QStringLiteral("Bericht"));
    const auto &d = form->Bericht->definition();
    QCOMPARE(d.title, QStringLiteral("Preisliste"));
    QCOMPARE(d.paper, QSizeF(210, 297));
    // Left, top, right, bottom. On paper 210 mm wide this leaves a band of 180 mm, from 20 to 200,
    // and the positions checked in the other tests follow from it.
    QCOMPARE(d.margins, QMarginsF(20, 10, 10, 10));
    QVERIFY(d.printIfEmpty && d.lastPageFooter);
    QCOMPARE(form->Bericht->pageStore()->settings().copies, 1);
    // First and last page are both 0 as long as no print setup has chosen a range.
    QCOMPARE(form->Bericht->pageStore()->settings().firstPage, 0);
    QCOMPARE(form->Bericht->pageStore()->settings().lastPage, 0);
}

void TestBAnzpreise::pageOneItems_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("left");  // from the band's left edge; -1: centred on the band
    QTest::addColumn<double>("top");   // from the paper's top edge
    QTest::addColumn<double>("width"); // 0: follows the text
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QFont>("font");

    // Besides the -1 explained above, a left value of -2 is used for the page number: its right
    // edge lies on the right margin.
    const int left = Qt::AlignLeft, right = Qt::AlignRight;
    QTest::newRow("title") << u"QRSysData1"_s << u"Preisliste"_s << -1.0 << 10.0 << 0.0 << 8.73
                           << int(Qt::AlignHCenter) << arial(20, true);
    // Top margin plus the height of the title band: the captions start 20.05 mm below the paper's
    // edge.
    const double captions = 10.0 + 10.05;
    const QFont captionFont = arial(9, true);
    QTest::newRow("Nr") << u"QRLabel1"_s << u"Nr"_s << 0.26 << captions << 0.0 << 4.5 << left
                        << captionFont;
    QTest::newRow("Beschreibung") << u"QRLabel2"_s << u"Beschreibung"_s << 7.94 << captions << 0.0
                                  << 4.5 << left << captionFont;
    QTest::newRow("Größe") << u"QRLabel3"_s << u"Größe"_s << 38.36 << captions << 0.0 << 4.5 << left
                           << captionFont;
    QTest::newRow("Laufzeit") << u"QRLabel4"_s << u"Laufzeit"_s << 63.50 << captions << 0.0 << 4.5
                              << left << captionFont;
    QTest::newRow("Preis") << u"QRLabel5"_s << u"Preis"_s << 93.93 << captions << 0.0 << 4.5 << left
                           << captionFont;
    QTest::newRow("Laufzeit 2") << u"QRLabel7"_s << u"Laufzeit 2"_s << 105.83 << captions << 0.0
                                << 4.5 << left << captionFont;
    QTest::newRow("Preis 2") << u"QRLabel6"_s << u"Preis 2"_s << 136.26 << captions << 0.0 << 4.5
                             << left << captionFont;
    QTest::newRow("Folgemonat") << u"QRLabel8"_s << u"Folgemonat"_s << 149.49 << captions << 0.0
                                << 4.5 << left << captionFont;

    // The caption band is 5.82 mm high, so the first row starts at 25.87 mm. Later tests use that
    // number directly.
    const double row = captions + 5.82;
    const QFont detailFont = arial(10);
    QTest::newRow("[Nr]") << u"QRExpr2"_s << u"1"_s << 0.26 << row << 6.61 << 4.5 << right
                          << detailFont;
    QTest::newRow("[Beschreibung]")
        << u"QRExpr3"_s << u"Format 1"_s << 7.94 << row << 28.84 << 4.5 << left << detailFont;
    QTest::newRow("[Groesse]") << u"QRExpr4"_s << u"1/4 Seite"_s << 38.36 << row << 24.08 << 4.5
                               << left << detailFont;
    QTest::newRow("[Laufzeit]") << u"QRExpr5"_s << u"1 Monat"_s << 63.50 << row << 21.17 << 4.5
                                << left << detailFont;
    // Numbers are right-aligned in a fixed box, so this one starts left of its caption, at 85.99
    // against 93.93, and its right edge is the one that matters.
    QTest::newRow("[Preis]") << u"QRExpr6"_s << u"100,50"_s << 85.99 << row << 18.52 << 4.5 << right
                             << detailFont;
    QTest::newRow("[Laufzeit2]") << u"QRExpr7"_s << u"3 Monate"_s << 105.83 << row << 21.17 << 4.5
                                 << left << detailFont;
    QTest::newRow("[Preis2]") << u"QRExpr8"_s << u"250,00"_s << 128.32 << row << 18.52 << 4.5
                              << right << detailFont;
    QTest::newRow("[Folge]") << u"QRExpr10"_s << u"0,00"_s << 149.49 << row << 18.52 << 4.5 << right
                             << detailFont;
    // The footer stands on the bottom margin: 297 - 10 - 5.82 = 281.18 mm from the top, however
    // many rows the page has.
    QTest::newRow("page number") << u"QRExpr1"_s << u"Seite 1"_s << -2.0 << 297.0 - 10 - 5.82 << 0.0
                                 << 4.5 << right << detailFont;
}

void TestBAnzpreise::pageOneItems()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, alignment);
    QFETCH(QFont, font);

    // With three rows each detail element occurs three times on the page. The expected texts and
    // tops belong to the first row, so text() has to return that one.
    auto form = report(3);
    // The page is only referred to here, so the form has to stay in scope while its items are
    // read.
    const Page &page = *form->Bericht->prepare()->page(1);
    const PlacedItem *item = page.text(element);
    QVERIFY(item);
    QCOMPARE(item->text, text);
    // Titles, captions and the page number have no fixed width, so their box must be as wide as
    // the measured text.
    const double expectedWidth = width > 0 ? width : report::textWidthMm(text, font);
    QVERIFY2(qAbs(item->box.width() - expectedWidth) < Tolerance,
             qPrintable(QString::number(item->box.width())));
    // Comparing doubles exactly is fine here because the markers are literals passed through
    // unchanged. The centre of the band is 20 + 180 / 2 = 110 mm.
    if (left == -1.0)
        QVERIFY(qAbs(item->box.center().x() - (LeftMargin + 90.0)) < Tolerance);
    else if (left == -2.0)
        QVERIFY(qAbs(item->box.right() - 200.0) < Tolerance); // on the right margin
    else
        QVERIFY2(qAbs(item->box.left() - (LeftMargin + left)) < Tolerance,
                 qPrintable(QString::number(item->box.left())));
    QVERIFY2(qAbs(item->box.top() - top) < Tolerance, qPrintable(QString::number(item->box.top())));
    QVERIFY(qAbs(item->box.height() - height) < Tolerance);
    QCOMPARE(int(item->alignment), alignment);
    QCOMPARE(item->font.family(), QStringLiteral("Arial"));
    QCOMPARE(item->font.pointSizeF(), font.pointSizeF());
    QCOMPARE(item->font.bold(), font.bold());
    // The item asks for Arial, and this is the font that really gets used. With any other
    // replacement the text widths, and with them the boxes, would differ.
    QCOMPARE(QFontInfo(item->font).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(item->background, QColor(Qt::white));
}

void TestBAnzpreise::captionsCarryTheirLine()
{
    auto form = report(1);
    const Page &page = *form->Bericht->prepare()->page(1);
    // One width per entry of CaptionElements, in the same order; a caption added there needs its
    // width added here.
    const QList<double> designWidths = {3.70, 21.17, 9.26, 12.17, 8.20, 14.82, 10.85, 17.73};
    for (int i = 0; i < CaptionElements.size(); ++i) {
        const PlacedItem *caption = page.text(CaptionElements.at(i));
        // The line has the same element name as its caption, so only the item's kind tells the two
        // apart.
        const PlacedItem *rule = nullptr;
        for (const PlacedItem &item : page.items)
            if (item.kind == PlacedItem::Kind::Rule && item.element == CaptionElements.at(i))
                rule = &item;
        QVERIFY(rule);
        // One point thick, along the bottom edge of a box as wide as the caption.
        QVERIFY(qAbs(rule->box.height() - 25.4 / 72) < 0.01);
        // As the bottoms coincide, the line lies inside the caption's box and adds nothing to the
        // height of the band.
        QVERIFY(qAbs(rule->box.bottom() - caption->box.bottom()) < 0.01);
        QCOMPARE(rule->box.left(), caption->box.left());
        QCOMPARE(rule->box.width(), caption->box.width());
        // The metric twin of Arial gives the designer's widths to within half a millimetre.
        QVERIFY2(qAbs(caption->box.width() - designWidths.at(i)) < 0.5, qPrintable(caption->text));
    }
}

void TestBAnzpreise::valuesAsPrinted_data()
{
    QTest::addColumn<QVariant>("nr");
    QTest::addColumn<QVariant>("preis");
    QTest::addColumn<QString>("nrText");
    QTest::addColumn<QString>("preisText");
    // Prices show German grouping and always two decimals, while Nr shows only the decimals it
    // has, as "2,5" below.
    QTest::newRow("grouped price") << QVariant(7.0) << QVariant(1234.5) << u"7"_s << u"1.234,50"_s;
    QTest::newRow("zero price") << QVariant(8.0) << QVariant(0.0) << u"8"_s << u"0,00"_s;
    // A null that still has the type double, like an empty database field. It prints as 0,00 and
    // cannot be told from a real zero.
    QTest::newRow("empty price") << QVariant(9.0) << QVariant(QMetaType(QMetaType::Double))
                                 << u"9"_s << u"0,00"_s;
    QTest::newRow("fractional Nr")
        << QVariant(2.5) << QVariant(1e6) << u"2,5"_s << u"1.000.000,00"_s;
    // Wider than its column: a number is never cut, it runs over the box's left edge.
    QTest::newRow("price wider than its column")
        << QVariant(1.0) << QVariant(123456789.5) << u"1"_s << u"123.456.789,50"_s;
}

void TestBAnzpreise::valuesAsPrinted()
{
    QFETCH(QVariant, nr);
    QFETCH(QVariant, preis);
    QFETCH(QString, nrText);
    QFETCH(QString, preisText);
    // The same price goes into Preis, Folge and Preis2, so one row tests all three price columns.
    // Groesse is a null text, and both Laufzeit fields hold an invalid QVariant.
    auto form = reportOf({nr,
                          QStringLiteral("x"),
                          QVariant(QMetaType(QMetaType::QString)),
                          {},
                          preis,
                          preis,
                          {},
                          preis});
    const Page &page = *form->Bericht->prepare()->page(1);
    QCOMPARE(page.text(QStringLiteral("QRExpr2"))->text, nrText);
    // The elements of the three fields filled with preis above; the text must be complete even
    // where it is wider than its box.
    for (const char *e : {"QRExpr6", "QRExpr8", "QRExpr10"})
        QCOMPARE(page.text(QLatin1String(e))->text, preisText);
    QCOMPARE(page.text(QStringLiteral("QRExpr4"))->text, QString()); // an empty text field
}

void TestBAnzpreise::emptyTableGivesOnePage()
{
    auto form = report(0);
    report::PageStore *store = form->Bericht->prepare();
    // The definition's printIfEmpty is what allows a page here although there are no rows.
    QCOMPARE(store->pagesFinished(), 1);
    const Page &page = *store->page(1);
    QCOMPARE(texts(page, QStringLiteral("QRSysData1")), QStringList{QStringLiteral("Preisliste")});
    QStringList captions;
    for (const QString &e : CaptionElements)
        captions += texts(page, e);
    QCOMPARE(captions, (QStringList{u"Nr"_s, u"Beschreibung"_s, u"Größe"_s, u"Laufzeit"_s,
                                    u"Preis"_s, u"Laufzeit 2"_s, u"Preis 2"_s, u"Folgemonat"_s}));
    QCOMPARE(texts(page, QStringLiteral("QRExpr1")), QStringList{QStringLiteral("Seite 1")});
    // Without data no detail band is placed at all, not even one with blank fields.
    QVERIFY(page.texts(QStringLiteral("QRExpr2")).isEmpty());
}

void TestBAnzpreise::fullPageBreaksUnderRepeatedCaptions()
{
    // Page 1 has room for (281.18 - 25.87) / 5.03 = 50 rows, later pages for 52.
    auto form = report(51);
    report::PageStore *store = form->Bericht->prepare();
    QCOMPARE(store->pagesFinished(), 2);
    const Page &one = *store->page(1);
    QCOMPARE(one.texts(QStringLiteral("QRExpr2")).size(), 50);
    // The last row starts at 25.87 + 49 * 5.03 = 272.34 and its text ends at 276.84, clear of the
    // footer. A 51st row would need room up to 282.37.
    QVERIFY(one.texts(QStringLiteral("QRExpr2")).last()->box.bottom() <= 281.18);
    const Page &two = *store->page(2);
    // The title belongs to page 1 alone. The captions move up to the top margin in its place, so
    // rows start at 10 + 5.82 = 15.82 mm.
    QVERIFY(two.texts(QStringLiteral("QRSysData1")).isEmpty());
    for (const QString &e : CaptionElements)
        QVERIFY(qAbs(two.text(e)->box.top() - 10.0) < Tolerance);
    const auto nrs = two.texts(QStringLiteral("QRExpr2"));
    QCOMPARE(nrs.size(), 1);
    QCOMPARE(nrs.first()->text, QStringLiteral("51"));
    QVERIFY(qAbs(nrs.first()->box.top() - 15.82) < Tolerance);
    QCOMPARE(texts(two, QStringLiteral("QRExpr1")), QStringList{QStringLiteral("Seite 2")});
    QVERIFY(qAbs(two.text(QStringLiteral("QRExpr1"))->box.right() - 200.0) < Tolerance);

    // One row more than two pages hold: (281.18 - 15.82) / 5.03 gives 52 rows for page 2, and the
    // last row opens page 3.
    auto full = report(50 + 52 + 1);
    store = full->Bericht->prepare();
    QCOMPARE(store->pagesFinished(), 3);
    QCOMPARE(store->page(2)->texts(QStringLiteral("QRExpr2")).size(), 52);
}

void TestBAnzpreise::lastPageCarriesItsFooter()
{
    auto form = report(60);
    report::PageStore *store = form->Bericht->prepare();
    QCOMPARE(store->pagesFinished(), 2);
    const PlacedItem *footer = store->page(2)->text(QStringLiteral("QRExpr1"));
    QVERIFY(footer);
    QCOMPARE(footer->text, QStringLiteral("Seite 2"));
    // The ten rows on this page end near 66 mm, yet the footer keeps its place at the bottom and
    // does not move up behind them.
    QVERIFY(qAbs(footer->box.top() - 281.18) < Tolerance);
    QCOMPARE(store->page(2)->texts(QStringLiteral("QRExpr2")).size(), 10);
}

void TestBAnzpreise::longDescriptionCutAfterLastWholeWord()
{
    // Far wider than the 28.84 mm of the column, so it has to be cut.
    const QString description = QStringLiteral("Anzeige im Stellenmarkt mit Rahmen und Logo");
    auto form = reportOf({1.0, description, {}, {}, 1.0, 1.0, {}, 1.0});
    const PlacedItem *item = form->Bericht->prepare()->page(1)->text(QStringLiteral("QRExpr3"));
    const QFont font = arial(10);
    QVERIFY(!item->text.contains(QLatin1Char('\n'))); // 4.50 mm hold one line of 10 pt
    // The blank after the cut proves two things: the text ends at a word's end, and something
    // really was left out.
    QVERIFY(description.startsWith(item->text + QLatin1Char(' ')));
    QVERIFY(report::textWidthMm(item->text, font) <= 28.84);
    // The search starts behind the blank that follows the cut, so the result has exactly one word
    // more. After "Anzeige im", 10 characters, it starts at 11 and gives "Anzeige im
    // Stellenmarkt". If no blank follows, indexOf() returns -1 and left() gives the whole
    // description.
    const QString withNextWord =
        description.left(description.indexOf(QLatin1Char(' '), item->text.size() + 1));
    // The next word would not have fitted, so the cut is no earlier than necessary.
    QVERIFY(report::textWidthMm(withNextWord, font) > 28.84);
}

void TestBAnzpreise::printedPdfHoldsTitleAndRowAtTheirPlaces()
{
    // Has to exist before printerSetup() is called, as it answers the print dialog with the file
    // and choices set here.
    fixtures::PdfDialog dialog;
    dialog.file = m_dir.filePath(QStringLiteral("preisliste.pdf"));
    auto form =
        reportOf({7.0, QStringLiteral("Eckfeld"), QStringLiteral("2-spaltig"),
                  QStringLiteral("1 Woche"), 1234.5, 0.0, QStringLiteral("4 Wochen"), 99.0});
    form->Bericht->printerSetup();
    // Tag 0 means the setup was confirmed; after a cancelled one it is 1. Callers check it before
    // they print.
    QCOMPARE(form->Bericht->tag(), 0);
    QVERIFY(form->Bericht->print());
    QString error;
    const auto words = testsupport::pdfWords(dialog.file, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    // Finds the first word with exactly this text, or a null rectangle if there is none. The PDF
    // is read word by word, so only texts without blanks can be looked up.
    const auto box = [&](const QString &text) {
        for (const auto &w : words)
            if (w.text == text)
                return w.box;
        return QRectF();
    };
    const Page &page = *form->Bericht->pageStore()->page(1);
    // pdftotext's boxes run from the glyphs' left edge and span the font's ascent and descent.
    const QRectF title = box(QStringLiteral("Preisliste"));
    QVERIFY(!title.isNull());
    QVERIFY(qAbs(title.left() - page.text(QStringLiteral("QRSysData1"))->box.left()) < 0.5);
    QVERIFY(qAbs(title.top() - 10.0) < 1.0);
    const QRectF price = box(QStringLiteral("1.234,50"));
    QVERIFY(!price.isNull());
    // Compares right edges because the price is right-aligned: 20 + 85.99 + 18.52 = 124.51 mm.
    QVERIFY(qAbs(price.right() - (LeftMargin + 85.99 + 18.52)) < 0.5);
    QVERIFY(qAbs(price.top() - 25.87) < 1.0);
    const QRectF description = box(QStringLiteral("Eckfeld"));
    QVERIFY(qAbs(description.left() - (LeftMargin + 7.94)) < 0.5);
    // The job carries the report's title as its name.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {dialog.file});
    // Also returns false if pdfinfo could not be started, so a missing tool fails the test here
    // and not in the comparisons below.
    QVERIFY(info.waitForFinished(30000));
    // The title must be followed directly by the line end, so nothing may be added to it. A4 is
    // 595.28 by 841.89 points, hence the pattern accepts both 841 and 842 for the height.
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY(infoText.contains(QRegularExpression(QStringLiteral("Title:\\s+Preisliste\\n"))));
    // The job's paper is the report's: A4 portrait.
    QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x "
                                                                 "84[12](\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(infoText));
    const QRectF caption = box(QStringLiteral("Folgemonat"));
    QVERIFY(qAbs(caption.left() - (LeftMargin + 149.49)) < 0.5);
    QVERIFY(qAbs(caption.top() - 20.05) < 1.0);
}

void TestBAnzpreise::pageRangeTwoToTwoSendsOnlyPageTwo()
{
    fixtures::PdfDialog dialog;
    dialog.file = m_dir.filePath(QStringLiteral("seite2.pdf"));
    dialog.from = 2;
    dialog.to = 2;
    // The pages hold 50, 52 and 18 rows, so page 2 has a neighbour on either side that must not be
    // sent.
    auto form = report(120); // three pages
    form->Bericht->printerSetup();
    QCOMPARE(form->Bericht->tag(), 0);
    QVERIFY(form->Bericht->print());
    const auto words = testsupport::pdfWords(dialog.file);
    QCOMPARE(testsupport::pdfPageCount(dialog.file), 1);
    QStringList footer;
    // Stopping one word early keeps at(i + 1) in range, also for an empty list. The height test is
    // needed because every row has "1/4 Seite" in its Groesse column; only the footer at 281.18 mm
    // lies below 280.
    for (int i = 0; i + 1 < words.size(); ++i)
        if (words.at(i).text == QLatin1String("Seite") && words.at(i).box.top() > 280)
            footer << words.at(i + 1).text;
    // The only sheet printed still carries its number from the whole report.
    QCOMPARE(footer, QStringList{QStringLiteral("2")});
    // The title stands on page 1 alone, so finding it would mean that the wrong page was sent.
    for (const auto &w : words)
        QVERIFY(w.text != QLatin1String("Preisliste"));
    // Page 2 begins with row 51.
    QVERIFY(std::any_of(words.begin(), words.end(),
                        [](const auto &w) { return w.text == QLatin1String("51"); }));
}

void TestBAnzpreise::cancelledSetupPrintsNothing()
{
    fixtures::PdfDialog dialog;
    dialog.file = m_dir.filePath(QStringLiteral("nie.pdf"));
    // Makes the dialog answer as if the user had cancelled.
    dialog.confirm = false;
    auto form = report(3);
    form->Bericht->printerSetup();
    QCOMPARE(dialog.calls, 1);
    // This value is what keeps a caller from going on to print().
    QCOMPARE(form->Bericht->tag(), 1);
    // The setup alone must not create the file, even though its name was already given.
    QVERIFY(!QFile::exists(dialog.file));
}

void TestBAnzpreise::printRequestCreatesAndReleasesEachReport()
{
    // What the price list window's print button does: create, set up, print on Tag 0, release.
    fixtures::PdfDialog dialog;
    // A QPointer turns null when its object is destroyed, so the list can tell afterwards whether
    // the forms are gone without keeping them alive.
    QList<QPointer<TBAnzpreise>> made;
    for (int request = 1; request <= 2; ++request) {
        dialog.file = m_dir.filePath(QStringLiteral("auftrag%1.pdf").arg(request));
        // Owned by the loop body, so each form is destroyed before the next request begins.
        auto form = std::make_unique<TBAnzpreise>(fixtures::anzpreise(55));
        made.append(form.get());
        form->Bericht->printerSetup();
        if (form->Bericht->tag() == 0)
            QVERIFY(form->Bericht->print());
    }
    QVERIFY(made.at(0).isNull() && made.at(1).isNull());
    QCOMPARE(dialog.calls, 2);
    // 55 rows make two pages, 50 and 5, so both files must hold the complete report and not just
    // its beginning.
    QCOMPARE(testsupport::pdfPageCount(m_dir.filePath(QStringLiteral("auftrag1.pdf"))), 2);
    QCOMPARE(testsupport::pdfPageCount(m_dir.filePath(QStringLiteral("auftrag2.pdf"))), 2);
}

void TestBAnzpreise::previewBindingShowsNewPreviewWindow()
{
    // Collects the preview windows among all top-level widgets, as preview() does not return the
    // one it opens.
    const auto previews = [] {
        QList<TPrevForm *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TPrevForm *>(w))
                found.append(f);
        return found;
    };
    // Counted first because other preview windows may already exist in the same application; only
    // the increase by one matters.
    const qsizetype before = previews().size();
    auto form = report(200);
    form->Bericht->preview();
    const QList<TPrevForm *> after = previews();
    QCOMPARE(after.size(), before + 1);
    TPrevForm *window = after.last();
    QVERIFY(window->isVisible());
    // The window shows the report's own page store and not a copy, so pages finished later appear
    // in it too.
    QCOMPARE(window->preview()->pageStore(), form->Bericht->pageStore());
    // Pages may still be in the making when preview() returns. QTRY_VERIFY keeps the event loop
    // running until the store is complete, and only then is the page count final.
    QTRY_VERIFY(form->Bericht->pageStore()->isComplete());
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Preisliste"));
    // 200 rows fill pages of 50, 52, 52 and 46.
    QCOMPARE(form->Bericht->pageStore()->pagesFinished(), 4);
    // Closed while the form still exists, because the window uses the page store of its report.
    window->close();
}

#include "tst_banzpreise.moc"

// The class is defined only in this source file, so a test runner gets it as a plain QObject. The
// object has no parent; whoever calls this has to delete it.
QObject *newBAnzpreiseTest()
{
    return new TestBAnzpreise;
}
