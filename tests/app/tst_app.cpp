/*
 * Tests the frame window, its start and info box, and the readers of kalvor.ini in one Qt Test
 * class. Cases that need files first make a temporary office, and only then read a setting or
 * build a frame. Login and termination go through process-wide hooks, so a case that replaces one
 * puts it back for the cases after it. Modal boxes block the call that opens them, so the keys and
 * checks for them come from timers set up beforehand.
 */
#include "app/documentwindow.h"
#include "app/finfo.h"
#include "app/fmain.h"
#include "app/kalvorini.h"
#include "app/login.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/shell/termination.h"
#include "testsupport/keyboard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

using namespace app;

namespace {

// A document window with a "&Kalvor" menu of group index 1, and a say in closing.
class TestDocument : public DocumentWindow
{
public:
    explicit TestDocument(bool mayClose) : m_mayClose(mayClose)
    {
        m_menu = new QMenu(QStringLiteral("&Kalvor"), this);
        // Group 1 puts this menu between the frame's own "&Datei" and "&Hilfe", the order that
        // menusMergeByGroupIndex expects.
        setGroupIndex(m_menu, 1);
    }
    QList<QMenu *> mergedMenus() const override { return {m_menu}; }
    bool closeQuery() override
    {
        // Counted before the throw, so a question that fails still shows up as asked once.
        ++asked;
        if (failQuery)
            throw platform::Error(QStringLiteral("Der Datensatz ist gesperrt"));
        return m_mayClose;
    }
    int asked = 0;
    bool failQuery = false;

private:
    // A child of the document, so it is destroyed together with it; the frame's menu bar must then
    // do without it.
    QMenu *m_menu;
    bool m_mayClose;
};

// Returns the titles in menu bar order with their "&" marks, so comparing the list checks order
// and access letters as well as names.
QStringList menuTitles(QMainWindow &window)
{
    QStringList titles;
    for (QAction *a : window.menuBar()->actions())
        titles.append(a->text());
    return titles;
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first case, so the login set here serves every frame built
    // later unless a case replaces it.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The frame ends the run itself; a test closing its last window must not.
        QApplication::setQuitOnLastWindowClosed(false);
        // The frame's creation logs in; its own tests answer the login elsewhere.
        setLoginOverride([](const QStringList &) {
            // mainWindowCaptionAndState compares against this short code and full name, and
            // errorDuringLoginStops restores the same pair.
            return CurrentUser{QStringLiteral("MK"), QStringLiteral("Maria Kühn")};
        });
    }

