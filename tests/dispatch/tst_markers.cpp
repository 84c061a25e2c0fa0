/*
 * Drives the marker label, the raw value text and the marker buttons against a real table in a
 * test database. Moving between records changes the id in a hidden edit, whose signal refreshes
 * the label; pressing a button sets Versandart in the table's pending record. The tests compare
 * three views of one value: what the widgets show, what the open table holds and what a direct
 * query finds stored. They build the window first and open the table afterwards, so the first
 * refresh already passes through the connected signal.
 */
#include "data/schema.h"
#include "data/setup.h"
#include "dispatch/markers.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbtext.h"
#include "testsupport/messageanswers.h"
#include "testsupport/testdatabases.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <memory>

using dispatch::DispatchMarkers;
using platform::db::Table;

namespace {

// The marker controls of the prospect window over a table of prospects with the given markers
// (an invalid value stores null), stored in that order with KDNr 1, 2, ...: the label VArt, the
// raw value DBText3, the hidden sid whose change refreshes the label, and the four buttons.
struct MarkerWindow
{
    // Leaves the table closed, so each test decides when to open it and can check the state before
    // that.
    explicit MarkerWindow(TestDatabases &databases, const QVariantList &markers)
    {
        db = databases.open(data::angebotAlias(), databases.freshName(QStringLiteral("markers")));
        data::createOfficeDatabase(*db, data::OfficeDatabase::Angebot, false);
        // A braced list is evaluated left to right, so the increment comes before the name is
        // built: the first row gets KDNr 1 and "Kunde 1". An invalid marker is bound as a null of
        // type int.
        int kdnr = 0;
        for (const QVariant &marker : markers)
            db->run(
                QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name, Versandart) VALUES (?, ?, ?)"),
                {++kdnr, QStringLiteral("Kunde %1").arg(kdnr),
                 marker.isValid() ? marker : QVariant(QMetaType(QMetaType::Int))});
        adresse = std::make_unique<Table>(db.get(), QStringLiteral("FaxAdresse"));
        // Ordering by KDNr makes next() and prior() follow the order of the marker list.
        adresse->setIndexFieldNames(QStringLiteral("KDNr"));

        VArt = new QLabel(QStringLiteral("VArt"), &window);
        DBText3 = new platform::dbwidgets::DBText(&window);
        DBText3->setDataSource(adresse.get());
        DBText3->setDataField(QStringLiteral("Versandart"));
        markers_ = std::make_unique<DispatchMarkers>(*adresse, VArt);
        sid = new platform::dbwidgets::DBEdit(&window);
        sid->setDataSource(adresse.get());
        sid->setDataField(QStringLiteral("id"));
        sid->hide();
        // The lambda uses markers_ through this, so markers_ is created first. QLineEdit emits
        // textChanged only when the text differs, so the refresh depends on the id changing from
        // one record to the next.
        QObject::connect(sid, &QLineEdit::textChanged, [this] { markers_->sidChange(); });
        // The window's form places the group; here four buttons by their names are enough.
        group = new QGroupBox(&window);
        // The buttons are r0 to r3, the same names click() looks up, and they exist before the
        // group is handed to connectButtons().
        for (int i = 0; i < dispatch::kMarkerCount; ++i)
            (new QToolButton(group))->setObjectName(QStringLiteral("r%1").arg(i));
        markers_->connectButtons(group);
    }

    // The marker must name an existing button, since findChild() returns null for any other name.
    void click(int marker)
    {
        QTest::mouseClick(group->findChild<QToolButton *>(QStringLiteral("r%1").arg(marker)),
                          Qt::LeftButton);
    }

    // Asks the database directly instead of the table, so a value still pending in an edit does
    // not appear. A missing row gives an invalid value, which toInt() turns into 0 just like a
    // stored null.
    QVariant stored(int kdnr)
    {
        QSqlQuery q =
            db->run(QStringLiteral("SELECT Versandart FROM FaxAdresse WHERE KDNr = ?"), {kdnr});
        return q.next() ? q.value(0) : QVariant();
    }

    void moveToKdnr(int kdnr) { QVERIFY(adresse->locate(QStringLiteral("KDNr"), kdnr)); }

    // Members are destroyed in reverse order: markers_ goes first, then the window with its child
    // widgets, then the table, and the database last. Each is gone before what it was built on.
    std::unique_ptr<platform::db::Database> db;
    std::unique_ptr<Table> adresse;
    QWidget window;
    // The window owns the widgets below through Qt parentage, so they are not deleted here.
    QLabel *VArt = nullptr;
    platform::dbwidgets::DBText *DBText3 = nullptr;
    platform::dbwidgets::DBEdit *sid = nullptr;
    QGroupBox *group = nullptr;
    std::unique_ptr<DispatchMarkers> markers_;
};

} // namespace

// All tests share one m_databases; the fresh name taken by each window keeps their rows apart.
class MarkersTest : public QObject
{
    Q_OBJECT

    SqliteDatabases m_databases;

private slots:
    void labelOfTheRecordShown_data()
    {
        QTest::addColumn<QVariant>("marker");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("raw");
        // Null and 0 share a label and differ only in the raw text, which is empty for null.
        QTest::newRow("null") << QVariant() << QStringLiteral("Versendet!") << QString();
        QTest::newRow("0") << QVariant(0) << QStringLiteral("Versendet!") << QStringLiteral("0");
        QTest::newRow("1") << QVariant(1) << QStringLiteral("Telefax") << QStringLiteral("1");
        QTest::newRow("2") << QVariant(2) << QStringLiteral("Email") << QStringLiteral("2");
        QTest::newRow("3") << QVariant(3) << QStringLiteral("Post") << QStringLiteral("3");
        // Outside 0 to 3 the label keeps the text of the record shown before (marker 2).
        QTest::newRow("7") << QVariant(7) << QStringLiteral("Email") << QStringLiteral("7");
        QTest::newRow("-1") << QVariant(-1) << QStringLiteral("Email") << QStringLiteral("-1");
    }

