/*
 * Drives a real prospect window with keys, mouse clicks and direct table calls, and checks its
 * controls, its current record and the messages shown. A case builds its own ProspectOffice with
 * test records and takes a window from it, or borrows the window that sharedWindow() builds once
 * for cases that leave it unchanged. The helpers ahead of the class read the current record from
 * the table, so a case can tell where the table stands apart from what the controls show. The
 * database server is set for the whole run in initTestCase() and cleared at the end.
 */
#include "app/fmain.h"
#include "fixture.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbcombobox.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dblookupcombobox.h"
#include "platform/dbwidgets/dbnavigator.h"
#include "prospects/entrychain.h"
#include "prospects/finteressent.h"
#include "testsupport/imagecompare.h"
#include "testsupport/keyboard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/paintcounter.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <cstdio>

using fixtures::prospect;
using fixtures::ProspectOffice;
using prospects::TFInteressent;

namespace {

// Fills in the offer fields of a prospect. The texts are what the lists are expected to show, but
// the group is stored as a number: 1 comes out as "Autohaus" in startsOnTheLastCustomerNumber().
// In fiveProspects() only Meier gets these values, so the offer lists change when the table moves
// to or from that record.
fixtures::Row withOffer(fixtures::Row row)
{
    row.insert(QStringLiteral("Typ"), QStringLiteral("AZ"));
    row.insert(QStringLiteral("Rubrik"), QStringLiteral("Motor"));
    row.insert(QStringLiteral("Gruppe"), 1);
    row.insert(QStringLiteral("Vermittler"), QStringLiteral("Kramer, Lena"));
    row.insert(QStringLiteral("Laufzeit"), QStringLiteral("1 Monat"));
    row.insert(QStringLiteral("Laufzeit2"), QStringLiteral("bis auf Widerruf"));
    return row;
}

// Ids in this order; customer numbers out of it, so that the two orders differ. In name order:
// Adam, Meier, Müller, O'Brien, Schulz.
QList<fixtures::Row> fiveProspects()
{
    // By number the order is Adam 10001, Schulz 10002, Müller 10003, O'Brien 10004, Meier 10005.
    // The search, sort and grid cases rely on these positions, so a changed number or name shifts
    // their expected records. The quote, semicolon and double quotes in O'Brien's name are there
    // for searchTextIsTakenVerbatim().
    return {prospect(10003, QStringLiteral("Müller"), QStringLiteral("Anna")),
            prospect(10001, QStringLiteral("Adam"), QStringLiteral("Bert")),
            withOffer(prospect(10005, QStringLiteral("Meier"), QStringLiteral("Carl"))),
            prospect(10002, QStringLiteral("Schulz"), QStringLiteral("Dora")),
            prospect(10004, QStringLiteral("O'Brien; \"Hans\""), QStringLiteral("Eva"))};
}

// Counts the paint events of one widget alone, not of those inside it.
struct OwnPaints : QObject
{
    // An event filter sees the events sent to the watched widget itself, and child widgets get
    // paint events of their own, which is why they are not counted. One counter can be installed
    // on several widgets and then gives their sum. Qt drops the filter when the counter is
    // destroyed.
    explicit OwnPaints(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        count += event->type() == QEvent::Paint;
        // False passes the event on, so the widget still paints as usual while it is being
        // counted.
        return false;
    }
    int count = 0;
};

// Reads the name from the table and not from the edit field, so it gives the record position even
// when a control has not followed.
QString currentName(TFInteressent &w)
{
    return w.Adresse->field(QStringLiteral("Name")).asString();
}

// The customer number tells the number order from the name order: the last record is 10005 by
// number, but 10002 (Schulz) by name.
int currentNumber(TFInteressent &w)
{
    return int(w.Adresse->field(QStringLiteral("KDNr")).asInteger());
}

// Goes through the mouse, as a user does, so a click on the tab that is already current gives no
// change of tab. alphabetTabs() depends on that difference.
void clickTab(QTabBar *bar, int index)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Gives the texts in list order, with empty items kept as empty strings, so that a whole list can
// be compared at once and blank lines count.
QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// Types each character as a key of its own, umlauts included (QTest::keyClicks knows ASCII only).
void type(QWidget *widget, const QString &text)
{
    // The key code comes from the upper-case character, as Qt numbers its Latin-1 keys: "ü"
    // becomes U+00DC, which is Qt::Key_Udiaeresis. The event's text carries the character as
    // typed, so the field receives the small "ü".
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// A double click as a mouse gives it: press, release, the double click, release.
void doubleClick(QWidget *widget, QPoint at)
{
    // The first click comes separately because the grid has to see an ordinary click on the cell
    // before the double click, as it would from a mouse. That click can already make another row
    // current.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Without an accessible interface the result is "(none)", so the comparison fails with a readable
// text instead of reading through a null pointer.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)");
}

// What names a field for a screen reader: its accessible name, or for a list (which Qt names by
// its value on Linux) its own label, which comes before the group around it.
QString fieldName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible)
        return QStringLiteral("(none)");
    if (qobject_cast<QComboBox *>(widget)) {
        // Asks for the widgets that label this list. With none, the result is an empty name and
        // the comparison fails; with several, the first one counts.
        const auto labels = accessible->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return accessible->text(QAccessible::Name);
}

} // namespace

// Runs on SQLite files, or on the PostgreSQL test server when given its URI.
class FInteressentTest : public QObject
{
    Q_OBJECT

public:
    // An empty URI selects SQLite. The value is only stored here and takes effect in
    // initTestCase(), so building the test object does not yet change the setting that the
    // fixtures share.
    explicit FInteressentTest(const QString &postgres = {}) : m_postgres(postgres) {}

private slots:
    void initTestCase()
    {
        // The server setting lives in the fixtures, outside this object. It has to be in place
        // before the first ProspectOffice is built, and Qt Test calls initTestCase() ahead of the
        // cases.
        fixtures::postgresServer() = m_postgres;
        qInfo("%s", m_postgres.isEmpty() ? "SQLite" : "PostgreSQL");
    }
    void cleanupTestCase()
    {
        // The order matters: the window goes before the office whose tables it shows, and what is
        // pooled is dropped while the server setting still stands. The setting is cleared last, so
        // a test object run later in the same process starts from an empty one.
        m_shared.reset();
        m_sharedOffice.reset();
        ProspectOffice::dropPooled();
        fixtures::postgresServer().clear();
    }

