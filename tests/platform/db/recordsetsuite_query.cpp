#include "platform/core/errors.h"
#include "platform/db/schema.h"
#include "recordsetsuite.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>

using namespace platform::db;

namespace {

// The number rule as the prospect window runs it: the highest number, plus one.
const QString kNumberSql =
    QStringLiteral("select kdnr from Kunden where kdnr < 50000 order by kdnr desc");

// Runs work(db, worker) on `workers` threads, each with its own connection to name (Qt's
// connections belong to one thread); returns the messages of every error that escaped.
QStringList onThreads(int workers, const QString &name,
                      const std::function<void(Database &, int)> &work)
{
    QMutex mutex;
    QStringList errors;
    QList<QThread *> threads;
    for (int w = 0; w < workers; ++w) {
        threads.append(QThread::create([&, w] {
            try {
                Database db(QStringLiteral("Angebot"));
                db.setDatabaseName(name);
                db.setKeepConnection(true);
                work(db, w);
            } catch (const platform::Error &e) {
                const QMutexLocker lock(&mutex);
                errors.append(e.message());
            } catch (const std::exception &e) {
                const QMutexLocker lock(&mutex);
                errors.append(QString::fromUtf8(e.what()));
            }
        }));
    }
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    return errors;
}

int nextNumber(Database &db)
{
    Query q(&db, kNumberSql);
    q.open();
    const int next = int(q.field(QStringLiteral("kdnr")).asInteger()) + 1;
    q.close();
    return next;
}

} // namespace

void RecordSetSuite::writeLockKeepsNumbersUnique()
{
    m_table.reset();
    const QString name = databaseName();
    constexpr int kWriters = 8, kInserts = 50;
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> reads{0};
    // Eight workstations take numbers at once while a ninth keeps reading.
    const QStringList errors = onThreads(kWriters + 1, name, [&](Database &db, int worker) {
        if (worker == kWriters) {
            while (writersLeft > 0) {
                Query q(&db, QStringLiteral("select KDNr, Name from Kunden order by Name"));
                q.open();
                q.last();
                ++reads;
            }
            return;
        }
        struct Done
        {
            std::atomic<int> &left;
            ~Done() { --left; }
        } done{writersLeft};
        for (int i = 0; i < kInserts; ++i) {
            WriteLock lock(db, QStringLiteral("KDNr"));
            const int number = nextNumber(db);
            db.run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (?, ?)"),
                   {number, QStringLiteral("Platz %1").arg(worker)});
            lock.commit();
        }
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QVERIFY(reads > 0);
    QCOMPARE(storedCount(), 12 + kWriters * kInserts);
    QCOMPARE(storedCount(QStringLiteral("Name LIKE 'Platz %'")), kWriters * kInserts);
    QSqlQuery distinct = m_db->run(QStringLiteral("SELECT count(DISTINCT KDNr) FROM Kunden"));
    QVERIFY(distinct.next());
    QCOMPARE(distinct.value(0).toInt(), 12 + kWriters * kInserts);
    QSqlQuery highest = m_db->run(QStringLiteral("SELECT max(KDNr) FROM Kunden"));
    QVERIFY(highest.next());
    QCOMPARE(highest.value(0).toInt(), 100 + kWriters * kInserts);
}

void RecordSetSuite::writeLockRollback_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("rolledBack");
    QTest::newRow("lock left without commit") << "no commit" << QStringList{} << 1;
    QTest::newRow("explicit rollback") << "rollback" << QStringList{} << 1;
    QTest::newRow("failed statement, then rollback") << "error" << QStringList{} << 1;
    QTest::newRow("inner transaction rolled back")
        << "inner" << QStringList{QStringLiteral("außen")} << 0;
    QTest::newRow("failed statement inside an inner transaction")
        << "inner error" << QStringList{QStringLiteral("außen")} << 0;
}

void RecordSetSuite::writeLockRollback()
{
    QFETCH(QString, how);
    QFETCH(QStringList, stored);
    QFETCH(int, rolledBack);
    m_table.reset();
    Database &db = *m_db;
    QSignalSpy spy(&db, &Database::rolledBack);
    QSignalSpy lost(&db, &Database::connectionLost);
    const auto insert = [&](const QString &name) {
        db.run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (?, ?)"),
               {nextNumber(db), name});
    };
    const auto fail = [&] {
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 db.run(QStringLiteral("INSERT INTO Gibtsnicht VALUES (1)")));
    };
    {
        WriteLock lock(db, QStringLiteral("KDNr"));
        insert(QStringLiteral("außen"));
        if (how == u"rollback") {
            db.rollback();
        } else if (how == u"error") {
            fail();
            db.rollback();
        } else if (how.startsWith(u"inner")) {
            {
                platform::db::Transaction inner(db);
                insert(QStringLiteral("innen"));
                if (how == u"inner error")
                    fail();
            }
            // The outer transaction goes on after its inner one was rolled back.
            QVERIFY(db.inTransaction());
            QCOMPARE(nextNumber(db), 102);
            lock.commit();
        }
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(spy.count(), rolledBack);
    QCOMPARE(lost.count(), 0); // a failed statement is no lost connection
    QStringList names;
    QSqlQuery q = db.run(QStringLiteral("SELECT Name FROM Kunden WHERE KDNr > 100 ORDER BY KDNr"));
    while (q.next())
        names.append(q.value(0).toString());
    QCOMPARE(names, stored);
    // The lock is free again for this and every other connection.
    auto other = newDatabase(QStringLiteral("Angebot"));
    WriteLock again(*other, QStringLiteral("KDNr"));
    QCOMPARE(nextNumber(*other), stored.isEmpty() ? 101 : 102);
    again.commit();
}

