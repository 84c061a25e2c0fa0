#include "tst_kalvordb.h"

#include "data/daten.h"
#include "data/faxdata.h"
#include "data/setup.h"
#include "platform/db/schema.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using data::OfficeDatabase;

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run kalvorDb(const QStringList &arguments)
{
    Run r;
    QTextStream out(&r.out), err(&r.err);
    r.status = data::runKalvorDb(arguments, out, err);
    out.flush();
    err.flush();
    return r;
}

std::unique_ptr<platform::db::Database> openExisting(const QString &name)
{
    auto db = std::make_unique<platform::db::Database>(QStringLiteral("Test"));
    db->setDatabaseName(name);
    db->open();
    return db;
}

int rows(const QString &database, const QString &table)
{
    auto db = openExisting(database);
    QSqlQuery q = db->run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

QStringList tablesIn(const QString &database)
{
    auto db = openExisting(database);
    QStringList out;
    for (const OfficeDatabase which : {OfficeDatabase::Velmaro, OfficeDatabase::Angebot})
        out += data::schema::existingTables(*db, data::schema::tablesOf(which));
    return out;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

const QStringList kVelmaroTables{QStringLiteral("Anzpreise"), QStringLiteral("Rubriken"),
                                 QStringLiteral("MA")};
const QStringList kAngebotTables{QStringLiteral("FaxAdresse"), QStringLiteral("Gruppen")};

} // namespace

void TestKalvorDb::wrongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop"), QStringLiteral("a.db")};
    QTest::newRow("create with one database")
        << QStringList{QStringLiteral("create"), QStringLiteral("a.db")};
    QTest::newRow("create with three")
        << QStringList{QStringLiteral("create"), QStringLiteral("a.db"), QStringLiteral("b.db"),
                       QStringLiteral("c.db")};
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("create"), QStringLiteral("a.db"), QStringLiteral("b.db"),
                       QStringLiteral("--force")};
    QTest::newRow("demo without folder") << QStringList{QStringLiteral("demo")};
}

void TestKalvorDb::wrongArguments()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const Run r = kalvorDb(arguments);
    QDir::setCurrent(before);
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains(QStringLiteral("kalvor-db create")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestKalvorDb::createsEmptyDatabases()
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Relative paths count from the current folder, as everywhere on a command line.
    const Run r = kalvorDb(
        {QStringLiteral("create"), QStringLiteral("velmaro.db"), QStringLiteral("angebot.db")});
    QDir::setCurrent(before);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("VelmaroMDB")), qPrintable(r.out));
    const QString velmaro = dir.filePath(QStringLiteral("velmaro.db"));
    const QString angebot = dir.filePath(QStringLiteral("angebot.db"));
    QCOMPARE(tablesIn(velmaro), kVelmaroTables);
    QCOMPARE(tablesIn(angebot), kAngebotTables);
    for (const QString &t : kVelmaroTables)
        QCOMPARE(rows(velmaro, t), 0);
    for (const QString &t : kAngebotTables)
        QCOMPARE(rows(angebot, t), 0);
}

void TestKalvorDb::refusesOverExistingDatabases()
{
    QTemporaryDir dir;
    const QString velmaro = dir.filePath(QStringLiteral("velmaro.db"));
    const QString angebot = dir.filePath(QStringLiteral("angebot.db"));
    QCOMPARE(kalvorDb({QStringLiteral("create"), velmaro, angebot}).status, 0);
    openExisting(angebot)->run(
        QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('Stammkunde')"));

    const Run again =
        kalvorDb({QStringLiteral("create"), velmaro, angebot, QStringLiteral("--demo")});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(velmaro) && again.err.contains(QStringLiteral("--replace")),
             qPrintable(again.err));
    QCOMPARE(rows(angebot, QStringLiteral("Gruppen")), 1);
    QCOMPARE(rows(velmaro, QStringLiteral("Anzpreise")), 0);

    // One of the two taken is enough to refuse; the other is not made either.
    const QString fresh = dir.filePath(QStringLiteral("neu.db"));
    QCOMPARE(kalvorDb({QStringLiteral("create"), fresh, angebot}).status, 1);
    QVERIFY(!QFile::exists(fresh));

    const Run replaced =
        kalvorDb({QStringLiteral("create"), velmaro, angebot, QStringLiteral("--replace")});
    QCOMPARE(replaced.status, 0);
    QCOMPARE(rows(angebot, QStringLiteral("Gruppen")), 0);
    QCOMPARE(tablesIn(angebot), kAngebotTables);
}

