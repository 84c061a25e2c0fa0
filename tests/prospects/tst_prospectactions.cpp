/*
 * Drives the prospect window with keys, mouse clicks and a menu action, and checks what the window
 * shows against what the database file holds. Each test builds its own ActionOffice and opens a
 * window from it, which starts on the last prospect, 10002. Values in the window's table may still
 * be pending, while stored() reads the file over a connection of its own, so comparing both shows
 * when a change is saved. Modal dialogs and messages block the call that opens them, so their
 * answers are arranged beforehand, by a timer or through MessageAnswers.
 */
#include "app/rights.h"
#include "dispatch/fversand.h"
#include "fixture.h"
#include "platform/core/clock.h"
#include "platform/db/query.h"
#include "platform/dbwidgets/dbcombobox.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dblookupcombobox.h"
#include "platform/shell/documentopener.h"
#include "pricelist/fanzeigenpreise.h"
#include "prospects/fneuinteressent.h"
#include "prospects/newoffer.h"
#include "testsupport/messageanswers.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using fixtures::prospect;
using fixtures::ProspectOffice;
using platform::MsgButton;
using prospects::TFInteressent;

namespace {

// An office with two prospects and a price list of two entries; 12 has no Preis2 and no Folge.
struct ActionOffice : ProspectOffice
{
    // Price list, settings and template have to be in place before a test calls window(), so they
    // are all written here. Prices go to the velmaro file, prospects are in the angebot file.
    ActionOffice()
        : ProspectOffice(
              {prospect(10001, QStringLiteral("Alt")), prospect(10002, QStringLiteral("Schmidt"))})
    {
        append(velmaroFile(), QStringLiteral("Anzpreise"),
               {fixtures::price(11, QStringLiteral("Klein"), 100.0, 20.0, 50.0),
                fixtures::price(12, QStringLiteral("Stellen"), 250.5, {}, {})});
        folder.write(QStringLiteral("txt/angebot.txt"), "Fax\r\nEmail\r\nPost\r\n");
        // The paths are put in at run time because the folder differs per office. The template is
        // given relative to that folder, and the dispatch test expects it to be opened with its
        // full path.
        folder.write(QStringLiteral("kalvor.ini"),
                     "[db]\r\nPath=" + velmaroFile().toUtf8() +
                         "\r\nABPath=" + angebotFile().toUtf8() +
                         "\r\nmin=10000\r\nminsql=< 50000\r\n[Word]\r\n"
                         "AZ-Fax=vorlagen/AZ-Fax.odt\r\n");
        folder.write(QStringLiteral("vorlagen/AZ-Fax.odt"), "Brief");
    }
    QVariant stored(const QString &field, int kdnr)
    {
        platform::db::Database db(QStringLiteral("Check"));
        db.setDatabaseName(angebotFile());
        QSqlQuery q =
            db.run(QStringLiteral("SELECT %1 FROM FaxAdresse WHERE KDNr = ?").arg(field), {kdnr});
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<none>"));
    }
};

// Reads the window's current record, pending changes included, in contrast to
// ActionOffice::stored.
QString text(TFInteressent &w, const char *field)
{
    return w.Adresse->field(QString::fromLatin1(field)).asString();
}

// Types a fax number into the new-offer dialog and presses Enter, once the dialog shows: an
// accelerator clicks its button a moment later.
struct NewOfferTyper
{
    QTimer timer;
    // The timer goes on ticking every 10 ms, also while the dialog handles the keys, so this is
    // set before typing to keep the number from being entered twice.
    bool typed = false;

