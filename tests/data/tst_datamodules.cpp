/*
 * Builds the two data modules in a temporary office and checks what they make of the [db] section
 * of kalvor.ini. TData comes first and connects to the database under Path; TDataF is built on it,
 * opens its price table over that same connection and sets up a second one, Faxdb, from ABPath. A
 * Path that is missing or * makes TData's constructor throw, while a database that cannot be
 * opened is only kept in openFailure(). The modules show no message themselves, which
 * MessageAnswers lets each case check.
 */
#include "tst_datamodules.h"

#include "data/daten.h"
#include "data/faxdata.h"
#include "data/setup.h"
#include "platform/core/errors.h"
#include "platform/dialogs/handlerguard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using testsupport::MessageAnswers;
using testsupport::TempOffice;

namespace {

// Makes both databases of an office as the setup tool does; returns false on failure.
bool makeDatabases(const QString &velmaro, const QString &angebot)
{
    for (const QString &name : {velmaro, angebot}) {
        if (!name.startsWith(u"postgresql://"))
            QDir().mkpath(QFileInfo(name).absolutePath());
    }
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int status = data::runKalvorDb({QStringLiteral("create"), velmaro, angebot}, out, err);
    if (status != 0)
        qWarning("%s", qPrintable(errText));
    return status == 0;
}

// ini("Path=x.db\r\n") gives [db], Path=x.db and min=5 on a line each. The argument must end its
// last line itself, or min=5 would run into that value.
QByteArray ini(const QByteArray &dbSection)
{
    return "[db]\r\n" + dbSection + "min=5\r\n";
}

} // namespace

void TestDataModules::initTestCase()
{
    platform::setApplicationTitle(QStringLiteral("Zazevor"));
}

void TestDataModules::missingPathStops_data()
{
    QTest::addColumn<bool>("writeIni");
    QTest::addColumn<QByteArray>("iniText");
    QTest::newRow("no kalvor.ini") << false << QByteArray();
    QTest::newRow("no Path key") << true << ini("ABPath=daten/angebot.db\r\n");
    // Spaces around the = and, in the next row, quotes around the value must not hide the *.
    QTest::newRow("Path = *") << true << ini("Path = *\r\nABPath=daten/angebot.db\r\n");
    QTest::newRow("Path quoted *") << true << ini("Path=\"*\"\r\n");
    // Written without ini(), as the only section has to be [db2]: its Path must not be taken for
    // that of [db].
    QTest::newRow("Path in another section") << true << QByteArray("[db2]\r\nPath=x.db\r\n");
}

void TestDataModules::missingPathStops()
{
    QFETCH(bool, writeIni);
    QFETCH(QByteArray, iniText);
    TempOffice office;
    if (writeIni)
        office.write(QStringLiteral("kalvor.ini"), iniText);
    MessageAnswers answers;
    int exitCode = 0;
    QString text;
    try {
        data::TData module;
        QFAIL("the data module was made without a database path");
    } catch (const data::DatabasePathMissing &missing) {
        exitCode = missing.exitCode();
        text = missing.message();
    }
    QVERIFY(exitCode != 0);
    QCOMPARE(text, QStringLiteral("Der Pfad der Datenbank ist ungültig."));
    // Telling the user is the start-up's part.
    QCOMPARE(answers.shown().size(), 0);
    // A constructor that threw must not leave its object behind as the instance.
    QCOMPARE(data::TData::instance(), nullptr);
}

