/*
 * Drives the price list window Tfanzeigenpreise with key presses and mouse clicks and checks the
 * widgets, the table behind them and the printed PDF. Most tests fill a small SQLite table through
 * PriceTable and hand it to the window; one uses the demo office's data module instead. Window and
 * table share a single record cursor, so moving in the grid shows up as recNo(), counted from
 * zero. The rights override outlives a test function and is cleared after each one. Where the
 * window runs modally, the test queues its user actions before exec(), because exec() blocks until
 * the window closes.
 */
#include "app/rights.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/schema.h"
#include "data/setup.h"
#include "fixtures.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dbnavigator.h"
#include "platform/report/printersetup.h"
#include "pricelist/fanzeigenpreise.h"
#include "testsupport/keyboard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/pdfwords.h"
#include "testsupport/temphome.h"
#include "testsupport/tempoffice.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

using platform::db::Database;
using platform::db::Table;

namespace {

// A price table of `rows` entries in a SQLite file: entry i has Nr i, "Format i", price
// i * 100 + 0.5; the third entry has the fractional Nr 2.5 and a price with thousands.
struct PriceTable
{
    // Members are destroyed in reverse order: the table goes first, then the database, then the
    // directory with the file in it. Keep the directory declared first, or the file would be
    // removed while the database is still open.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    // Holds a plain pointer to the database from db.get(), so it has to be declared after db and
    // must not outlive it.
    std::unique_ptr<Table> table;