    NewOfferTyper(TFInteressent &w, const QString &fax)
    {
        // The window is the context object, so the connection ends with it. The lambda also holds
        // this, so a typer must not be copied or moved while its timer runs.
        QObject::connect(&timer, &QTimer::timeout, &w, [this, &w, fax] {
            prospects::TFneuInteressent *dialog = w.newOffer->dialog();
            if (typed || !dialog || !dialog->isVisible())
                return;
            typed = true;
            QTest::keyClicks(dialog->Fax, fax);
            QTest::keyClick(dialog->Fax, Qt::Key_Return);
        });
        timer.start(10);
    }
};

// "Angebot" clicked, and the dispatch dialog confirmed with OK as it opens.
void runDispatchByToolButton(prospects::TFInteressent &w)
{
    // Has to be scheduled before the click: the timer fires inside the dialog's own event loop,
    // while the click returns only after the dialog has closed.
    QTimer::singleShot(0, &w, [] {
        auto *dialog = qobject_cast<dispatch::Tfversand *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(w.ToolButton10, Qt::LeftButton);
}

} // namespace

// Each test works on its own office, so no stored data passes from one to the next. What could
// carry over are the two application-wide overrides, which cleanup() takes back.
class ProspectActionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. All rights are granted, so that no action is held
    // back by the rights of a user.
    void init()
    {
        app::setRightsOverride([](int) { return true; });
    }
    // Runs after a failed test too. The opener of one test refers to a local list of that test, so
    // it must not stay installed once the test has ended.
    void cleanup()
    {
        app::setRightsOverride({});
        platform::setDocumentOpener({});
    }

    // "Abbrechen" in the duplicate question shows the prospect it names, also one that another
    // workstation stored after the window read its prospects.
    void duplicateQuestionShowsARecordStoredElsewhere()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QString shownBefore = text(*w, "KDNr");
        auto zettel = prospect(77777, QStringLiteral("Zettelmann"));
        // Stored with a blank but typed without one further down: the duplicate search has to find
        // "0711 999" for "0711999".
        zettel.insert(QStringLiteral("Telefax"), QStringLiteral("0711 999"));
        // Written after the window was opened, so the window's table does not know this record
        // yet.
        ProspectOffice::append(office.angebotFile(), QStringLiteral("FaxAdresse"), {zettel});
        testsupport::MessageAnswers answers;
        // Queued before the dialog is opened, because the question comes up while the dialog's
        // input is being handled.
        answers.setNextAnswer(MsgButton::Cancel);
        NewOfferTyper typer(*w, QStringLiteral("0711999"));
        QTest::keyClick(w->EdName, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(answers.texts().size(), 1);
        typer.timer.stop();
        QCOMPARE(answers.texts().first(),
                 QStringLiteral("Faxnummer \"0711999\" (KD-Nr: 77777, Zettelmann) ist schon "
                                "vorhanden! Trotzdem anlegen? (Abbrechen zeigt Kundendaten an)"));
        QTRY_COMPARE(text(*w, "KDNr"), QStringLiteral("77777"));
        // Makes sure that the window really moved and was not on this record from the start.
        QVERIFY(shownBefore != QStringLiteral("77777"));
        QCOMPARE(text(*w, "Name"), QStringLiteral("Zettelmann"));
        QCOMPARE(w->EdName->text(), QStringLiteral("Zettelmann"));
        // The two prospects of the office and Zettelmann: the number was not used to create a
        // fourth record.
        QCOMPARE(w->Adresse->recordCount(), 3);
        QCOMPARE(w->Adresse->state(), platform::db::RecordSet::State::Browse);
    }

    void newOfferFromTheKeyboard()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        testsupport::MessageAnswers answers;
        // An accelerator clicks its button a moment later; the dialog is answered once it shows.
        NewOfferTyper typer(*w, QStringLiteral("0711123"));
        QTest::keyClick(w->EdName, Qt::Key_A, Qt::AltModifier);
        // The new record is counted as soon as the dialog is done, before it is saved.
        QTRY_COMPARE(w->Adresse->recordCount(), 3);
        typer.timer.stop();
        // 0711123 belongs to no other prospect, so no duplicate question may appear.
        QVERIFY(answers.shown().isEmpty());
        // The window's focus, which it has again once the desktop makes it active after the dialog.
        QCOMPARE(w->focusWidget(), w->EdName);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(QApplication::focusWidget(), w->EdName);
        // The next number after the highest one present, 10002.
        QCOMPARE(text(*w, "KDNr"), QStringLiteral("10003"));
        // The first type of the list is chosen, and shown in its list.
        QCOMPARE(w->typbox->currentIndex(), 0);
        QVERIFY(w->save->isEnabled());
        QTest::keyClicks(w->EdName, QStringLiteral("Neumann"));
        QTest::keyClick(w->EdName, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(w->Adresse->state(), platform::db::RecordSet::State::Browse);
        QCOMPARE(office.stored(QStringLiteral("Name"), 10003).toString(),
                 QStringLiteral("Neumann"));
        QCOMPARE(office.stored(QStringLiteral("Telefax"), 10003).toString(),
                 QStringLiteral("0711123"));
        // The fax number entered in the dialog sets the marker to 1, the value the window shows as
        // "Telefax".
        QCOMPARE(office.stored(QStringLiteral("Versandart"), 10003).toInt(), 1);
        QCOMPARE(office.stored(QStringLiteral("Typ"), 10003).toString(), QStringLiteral("AZ"));
        QVERIFY(!w->save->isEnabled());
    }

    void markerButtonPendingUntilSaved()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // A stored marker that is null reads as 0.
        QCOMPARE(w->VArt->text(), QStringLiteral("Versendet!"));
        // The button writes its marker into the record without posting. The window shows "Post" at
        // once, while the file keeps its null until save is clicked.
        QTest::mouseClick(w->r3, Qt::LeftButton);
        QCOMPARE(w->VArt->text(), QStringLiteral("Post"));
        QVERIFY(w->save->isEnabled());
        QVERIFY(office.stored(QStringLiteral("Versandart"), 10002).isNull());
        QTest::mouseClick(w->save, Qt::LeftButton);
        QCOMPARE(office.stored(QStringLiteral("Versandart"), 10002).toInt(), 3);
    }