void TestDataModules::pathOpensVelmaro()
{
    TempOffice office;
    QVERIFY(makeDatabases(office.path(QStringLiteral("daten/velmaro.db")),
                          office.path(QStringLiteral("daten/angebot.db"))));
    // A relative path counts from the program folder.
    office.write(QStringLiteral("kalvor.ini"), ini("Path=daten/velmaro.db\r\n"));
    MessageAnswers answers;
    data::TData module;
    QCOMPARE(answers.shown().size(), 0);
    QCOMPARE(module.openFailure(), std::nullopt);
    QCOMPARE(data::TData::instance(), &module);
    QCOMPARE(module.objectName(), QStringLiteral("Data"));
    QCOMPARE(module.Datenbank->alias(), QStringLiteral("VelmaroMDB"));
    // The parameter keeps the path as it stands in kalvor.ini; it is not made absolute here,
    // though the connection below works.
    QCOMPARE(module.Datenbank->params(),
             QStringList{QStringLiteral("DATABASE NAME=daten/velmaro.db")});
    // The constructor has connected without leaving MA open. Since the connection is not kept,
    // closing MA below, its last user, drops it again.
    QVERIFY(module.Datenbank->isConnected());
    QVERIFY(!module.Datenbank->keepConnection());
    QVERIFY(!module.MA->isOpen());
    QCOMPARE(module.MA->tableName(), QStringLiteral("MA"));
    QCOMPARE(module.MA->indexFieldNames(), QStringLiteral("Name"));
    QCOMPARE(module.MA->database(), module.Datenbank);
    QCOMPARE(module.MA1->dataSet(), module.MA);
    QCOMPARE(module.findChild<data::DataSource *>(QStringLiteral("MA1")), module.MA1);
    // Opened by hand it works, and the connection goes when the last user lets go of it.
    module.MA->open();
    module.MA->close();
    QVERIFY(!module.Datenbank->isConnected());
}

void TestDataModules::offerModule_data()
{
    QTest::addColumn<QByteArray>("abPath");
    QTest::addColumn<QStringList>("params");
    QTest::newRow("with ABPath") << QByteArray("ABPath=daten/angebot.db\r\n")
                                 << QStringList{QStringLiteral("DATABASE NAME=daten/angebot.db")};
    // No ABPath, or *, leaves Faxdb without parameters. This is no failure, unlike the same for
    // Path: both modules are still built and report nothing.
    QTest::newRow("without ABPath") << QByteArray() << QStringList();
    QTest::newRow("ABPath = *") << QByteArray("ABPath=*\r\n") << QStringList();
}

void TestDataModules::offerModule()
{
    QFETCH(QByteArray, abPath);
    QFETCH(QStringList, params);
    TempOffice office;
    QVERIFY(makeDatabases(office.path(QStringLiteral("daten/velmaro.db")),
                          office.path(QStringLiteral("daten/angebot.db"))));
    office.write(QStringLiteral("kalvor.ini"), ini("Path=daten/velmaro.db\r\n" + abPath));
    MessageAnswers answers;
    data::TData module;
    // Declared after module and so destroyed before it, as its price table uses module's
    // Datenbank.
    data::TDataF offers(module);
    QCOMPARE(answers.shown().size(), 0);
    QCOMPARE(module.openFailure(), std::nullopt);
    QCOMPARE(offers.openFailure(), std::nullopt);
    QCOMPARE(data::TDataF::instance(), &offers);
    QCOMPARE(offers.objectName(), QStringLiteral("DataF"));
    QCOMPARE(offers.Faxdb->alias(), QStringLiteral("Angebot"));
    QCOMPARE(offers.Faxdb->params(), params);
    QVERIFY(offers.Faxdb->keepConnection());
    // The module leaves the offer connection to its first data set.
    QVERIFY(!offers.Faxdb->isConnected());
    QVERIFY(offers.Anzpreise->isOpen());
    QCOMPARE(offers.Anzpreise->tableName(), QStringLiteral("Anzpreise"));
    // The price table is on the Path database, not on Faxdb, which is why it opens even without
    // ABPath.
    QCOMPARE(offers.Anzpreise->database(), module.Datenbank);
    QCOMPARE(offers.Anzpreise1->dataSet(), offers.Anzpreise);
    // The other rows give Faxdb no database to open.
    if (!params.isEmpty()) {
        // Kept once made: closing its last data set leaves it connected.
        platform::db::Table t(offers.Faxdb, QStringLiteral("FaxAdresse"));
        t.open();
        t.close();
        QVERIFY(offers.Faxdb->isConnected());
    }
}