    // The schema has to be in the file before the table is opened. With rows = 0 the loop does
    // nothing and the table stays empty, which the tests for the empty printout use.
    explicit PriceTable(int rows)
    {
        db = std::make_unique<Database>(QStringLiteral("VelmaroMDB"));
        db->setDatabaseName(dir.filePath(QStringLiteral("velmaro.db")));
        // The temporary directory starts out empty, so the database file does not exist before
        // open() creates it.
        db->setCreateIfMissing(true);
        db->open();
        data::schema::createTables(*db, {data::schema::anzpreise()});
        table = std::make_unique<Table>(db.get(), QStringLiteral("Anzpreise"));
        table->open();
        for (int i = 1; i <= rows; ++i) {
            table->append();
            // The values of Nr run 1, 2, 2.5, 4, 5 and so on: the fractional one still lies
            // between its neighbours, so the order by Nr and the order of insertion agree.
            table->field(QStringLiteral("Nr")).setAsFloat(i == 3 ? 2.5 : i);
            table->field(QStringLiteral("Beschreibung"))
                .setAsString(QStringLiteral("Format %1").arg(i));
            table->field(QStringLiteral("Preis")).setAsFloat(i == 3 ? 1234.5 : i * 100 + 0.5);
            table->post();
        }
        // Appending leaves the cursor on the last row. The tests count from record 0: one Down key
        // is expected to give recNo 1, two give recNo 2.
        table->first();
    }
};

// Reads the model's display text, so the result is the formatted value and not the stored one. Row
// and column count from zero. An invalid index also gives an empty string, so an empty result
// alone does not prove that the cell exists.
QString cellText(Tfanzeigenpreise &window, int row, int column)
{
    return window.tab->model()->index(row, column).data().toString();
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name, which then runs once per row with a table of its own.
class TestFanzeigenpreise : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, also when a check failed and left the
    // function early. Several overrides capture local variables by reference, so an override that
    // stayed set would reach into a stack frame that is gone.
    void cleanup() { app::setRightsOverride({}); }

    // Checks the window as it stands right after opening: size, captions, hints, columns, cell
    // formats and window flags. The table is prepared before the window is built, so the window
    // meets a cursor that is not on the first row.
    void createdReadOnlyWithItsColumns()
    {
        PriceTable prices(5);
        // A whole Nr of four digits shows as the printed list shows it, without grouping.
        prices.table->moveTo(4);
        prices.table->edit();
        prices.table->field(QStringLiteral("Nr")).setAsFloat(1234);
        prices.table->post();
        // Record 3 is neither the first nor the last of the five, so a window that moved the
        // cursor to either end would be noticed below.
        prices.table->moveTo(3);
        // Created on the heap because this window is expected to delete itself when closed; the
        // QPointer turns null once that has happened.
        auto *window = new Tfanzeigenpreise(prices.table.get());
        QPointer<Tfanzeigenpreise> guard = window;
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Anzeigenpreise"));
        // 559 x 376 is the whole window, frame included, and the whole is centred.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The frame belongs to the window system, so its size is only known once the window is
        // exposed; hence the wait before this check.
        QCOMPARE(window->frameGeometry().size(), QSize(559, 376));
        // Centred on the whole screen: geometry() includes the space of task bars, which
        // availableGeometry() would leave out.
        QCOMPARE(window->frameGeometry().center(),
                 QGuiApplication::primaryScreen()->geometry().center());
        QVERIFY(window->tab->isReadOnly());
        QVERIFY(!window->editbt->isChecked());
        QCOMPARE(window->editbt->text(), QStringLiteral("Bearbeiten"));
        QCOMPARE(window->editbt->toolTip(), QStringLiteral("Bearbeitung ein/ausschalten"));
        QCOMPARE(window->SpeedButton1->toolTip(), QStringLiteral("Liste ausdrucken"));
        QCOMPARE(window->Button1->text(), QStringLiteral("OK"));
        QCOMPARE(window->Button2->text(), QStringLiteral("Abbruch"));
        // The window leaves the table's cursor where it stood.
        QCOMPARE(prices.table->recNo(), 3);

        using Nav = platform::dbwidgets::DBNavigator;
        QCOMPARE(window->DBNavigator->geometry(), QRect(3, 2, 120, 18));
        QCOMPARE(window->editbt->geometry(), QRect(130, 2, 61, 18));
        QCOMPARE(window->SpeedButton1->geometry(), QRect(195, 2, 23, 18));
        QCOMPARE(window->Button1->geometry(), QRect(310, 10, 75, 25));
        QCOMPARE(window->Button2->geometry(), QRect(395, 10, 75, 25));
        QVERIFY(window->Button1->isDefault());
        QStringList hints;
        // A hidden button contributes an empty string in its place, so the list compared below
        // checks visibility, hint and order in one go. isVisibleTo() asks about the button within
        // the navigator, whether or not the window itself is on screen.
        for (Nav::Button b : {Nav::First, Nav::Prior, Nav::Next, Nav::Last, Nav::Post, Nav::Cancel})
            hints.append(window->DBNavigator->button(b)->isVisibleTo(window->DBNavigator)
                             ? window->DBNavigator->button(b)->toolTip()
                             : QString());
        QCOMPARE(
            hints,
            (QStringList{QStringLiteral("Erster Datensatz"), QStringLiteral("Vorheriger Datensatz"),
                         QStringLiteral("Nächster Datensatz"), QStringLiteral("Letzter Datensatz"),
                         QStringLiteral("Übernehmen"), QStringLiteral("Bearbeiten abbrechen")}));

        QStringList titles;
        for (int c = 0; c < window->tab->model()->columnCount(); ++c)
            titles.append(window->tab->model()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles, (QStringList{QStringLiteral("Nr"), QStringLiteral("Beschreibung"),
                                      QStringLiteral("Groesse"), QStringLiteral("Laufzeit"),
                                      QStringLiteral("Preis"), QStringLiteral("Folge"),
                                      QStringLiteral("Laufzeit2"), QStringLiteral("Preis2")}));
        const QHeaderView *header = window->tab->horizontalHeader();
        QCOMPARE(header->sectionSize(0), 24);
        QCOMPARE(header->sectionSize(1), 100);
        QCOMPARE(header->sectionSize(2), 71);
        QCOMPARE(header->sectionSize(3), 55);
        QCOMPARE(header->sectionSize(6), 60);
        // Preis has no width of its own and takes the grid's default, unlike the columns compared
        // with fixed numbers.
        QCOMPARE(header->sectionSize(4), window->tab->defaultColumnWidth(4));

        // Currency in the locale's currency format; Nr without decimals when whole.
        QCOMPARE(cellText(*window, 0, 0), QStringLiteral("1"));
        // The expected texts are in German format: a decimal comma, a dot between thousands, and a
        // no-break space (U+00A0) before the euro sign. Row 0 holds 1 * 100 + 0.5 and so reads
        // 100,50; row 2 is the third entry with Nr 2.5 and price 1234.5.
        QCOMPARE(cellText(*window, 2, 0), QStringLiteral("2,5"));
        QCOMPARE(cellText(*window, 4, 0), QStringLiteral("1234"));
        QCOMPARE(cellText(*window, 0, 4), QStringLiteral("100,50\u00A0€"));
        QCOMPARE(cellText(*window, 2, 4), QStringLiteral("1.234,50\u00A0€"));
        QCOMPARE(cellText(*window, 0, 5), QString()); // an empty price shows nothing
        QCOMPARE(header->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(header->font().pointSize(), 8);
        QCOMPARE(window->findChild<QWidget *>(QStringLiteral("Panel1"))->height(), 31);
        QCOMPARE(window->findChild<QWidget *>(QStringLiteral("Panel2"))->height(), 41);
        // A sizeable tool window with system menu and maximise, but no minimise.
        const Qt::WindowFlags flags = window->windowFlags();
        // The window type has to be cut out with the mask and compared as a whole: Qt::Tool shares
        // bits with Qt::Dialog and Qt::Popup, so a plain bit test would accept those as well.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        window->close();
        // Deletion on close is deferred, and no event loop is running here to carry it out. If the
        // window still exists, the comma expression first delivers the pending deletion and then
        // looks at the guard again.
        QVERIFY(
            guard.isNull() ||
            (QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), guard.isNull()));
    }

    void editToggle_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("refused") << false;
    }

