/*
 * Runs a load test over one office database with real processes, once per database engine. The
 * test builds the database, the ini file and a letter template in a temporary folder, then starts
 * browsing, dispatching and editing workers before the inserting ones. When the inserters are done
 * it writes the stop file, so that each dispatcher's closing round sees all offers. The workers
 * report figures on stdout, which are summed up here. checkStored then recomputes each offer with
 * loadOffer and compares the database and the dispatch protocols with it, which makes sense only
 * after the last worker has ended.
 */
#include "data/schema.h"
#include "data/setup.h"
#include "loadoffers.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/text/ansitext.h"
#include "testsupport/testdatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <numeric>
#include <vector>

using platform::db::Database;

namespace {

const QString kSqlite = QStringLiteral("SQLite");
const QString kPostgres = QStringLiteral("PostgreSQL");

// Worker numbers 1 to 8 and insert numbers 0 to 199 go into loadOffer, which builds a distinct
// name from each pair, such as Müller-8-199. The browse worker searches for Müller-1 to Müller-8,
// so its searches are tied to this count.
constexpr int kInserters = 8;
constexpr int kInserts = 200;
constexpr int kBrowsers = 2;
constexpr int kEditors = 3;
// Two dispatchers work through the same kLoadRuns, so one can find a batch held by the other and
// count it as busy.
constexpr int kDispatchers = 2;
// The whole test has a minute; each engine's workstations must be done well inside half of it.
constexpr int kInsertPhaseMs = 25000;
// Granted to each remaining worker in turn after the stop file is written. A dispatcher needs part
// of it for its closing round, where it may wait about five seconds (500 tries of 10 ms) for one
// batch.
constexpr int kFinishMs = 10000;

// The process is held by pointer because a QProcess can't be copied or moved, while the vector of
// workers has to move its elements as it grows.
struct Worker
{
    QString role;
    int number = 0;
    std::unique_ptr<QProcess> process;
    // Holds just the keys this role prints; a lookup of another role's key gives 0, which the
    // totals rely on.
    QHash<QString, qint64> figures;
    // Empty means the worker succeeded. It is filled by finish and judged once all workers have
    // ended.
    QString errors;
};

// The figures a worker printed, one key=value per line.
QHash<QString, qint64> readFigures(const QByteArray &out)
{
    QHash<QString, qint64> figures;
    for (const QByteArray &line : out.split('\n')) {
        // Lines without a key before the equals sign are skipped. "inserts=200" gives the key
        // "inserts" and the value 200; trimming drops a carriage return, and a value that is no
        // number becomes 0.
        const int eq = line.indexOf('=');
        if (eq > 0)
            figures.insert(QString::fromLatin1(line.left(eq)),
                           line.mid(eq + 1).trimmed().toLongLong());
    }
    return figures;
}

struct Protocol
{
    QString file;
    QStringList kdnrs;
    bool confirmed = false;
    int number = -1;
};

} // namespace

