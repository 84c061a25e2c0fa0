/*
 * Checks that a Table ordered by a field stays in step with the Kunden rows when something upsets
 * it: a broken connection, a rolled back write, a change made through another connection, or a
 * missing sort key trigger. The pattern is to set an order, walk the names to compare them with
 * kNames, disturb the database, and then compare order, current record and stored values again.
 * Text is ordered by a stored column such as Name_sortkey, so several tests query that column
 * directly. The tests work on the fixture's m_db and m_table, and newDatabase() plays the second
 * workstation.
 */
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "recordsetsuite.h"

#include <QSqlQuery>
#include <QTest>

using namespace platform::db;
using State = RecordSet::State;

// The fixture's names in name order (see recordsetsuite.cpp).
namespace {

// Row numbers in the tests are zero-based indexes into this list, so Becker is 2 and Öztürk 6. The
// order ignores case and accents: Müller has the key 'muller' and therefore follows Mueller.
const QStringList kNames = {
    QStringLiteral("adler"),  QStringLiteral("Ärmel"),   QStringLiteral("Becker"),
    QStringLiteral("MEYER"),  QStringLiteral("Mueller"), QStringLiteral("Müller"),
    QStringLiteral("Öztürk"), QStringLiteral("Strauß"),  QStringLiteral("Strauss"),
    QStringLiteral("Übel"),   QStringLiteral("ulrich"),  QStringLiteral("Zander"),
};

} // namespace

// Each probe fits the field of the old order: 5 for the id, the beginning 'Mül' for a name, 30 for
// a KDNr. It would not find the same record if the new order had partly taken hold.
void RecordSetSuite::failedOrderChangeChangesNothing_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QVariant>("probe"); // a search in the old order
    QTest::addColumn<QString>("found");
    QTest::newRow("id to name") << QString() << QStringLiteral("Name") << QVariant(5)
                                << QStringLiteral("Müller");
    QTest::newRow("name to number") << QStringLiteral("Name") << QStringLiteral("KDNr")
                                    << QVariant(QStringLiteral("Mül")) << QStringLiteral("Müller");
    QTest::newRow("number to name") << QStringLiteral("KDNr") << QStringLiteral("Name")
                                    << QVariant(30) << QStringLiteral("Strauß");
}

// The order change has to read from the database, so breaking the connection just before it makes
// it throw. The table must then be usable in the old order without being reopened.
void RecordSetSuite::failedOrderChangeChangesNothing()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QVariant, probe);
    QFETCH(QString, found);
    Table &t = *m_table;
    t.setIndexFieldNames(from);
    t.moveTo(3);
    const QString current = t.field(QStringLiteral("Name")).asString();
    // Taken before the break, because it is the only record of the old order to compare with; two
    // of the three cases don't start in name order.
    const QStringList order = namesInOrder(t);
    breakConnection(*m_db);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.setIndexFieldNames(to));
    // The table stands as before: its order, its current record, and a search in the old order.
    QCOMPARE(t.indexFieldNames(), from);
    QCOMPARE(t.recNo(), 3);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), current);
    // This moves the current record, so it has to come after the checks of the record number and
    // the name.
    t.findNearest(QVariantList{probe});
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), found);
    QCOMPARE(namesInOrder(t), order);
    // With the connection back the change works.
    t.setIndexFieldNames(to);
    QCOMPARE(t.indexFieldNames(), to);
    // A change of order keeps the current record, which is by now the one the probe found and no
    // longer row 3.
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), found);
}