    // Runs the same clicks and keys with the right granted and refused. Only the answer of the
    // override differs, so a refusal must leave the button up, the grid read-only and the stored
    // text as it was.
    void editToggle()
    {
        QFETCH(bool, granted);
        QList<int> asked;
        // Records the number of each right asked for, so the test can tell that the question was
        // put once and for the expected right.
        app::setRightsOverride([&](int right) {
            asked.append(right);
            return granted;
        });
        PriceTable prices(3);
        Tfanzeigenpreise window(prices.table.get());
        // This window lives on the stack. With the attribute on, closing it would make Qt delete
        // an object that was not created with new. The other tests with a local window switch it
        // off for the same reason.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(window.editbt, Qt::LeftButton);
        QCOMPARE(asked, QList<int>{66});
        QCOMPARE(window.editbt->isChecked(), granted);
        QCOMPARE(window.tab->isReadOnly(), !granted);

        // Typing into a cell changes the row only while editing is on.
        window.tab->setFocus();
        window.tab->setCurrentIndex(window.tab->model()->index(0, 1));
        // Keys go where the focus is: the first one opens the cell editor.
        for (QChar c : QStringLiteral("Neu"))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return ends the input in the cell, and Post writes the row to the table. The comparison
        // then reads the field of the first record and not the cell, so it sees what was stored.
        window.DBNavigator->click(platform::dbwidgets::DBNavigator::Post);
        prices.table->first();
        QCOMPARE(prices.table->field(QStringLiteral("Beschreibung")).asString(),
                 granted ? QStringLiteral("Neu") : QStringLiteral("Format 1"));

        // Both rows end in the same state: with the right granted this click turns editing off
        // again, and with it refused editing was never on.
        QTest::mouseClick(window.editbt, Qt::LeftButton);
        QVERIFY(!window.editbt->isChecked());
        QVERIFY(window.tab->isReadOnly());
    }

