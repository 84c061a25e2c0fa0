/*
 * Drives a small modal dialog that takes a fax number or an e-mail address and a way of sending,
 * and checks its layout, its key filter and its result code. Each test builds its own dialog.
 * Tests of looks and typing show it without an event loop of its own and wait until it is exposed;
 * tests that need Accepted or Rejected go through runModal(), which acts from a timer inside
 * exec(). A refused character shows in two places, the text of Fax and the first status text, so
 * the typing tests compare both.
 */
#include "prospects/fneuinteressent.h"
#include "testsupport/keyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using prospects::TFneuInteressent;

// Qt Test runs the private slots in the order they stand here. A slot named with _data fills a
// table for the slot of the same name without it, which then runs once for each row, so the two
// must be renamed together and QFETCH must use the column names and types given there.
class FneuInteressentTest : public QObject
{
    Q_OBJECT

private:
    // Shows the dialog modally, lets `steps` act on it once it is up, and gives the result.
    template <typename Steps> int runModal(TFneuInteressent &dialog, Steps steps)
    {
        // The timer is set before exec() but fires only when an event loop runs, which is the
        // dialog's own. The captured references stay valid because exec() holds this frame until
        // the dialog closes.
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY(dialog.isVisible());
            steps();
            // Steps that pressed Enter or Esc have closed the dialog already. In the other case,
            // such as a QVERIFY inside the steps that failed and returned early, reject() ends
            // exec(), so the test goes on with Rejected instead of hanging.
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.exec();
    }

private slots:
    void layoutAndTexts()
    {
        TFneuInteressent dialog;
        dialog.show();
        // Focus is compared further down, and that needs a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.objectName(), QStringLiteral("FneuInteressent"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Angebot anlegen"));
        QCOMPARE(dialog.size(), QSize(324, 153));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog.Label2->text(),
                 QStringLiteral("Geben Sie die Faxnummer ein und bestätigen mit [Enter]"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("Faxnummer:"));
        QCOMPARE(dialog.Fax->geometry(), QRect(78, 15, 121, 21));
        QCOMPARE(dialog.Versand->title(), QStringLiteral("Versandart"));
        // QRect::right() is x + width - 1, here 215 + 105 - 1 = 319, so the next check adds 1 to
        // get the edge at 320.
        QCOMPARE(dialog.Versand->geometry(), QRect(215, 1, 105, 54));
        // Aligned to the right edge inside the panel's bevel.
        QCOMPARE(dialog.Versand->geometry().right() + 1,
                 dialog.Panel1->width() - dialog.Panel1->frameWidth());
        QCOMPARE(dialog.versandIndex(), 0);
        QCOMPARE(dialog.Button1->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.Button2->text(), QStringLiteral("Abbruch"));
        QVERIFY(dialog.Button1->isDefault());
        QCOMPARE(dialog.statusText(0), QStringLiteral("Abbruch: Esc"));
        QCOMPARE(dialog.statusText(1), QString());
        // 134 + 19 gives 153, the height of the dialog, so the status bar ends flush with the
        // lower edge and spans the full width of 324.
        QCOMPARE(dialog.StatusBar1->geometry(), QRect(0, 134, 324, 19));
        // The tab walk starts from this focus. Four steps give five names, and the last is Fax
        // again, which shows that the chain closes after three other stops.
        QCOMPARE(QApplication::focusWidget(), dialog.Fax);
        // Tab reaches the chosen item of the group only, then the two buttons.
        QCOMPARE(testsupport::tabWalk(4),
                 (QStringList{QStringLiteral("Fax"), QStringLiteral("VersandItem0"),
                              QStringLiteral("Button1"), QStringLiteral("Button2"),
                              QStringLiteral("Fax")}));
    }