    void typedPriceNumberFillsTheOffer()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Focus goes to another field first, so that PListe is sure to receive it anew and not to
        // have had it already.
        w->rubrikbox->setFocus();
        w->PListe->setFocus();
        // The "x" is dropped while typing, which leaves "12". The lookup then runs without Enter:
        // the offer is filled and the focus has moved on to vermittlerbox.
        QTest::keyClicks(w->PListe, QStringLiteral("1x2"));
        QCOMPARE(w->PListe->text(), QStringLiteral("12"));
        QCOMPARE(QApplication::focusWidget(), w->vermittlerbox);
        QCOMPARE(text(*w, "Groesse"), QStringLiteral("Stellen; 1/4 Seite"));
        QCOMPARE(text(*w, "Rubrik"), QStringLiteral("Stellenmarkt"));
        QCOMPARE(text(*w, "Laufzeit"), QStringLiteral("1 Monat"));
        // Sent to vermittlerbox because it has the focus now; the accelerator saves from there.
        QTest::keyClick(w->vermittlerbox, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(w->Adresse->state(), platform::db::RecordSet::State::Browse);
        // Preis2 of 0 is stored empty, an empty Folge as 0.
        QVERIFY(office.stored(QStringLiteral("Preis2"), 10002).isNull());
        QCOMPARE(office.stored(QStringLiteral("Folgemonat"), 10002).toDouble(), 0.0);
        QCOMPARE(office.stored(QStringLiteral("Preis"), 10002).toDouble(), 250.5);
        // The number stays for the next record.
        w->Adresse->first();
        QCOMPARE(w->PListe->text(), QStringLiteral("12"));
    }