// Several workstations on one office database at once: eight enter offers through the record
// rules, two browse and search, one runs dispatch runs with clearing. Afterwards the numbers are
// unique, every offer is stored as entered, and exactly the records the confirmed protocols list
// had their markers cleared, each once.
class LoadTest : public QObject
{
    Q_OBJECT

private slots:
    void workstations_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("SQLite") << kSqlite;
        QTest::newRow("PostgreSQL") << kPostgres;
    }

    void workstations()
    {
        QFETCH(QString, engine);
        // Declared before the workers, like the temporary folder, and so destroyed after them: no
        // process is still using the database or the folder when these go.
        std::unique_ptr<OwnPostgresDatabase> pg;
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString office = temp.filePath(QStringLiteral("office"));
        QVERIFY(QDir().mkpath(office + QStringLiteral("/daten")));
        QString name; // as kalvor.ini gives it
        QString setupName;
        if (engine == kPostgres) {
            // Skips this data row alone; the SQLite row still runs.
            if (PostgresDatabases::serverUri().isEmpty())
                QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server");
            pg = std::make_unique<OwnPostgresDatabase>(PostgresDatabases::serverUri(),
                                                       QStringLiteral("load"));
            name = setupName = pg->uri();
        } else {
            // The worker makes the office its program folder, so the ini can name the file
            // relative to it. This process has no such folder set and opens the same file by its
            // full path.
            name = QStringLiteral("daten/zazevor.db");
            setupName = office + QStringLiteral("/daten/zazevor.db");
        }

        // Both aliases in one database, as an office on one server has them.
        Database setup(QStringLiteral("Setup"));
        setup.setCreateIfMissing(true);
        setup.setDatabaseName(setupName);
        data::createOfficeDatabase(setup, data::OfficeDatabase::Velmaro, false);
        data::createOfficeDatabase(setup, data::OfficeDatabase::Angebot, false);
        // Type ZZ and marker 0 match no entry of kLoadRuns, so no dispatch run selects the
        // counters. Gruppe starts at 0, so its final value must equal the number of accepted
        // posts.
        for (int r = 0; r < kCounterRecords; ++r)
            setup.run(QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name, Typ, Versandart, Gruppe) "
                                     "VALUES (?, ?, 'ZZ', 0, 0)"),
                      {counterKdnr(r), counterName(r)});
        setup.close();
        {
            // The enclosing block closes both files, and so flushes them, before a worker reads
            // them. Path and ABPath get the same database, and min and minsql set the number range
            // 10000 to 49999 that checkStored expects.
            QFile ini(office + QStringLiteral("/kalvor.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(platform::encodeAnsi(
                QStringLiteral("[db]\r\nPath=%1\r\nABPath=%1\r\nmin=10000\r\nminsql=< 50000\r\n"
                               "[Word]\r\nAZ-Fax=vorlagen/AZ-Fax.odt\r\n")
                    .arg(name)));
            QDir(office).mkpath(QStringLiteral("vorlagen"));
            // The content need not be a real document: the worker replaces the document opener
            // with one that just returns true.
            QFile letter(office + QStringLiteral("/vorlagen/AZ-Fax.odt"));
            QVERIFY(letter.open(QIODevice::WriteOnly));
            letter.write("Brief");
        }

        // Destroying a QProcess kills a process still running, so a check that fails and returns
        // early leaves no worker behind.
        std::vector<Worker> workers;
        // Returns without waiting, so the workers overlap. The four arguments are the role,
        // office, worker number and count that the worker's main demands; the count matters to
        // inserters alone.
        const auto start = [&](const QString &role, int number, int count) {
            Worker w;
            w.role = role;
            w.number = number;
            w.process = std::make_unique<QProcess>();
            // The worker creates a QApplication, which needs a platform plugin; offscreen lets it
            // run without a display.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            w.process->setProcessEnvironment(env);
            w.process->start(QStringLiteral(ZZ_LOAD_WORKER),
                             {role, office, QString::number(number), QString::number(count)});
            workers.push_back(std::move(w));
        };
        // Call it once per worker, since waitForFinished also returns false for a process already
        // seen to end. A failure is only noted, not raised, so that the other workers are still
        // stopped and collected. After a kill the second wait lets the process really end, and its
        // figures stay empty.
        const auto finish = [](Worker &w, int timeoutMs) {
            if (!w.process->waitForFinished(timeoutMs)) {
                w.process->kill();
                w.process->waitForFinished();
                w.errors = QStringLiteral("did not finish in time");
                return;
            }
            w.figures = readFigures(w.process->readAllStandardOutput());
            // Qt may note harmless things on stderr; the exit status tells a failure.
            if (w.process->exitStatus() != QProcess::NormalExit || w.process->exitCode() != 0)
                w.errors = QStringLiteral("exit %1: %2")
                               .arg(w.process->exitCode())
                               .arg(QString::fromLocal8Bit(w.process->readAllStandardError())
                                        .trimmed()
                                        .replace(u'\n', u' '));
        };

        // The background load starts first so that the inserts meet it from the beginning.
        for (int b = 1; b <= kBrowsers; ++b)
            start(QStringLiteral("browse"), b, 0);
        // The number shifts which runs a dispatcher refuses: in its loop, worker 0 first answers
        // No in its third completed run, worker 1 in its second.
        for (int d = 0; d < kDispatchers; ++d)
            start(QStringLiteral("dispatch"), d, 0);
        // The number becomes part of the Vorname an editor writes, so posts of two editors differ
        // even when both read the same counter.
        for (int e = 0; e < kEditors; ++e)
            start(QStringLiteral("edit"), e, 0);
        // Started before the first inserter, so the measured time includes the start of the
        // processes.
        QElapsedTimer insertPhase;
        insertPhase.start();
        for (int w = 1; w <= kInserters; ++w)
            start(QStringLiteral("insert"), w, kInserts);
        // The inserters share one time budget: if 18000 ms have passed, the next gets 7000 ms.
        // Each still gets at least one second, so a worker that has already ended is collected
        // even when the budget is used up.
        for (Worker &w : workers)
            if (w.role == u"insert")
                finish(w, std::max<qint64>(1000, kInsertPhaseMs - insertPhase.elapsed()));
        const qint64 insertMs = insertPhase.elapsed();
        // The workers test only whether the file exists, so it stays empty. Writing it earlier
        // would let a dispatcher do its closing round while offers are still being entered, and
        // those would keep their markers.
        QFile stop(QDir(office).filePath(loadStopFile()));
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        for (Worker &w : workers)
            if (w.role != u"insert")
                finish(w, kFinishMs);

        qint64 lockWait = 0, insertMax = 0, browseSteps = 0, runs = 0, refused = 0, busy = 0,
               conflicts = 0;
        QVector<qint64> accepted(kCounterRecords);
        // Counts are added up over the workers, while the two waiting times take the maximum, as
        // they stand for the longest single case.
        for (const Worker &w : workers) {
            busy += w.figures.value(QStringLiteral("busy"));
            conflicts += w.figures.value(QStringLiteral("conflicts"));
            for (int r = 0; r < kCounterRecords; ++r)
                accepted[r] += w.figures.value(QStringLiteral("accepted_%1").arg(r));
            lockWait = std::max(lockWait, w.figures.value(QStringLiteral("lock_wait_max_ms")));
            insertMax = std::max(insertMax, w.figures.value(QStringLiteral("insert_max_ms")));
            browseSteps += w.figures.value(QStringLiteral("browse_steps"));
            runs += w.figures.value(QStringLiteral("runs"));
            refused += w.figures.value(QStringLiteral("refused"));
        }
        // Printed before the errors are judged, so a failed run shows its timings too. 1600
        // inserts in 8000 ms give 200 per second; the lower bound of 1 ms avoids a division by
        // zero.
        qInfo().noquote()
            << QStringLiteral("%1: %2 inserts by %3 workstations in %4 ms = %5 inserts/s; "
                              "longest wait for the write lock %6 ms, longest insert %7 ms; "
                              "%8 browse steps, %9 dispatch runs (%10 refused, %11 "
                              "turned away while the other dispatcher ran them); %12 "
                              "counter posts, %13 refused as changed meanwhile")
                   .arg(engine)
                   .arg(kInserters * kInserts)
                   .arg(kInserters)
                   .arg(insertMs)
                   .arg(kInserters * kInserts * 1000.0 / std::max<qint64>(1, insertMs), 0, 'f', 0)
                   .arg(lockWait)
                   .arg(insertMax)
                   .arg(browseSteps)
                   .arg(runs)
                   .arg(refused)
                   .arg(busy)
                   .arg(std::accumulate(accepted.begin(), accepted.end(), qint64(0)))
                   .arg(conflicts);
        // Ends the test here if a worker failed, because the checks below assume complete inserts
        // and a finished closing round.
        for (const Worker &w : workers)
            QVERIFY2(
                w.errors.isEmpty(),
                qPrintable(QStringLiteral("%1 %2: %3").arg(w.role).arg(w.number).arg(w.errors)));

        // A failed check inside returns from checkStored only; the test counts as failed, but the
        // lines below still run.
        checkStored(setupName, office, accepted);
        if (engine == kSqlite) {
            // A local file keeps a write-ahead log, so that browsing never holds up an insert.
            Database file(QStringLiteral("Check"));
            // SQLite keeps this mode in the database file, so a fresh connection sees what the
            // workers used.
            file.setDatabaseName(setupName);
            QSqlQuery mode = file.run(QStringLiteral("PRAGMA journal_mode"));
            QVERIFY(mode.next());
            QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        }
    }

