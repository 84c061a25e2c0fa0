/*
 * Checks the placing of a window whose designed size means either the whole frame or just the
 * client area. The first test feeds fixed margins and screens to the calculation and compares
 * whole rectangles; the second shows a real window and reads its place back once the platform has
 * framed it.
 */
#include "platform/shell/windowframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using platform::DesignedSize;

// Lets test data columns carry the type through Qt's metatype system. The macro has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(platform::DesignedSize)

class TestWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    // The form's size is the frame's unless the form names a client area; either way the frame,
    // title bar included, is what stands centred.
    void centredClientGeometry_data()
    {
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<DesignedSize>("kind");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("client");
        // The order is left, top, right, bottom, so 25 is the title bar's side.
        const QMargins titled(1, 25, 1, 1);
        // The client is 559 - 2 by 376 - 26, that is 557 by 350. The frame starts at (1920 - 559)
        // / 2 = 680, half dropped, and 352; adding the left and top margins gives 681, 377.
        QTest::newRow("outer size: the frame takes its share")
            << QSize(559, 376) << DesignedSize::Outer << titled << QRect(0, 0, 1920, 1080)
            << QRect(681, 377, 557, 350);
        // The screen's own origin counts: 1920 + 355 + 4 = 2279.
        QTest::newRow("outer size on a second screen")
            << QSize(569, 549) << DesignedSize::Outer << QMargins(4, 30, 4, 4)
            << QRect(1920, 0, 1280, 1024) << QRect(2279, 267, 561, 515);
        // Here the frame adds to the size: 202 by 129 is centred at 411, 319, and the client
        // begins 3 and 23 further in.
        QTest::newRow("client area: the frame comes around it")
            << QSize(196, 103) << DesignedSize::Client << QMargins(3, 23, 3, 3)
            << QRect(0, 0, 1024, 768) << QRect(414, 342, 196, 103);
        QTest::newRow("client area of a dialog")
            << QSize(276, 159) << DesignedSize::Client << titled << QRect(0, 0, 800, 600)
            << QRect(262, 232, 276, 159);
        QTest::newRow("no frame yet") << QSize(324, 153) << DesignedSize::Outer << QMargins()
                                      << QRect(0, 0, 1024, 768) << QRect(350, 307, 324, 153);
    }

    void centredClientGeometry()
    {
        QFETCH(QSize, designed);
        QFETCH(DesignedSize, kind);
        QFETCH(QMargins, frame);
        QFETCH(QRect, screen);
        QFETCH(QRect, client);
        QCOMPARE(platform::centredClientGeometry(designed, kind, frame, screen), client);
    }

    // A real window, placed before its frame is known, stands right once it is framed; the
    // user's own move afterwards stays.
    void windowPlacedOnceFramed_data()
    {
        QTest::addColumn<DesignedSize>("kind");
        QTest::newRow("outer") << DesignedSize::Outer;
        QTest::newRow("client") << DesignedSize::Client;
    }

    void windowPlacedOnceFramed()
    {
        QFETCH(DesignedSize, kind);
        QWidget window;
        const QSize designed(321, 123);
        // Called before show, when there is no native window and so no frame to measure.
        platform::placeCentred(&window, designed, kind);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A precondition: without a frame, outer and client size would be equal and the checks
        // below could not tell the two kinds apart.
        QVERIFY(!platform::frameMargins(&window).isNull()); // the platform draws a frame
        QCOMPARE(kind == DesignedSize::Outer ? window.frameGeometry().size() : window.size(),
                 designed);
        // QRect::center rounds down to whole pixels on both sides. A frame 321 wide on a 1920
        // screen spans 799 to 1119, with its centre at 959, the same as the screen's.
        QCOMPARE(window.frameGeometry().center(),
                 QGuiApplication::primaryScreen()->geometry().center());
        // For a window, move places the frame's corner, not the client's. Processing events gives
        // any late placing the chance to run, which would show as a wrong corner.
        window.move(10, 20);
        QCoreApplication::processEvents();
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(10, 20));
    }
};

QTEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