    void pastedTextIsNoExpression()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        testsupport::MessageAnswers answers;
        // One answer is enough, since just the refused text brings up a message.
        answers.setNextAnswer(MsgButton::Ok);
        // Goes through the clipboard because pasted text keeps the letters that are dropped when
        // typed. The field is cleared first so that nothing is added to earlier input.
        const auto paste = [&](const QString &text) {
            QApplication::clipboard()->setText(text);
            w->PListe->setFocus();
            w->PListe->clear();
            QTest::keyClick(w->PListe, Qt::Key_V, Qt::ControlModifier);
        };
        paste(QStringLiteral("1 or 1=1"));
        QCOMPARE(w->PListe->text(), QStringLiteral("1 or 1=1"));
        // Leaving the field starts the lookup for text that did not start it by itself. The text
        // is refused with one message that quotes it, and the record is not put into edit.
        w->edpreis->setFocus();
        QCOMPARE(answers.shown().size(), 1);
        QVERIFY2(answers.texts().first().contains(u"1 or 1=1"),
                 qPrintable(answers.texts().first()));
        QCOMPARE(w->Adresse->state(), platform::db::RecordSet::State::Browse);
        // An unknown number copies nothing and says nothing.
        paste(QStringLiteral("99"));
        // The two digits start the lookup on pasting, as they do when typed, and the focus moves
        // on although no price was found.
        QCOMPARE(QApplication::focusWidget(), w->vermittlerbox);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(w->Adresse->state(), platform::db::RecordSet::State::Browse);
    }

    void salutationFromTheList()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Anrede2->setFocus();
        // The key chooses the entry beginning with F. That choice alone builds the salutation from
        // the current prospect's name and leaves it pending.
        QTest::keyClick(w->Anrede2, Qt::Key_F);
        QCOMPARE(w->Anrede2->currentText(), QStringLiteral("Frau"));
        QCOMPARE(w->EdAnrede->text(), QStringLiteral("Sehr geehrte Frau Schmidt,"));
        QVERIFY(w->save->isEnabled());
        // Ends the pending edit before moving, so that nothing is saved. The list keeps "Frau" for
        // the next record, as its choice does not belong to the record.
        w->Adresse->cancel();
        w->Adresse->first();
        QCOMPARE(w->Anrede2->currentText(), QStringLiteral("Frau"));
    }

    void pickFromThePriceListWindow_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Abbruch") << false;
    }
    // Runs once with OK and once with Abbruch. Cancelling has to leave the number field, the
    // rubric and the record state as they were, although another price was marked in the list.
    void pickFromThePriceListWindow()
    {
        QFETCH(bool, ok);
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Scheduled before the click that opens the modal window. Capturing by reference works
        // because the click returns after the window is closed, while the locals still exist.
        QTimer::singleShot(0, w.get(), [&] {
            auto *window = qobject_cast<Tfanzeigenpreise *>(QApplication::activeModalWidget());
            QVERIFY(window);
            window->tab->setFocus();
            // Moves from the first price, 11, to 12, so the result shows that the marked row is
            // taken and not simply the first.
            QTest::keyClick(window->tab, Qt::Key_Down);
            QTest::mouseClick(ok ? window->Button1 : window->Button2, Qt::LeftButton);
        });
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QCOMPARE(w->PListe->text(), ok ? QStringLiteral("12") : QString());
        QCOMPARE(text(*w, "Rubrik"), ok ? QStringLiteral("Stellenmarkt") : QString());
        QCOMPARE(w->Adresse->isPending(), ok);
    }

    void dispatchRunFromTheToolButton()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The last record gets its fax marker from the button, not yet saved.
        QTest::mouseClick(w->r1, Qt::LeftButton);
        // Type "AZ" and the fax marker together select the AZ-Fax entry of the settings and so the
        // template. This change is pending too when the run starts, and the run still has to count
        // the record.
        w->Adresse->field(QStringLiteral("Typ")).setAsString(QStringLiteral("AZ"));
        QStringList opened;
        // Records the target instead of starting a program, and returns true to report that it was
        // opened.
        platform::setDocumentOpener([&](const QString &target) {
            opened.append(target);
            return true;
        });
        testsupport::MessageAnswers answers;
        // The answers are used in the order of the messages: OK for the count, then Yes for
        // clearing the fax markers.
        answers.setNextAnswer(MsgButton::Ok);
        answers.setNextAnswer(MsgButton::Yes);
        runDispatchByToolButton(*w);
        QCOMPARE(answers.texts(),
                 (QStringList{QStringLiteral("1 Angebote werden jetzt in Word verarbeitet!"),
                              QStringLiteral("Wollen Sie wirklich alle Fax-Marker löschen?")}));
        QCOMPARE(opened, QStringList{office.folder.path(QStringLiteral("vorlagen/AZ-Fax.odt"))});
        QCOMPARE(office.stored(QStringLiteral("Versandart"), 10002).toInt(), 0);
        QCOMPARE(w->VArt->text(), QStringLiteral("Versendet!"));
        // The data file for the letters carries the name of the template entry, and the run leaves
        // one log file behind.
        QVERIFY(QFile::exists(office.folder.path(QStringLiteral("Serienbrief/AZ-Fax.csv"))));
        QCOMPARE(
            QDir(office.folder.path(QStringLiteral("Protokoll"))).entryList(QDir::Files).size(), 1);
    }

    void dispatchRunShowsFreshValuesWithoutReadingTheKeys()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Both prospects marked for fax by another workstation; the window has read them.
        {
            platform::db::Database other(QStringLiteral("Other"));
            other.setDatabaseName(office.angebotFile());
            other.run(QStringLiteral("UPDATE FaxAdresse SET Versandart = 1, Typ = 'AZ'"));
        }
        w->Adresse->refresh();
        w->sidChange();
        // rowValue takes a column index and reads any row without moving the table. Row 0 is
        // prospect 10001, while the window stays on 10002.
        const int versandart = w->Adresse->field(QStringLiteral("Versandart")).index();
        QCOMPARE(w->Adresse->rowValue(0, versandart).toInt(), 1);
        QCOMPARE(w->VArt->text(), QStringLiteral("Telefax"));
        // A prospect added elsewhere meanwhile: the markers are in no order, so the clearing
        // leaves the table's keys as they were; the new one joins them as the others' inserts
        // do, without the keys read again.
        ProspectOffice::append(office.angebotFile(), QStringLiteral("FaxAdresse"),
                               {prospect(10003, QStringLiteral("Neu"))});
        platform::setDocumentOpener([](const QString &) { return true; });
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::Ok);
        answers.setNextAnswer(MsgButton::Yes);
        runDispatchByToolButton(*w);
        // The prospect added last has no marker, so 2 of the 3 are processed.
        QCOMPARE(answers.texts().value(0),
                 QStringLiteral("2 Angebote werden jetzt in Word verarbeitet!"));
        QCOMPARE(office.stored(QStringLiteral("Versandart"), 10001).toInt(), 0);
        QCOMPARE(w->VArt->text(), QStringLiteral("Versendet!"));
        QCOMPARE(w->Adresse->field(QStringLiteral("Versandart")).asInteger(), 0);
        // The row that is not shown has to be fresh as well; an old 1 here would mean that just
        // the current record was read again.
        QCOMPARE(w->Adresse->rowValue(0, versandart).toInt(), 0);
        // The record stored elsewhere has joined the table by now. The count stays 3 after the
        // refresh below, so it was not entered twice.
        QCOMPARE(w->Adresse->recordCount(), 3);
        w->Adresse->refresh();
        QCOMPARE(w->Adresse->recordCount(), 3);
    }

    void overviewHoldsRowsOnlyWhileShown()
    {
        ActionOffice office;
        auto w = office.window();
        QAbstractItemModel *rows = w->DBGrid1->model();
        // The overview page is not shown when the window opens, so its grid has read nothing yet.
        QCOMPARE(rows->rowCount(), 0);
        w->control1->setCurrentWidget(w->TabSheet2);
        QCOMPARE(rows->rowCount(), 2);
        // The grid fills as the page is shown and marks the window's current record, the second of
        // two.
        QCOMPARE(w->DBGrid1->currentIndex().row(), 1);
        QCOMPARE(rows->index(0, 1).data().toString(), QStringLiteral("Alt"));
        w->control1->setCurrentWidget(w->TabSheet4);
        // The rows are given up some time after the page change, not within it, so the test waits
        // for it.
        QTRY_COMPARE(rows->rowCount(), 0);
        // A record added meanwhile is there when the page shows again.
        ProspectOffice::append(office.angebotFile(), QStringLiteral("FaxAdresse"),
                               {prospect(10003, QStringLiteral("Neu"))});
        w->Adresse->refresh();
        w->control1->setCurrentWidget(w->TabSheet2);
        QCOMPARE(rows->rowCount(), 3);
    }

    void clearAllFromTheMenu()
    {
        ActionOffice office;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::mouseClick(w->r2, Qt::LeftButton);
        // Saved first, so that the file holds a marker of 2 that the menu action has to reset to
        // 0.
        QTest::mouseClick(w->save, Qt::LeftButton);
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        w->AlleMarkerlschen1->trigger();
        // The question names all dispatch markers, unlike the one after a dispatch run, which is
        // about fax markers.
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Wollen Sie wirklich alle Versand-Marker löschen?")});
        QCOMPARE(office.stored(QStringLiteral("Versandart"), 10002).toInt(), 0);
        QCOMPARE(w->VArt->text(), QStringLiteral("Versendet!"));
    }
};

// Hands the test object to the runner, which becomes its owner.
QObject *newProspectActionsTest()
{
    return new ProspectActionsTest;
}

#include "tst_prospectactions.moc"