private:
    // Works in three passes: rows against the recomputed offers, protocols against those rows,
    // then each offer's marker against the number of confirmed protocols that list it.
    void checkStored(const QString &databaseName, const QString &office,
                     const QVector<qint64> &accepted)
    {
        // The marker is the one stored now, while offer.marker is the one entered; the difference
        // shows whether a dispatch run cleared it.
        struct Row
        {
            qint64 kdnr;
            int marker;
            LoadOffer offer;
        };
        Database check(QStringLiteral("Check"));
        check.setDatabaseName(databaseName);
        const platform::db::FieldType preisType =
            data::schema::faxAdresse().field(QStringLiteral("Preis"))->type;

        QHash<QString, LoadOffer> expected;
        for (int w = 1; w <= kInserters; ++w)
            for (int i = 0; i < kInserts; ++i) {
                const LoadOffer o = loadOffer(w, i);
                expected.insert(o.name, o);
            }

        QHash<qint64, Row> byKdnr;
        // The checks below read the columns by position, from KDNr at 0 to Gruppe at 12, so the
        // order here must match them.
        QSqlQuery q = check.run(QStringLiteral(
            "SELECT KDNr, Name, Vorname, PLZ, Ort, Telefax, Preis, Typ, Versandart, Bearbeiter, "
            "Interessent, angelegt, Gruppe FROM FaxAdresse"));
        QSet<QString> names;
        qint64 lost = 0;
        while (q.next()) {
            const QString name = q.value(1).toString();
            if (name.startsWith(u"Zähler-")) {
                // Each accepted post counted once: no update lost, none counted twice.
                const int record = name.mid(7).toInt();
                // Absolute differences keep a surplus on one counter from hiding a loss on
                // another: 40 accepted posts with Gruppe at 39 add 1.
                lost += qAbs(accepted.value(record) - q.value(12).toLongLong());
                // A counter nobody posted to would match at 0 and prove nothing.
                QVERIFY(accepted.value(record) > 0);
                continue;
            }
            QVERIFY2(expected.contains(name), qPrintable(QStringLiteral("unexpected row ") + name));
            QVERIFY2(!names.contains(name), qPrintable(QStringLiteral("stored twice: ") + name));
            names.insert(name);
            const LoadOffer &o = expected[name];
            QVERIFY(!q.value(0).isNull());
            const qint64 kdnr = q.value(0).toLongLong();
            QVERIFY2(!byKdnr.contains(kdnr),
                     qPrintable(QStringLiteral("customer number %1 given twice").arg(kdnr)));
            QVERIFY(kdnr >= 10000 && kdnr < 50000);
            QCOMPARE(q.value(2).toString(), o.vorname);
            QCOMPARE(q.value(3).toString(), o.plz);
            QCOMPARE(q.value(4).toString(), o.ort);
            QCOMPARE(q.value(5).toString(), o.telefax);
            // The converted price counts ten-thousandths: worker 1's insert 0 types "10,25", has
            // preisCents 1025 and must read back as 102500.
            QCOMPARE(platform::db::value::fromDb(preisType, q.value(6)).toLongLong(),
                     o.preisCents * 100);
            QCOMPARE(q.value(7).toString(), o.typ);
            QCOMPARE(q.value(9).toString(), o.bearbeiter);
            // The insert worker assigns neither Interessent nor angelegt through a field, so this
            // shows that they were filled in along the way.
            QVERIFY(q.value(10).toBool());
            QVERIFY(q.value(11).toDateTime().isValid());
            // The marker is only kept here, since a dispatch run may rightly have set it to 0; the
            // protocols decide that below.
            byKdnr.insert(kdnr, Row{kdnr, q.value(8).toInt(), o});
        }
        // Each row was expected and none came twice, so an equal count means that no offer is
        // missing.
        QCOMPARE(names.size(), kInserters * kInserts);

        QHash<qint64, int> cleared;
        QHash<qint64, int> listed;  // in how many protocols of a batch not yet cleared
        QSet<QString> refusedKinds; // type and marker of the refused batches
        int confirmedRuns = 0, refusedRuns = 0;
        // The captured number is the marker the run cleared, compared below with each offer it
        // lists.
        static const QRegularExpression done(QStringLiteral("^Marker (\\d+) um .+ gelöscht\\.$"));
        const QDir folder(office + QStringLiteral("/Protokoll"));
        const QStringList files = folder.entryList({QStringLiteral("LD-*.txt")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            bool ok = false;
            const QStringList lines = platform::readAnsiLines(folder.filePath(file), &ok);
            QVERIFY(ok);
            // The first line is the heading and the last the outcome; the record lines lie
            // between, and a protocol of two lines lists none.
            QVERIFY2(lines.size() >= 2, qPrintable(file));
            QVERIFY(lines.first().startsWith(u"Protokoll erstellt von Last Versand am "));
            const QRegularExpressionMatch match = done.match(lines.last());
            const bool confirmed = match.hasMatch();
            QVERIFY2(confirmed || lines.last() == u"Löschung der Marker wurde nicht bestätigt.",
                     qPrintable(file + QStringLiteral(": ") + lines.last()));
            confirmed ? ++confirmedRuns : ++refusedRuns;
            for (const QString &line : lines.mid(1, lines.size() - 2)) {
                const QStringList parts = line.split(u';');
                QCOMPARE(parts.size(), 4);
                // The number is printed with thousands dots: "10.123" becomes 10123.
                const qint64 kdnr = QString(parts[0]).remove(u'.').toLongLong();
                // Counter records are not in byKdnr, so a protocol that lists one fails here.
                QVERIFY2(byKdnr.contains(kdnr), qPrintable(file + QStringLiteral(": ") + line));
                const Row &row = byKdnr[kdnr];
                QCOMPARE(parts[1], row.offer.name);
                QCOMPARE(parts[3], row.offer.bearbeiter);
                if (confirmed) {
                    QCOMPARE(match.captured(1).toInt(), row.offer.marker);
                    ++cleared[kdnr];
                    ++listed[kdnr];
                } else {
                    // Gives keys such as "AZ1" or "SO1". A refused protocol without records adds
                    // none, and its records may be listed again later because their markers stay.
                    refusedKinds.insert(row.offer.typ + QString::number(row.offer.marker));
                }
            }
        }

        for (const Row &row : std::as_const(byKdnr)) {
            const int times = cleared.value(row.kdnr);
            QVERIFY2(
                times <= 1,
                qPrintable(QStringLiteral("%1 cleared %2 times").arg(row.offer.name).arg(times)));
            // A record no confirmed protocol lists keeps the marker it was entered with.
            QCOMPARE(row.marker, times == 1 ? 0 : row.offer.marker);
            // The last round ran after every insert: whatever a run selects was taken by one.
            bool dispatched = false;
            // Insert 3 has type AZ and marker 2, which the second run takes. Insert 24 has type SO
            // and marker 2, which no run selects, so it must appear in no confirmed protocol and
            // keep its 2.
            for (const LoadRun &run : kLoadRuns)
                dispatched =
                    dispatched || (run.number == row.offer.marker && row.offer.typ == run.typ);
            QCOMPARE(times, dispatched ? 1 : 0);
        }
        int twice = 0;
        for (int times : std::as_const(listed))
            twice += times > 1;
        qInfo().noquote() << QStringLiteral("%1 protocols: %2 cleared, %3 refused; %4 records in "
                                            "two cleared protocols; %5 updates lost")
                                 .arg(files.size())
                                 .arg(confirmedRuns)
                                 .arg(refusedRuns)
                                 .arg(twice)
                                 .arg(lost);
        QCOMPARE(twice, 0);
        QCOMPARE(lost, 0);
        // The refused runs fall on every type and kind of run.
        for (const LoadRun &run : kLoadRuns)
            QVERIFY2(
                refusedKinds.contains(QString::fromUtf16(run.typ) + QString::number(run.number)),
                qPrintable(QStringLiteral("no refused run of %1 %2")
                               .arg(QString::fromUtf16(run.typ))
                               .arg(run.number)));
    }
};

// This process only starts others and reads their results, so it needs no GUI application.
QTEST_GUILESS_MAIN(LoadTest)
#include "tst_load.moc"