    // The navigator's "Bearbeiten abbrechen" takes the cell editor's text with it: the next move
    // stores nothing of it, and typing starts anew.
    void navigatorCancelDropsTheCellText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Beschreibung") << 1 << QStringLiteral("FALSCH");
        QTest::newRow("Preis") << 4 << QStringLiteral("777");
    }

    // Types into row 11, cancels through the navigator, types again, cancels again and moves on.
    // Row 11 is entry 12, with "Format 12" and 12 * 100 + 0.5 = 1200.5, and both values must still
    // be there at the end.
    void navigatorCancelDropsTheCellText()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        app::setRightsOverride([](int) { return true; });
        PriceTable prices(15);
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, not merely an exposed one; otherwise
        // focusWidget() could be null when the keys are sent.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(window.editbt, Qt::LeftButton);
        window.tab->setFocus();
        window.tab->setCurrentIndex(window.tab->model()->index(11, column));
        // Taken before the first key, so that the cell can be compared with its own formatted text
        // after both cancels.
        const QString shown = cellText(window, 11, column);
        for (QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // A mouse click on the button itself, so that anything the click does to the focus is part
        // of the test.
        QTest::mouseClick(window.DBNavigator->button(platform::dbwidgets::DBNavigator::Cancel),
                          Qt::LeftButton);
        QCOMPARE(prices.table->state(), platform::db::RecordSet::State::Browse);
        // The focus has to be on the grid itself, not on a cell editor left open, or the next key
        // would be added to the old text.
        QCOMPARE(QApplication::focusWidget(), window.tab);
        QTest::keyClick(QApplication::focusWidget(), '9');
        const QString field =
            column == 1 ? QStringLiteral("Beschreibung") : QStringLiteral("Preis");
        // Read while the row is still being edited: the field holds just "9". Text surviving the
        // cancel would show here as "FALSCH9" or "7779".
        QCOMPARE(prices.table->field(field).value().toString(), QStringLiteral("9"));
        QTest::mouseClick(window.DBNavigator->button(platform::dbwidgets::DBNavigator::Cancel),
                          Qt::LeftButton);
        // Leaving the row is the moment at which leftover input would be stored. The cursor goes
        // from 11 to 12, and the test then returns to row 11 to read both fields, whichever column
        // was typed into.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(prices.table->recNo(), 12);
        QCOMPARE(cellText(window, 11, column), shown);
        prices.table->moveTo(11);
        QCOMPARE(prices.table->field(QStringLiteral("Beschreibung")).asString(),
                 QStringLiteral("Format 12"));
        QCOMPARE(prices.table->field(QStringLiteral("Preis")).asFloat(), 1200.5);
    }

    // Insert adds a row and Ctrl+Delete deletes one after the grid's question, with editing on
    // only; with editing off the keys change nothing and ask nothing.
    void gridKeysFollowTheEditState_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("key");
        QTest::newRow("Insert, editing off") << false << "Insert";
        QTest::newRow("Insert, editing on") << true << "Insert";
        QTest::newRow("Ctrl+Delete, editing off") << false << "Ctrl+Delete";
        QTest::newRow("Ctrl+Delete, editing on") << true << "Ctrl+Delete";
    }

    // One body serves all four rows: the expected question, table state and record count are each
    // worked out from editing and deleting.
    void gridKeysFollowTheEditState()
    {
        QFETCH(bool, editing);
        QFETCH(QString, key);
        app::setRightsOverride([](int) { return true; });
        testsupport::MessageAnswers answers;
        const bool deleting = key == QStringLiteral("Ctrl+Delete");
        // Only deleting with editing on should ask something, so only that row prepares an answer.
        // The list of texts compared below must be empty in the other three.
        if (editing && deleting)
            answers.setNextAnswer(platform::MsgButton::Ok);
        PriceTable prices(3);
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (editing)
            QTest::mouseClick(window.editbt, Qt::LeftButton);
        QCOMPARE(window.tab->isReadOnly(), !editing);
        window.tab->setFocus();
        window.tab->setCurrentIndex(window.tab->model()->index(1, 1));
        if (deleting)
            QTest::keyClick(window.tab, Qt::Key_Delete, Qt::ControlModifier);
        else
            QTest::keyClick(window.tab, Qt::Key_Insert);

        using State = platform::db::RecordSet::State;
        QCOMPARE(answers.texts(), editing && deleting
                                      ? QStringList{QStringLiteral("Datensatz löschen?")}
                                      : QStringList());
        // Insert leaves a new row that is not yet posted, so the table stays in the Insert state.
        // A confirmed delete takes effect at once and is back in Browse.
        QCOMPARE(prices.table->state(), editing && !deleting ? State::Insert : State::Browse);
        // Drops the pending new row before counting, so the count covers stored rows only: 2 after
        // the delete, 3 in the other cases.
        prices.table->cancel();
        QCOMPARE(prices.table->recordCount(), editing && deleting ? 2 : 3);
        QVERIFY(window.isVisible()); // the keys never close the window
    }

    // The focus starts in the list; Tab moves from cell to cell, Ctrl+Tab on to the buttons,
    // and Tab then goes round the controls from left to right, top to bottom.
    void focusAndTabOrder()
    {
        PriceTable prices(4);
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.tab);
        // The first Down already moves the record cursor from 0 to 1, which shows that the grid
        // has a current cell without a click.
        QTest::keyClick(window.tab, Qt::Key_Down);
        QCOMPARE(prices.table->recNo(), 1);
        QTest::keyClick(window.tab, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.tab);
        QTest::keyClick(window.tab, Qt::Key_Tab, Qt::ControlModifier);
        // Four steps yield five names, since the walk begins with Button1, where Ctrl+Tab left the
        // focus. The last name is the grid again, so the circle is closed.
        QCOMPARE(testsupport::tabWalk(4),
                 (QStringList{QStringLiteral("Button1"), QStringLiteral("Button2"),
                              QStringLiteral("editbt"), QStringLiteral("SpeedButton1"),
                              QStringLiteral("tab")}));
        QVERIFY(window.tab->isReadOnly()); // walking past "Bearbeiten" switches nothing
    }

    // What a screen reader says for the controls of the panel, the picture-only one included.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("editbt") << QStringLiteral("editbt") << QStringLiteral("Bearbeiten");
        // This button's expected name is the same text as its hint, as it has no caption to read
        // out.
        QTest::newRow("SpeedButton1")
            << QStringLiteral("SpeedButton1") << QStringLiteral("Liste ausdrucken");
        QTest::newRow("Button1") << QStringLiteral("Button1") << QStringLiteral("OK");
        QTest::newRow("Button2") << QStringLiteral("Button2") << QStringLiteral("Abbruch");
    }

    void accessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        PriceTable prices(2);
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        // Finds the control by its object name, so renaming an object in the window breaks this
        // test even if the member keeps its name.
        auto *widget = window.findChild<QWidget *>(control);
        QVERIFY(widget);
        // Qt keeps the interface in its own cache; the test must not delete it.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    void modalResults_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "OK" << int(Tfanzeigenpreise::mrOk);
        QTest::newRow("Enter") << "Enter" << int(Tfanzeigenpreise::mrOk);
        QTest::newRow("Abbruch") << "Abbruch" << int(Tfanzeigenpreise::mrCancel);
        QTest::newRow("Esc") << "Esc" << int(Tfanzeigenpreise::mrCancel);
        // As on the old desktop, a focused button is the one Enter presses.
        QTest::newRow("Enter on a focused Abbruch")
            << "Enter on Abbruch" << int(Tfanzeigenpreise::mrCancel);
        QTest::newRow("close button") << "close" << int(Tfanzeigenpreise::mrCancel);
    }

    // Opens the window modally and closes it in the way the row names. The result, the chosen
    // record and the deletion of the window are checked after exec() has returned.
    void modalResults()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        PriceTable prices(4);
        auto *window = new Tfanzeigenpreise(prices.table.get());
        QPointer<Tfanzeigenpreise> guard = window;
        bool startsInList = false;
        // A timer of zero milliseconds fires as soon as exec() runs its event loop. The local flag
        // may be captured by reference because exec() returns before this function does.
        QTimer::singleShot(0, window, [window, how, &startsInList] {
            // The outcome is only stored here and checked after exec(). A failing QVERIFY inside
            // the lambda would leave just the lambda, the window would stay open and exec() would
            // not return.
            startsInList =
                QTest::qWaitForWindowActive(window) && QApplication::focusWidget() == window->tab;
            // The user moves down to the third row first; that row is the pick.
            QTest::keyClick(window->tab, Qt::Key_Down);
            QTest::keyClick(window->tab, Qt::Key_Down);
            // Without a focused widget the keys go to the window itself, since keyClick() needs a
            // widget to send to.
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
            if (how == QStringLiteral("OK"))
                QTest::mouseClick(window->Button1, Qt::LeftButton);
            else if (how == QStringLiteral("Abbruch"))
                QTest::mouseClick(window->Button2, Qt::LeftButton);
            else if (how == QStringLiteral("Enter"))
                QTest::keyClick(focus, Qt::Key_Return);
            else if (how == QStringLiteral("Esc"))
                QTest::keyClick(focus, Qt::Key_Escape);
            else if (how == QStringLiteral("Enter on Abbruch")) {
                window->Button2->setFocus();
                QTest::keyClick(window->Button2, Qt::Key_Return);
            } else
                window->close();
        });
        QCOMPARE(window->exec(), result);
        QVERIFY(startsInList);
        // Two Down keys from record 0 lead to record 2. The same holds for the rows that cancel:
        // the window does not put the cursor back.
        QCOMPARE(prices.table->recNo(), 2);
        // The window's deferred deletion may still be waiting, since the event loop of exec() has
        // ended; it is delivered here so that the guard can tell.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }

    // As the price pick opens it: on the data module's price table of the demo office, modally.
    void onTheDemoOfficesPriceTable()
    {
        testsupport::TempOffice office;
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // Builds the demo database in the temporary office; 0 means success. This has to come
        // first, as the data modules below expect to open its tables.
        QCOMPARE(data::runKalvorDb({QStringLiteral("demo"), office.path()}, outStream, errStream),
                 0);
        // The paths are relative to the office, and the file is written before TData is
        // constructed.
        office.write(QStringLiteral("kalvor.ini"),
                     "[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\n");
        data::TData velmaro;
        // Built on the other data module, so it is declared after it and destroyed before it.
        data::TDataF faxdata(velmaro);
        platform::db::RecordSet *anzpreise = faxdata.Anzpreise1->dataSet();
        QVERIFY(anzpreise->isOpen());
        QVERIFY(anzpreise->recordCount() >= 20);

        auto *window = new Tfanzeigenpreise(anzpreise);
        QString firstDescription;
        QTimer::singleShot(0, window, [&] {
            // Read while the window is open, because it may already be deleted once exec() has
            // returned.
            firstDescription = cellText(*window, 0, 1);
            window->tab->setCurrentIndex(window->tab->model()->index(4, 1));
            QTest::mouseClick(window->Button1, Qt::LeftButton);
        });
        QCOMPARE(window->exec(), int(Tfanzeigenpreise::mrOk));
        QVERIFY(!firstDescription.isEmpty());
        // The pick is the row under the grid's cursor.
        QCOMPARE(anzpreise->recNo(), 4);
        QVERIFY(!anzpreise->field(QStringLiteral("Beschreibung")).asString().isEmpty());
    }

    // An empty price list still prints its one page: title, captions and the page number.
    void printingAnEmptyPriceTable()
    {
        // No rights override is set here, so the test counts on printing being allowed without
        // one.
        PriceTable prices(0);
        QTemporaryDir out;
        fixtures::PdfDialog dialog;
        // The dialog's answer is set before the click: the file named here is where the printout
        // goes and where it is read back from.
        dialog.file = out.filePath(QStringLiteral("leer.pdf"));
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        QCOMPARE(testsupport::pdfPageCount(dialog.file), 1);
        QStringList texts;
        for (const testsupport::PdfWord &w : testsupport::pdfWords(dialog.file))
            texts.append(w.text);
        // The PDF is compared word by word, so the captions "Laufzeit 2" and "Preis 2" appear as
        // two entries each, and only the final "1" is the page number. The printed captions differ
        // from the grid's titles: "Größe" for Groesse and "Folgemonat" for Folge.
        QCOMPARE(texts, (QStringList{QStringLiteral("Preisliste"), QStringLiteral("Nr"),
                                     QStringLiteral("Beschreibung"), QStringLiteral("Größe"),
                                     QStringLiteral("Laufzeit"), QStringLiteral("Preis"),
                                     QStringLiteral("Laufzeit"), QStringLiteral("2"),
                                     QStringLiteral("Preis"), QStringLiteral("2"),
                                     QStringLiteral("Folgemonat"), QStringLiteral("Seite"),
                                     QStringLiteral("1")}));
    }

    // Fields the table holds no value in print as the list shows them: an empty number as 0,
    // an empty price as 0,00, an empty text as nothing.
    void printingStoredEmptyFields()
    {
        PriceTable prices(0);
        // Only Beschreibung is given a value; the other fields of the row, Nr included, are posted
        // without one.
        prices.table->append();
        prices.table->field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Leer"));
        prices.table->post();
        QTemporaryDir out;
        fixtures::PdfDialog dialog;
        dialog.file = out.filePath(QStringLiteral("leerfelder.pdf"));
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        QStringList row; // the words of the detail line, below the captions and above the footer
        for (const testsupport::PdfWord &w : testsupport::pdfWords(dialog.file))
            if (w.box.top() > 25 && w.box.top() < 280)
                row.append(w.text);
        // Five words for eight columns: Nr gives "0", the description "Leer", and the three prices
        // "0,00" each. Groesse, Laufzeit and Laufzeit2 are empty and leave no word.
        QCOMPARE(row,
                 (QStringList{QStringLiteral("0"), QStringLiteral("Leer"), QStringLiteral("0,00"),
                              QStringLiteral("0,00"), QStringLiteral("0,00")}));
    }

    // Without a printer the dialog offers the PDF file, named after the list in the documents
    // folder, and the list is printed into it: no message stops it.
    void printingWithoutPrinterIntoAPdfFile()
    {
        // With a printer installed the dialog need not offer the PDF file, so the test would
        // depend on the machine it runs on.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("a printer is installed here");
        app::setRightsOverride([](int) { return true; });
        testsupport::MessageAnswers answers;
        // Has to exist before the printout starts, so that the documents folder the file is looked
        // for in is the temporary one.
        testsupport::TempHome home;
        PriceTable prices(3);
        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        bool seen = false;
        // The click below does not return while the print dialog is open, so this timer presses OK
        // from within the dialog's event loop. A failed QVERIFY would leave only the lambda; the
        // flag tells the test itself whether the dialog was found.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(answers.texts(), QStringList());
        const QString file = home.documents(QStringLiteral("Preisliste.pdf"));
        QString error;
        QStringList texts;
        for (const testsupport::PdfWord &w : testsupport::pdfWords(file, &error))
            texts.append(w.text);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(texts.contains(QStringLiteral("Preisliste")));
        // The price of the second entry, 2 * 100 + 0.5, in the report's format: proof that rows
        // were printed and not just the title.
        QVERIFY(texts.contains(QStringLiteral("200,50")));
    }

    void printing_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("printer"); // false: no usable printer was chosen
        QTest::addColumn<int>("from");     // page range; 0: all pages
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << false << true << true << 0 << 0 << false << QString();
        QTest::newRow("cancelled") << true << false << true << 0 << 0 << false << QString();
        QTest::newRow("confirmed") << true << true << true << 0 << 0 << true << QString();
        QTest::newRow("no usable printer")
            << true << true << false << 0 << 0 << false
            << QStringLiteral("Die Preisliste wurde nicht gedruckt: es ist kein Drucker "
                              "verfügbar.");
        // The list has two pages: a range beyond them prints nothing, and that is no fault.
        QTest::newRow("range beyond the list")
            << true << true << true << 3 << 4 << false << QString();
    }

    // Follows one click on the print button through its stages: the right is asked first, then the
    // dialog, then the file is written. Each data row stops at a different stage, and in all of
    // them the grid's unsaved edit has to survive.
    void printing()
    {
        QFETCH(bool, granted);
        QFETCH(bool, confirm);
        QFETCH(bool, printer);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, printed);
        QFETCH(QString, message);
        QList<int> asked;
        app::setRightsOverride([&](int right) {
            asked.append(right);
            return granted;
        });
        testsupport::MessageAnswers answers;
        if (!message.isEmpty())
            answers.setNextAnswer(platform::MsgButton::Ok);
        // Sixty rows are enough to fill more than one page, which gives the page range 3 to 4
        // something to lie beyond.
        PriceTable prices(60);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("liste.pdf"));
        fixtures::PdfDialog dialog;
        // An empty file name is how the dialog reports that no usable printer was chosen.
        dialog.file = printer ? file : QString();
        dialog.confirm = confirm;
        dialog.from = from;
        dialog.to = to;

        Tfanzeigenpreise window(prices.table.get());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // An edit not yet saved is not part of the printout.
        prices.table->moveTo(59);
        prices.table->edit();
        prices.table->field(QStringLiteral("Beschreibung"))
            .setAsString(QStringLiteral("Ungespeichert"));
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        QCOMPARE(asked, QList<int>{67});
        // A refused right must end the matter before the dialog opens, while a cancelled dialog
        // still counts as one call.
        QCOMPARE(dialog.calls, granted ? 1 : 0);
        QCOMPARE(QFile::exists(file), printed);
        QCOMPARE(answers.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Printing leaves the grid's row and its edit alone.
        QCOMPARE(prices.table->recNo(), 59);
        QCOMPARE(prices.table->state(), platform::db::RecordSet::State::Edit);
        if (!printed)
            return;
        QString error;
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(dialog.file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList texts;
        for (const testsupport::PdfWord &w : words)
            texts.append(w.text);
        // Every row, also those the grid never scrolled to; the stored text of the edited one.
        QVERIFY(texts.contains(QStringLiteral("Preisliste")));
        // Both the Nr of the last entry and its description "Format 60" supply this word, so it is
        // found only if the printout gets as far as the last row.
        QVERIFY(texts.contains(QStringLiteral("60")));
        QVERIFY(!texts.contains(QStringLiteral("Ungespeichert")));
        // The stored values through the report's masks: prices grouped, Nr in general format.
        QVERIFY(texts.contains(QStringLiteral("100,50")));
        QVERIFY(texts.contains(QStringLiteral("1.234,50")));
        QVERIFY(texts.contains(QStringLiteral("2,5")));
        // Ends the pending edit, which the checks above needed to be still open, before printing
        // once more.
        prices.table->cancel();

        // A second print makes a report of its own.
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        // Only the number of dialog calls is checked for the second print; its output is not read
        // again.
        QCOMPARE(dialog.calls, 2);
    }
};

// The class is defined in this source file only, so the tests are handed out as a plain QObject.
// It has no parent, which leaves the deletion to the caller.
QObject *newFanzeigenpreiseTest()
{
    return new TestFanzeigenpreise;
}

#include "tst_fanzeigenpreise.moc"