void RecordSetSuite::writeLockRefusedInsideTransaction()
{
    m_table.reset();
    Database &db = *m_db;
    {
        platform::db::Transaction tx(db);
        addKunde(QStringLiteral("vorher"), 200);
        try {
            WriteLock lock(db, QStringLiteral("KDNr"));
            QFAIL("a write lock began inside another transaction");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Schreibsperre")),
                     qPrintable(e.message()));
        }
        // The transaction that was open is untouched and still stores its work.
        QVERIFY(db.inTransaction());
        tx.commit();
    }
    QCOMPARE(storedCount(QStringLiteral("KDNr = 200")), 1);
    {
        WriteLock lock(db, QStringLiteral("KDNr"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, (void)WriteLock(db, QStringLiteral("KDNr")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, (void)WriteLock(db, QStringLiteral("Versand")));
        addKunde(QStringLiteral("in der Sperre"), 201);
        lock.commit();
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(storedCount(QStringLiteral("KDNr = 201")), 1);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.commit()); // nothing is open
}

void RecordSetSuite::writeLockNesting()
{
    m_table.reset();
    Database &db = *m_db;
    QSignalSpy spy(&db, &Database::rolledBack);
    {
        WriteLock lock(db, QStringLiteral("KDNr"));
        {
            platform::db::Transaction first(db);
            addKunde(QStringLiteral("eins"), 301);
            {
                platform::db::Transaction second(db);
                addKunde(QStringLiteral("zwei"), 302);
                second.commit();
            }
            {
                platform::db::Transaction third(db);
                addKunde(QStringLiteral("drei"), 303);
            }
            first.commit();
        }
        {
            platform::db::Transaction fourth(db);
            addKunde(QStringLiteral("vier"), 304);
            {
                platform::db::Transaction fifth(db);
                addKunde(QStringLiteral("fünf"), 305);
                fifth.commit();
            }
            // Rolling back the outer of two takes the committed inner one with it.
        }
        QVERIFY(db.inTransaction());
        lock.commit();
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(storedCount(QStringLiteral("KDNr > 300")), 2);
    QCOMPARE(storedCount(QStringLiteral("KDNr IN (301, 302)")), 2);
    // A later lock after the nesting starts clean.
    {
        WriteLock lock(db, QStringLiteral("KDNr"));
        platform::db::Transaction inner(db);
        addKunde(QStringLiteral("sechs"), 306);
        inner.commit();
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(storedCount(QStringLiteral("KDNr > 300")), 2);
}

void RecordSetSuite::refusedCommitEndsTransaction_data()
{
    QTest::addColumn<bool>("writeLock");
    QTest::addColumn<bool>("afterError"); // a failed statement before the commit, caught
    QTest::newRow("write lock") << true << false;
    QTest::newRow("transaction") << false << false;
    QTest::newRow("write lock, after a failed statement") << true << true;
}

void RecordSetSuite::refusedCommitEndsTransaction()
{
    QFETCH(bool, writeLock);
    QFETCH(bool, afterError);
    m_table.reset();
    Database &db = *m_db;
    // SQLite checks references only on a connection told so, for as long as it stands.
    db.setKeepConnection(true);
    if (db.backend() == Backend::Sqlite)
        db.run(QStringLiteral("PRAGMA foreign_keys = ON"));
    // A reference checked only at COMMIT: the database refuses the commit itself.
    db.run(QStringLiteral("CREATE TABLE Verweise (id INTEGER PRIMARY KEY, Kunde INTEGER "
                          "REFERENCES Kunden (id) DEFERRABLE INITIALLY DEFERRED)"));
    QSignalSpy spy(&db, &Database::rolledBack);
    {
        std::optional<WriteLock> lock;
        std::optional<platform::db::Transaction> tx;
        if (writeLock)
            lock.emplace(db, QStringLiteral("KDNr"));
        else
            tx.emplace(db);
        addKunde(QStringLiteral("verworfen"), 500);
        db.run(QStringLiteral("INSERT INTO Verweise (id, Kunde) VALUES (1, 999999)"));
        // PostgreSQL aborts the whole transaction here and answers the COMMIT with a ROLLBACK.
        if (afterError)
            QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                     db.run(QStringLiteral("INSERT INTO Gibtsnicht VALUES (1)")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, writeLock ? lock->commit() : tx->commit());
        QVERIFY(!db.inTransaction());
        QCOMPARE(spy.count(), 1);
    }
    // The guard has nothing left to roll back.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(storedCount(QStringLiteral("KDNr = 500")), 0);
    // The connection goes on with a transaction of its own.
    {
        WriteLock lock(db, QStringLiteral("KDNr"));
        addKunde(QStringLiteral("danach"), 501);
        lock.commit();
    }
    QCOMPARE(storedCount(QStringLiteral("KDNr = 501")), 1);
    QCOMPARE(spy.count(), 1);
}

void RecordSetSuite::writeLockWaitEnds()
{
    m_table.reset();
    auto other = newDatabase(QStringLiteral("Angebot"));
    // Unless set, the wait is 30 s on SQLite (its busy timeout) and 5 s on PostgreSQL.
    const qint64 engineWait = m_db->backend() == Backend::Postgres ? 5000 : 30000;
    QCOMPARE(qint64(other->lockWait().count()), engineWait);
    other->open(); // the new wait reaches a connection that is already made
    other->setLockWait(std::chrono::milliseconds(300));
    WriteLock held(*m_db, QStringLiteral("KDNr"));
    addKunde(QStringLiteral("zuerst"), 400);
    // A workstation that never lets go costs the next one a message after a while, not a
    // frozen window; what the holder does is not touched.
    QElapsedTimer waited;
    waited.start();
    try {
        WriteLock waiting(*other, QStringLiteral("kdnr"));
        QFAIL("took a write lock that another connection holds");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Schreibsperre „kdnr“ ist nicht frei")),
                 qPrintable(e.message()));
    }
    QVERIFY2(waited.elapsed() >= 250 && waited.elapsed() < engineWait,
             qPrintable(QString::number(waited.elapsed())));
    QVERIFY(!other->inTransaction());
    held.commit();
    QCOMPARE(storedCount(QStringLiteral("KDNr = 400")), 1);
    WriteLock free(*other, QStringLiteral("KDNr"));
    QCOMPARE(nextNumber(*other), 401);
    free.commit();
}

namespace {

constexpr int kMany = 3 * Query::kPageRows + 17;

// Kunden gets kMany more rows, numbered from 1000 on, named "Nr <number>".
void addManyKunden(Database &db)
{
    // One statement: on a server each row of its own would be a round trip.
    db.run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) WITH RECURSIVE n(i) AS (SELECT 1000 "
                          "UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i, 'Nr ' || i FROM n"),
           {1000 + kMany - 1});
}

} // namespace

