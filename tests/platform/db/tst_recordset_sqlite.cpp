#include "platform/db/query.h"
#include "platform/db/schema.h"
#include "platform/db/sqlitenative.h"
#include "recordsetsuite.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace platform::db;

// The embedded default: a database file per case.
class TestRecordSetSqlite : public RecordSetSuite
{
    Q_OBJECT

protected:
    QString databaseName() override
    {
        if (!m_dir)
            m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->filePath(QStringLiteral("kunden.db"));
    }
    void breakConnection(platform::db::Database &db) override
    {
        // A file database has no line to cut; closing the handle under the record sets fails
        // their next statement the same way.
        db.connection().close();
    }
    void removeDatabase() override { m_dir.reset(); }

private slots:
    void indexedOrderOfEveryKind_data();
    void indexedOrderOfEveryKind();
    void valueOfAnotherKindInANumberOrder();
    void keyReadingServesOnlyTheProgram();
    void heldStatementsOutliveAHandleQtReplaced();
    void bulkStatementEndsWithItsHandle();

private:
    // Qt closes the connection's handle and opens another, the database layer untold.
    static void replaceHandleUnderneath(Database &db);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecordSetSqlite::indexedOrderOfEveryKind_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("whole number") << QStringLiteral("Gruppe");
    QTest::newRow("small integer") << QStringLiteral("Versandart");
    QTest::newRow("float") << QStringLiteral("Faktor");
    QTest::newRow("currency") << QStringLiteral("Preis");
    QTest::newRow("flag") << QStringLiteral("aktiv");
    QTest::newRow("date and time") << QStringLiteral("angelegt");
    QTest::newRow("text") << QStringLiteral("Vorname");
}

void TestRecordSetSqlite::indexedOrderOfEveryKind()
{
    // With an index the keys come in the index's order straight from the scan: the same order
    // as SQLite's own for values of the field's kind (empty ones first), ties by id.
    QFETCH(QString, field);
    // A text is ordered by its sort key, whose index the table makes itself.
    if (field != u"Vorname")
        createIndex(*m_db, QStringLiteral("Kunden"), field);
    Table &t = *m_table;
    const QStringList values = {QStringLiteral("7"), QStringLiteral("-3"), QStringLiteral("7"),
                                QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("1")};
    const QDateTime day(QDate(2026, 12, 30), QTime(9, 0));
    for (int i = 0; i < values.size(); ++i) {
        t.moveTo(i * 2);
        t.edit();
        if (field == u"angelegt")
            t.field(field).setAsDateTime(day.addSecs(3600 * values[i].toInt()));
        else if (field == u"aktiv")
            t.field(field).setAsBoolean(values[i].toInt() > 2);
        else if (field == u"Vorname")
            t.field(field).setAsString(QStringLiteral("Vorname %1").arg(values[i].toInt() + 10));
        else
            t.field(field).setAsString(values[i]);
        t.post();
    }
    QStringList stored;
    QSqlQuery q = m_db->run(QStringLiteral("SELECT Name FROM Kunden ORDER BY %1, id").arg(field));
    while (q.next())
        stored.append(q.value(0).toString());
    t.setIndexFieldNames(field);
    QCOMPARE(namesInOrder(t), stored);
    Table opened(m_db.get(), QStringLiteral("Kunden"));
    opened.setIndexFieldNames(field);
    opened.open();
    QCOMPARE(namesInOrder(opened), stored);
}