    // The five records tell the possible orders apart. The last one by number is 10005 (Meier), by
    // name it would be 10002 (Schulz), and by id 10004 (O'Brien), so landing on 10005 shows that
    // the table opened in number order and went to its end.
    void startsOnTheLastCustomerNumber()
    {
        ProspectOffice office(fiveProspects());
        // Has to exist before the window is built, because a message could already come up while
        // the window opens its tables.
        testsupport::MessageAnswers answers;
        auto w = office.window();
        // The focus check further down needs an active window: QApplication::focusWidget() gives
        // null while no window of the application is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(answers.shown().size(), 0);
        QCOMPARE(w->objectName(), QStringLiteral("FInteressent"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Interessenten"));
        // The menu says "Kd-Nr", and the table stands in that order, on its last record.
        QVERIFY(w->kdnr->isChecked());
        QVERIFY(!w->Nachname1->isChecked());
        QCOMPARE(w->lsuche->text(), QStringLiteral("KD-Nr?"));
        QCOMPARE(currentNumber(*w), 10005);
        QCOMPARE(w->EdName->text(), QStringLiteral("Meier"));
        QCOMPARE(w->typbox->currentText(), QStringLiteral("AZ"));
        QCOMPARE(w->rubrikbox->currentText(), QStringLiteral("Motor"));
        QCOMPARE(w->Gruppenbox->currentText(), QStringLiteral("Autohaus"));
        QCOMPARE(w->vermittlerbox->currentText(), QStringLiteral("Kramer, Lena"));
        QCOMPARE(w->laufzeitbox->currentText(), QStringLiteral("1 Monat"));
        // Looked up by type and object name. Object names are case-sensitive, so "KDNr" is the
        // label with the number and not the menu item kdnr.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("KDNr"))->text(), QStringLiteral("10005"));
        QCOMPARE(w->Control->currentIndex(), 0);
        QCOMPARE(w->Control->tabText(0), QStringLiteral("A"));
        // One tab for each letter, so a tab's index is the distance of its letter from A: M is 12,
        // N is 13 and Z is 25. The other cases click tabs by these numbers.
        QCOMPARE(w->Control->count(), 26);
        QCOMPARE(w->Control->tabText(25), QStringLiteral("Z"));
        QCOMPARE(w->control1->currentWidget(), w->TabSheet4);
        QCOMPARE(QApplication::focusWidget(), w->EdName);
        // Types from the list file, their hint from kalvor.ini; all lists filled.
        const QStringList types = items(w->typbox);
        QCOMPARE(types,
                 (QStringList{QStringLiteral("AZ"), QStringLiteral("SO"), QStringLiteral("KL")}));
        QCOMPARE(w->typhelp->text(), QStringLiteral("AZ = Anzeige, SO = Sonderseite"));
        QVERIFY(w->SQLVermittler->isOpen());
        QVERIFY(w->Gruppen->isOpen());
        QVERIFY(w->Rubrik->isOpen());
        QCOMPARE(w->rubrikbox->count(), 2);
        QCOMPARE(w->Gruppenbox->count(), 2);
        // Nothing has been changed yet, so there is nothing to save, while creating a record and
        // making an offer are open to the user at once.
        QVERIFY(!w->save->isEnabled());
        QVERIFY(w->ToolButton6->isEnabled());
        QVERIFY(w->ToolButton10->isEnabled());
    }

    void startUpFailureSkipsTheRest_data()
    {
        // The value names what gets broken: text starting with "typen" concerns the list file,
        // anything else is a table to drop. The two flags say which tables are still expected to
        // be open afterwards, and the last column is a piece of the expected message.
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<bool>("adresseOpen");
        QTest::addColumn<bool>("rubrikOpen");
        QTest::addColumn<QString>("message");
        // The flags reflect the order of the start-up steps: the prospect table, then the rubrics,
        // then the type list. With the list file gone both tables are already open; with
        // FaxAdresse gone neither is. A changed order of steps needs changed flags here.
        QTest::newRow("no type list") << "typen" << true << true << "typen.txt";
        QTest::newRow("type list is a folder") << "typen folder" << true << true << "typen.txt";
        QTest::newRow("no prospect table") << "FaxAdresse" << false << false << "FaxAdresse";
        QTest::newRow("no rubric table") << "Rubriken" << true << false << "Rubriken";
    }

    void startUpFailureSkipsTheRest()
    {
        QFETCH(QString, spoil);
        QFETCH(bool, adresseOpen);
        QFETCH(bool, rubrikOpen);
        QFETCH(QString, message);
        ProspectOffice office(fiveProspects());
        if (spoil.startsWith(QStringLiteral("typen"))) {
            // Removed for the folder row as well, because mkpath() cannot create a folder where a
            // file of that name exists.
            QFile::remove(office.folder.path(QStringLiteral("txt/typen.txt")));
            if (spoil.endsWith(QStringLiteral("folder")))
                QDir().mkpath(office.folder.path(QStringLiteral("txt/typen.txt")));
        } else if (spoil == QStringLiteral("Rubriken")) {
            // The rubrics lie in a different database from the prospects, so each table is dropped
            // in the one that holds it.
            ProspectOffice::drop(office.velmaroFile(), spoil);
        } else {
            ProspectOffice::drop(office.angebotFile(), spoil);
        }
        testsupport::MessageAnswers answers;
        // Set before the window is built: the message comes up during start-up, inside
        // office.window(), and the case gets no other chance to answer it.
        answers.answerAllWith(platform::MsgButton::Ok);
        auto w = office.window();
        // Exactly one message: the first failing step ends the start-up, so no later step can add
        // a second. The window is still expected to be visible.
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Zazevor"));
        QCOMPARE(answers.shown().first().icon, platform::ShownMessage::Icon::Error);
        // Only the name of the broken file or table has to occur, in upper or lower case, since
        // the rest of the wording comes from the database or the system.
        QVERIFY2(answers.shown().first().text.contains(message, Qt::CaseInsensitive),
                 qPrintable(answers.shown().first().text));
        QVERIFY(w->isVisible());
        QCOMPARE(w->Adresse->isOpen(), adresseOpen);
        QCOMPARE(w->Rubrik->isOpen(), rubrikOpen);
        // The later steps did not run: the designed types and hint stay.
        const QStringList types = items(w->typbox);
        QCOMPARE(types,
                 (QStringList{QStringLiteral("1 - Duvurozi"), QStringLiteral("2 - Banner")}));
        QCOMPARE(w->typhelp->text(), QStringLiteral("(ANZeige; BANner)"));
        // Searching and sorting on a table that never opened raise nothing further.
        QTest::keyClicks(w->suchename, QStringLiteral("12"));
        // Index 12 is the tab M. It asks for a change to name order and a search, and the typed
        // digits above ask for searches too, yet the message count has to stay at one.
        clickTab(w->Control, 12);
        QCOMPARE(answers.shown().size(), 1);
    }

    // The type list keeps every line as an item, empty ones too, and nothing is trimmed.
    void typeListLinesAreItems()
    {
        ProspectOffice office;
        // Mixes both line ends and has none after the last line. It splits into "AZ", an empty
        // line, " S " with its blanks, and "KL": four items, with no carriage return left in any
        // of them and no fifth item at the end.
        office.folder.write(QStringLiteral("txt/typen.txt"), "AZ\r\n\r\n S \nKL");
        testsupport::MessageAnswers answers;
        auto w = office.window();
        const QStringList types = items(w->typbox);
        QCOMPARE(types, (QStringList{QStringLiteral("AZ"), QString(), QStringLiteral(" S "),
                                     QStringLiteral("KL")}));
    }

    void placesAndTexts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // A null rectangle or a null string means that this property is not checked. An empty but
        // non-null string would be checked, so QString() and "" are not interchangeable in these
        // rows. Positions are relative to the control's parent, a group box for instance, and not
        // to the window.
        QTest::newRow("EdVorname") << "EdVorname" << QRect(65, 18, 125, 21) << QString();
        QTest::newRow("EdName") << "EdName" << QRect(193, 18, 137, 21) << QString();
        QTest::newRow("EdName2") << "EdName2" << QRect(65, 40, 265, 21) << QString();
        QTest::newRow("Anrede2") << "Anrede2" << QRect(65, 62, 66, 21) << QString();
        QTest::newRow("EdAnrede") << "EdAnrede" << QRect(134, 62, 196, 21) << QString();
        QTest::newRow("EdFax") << "EdFax" << QRect(65, 84, 265, 21) << QString();
        QTest::newRow("EdMail") << "EdMail" << QRect(65, 106, 265, 21) << QString();
        QTest::newRow("edfon") << "edfon" << QRect(65, 128, 265, 21) << QString();
        QTest::newRow("EdStrasse") << "EdStrasse" << QRect(65, 150, 265, 21) << QString();
        QTest::newRow("edPLZ") << "edPLZ" << QRect(65, 172, 55, 21) << QString();
        QTest::newRow("edOrt") << "edOrt" << QRect(123, 172, 207, 21) << QString();
        QTest::newRow("Gruppenbox") << "Gruppenbox" << QRect(385, 170, 96, 21) << QString();
        QTest::newRow("Memo1") << "Memo1" << QRect(345, 25, 186, 89) << QString();
        QTest::newRow("typbox") << "typbox" << QRect(65, 15, 56, 21) << QString();
        QTest::newRow("PListe") << "PListe" << QRect(65, 42, 26, 21) << QString();
        QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(95, 45, 21, 16) << "...";
        QTest::newRow("Label7") << "Label7" << QRect() << "(Preisnr 2-stellig eingeben!)";
        QTest::newRow("Label8") << "Label8" << QRect() << "Versand durch: ";
        // The label shows the marker of the record on show; these records have none (reads 0).
        QTest::newRow("VArt") << "VArt" << QRect() << "Versendet!";
        QTest::newRow("rubrikbox") << "rubrikbox" << QRect(65, 65, 140, 21) << QString();
        QTest::newRow("vermittlerbox") << "vermittlerbox" << QRect(260, 65, 140, 21) << QString();
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(405, 65, 136, 56) << "Versand wählen";
        QTest::newRow("r0") << "r0" << QRect() << "Versendet!";
        QTest::newRow("r1") << "r1" << QRect() << "Telefax";
        QTest::newRow("r2") << "r2" << QRect() << "Email";
        QTest::newRow("r3") << "r3" << QRect() << "Post";
        QTest::newRow("laufzeitbox") << "laufzeitbox" << QRect(65, 87, 140, 21) << QString();
        QTest::newRow("Laufzeit2box") << "Laufzeit2box" << QRect(260, 87, 140, 21) << QString();
        QTest::newRow("edpreis") << "edpreis" << QRect(65, 109, 121, 21) << QString();
        QTest::newRow("edpreis2") << "edpreis2" << QRect(260, 109, 121, 21) << QString();
        QTest::newRow("edfolge") << "edfolge" << QRect(65, 131, 121, 21) << QString();
        QTest::newRow("edgroesse") << "edgroesse" << QRect(260, 131, 281, 21) << QString();
        QTest::newRow("GroupBox6") << "GroupBox6" << QRect() << "Adressdaten";
        QTest::newRow("GroupBox7") << "GroupBox7" << QRect() << "Angebotsdaten";
        QTest::newRow("ToolButton6") << "ToolButton6" << QRect() << "&Anlegen";
        QTest::newRow("save") << "save" << QRect() << "&Speichern ";
        QTest::newRow("ToolButton9") << "ToolButton9" << QRect() << "Abbruch";
        QTest::newRow("ToolButton7") << "ToolButton7" << QRect() << "Löschen";
        QTest::newRow("ToolButton10") << "ToolButton10" << QRect() << "Angebot";
        QTest::newRow("Sortbutton") << "Sortbutton" << QRect() << "Sortierung";
    }

    void placesAndTexts()
    {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto *w = &sharedWindow();
        auto *widget = w->findChild<QWidget *>(control);
        QVERIFY(widget);
        if (!geometry.isNull())
            QCOMPARE(widget->geometry(), geometry);
        if (!text.isNull()) {
            // The three kinds of widget keep their text under different properties. If a row gives
            // a text for any other kind, this stays empty and the comparison fails, so a new kind
            // needs a branch of its own.
            QString shown;
            if (auto *label = qobject_cast<QLabel *>(widget))
                shown = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                shown = button->text();
            else if (auto *group = qobject_cast<QGroupBox *>(widget))
                shown = group->title();
            QCOMPARE(shown, text);
        }
    }

    // Reads the shared window without changing it. The texts and sizes are compared exactly,
    // trailing blanks in the memo lines included.
    void layoutAndHints()
    {
        auto *w = &sharedWindow();
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Panel1"))->height(), 59);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("GroupBox6"))->height(), 199);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("GroupBox7"))->height(), 160);
        QCOMPARE(w->Sortbutton->height(), 38);
        // Only a lower bound, because the exact width depends on the font and the style.
        QVERIFY(w->Sortbutton->width() > 55); // the arrow stands beside the caption
        QCOMPARE(w->DBNavigator2->size(), QSize(80, 26));
        QCOMPARE(w->suchename->size(), QSize(102, 21));
        QCOMPARE(w->control1->tabPosition(), QTabWidget::South);
        QCOMPARE(w->control1->tabText(0), QStringLiteral("Angebot"));
        QCOMPARE(w->control1->tabText(1), QStringLiteral("Übersicht"));
        QCOMPARE(w->save->width(), 84);
        // Hidden and disabled parts are there for the actions that come with them.
        QVERIFY(!w->ToolButton9->isVisible());
        QVERIFY(!w->ToolButton7->isVisible());
        QVERIFY(w->save->isVisible());
        QVERIFY(!w->sid->isVisible());
        QCOMPARE(w->sid->dataField(), QStringLiteral("id"));
        // The hidden field is bound to the record's id, so its text has to follow the table even
        // though nobody sees it.
        QCOMPARE(w->sid->text(),
                 QString::number(w->Adresse->field(QStringLiteral("id")).asInteger()));
        const QStringList salutations = items(w->Anrede2);
        QCOMPARE(salutations, (QStringList{QStringLiteral("Herr"), QStringLiteral("Frau"),
                                           QStringLiteral("Firma"), QStringLiteral("2 Herr"),
                                           QStringLiteral("2 Frau")}));
        const QStringList runTimes = items(w->Laufzeit2box);
        QCOMPARE(runTimes,
                 (QStringList{QStringLiteral("1 Monat"), QStringLiteral("2 Monate"),
                              QStringLiteral("3 Monate"), QStringLiteral("bis auf Widerruf")}));
        QVERIFY(w->laufzeitbox->isEditable());
        QVERIFY(!w->typbox->isEditable());
        QCOMPARE(w->vermittlerbox->dropDownRows(), 12);
        const auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        QCOMPARE(memo->toPlainText().split(u'\n'),
                 (QStringList{QStringLiteral("-> Von Feld zu Feld mit [Enter] "),
                              QStringLiteral("weitergehen, "),
                              QStringLiteral("-> In DropDown-Feldern Auswahl mit "),
                              QStringLiteral("Anfangsbuchstaben."),
                              QStringLiteral("-> Speichern mit [Alt+S]"),
                              QStringLiteral("-> Anlegen mit [Alt+A]")}));
        QCOMPARE(w->suchename->toolTip(),
                 QStringLiteral("Suchbegriff (je nach Sortierung) eingeben"));
        QCOMPARE(w->Sortbutton->toolTip(), QStringLiteral("Sortierung ändern (F9)"));
        QCOMPARE(w->save->toolTip(), QStringLiteral("Speichert den aktuellen Kunden"));
        QCOMPARE(w->ToolButton6->toolTip(), QStringLiteral("Legt einen neuen Kunden an..."));
        QCOMPARE(w->ToolButton10->toolTip(), QStringLiteral("Erstellt das Kalvor"));
        QCOMPARE(w->SpeedButton1->toolTip(), QStringLiteral("Preis auswählen"));
        QCOMPARE(w->DBGrid1->toolTip(), QStringLiteral("Mit Doppelklick auf Detailseite wechseln"));

        // Hints show in the header and on the offer tool bar, nowhere else below the tabs.
        const auto hintShown = [](QWidget *widget) {
            // Takes away a tip left by the widget asked before, so that it is not taken for this
            // one's.
            QToolTip::hideText();
            QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
            // Sends the help event directly, with no waiting for the mouse to rest. Qt offers an
            // unaccepted tool tip event to the parent widgets as well, so a parent's hint may come
            // up instead.
            QApplication::sendEvent(widget, &event);
            // Comparing the text as well keeps a parent's hint, or one still on show from another
            // widget, from counting as this widget's own.
            const bool shown = QToolTip::isVisible() && QToolTip::text() == widget->toolTip();
            QToolTip::hideText();
            return shown;
        };
        QVERIFY(hintShown(w->suchename));
        QVERIFY(hintShown(w->save));
        QVERIFY(!hintShown(w->Control));
        QVERIFY(!hintShown(w->SpeedButton1));
        QVERIFY(!hintShown(w->DBGrid1));
    }

    // Tab and Enter follow different orders. After Gruppenbox, Tab goes to PListe, while Enter
    // goes to rubrikbox (see enterChain_data()), so a change to one order must not be copied into
    // the other.
    void tabOrderAndFocus()
    {
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->findChild<QWidget *>(QStringLiteral("EdVorname"))->setFocus();
        // 25 steps give 26 names, because the list begins with the field that has the focus at the
        // start.
        QCOMPARE(testsupport::tabWalk(25), (QStringList{QStringLiteral("EdVorname"),
                                                        QStringLiteral("EdName"),
                                                        QStringLiteral("EdName2"),
                                                        QStringLiteral("Anrede2"),
                                                        QStringLiteral("EdAnrede"),
                                                        QStringLiteral("EdFax"),
                                                        QStringLiteral("EdMail"),
                                                        QStringLiteral("edfon"),
                                                        QStringLiteral("EdStrasse"),
                                                        QStringLiteral("edPLZ"),
                                                        QStringLiteral("edOrt"),
                                                        QStringLiteral("Gruppenbox"),
                                                        QStringLiteral("PListe"),
                                                        QStringLiteral("rubrikbox"),
                                                        QStringLiteral("vermittlerbox"),
                                                        QStringLiteral("laufzeitbox"),
                                                        QStringLiteral("edpreis"),
                                                        QStringLiteral("edfolge"),
                                                        QStringLiteral("Laufzeit2box"),
                                                        QStringLiteral("edpreis2"),
                                                        QStringLiteral("edgroesse"),
                                                        QStringLiteral("r0"),
                                                        QStringLiteral("r1"),
                                                        QStringLiteral("r2"),
                                                        QStringLiteral("r3"),
                                                        QStringLiteral("typbox")}));
    }

    // Opening the list belongs to the step and not to the target: Enter in edfolge opens the list
    // of vermittlerbox, while Enter in PListe goes to the same box and leaves it closed. The flag
    // is looked at only when the target is a combo box.
    void enterChain_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("listOpens");
        QTest::newRow("EdVorname") << "EdVorname"
                                   << "EdName" << false;
        QTest::newRow("EdName") << "EdName"
                                << "EdName2" << false;
        QTest::newRow("EdName2") << "EdName2"
                                 << "Anrede2" << true;
        QTest::newRow("Anrede2") << "Anrede2"
                                 << "EdAnrede" << false;
        QTest::newRow("EdAnrede") << "EdAnrede"
                                  << "EdFax" << false;
        QTest::newRow("EdFax") << "EdFax"
                               << "EdMail" << false;
        QTest::newRow("EdMail") << "EdMail"
                                << "edfon" << false;
        QTest::newRow("edfon") << "edfon"
                               << "EdStrasse" << false;
        QTest::newRow("EdStrasse") << "EdStrasse"
                                   << "edPLZ" << false;
        QTest::newRow("edPLZ") << "edPLZ"
                               << "edOrt" << false;
        QTest::newRow("edOrt") << "edOrt"
                               << "Gruppenbox" << true;
        QTest::newRow("Gruppenbox") << "Gruppenbox"
                                    << "rubrikbox" << true;
        QTest::newRow("rubrikbox") << "rubrikbox"
                                   << "PListe" << false;
        QTest::newRow("PListe") << "PListe"
                                << "vermittlerbox" << false;
        QTest::newRow("laufzeitbox") << "laufzeitbox"
                                     << "edpreis" << false;
        QTest::newRow("Laufzeit2box") << "Laufzeit2box"
                                      << "edpreis" << false;
        QTest::newRow("edpreis") << "edpreis"
                                 << "edfolge" << false;
        QTest::newRow("edpreis2") << "edpreis2"
                                  << "edfolge" << false;
        QTest::newRow("edfolge") << "edfolge"
                                 << "vermittlerbox" << true;
        // The ends of the chain: Enter stays.
        QTest::newRow("vermittlerbox") << "vermittlerbox"
                                       << "vermittlerbox" << false;
        QTest::newRow("typbox") << "typbox"
                                << "typbox" << false;
        QTest::newRow("edgroesse") << "edgroesse"
                                   << "edgroesse" << false;
    }