// The current column applies only while the connection holds. An update follows its record, so
// Becker is current again once the name Zyklop is undone; after a delete the next record, MEYER,
// stays current although Becker is back.
void RecordSetSuite::rolledBackWriteLeavesKeysAsStored_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("connectionLost");
    QTest::addColumn<QString>("current"); // afterwards
    // The inserted record is gone; the one after it takes its place.
    QTest::newRow("insert") << QStringLiteral("insert") << false << QStringLiteral("adler");
    // Here a second edit is still open when the rollback comes. It must be dropped with the
    // insert, leaving the table in Browse state.
    QTest::newRow("insert, edit again")
        << QStringLiteral("insert+edit") << false << QStringLiteral("adler");
    QTest::newRow("update") << QStringLiteral("update") << false << QStringLiteral("Becker");
    QTest::newRow("delete") << QStringLiteral("delete") << false << QStringLiteral("MEYER");
    QTest::newRow("insert, connection lost")
        << QStringLiteral("insert") << true << QStringLiteral("adler");
    QTest::newRow("update, connection lost")
        << QStringLiteral("update") << true << QStringLiteral("Becker");
}

// The lock's block ends without a successful commit, which rolls the write back. The keys the
// table holds in memory must follow, or they would list a record that was never stored.
void RecordSetSuite::rolledBackWriteLeavesKeysAsStored()
{
    QFETCH(QString, write);
    QFETCH(bool, connectionLost);
    QFETCH(QString, current);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(2); // Becker
    {
        WriteLock lock(*m_db, QStringLiteral("Kunden"));
        if (write.startsWith(u"insert")) {
            t.insert();
            // Aaron sorts before adler, so the insert takes row 0 and adler moves back there when
            // it vanishes.
            t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Aaron"));
            t.post();
            if (write.endsWith(u"edit")) {
                t.edit();
                t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("offen"));
            }
        } else if (write == u"update") {
            t.edit();
            t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Zyklop"));
            t.post();
        } else {
            t.deleteRecord();
        }
        // Proves that the table showed the write inside the transaction; otherwise the equal order
        // further down would prove nothing.
        QVERIFY(namesInOrder(t) != kNames);
        if (connectionLost) {
            // The connection goes before the commit, so the commit throws and the lock is left to
            // its destructor at the end of the block.
            breakConnection(*m_db);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, lock.commit());
        }
    }
    if (connectionLost)
        t.first(); // the first use after the failure reads the keys again
    QCOMPARE(storedCount(), kNames.size());
    QCOMPARE(t.recordCount(), kNames.size());
    QCOMPARE(namesInOrder(t), kNames);
    QCOMPARE(t.state(), State::Browse);
    if (!connectionLost)
        QCOMPARE(t.field(QStringLiteral("Name")).asString(), current);
    // The current record is a stored one, with its stored values.
    const qint64 id = t.field(QStringLiteral("id")).asInteger();
    // Compares with the database by id, so that a value left over from the undone write, such as
    // Zyklop, would be noticed.
    QCOMPARE(storedName(id), t.field(QStringLiteral("Name")).asString());
    // Searching and writing go on from there.
    t.findNearest(QStringLiteral("Zy"));
    // No name sorts at or after 'Zy', so the search ends on the last record. A leftover key for
    // Zyklop would be found here instead.
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
    t.edit();
    t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("danach"));
    t.post();
    QCOMPARE(storedCount(QStringLiteral("Name = 'Zander' AND Vorname = 'danach'")), 1);
}

// When the record is gone, the next one takes its place: MEYER for Becker. Zander has no next one,
// so the table falls back to ulrich.
void RecordSetSuite::currentRecordIsReadFresh_data()
{
    QTest::addColumn<QString>("change"); // by another workstation, at the row of "at"
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("then");    // how the record becomes current
    QTest::addColumn<QString>("current"); // afterwards
    QTest::addColumn<QString>("vorname");
    QTest::newRow("changed, move")
        << QStringLiteral("update") << QStringLiteral("Becker") << QStringLiteral("move")
        << QStringLiteral("Becker") << QStringLiteral("von nebenan");
    QTest::newRow("changed, search")
        << QStringLiteral("update") << QStringLiteral("Becker") << QStringLiteral("search")
        << QStringLiteral("Becker") << QStringLiteral("von nebenan");
    QTest::newRow("changed, cancel")
        << QStringLiteral("update") << QStringLiteral("Becker") << QStringLiteral("cancel")
        << QStringLiteral("Becker") << QStringLiteral("von nebenan");
    QTest::newRow("deleted, move")
        << QStringLiteral("delete") << QStringLiteral("Becker") << QStringLiteral("move")
        << QStringLiteral("MEYER") << QString();
    QTest::newRow("deleted, search")
        << QStringLiteral("delete") << QStringLiteral("Becker") << QStringLiteral("search")
        << QStringLiteral("MEYER") << QString();
    QTest::newRow("deleted, cancel")
        << QStringLiteral("delete") << QStringLiteral("Becker") << QStringLiteral("cancel")
        << QStringLiteral("MEYER") << QString();
    QTest::newRow("last deleted") << QStringLiteral("delete") << QStringLiteral("Zander")
                                  << QStringLiteral("move") << QStringLiteral("ulrich")
                                  << QString();
}