void RecordSetSuite::queryReadsRowsAsTheyAreAsked()
{
    addManyKunden(*m_db);
    // The last row in this order (the fixture's lowest number, 9), a page beyond the first two,
    // cannot be computed: a query that read its whole result at open would fail there.
    const QString failing = m_db->backend() == Backend::Postgres
                                ? QStringLiteral("1 / (kdnr - 9)")
                                : QStringLiteral("abs(case when kdnr = 9 then -9223372036854775807 "
                                                 "- 1 else kdnr end)");
    Query q(m_db.get(),
            QStringLiteral("select kdnr, %1 as probe from Kunden order by kdnr desc").arg(failing));
    q.open();
    QVERIFY(!q.isEmpty());
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 1000 + kMany - 1);
    q.next();
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 1000 + kMany - 2);
    q.moveTo(2 * Query::kPageRows - 1);
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 1000 + kMany - 2 * Query::kPageRows);
    // Reading on to the end meets the row and says so; nothing pretends the result ended early.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.last());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.recordCount());
    QVERIFY(q.isOpen());
    q.moveTo(5);
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 1000 + kMany - 6);
    q.close();
    q.setSql(QStringLiteral("select kdnr from Kunden order by kdnr desc"));
    q.open();
    QCOMPARE(q.recordCount(), kMany + 12);
}