void TestRecordSetSqlite::valueOfAnotherKindInANumberOrder()
{
    // Another program may store a text in a number column of a SQLite file; the number order
    // holds it as the number it reads as (none: 0) and stays whole.
    m_db->run(QStringLiteral("UPDATE Kunden SET KDNr = 'x12' WHERE Name = 'Becker'"));
    m_db->run(QStringLiteral("UPDATE Kunden SET KDNr = 15.75 WHERE Name = 'Zander'"));
    m_table->setIndexFieldNames(QStringLiteral("KDNr"));
    const QStringList expected = {
        QStringLiteral("Becker"), QStringLiteral("Ärmel"),   QStringLiteral("adler"),
        QStringLiteral("Zander"), QStringLiteral("Müller"),  QStringLiteral("Mueller"),
        QStringLiteral("Strauß"), QStringLiteral("Strauss"), QStringLiteral("Übel"),
        QStringLiteral("ulrich"), QStringLiteral("MEYER"),   QStringLiteral("Öztürk"),
    };
    QCOMPARE(namesInOrder(*m_table), expected);
    m_table->findNearest(QStringLiteral("11"));
    QCOMPARE(m_table->field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
}

void TestRecordSetSqlite::keyReadingServesOnlyTheProgram()
{
    // The keys are handed over by a function of the connection while the table reads them. A
    // view or trigger of the file (written by anyone) cannot call it; a statement of the
    // program's own that calls it gets nothing and changes no order.
    Database &db = *m_db;
    m_table->setIndexFieldNames(QStringLiteral("KDNr"));
    db.run(QStringLiteral("CREATE VIEW Schluessel AS SELECT zz_take_key(id, KDNr) AS k FROM "
                          "Kunden"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db.run(QStringLiteral("SELECT k FROM Schluessel")).next());
    db.run(QStringLiteral("CREATE TABLE Protokoll (n INTEGER)"));
    db.run(QStringLiteral("CREATE TRIGGER Kunden_protokoll AFTER INSERT ON Kunden BEGIN INSERT "
                          "INTO Protokoll SELECT zz_take_key(NEW.id, NEW.KDNr); END"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, addKunde(QStringLiteral("Neumann"), 70));
    db.run(QStringLiteral("DROP TRIGGER Kunden_protokoll"));
    QSqlQuery q = db.run(QStringLiteral("SELECT zz_take_key(id, KDNr) FROM Kunden"));
    int rows = 0;
    while (q.next()) {
        QCOMPARE(q.value(0).toInt(), 0);
        ++rows;
    }
    q = QSqlQuery();
    QCOMPARE(rows, 12);
    QCOMPARE(m_table->recordCount(), 12);
    m_table->refresh();
    const QStringList byNumber = {
        QStringLiteral("Ärmel"),   QStringLiteral("adler"),  QStringLiteral("Müller"),
        QStringLiteral("Mueller"), QStringLiteral("Strauß"), QStringLiteral("Strauss"),
        QStringLiteral("Übel"),    QStringLiteral("ulrich"), QStringLiteral("MEYER"),
        QStringLiteral("Becker"),  QStringLiteral("Öztürk"), QStringLiteral("Zander"),
    };
    QCOMPARE(namesInOrder(*m_table), byNumber);
}

void TestRecordSetSqlite::replaceHandleUnderneath(Database &db)
{
    QSqlDatabase qt = db.connection();
    qt.close();
    QVERIFY(qt.open());
}

void TestRecordSetSqlite::heldStatementsOutliveAHandleQtReplaced()
{
    // Readers hold statements of the connection's cache while Qt replaces the handle beneath
    // it. The next statement makes a cache for the new handle, and the old one finalizes its
    // statements and closes its handle; the readers then hold statements that are gone: they
    // are told so, and letting them go touches nothing.
    Database &db = *m_db;
    const QByteArray names = "SELECT Name FROM Kunden ORDER BY id";
    sqlite::Statement held = sqlite::statement(db, names);
    QCOMPARE(sqlite3_step(held.get()), SQLITE_ROW);
    QVERIFY(held.onCurrentConnection());
    // More rows than a query reads at once, so that it holds its statement between pages.
    db.run(QStringLiteral("CREATE TABLE Zahlen AS WITH RECURSIVE z(n) AS (SELECT 1 UNION ALL "
                          "SELECT n + 1 FROM z WHERE n < %1) SELECT n FROM z")
               .arg(Query::kPageRows * 2));
    Query reading(&db, QStringLiteral("select n from Zahlen order by n"));
    reading.open();
    QCOMPARE(reading.field(QStringLiteral("n")).asInteger(), 1);

    replaceHandleUnderneath(db);
    sqlite::Statement first = sqlite::statement(db, names);
    QCOMPARE(sqlite3_step(first.get()), SQLITE_ROW);
    QVERIFY(first.onCurrentConnection());
    QVERIFY(!held.onCurrentConnection());
    held.release();
    // The new reader still holds its statement: a second reader of the text gets one of its own.
    sqlite::Statement second = sqlite::statement(db, names);
    QVERIFY(second.get() != first.get());
    QCOMPARE(sqlite3_step(second.get()), SQLITE_ROW);
    QCOMPARE(sqlite3_step(first.get()), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(first.get(), 0))),
             QStringLiteral("Ärmel"));
    second.release();
    first.release();

    // The query reading beyond its first rows fails with the closed statement, and its close
    // leaves the new cache as it is.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, reading.moveTo(Query::kPageRows + 10));
    reading.close();
    m_table->refresh();
    QCOMPARE(m_table->recordCount(), 12);
    sqlite::Statement again = sqlite::statement(db, names);
    QCOMPARE(sqlite3_step(again.get()), SQLITE_ROW);
    QVERIFY(again.onCurrentConnection());
}

void TestRecordSetSqlite::bulkStatementEndsWithItsHandle()
{
    // A load's statement belongs to the handle it was prepared on: once Qt replaced the handle,
    // rows are refused with a message instead of going to a handle no one holds any more.
    Database &db = *m_db;
    db.run(QStringLiteral("CREATE TABLE Ladung (n INTEGER)"));
    {
        sqlite::BulkStatement load(db, QStringLiteral("INSERT INTO Ladung (n) VALUES (?)"));
        QVERIFY(load.isValid());
        load.bindInteger(0, 1);
        load.run();
        replaceHandleUnderneath(db);
        QCOMPARE(db.run(QStringLiteral("SELECT count(*) FROM Ladung")).next(), true);
        sqlite::statement(db, QByteArray("SELECT count(*) FROM Ladung"));
        load.bindInteger(0, 2);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, load.run());
    }
    QSqlQuery count = db.run(QStringLiteral("SELECT count(*), max(n) FROM Ladung"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
    QCOMPARE(count.value(1).toInt(), 1);
    count = QSqlQuery();
    // The load of a handle that stays runs to its end.
    sqlite::BulkStatement load(db, QStringLiteral("INSERT INTO Ladung (n) VALUES (?)"));
    for (int n = 2; n <= 3; ++n) {
        load.bindInteger(0, n);
        load.run();
    }
    count = db.run(QStringLiteral("SELECT count(*) FROM Ladung"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 3);
}

QObject *newSqliteSuite()
{
    return new TestRecordSetSqlite;
}

#include "tst_recordset_sqlite.moc"