// The table has cached the rows before the other connection changes one of them. Making that row
// current, by a move, a search or a cancelled edit, must show what is stored now and not the
// cached copy.
void RecordSetSuite::currentRecordIsReadFresh()
{
    QFETCH(QString, change);
    QFETCH(QString, at);
    QFETCH(QString, then);
    QFETCH(QString, current);
    QFETCH(QString, vorname);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    const int row = int(kNames.indexOf(at));
    // Starts on a row other than the one to be changed, so that it becomes current only later.
    // Becker is row 2 and Zander row 11, so both begin at row 6.
    t.moveTo(row == 6 ? 7 : 6);
    QCOMPARE(namesInOrder(t), kNames); // every row is in the page cache now
    auto other = newDatabase();
    // The edit has to be open before the other workstation writes. Cancelling must then discard
    // 'hier' and show the stored row, not the values from when the edit began.
    if (then == u"cancel") {
        t.moveTo(row);
        t.edit();
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("hier"));
    }
    if (change == u"update")
        other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'von nebenan' WHERE Name = ?"),
                   {at});
    else
        other->run(QStringLiteral("DELETE FROM Kunden WHERE Name = ?"), {at});
    if (then == u"move") {
        t.moveTo(row);
    } else if (then == u"search") {
        t.findNearest(at);
    } else {
        t.cancel();
    }
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), current);
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), vorname);
    QStringList expected = kNames;
    if (change == u"delete")
        expected.removeOne(at);
    QCOMPARE(t.recordCount(), expected.size());
    // A deleted record must leave the keys as well: with Becker gone MEYER is row 2, and with
    // Zander gone ulrich is row 10.
    QCOMPARE(t.recNo(), int(expected.indexOf(current)));
    QCOMPARE(namesInOrder(t), expected);
}

void RecordSetSuite::sortKeyFollowsTextChangedElsewhere_data()
{
    QTest::addColumn<bool>("olderDatabase"); // from before the key's trigger
    QTest::newRow("statement") << false;
    QTest::newRow("older database") << true;
}

