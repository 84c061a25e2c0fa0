/*
 * Checks backing up and restoring an office from the outside: each case makes an Office in a
 * temporary folder, backs it up, changes the Gruppen table or the backup, restores, and reads the
 * table back. The group names tell the states apart: 'gesichert' is written before the backup,
 * 'danach' after it. Another user of the database has to be a second process, so Workstation
 * starts this same executable with ZZ_BACKUP_HOLD set, which leads it into holdDatabase(). The two
 * talk over pipes: the child prints "ready" once it holds the database, and the end of its input
 * lets it go.
 */
#include "tst_backup.h"

#include "backup.h"
#include "data/setup.h"
#include "platform/core/errors.h"
#include "platform/db/database.h"
#include "testsupport/testdatabases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using platform::db::Database;

namespace {

// An office folder whose kalvor.ini names two SQLite files, or one PostgreSQL database for
// both aliases, with the office's tables made.
struct Office
{
    QTemporaryDir dir;
    std::unique_ptr<OwnPostgresDatabase> own;
    QString velmaro, angebot;

    QString folder() const { return dir.path(); }

    bool make(bool postgres)
    {
        if (postgres) {
            own = std::make_unique<OwnPostgresDatabase>(qEnvironmentVariable("ZZ_TEST_PG_URI"),
                                                        QStringLiteral("backup"));
            velmaro = angebot = own->uri();
        } else {
            QDir(folder()).mkpath(QStringLiteral("daten"));
            velmaro = dir.filePath(QStringLiteral("daten/velmaro.db"));
            angebot = dir.filePath(QStringLiteral("daten/angebot.db"));
        }
        QFile ini(dir.filePath(QStringLiteral("kalvor.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        // arg() replaces both %1, so one URI lands under Path and ABPath. The SQLite paths are
        // relative to the office folder, and nothing here makes that the working directory, so
        // backup and restore have to resolve them against the folder they are given.
        ini.write(postgres
                      ? QStringLiteral("[db]\r\nPath=%1\r\nABPath=%1\r\n").arg(velmaro).toUtf8()
                      : QByteArray("[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\n"));
        ini.close();
        QString out, err;
        QTextStream o(&out), e(&err);
        return data::runKalvorDb({QStringLiteral("create"), velmaro, angebot}, o, e) == 0;
    }
};

// The Database lives for this one call, so the test process keeps none of its own when a restore
// looks for other users.
void run(const QString &name, const QString &sql)
{
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(name);
    db.run(sql);
}

QStringList groups(const QString &name)
{
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(name);
    QSqlQuery q = db.run(QStringLiteral("SELECT Gruppe FROM Gruppen ORDER BY id"));
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

struct Result
{
    int status;
    QString out, err;
};

Result backupOffice(const QString &office, const QString &folder)
{
    Result r;
    QTextStream o(&r.out), e(&r.err);
    r.status = officebackup::backupOffice(office, folder, o, e);
    return r;
}

Result restoreOffice(const QString &office, const QString &backup)
{
    Result r;
    QTextStream o(&r.out), e(&r.err);
    r.status = officebackup::restoreOffice(office, backup, o, e);
    return r;
}

// Another workstation: this test program in its holding role.
class Workstation
{
public:
    // True once the child has printed "ready", which it does after its last statement, so the
    // database is then open and changed. False when a wait of 30 seconds brings no output or the
    // child ends first, for example because its open failed.
    bool start(const QString &name, const QString &sql = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZZ_BACKUP_HOLD"), name);
        env.insert(QStringLiteral("ZZ_BACKUP_SQL"), sql);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        while (m_process.waitForReadyRead(30000)) {
            if (m_process.readAll().contains("ready"))
                return true;
        }
        return false;
    }
    qint64 pid() const { return m_process.processId(); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    ~Workstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // End of input is the child's signal to leave its read loop and close the database.
            // Waiting for it matters: the next restore could otherwise still meet an open
            // database.
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                kill();
        }
    }

private:
    QProcess m_process;
};

void engines()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

// A macro and not a function, because QSKIP returns from the function it stands in: only when
// expanded in the test body does it end the test. It has to come after QFETCH has set postgres.
#define SKIP_WITHOUT_SERVER(postgres)                                                              \
    if ((postgres) && qEnvironmentVariableIsEmpty("ZZ_TEST_PG_URI"))                               \
    QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server")

} // namespace

int holdDatabase()
{
    try {
        Database db(QStringLiteral("Angebot"));
        db.setDatabaseName(qEnvironmentVariable("ZZ_BACKUP_HOLD"));
        // Keeps the connection when no data set uses it any more, so that it stays open while the
        // loop below waits.
        db.setKeepConnection(true);
        db.open();
        // Split at ";;", so one statement may itself contain a single ";". An empty variable gives
        // no statements, and the child only opens the database.
        for (const QString &sql :
             qEnvironmentVariable("ZZ_BACKUP_SQL").split(QStringLiteral(";;"), Qt::SkipEmptyParts))
            db.run(sql);
        std::printf("ready\n");
        // Standard output to a pipe is buffered in full, so without the flush "ready" would stay
        // here while the parent waits.
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

void TestBackup::roundTrip_data()
{
    engines();
}

void TestBackup::roundTrip()
{
    QFETCH(bool, postgres);
    SKIP_WITHOUT_SERVER(postgres);
    Office office;
    QVERIFY(office.make(postgres));
    run(office.angebot, QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('gesichert')"));
    QTemporaryDir backups;
    const QString backup = backups.filePath(QStringLiteral("zazevor-1"));
    const Result made = backupOffice(office.folder(), backup);
    QVERIFY2(made.status == 0, qPrintable(made.err));
    QVERIFY(QFile::exists(backup + QStringLiteral("/inhalt.ini")));
    // One database for both aliases is one file of the backup.
    QCOMPARE(QDir(backup).entryList(QDir::Files).size(), postgres ? 2 : 3);
    // Neither group nor others may have the read bit on the backup folder, which holds a copy of
    // the office's data.
    QCOMPARE(QFile::permissions(backup) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    // Two changes in opposite directions: a restore that merged would leave 'danach' in the table,
    // and one that did nothing would leave 'gesichert' out.
    run(office.angebot, QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('danach')"));
    run(office.angebot, QStringLiteral("DELETE FROM Gruppen WHERE Gruppe = 'gesichert'"));
    const Result restored = restoreOffice(office.folder(), backup);
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    QCOMPARE(groups(office.angebot), QStringList{QStringLiteral("gesichert")});
    // The restored database takes new records again.
    run(office.angebot, QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('neu')"));
    QCOMPARE(groups(office.angebot).size(), 2);

    // A backup folder is never written into twice.
    const Result again = backupOffice(office.folder(), backup);
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QStringLiteral("gibt es schon")), qPrintable(again.err));
}

void TestBackup::refusedWhileOpen_data()
{
    engines();
}

void TestBackup::refusedWhileOpen()
{
    QFETCH(bool, postgres);
    SKIP_WITHOUT_SERVER(postgres);
    Office office;
    QVERIFY(office.make(postgres));
    QTemporaryDir backups;
    const QString backup = backups.filePath(QStringLiteral("zazevor-1"));
    // The backup is taken while Gruppen is still empty. So the list 'danach' below proves that
    // nothing was restored, and the empty list at the end that the restore ran.
    QCOMPARE(backupOffice(office.folder(), backup).status, 0);
    run(office.angebot, QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('danach')"));
    {
        Workstation other;
        QVERIFY(other.start(office.angebot));
        const Result refused = restoreOffice(office.folder(), backup);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("ist noch geöffnet")),
                 qPrintable(refused.err));
        if (!postgres)
            QVERIFY2(refused.err.contains(QStringLiteral("Prozess %1").arg(other.pid())),
                     qPrintable(refused.err));
        QCOMPARE(groups(office.angebot), QStringList{QStringLiteral("danach")});
    }
    // Once the workstation has closed, the restore goes through.
    const Result restored = restoreOffice(office.folder(), backup);
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    QCOMPARE(groups(office.angebot), QStringList());
}

// A workstation that is killed leaves its write-ahead log with changes made after the backup.
// Copying the backup over the file would let SQLite replay them on the next open.
void TestBackup::staleLogOfAKilledWorkstation()
{
    Office office;
    QVERIFY(office.make(false));
    run(office.angebot, QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('gesichert')"));
    QTemporaryDir backups;
    const QString backup = backups.filePath(QStringLiteral("zazevor-1"));
    QCOMPARE(backupOffice(office.folder(), backup).status, 0);
    {
        Workstation killed;
        // Without automatic checkpoints the insert stays in the -wal file, and the kill keeps
        // SQLite from the checkpoint and clean-up of a normal close. The size check below confirms
        // that the log is really there, or the case would prove nothing.
        QVERIFY(killed.start(office.angebot,
                             QStringLiteral("PRAGMA wal_autocheckpoint=0;;"
                                            "INSERT INTO Gruppen (Gruppe) VALUES ('im Log')")));
        killed.kill();
    }
    QVERIFY(QFileInfo(office.angebot + QStringLiteral("-wal")).size() > 0);
    const Result restored = restoreOffice(office.folder(), backup);
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    QCOMPARE(groups(office.angebot), QStringList{QStringLiteral("gesichert")});
}

void TestBackup::refusedBackups_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("message");
    // An empty text leaves the backup folder without inhalt.ini.
    QTest::newRow("no backup") << QString() << QStringLiteral("ist keine Sicherung");
    QTest::newRow("a file outside the backup")
        << QStringLiteral("[Sicherung]\nVelmaroMDB=../velmaro.db\nAngebot=angebot.db\n")
        << QStringLiteral("enthält die Datenbank VelmaroMDB nicht");
    QTest::newRow("a PostgreSQL backup for SQLite files")
        << QStringLiteral("[Sicherung]\nVelmaroMDB=velmaro.dump\nAngebot=angebot.dump\n")
        << QStringLiteral("das Büro nutzt für sie eine SQLite-Datei");
    QTest::newRow("one database for two")
        << QStringLiteral("[Sicherung]\nVelmaroMDB=datenbank.db\nAngebot=datenbank.db\n")
        << QStringLiteral("sie passt nicht zu ihm");
}

// What a restore refuses, it refuses before it writes anything.
void TestBackup::refusedBackups()
{
    QFETCH(QString, contents);
    QFETCH(QString, message);
    Office office;
    QVERIFY(office.make(false));
    QTemporaryDir backups;
    const QString backup = backups.filePath(QStringLiteral("zazevor-1"));
    QCOMPARE(backupOffice(office.folder(), backup).status, 0);
    // The files that the rows name have to exist, so that the refusal comes from what inhalt.ini
    // says and not from a missing file. The copy beside the backup folder is what ../velmaro.db
    // leads to.
    for (const char *file : {"velmaro.dump", "angebot.dump", "datenbank.db"})
        QFile::copy(backup + QStringLiteral("/angebot.db"), backup + u'/' + QLatin1String(file));
    QFile::copy(backup + QStringLiteral("/angebot.db"),
                backups.filePath(QStringLiteral("velmaro.db")));
    QFile::remove(backup + QStringLiteral("/inhalt.ini"));
    if (!contents.isEmpty()) {
        QFile f(backup + QStringLiteral("/inhalt.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents.toUtf8());
    }
    run(office.angebot, QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('danach')"));
    const Result refused = restoreOffice(office.folder(), backup);
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
    QCOMPARE(groups(office.angebot), QStringList{QStringLiteral("danach")});
}
