#include "platform/core/errors.h"
#include "recordsetsuite.h"

#include <QMutex>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>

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
                QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM Kunden"));
                q.next();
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
