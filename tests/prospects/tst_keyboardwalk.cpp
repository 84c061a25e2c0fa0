/*
 * Works the prospect window with key presses, and here and there a click, and checks where focus,
 * page, shown texts and current record end up. The data are the two prospects and two prices of
 * WalkOffice. Tests that leave these as they were share one window through sharedWindow(), and
 * init() drops it when the next test function begins; tests that save, or that need a fresh or a
 * dying window, build their own office and window. An edit made in the shared window has to be
 * taken back with cancel(), or the next row starts from changed data. The rights are granted
 * before each run and the override is replaced after it.
 */
#include "app/fmain.h"
#include "app/rights.h"
#include "dispatch/dispatchrun.h"
#include "dispatch/markers.h"
#include "fixture.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dblookupcombobox.h"
#include "pricelist/fanzeigenpreise.h"
#include "prospects/fneuinteressent.h"
#include "prospects/newoffer.h"
#include "prospects/recordrules.h"
#include "testsupport/messageanswers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using fixtures::prospect;
using fixtures::ProspectOffice;
using platform::MsgButton;
using platform::db::RecordSet;
using prospects::TFInteressent;

namespace {

// Two prospects and a price list of two entries. Brandt, the last one, holds an offer of his own
// whose rubric is not in the rubric list.
struct WalkOffice : ProspectOffice
{
    // The prices are added while the office is built, so they are there before any window is made
    // from it.
    WalkOffice() : ProspectOffice({prospect(10001, QStringLiteral("Alt")), brandt()})
    {
        append(velmaroFile(), QStringLiteral("Anzpreise"),
               {fixtures::price(11, QStringLiteral("Klein"), 100.0),
                fixtures::price(12, QStringLiteral("Stellen"), 250.5)});
    }
    // Static because the constructor calls it for the argument of the base class, when this
    // object's own part does not exist yet.
    static fixtures::Row brandt()
    {
        fixtures::Row row = prospect(10002, QStringLiteral("Brandt"));
        row.insert(QStringLiteral("Name2"), QStringLiteral("Kurz"));
        // Price, rubric and size differ from anything the two price entries hold (100.0 with
        // Klein, 250.5 with Stellen), so priceNumberTakenOnlyWhenChosen() can tell an untouched
        // offer from an overwritten one.
        row.insert(QStringLiteral("Preis"), 1482.30);
        row.insert(QStringLiteral("Rubrik"), QStringLiteral("Gesundheit"));
        row.insert(QStringLiteral("Groesse"), QStringLiteral("1/2 Seite"));
        row.insert(QStringLiteral("Laufzeit"), QStringLiteral("3 Monate"));
        return row;
    }
};

// Reads the current record and not the widgets, so it shows what an entry really wrote.
QString text(TFInteressent &w, const char *field)
{
    return w.Adresse->field(QString::fromLatin1(field)).asString();
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Gives a readable name even without a focus, so that a comparison fails with a message instead of
// reading through a null pointer.
QString focusName()
{
    return focused() ? focused()->objectName() : QStringLiteral("(none)");
}

// Presses a key where the focus is, as the keyboard does.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The focus is looked up anew for each press, so two presses in a row can reach two different
    // widgets.
    QTest::keyClick(focused(), Qt::Key(key), modifiers);
}

} // namespace

// The prospect window worked with the keyboard only, as a new user tries it.
class KeyboardWalkTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WalkOffice> m_office;
    // Stands after m_office so that it is destroyed before it: the window was made from that
    // office and works on its data.
    std::unique_ptr<TFInteressent> m_window;
    // Name of the test function the shared window was built for, empty when there is none.
    QByteArray m_windowFor;

    // One window for all rows of a test function whose rows leave it as they found it.
    TFInteressent &sharedWindow()
    {
        // The first row of a function builds the window, later rows get the same one.
        if (!m_window) {
            m_office = std::make_unique<WalkOffice>();
            m_window = m_office->window();
            m_windowFor = QTest::currentTestFunction();
        }
        // Done for each row, as another window may have been active in between, and focus checks
        // need an active window.
        m_window->activateWindow();
        // QVERIFY contains a plain return, which a function returning a reference cannot have, so
        // it stands in a lambda. A failure is recorded, but the window is still returned.
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        return *m_window;
    }
    void dropSharedWindow()
    {
        // The window goes first, then the office it was made from, the same order as in the
        // destructor.
        m_window.reset();
        m_office.reset();
        m_windowFor.clear();
    }

