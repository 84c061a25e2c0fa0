/*
 * Draws the same panels, controls and rectangles through a caching style and through Fusion, and
 * measures how far the results lie apart. Fusion's own output is made afresh in the test and
 * serves as the expected value, so no stored pictures are involved. The tests with data rows keep
 * their styles in static variables, so whatever one row leaves cached is still there when the next
 * asks, and the order of rows is part of the test. Two further tests cover a tab page painted as
 * its pane and the installation over the application's style, which relies on main choosing Fusion
 * first.
 */
#include "platform/shell/panelcache.h"
#include "testsupport/imagecompare.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace {

using testsupport::largestDifference;

// The option's rectangle is in logical units on a canvas of 200 by 40; a ratio of 2.0 gives the
// same area 400 by 80 real pixels. The scale touches the painter alone, so the image's own ratio
// does not reveal it.
QImage drawn(const QStyle &style, const QStyleOptionFrame &option, qreal ratio, qreal scale)
{
    // A new QImage holds undefined pixels, so without the fill two images could differ outside the
    // panel. The ratio must be set before the painter begins, or the painter would work in real
    // pixels.
    QImage image(QSize(200, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xd4, 0xd0, 0xc8)); // the grey of a form behind its fields
    QPainter painter(&image);
    painter.scale(scale, scale);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter);
    return image;
}

// Draws no pane under the pages of a tab widget.
class NoPane : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    // Drops the pane alone and passes everything else to the base style, so that tabs and controls
    // are still drawn.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_FrameTabWidget)
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

class TestPanelCache : public QObject
{
    Q_OBJECT

private slots:
    // Every look drawn from the cache matches what Fusion draws itself, also when a look of the
    // same size but another state or palette was cached just before it.
    void cachedPanelLooksAsDrawn_data()
    {
        // Column names and types must match the QFETCH calls in the test function; a mismatch
        // shows up only at run time.
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("scale");
        const int on = QStyle::State_Enabled;
        const QRect field(7, 5, 121, 21);
        QTest::newRow("plain") << on << QColor(Qt::white) << 1 << field << 1.0 << 1.0;
        QTest::newRow("with focus")
            << (on | int(QStyle::State_HasFocus)) << QColor(Qt::white) << 1 << field << 1.0 << 1.0;
        // Without State_Enabled the test also picks the palette's disabled group. Size, place and
        // base colour stay those of "plain".
        QTest::newRow("disabled") << int(QStyle::State_None) << QColor(Qt::white) << 1 << field
                                  << 1.0 << 1.0;
        QTest::newRow("other base colour")
            << on << QColor(255, 255, 192) << 1 << field << 1.0 << 1.0;
        // With a line width of 0 the panel is only the filled base, with no frame around it, at
        // the same size as the framed rows before.
        QTest::newRow("frameless (inside a list)")
            << on << QColor(Qt::white) << 0 << field << 1.0 << 1.0;
        // Has the size and state of "plain" but another origin, so a look kept from that row is
        // right only if it lands at 40, 12 and not at 7, 5.
        QTest::newRow("elsewhere, same size")
            << on << QColor(Qt::white) << 1 << QRect(40, 12, 121, 21) << 1.0 << 1.0;
        QTest::newRow("other size")
            << on << QColor(Qt::white) << 1 << QRect(3, 3, 57, 17) << 1.0 << 1.0;
        QTest::newRow("double pixel ratio") << on << QColor(Qt::white) << 1 << field << 2.0 << 1.0;
        // At 1.5 the field's 121 by 21 become 181.5 by 31.5 pixels, which no whole-pixel picture
        // covers exactly. Its far corner, 128, 26, moves to 192, 39 and still fits the canvas.
        QTest::newRow("scaled painter, drawn directly")
            << on << QColor(Qt::white) << 1 << field << 1.0 << 1.5;
    }
    void cachedPanelLooksAsDrawn()
    {
        QFETCH(int, state);
        QFETCH(QColor, base);
        QFETCH(int, lineWidth);
        QFETCH(QRect, rect);
        QFETCH(qreal, ratio);
        QFETCH(qreal, scale);
        static const std::unique_ptr<QStyle> fusion(
            QStyleFactory::create(QStringLiteral("Fusion")));
        static platform::PanelCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
        // The factory returns null for a style it does not know, and the reference drawing below
        // dereferences this pointer.
        QVERIFY(fusion);

        QStyleOptionFrame option;
        option.state = QStyle::State(state);
        option.rect = rect;
        option.lineWidth = lineWidth;
        // One palette for every row, as the fields of a form share the application's: only the
        // state tells their looks apart.
        static const QPalette shared(QColor(0xd4, 0xd0, 0xc8), QColor(0xd4, 0xd0, 0xc8));
        option.palette = shared;
        // Palettes share their data until one is written to, and a written one gets a cache key of
        // its own. Setting the colour only where it differs keeps the other rows on the shared
        // key; the row with 255, 255, 192 leaves it.
        if (option.palette.color(QPalette::Base) != base)
            option.palette.setColor(QPalette::Base, base);
        // Choosing the current group changes the colours that are read but not the palette's cache
        // key. Enabled and disabled rows therefore carry the same key with different colours, and
        // a cache going by key and size alone would mix them up.
        option.palette.setCurrentColorGroup(state & QStyle::State_Enabled ? QPalette::Active
                                                                          : QPalette::Disabled);

        const QImage reference = drawn(*fusion, option, ratio, scale);
        // Once to fill the cache, once from it.
        QCOMPARE_LE(largestDifference(drawn(cached, option, ratio, scale), reference), 2);
        QCOMPARE_LE(largestDifference(drawn(cached, option, ratio, scale), reference), 2);
    }