    void enterChain()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, listOpens);
        auto *w = &sharedWindow();
        // Keyboard focus needs an active window. sharedWindow() only asks for the activation, so
        // the wait happens here.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *source = w->findChild<QWidget *>(from);
        auto *target = w->findChild<QWidget *>(to);
        QVERIFY(source && target);
        source->setFocus();
        QCOMPARE(QApplication::focusWidget(), source);
        // For a widget without a "text" property both reads give an invalid QVariant, and these
        // compare equal. The check therefore says something only about widgets that have the
        // property.
        const QVariant textBefore = source->property("text");
        QTest::keyClick(source, Qt::Key_Return);
        if (auto *list = qobject_cast<QComboBox *>(target)) {
            QCOMPARE(list->view()->isVisible(), listOpens);
            // An open popup would take the next keys and hold the focus, so it is closed before
            // the focus is compared and before the second round.
            list->hidePopup();
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
        // Enter is no character of the field, and it starts no edit.
        QCOMPARE(source->property("text"), textBefore);
        // A case on the shared window also has to hand it back without a pending edit. Going
        // through the fields with Enter must not start one.
        QCOMPARE(w->Adresse->state(), platform::db::RecordSet::State::Browse);
        // The keypad's Enter goes the same way.
        source->setFocus();
        // Qt tells the two keys apart: Key_Return is the main one, and Key_Enter with the keypad
        // modifier is the one on the number pad. A handler that knew only the first would pass the
        // round above and fail here.
        QTest::keyClick(source, Qt::Key_Enter, Qt::KeypadModifier);
        if (auto *list = qobject_cast<QComboBox *>(target))
            list->hidePopup();
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
    }

    // The chain runs from the name to the agent, and from the run times to the agent too.
    void enterChainEndsAtTheAgent()
    {
        // Follows the chain by names alone. The form is empty on purpose: the order can be asked
        // for without any of the fields existing. An empty answer from nextOf() ends the walk.
        const auto walk = [](QString field) {
            QWidget form;
            const prospects::EntryChain chain(&form, prospects::prospectEntryChain());
            QStringList path{field};
            // The limit of 40 ends the walk if the chain ever runs in a circle; the comparisons
            // below then fail instead of the test hanging.
            while (!(field = chain.nextOf(field)).isEmpty() && path.size() < 40)
                path.append(field);
            return path;
        };
        QCOMPARE(walk(QStringLiteral("EdVorname")).last(), QStringLiteral("vermittlerbox"));
        // 15 counts the starting field: eleven address fields from EdVorname to edOrt, then
        // Gruppenbox, rubrikbox, PListe and vermittlerbox. The run time fields are not on this
        // path and have a shorter one of their own.
        QCOMPARE(walk(QStringLiteral("EdVorname")).size(), 15);
        QCOMPARE(walk(QStringLiteral("Laufzeit2box")),
                 (QStringList{QStringLiteral("Laufzeit2box"), QStringLiteral("edpreis"),
                              QStringLiteral("edfolge"), QStringLiteral("vermittlerbox")}));
    }

    // Each row gives the keys typed and what remains of them. From "0 (30) 12/34-5" only the
    // digits stay, in their order: "03012345". The leading zero survives because the number is
    // kept as text.
    void digitFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("phone: 1, 2, a") << "edfon"
                                        << "12a"
                                        << "12";
        QTest::newRow("fax: +, 4, 9") << "EdFax"
                                      << "+49"
                                      << "49";
        QTest::newRow("fax: blanks, slash, dash, brackets") << "EdFax"
                                                            << "0 (30) 12/34-5"
                                                            << "03012345";
        QTest::newRow("phone: letters and umlauts") << "edfon"
                                                    << "0Aä9ß"
                                                    << "09";
    }

    void digitFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *edit = w->findChild<QLineEdit *>(field);
        edit->setFocus();
        // Empties the field first, so that the comparison sees only what was typed and not the
        // number that came with the record.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        type(edit, typed);
        QCOMPARE(edit->text(), kept);
        // Read while the edit still has the focus: the table's field has to hold the filtered text
        // during typing, not only after the field is left.
        QCOMPARE(
            w->Adresse
                ->field(edit == w->EdFax ? QStringLiteral("Telefax") : QStringLiteral("Telefon"))
                .asString(),
            kept);
        // Backspace still works; Enter moves on and adds nothing.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // "12" becomes "1": the filter lets editing keys through, although they are not digits.
        QCOMPARE(edit->text(), kept.chopped(1));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), kept.chopped(1));
        // The targets are those of enterChain_data(). A digit field handles Enter as a step in the
        // chain and does not just swallow it as a key that is no digit.
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 edit == w->EdFax ? QStringLiteral("EdMail") : QStringLiteral("EdStrasse"));
    }

    // Only typing is filtered: a pasted number keeps its signs, and the editing keys still work.
    void pastedTextIsNotFiltered()
    {
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QApplication::clipboard()->setText(QStringLiteral("+49 (30) 1234"));
        w->EdFax->setFocus();
        w->EdFax->selectAll();
        // The key pressed here is a letter, but with Ctrl it is the paste command. The filter has
        // to leave such combinations alone, here and for Ctrl+A below.
        QTest::keyClick(w->EdFax, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->EdFax->text(), QStringLiteral("+49 (30) 1234"));
        QTest::keyClick(w->EdFax, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->EdFax, Qt::Key_Backspace);
        QCOMPARE(w->EdFax->text(), QString());
    }

    void alphabetTabs()
    {
        ProspectOffice office(fiveProspects());
        testsupport::MessageAnswers answers;
        auto w = office.window();
        const int m = w->Control->tabText(12) == QStringLiteral("M") ? 12 : -1;
        QCOMPARE(m, 12);
        // One click does three things: it changes to name order, moves the menu's check mark and
        // the search label along, and looks for the first name from M on.
        clickTab(w->Control, m);
        QCOMPARE(w->Control->currentIndex(), m);
        QVERIFY(w->Nachname1->isChecked());
        QVERIFY(!w->kdnr->isChecked());
        QCOMPARE(w->lsuche->text(), QStringLiteral("Name?"));
        QCOMPARE(currentName(*w), QStringLiteral("Meier"));
        // The same tab again is no change: the record the user moved to stays.
        w->Adresse->next();
        // Müller follows Meier only in name order. By number Meier is the last record, and next()
        // would have nowhere to go.
        QCOMPARE(currentName(*w), QStringLiteral("Müller"));
        clickTab(w->Control, m);
        QCOMPARE(currentName(*w), QStringLiteral("Müller"));
        // N: no name begins with it, the next one after it is current.
        clickTab(w->Control, 13);
        QCOMPARE(currentName(*w), QStringLiteral("O'Brien; \"Hans\""));
        // Z: after every name, the last record.
        clickTab(w->Control, 25);
        QCOMPARE(currentName(*w), QStringLiteral("Schulz"));
        // The search text is the user's and stays as typed.
        QCOMPARE(w->suchename->text(), QString());
        QCOMPARE(answers.shown().size(), 0);
    }

    void sortMenu()
    {
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(testsupport::actionTexts(w->Sortmenu1),
                 (QStringList{QStringLiteral("Nachname"), QStringLiteral("Kd-Nr")}));
        // The button part opens the menu below the button, as the arrow does.
        QTest::mouseClick(w->Sortbutton, Qt::LeftButton, {}, QPoint(10, 10));
        // Retried, because the menu may come up only after the click has returned.
        QTRY_VERIFY(w->Sortmenu1->isVisible());
        QCOMPARE(w->Sortmenu1->pos(),
                 w->Sortbutton->mapToGlobal(QPoint(0, w->Sortbutton->height())));
        w->Sortmenu1->hide();

        w->Nachname1->trigger();
        QVERIFY(w->Nachname1->isChecked());
        QCOMPARE(w->lsuche->text(), QStringLiteral("Name?"));
        // A change of order goes to the first record of the new order and does not keep the old
        // one: Meier was current, and now it is Adam.
        QCOMPARE(currentName(*w), QStringLiteral("Adam"));
        // Moves to Schulz first, so that the change to number order has to leave that record to
        // arrive at 10001.
        w->Adresse->last();
        w->kdnr->trigger();
        QVERIFY(w->kdnr->isChecked());
        QVERIFY(!w->Nachname1->isChecked());
        QCOMPARE(w->lsuche->text(), QStringLiteral("KD-Nr?"));
        QCOMPARE(currentNumber(*w), 10001);
        w->Adresse->next();
        // 10002 is Schulz, the neighbour by number. In name order the record after Adam would be
        // Meier with 10005.
        QCOMPARE(currentNumber(*w), 10002);
    }

    // A refused settle keeps the order, the checked item and the label as they were.
    void refusedOrderChangeKeepsTheSortState()
    {
        ProspectOffice office(fiveProspects());
        testsupport::MessageAnswers answers;
        auto w = office.window();
        // Stands for a check that refuses to save. A change of order has to post the pending edit
        // first, and the abort thrown here stops it at that point. Abort is the silent way out, so
        // no message is expected either.
        w->Adresse->setBeforePost([] { throw platform::Abort(); });
        w->Adresse->edit();
        w->Adresse->field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Geändert"));
        // The click itself must not leave the item checked: the check mark, the label and the
        // table's order change together or not at all.
        w->Nachname1->trigger();
        QVERIFY(w->kdnr->isChecked());
        QVERIFY(!w->Nachname1->isChecked());
        QCOMPARE(w->lsuche->text(), QStringLiteral("KD-Nr?"));
        QCOMPARE(w->Adresse->indexFieldNames(), QStringLiteral("KDNr"));
        // The refused post leaves the edit open, so the user's changed first name is not lost.
        QCOMPARE(w->Adresse->state(), platform::db::RecordSet::State::Edit);
        QCOMPARE(answers.shown().size(), 0);
        // Takes the refusal away and drops the edit, so that neither is left when the window is
        // destroyed.
        w->Adresse->setBeforePost({});
        w->Adresse->cancel();
    }

    void nearestSearch_data()
    {
        QTest::addColumn<bool>("nameOrder");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names"); // current name after each character
        // The search goes to the first name that is not before the text. "M" finds Meier, "Mü"
        // finds Müller, and "Müz" lies after both, so the next one, O'Brien, is current.
        QTest::newRow("name: M, ü, z")
            << true << "Müz"
            << QStringList{QStringLiteral("Meier"), QStringLiteral("Müller"),
                           QStringLiteral("O'Brien; \"Hans\"")};
        QTest::newRow("name: lower case")
            << true << "sch"
            << QStringList{QStringLiteral("Schulz"), QStringLiteral("Schulz"),
                           QStringLiteral("Schulz")};
        QTest::newRow("name: after every name")
            << true << "Zz" << QStringList{QStringLiteral("Schulz"), QStringLiteral("Schulz")};
        // Compared as numbers, not as text: 1, 10, 100 and 1000 are all below 10001, so Adam stays
        // current until the fifth digit makes it 10002.
        QTest::newRow("number: 10002")
            << false << "10002"
            << QStringList{QStringLiteral("Adam"), QStringLiteral("Adam"), QStringLiteral("Adam"),
                           QStringLiteral("Adam"), QStringLiteral("Schulz")};
        // 9 to 9999 are still below 10001 and give Adam. 99999 is beyond every number, and then
        // the last record, Meier with 10005, is current. Compared as text, the very first 9 would
        // already lead to the end.
        QTest::newRow("number: beyond the highest")
            << false << "99999"
            << QStringList{QStringLiteral("Adam"), QStringLiteral("Adam"), QStringLiteral("Adam"),
                           QStringLiteral("Adam"), QStringLiteral("Meier")};
    }

    void nearestSearch()
    {
        QFETCH(bool, nameOrder);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        ProspectOffice office(fiveProspects());
        testsupport::MessageAnswers answers;
        auto w = office.window();
        if (nameOrder)
            w->Nachname1->trigger();
        else
            w->kdnr->trigger();
        // Rows count from 0, and row 2 is Müller in both orders. No row of the table expects
        // Müller after its first character, so the first key always has to move the record.
        w->Adresse->moveTo(2);
        QStringList seen;
        for (const QChar c : typed) {
            // One character at a time, because the search runs on each change of the text and the
            // result after each is part of the check.
            type(w->suchename, QString(c));
            seen.append(currentName(*w));
        }
        QCOMPARE(seen, names);
        QCOMPARE(answers.shown().size(), 0);
    }

    void recordChangeRepaintsOnlyWhatChanged()
    {
        // Two offers that differ in name and first name only; second duration and group are
        // empty in both (a list's index that stays -1).
        fixtures::Row adam =
            withOffer(prospect(10001, QStringLiteral("Adam"), QStringLiteral("Bert")));
        fixtures::Row meier =
            withOffer(prospect(10002, QStringLiteral("Meier"), QStringLiteral("Carl")));
        // Without these two values both records leave the second run time and the group empty, so
        // these lists have nothing new to show when the record changes.
        for (fixtures::Row *row : {&adam, &meier}) {
            row->remove(QStringLiteral("Laufzeit2"));
            row->remove(QStringLiteral("Gruppe"));
        }
        ProspectOffice office({adam, meier});
        testsupport::MessageAnswers answers;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->Nachname1->trigger();
        QCOMPARE(currentName(*w), QStringLiteral("Adam"));
        w->suchename->setFocus();
        // Works off the paints that the start, the sorting and the change of focus have caused.
        // Counted later, they would look like paints of the record change.
        QCoreApplication::processEvents();

        QList<QWidget *> unchanged{w->Control,
                                   w->Sortbutton,
                                   w->ToolButton6,
                                   w->save,
                                   w->ToolButton10,
                                   w->SpeedButton1,
                                   w->r0,
                                   w->r1,
                                   w->r2,
                                   w->r3,
                                   w->typbox,
                                   w->rubrikbox,
                                   w->vermittlerbox,
                                   w->Gruppenbox,
                                   w->laufzeitbox,
                                   w->Laufzeit2box,
                                   w->EdFax,
                                   w->EdMail};
        // These controls are fetched by their object names. A name that matches nothing gives a
        // null pointer, which the check below catches before the counter gets the list.
        for (const char *name : {"EdStrasse", "edOrt", "edpreis", "Memo1"})
            unchanged.append(w->findChild<QWidget *>(QLatin1String(name)));
        QVERIFY(!unchanged.contains(nullptr));
        auto *firstName = w->findChild<QWidget *>(QStringLiteral("EdVorname"));
        QVERIFY(firstName);
        testsupport::PaintCounter paints(unchanged + QList<QWidget *>{w->EdName, firstName});
        type(w->suchename, QStringLiteral("M"));
        // Repaints are only requested during the record change; they arrive as events here, before
        // the counts are read.
        QCoreApplication::processEvents();
        QCOMPARE(currentName(*w), QStringLiteral("Meier"));
        for (QWidget *widget : std::as_const(unchanged))
            QVERIFY2(paints.count(widget) == 0, qPrintable(widget->objectName()));
        QCOMPARE(w->EdName->text(), QStringLiteral("Meier"));
        // The two fields that differ must have been painted. This also shows that the counter
        // works, without which the zeros above would prove nothing.
        QVERIFY(paints.count(w->EdName) > 0);
        QVERIFY(paints.count(firstName) > 0);
        QCOMPARE(answers.shown().size(), 0);
    }

    // A record change repaints the controls that changed (one in a group box by itself, with
    // what the box paints beneath it), but not the box, nor the tab widget's pane beneath the
    // page: what the screen shows afterwards is what a full repaint draws, the page enabled or
    // not.
    void recordChangeShowsWhatAFullRepaintDraws_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void recordChangeShowsWhatAFullRepaintDraws()
    {
        QFETCH(bool, enabled);
        fixtures::Row meier =
            withOffer(prospect(10002, QStringLiteral("Meier"), QStringLiteral("Carl")));
        // Only Meier has a dispatch marker, a street and the offer values, so moving to and from
        // that record changes edit fields, lists and the marker label alike.
        meier.insert(QStringLiteral("Versandart"), 2);
        meier.insert(QStringLiteral("Strasse"), QStringLiteral("Hauptstraße 12"));
        ProspectOffice office({prospect(10001, QStringLiteral("Adam"), QStringLiteral("Bert")),
                               meier, prospect(10003, QStringLiteral("Zöllner"))});
        testsupport::MessageAnswers answers;
        auto w = office.window();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->Nachname1->trigger();
        w->TabSheet4->setEnabled(enabled);
        // The search field gets the focus before anything is counted, so the typing below causes
        // no change of focus.
        w->suchename->setFocus();
        QCoreApplication::processEvents();
        // The attribute promises Qt that the widget covers its whole area itself, so Qt does not
        // paint what lies beneath. That is how a record change can leave the pane alone, and the
        // whole comparison below rests on it.
        QVERIFY(w->TabSheet4->testAttribute(Qt::WA_OpaquePaintEvent));
        // The name field, the boxes, the page and the pane as widgets of their own, without what
        // lies on them.
        auto *address = w->findChild<QGroupBox *>(QStringLiteral("GroupBox6"));
        auto *offer = w->findChild<QGroupBox *>(QStringLiteral("GroupBox7"));
        QVERIFY(address && offer);
        OwnPaints name(w->EdName), boxes(address), page(w->TabSheet4), pane(w->control1);
        // Both group boxes share one counter, since neither may be painted.
        offer->installEventFilter(&boxes);
        QScreen *screen = w->screen();
        // The tab widget in the window's own coordinates. Both pictures are cut to it, because the
        // search field above differs for other reasons.
        const QRect area(w->control1->mapTo(w.get(), QPoint(0, 0)), w->control1->size());
        // The table starts on Adam, and the letters lead to Meier, Zöllner, Adam and Meier again.
        // Each step changes the record, so each has something to repaint.
        for (const QString &letter :
             {QStringLiteral("M"), QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("M")}) {
            {
                // A new word, on the record the last one found.
                const QSignalBlocker quiet(w->suchename);
                // Without the blocked signal, clearing the text would start a search of its own
                // and could move the record. The inner block ends before the next letter is typed,
                // so that letter is searched for as usual.
                w->suchename->clear();
            }
            QCoreApplication::processEvents();
            // Reset only after the events have been processed, so the repaint of the cleared
            // search field and whatever came with it does not count.
            name.count = boxes.count = page.count = pane.count = 0;
            type(w->suchename, letter);
            QCoreApplication::processEvents();
            QVERIFY2(name.count > 0, qPrintable(letter));
            QVERIFY2(boxes.count + page.count + pane.count == 0, qPrintable(letter));
            // Taken from the screen, and before grab() below, which renders the widgets anew. Only
            // the screen still shows what the partial repaints have left there.
            const QImage shown = screen->grabWindow(w->winId()).toImage().copy(area);
            // A full repaint as Qt draws it: the page and its fields see-through, on the pane
            // that the tab widget draws and the boxes that lie on it.
            QList<QWidget *> opaque{w->TabSheet4};
            // The search for group boxes goes through all levels and so finds the one inside
            // GroupBox7 too. From each box only the direct children are taken, so no control is
            // listed twice.
            for (QGroupBox *box : w->TabSheet4->findChildren<QGroupBox *>())
                for (QWidget *control : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (control->testAttribute(Qt::WA_OpaquePaintEvent))
                        opaque.append(control);
            QVERIFY(w->TabSheet4->testAttribute(Qt::WA_OpaquePaintEvent));
            // Makes sure that the list holds the kinds of control in question: an edit field, two
            // lists and the marker label. With an empty list the two pictures would be drawn the
            // same way and agree for no reason.
            for (QWidget *control : QList<QWidget *>{w->EdName, w->typbox, w->Gruppenbox, w->VArt})
                QVERIFY2(opaque.contains(control), qPrintable(control->objectName()));
            for (QWidget *widget : std::as_const(opaque))
                widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
            // With the attribute off, Qt draws the pane and the boxes beneath the controls first.
            // The result is the picture that the partial repaint has to match.
            const QImage full = w->grab(area).toImage();
            // Put back before the next letter; otherwise the next record change would paint the
            // pane and the boxes, and their counts would no longer be zero.
            for (QWidget *widget : std::as_const(opaque))
                widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
            QCOMPARE(shown.size(), full.size());
            // Differences of up to 2 pass, so slight deviations in blending do not fail the case,
            // while leftover text or a wrong background does.
            QVERIFY2(testsupport::largestDifference(shown, full) <= 2, qPrintable(letter));
        }
        QCOMPARE(currentName(*w), QStringLiteral("Meier"));
        QCOMPARE(answers.shown().size(), 0);
    }

    void searchTextIsTakenVerbatim()
    {
        ProspectOffice office(fiveProspects());
        testsupport::MessageAnswers answers;
        auto w = office.window();
        w->Nachname1->trigger();
        // Sets the whole text in one go, so there is one search for the complete name. Quotes and
        // the semicolon have a meaning in SQL and in lists of key values, and here they must count
        // as plain characters.
        w->suchename->setText(QStringLiteral("O'Brien; \"Hans\""));
        QCOMPARE(currentName(*w), QStringLiteral("O'Brien; \"Hans\""));
        w->suchename->setText(QStringLiteral("O'Brien; \"Hans\"x"));
        // One more character puts the text after O'Brien, so the next name, Schulz, is current.
        // The part before the x was therefore compared in full.
        QCOMPARE(currentName(*w), QStringLiteral("Schulz"));
        QCOMPARE(answers.shown().size(), 0);
    }

    void searchInNumberOrder()
    {
        ProspectOffice office(fiveProspects());
        testsupport::MessageAnswers answers;
        auto w = office.window();
        QTest::keyClicks(w->suchename, QStringLiteral("10004"));
        QCOMPARE(currentNumber(*w), 10004);
        // Not a whole number: the data layer's conversion error, and the position stays.
        answers.setNextAnswer(platform::MsgButton::Ok);
        QTest::keyClicks(w->suchename, QStringLiteral("x"));
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Zazevor"));
        QVERIFY2(answers.shown().first().text.contains(QStringLiteral("10004x")),
                 qPrintable(answers.shown().first().text));
        QCOMPARE(currentNumber(*w), 10004);
        QCOMPARE(w->suchename->text(), QStringLiteral("10004x"));
        // Back to a number, then to nothing: the first record.
        QTest::keyClick(w->suchename, Qt::Key_Backspace);
        QCOMPARE(currentNumber(*w), 10004);
        // Leaves the record found, so that the way back to 10001 comes from the search and not
        // from the old position.
        w->Adresse->last();
        // Five keys for the five digits. 1000, 100, 10 and 1 are below the lowest number and lead
        // to 10001, and the empty text leads there as well, without the conversion error that
        // "10004x" gave.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(w->suchename, Qt::Key_Backspace);
        QCOMPARE(w->suchename->text(), QString());
        QCOMPARE(currentNumber(*w), 10001);
        // Still the one message from the x: neither the shorter numbers nor the empty text raised
        // another.
        QCOMPARE(answers.shown().size(), 1);
    }

    void overviewGrid()
    {
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QStringList titles;
        for (int c = 0; c < w->DBGrid1->model()->columnCount(); ++c)
            titles.append(w->DBGrid1->model()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles, (QStringList{QStringLiteral("KDNr"), QStringLiteral("Name"),
                                      QStringLiteral("Vorname"), QStringLiteral("Telefon"),
                                      QStringLiteral("Telefax"), QStringLiteral("email")}));
        const QHeaderView *header = w->DBGrid1->horizontalHeader();
        // The first column and the four after it have fixed widths. The sixth has none and takes
        // the grid's default, which is asked for here because it depends on the font.
        QCOMPARE(header->sectionSize(0), 43);
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(header->sectionSize(c), 120);
        QCOMPARE(header->sectionSize(5), w->DBGrid1->defaultColumnWidth(5));

        // The grid has to be on the visible page before it can be clicked, and the position of a
        // cell is known only once the page is laid out.
        w->control1->setCurrentWidget(w->TabSheet2);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // A pending change survives the double click: showing the record posts nothing.
        w->Adresse->moveTo(2);
        w->Adresse->edit();
        w->Adresse->field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Carla"));
        // Row 2 is the record that is already current, Müller with 10003. The double click
        // therefore changes the page and not the record, and the edit stays open.
        const QModelIndex cell = w->DBGrid1->model()->index(2, 1);
        doubleClick(w->DBGrid1->viewport(), w->DBGrid1->visualRect(cell).center());
        QCOMPARE(w->control1->currentWidget(), w->TabSheet4);
        QCOMPARE(w->EdName->text(), QStringLiteral("Müller"));
        QCOMPARE(w->Adresse->state(), platform::db::RecordSet::State::Edit);
        // The next double click moves to another record, which would settle a pending change
        // first. The edit is dropped so that the second half starts without one.
        w->Adresse->cancel();

        // Another row: that record is shown on "Angebot".
        w->control1->setCurrentWidget(w->TabSheet2);
        // Row 3 in number order is 10004, O'Brien. The first click of the double click moves the
        // table there, and the page shown afterwards has to follow.
        const QModelIndex other = w->DBGrid1->model()->index(3, 1);
        doubleClick(w->DBGrid1->viewport(), w->DBGrid1->visualRect(other).center());
        QCOMPARE(w->control1->currentWidget(), w->TabSheet4);
        QCOMPARE(w->EdName->text(), QStringLiteral("O'Brien; \"Hans\""));
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // Holds only while the shared window is in number order, since the name follows the sort
        // label. A case that changes the order therefore needs an office of its own, as
        // searchFieldNameFollowsTheOrder() has.
        QTest::newRow("suchename") << "suchename"
                                   << "KD-Nr?";
        QTest::newRow("EdVorname") << "EdVorname"
                                   << "Vor-; Name";
        QTest::newRow("EdName") << "EdName"
                                << "Name";
        QTest::newRow("EdName2") << "EdName2"
                                 << "Name2";
        QTest::newRow("Anrede2") << "Anrede2"
                                 << "Anrede (F4)";
        QTest::newRow("EdAnrede") << "EdAnrede"
                                  << "Anrede";
        QTest::newRow("EdFax") << "EdFax"
                               << "Telefax";
        QTest::newRow("EdMail") << "EdMail"
                                << "email";
        QTest::newRow("edfon") << "edfon"
                               << "Telefon";
        QTest::newRow("EdStrasse") << "EdStrasse"
                                   << "Strasse";
        QTest::newRow("edPLZ") << "edPLZ"
                               << "PLZ; Ort";
        QTest::newRow("edOrt") << "edOrt"
                               << "Ort";
        QTest::newRow("Gruppenbox") << "Gruppenbox"
                                    << "Gruppe";
        QTest::newRow("typbox") << "typbox"
                                << "Typ";
        QTest::newRow("PListe") << "PListe"
                                << "Preisliste Nr:";
        QTest::newRow("rubrikbox") << "rubrikbox"
                                   << "Rubrik";
        QTest::newRow("vermittlerbox") << "vermittlerbox"
                                       << "Vermittler";
        QTest::newRow("laufzeitbox") << "laufzeitbox"
                                     << "Laufzeit";
        QTest::newRow("Laufzeit2box") << "Laufzeit2box"
                                      << "Laufzeit2";
        QTest::newRow("edpreis") << "edpreis"
                                 << "Preis";
        QTest::newRow("edpreis2") << "edpreis2"
                                  << "Preis2";
        QTest::newRow("edfolge") << "edfolge"
                                 << "Folgemonat";
        QTest::newRow("edgroesse") << "edgroesse"
                                   << "Größe";
        QTest::newRow("VArt") << "VArt"
                              << "Versandart";
        // A group inside a group: by its own title, not the outer one's.
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "Versand wählen";
    }

    void accessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        auto *w = &sharedWindow();
        auto *widget = w->findChild<QWidget *>(control);
        QVERIFY(widget);
        // Blanks at the ends of a label's text are layout and not part of the name.
        QCOMPARE(fieldName(widget).trimmed(), name);
    }

    // "Versand wählen": four flat buttons of one size in two columns, r0 above r1 on the left,
    // r2 above r3 on the right, in red; a click leaves the focus in the field being edited.
    void markerButtonsInTwoColumns()
    {
        auto *w = &sharedWindow();
        auto *group = w->findChild<QGroupBox *>(QStringLiteral("GroupBox1"));
        QVERIFY(group);
        QList<QRect> places;
        for (QToolButton *button : {w->r0, w->r1, w->r2, w->r3}) {
            QCOMPARE(button->parentWidget(), group);
            QVERIFY(button->autoRaise());
            // Only focus by click is ruled out. The buttons can still be reached with Tab and
            // appear in the walk of tabOrderAndFocus().
            QVERIFY(!(button->focusPolicy() & Qt::ClickFocus));
            QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText),
                     QColor(Qt::red));
            // Geometry is relative to the parent, which was checked to be the group box, so the
            // two rectangles can be compared directly.
            QVERIFY(group->rect().contains(button->geometry()));
            places.append(button->geometry());
        }
        for (const QRect &place : places)
            QCOMPARE(place.size(), places[0].size());
        QCOMPARE(places[1].x(), places[0].x());
        QVERIFY(places[1].y() > places[0].y());
        QCOMPARE(places[2].y(), places[0].y());
        QVERIFY(places[2].x() > places[0].x());
        // r3 closes the grid: it takes its column from r2 and its row from r1. The checks above
        // fix the other three the same way, by comparison, so they hold for any font size.
        QCOMPARE(places[3].topLeft(), QPoint(places[2].x(), places[1].y()));
    }

    // The marker label is named by its field and read out with the text it shows.
    void markerLabelIsReadWithItsText()
    {
        // Uses its own office, because the clicks below change the marker of the record.
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w->VArt);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Versandart"));
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Versendet!"));
        // The button sets the label on the path of every refresh: text and description.
        QTest::mouseClick(w->r3, Qt::LeftButton);
        QCOMPARE(w->VArt->text(), QStringLiteral("Post"));
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Post"));
        // A second click shows that the description is renewed on each change and not just set
        // once.
        QTest::mouseClick(w->r1, Qt::LeftButton);
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Telefax"));
        // Drops the marker that was set, so that nothing is pending when the window goes.
        w->Adresse->cancel();
    }

    // The search field is named by its label, which follows the order.
    void searchFieldNameFollowsTheOrder()
    {
        // Its own office again: the change of order would alter the search field's name in the
        // shared window and upset accessibleNames().
        ProspectOffice office(fiveProspects());
        auto w = office.window();
        QCOMPARE(accessibleName(w->suchename), QStringLiteral("KD-Nr?"));
        w->Nachname1->trigger();
        QCOMPARE(accessibleName(w->suchename), QStringLiteral("Name?"));
    }

    // Inside the main window: maximised, without a close box, its menu between "&Datei" and
    // "&Hilfe".
    void insideTheMainWindow()
    {
        ProspectOffice office(fiveProspects());
        // Has to come before open(), which takes references to both data modules. The office is
        // declared first and so outlives the main window and the prospect window in it.
        office.makeDataModules();
        testsupport::MessageAnswers answers;
        fixtures::Login login;
        app::Tfmain fmain({});
        // A guarded pointer, because the main window decides when the prospect window is deleted.
        // It turns null at that moment, which is how the end of the case sees that the window is
        // gone.
        QPointer<TFInteressent> w = TFInteressent::open(fmain, *office.Data, *office.DataF);
        QVERIFY(w);
        auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        QVERIFY(sub);
        QCOMPARE(fmain.mdiArea()->subWindowList(), QList<QMdiSubWindow *>{sub});
        QVERIFY(sub->isMaximized());
        // Neither a close button nor a system menu, which would offer closing as well.
        QVERIFY(!(sub->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(currentNumber(*w), 10005);
        // When the main window comes up, the name field has the focus.
        fmain.show();
        QVERIFY(QTest::qWaitForWindowActive(&fmain));
        QCOMPARE(QApplication::focusWidget(), w->EdName);

        QStringList bar;
        for (QAction *menu : fmain.menuBar()->actions())
            bar.append(menu->text());
        QCOMPARE(bar, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Kalvor"),
                                   QStringLiteral("&Hilfe")}));
        QCOMPARE(testsupport::actionTexts(w->Kalvor1),
                 (QStringList{QStringLiteral("&Angebot in Word versenden"),
                              QStringLiteral("Alle &Marker löschen")}));
        // Three actions for two texts: the separator between them is an action too, and
        // actionTexts() leaves it out.
        QCOMPARE(w->Kalvor1->actions().size(), 3);
        QVERIFY(w->Kalvor1->actions().at(1)->isSeparator());
        QCOMPARE(w->Word1->objectName(), QStringLiteral("Word1"));
        QCOMPARE(w->AlleMarkerlschen1->objectName(), QStringLiteral("AlleMarkerlschen1"));
        QVERIFY(testsupport::acceleratorClashes(bar).isEmpty());
        // The window's mnemonics clash with none of the bar's.
        QVERIFY(testsupport::acceleratorClashes(
                    bar + QStringList{w->ToolButton6->text(), w->save->text()})
                    .isEmpty());
        QCOMPARE(answers.shown().size(), 0);

        // Closed (nothing is pending), the window goes, and its menu with it.
        sub->close();
        // Retried, because Qt may delete a closed window only when control is back in the event
        // loop.
        QTRY_VERIFY(!w);
        bar.clear();
        for (QAction *menu : fmain.menuBar()->actions())
            bar.append(menu->text());
        QCOMPARE(bar, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Hilfe")}));
    }

private:
    // The window of the cases that only read it, or leave it as they found it, built once: a
    // case finds it active, in browse state and with no list open.
    prospects::TFInteressent &sharedWindow()
    {
        // The first call has nothing to clean up, so it returns the new window at once. The later
        // calls put right what a case, even a failed one, may have left behind.
        if (!m_shared) {
            m_sharedOffice = std::make_unique<ProspectOffice>(fiveProspects());
            m_shared = m_sharedOffice->window();
            return *m_shared;
        }
        // A list left open would catch the keys and clicks of the next case.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (m_shared->Adresse->state() != platform::db::RecordSet::State::Browse)
            m_shared->Adresse->cancel();
        // Windows of other cases may have been active in between. The activation arrives through
        // the event loop, so a case that needs the focus has to wait for it itself, as
        // enterChain() does.
        m_shared->activateWindow();
        return *m_shared;
    }

    // Empty for SQLite, otherwise the URI of the test server.
    QString m_postgres;
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window shows the tables of this office. cleanupTestCase() keeps the same order by
    // hand.
    std::unique_ptr<ProspectOffice> m_sharedOffice;
    std::unique_ptr<prospects::TFInteressent> m_shared;
};

// The caller owns the object. main() holds it in a unique_ptr and deletes it after its run.
QObject *newFInteressentTest()
{
    return new FInteressentTest;
}

// Null (not run) when ZZ_TEST_PG_URI names no test server.
QObject *newFInteressentTestOnPostgres()
{
    const QString uri = qEnvironmentVariable("ZZ_TEST_PG_URI");
    if (uri.isEmpty()) {
        std::fprintf(stderr, "Prospect window on PostgreSQL not run: ZZ_TEST_PG_URI is not set.\n");
        return nullptr;
    }
    return new FInteressentTest(uri);
}

#include "tst_finteressent.moc"