void RecordSetSuite::queryNavigatesBeyondItsFirstPage()
{
    addManyKunden(*m_db);
    const int total = kMany + 12;
    Query q(m_db.get(), QStringLiteral("select KDNr, Name from Kunden where KDNr >= :von "
                                       "order by KDNr"));
    q.setParam(QStringLiteral("von"), 1000);
    q.open();
    const auto kdnr = [&q] { return int(q.field(QStringLiteral("KDNr")).asInteger()); };
    QCOMPARE(kdnr(), 1000);
    QVERIFY(q.bof());
    q.moveTo(Query::kPageRows - 1);
    q.next();
    QCOMPARE(kdnr(), 1000 + Query::kPageRows);
    q.prior();
    QCOMPARE(kdnr(), 1000 + Query::kPageRows - 1);
    q.moveBy(2 * Query::kPageRows);
    QCOMPARE(kdnr(), 1000 + 3 * Query::kPageRows - 1);
    // Rows well past what was read: by value, by key, by filter.
    QVERIFY(q.locate(QStringLiteral("Name"), QStringLiteral("Nr %1").arg(1000 + kMany - 3)));
    QCOMPARE(q.recNo(), kMany - 3);
    QCOMPARE(q.lookup(QStringLiteral("KDNr"), 1000 + kMany - 1, QStringLiteral("Name")).toString(),
             QStringLiteral("Nr %1").arg(1000 + kMany - 1));
    QVERIFY(!q.lookup(QStringLiteral("KDNr"), 5, QStringLiteral("Name")).isValid());
    q.first();
    q.setFilter({{QStringLiteral("KDNr"), Condition::GreaterEqual, 1000 + kMany - 2}});
    QVERIFY(q.findFirst());
    QCOMPARE(kdnr(), 1000 + kMany - 2);
    QVERIFY(q.findNext());
    QVERIFY(!q.findNext());
    QVERIFY(q.findPrior());
    QCOMPARE(kdnr(), 1000 + kMany - 2);
    q.moveTo(1000000);
    QCOMPARE(kdnr(), 1000 + kMany - 1);
    q.first();
    q.moveBy(1000000);
    QVERIFY(q.eof());
    QCOMPARE(q.recordCount(), kMany);
    q.last();
    QCOMPARE(kdnr(), 1000 + kMany - 1);
    QCOMPARE(q.rowText(Query::kPageRows + 1, 1),
             QStringLiteral("Nr %1").arg(1001 + Query::kPageRows));
    // Two results read side by side on one connection, with writes between their pages.
    Query all(m_db.get(), QStringLiteral("select KDNr from Kunden order by KDNr desc"));
    Query again(m_db.get(), QStringLiteral("select KDNr from Kunden order by KDNr"));
    all.open();
    again.open();
    int seen = 0, previous = std::numeric_limits<int>::max();
    while (!all.eof()) {
        const int n = int(all.field(QStringLiteral("KDNr")).asInteger());
        QVERIFY(n < previous);
        previous = n;
        ++seen;
        if (seen % 150 == 0) {
            again.next();
            m_table->edit();
            m_table->field(QStringLiteral("Vorname")).setAsString(QString::number(seen));
            m_table->post();
        }
        all.next();
    }
    QCOMPARE(seen, total);
    QCOMPARE(again.recNo(), total / 150);
    QCOMPARE(again.recordCount(), total);
    QCOMPARE(storedCount(QStringLiteral("Vorname IS NOT NULL")), 1);
}

void RecordSetSuite::queryTextIsOneStatement_data()
{
    QTest::addColumn<bool>("statement");
    QTest::addColumn<QString>("sql");
    const QString tail = QStringLiteral(" ; CREATE TABLE x (y integer) ; --");
    QTest::newRow("query") << false
                           << QStringLiteral("select kdnr from Kunden where kdnr > 0") + tail;
    QTest::newRow("query with a value")
        << false << QStringLiteral("select kdnr from Kunden where kdnr > :k") + tail;
    QTest::newRow("statement")
        << true << QStringLiteral("update Kunden set Versandart = 3 where kdnr > 0") + tail;
    QTest::newRow("statement with a value")
        << true << QStringLiteral("update Kunden set Versandart = 3 where kdnr > :k") + tail;
}

void RecordSetSuite::queryTextIsOneStatement()
{
    QFETCH(bool, statement);
    QFETCH(QString, sql);
    dropTable(*m_db, QStringLiteral("x"));
    // The configured number condition is SQL by design; a second statement in it must not run.
    Query q(m_db.get(), sql);
    if (sql.contains(u":k"))
        q.setParam(QStringLiteral("k"), 0);
    if (statement)
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.execSql());
    else
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
    QVERIFY(!q.isOpen());
    QVERIFY(!tableExists(*m_db, QStringLiteral("x")));
    QCOMPARE(storedCount(QStringLiteral("Versandart = 3")), 0);
    // Inside the write lock the same, and the lock's transaction can still be rolled back.
    {
        WriteLock lock(*m_db, QStringLiteral("KDNr"));
        if (statement)
            QVERIFY_THROWS_EXCEPTION(DatabaseError, q.execSql());
        else
            QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
    }
    QVERIFY(!tableExists(*m_db, QStringLiteral("x")));
    // One statement alone runs, with its closing semicolon too.
    q.setSql(sql.left(sql.indexOf(u';') + 1));
    q.setParam(QStringLiteral("k"), 0);
    if (statement) {
        QCOMPARE(q.execSql(), 12);
    } else {
        q.open();
        QCOMPARE(q.recordCount(), 12);
    }
}