    // Real controls look under the style as under Fusion alone, drawn once and again.
    void controlsLookAsUnderFusion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << QStringLiteral("edit");
        QTest::newRow("group box with title") << QStringLiteral("titled");
        QTest::newRow("group box without title") << QStringLiteral("untitled");
        QTest::newRow("checkable group box") << QStringLiteral("checkable");
    }
    void controlsLookAsUnderFusion()
    {
        QFETCH(QString, kind);
        static const std::unique_ptr<QStyle> fusion(
            QStyleFactory::create(QStringLiteral("Fusion")));
        static platform::PanelCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
        std::unique_ptr<QWidget> control;
        if (kind == u"edit") {
            control = std::make_unique<QLineEdit>(QStringLiteral("Müller-Lüdenscheidt"));
            control->resize(140, 21);
        } else {
            // Covers the three group box kinds: "titled" and "checkable" share the title, and only
            // "untitled" gets an empty one.
            auto box = std::make_unique<QGroupBox>(
                kind == u"untitled" ? QString() : QStringLiteral("&Angebot"));
            box->setCheckable(kind == u"checkable");
            // The box owns this field, which puts a line edit panel on top of the group box's own
            // frame.
            new QLineEdit(QStringLiteral("inside"), box.get());
            box->resize(220, 90);
            control = std::move(box);
        }
        // QWidget::setStyle does not reach child widgets, so each is given the style by hand;
        // otherwise the inner field would keep the application's style in both pictures and prove
        // nothing. It does not take ownership either, so the styles must outlive the control.
        const auto grabbed = [&](QStyle *style) {
            control->setStyle(style);
            for (QWidget *child : control->findChildren<QWidget *>())
                child->setStyle(style);
            return control->grab().toImage();
        };
        const QImage reference = grabbed(fusion.get());
        QCOMPARE_LE(largestDifference(grabbed(&cached), reference), 2);
        QCOMPARE_LE(largestDifference(grabbed(&cached), reference), 2);
    }

    // One box whose title, font and size change from row to row: its parts measure as Fusion
    // measures them, never as the box was before.
    void groupBoxPartsFollowTheBox_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QSize>("size");
        // The next three rows change one thing each: the title, then the font from 8 to 12 points,
        // then the check box. The last row returns to this title and font, so only its size, 300
        // by 60, tells it from this one.
        QTest::newRow("titled") << QStringLiteral("&Angebot") << 8 << false << QSize(220, 90);
        QTest::newRow("longer title")
            << QStringLiteral("&Angebot und Preise") << 8 << false << QSize(220, 90);
        QTest::newRow("larger font")
            << QStringLiteral("&Angebot und Preise") << 12 << false << QSize(220, 90);
        QTest::newRow("checkable")
            << QStringLiteral("&Angebot und Preise") << 12 << true << QSize(220, 90);
        QTest::newRow("no title") << QString() << 12 << false << QSize(220, 90);
        QTest::newRow("other size") << QStringLiteral("&Angebot") << 8 << false << QSize(300, 60);
    }
    void groupBoxPartsFollowTheBox()
    {
        QFETCH(QString, title);
        QFETCH(int, pointSize);
        QFETCH(bool, checkable);
        QFETCH(QSize, size);
        static const std::unique_ptr<QStyle> fusion(
            QStyleFactory::create(QStringLiteral("Fusion")));
        static platform::PanelCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
        static QGroupBox box;
        box.setTitle(title);
        QFont font = box.font();
        font.setPointSize(pointSize);
        box.setFont(font);
        box.setCheckable(checkable);
        box.resize(size);
        // Filled in by hand because QGroupBox keeps its own initStyleOption protected. initFrom
        // supplies the rectangle, state, palette and font metrics, so it has to come after the
        // changes to the box.
        QStyleOptionGroupBox option;
        option.initFrom(&box);
        option.text = box.title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style goes by this flag when it leaves room for the check box beside the title.
        if (checkable)
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        option.textAlignment = box.alignment();
        for (const QStyle::SubControl part :
             {QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxCheckBox, QStyle::SC_GroupBoxFrame,
              QStyle::SC_GroupBoxContents}) {
            // Rectangles must agree exactly, unlike the pictures, which may differ by up to 2. The
            // second question repeats the first so that a remembered answer is checked as well as
            // a new one.
            const QRect expected = fusion->subControlRect(QStyle::CC_GroupBox, &option, part, &box);
            QCOMPARE(cached.subControlRect(QStyle::CC_GroupBox, &option, part, &box), expected);
            QCOMPARE(cached.subControlRect(QStyle::CC_GroupBox, &option, part, &box), expected);
        }
    }

    // A page painted as the tab widget's pane looks as the pane under it, and is opaque only
    // while the pane is solid: a style that leaves the pane empty is followed.
    void pageLooksAsThePaneBeneath()
    {
        static platform::PanelCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
        QTabWidget tabs;
        tabs.setStyle(&cached);
        tabs.setTabPosition(QTabWidget::South);
        auto *page = new QWidget;
        auto *box = new QGroupBox(QStringLiteral("&Angebot"), page);
        box->setGeometry(4, 4, 220, 90);
        new QLineEdit(QStringLiteral("Müller"), box);
        tabs.addTab(page, QStringLiteral("Angebot"));
        tabs.addTab(new QWidget, QStringLiteral("Übersicht"));
        tabs.resize(300, 160);
        // Runs after the pages are added so that it finds them, their contents and the tab
        // widget's inner parts.
        for (QWidget *widget : tabs.findChildren<QWidget *>())
            widget->setStyle(&cached);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        // Must be taken before paintPageAsPane, while the pane itself still shows through the
        // page.
        const QImage beneath = tabs.grab().toImage();
        platform::paintPageAsPane(&tabs, page);
        // With this attribute Qt no longer paints what lies under the page, so the page has to
        // fill every pixel itself.
        QVERIFY(page->testAttribute(Qt::WA_OpaquePaintEvent));
        QCOMPARE_LE(largestDifference(tabs.grab().toImage(), beneath), 2);

        // The proxy owns the Fusion style handed to it. Only the tab widget changes over, not the
        // page, so the page's attribute must follow its container's style, and at once, as no
        // events are processed in between.
        NoPane empty(QStyleFactory::create(QStringLiteral("Fusion")));
        tabs.setStyle(&empty);
        QVERIFY(!page->testAttribute(Qt::WA_OpaquePaintEvent));
        // Also releases the tab widget from the local style, which is destroyed before it.
        tabs.setStyle(&cached);
        QVERIFY(page->testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void installedOnceOverTheApplicationsStyle()
    {
        platform::installPanelCache();
        platform::installPanelCache();
        const auto *style = dynamic_cast<platform::PanelCacheStyle *>(QApplication::style());
        QVERIFY(style);
        // Finding Fusion directly beneath shows that the second call did not wrap the style
        // installed by the first.
        QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    }
};

// Written out instead of QTEST_MAIN because the style is chosen before the application exists; it
// then starts in Fusion on every platform, as the installation test expects.
int main(int argc, char **argv)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    TestPanelCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelcache.moc"
