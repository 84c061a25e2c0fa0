/*
 * Checks the platform's message dialogs and its exception guard. While a MessageAnswers object
 * lives, a dialog call returns the answer set beforehand and is recorded, so the tests can read
 * caption, icon, text and buttons without a window. Where none lives, a real modal box opens and a
 * zero-delay timer, armed before the call, clicks or presses Esc inside it. The last test starts a
 * separate program, because there a failing run is the expected result.
 */
#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/messagedlg.h"
#include "testsupport/messageanswers.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace platform;

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void generalErrorText_data()
    {
        // QFETCH finds the columns by these names and types, so a change here needs the same
        // change in the test body.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QStringLiteral("Tabelle fehlt")
                                << QStringLiteral("Tabelle fehlt.");
        QTest::newRow("digit") << QStringLiteral("Fehler 42") << QStringLiteral("Fehler 42.");
        QTest::newRow("full stop kept") << QStringLiteral("Fertig.") << QStringLiteral("Fertig.");
        // What counts is how the last character sorts against the full stop (0x2E): '!' (0x21),
        // ')' (0x29) and the blank (0x20) lie below it and the text stays as it is, while '/'
        // (0x2F), digits and letters lie above it and get a stop.
        QTest::newRow("exclamation") << QStringLiteral("Halt!") << QStringLiteral("Halt!");
        QTest::newRow("closing bracket") << QStringLiteral("(x)") << QStringLiteral("(x)");
        QTest::newRow("slash sorts after") << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::newRow("umlaut") << QStringLiteral("Größe") << QStringLiteral("Größe.");
        QTest::newRow("blank") << QStringLiteral("a ") << QStringLiteral("a ");
        // With no last character to look at, the result stays empty instead of becoming a lone
        // full stop.
        QTest::newRow("empty") << QString() << QString();
    }

    void generalErrorText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Inside the class the slot of the same name hides the function, so the call must be
        // qualified.
        QCOMPARE(platform::generalErrorText(text), shown);
    }

    void kindsAndButtons_data()
    {
        // The enums cross the table as int; the test casts the kind back for the call and compares
        // the icon as int.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("warning") << int(MsgKind::Warning) << QStringLiteral("Warnung")
                                 << int(ShownMessage::Icon::Warning);
        QTest::newRow("error") << int(MsgKind::Error) << QStringLiteral("Fehler")
                               << int(ShownMessage::Icon::Error);
        QTest::newRow("information") << int(MsgKind::Information) << QStringLiteral("Information")
                                     << int(ShownMessage::Icon::Information);
        QTest::newRow("confirmation") << int(MsgKind::Confirmation) << QStringLiteral("Bestätigung")
                                      << int(ShownMessage::Icon::Question);
    }

    void kindsAndButtons()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        testsupport::MessageAnswers answers;
        // Must come before the call, because MessageDlg does not return until it has an answer.
        answers.setNextAnswer(MsgButton::Yes);
        QCOMPARE(MessageDlg(QStringLiteral("Text"), MsgKind(kind), MsgButton::Yes | MsgButton::No),
                 MsgButton::Yes);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().at(0).caption, caption);
        QCOMPARE(int(answers.shown().at(0).icon), icon);
        QCOMPARE(answers.shown().at(0).text, QStringLiteral("Text"));
        QCOMPARE(answers.shown().at(0).buttons, MsgButton::Yes | MsgButton::No);
    }

    void buttonTexts()
    {
        QCOMPARE(buttonText(MsgButton::Ok), QStringLiteral("OK"));
        // Cancel and Abort share the German word and differ in the ampersand that marks the
        // shortcut letter.
        QCOMPARE(buttonText(MsgButton::Cancel), QStringLiteral("Abbrechen"));
        QCOMPARE(buttonText(MsgButton::Abort), QStringLiteral("&Abbrechen"));
        QCOMPARE(buttonText(MsgButton::Yes), QStringLiteral("&Ja"));
        QCOMPARE(buttonText(MsgButton::No), QStringLiteral("&Nein"));
    }

    // The real box carries the texts of the seam and answers with the button clicked.
    void realBox()
    {
        MsgButton answer = MsgButton::None;
        QStringList buttons;
        QString title;
        // MessageDlg blocks in the box's own event loop, so the click is scheduled first. The
        // timer fires once that loop runs, when the box is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons.append(b->text());
            // A second loop, so that the texts are gathered before a click closes the box.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("&Nein"))
                    b->click();
        });
        answer = MessageDlg(QStringLiteral("Speichern?"), MsgKind::Confirmation,
                            MsgButton::Yes | MsgButton::No);
        QCOMPARE(answer, MsgButton::No);
        QCOMPARE(title, QStringLiteral("Bestätigung"));
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains(QStringLiteral("&Ja")));
    }

    // Esc means Cancel where it is offered, else No, else the only button.
    void realBoxEscape_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgButton>("answer");
        // The column holds the flag set and a row's value must have exactly that type, so a single
        // button is wrapped; joining two with | gives the set already.
        QTest::newRow("cancel alone") << MsgButtons(MsgButton::Cancel) << MsgButton::Cancel;
        QTest::newRow("yes, no, cancel")
            << (MsgButton::Yes | MsgButton::No | MsgButton::Cancel) << MsgButton::Cancel;
        QTest::newRow("yes, no") << (MsgButton::Yes | MsgButton::No) << MsgButton::No;
        QTest::newRow("ok alone") << MsgButtons(MsgButton::Ok) << MsgButton::Ok;
        QTest::newRow("abort alone") << MsgButtons(MsgButton::Abort) << MsgButton::Abort;
    }

    void realBoxEscape()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgButton, answer);
        QTimer::singleShot(0, this, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(MessageDlg(QStringLiteral("Pfad"), MsgKind::Information, buttons), answer);
    }

    void guardShowsErrorsAndSwallowsAbort()
    {
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::Ok);
        setApplicationTitle(QStringLiteral("Zazevor"));
        guarded([] { throw Error(QStringLiteral("Die Tabelle ist gesperrt")); });
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().at(0).caption, QStringLiteral("Zazevor"));
        QCOMPARE(answers.shown().at(0).text, QStringLiteral("Die Tabelle ist gesperrt."));
        QCOMPARE(int(answers.shown().at(0).icon), int(ShownMessage::Icon::Error));
        QCOMPARE(answers.shown().at(0).buttons, MsgButtons(MsgButton::Ok));

        // Abort ends the guarded call silently: the count stays at the one box of the error
        // before.
        guarded([] { throw Abort(); });
        QCOMPARE(answers.shown().size(), 1);

        // Halt has to pass through the guard with its exit code; if the guard swallowed it, the
        // flag would stay false.
        bool halted = false;
        try {
            guarded([] { throw Halt(3); });
        } catch (const Halt &h) {
            halted = h.exitCode() == 3;
        }
        QVERIFY(halted);
    }

    void unansweredBoxFailsInsteadOfHanging()
    {
        // The probe's own comparison expects No and then goes on, so the non-zero exit code has to
        // come from the box nobody announced. The limit of 60 s turns a hanging box into a failure
        // here.
        QProcess probe;
        probe.start(QStringLiteral(PROBE_PATH), {});
        QVERIFY(probe.waitForFinished(60000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(probe.exitCode() != 0, qPrintable(out));
        QVERIFY2(
            out.contains(QStringLiteral("unexpected message box: Bestätigung: Niemand antwortet")),
            qPrintable(out));
    }
};

// With Qt Widgets in use this creates a QApplication, which the real boxes need.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