void RecordSetSuite::queryValuesStayBound()
{
    const QString hostile = QStringLiteral("O'Br :name $1';--");
    addKunde(hostile, 500);
    // Placeholders look alike inside texts, comments and quoted names, which stay as written.
    Query q(m_db.get(),
            QStringLiteral("select KDNr, ':name $1' as \"Text:name\" from Kunden -- :name\n"
                           "where Name = :name and KDNr > :min /* :min */ and "
                           "(Vorname = :leer or Vorname is null) and Name <> 'a'':b' "
                           "order by KDNr"));
    q.setParam(QStringLiteral(":name"), hostile);
    q.setParam(QStringLiteral("min"), 100);
    q.setParam(QStringLiteral("leer"), QVariant());
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("KDNr")).asInteger(), 500);
    QCOMPARE(q.field(QStringLiteral("Text:name")).asString(), QStringLiteral(":name $1"));
    if (m_db->backend() == Backend::Postgres) {
        // The server's own quoting forms: escapes, dollar quotes, casts.
        Query pg(m_db.get(), QStringLiteral("select E'x\\' :name' as a, $t$ :name $t$ as b, "
                                            ":min::text as c, KDNr from Kunden where Name = "
                                            ":name"));
        pg.setParam(QStringLiteral("name"), hostile);
        pg.setParam(QStringLiteral("min"), 7);
        pg.open();
        QCOMPARE(pg.recordCount(), 1);
        QCOMPARE(pg.field(QStringLiteral("a")).asString(), QStringLiteral("x' :name"));
        QCOMPARE(pg.field(QStringLiteral("b")).asString(), QStringLiteral(" :name "));
        QCOMPARE(pg.field(QStringLiteral("c")).asString(), QStringLiteral("7"));
    }
    // The same values in a statement.
    Query u(m_db.get(), QStringLiteral("update Kunden set Vorname = :name where Name = :name"));
    u.setParam(QStringLiteral("name"), hostile);
    QCOMPARE(u.execSql(), 1);
    QCOMPARE(storedCount(QStringLiteral("Vorname = Name")), 1);
    QVERIFY(tableExists(*m_db, QStringLiteral("Kunden")));
}

void RecordSetSuite::idListSelectsJustThoseRows_data()
{
    QTest::addColumn<QVector<qint64>>("ids");
    QTest::addColumn<QVector<qint64>>("chosen");
    QTest::newRow("none") << QVector<qint64>{} << QVector<qint64>{};
    QTest::newRow("one") << QVector<qint64>{3} << QVector<qint64>{3};
    QTest::newRow("several") << QVector<qint64>{12, 1, 5} << QVector<qint64>{1, 5, 12};
    QTest::newRow("repeated and unknown") << QVector<qint64>{2, 2, 999, -4} << QVector<qint64>{2};
}

void RecordSetSuite::idListSelectsJustThoseRows()
{
    QFETCH(QVector<qint64>, ids);
    QFETCH(QVector<qint64>, chosen);
    // The whole list is one bound value, by name in a query and by position in the layer's own.
    Query u(m_db.get(), QStringLiteral("update Kunden set Versandart = 7 where Gruppe >= :g and ") +
                            m_db->idListCondition(QStringLiteral("id"), QStringLiteral(":ids")));
    u.setParam(QStringLiteral("g"), 0);
    u.setParam(QStringLiteral("ids"), m_db->idListValue(ids));
    QCOMPARE(u.execSql(), chosen.size());
    QVector<qint64> changed;
    QSqlQuery q = m_db->run(QStringLiteral("SELECT id FROM Kunden WHERE Versandart = 7 AND ") +
                                m_db->idListCondition(QStringLiteral("id"), QStringLiteral("?")) +
                                QStringLiteral(" ORDER BY id"),
                            {m_db->idListValue(ids)});
    while (q.next())
        changed.append(q.value(0).toLongLong());
    QCOMPARE(changed, chosen);
    QCOMPARE(storedCount(QStringLiteral("Versandart = 7")), chosen.size());
}

void RecordSetSuite::catalogKnowsIndexes()
{
    QVERIFY(indexExists(*m_db, QStringLiteral("kunden_kdnr_idx")));
    QVERIFY(!indexExists(*m_db, QStringLiteral("kunden_gruppe_idx")));
    // A table's name is no index.
    QVERIFY(!indexExists(*m_db, QStringLiteral("kunden")));
    createIndex(*m_db, QStringLiteral("Kunden"), QStringLiteral("Gruppe"));
    QVERIFY(indexExists(*m_db, QStringLiteral("kunden_gruppe_idx")));
}