// The other connection writes with plain SQL that doesn't mention Name_sortkey. With the trigger
// in place a refresh is enough to get the right order; without it, opening the table has to find
// the outdated keys and restore the trigger.
void RecordSetSuite::sortKeyFollowsTextChangedElsewhere()
{
    QFETCH(bool, olderDatabase);
    m_table->setIndexFieldNames(QStringLiteral("Name"));
    if (olderDatabase) {
        // Closed first, so that the open further down is the one that meets the database without
        // its trigger.
        m_table->close();
        const QString trigger =
            sortKeyTriggerName(QStringLiteral("Kunden"), QStringLiteral("Name"));
        // PostgreSQL names a trigger together with its table, while SQLite's DROP TRIGGER takes no
        // ON clause.
        m_db->run(m_db->backend() == Backend::Postgres
                      ? QStringLiteral("DROP TRIGGER %1 ON Kunden").arg(trigger)
                      : QStringLiteral("DROP TRIGGER %1").arg(trigger));
    }
    auto other = newDatabase();
    other->run(QStringLiteral("UPDATE Kunden SET Name = 'Aaron' WHERE Name = 'Zander'"));
    other->run(QStringLiteral("UPDATE Kunden SET Name = 'Zöller' WHERE Name = 'adler'"));
    QStringList expected = kNames;
    expected.removeOne(QStringLiteral("Zander"));
    expected.removeOne(QStringLiteral("adler"));
    expected.prepend(QStringLiteral("Aaron"));
    expected.append(QStringLiteral("Zöller"));
    if (olderDatabase) {
        // The row now called Aaron still carries the key of Zander, since nothing noted the
        // change.
        QCOMPARE(storedCount(QStringLiteral("Name_sortkey = 'zander'")), 1); // stale
        m_table->open();
    } else {
        m_table->refresh();
    }
    QCOMPARE(namesInOrder(*m_table), expected);
    // A second Table has no keys in memory from before, so its order shows that the corrected keys
    // were really stored.
    Table fresh(m_db.get(), QStringLiteral("Kunden"));
    fresh.setIndexFieldNames(QStringLiteral("Name"));
    fresh.open();
    QCOMPARE(namesInOrder(fresh), expected);
    fresh.findNearest(QStringLiteral("Aa"));
    QCOMPARE(fresh.field(QStringLiteral("Name")).asString(), QStringLiteral("Aaron"));
    fresh.findNearest(QStringLiteral("Zo"));
    QCOMPARE(fresh.field(QStringLiteral("Name")).asString(), QStringLiteral("Zöller"));
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey = 'aaron'")), 1);
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey = 'zoller'")), 1);
    // From now on the database keeps watch again.
    other->run(QStringLiteral("UPDATE Kunden SET Name = 'Abbe' WHERE Name = 'Aaron'"));
    fresh.refresh();
    // Abbe sorts before Ärmel ('abbe' before 'armel'), and Zz after Zöller. With a key left as it
    // was, neither would reach its end of the list.
    QCOMPARE(namesInOrder(fresh).first(), QStringLiteral("Abbe"));
    other->run(QStringLiteral("UPDATE Kunden SET Name = 'Zz' WHERE Name = 'Abbe'"));
    fresh.refresh();
    QCOMPARE(namesInOrder(fresh).last(), QStringLiteral("Zz"));
}

void RecordSetSuite::sortKeyColumnAddedByAnotherWorkstation()
{
    // Both workstations have the table open when the other one orders by a text first: the
    // column of its keys is there by the time this one orders by the same text.
    m_table->last();
    auto other = newDatabase(QStringLiteral("Andere"));
    Table theirs(other.get(), QStringLiteral("Kunden"));
    theirs.open();
    theirs.setIndexFieldNames(QStringLiteral("Vorname"));
    // Written after the key column exists, so this table must pick up a key that changed after the
    // column was first filled.
    other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'Zora' WHERE Name = 'adler'"));
    m_table->setIndexFieldNames(QStringLiteral("Vorname"));
    QCOMPARE(m_table->recordCount(), 12);
    // The record that last() reached stays current through the change of order.
    QCOMPARE(m_table->field(QStringLiteral("Name")).asString(), QStringLiteral("Öztürk"));
    m_table->findNearest(QStringLiteral("zo"));
    QCOMPARE(m_table->field(QStringLiteral("Name")).asString(), QStringLiteral("adler"));
    QCOMPARE(storedCount(QStringLiteral("Vorname_sortkey = 'zora'")), 1);
}

void RecordSetSuite::ownChangeKeepsAnUnchangedSortKey()
{
    // A new text whose key is the old one must not leave the key empty behind.
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    // The key 'muller' belongs to this one row, as Mueller has 'mueller'; that is why the counts
    // below expect exactly 1.
    QVERIFY(t.findKey({QStringLiteral("Müller")}));
    t.edit();
    // Only the case changes, so the key stays 'muller'. A post that wrote just the changed values
    // could leave the key out, and this test makes sure it is still there afterwards.
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("MÜLLER"));
    t.post();
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey IS NULL")), 0);
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey = 'muller'")), 1);
    // A change of the key itself writes the new one.
    t.edit();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Möller"));
    t.post();
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey = 'moller'")), 1);
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey IS NULL")), 0);
}