private slots:
    void init()
    {
        // Answers yes for any right asked for, so no test depends on the rights of a user.
        app::setRightsOverride([](int) { return true; });
        // init() runs before each row, but the function name stays the same for all rows of one
        // function. The window therefore lives through them and goes before the first row of the
        // next function.
        if (m_windowFor != QTest::currentTestFunction())
            dropSharedWindow();
    }
    void cleanup() { app::setRightsOverride({}); }
    // No init() follows the last test, so its window is dropped here.
    void cleanupTestCase() { dropSharedWindow(); }

    // Nothing is chosen at start, and a choice of the item already shown writes it again.
    void salutationFromTheEnterChain_data()
    {
        QTest::addColumn<bool>("chosenBefore");
        QTest::addColumn<QString>("anrede");
        // The window opens on Brandt, the last record, so the first row greets Brandt. The second
        // row moves to Alt and greets her with the choice made before.
        QTest::newRow("first choice: the first item") << false << "Sehr geehrter Herr Brandt,";
        QTest::newRow("the item chosen before") << true << "Sehr geehrte Frau Alt,";
    }
    void salutationFromTheEnterChain()
    {
        QFETCH(bool, chosenBefore);
        QFETCH(QString, anrede);
        WalkOffice office;
        testsupport::MessageAnswers answers;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(w->Anrede2->currentIndex(), -1);
        QCOMPARE(w->Anrede2->currentText(), QString());
        if (chosenBefore) {
            w->Anrede2->setFocus();
            // A letter typed into the closed list picks the item that starts with it.
            press(Qt::Key_F);
            QCOMPARE(w->Anrede2->currentText(), QStringLiteral("Frau"));
            // Takes the salutation back out of Brandt's record before the move; the list itself
            // goes on showing Frau.
            w->Adresse->cancel();
            w->Adresse->first();
        }
        QWidget *name2 = w->findChild<QWidget *>(QStringLiteral("EdName2"));
        name2->setFocus();
        // Enter in this field must lead on to the salutation and open its list.
        press(Qt::Key_Return);
        QTRY_VERIFY(w->Anrede2->view()->isVisible());
        // In the second row this confirms the item already shown. The index does not change, yet
        // the salutation must be written, so code that reacts to a changed index alone would fail
        // here.
        QTest::keyClick(w->Anrede2->view(), Qt::Key_Return);
        QTRY_VERIFY(!w->Anrede2->view()->isVisible());
        QCOMPARE(text(*w, "Anrede"), anrede);
        QCOMPARE(w->EdAnrede->text(), anrede);
        QVERIFY(w->save->isEnabled());
        // No message may have come up during the whole walk.
        QCOMPARE(answers.shown().size(), 0);
    }

    // The price number stays in its field from record to record, but only a number typed or
    // picked in this visit of the field is taken.
    void priceNumberTakenOnlyWhenChosen_data()
    {
        QTest::addColumn<QString>("from"); // the key leads from here into the field
        QTest::addColumn<int>("key");
        // The two rows start from different lists, because Enter and Tab come into the number
        // field from different places.
        QTest::newRow("walked with Enter") << "rubrikbox" << int(Qt::Key_Return);
        QTest::newRow("walked with Tab") << "Gruppenbox" << int(Qt::Key_Tab);
    }
    void priceNumberTakenOnlyWhenChosen()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        WalkOffice office;
        testsupport::MessageAnswers answers;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Adresse->first();
        w->PListe->setFocus();
        // With the second digit the number matches an entry: its name goes into the size and the
        // focus moves on to the next field.
        QTest::keyClicks(w->PListe, QStringLiteral("12"));
        QCOMPARE(focused(), w->vermittlerbox);
        QCOMPARE(text(*w, "Groesse"), QStringLiteral("Stellen; 1/4 Seite"));
        // Saved and not cancelled, so that the move to Brandt starts from a record at rest. This
        // is one reason for the test to have its own office.
        press(Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(w->Adresse->state(), RecordSet::State::Browse);

        // Brandt's offer, walked through from the rubric on: the field still reads 12.
        w->Adresse->last();
        QCOMPARE(w->EdName->text(), QStringLiteral("Brandt"));
        QCOMPARE(w->PListe->text(), QStringLiteral("12"));
        w->findChild<QWidget *>(from)->setFocus();
        // The first press leads into the number field, the second one out of it, with nothing
        // typed in between.
        press(key);
        QCOMPARE(focused(), w->PListe);
        press(key);
        QVERIFY(focused() != w->PListe);
        // Browse shows that walking through did not even begin an edit; had the 12 been taken, the
        // price would be 250.5 and the size would start with Stellen.
        QCOMPARE(w->Adresse->state(), RecordSet::State::Browse);
        QCOMPARE(w->Adresse->field(QStringLiteral("Preis")).asFloat(), 1482.30);
        QCOMPARE(text(*w, "Rubrik"), QStringLiteral("Gesundheit"));
        QCOMPARE(text(*w, "Groesse"), QStringLiteral("1/2 Seite"));

        // Typed in this visit, the number is taken as before.
        w->PListe->setFocus();
        // The old 12 is still in the field, so it has to be selected for the new digits to replace
        // it.
        w->PListe->selectAll();
        QTest::keyClicks(w->PListe, QStringLiteral("11"));
        QCOMPARE(text(*w, "Groesse"), QStringLiteral("Klein; 1/4 Seite"));
        QCOMPARE(w->Adresse->field(QStringLiteral("Preis")).asFloat(), 100.0);
        w->Adresse->cancel();
        QCOMPARE(answers.shown().size(), 0);
    }

    // The digit fields drop typed characters, not the editing keys.
    void deleteWorksInDigitFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("Telefax") << "EdFax"
                                 << "0711"
                                 << "711";
        QTest::newRow("Telefon") << "edfon"
                                 << "0711"
                                 << "711";
        // A single digit, because a number that matches an entry moves the focus on, as 12 does
        // above. 7 matches neither 11 nor 12.
        QTest::newRow("Preisliste Nr") << "PListe"
                                       << "7"
                                       << "";
    }
    void deleteWorksInDigitFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        TFInteressent &w = sharedWindow();
        auto *edit = w.findChild<QLineEdit *>(field);
        edit->setFocus();
        // The field may hold the record's own number, so it is emptied first, with a key and not
        // by code.
        edit->selectAll();
        press(Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        press(Qt::Key_Home);
        // Delete with the character the keyboard sends along with it.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Delete, QString(QChar(0x7f)),
                            Qt::NoModifier);
        QCOMPARE(edit->text(), left);
        QCOMPARE(focused(), edit);
        // The price number is not part of the record and stays in its field, so cancel() alone
        // would not clear it for the next row. The focus leaves the field before the record is
        // reset.
        edit->clear();
        w.EdName->setFocus();
        w.Adresse->cancel();
    }

    // Out of the overview grid and between the pages with the keyboard.
    void pagesByKeyboard_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focus"); // "!name": anywhere but there
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        // Plain Tab leaves the grid but stays on the overview page; the rows with Ctrl change the
        // page.
        QTest::newRow("grid: Tab") << "DBGrid1" << int(Qt::Key_Tab) << 0 << "TabSheet2"
                                   << "!DBGrid1";
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still set.
        QTest::newRow("grid: Shift+Tab")
            << "DBGrid1" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "TabSheet2"
            << "!DBGrid1";
        QTest::newRow("grid: Ctrl+Tab") << "DBGrid1" << int(Qt::Key_Tab) << ctrl << "TabSheet4"
                                        << "EdName";
        // Forward and backward lead from the grid to the same page.
        QTest::newRow("grid: Ctrl+Shift+Tab")
            << "DBGrid1" << int(Qt::Key_Backtab) << ctrlShift << "TabSheet4"
            << "EdName";
        QTest::newRow("grid: Ctrl+PgDn")
            << "DBGrid1" << int(Qt::Key_PageDown) << ctrl << "TabSheet4"
            << "EdName";
        QTest::newRow("grid: Ctrl+PgUp") << "DBGrid1" << int(Qt::Key_PageUp) << ctrl << "TabSheet4"
                                         << "EdName";
        QTest::newRow("grid: Esc") << "DBGrid1" << int(Qt::Key_Escape) << 0 << "TabSheet4"
                                   << "EdName";
        QTest::newRow("grid: Enter") << "DBGrid1" << int(Qt::Key_Return) << 0 << "TabSheet4"
                                     << "EdName";
        // F6 goes round three areas: from the page to the search field, from there to the letter
        // tabs and back to the page. Shift+F6 goes the other way, so from the grid it reaches the
        // tabs at once.
        QTest::newRow("grid: F6") << "DBGrid1" << int(Qt::Key_F6) << 0 << "TabSheet2"
                                  << "suchename";
        QTest::newRow("grid: Shift+F6")
            << "DBGrid1" << int(Qt::Key_F6) << int(Qt::ShiftModifier) << "TabSheet2"
            << "Control";
        QTest::newRow("field: Ctrl+Tab") << "edOrt" << int(Qt::Key_Tab) << ctrl << "TabSheet2"
                                         << "DBGrid1";
        QTest::newRow("list: Ctrl+PgUp")
            << "rubrikbox" << int(Qt::Key_PageUp) << ctrl << "TabSheet2"
            << "DBGrid1";
        QTest::newRow("field: F6") << "edOrt" << int(Qt::Key_F6) << 0 << "TabSheet4"
                                   << "suchename";
        QTest::newRow("search: F6") << "suchename" << int(Qt::Key_F6) << 0 << "TabSheet4"
                                    << "Control";
        QTest::newRow("tabs: F6") << "Control" << int(Qt::Key_F6) << 0 << "TabSheet4"
                                  << "EdName";
    }
    void pagesByKeyboard()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, page);
        QFETCH(QString, focus);
        TFInteressent &w = sharedWindow();
        testsupport::MessageAnswers answers;
        // Kept for the end, where it shows that none of the keys moved to another record.
        const QString current = text(w, "Name");
        // The field of the offer page used last is where the focus goes back to.
        w.control1->setCurrentWidget(w.TabSheet4);
        w.EdName->setFocus();
        if (from == QStringLiteral("DBGrid1"))
            w.control1->setCurrentWidget(w.TabSheet2);
        auto *start = w.findChild<QWidget *>(from);
        QVERIFY(start);
        start->setFocus();
        // Checked before the key, so that a start that cannot take the focus is not mistaken for a
        // key that went wrong.
        QCOMPARE(focused(), start);
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.control1->currentWidget()->objectName(), page);
        QVERIFY(focused());
        // For these rows any other place will do, but it must be a visible widget inside this
        // window, so a focus that got lost does not pass.
        if (focus.startsWith(u'!')) {
            QVERIFY2(focusName() != focus.mid(1), qPrintable(focusName()));
            QVERIFY(w.isAncestorOf(focused()) && focused()->isVisible());
        } else {
            QCOMPARE(focusName(), focus);
        }
        QCOMPARE(text(w, "Name"), current);
        QCOMPARE(answers.shown().size(), 0);
    }

    // Inside the main window the pages switch as well; the document area keeps no key of them.
    void pagesInsideTheMainWindow()
    {
        WalkOffice office;
        // Has to come before open(), which is given the two modules.
        office.makeDataModules();
        testsupport::MessageAnswers answers;
        fixtures::Login login;
        // Declared after the office and the login, so the main window is destroyed while both
        // still exist.
        app::Tfmain fmain({});
        // A guarded pointer, as the test does not own this window.
        QPointer<TFInteressent> w = TFInteressent::open(fmain, *office.Data, *office.DataF);
        fmain.show();
        QVERIFY(QTest::qWaitForWindowActive(&fmain));
        QCOMPARE(focused(), w->EdName);
        // Goes through the same stations as the grid and field rows above: to the overview, back
        // with Esc, and over again with Ctrl+PgUp.
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w->control1->currentWidget(), w->TabSheet2);
        QCOMPARE(focused(), w->DBGrid1);
        press(Qt::Key_Escape);
        QCOMPARE(w->control1->currentWidget(), w->TabSheet4);
        QCOMPARE(focused(), w->EdName);
        press(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(w->control1->currentWidget(), w->TabSheet2);
        QCOMPARE(answers.shown().size(), 0);
    }

    void newOfferFromTheOverview_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("grid") << "DBGrid1";
        QTest::newRow("search field") << "suchename";
    }
    void newOfferFromTheOverview()
    {
        QFETCH(QString, from);
        TFInteressent &w = sharedWindow();
        testsupport::MessageAnswers answers;
        w.control1->setCurrentWidget(w.TabSheet2);
        w.findChild<QWidget *>(from)->setFocus();
        bool dialogShown = false;
        // Queued before the key is pressed, so it can close the dialog even if the press does not
        // return until then.
        QTimer::singleShot(0, &w, [&] {
            QTRY_VERIFY(w.newOffer->dialog() && w.newOffer->dialog()->isVisible());
            // Set once the dialog is up. Without the flag the test would also pass if Alt+A opened
            // nothing and the offer page was merely shown.
            dialogShown = true;
            QCOMPARE(w.control1->currentWidget(), w.TabSheet4);
            w.newOffer->dialog()->reject();
        });
        press(Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(dialogShown);
        QCOMPARE(w.control1->currentWidget(), w.TabSheet4);
        // Still Alt and Brandt: a dialog that was turned down adds no record.
        QCOMPARE(w.Adresse->recordCount(), 2);
    }

    // Ctrl with the marker's value presses its button from any field of the offer page.
    void markerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("value");
        // The digit, the button's number and the stored value are the same; the label is what VArt
        // shows for it. With Ctrl+2 that is Email and the value 2.
        QTest::newRow("Ctrl+0") << int(Qt::Key_0) << "Versendet!" << 0;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << "Telefax" << 1;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << "Email" << 2;
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << "Post" << 3;
    }
    void markerKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, label);
        QFETCH(int, value);
        TFInteressent &w = sharedWindow();
        w.control1->setCurrentWidget(w.TabSheet4);
        // Another marker first, so that each key shows a change.
        QTest::mouseClick(value == 3 ? w.r2 : w.r3, Qt::LeftButton);
        w.edgroesse->setFocus();
        press(key, Qt::ControlModifier);
        QCOMPARE(w.VArt->text(), label);
        // The label alone could change without the record, so the stored value is compared too.
        QCOMPARE(w.Adresse->field(QStringLiteral("Versandart")).asInteger(), value);
        // Pressing the marker by key must not pull the focus out of the field being worked in.
        QCOMPARE(focused(), w.edgroesse);
        // Reached by Tab as well: the group stands after the size in the tab order.
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w.r0);
        // Drops both markers set here, so the next row starts from the stored one.
        w.Adresse->cancel();
    }

    void sortMenuByKeyboard()
    {
        TFInteressent &w = sharedWindow();
        w.EdName->setFocus();
        press(Qt::Key_F9);
        QTRY_VERIFY(w.Sortmenu1->isVisible());
        // The point (0, height) of the button is its lower left corner, so the menu opened by key
        // hangs right under it, as a drop-down does.
        QCOMPARE(w.Sortmenu1->pos(), w.Sortbutton->mapToGlobal(QPoint(0, w.Sortbutton->height())));
        QTest::keyClick(w.Sortmenu1, Qt::Key_Down);
        QTest::keyClick(w.Sortmenu1, Qt::Key_Return);
        QTRY_VERIFY(!w.Sortmenu1->isVisible());
        // One Down and Enter must choose sorting by name, and the prompt of the search field
        // follows that choice.
        QVERIFY(w.Nachname1->isChecked());
        QCOMPARE(w.lsuche->text(), QStringLiteral("Name?"));
    }

    void priceListByKeyboard()
    {
        TFInteressent &w = sharedWindow();
        testsupport::MessageAnswers answers;
        w.PListe->setFocus();
        // Set before F4, because the price list is modal and the key press returns only after it
        // has closed. For that reason the checks below need no waiting.
        QTimer::singleShot(0, &w, [&] {
            // Gives null when nothing modal is open or when it is a window of another type.
            auto *window = qobject_cast<Tfanzeigenpreise *>(QApplication::activeModalWidget());
            QVERIFY(window);
            window->tab->setFocus();
            // From the first entry, 11, down to the second, 12.
            QTest::keyClick(window->tab, Qt::Key_Down);
            QTest::mouseClick(window->Button1, Qt::LeftButton);
        });
        press(Qt::Key_F4);
        QCOMPARE(w.PListe->text(), QStringLiteral("12"));
        QCOMPARE(text(w, "Groesse"), QStringLiteral("Stellen; 1/4 Seite"));
        QCOMPARE(answers.shown().size(), 0);
        w.Adresse->cancel();
    }

    // A refused jump leaves the tab of the letter shown before.
    void refusedJumpKeepsTheTab()
    {
        WalkOffice office;
        testsupport::MessageAnswers answers;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->EdName->setFocus();
        w->EdName->selectAll();
        // Emptying the name by key starts an edit, which the jump would have to save first.
        press(Qt::Key_Backspace);
        QCOMPARE(w->Adresse->state(), RecordSet::State::Edit);
        // Given before the click, since the message appears while the click is still being
        // handled.
        answers.setNextAnswer(MsgButton::Ok);
        QTest::mouseClick(w->Control, Qt::LeftButton, {}, w->Control->tabRect(12).center());
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Sie haben keinen Namen eingegeben!")});
        // The click has already hit tab 12, so this shows that the bar went back to, or stayed on,
        // the tab of the record still shown.
        QCOMPARE(w->Control->currentIndex(), 0);
        QCOMPARE(w->Adresse->field(QStringLiteral("KDNr")).asInteger(), 10002);
        // With a name the same tab jumps.
        w->EdName->setFocus();
        QTest::keyClicks(w->EdName, QStringLiteral("Mohr"));
        QTest::mouseClick(w->Control, Qt::LeftButton, {}, w->Control->tabRect(12).center());
        QCOMPARE(w->Control->currentIndex(), 12);
        // No other prospect is called Mohr, so this is Brandt's record, saved under the new name
        // and found again.
        QCOMPARE(text(*w, "Name"), QStringLiteral("Mohr"));
        // Still the one message from the refused jump.
        QCOMPARE(answers.shown().size(), 1);
    }

    // Texts are whole in their buttons.
    void captionsFitTheirButtons_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *name : {"r0", "r1", "r2", "r3", "Sortbutton"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void captionsFitTheirButtons()
    {
        QFETCH(QString, button);
        TFInteressent &w = sharedWindow();
        auto *widget = w.findChild<QToolButton *>(button);
        QVERIFY(widget);
        // In the window's font, within the frame the style draws, and below the picture when
        // the caption stands under it.
        QCOMPARE(widget->font(), w.font());
        // The style draws a frame of this width on each side, so the room for the text is smaller
        // by it all round.
        const int frame =
            widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
        QRect room = widget->rect().adjusted(frame, frame, -frame, -frame);
        // A tool bar's buttons show their pictures in the bar's size.
        const auto *bar = qobject_cast<QToolBar *>(widget->parentWidget());
        const QSize picture = bar ? bar->iconSize() : widget->iconSize();
        // The caption gets what is left under the picture and a gap of 3. For example, a button 50
        // high with a frame of 2 and a picture of 24 has 46 inside and 46 - 27 = 19 for the text.
        if (widget->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            room.setTop(room.top() + picture.height() + 3);
        const QFontMetrics metrics = widget->fontMetrics();
        // The advance width of the text on a single line, and the full line height of the font.
        const QSize needed(metrics.horizontalAdvance(widget->text()), metrics.height());
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(QStringLiteral("needs %1x%2, has %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    // The note beside the address is in the window's colour, not an entry field's white.
    void noteInTheWindowColour()
    {
        TFInteressent &w = sharedWindow();
        auto *memo = w.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        // Takes a picture of the drawn widget, so the real colour is compared and not just a
        // palette entry.
        const QImage shot = memo->grab().toImage();
        // Below the six lines, inside the frame.
        const QColor blank = shot.pixelColor(shot.width() - 6, shot.height() - 4);
        QCOMPARE(blank, w.TabSheet4->palette().color(QPalette::Window));
    }

    // An open list highlights what the box shows, or its first item: Down goes to the second,
    // Enter takes the highlighted one.
    void openListHighlights_data()
    {
        QTest::addColumn<QString>("before"); // Enter here opens the list
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("chosen");
        // The number is how often Down is pressed: 0 must give the first item of the list, 1 the
        // second.
        QTest::newRow("Gruppe: Enter") << "edOrt"
                                       << "Gruppenbox" << 0 << "Autohaus";
        QTest::newRow("Gruppe: Down, Enter") << "edOrt"
                                             << "Gruppenbox" << 1 << "Bäckerei";
        QTest::newRow("Rubrik: Enter") << "Gruppenbox"
                                       << "rubrikbox" << 0 << "Motor";
        QTest::newRow("Rubrik: Down, Enter") << "Gruppenbox"
                                             << "rubrikbox" << 1 << "Wohnen";
        QTest::newRow("Anrede: Down, Enter") << "EdName2"
                                             << "Anrede2" << 1 << "Frau";
    }
    void openListHighlights()
    {
        QFETCH(QString, before);
        QFETCH(QString, list);
        QFETCH(int, downs);
        QFETCH(QString, chosen);
        TFInteressent &w = sharedWindow();
        w.control1->setCurrentWidget(w.TabSheet4);
        w.Adresse->first(); // Alt: no group, no rubric
        auto *box = w.findChild<QComboBox *>(list);
        QVERIFY(box);
        w.findChild<QWidget *>(before)->setFocus();
        // From the group list, Enter opens the next list only when it is closed itself.
        if (auto *from = qobject_cast<QComboBox *>(focused()))
            from->hidePopup();
        // Nothing is chosen yet, so the highlight seen below can only come from opening the list.
        QCOMPARE(box->currentIndex(), -1);
        press(Qt::Key_Return);
        QTRY_VERIFY(box->view()->isVisible());
        QAbstractItemView *view = box->view();
        // The first item must be the current one and also be selected. Were it not current, one
        // Down would land on it instead of on the second, and the rows with Down would get the
        // wrong text.
        QCOMPARE(view->currentIndex().row(), 0);
        QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(box->currentText(), chosen);
        w.Adresse->cancel();
        // The salutation list keeps its choice from record to record, as it should.
        const QSignalBlocker quiet(w.Anrede2);
        // Sets the list back to no choice for a later row, which checks for -1. The signals are
        // blocked so that this does not write to the record after cancel().
        w.Anrede2->setCurrentIndex(-1);
    }

    // The record rules, the new-offer action, the markers and the dispatch run go with the
    // window, and so does the new-offer dialog once it was opened.
    void windowOwnsItsHelpers()
    {
        WalkOffice office;
        auto w = office.window();
        // Closes the new-offer dialog that the button call below opens, so that call can return.
        QTimer::singleShot(0, w.get(), [&] {
            if (w->newOffer->dialog())
                w->newOffer->dialog()->reject();
        });
        w->SpeedButton10Click();
        // Guarded pointers, which turn null when their object is destroyed. The dialog is closed
        // by now but still exists, so it belongs in the list.
        const QList<QPointer<QObject>> helpers{w->rules, w->newOffer, w->markers, w->dispatchRun,
                                               w->newOffer->dialog()};
        // They must exist first, or the check after the reset would pass for a helper that was
        // never made.
        for (const QPointer<QObject> &helper : helpers)
            QVERIFY(helper);
        // No event loop runs between this and the next check, so a helper that is removed with
        // deleteLater() would still count as alive.
        w.reset();
        for (const QPointer<QObject> &helper : helpers)
            QVERIFY(!helper);
    }
};

// Gives the runner a new test object, which the caller owns; the class itself is known in this
// source file alone.
QObject *newKeyboardWalkTest()
{
    return new KeyboardWalkTest;
}

#include "tst_keyboardwalk.moc"