void RecordSetSuite::idsContinueAfterOwnIds()
{
    // Rows brought in with their own ids, as an import keeps them.
    m_db->run(QStringLiteral("INSERT INTO Kunden (id, KDNr, Name) VALUES (?, ?, ?)"),
              {500, 9000, QStringLiteral("Eigen")});
    continueIds(*m_db, QStringLiteral("Kunden"), QStringLiteral("id"));
    m_table->insert();
    m_table->field(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
    m_table->post();
    QCOMPARE(m_table->field(QStringLiteral("id")).asInteger(), 501);
}

void RecordSetSuite::partlyReadQueryHoldsNoOtherWork()
{
    addManyKunden(*m_db);
    auto other = newDatabase(QStringLiteral("Angebot"));
    Query q(m_db.get(), QStringLiteral("select KDNr from Kunden order by KDNr"));
    q.open();
    q.moveTo(10);
    // A record stored while the query stands half read is stored for everyone at once.
    m_table->edit();
    m_table->field(QStringLiteral("Vorname")).setAsString(QStringLiteral("gespeichert"));
    m_table->post();
    QSqlQuery seen = other->run(QStringLiteral("SELECT count(*) FROM Kunden WHERE Vorname = ?"),
                                {QStringLiteral("gespeichert")});
    QVERIFY(seen.next());
    QCOMPARE(seen.value(0).toInt(), 1);
    seen = QSqlQuery();
    // Transactions and the write lock begin and end around a half-read query.
    q.moveTo(Query::kPageRows + 5);
    {
        WriteLock lock(*m_db, QStringLiteral("KDNr"));
        Query inside(m_db.get(), QStringLiteral("select KDNr from Kunden order by KDNr desc"));
        inside.open();
        QCOMPARE(inside.field(QStringLiteral("KDNr")).asInteger(), 1000 + kMany - 1);
        m_db->run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES (?)"),
                  {QStringLiteral("in der Sperre")});
        lock.commit();
        // Still open after the commit, it reads on.
        inside.next();
        QCOMPARE(inside.field(QStringLiteral("KDNr")).asInteger(), 1000 + kMany - 2);
        QCOMPARE(inside.recordCount(), kMany + 12);
    }
    {
        platform::db::Transaction tx(*m_db);
        Query inside(m_db.get(), QStringLiteral("select KDNr from Kunden order by KDNr"));
        inside.open();
        inside.moveTo(Query::kPageRows + 1);
        // Rolled back with the query still open: what it read stays readable.
    }
    QCOMPARE(q.recNo(), Query::kPageRows + 5);
    q.next();
    // The fixture's twelve numbers come first.
    QCOMPARE(q.field(QStringLiteral("KDNr")).asInteger(), 1000 + Query::kPageRows + 6 - 12);
    QCOMPARE(q.recordCount(), kMany + 12);
    QSqlQuery groups = other->run(QStringLiteral("SELECT count(*) FROM Gruppen"));
    QVERIFY(groups.next());
    QCOMPARE(groups.value(0).toInt(), 1);
}

void RecordSetSuite::finishedQueryHoldsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read to its end") << "end";
    QTest::newRow("closed half read") << "close";
    QTest::newRow("destroyed half read") << "destroy";
    QTest::newRow("refreshed, then closed") << "refresh";
}

void RecordSetSuite::finishedQueryHoldsNothing()
{
    QFETCH(QString, how);
    addManyKunden(*m_db);
    m_table.reset();
    {
        auto q = std::make_unique<Query>(
            m_db.get(), QStringLiteral("select KDNr, Name from Kunden order by KDNr"));
        m_db->setKeepConnection(true);
        q->open();
        q->moveTo(Query::kPageRows + 3);
        if (how == u"end") {
            q->last();
        } else if (how == u"close") {
            q->close();
        } else if (how == u"destroy") {
            q.reset();
        } else {
            q->refresh();
            q->close();
        }
        // Another workstation changes the table's shape: nothing of the query stands in its way.
        auto other = newDatabase(QStringLiteral("Angebot"));
        if (other->backend() == Backend::Postgres)
            other->run(QStringLiteral("SET lock_timeout = '3s'"));
        other->run(QStringLiteral("ALTER TABLE Kunden ADD COLUMN Extra INTEGER"));
        other->run(QStringLiteral("UPDATE Kunden SET Extra = 1"));
        if (q && q->isOpen())
            QCOMPARE(q->recordCount(), kMany + 12);
    }
    QCOMPARE(storedCount(QStringLiteral("Extra = 1")), kMany + 12);
}