void TestDataModules::unopenableDatabaseIsReportedAndModuleStays_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("daten/fehlt.db") << QByteArray()
                                  << QStringLiteral("gibt es nicht");
    // 40 bytes repeated 50 times make 2000, more than the 100 bytes of an SQLite file header, so
    // SQLite has a whole header to reject.
    QTest::newRow("not a database")
        << QStringLiteral("daten/kaputt.db")
        << QByteArray("Das ist keine Datenbank, sondern Text.\r\n").repeated(50)
        << QStringLiteral("not a database");
    // Only "*" means not configured; an empty value is a database name that cannot be opened.
    QTest::newRow("empty Path") << QString() << QByteArray()
                                << QStringLiteral("keine Datenbank angegeben");
}

void TestDataModules::unopenableDatabaseIsReportedAndModuleStays()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TempOffice office;
    if (!content.isEmpty())
        office.write(file, content);
    office.write(QStringLiteral("kalvor.ini"),
                 ini("Path=" + file.toUtf8() + "\r\nABPath=daten/angebot.db\r\n"));
    MessageAnswers answers;
    // On the heap, so that the end of the case can destroy both modules in order and then check
    // instance().
    auto module = std::make_unique<data::TData>();
    QVERIFY(module->openFailure());
    const QString text = *module->openFailure();
    QVERIFY2(text.contains(QStringLiteral("VelmaroMDB")), qPrintable(text));
    QVERIFY2(text.contains(file), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(!module->Datenbank->isConnected());
    QCOMPARE(data::TData::instance(), module.get());

    // The offer module's price table tries the same connection again and fails the same way.
    auto offers = std::make_unique<data::TDataF>(*module);
    QCOMPARE(offers->openFailure(), std::optional<QString>(text));
    QVERIFY(!offers->Anzpreise->isOpen());
    // Telling the user is the start-up's part.
    QCOMPARE(answers.shown().size(), 0);

    if (file.isEmpty())
        return;
    // Once the database is there, the next open works.
    QFile::remove(office.path(file));
    // The unusable file is gone by now, so create makes a new database under the same name. The
    // modules are still the old ones: the open below has to try again and not hold on to the
    // earlier failure.
    QVERIFY(makeDatabases(office.path(file), office.path(QStringLiteral("daten/angebot.db"))));
    offers->Anzpreise->open();
    QVERIFY(offers->Anzpreise->isOpen());
    QCOMPARE(answers.shown().size(), 0);
    // The offer module goes first, since its table hangs on the other's connection. Each has to
    // clear its instance().
    offers.reset();
    module.reset();
    QCOMPARE(data::TData::instance(), nullptr);
    QCOMPARE(data::TDataF::instance(), nullptr);
}

void TestDataModules::postgresPaths()
{
    if (!m_postgres)
        QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server");
    // Path and ABPath get a name each here, as they do with SQLite files.
    const QString velmaro = m_postgres->freshName(QStringLiteral("velmaro"));
    const QString angebot = m_postgres->freshName(QStringLiteral("angebot"));
    QVERIFY(makeDatabases(velmaro, angebot));
    TempOffice office;
    office.write(QStringLiteral("kalvor.ini"),
                 ini("Path=" + velmaro.toUtf8() + "\r\nABPath=" + angebot.toUtf8() + "\r\n"));
    MessageAnswers answers;
    data::TData module;
    data::TDataF offers(module);
    QCOMPARE(answers.shown().size(), 0);
    QCOMPARE(module.openFailure(), std::nullopt);
    QCOMPARE(offers.openFailure(), std::nullopt);
    QVERIFY(offers.Anzpreise->isOpen());
    platform::db::Table t(offers.Faxdb, QStringLiteral("FaxAdresse"));
    t.open();
    // A database fresh from create has the table but no rows.
    QCOMPARE(t.recordCount(), 0);
}

// The cases on PostgreSQL run when the test server is there.
QObject *newDataModulesTest(TestDatabases *postgres)
{
    // The caller owns the object. A null postgres makes postgresPaths() skip.
    return new TestDataModules(postgres);
}