// Without a primary key the rows have to be told apart by rowid, both when the keys are filled in
// and when another connection changes a text.
void RecordSetSuite::sortKeyOfATableWithoutPrimaryKey()
{
    if (m_db->backend() != Backend::Sqlite)
        QSKIP("only SQLite reads a table without a primary key (by its rowid)");
    dropTable(*m_db, QStringLiteral("Notizen"));
    m_db->run(QStringLiteral("CREATE TABLE Notizen (Name VARCHAR(20))"));
    m_db->run(QStringLiteral("INSERT INTO Notizen (Name) VALUES ('Ölfass'), ('Birne'), ('Apfel')"));
    Table t(m_db.get(), QStringLiteral("Notizen"));
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.open();
    QCOMPARE(namesInOrder(t), (QStringList{QStringLiteral("Apfel"), QStringLiteral("Birne"),
                                           QStringLiteral("Ölfass")}));
    auto other = newDatabase();
    other->run(QStringLiteral("UPDATE Notizen SET Name = 'Zitrone' WHERE Name = 'Apfel'"));
    t.refresh();
    // Apfel was first and becomes Zitrone, so its row has to move to the end; an outdated key
    // would keep it in front.
    QCOMPARE(namesInOrder(t), (QStringList{QStringLiteral("Birne"), QStringLiteral("Ölfass"),
                                           QStringLiteral("Zitrone")}));
}

// A missing trigger must not stop a user who isn't allowed to create one: the table opens with the
// keys as they are, and they are put right when a user with the right opens it.
void RecordSetSuite::olderDatabaseOpensWithoutTheRightToChangeIt()
{
    if (m_db->backend() != Backend::Postgres)
        QSKIP("SQLite has no rights to refuse");
    m_table->close();
    m_db->run(QStringLiteral("DROP TRIGGER %1 ON Kunden")
                  .arg(sortKeyTriggerName(QStringLiteral("Kunden"), QStringLiteral("Name"))));
    // With the trigger gone this leaves the key of Zander on the row now named Aaron.
    m_db->run(QStringLiteral("UPDATE Kunden SET Name = 'Aaron' WHERE Name = 'Zander'"));
    // A workstation's user may read and write the rows but not add a trigger.
    m_db->run(QStringLiteral("DO $$BEGIN CREATE ROLE zz_arbeitsplatz; EXCEPTION WHEN "
                             "duplicate_object THEN NULL; END$$"));
    m_db->run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON Kunden TO zz_arbeitsplatz"));
    // Applies to the session of m_db, so the Table below works with the restricted rights although
    // it uses the same connection.
    m_db->run(QStringLiteral("SET ROLE zz_arbeitsplatz"));
    // A failed QCOMPARE returns from the test at once, so a destructor resets the role and later
    // tests don't inherit it. It catches the DatabaseError because an exception leaving a
    // destructor ends the program.
    struct Reset
    {
        Database &db;
        ~Reset()
        {
            try {
                db.run(QStringLiteral("RESET ROLE"));
            } catch (const DatabaseError &) {
            }
        }
    } reset{*m_db};
    Table t(m_db.get(), QStringLiteral("Kunden"));
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.open();
    QCOMPARE(t.recordCount(), 12);
    QCOMPARE(namesInOrder(t).last(), QStringLiteral("Aaron")); // its old key, as before
    t.close();
    // The session has its own rights again, so this second open can add the trigger and renew the
    // key, which moves Aaron from last to first.
    m_db->run(QStringLiteral("RESET ROLE"));
    t.open();
    QCOMPARE(namesInOrder(t).first(), QStringLiteral("Aaron"));
}