void RecordSetSuite::halfReadQueryLosesItsConnection_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("connection lost") << false;
    QTest::newRow("database destroyed") << true;
}

void RecordSetSuite::halfReadQueryLosesItsConnection()
{
    QFETCH(bool, destroy);
    addManyKunden(*m_db);
    m_table.reset();
    Query q(m_db.get(), QStringLiteral("select KDNr from Kunden order by KDNr desc"));
    q.open();
    q.moveTo(10);
    if (destroy)
        m_db.reset();
    else
        breakConnection(*m_db);
    // Reading on says that the rest is gone, never that the result ended.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.recordCount());
    if (destroy) {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.moveTo(3));
        q.close();
        return;
    }
    q.moveTo(3); // what was read stays
    QCOMPARE(q.field(QStringLiteral("KDNr")).asInteger(), 1000 + kMany - 4);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.moveTo(Query::kPageRows + 1));
    q.close();
    q.open();
    QCOMPARE(q.recordCount(), kMany + 12);
}

void RecordSetSuite::statementReusedWithNewValues_data()
{
    QTest::addColumn<bool>("firstRowOnly");
    QTest::newRow("rows read as asked") << false;
    QTest::newRow("first row only") << true;
}

void RecordSetSuite::statementReusedWithNewValues()
{
    QFETCH(bool, firstRowOnly);
    m_table.reset();
    m_db->setKeepConnection(true); // its statements stay prepared between the opens
    // The marker names the text among the server's prepared statements.
    const QString sql = QStringLiteral("select KDNr /* zz-wiederholt */ from Kunden "
                                       "where Name = :name or KDNr = :kdnr order by KDNr");
    const auto kdnrs = [&](const QVariant &name, const QVariant &kdnr) {
        Query q(m_db.get(), sql);
        q.setFirstRowOnly(firstRowOnly);
        if (name.isValid())
            q.setParam(QStringLiteral("name"), name);
        if (kdnr.isValid())
            q.setParam(QStringLiteral("kdnr"), kdnr);
        q.open();
        QList<qint64> found;
        for (; !q.eof(); q.next())
            found.append(q.field(QStringLiteral("KDNr")).asInteger());
        return found;
    };
    const QList<qint64> both = firstRowOnly ? QList<qint64>{20} : QList<qint64>{20, 55};
    QCOMPARE(kdnrs(QStringLiteral("Becker"), 20), both);
    QCOMPARE(kdnrs(QStringLiteral("Zander"), QVariant()), QList<qint64>{100});
    // A value given before and not now is null now, not the earlier one.
    QCOMPARE(kdnrs(QVariant(), QVariant()), QList<qint64>{});
    QCOMPARE(kdnrs(QVariant(), 9), QList<qint64>{9});
    // Two readers of the same text at once each read their own rows.
    Query a(m_db.get(), sql), b(m_db.get(), sql);
    a.setParam(QStringLiteral("kdnr"), 10);
    b.setParam(QStringLiteral("kdnr"), 30);
    a.open();
    b.open();
    QCOMPARE(a.field(QStringLiteral("KDNr")).asInteger(), 10);
    QCOMPARE(b.field(QStringLiteral("KDNr")).asInteger(), 30);
    a.close();
    b.close();
    if (m_db->backend() == Backend::Postgres && firstRowOnly) {
        // Prepared once on this connection, however often it ran.
        Query prepared(m_db.get(),
                       QStringLiteral("select count(*) as n from pg_prepared_statements "
                                      "where statement like :marker"));
        prepared.setParam(QStringLiteral("marker"), QStringLiteral("%zz-wiederholt%"));
        prepared.open();
        QCOMPARE(prepared.field(QStringLiteral("n")).asInteger(), 1);
    }
}

void RecordSetSuite::statementAfterTheConnectionCameBack_data()
{
    QTest::addColumn<bool>("lost");
    QTest::addColumn<bool>("firstRowOnly");
    QTest::newRow("closed, rows read as asked") << false << false;
    QTest::newRow("closed, first row only") << false << true;
    QTest::newRow("lost, rows read as asked") << true << false;
    QTest::newRow("lost, first row only") << true << true;
}