void TestKalvorDb::createWithDemoData()
{
    QTemporaryDir dir;
    const QString velmaro = dir.filePath(QStringLiteral("v.db"));
    const QString angebot = dir.filePath(QStringLiteral("a.db"));
    QCOMPARE(
        kalvorDb({QStringLiteral("create"), velmaro, angebot, QStringLiteral("--demo")}).status, 0);
    QVERIFY(rows(angebot, QStringLiteral("FaxAdresse")) >= 200);
    QVERIFY(rows(velmaro, QStringLiteral("Anzpreise")) >= 20);
}

void TestKalvorDb::demoOffice()
{
    testsupport::TempOffice office;
    const Run r = kalvorDb({QStringLiteral("demo"), office.path()});
    QCOMPARE(r.status, 0);
    const QString velmaro = office.path(QStringLiteral("daten/velmaro.db"));
    const QString angebot = office.path(QStringLiteral("daten/angebot.db"));
    QCOMPARE(tablesIn(velmaro), kVelmaroTables);
    QCOMPARE(tablesIn(angebot), kAngebotTables);
    QVERIFY(rows(angebot, QStringLiteral("FaxAdresse")) >= 200);

    const Run again = kalvorDb({QStringLiteral("demo"), office.path()});
    QCOMPARE(again.status, 1);
    QCOMPARE(kalvorDb({QStringLiteral("demo"), office.path(), QStringLiteral("--replace")}).status,
             0);
    QVERIFY(rows(angebot, QStringLiteral("FaxAdresse")) >= 200);

    // The paths the setup script writes into the demo office's kalvor.ini.
    office.write(QStringLiteral("kalvor.ini"),
                 "[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\n");
    testsupport::MessageAnswers answers;
    data::TData module;
    data::TDataF offers(module);
    QCOMPARE(answers.shown().size(), 0);
    QVERIFY(offers.Anzpreise->recordCount() >= 20);
}

void TestKalvorDb::badTargets_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1 stands for the temporary folder
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder")
        << QStringList{QStringLiteral("create"), QStringLiteral("%1/fehlt/v.db"),
                       QStringLiteral("%1/a.db")}
        << QStringLiteral("fehlt");
    QTest::newRow("a folder, not a file")
        << QStringList{QStringLiteral("create"), QStringLiteral("%1"), QStringLiteral("%1/a.db")}
        << QStringLiteral("Ordner");
    QTest::newRow("demo office missing")
        << QStringList{QStringLiteral("demo"), QStringLiteral("%1/keine-stelle")}
        << QStringLiteral("keine-stelle");
    QTest::newRow("password in the URI")
        << QStringList{QStringLiteral("create"),
                       QStringLiteral("postgresql://kalvor:geheim@localhost/velmaro"),
                       QStringLiteral("%1/a.db")}
        << QStringLiteral("Kennwort");
}

void TestKalvorDb::badTargets()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    for (QString &a : arguments)
        a.replace(QStringLiteral("%1"), dir.path());
    const Run r = kalvorDb(arguments);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!r.err.contains(QStringLiteral("geheim")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestKalvorDb::foreignFileIsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("brief.doc"));
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("Sehr geehrte Damen und Herren, ").repeated(100));
    f.close();
    const QByteArray hash = fileHash(foreign);
    const Run r = kalvorDb({QStringLiteral("create"), foreign, dir.filePath(QStringLiteral("a.db")),
                            QStringLiteral("--replace")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(foreign), qPrintable(r.err));
    QCOMPARE(fileHash(foreign), hash);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.db"))));
}

void TestKalvorDb::postgres()
{
    if (!m_postgres)
        QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server");
    // Both aliases may share one PostgreSQL database: their tables differ.
    const QString uri = m_postgres->freshName(QStringLiteral("office"));
    QCOMPARE(kalvorDb({QStringLiteral("create"), uri, uri}).status, 0);
    QCOMPARE(tablesIn(uri), kVelmaroTables + kAngebotTables);
    const Run again = kalvorDb({QStringLiteral("create"), uri, uri});
    QCOMPARE(again.status, 1);
    const Run demo = kalvorDb({QStringLiteral("create"), uri, uri, QStringLiteral("--replace"),
                               QStringLiteral("--demo")});
    QCOMPARE(demo.status, 0);
    QVERIFY2(rows(uri, QStringLiteral("FaxAdresse")) >= 200, qPrintable(demo.err));
    QVERIFY(rows(uri, QStringLiteral("Anzpreise")) >= 20);
}

// The cases on PostgreSQL run when the test server is there.
QObject *newKalvorDbTest(TestDatabases *postgres)
{
    return new TestKalvorDb(postgres);
}