    void configurationReaders()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("kalvor.ini"),
                     "[DB]\r\nPath = data/velmaro.db\r\nabpath=\"angebot.db\"\r\nmin=0x100\r\n"
                     "minsql=  < 50000 and kdnr <> 7  \r\n[help]\r\ntyp=\"AZ, SO\"\r\n"
                     "[Word]\r\nAZ-Fax=C:\\Vorlagen\\fax.doc\r\n");
        // The section is written [DB] here and [db] further down, and both are found. Quotes
        // around a value are dropped, 0x100 is read as hexadecimal 256, and the blanks around the
        // minsql condition are trimmed while those inside it stay.
        QCOMPARE(readDatabasePath(), QStringLiteral("data/velmaro.db"));
        QCOMPARE(readOfferDatabasePath(), QStringLiteral("angebot.db"));
        QCOMPARE(readNumberMinimum(), 256);
        QCOMPARE(readNumberCondition(), QStringLiteral("< 50000 and kdnr <> 7"));
        QCOMPARE(readTypeHint(), QStringLiteral("AZ, SO"));
        // The key is made of type and dispatch way joined by a hyphen: "AZ" and "Fax" look up
        // AZ-Fax. With no AZ-Post entry, the second call gives "*", the same mark that stands for
        // a missing database path.
        QCOMPARE(readDispatchDocument(QStringLiteral("AZ"), QStringLiteral("Fax")),
                 QStringLiteral("C:\\Vorlagen\\fax.doc"));
        QCOMPARE(readDispatchDocument(QStringLiteral("AZ"), QStringLiteral("Post")),
                 QStringLiteral("*"));

        // Nothing is cached: the next read sees the file as it is then.
        office.write(QStringLiteral("kalvor.ini"), "[db]\r\nmin=abc\r\nPath=*\r\n");
        // Text that is not a number counts as 0, the same as a missing entry, and raises no error.
        QCOMPARE(readNumberMinimum(), 0);
        QCOMPARE(readDatabasePath(), QStringLiteral("*"));
    }

    // No kalvor.ini is written here, so each reader must answer with its own default. The last
    // check shows that the path of the file is still formed inside the office when there is
    // nothing to read.
    void configurationDefaults()
    {
        testsupport::TempOffice office;
        QCOMPARE(readDatabasePath(), QStringLiteral("*"));
        QCOMPARE(readOfferDatabasePath(), QStringLiteral("*"));
        QCOMPARE(readNumberMinimum(), 0);
        QCOMPARE(readNumberCondition(), QStringLiteral("?50000"));
        QCOMPARE(readTypeHint(), QString());
        QCOMPARE(kalvorIniPath(), office.path(QStringLiteral("kalvor.ini")));
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("topLeft");
        // The window keeps 30 pixels from the right and bottom edges: 1024 - 270 - 30 = 724 and
        // 768 - 112 - 30 = 626. The next row follows the same sum: 1920 - 270 - 30 = 1620 and 1080
        // - 112 - 30 = 938.
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(270, 112) << QPoint(724, 626);
        QTest::newRow("full hd") << QSize(1920, 1080) << QSize(270, 112) << QPoint(1620, 938);
    }

    void placement()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, topLeft);
        QCOMPARE(TFinfo::placement(screen, window), topLeft);
    }

    void splashIgnoresEnterAndEscape()
    {
        TFinfo splash;
        // The splash lives on the stack, so Qt must not delete it when it closes.
        splash.setAttribute(Qt::WA_DeleteOnClose, false);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        auto *button = splash.findChild<QPushButton *>(QStringLiteral("Button1"));
        // Checked only once the window is exposed: a child of a window not yet shown counts as
        // invisible in any case, and the test would prove nothing.
        QVERIFY(button && !button->isVisible());
        QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("Starttext"))->text(),
                 QStringLiteral("....wird gestartet."));
        QVERIFY(!(splash.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(splash.windowFlags() & Qt::WindowSystemMenuHint));
        QTest::keyClick(&splash, Qt::Key_Escape);
        QTest::keyClick(&splash, Qt::Key_Return);
        QVERIFY(splash.isVisible());
        // accept() would have left 1 here. reject() leaves 0 as well, so it is the visibility
        // check above that proves Escape had no effect.
        QCOMPARE(splash.result(), 0);
        // Nor through the window manager (Alt+F4, a task-bar menu): only start-up destroys it.
        QVERIFY(splash.windowHandle());
        // An event built by hand does not count as coming from the window system. Marking it
        // spontaneous and sending it to the native window handle, not to the widget, imitates a
        // real close request.
        QCloseEvent byWindowManager;
        QSpontaneKeyEvent::setSpontaneous(&byWindowManager);
        QCoreApplication::sendEvent(splash.windowHandle(), &byWindowManager);
        QVERIFY(splash.isVisible());

        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // QRect::bottomRight() is the last pixel inside the rectangle, so one is added to get the
        // outer edge. On a 1024x768 screen that edge lies at (994, 738), which agrees with the
        // 1024x768 row of placement_data.
        QCOMPARE(splash.frameGeometry().bottomRight() + QPoint(1, 1),
                 QPoint(screen.width() - 30, screen.height() - 30));
    }

    void infoBoxClosesWithEnterOrEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }

    void infoBoxClosesWithEnterOrEscape()
    {
        QFETCH(int, key);
        auto *info = new TFinfo;
        // The box may delete itself when exec() ends. The guard then turns null, and the delete at
        // the end does nothing instead of freeing the box twice.
        QPointer<TFinfo> guard = info;
        info->makeInfoBox();
        QCOMPARE(info->findChild<QLabel *>(QStringLiteral("Starttext"))->text(), QString());
        QString focus;
        // Queued before exec(), which blocks; the lambda runs inside the event loop of the box and
        // its key press is what lets exec() return.
        QTimer::singleShot(0, info, [info, key, &focus] {
            // The user presses the key where the focus is: on "OK", the one control.
            QWidget *target = info;
            if (QTest::qWaitForWindowActive(info) && QApplication::focusWidget())
                target = QApplication::focusWidget();
            focus = target->objectName();
            QTest::keyClick(target, Qt::Key(key));
        });
        // Escape must give Accepted too, although a plain QDialog answers it with Rejected.
        QCOMPARE(info->exec(), int(QDialog::Accepted));
        QCOMPARE(focus, QStringLiteral("Button1"));
        delete guard.data();
    }

    void revisionIsTheProgramFileTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("revision");
        QTest::newRow("even second") << QTime(14, 5, 8) << QStringLiteral("24.12.2003 14:05:08");
        // File times count in steps of two seconds.
        QTest::newRow("odd second, fraction")
            << QTime(14, 5, 9, 700) << QStringLiteral("24.12.2003 14:05:08");
        // In steps of two seconds, 1.5 seconds after midnight falls back to 00:00:00, so the text
        // is the bare date, as in the midnight row. In the row before, 14:05:09.700 falls back to
        // 14:05:08.
        QTest::newRow("just after midnight") << QTime(0, 0, 1, 500) << QStringLiteral("24.12.2003");
        QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("24.12.2003");
    }

    void revisionIsTheProgramFileTime()
    {
        QFETCH(QTime, time);
        QFETCH(QString, revision);
        testsupport::TempOffice office;
        office.write(QStringLiteral("kalvor"), "x");
        QFile program(office.path(QStringLiteral("kalvor")));
        QVERIFY(program.open(QIODevice::ReadWrite));
        // QFile can set the time only while the file is open, hence the open() before and the
        // close() after.
        QVERIFY(program.setFileTime(QDateTime(QDate(2003, 12, 24), time),
                                    QFileDevice::FileModificationTime));
        program.close();
        platform::setProgramFile(program.fileName());
        TFinfo info;
        info.setAttribute(Qt::WA_DeleteOnClose, false);
        // The label is filled while TFinfo is constructed, so the program file can be reset here,
        // before a failing check could leave the case early and keep it set.
        platform::setProgramFile({});
        auto *label = info.findChild<QLabel *>(QStringLiteral("Revision"));
        QCOMPARE(label->text(), revision);
        // right() is the last pixel inside, so the label ends at 236 in every row: the short text
        // with the date alone and the long one with the time share the same right edge.
        QCOMPARE(label->geometry().right() + 1, 236);
    }

    void mainWindowCaptionAndState()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("kalvor.ini"), "[db]\r\nmin=100\r\nminsql=< 50000\r\n");
        Tfmain fmain({});
        QCOMPARE(fmain.objectName(), QStringLiteral("fmain"));
        QCOMPARE(Tfmain::instance(), &fmain);
        // The window has not been shown and has no frame yet, so size() is the whole 569 x 549.
        // Once framed, the inner size differs, as the next case checks.
        QCOMPARE(fmain.size(), QSize(569, 549));
        QCOMPARE(fmain.windowTitle(), QStringLiteral("Zazevor erfassen (Maria Kühn)"));
        QCOMPARE(fmain.currentUser().shortCode, QStringLiteral("MK"));
        QCOMPARE(Tfmain::captionFor(QStringLiteral("Maria Kühn")),
                 QStringLiteral("Zazevor erfassen (Maria Kühn)"));
        QCOMPARE(fmain.numberMinimum(), 100);
        QCOMPARE(fmain.numberCondition(), QStringLiteral("< 50000"));
    }

    // 569 x 549 is the size of the whole window, frame included, and the whole is centred.
    void mainWindowOuterSizeOnceFramed()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("kalvor.ini"), "[db]\r\nmin=100\r\n");
        Tfmain fmain({});
        fmain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fmain));
        QVERIFY(fmain.frameGeometry().size() != fmain.size()); // the platform draws a frame
        // Retried because the frame's measurements may arrive from the window system only after
        // the window is exposed.
        QTRY_COMPARE(fmain.frameGeometry().size(), QSize(569, 549));
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        // Whole pixels cannot always centre an odd size such as 569 x 549 exactly, so a distance
        // of two pixels, both axes added, is accepted.
        QVERIFY((fmain.frameGeometry().center() - centre).manhattanLength() <= 2);
    }

    // No one works in a frame whose login ended in an error: the error is shown, then the run
    // stops, as after a cancelled login.
    void errorDuringLoginStops()
    {
        testsupport::TempOffice office;
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(platform::MsgButton::Ok);
        setLoginOverride([](const QStringList &) -> CurrentUser {
            throw platform::Error(QStringLiteral("Die Mitarbeitertabelle ist gesperrt"));
        });
        int exitCode = 0;
        try {
            // The login runs inside the constructor, so both the message and the Halt come out of
            // this line and no frame is left behind; instance() must then be null.
            Tfmain fmain({});
        } catch (const platform::Halt &halt) {
            exitCode = halt.exitCode();
        }
        // Restored before the checks, since a failing check returns at once and later frames would
        // meet the throwing login.
        setLoginOverride([](const QStringList &) {
            return CurrentUser{QStringLiteral("MK"), QStringLiteral("Maria Kühn")};
        });
        QVERIFY(exitCode != 0);
        QVERIFY(!Tfmain::instance());
        // The error was thrown without a full stop; the message shown has one added.
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Die Mitarbeitertabelle ist gesperrt.")});
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Zazevor"));
    }

    void checkRightGrantsEverything_data()
    {
        QTest::addColumn<int>("right");
        // Besides ordinary numbers the rows take 0, a negative one and 1000: the answer must be
        // yes for these as well.
        for (int right : {35, 41, 49, 66, 67, 0, -1, 1000})
            QTest::addRow("%d", right) << right;
    }

    void checkRightGrantsEverything()
    {
        QFETCH(int, right);
        testsupport::TempOffice office;
        Tfmain fmain({});
        QVERIFY(fmain.CheckRight(right));
    }

    void menusMergeByGroupIndex()
    {
        testsupport::TempOffice office;
        Tfmain fmain({});
        QCOMPARE(menuTitles(fmain),
                 (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Hilfe")}));
        auto *document = new TestDocument(true);
        fmain.addDocument(document);
        fmain.show();
        QCOMPARE(menuTitles(fmain),
                 (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Kalvor"),
                              QStringLiteral("&Hilfe")}));
        // The document sits inside a parent widget made by the frame, and either of the two may
        // carry the maximised state.
        QVERIFY(document->isMaximized() || document->parentWidget()->isMaximized());
        auto *beenden = fmain.findChild<QAction *>(QStringLiteral("Beenden1"));
        QCOMPARE(beenden->text(), QStringLiteral("&Beenden"));
        QCOMPARE(beenden->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        auto *info = fmain.findChild<QAction *>(QStringLiteral("Info1"));
        QCOMPARE(info->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
        // Deleting the parent widget destroys the document and its menu with it, and the bar must
        // fall back to the frame's two menus.
        delete document->parentWidget();
        QCOMPARE(menuTitles(fmain),
                 (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Hilfe")}));
    }

    // The menus open with Alt and their letter, an item with its letter; the letters of one menu
    // bar or one menu differ; the two shortcuts reach their items from anywhere in the frame.
    void keyboardReachesMenuItems_data()
    {
        // The keys are pressed one after another. The outcome is "terminated" when the terminate
        // handler ran, or the object name of the info box when that was opened.
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<QString>("outcome");
        const QKeyCombination altD(Qt::AltModifier, Qt::Key_D), altH(Qt::AltModifier, Qt::Key_H);
        QTest::newRow("Alt+D, B") << QList{altD, QKeyCombination(Qt::Key_B)}
                                  << QStringLiteral("terminated");
        QTest::newRow("Alt+F4") << QList{QKeyCombination(Qt::AltModifier, Qt::Key_F4)}
                                << QStringLiteral("terminated");
        QTest::newRow("Alt+H, I") << QList{altH, QKeyCombination(Qt::Key_I)}
                                  << QStringLiteral("Finfo");
        QTest::newRow("Alt+I") << QList{QKeyCombination(Qt::AltModifier, Qt::Key_I)}
                               << QStringLiteral("Finfo");
    }

    void keyboardReachesMenuItems()
    {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(QString, outcome);
        testsupport::TempOffice office;
        QString happened;
        // Takes the place of ending the process, so the rows that quit only leave a word behind.
        platform::setTerminateHandler([&] { happened = QStringLiteral("terminated"); });
        Tfmain fmain({});
        fmain.addDocument(new TestDocument(true));
        fmain.show();
        QVERIFY(QTest::qWaitForWindowActive(&fmain));

        const QStringList titles = menuTitles(fmain);
        QCOMPARE(testsupport::acceleratorClashes(titles), QStringList());
        for (QAction *menu : fmain.menuBar()->actions()) {
            QVERIFY(!testsupport::acceleratorOf(menu->text()).isEmpty());
            QCOMPARE(testsupport::acceleratorClashes(testsupport::actionTexts(menu->menu())),
                     QStringList());
        }

        // The info box is modal: it is closed as soon as it shows, and remembered.
        QTimer closer;
        // A repeating timer still fires in the event loop of a modal box, so it can close the box
        // while the key press that opened it is waiting to return.
        connect(&closer, &QTimer::timeout, &fmain, [&] {
            if (auto *info = qobject_cast<TFinfo *>(QApplication::activeModalWidget())) {
                happened = info->objectName();
                info->accept();
            }
        });
        closer.start(10);
        for (const QKeyCombination key : keys) {
            // An open menu takes the next key. For "Alt+D, B" no popup exists at first, so Alt+D
            // goes to the focus widget or the frame; then the opened menu is the active popup and
            // receives B.
            QWidget *target = QApplication::activePopupWidget();
            if (!target)
                target = QApplication::focusWidget() ? QApplication::focusWidget() : &fmain;
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
        }
        QTRY_COMPARE(happened, outcome);
        platform::setTerminateHandler({});
        QVERIFY(!QApplication::activePopupWidget());
    }

    void beendenEndsWithoutAsking()
    {
        testsupport::TempOffice office;
        int terminated = 0;
        platform::setTerminateHandler([&] { ++terminated; });
        Tfmain fmain({});
        // This document would refuse to close. The menu item must still end the run, and the count
        // of 0 proves that closeQuery was not even called.
        auto *document = new TestDocument(false);
        fmain.addDocument(document);
        fmain.show();
        fmain.findChild<QAction *>(QStringLiteral("Beenden1"))->trigger();
        platform::setTerminateHandler({});
        QCOMPARE(terminated, 1);
        QCOMPARE(document->asked, 0);
    }

    void closingAsksEachDocument_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("questionFails");
        QTest::addColumn<bool>("mayClose");
        QTest::newRow("refused") << false << false << false;
        // The document would agree, but closeQuery throws before it can answer, so the expected
        // result is the same as for a refusal.
        QTest::newRow("agreed") << true << false << true;
        // An error while asking is shown, and nothing closes.
        QTest::newRow("question fails") << true << true << false;
    }

    void closingAsksEachDocument()
    {
        QFETCH(bool, answer);
        QFETCH(bool, questionFails);
        QFETCH(bool, mayClose);
        testsupport::TempOffice office;
        testsupport::MessageAnswers answers;
        // Only this row expects a message. In the others no answer is prepared and the list of
        // shown texts must stay empty.
        if (questionFails)
            answers.setNextAnswer(platform::MsgButton::Ok);
        int terminated = 0;
        platform::setTerminateHandler([&] { ++terminated; });
        Tfmain fmain({});
        auto *document = new TestDocument(answer);
        document->failQuery = questionFails;
        fmain.addDocument(document);
        fmain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fmain));
        // The return value, the visibility and the terminate count must agree: a frame that closes
        // also ends the run exactly once, and one that stays open does not.
        const bool closed = fmain.close();
        platform::setTerminateHandler({});
        QCOMPARE(document->asked, 1);
        QCOMPARE(closed, mayClose);
        QCOMPARE(fmain.isVisible(), !mayClose);
        QCOMPARE(terminated, mayClose ? 1 : 0);
        QCOMPARE(answers.texts(), questionFails
                                      ? QStringList{QStringLiteral("Der Datensatz ist gesperrt.")}
                                      : QStringList());
    }

    void infoMenuShowsTheInfoBox()
    {
        testsupport::TempOffice office;
        Tfmain fmain({});
        bool buttonShown = false;
        // The two points start out different, (0, 0) and (-1, -1), so the comparison below fails
        // if the lambda never gets to set them.
        QPoint bottomRight, expected(-1, -1);
        // Must be queued before the trigger below, which does not return until the modal box is
        // closed by the Return key sent here.
        QTimer::singleShot(0, &fmain, [&] {
            auto *info = qobject_cast<TFinfo *>(QApplication::activeModalWidget());
            QVERIFY(info);
            auto *b = info->findChild<QPushButton *>(QStringLiteral("Button1"));
            buttonShown = b->isVisible();
            // At the bottom right of the screen, not centred on the frame.
            const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
            bottomRight = info->frameGeometry().bottomRight() + QPoint(1, 1);
            expected = QPoint(screen.width() - 30, screen.height() - 30);
            QTest::keyClick(info, Qt::Key_Return);
        });
        fmain.findChild<QAction *>(QStringLiteral("Info1"))->trigger();
        QVERIFY(buttonShown);
        QCOMPARE(bottomRight, expected);
        // Retried because the box is a child of the frame and may be deleted only when the event
        // loop runs again, after trigger() has returned.
        QTRY_VERIFY(fmain.findChildren<TFinfo *>().isEmpty());
    }
};

// Supplies main() with a QApplication and runs the private slots in the order of their
// declaration. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