void RecordSetSuite::statementAfterTheConnectionCameBack()
{
    QFETCH(bool, lost);
    QFETCH(bool, firstRowOnly);
    m_table.reset();
    m_db->setKeepConnection(true); // its statements stay prepared between the opens
    Query q(m_db.get(), QStringLiteral("select Name from Kunden where KDNr = :kdnr"));
    q.setFirstRowOnly(firstRowOnly);
    const auto nameOf = [&](int kdnr) {
        q.close();
        q.setParam(QStringLiteral("kdnr"), kdnr);
        q.open();
        return q.field(QStringLiteral("Name")).asString();
    };
    QCOMPARE(nameOf(55), QStringLiteral("Becker"));
    QCOMPARE(nameOf(100), QStringLiteral("Zander"));
    q.close();
    if (lost) {
        breakConnection(*m_db);
        // The statements went with the line: the first use says so, the next connects anew.
        try {
            nameOf(20);
            QFAIL("the query ran on a lost connection");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("unterbrochen")), qPrintable(e.message()));
        }
    } else {
        m_db->close();
        m_db->open();
    }
    QCOMPARE(nameOf(20), QStringLiteral("Müller"));
    QCOMPARE(nameOf(9), QStringLiteral("Ärmel"));
    // Writing works on the new connection too, the write lock included.
    {
        WriteLock lock(*m_db, QStringLiteral("Kunden"));
        Query update(m_db.get(), QStringLiteral("update Kunden set Vorname = :v where KDNr = 9"));
        update.setParam(QStringLiteral("v"), QStringLiteral("wieder da"));
        QCOMPARE(update.execSql(), 1);
        lock.commit();
    }
    QCOMPARE(storedCount(QStringLiteral("Vorname = 'wieder da'")), 1);
}

void RecordSetSuite::statementAfterTheTableChanged_data()
{
    QTest::addColumn<bool>("firstRowOnly");
    QTest::newRow("rows read as asked") << false;
    QTest::newRow("first row only") << true;
}

void RecordSetSuite::statementAfterTheTableChanged()
{
    QFETCH(bool, firstRowOnly);
    m_table.reset();
    m_db->setKeepConnection(true); // its statements stay prepared between the opens
    const auto open = [&](Query &q, const QString &sql) {
        q.close();
        q.setSql(sql);
        q.setFirstRowOnly(firstRowOnly);
        q.setParam(QStringLiteral("kdnr"), 55);
        q.open();
    };
    const QString all = QStringLiteral("select * from Kunden where KDNr = :kdnr");
    Query q(m_db.get(), all);
    open(q, all);
    const int columns = q.fieldCount();
    QCOMPARE(q.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    q.close();
    // Another workstation adds a column: the same text shows it.
    auto other = newDatabase();
    other->run(QStringLiteral("ALTER TABLE Kunden ADD COLUMN Extra INTEGER"));
    other->run(QStringLiteral("UPDATE Kunden SET Extra = 7"));
    open(q, all);
    QCOMPARE(q.fieldCount(), columns + 1);
    QCOMPARE(q.field(QStringLiteral("Extra")).asInteger(), 7);
    QCOMPARE(q.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    q.close();
    // A column the text names goes: a clear error, and the text runs again once it is back.
    const QString named = QStringLiteral("select Extra from Kunden where KDNr = :kdnr");
    open(q, named);
    QCOMPARE(q.field(QStringLiteral("Extra")).asInteger(), 7);
    q.close();
    other->run(QStringLiteral("ALTER TABLE Kunden DROP COLUMN Extra"));
    try {
        open(q, named);
        QFAIL("a statement on a dropped column ran");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Angebot")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("extra"), Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
    QVERIFY(!q.isOpen());
    other->run(QStringLiteral("ALTER TABLE Kunden ADD COLUMN Extra INTEGER"));
    other->run(QStringLiteral("UPDATE Kunden SET Extra = 8"));
    open(q, named);
    QCOMPARE(q.field(QStringLiteral("Extra")).asInteger(), 8);
    q.close();
    open(q, all);
    QCOMPARE(q.fieldCount(), columns + 1);
}

void RecordSetSuite::firstRowOnlyLetsGoAtOnce()
{
    addManyKunden(*m_db);
    m_table.reset();
    Query q(m_db.get(), kNumberSql);
    q.setFirstRowOnly(true);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 1000 + kMany - 1);
    q.next();
    QVERIFY(q.eof());
    // Nothing of it stays open: another workstation changes the table's shape at once, and a
    // transaction begins and ends beside the open query.
    auto other = newDatabase(QStringLiteral("Angebot"));
    if (other->backend() == Backend::Postgres)
        other->run(QStringLiteral("SET lock_timeout = '3s'"));
    other->run(QStringLiteral("ALTER TABLE Kunden ADD COLUMN Extra INTEGER"));
    {
        Transaction tx(*m_db);
        m_db->run(QStringLiteral("UPDATE Kunden SET Extra = 1"));
        tx.commit();
    }
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 1000 + kMany - 1);
    QCOMPARE(storedCount(QStringLiteral("Extra = 1")), kMany + 12);
    // An empty result: no row, the fields known.
    q.close();
    q.setSql(QStringLiteral("select kdnr, Name from Kunden where kdnr < 0"));
    q.open();
    QVERIFY(q.isEmpty());
    QCOMPARE(q.fieldCount(), 2);
    QVERIFY(q.field(QStringLiteral("Name")).isNull());
}