    // The kept rows take the ends of the ranges 0 to 9 and a to z and the four signs; the rows
    // after them must be dropped. Capitals have their own test, since they are changed and not
    // refused.
    void faxKeyPress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        for (const QString &c :
             {QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("a"), QStringLiteral("z"),
              QStringLiteral("-"), QStringLiteral("."), QStringLiteral("@"), QStringLiteral("_")})
            QTest::addRow("kept %s", qPrintable(c)) << c << true;
        QTest::newRow("blank") << QStringLiteral(" ") << false;
        QTest::newRow("plus") << QStringLiteral("+") << false;
        QTest::newRow("slash") << QStringLiteral("/") << false;
        QTest::newRow("umlaut") << QStringLiteral("ä") << false;
        QTest::newRow("bracket") << QStringLiteral("(") << false;
        QTest::newRow("comma") << QStringLiteral(",") << false;
        // Character 2 is below 32, so this row takes the control branch in faxKeyPress().
        QTest::newRow("control character") << QString(QChar(2)) << false;
    }

    void faxKeyPress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        TFneuInteressent dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The typed character is set between 07 and 1, so a kept one shows as 07x1 and a dropped
        // one as 071.
        QTest::keyClicks(dialog.Fax, QStringLiteral("07"));
        // A control character comes with the Ctrl key, as the keyboard sends it (Ctrl+A).
        const char16_t c = typed.at(0).unicode();
        // Control characters need a key that fits them: for character 2, Key_A + 2 - 1 is Key_B.
        // The branch above 127 has a fixed key code for the umlaut, so a row with another such
        // character needs a key of its own.
        if (c < 32)
            QTest::sendKeyEvent(QTest::Click, dialog.Fax, Qt::Key(Qt::Key_A + c - 1), typed,
                                Qt::ControlModifier);
        else if (c > 127)
            QTest::sendKeyEvent(QTest::Click, dialog.Fax, Qt::Key_Adiaeresis, typed,
                                Qt::NoModifier);
        else
            QTest::keyClicks(dialog.Fax, typed);
        // A good character after the one under test shows that the field still takes input after a
        // refusal.
        QTest::keyClicks(dialog.Fax, QStringLiteral("1"));
        QCOMPARE(dialog.Fax->text(),
                 kept ? QStringLiteral("07") + typed + u'1' : QStringLiteral("071"));
        // For a dropped character the message must still stand although the 1 typed after it was
        // accepted.
        QCOMPARE(dialog.statusText(0),
                 kept ? QStringLiteral("Abbruch: Esc") : QStringLiteral("Nur Zahlen!"));
    }

    // Capital letters are taken as small ones; select all, the clipboard and the cursor keys
    // work in the field. Steps: characters typed as they stand, and {keys} pressed.
    void capitalsAndEditingKeys_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("an address in capitals") << "Info@Nordblick.de"
                                                << "info@nordblick.de";
        // The 5 replaces the selection, so nothing of 0711 is left.
        QTest::newRow("select all, then typed over") << "0711{ctrl+a}5"
                                                     << "5";
        // {end} drops the selection and puts the cursor behind the text; without it the paste
        // would replace 0711 by itself and the copy would not show.
        QTest::newRow("copy and paste") << "0711{ctrl+a}{ctrl+c}{end}{ctrl+v}"
                                        << "07110711";
        // The cut empties the field, the 9 goes in first and the paste follows it: 9 and 0711 give
        // 90711.
        QTest::newRow("cut") << "0711{home}{shift+end}{ctrl+x}9{ctrl+v}"
                             << "90711";
        // One undo takes back both digits, as they were typed in one run.
        QTest::newRow("undo") << "07{ctrl+z}"
                              << "";
        // Two steps left from the end of 0711 put the cursor between 07 and 11. The 5 makes 07511,
        // and the 9 at the start makes 907511.
        QTest::newRow("cursor keys") << "0711{left}{left}5{home}9"
                                     << "907511";
    }
    void capitalsAndEditingKeys()
    {
        QFETCH(QString, steps);
        QFETCH(QString, text);
        TFneuInteressent dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A name as it stands in the steps, with the key and the modifiers sent for it.
        struct Key
        {
            const char16_t *name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        // With the control character that the keyboard sends along with Ctrl and a letter.
        const Key keys[] = {{u"{ctrl+a}", Qt::Key_A, Qt::ControlModifier},
                            {u"{ctrl+c}", Qt::Key_C, Qt::ControlModifier},
                            {u"{ctrl+v}", Qt::Key_V, Qt::ControlModifier},
                            {u"{ctrl+x}", Qt::Key_X, Qt::ControlModifier},
                            {u"{ctrl+z}", Qt::Key_Z, Qt::ControlModifier},
                            {u"{left}", Qt::Key_Left, Qt::NoModifier},
                            {u"{home}", Qt::Key_Home, Qt::NoModifier},
                            {u"{end}", Qt::Key_End, Qt::NoModifier},
                            {u"{shift+end}", Qt::Key_End, Qt::ShiftModifier}};
        // Reads the steps from left to right: a name from the table moves i past the whole name,
        // anything else is typed as one character and moves i by one. A name in braces that is not
        // in the table is therefore typed character by character.
        for (int i = 0; i < steps.size();) {
            bool pressed = false;
            for (const Key &key : keys) {
                const QString name = QString::fromUtf16(key.name);
                if (QStringView(steps).mid(i).startsWith(name)) {
                    // Gives the letter's place in the alphabet as a character: {ctrl+c} is Key_C -
                    // Key_A + 1 = 3. This text is what a filter on typed characters could mistake
                    // for a bad one; the keys without Ctrl carry none.
                    const QString sent = key.modifiers & Qt::ControlModifier
                                             ? QString(QChar(key.key - Qt::Key_A + 1))
                                             : QString();
                    QTest::sendKeyEvent(QTest::Click, dialog.Fax, key.key, sent, key.modifiers);
                    i += name.size();
                    pressed = true;
                    break;
                }
            }
            if (!pressed)
                QTest::keyClicks(dialog.Fax, steps.mid(i++, 1));
        }
        QCOMPARE(dialog.Fax->text(), text);
        // None of the editing keys may have counted as a refused character.
        QCOMPARE(dialog.statusText(0), QStringLiteral("Abbruch: Esc"));
    }

    // Its frame stands in the middle of the screen.
    void centredOnTheScreen()
    {
        TFneuInteressent dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The frame includes the title bar, so its centre lies higher than the centre of the
        // dialog's inner area.
        const QPoint offset =
            dialog.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
        // The sum of both distances may be 2 at most, which leaves room for rounding: 1 and 1
        // pass, 2 and 1 do not.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
        QCOMPARE(dialog.size(), QSize(324, 153));
    }

    void editingKeysAreNoCharacters()
    {
        TFneuInteressent dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Backspace makes 071 of 0711, Home and Delete take the leading 0, and Shift+End then
        // selects the 71 that is left.
        QTest::keyClicks(dialog.Fax, QStringLiteral("0711"));
        QTest::keyClick(dialog.Fax, Qt::Key_Backspace);
        QTest::keyClick(dialog.Fax, Qt::Key_Home);
        QTest::keyClick(dialog.Fax, Qt::Key_Delete);
        QTest::keyClick(dialog.Fax, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(dialog.Fax->text(), QStringLiteral("71"));
        QCOMPARE(dialog.Fax->selectedText(), QStringLiteral("71"));
        QCOMPARE(dialog.statusText(0), QStringLiteral("Abbruch: Esc"));
        // Text that is not typed is not filtered.
        dialog.Fax->insert(QStringLiteral("+49 711"));
        // insert() replaced the selected 71. Typed, the plus and the blank would have been
        // dropped.
        QCOMPARE(dialog.Fax->text(), QStringLiteral("+49 711"));
        QCOMPARE(dialog.statusText(0), QStringLiteral("Abbruch: Esc"));
    }

    void enterAndEscape_data()
    {
        QTest::addColumn<QString>("focus");
        // Keys and dialog results travel as int and are cast back where they are used.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in Fax")
            << QStringLiteral("Fax") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("keypad Enter in Fax")
            << QStringLiteral("Fax") << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Esc in Fax")
            << QStringLiteral("Fax") << int(Qt::Key_Escape) << int(QDialog::Rejected);
        // A push button with the focus takes Enter itself, so the default button OK does not get
        // it.
        QTest::newRow("Enter on Abbruch")
            << QStringLiteral("Button2") << int(Qt::Key_Return) << int(QDialog::Rejected);
        QTest::newRow("Enter in the group")
            << QStringLiteral("VersandItem1") << int(Qt::Key_Return) << int(QDialog::Accepted);
    }

    void enterAndEscape()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        TFneuInteressent dialog;
        // Item 1 is chosen beforehand, so that the row that puts the focus on VersandItem1 starts
        // from the checked button of the group.
        dialog.setVersandIndex(1);
        const int got = runModal(dialog, [&] {
            // A wrong name fails here and leaves only this lambda; runModal() then closes the
            // dialog.
            QWidget *target = dialog.findChild<QWidget *>(focus);
            QVERIFY(target);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
        });
        QCOMPARE(got, result);
        // The buttons take both keys before the field's filter could count them as characters.
        QCOMPARE(dialog.statusText(0), QStringLiteral("Abbruch: Esc"));
        QCOMPARE(dialog.Fax->text(), QString());
    }

    void versandClick()
    {
        TFneuInteressent dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *mail = dialog.findChild<QRadioButton *>(QStringLiteral("VersandItem1"));
        auto *fax = dialog.findChild<QRadioButton *>(QStringLiteral("VersandItem0"));
        QCOMPARE(mail->text(), QStringLiteral("E-Mail"));
        QCOMPARE(fax->text(), QStringLiteral("Telefax"));
        // One click must do three things: choose item 1, change the label beside the field and
        // bring the focus back to Fax.
        QTest::mouseClick(mail, Qt::LeftButton);
        QCOMPARE(dialog.versandIndex(), 1);
        QCOMPARE(dialog.Label1->text(), QStringLiteral("E-Mail"));
        QCOMPARE(QApplication::focusWidget(), dialog.Fax);
        // The arrow keys in the group choose too.
        fax->setFocus();
        // Item 1 is still chosen from the click, so the index does not change here; what counts is
        // that the focus comes back all the same. It may do so after the key event, hence the
        // waiting comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(dialog.versandIndex(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), dialog.Fax);
        mail->setFocus();
        QTest::keyClick(mail, Qt::Key_Up);
        QCOMPARE(dialog.versandIndex(), 0);
        // After a change the label reads without the colon that it has when the dialog first
        // opens.
        QCOMPARE(dialog.Label1->text(), QStringLiteral("Faxnummer"));
        QTRY_COMPARE(QApplication::focusWidget(), dialog.Fax);
    }

    void stateKeptWhileHidden()
    {
        TFneuInteressent dialog;
        runModal(dialog, [&] {
            QTest::mouseClick(dialog.findChild<QRadioButton *>(QStringLiteral("VersandItem1")),
                              Qt::LeftButton);
            QTest::keyClicks(dialog.Fax, QStringLiteral("Max+@x.de"));
            QTest::keyClick(dialog.Fax, Qt::Key_Escape);
        });
        QCOMPARE(dialog.Fax->text(), QStringLiteral("max@x.de"));
        // The same object is opened a second time, so this shows what survives closing it with
        // Esc.
        const int result = runModal(dialog, [&] {
            QCOMPARE(dialog.Fax->text(), QStringLiteral("max@x.de"));
            QCOMPARE(dialog.versandIndex(), 1);
            QCOMPARE(dialog.Label1->text(), QStringLiteral("E-Mail"));
            // "Nur Zahlen!" stays, also after good characters and on a later opening.
            QCOMPARE(dialog.statusText(0), QStringLiteral("Nur Zahlen!"));
            QTest::keyClicks(dialog.Fax, QStringLiteral("1"));
            QCOMPARE(dialog.statusText(0), QStringLiteral("Nur Zahlen!"));
            QTest::keyClick(dialog.Fax, Qt::Key_Return);
        });
        // Accepted also proves that the steps ran to their end: a failed check among them would
        // have skipped the Enter and ended in Rejected.
        QCOMPARE(result, int(QDialog::Accepted));
    }
};

// The class is defined in this source file alone, so a runner gets its object through this
// function and owns the result. For the same reason the moc output is included below.
QObject *newFneuInteressentTest()
{
    return new FneuInteressentTest;
}

#include "tst_fneuinteressent.moc"