    // The record under test comes second, after one with marker 2, so a label that is not updated
    // reads "Email".
    void labelOfTheRecordShown()
    {
        QFETCH(QVariant, marker);
        QFETCH(QString, label);
        QFETCH(QString, raw);
        MarkerWindow w(m_databases, {2, marker});
        QCOMPARE(w.VArt->text(), QStringLiteral("VArt"));
        w.adresse->open();
        QCOMPARE(w.VArt->text(), QStringLiteral("Email"));
        w.adresse->next();
        QCOMPARE(w.VArt->text(), label);
        QCOMPARE(w.DBText3->text(), raw);
    }

    // The kept text depends on the record visited before, not on table order: going back from
    // marker 1 to 7 leaves "Telefax", although the record ahead of 7 has marker 3.
    void labelAfterAMoveBack()
    {
        MarkerWindow w(m_databases, {3, 7, 1});
        w.adresse->open();
        w.adresse->last();
        QCOMPARE(w.VArt->text(), QStringLiteral("Telefax"));
        w.adresse->prior();
        QCOMPARE(w.VArt->text(), QStringLiteral("Telefax"));
        w.adresse->first();
        QCOMPARE(w.VArt->text(), QStringLiteral("Post"));
    }

    // The marker before always differs from the button, so r1 starts from 0 while the others start
    // from 1.
    void buttonMarkerPendingUntilSaved_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("label");
        QTest::newRow("r0") << 0 << 1 << QStringLiteral("Versendet!");
        QTest::newRow("r1") << 1 << 0 << QStringLiteral("Telefax");
        QTest::newRow("r2") << 2 << 1 << QStringLiteral("Email");
        QTest::newRow("r3") << 3 << 1 << QStringLiteral("Post");
    }

    void buttonMarkerPendingUntilSaved()
    {
        QFETCH(int, button);
        QFETCH(int, before);
        QFETCH(QString, label);
        MarkerWindow w(m_databases, {before});
        w.adresse->open();
        w.click(button);
        QCOMPARE(w.VArt->text(), label);
        QCOMPARE(w.DBText3->text(), QString::number(button));
        QCOMPARE(w.adresse->state(), Table::State::Edit);
        // The widgets already show the new marker, but the row keeps the old one until post().
        QCOMPARE(w.stored(1).toInt(), before);
        // Pressed again: the same value, still in edit.
        w.click(button);
        QCOMPARE(w.adresse->state(), Table::State::Edit);
        QCOMPARE(w.adresse->field(QStringLiteral("Versandart")).asInteger(), button);
        w.adresse->post();
        QCOMPARE(w.stored(1).toInt(), button);
    }

    void buttonMarkerLostOnCancel()
    {
        MarkerWindow w(m_databases, {1, 3});
        w.adresse->open();
        w.click(2);
        QCOMPARE(w.VArt->text(), QStringLiteral("Email"));
        w.adresse->cancel();
        QCOMPARE(w.adresse->state(), Table::State::Browse);
        QCOMPARE(w.adresse->field(QStringLiteral("Versandart")).asInteger(), 1);
        QCOMPARE(w.DBText3->text(), QStringLiteral("1"));
        QCOMPARE(w.stored(1).toInt(), 1);
        // Moving on after the cancel must not write the dropped marker: record 1 still holds 1,
        // not 2.
        w.adresse->next();
        QCOMPARE(w.VArt->text(), QStringLiteral("Post"));
        QCOMPARE(w.stored(1).toInt(), 1);
    }

    // A press during an insert fills the new record and keeps the Insert state instead of
    // switching to Edit. The count goes from 1 to 2 only with post().
    void buttonDuringInsert()
    {
        MarkerWindow w(m_databases, {0});
        w.adresse->open();
        w.adresse->append();
        w.click(3);
        QCOMPARE(w.adresse->state(), Table::State::Insert);
        QCOMPARE(w.adresse->field(QStringLiteral("Versandart")).asInteger(), 3);
        QCOMPARE(w.VArt->text(), QStringLiteral("Post"));
        QCOMPARE(w.adresse->recordCount(), 1);
        w.adresse->post();
        QCOMPARE(w.adresse->recordCount(), 2);
    }

    void noRecordNoMarker()
    {
        MarkerWindow w(m_databases, {});
        testsupport::MessageAnswers answers;
        // A closed table: nothing.
        w.markers_->sidChange();
        for (int button = 0; button < 4; ++button)
            w.click(button);
        QCOMPARE(w.VArt->text(), QStringLiteral("VArt"));
        w.adresse->open();
        // The text after opening an empty table is captured, not assumed; the test only requires
        // that the presses leave it alone and start no insert.
        const QString shown = w.VArt->text();
        for (int button = 0; button < 4; ++button)
            w.click(button);
        QCOMPARE(w.adresse->state(), Table::State::Browse);
        QCOMPARE(w.adresse->recordCount(), 0);
        QCOMPARE(w.VArt->text(), shown);
        QCOMPARE(answers.shown().size(), 0);
    }
};

// The object has no parent, so the caller takes ownership.
QObject *newMarkersTest()
{
    return new MarkersTest;
}

#include "tst_markers.moc"
