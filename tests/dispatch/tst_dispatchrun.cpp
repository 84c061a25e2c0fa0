#include "data/schema.h"
#include "dispatch/dispatchrun.h"
#include "dispatch/mailmerge.h"
#include "dispatch/protocolfile.h"
#include "platform/core/clock.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/documentopener.h"
#include "platform/text/ansitext.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using platform::MsgButton;
using platform::db::Database;

namespace {

const QDateTime kNow(QDate(2003, 12, 24), QTime(14, 5, 9));

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An office folder with kalvor.ini, the prospect database and a run for user MK.
struct RunFixture
{
    testsupport::TempOffice office;
    testsupport::MessageAnswers answers;
    std::unique_ptr<Database> db;
    QStringList opened;
    int posts = 0;
    int clears = 0;
    bool right = true;
    std::unique_ptr<dispatch::DispatchRun> run;

    RunFixture()
    {
        platform::Clock::setNow(kNow);
        office.write(QStringLiteral("kalvor.ini"),
                     "[Word]\r\nAZ-Fax=vorlagen/fax.odt\r\nAZ-Email=/srv/vorlagen/" +
                         QByteArray(100, 'x') + ".odt\r\n");
        db = std::make_unique<Database>(QStringLiteral("Angebot"));
        db->setDatabaseName(office.path(QStringLiteral("angebot.db")));
        db->setCreateIfMissing(true);
        db->open();
        data::schema::createTables(*db, {data::schema::faxAdresse()});
        platform::setDocumentOpener([this](const QString &target) {
            opened.append(target);
            return true;
        });
        run = std::make_unique<dispatch::DispatchRun>(
            *db, app::CurrentUser{QStringLiteral("MK"), QStringLiteral("Max Kürz")},
            dispatch::DispatchRun::Hooks{[this](int r) { return r == 49 && right; },
                                         [this] { ++posts; }, [this] { ++clears; }});
    }
    ~RunFixture()
    {
        platform::setDocumentOpener({});
        platform::Clock::setNow({});
    }

    qint64 add(int kdnr, const QString &name, int marker, const QString &typ = QStringLiteral("AZ"))
    {
        QSqlQuery q = db->run(QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name, Versandart, "
                                             "Typ, angelegt, Bearbeiter, Preis) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {kdnr, name, marker, typ,
                               QDateTime(QDate(2003, 12, 1), QTime(9, 30, 0)),
                               QStringLiteral("MK"), 1234.5});
        return q.lastInsertId().toLongLong();
    }
    int marker(int kdnr)
    {
        QSqlQuery q = db->run(QStringLiteral("SELECT Versandart FROM FaxAdresse WHERE KDNr = ?"),
                              {kdnr});
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString protocol(int counter = 1)
    {
        return office.path(QStringLiteral("Protokoll/MK-20031224_%1.txt").arg(counter));
    }
};

} // namespace

class DispatchRunTest : public QObject
{
    Q_OBJECT

private slots:
    void protocolByteForByte()
    {
        RunFixture f;
        f.add(41, QStringLiteral("Müller"), 1);
        f.add(42, QString(), 1);
        f.add(43, QStringLiteral("Andere Art"), 2);
        f.add(44, QStringLiteral("Anderer Typ"), 1, QStringLiteral("BA"));
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));

        QCOMPARE(f.answers.texts(),
                 (QStringList{QStringLiteral("2 Angebote werden jetzt in Word verarbeitet!"),
                              QStringLiteral("Wollen Sie wirklich alle Fax-Marker löschen?")}));
        QCOMPARE(fileBytes(f.protocol()),
                 platform::encodeAnsi(
                     QStringLiteral("Protokoll erstellt von Max Kürz am 24.12.2003 14:05:09 "
                                    "erstellt\r\n41;Müller;01.12.2003 09:30:00;MK\r\n"
                                    "42;;01.12.2003 09:30:00;MK\r\n"
                                    "Marker 1 um 24.12.2003 14:05:09 gelöscht.\r\n")));
        QCOMPARE(f.opened, QStringList{f.office.path(QStringLiteral("vorlagen/fax.odt"))});
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 0);
        QCOMPARE(f.marker(43), 2);
        QCOMPARE(f.marker(44), 1);
        QCOMPARE(f.posts, 2);
        QCOMPARE(f.clears, 1);
        QCOMPARE(QDir::currentPath(), QDir(f.office.path()).absolutePath());
    }

    void countersAndFreedNumbers()
    {
        RunFixture f;
        f.answers.answerAllWith(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QVERIFY(QFile::exists(f.protocol(1)));
        QVERIFY(QFile::exists(f.protocol(2)));
        QVERIFY(QFile::remove(f.protocol(1)));
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QVERIFY(QFile::exists(f.protocol(1)));
        QVERIFY(!QFile::exists(f.protocol(3)));
    }

    void noMatchStillOpensAndAsks()
    {
        RunFixture f;
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.answers.texts().first(),
                 QStringLiteral("0 Angebote werden jetzt in Word verarbeitet!"));
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(fileBytes(f.protocol()),
                 QByteArray("Protokoll erstellt von Max K\xfcrz am 24.12.2003 14:05:09 erstellt\r\n"
                            "L\xf6schung der Marker wurde nicht best\xe4tigt.\r\n"));
    }

    void refusalKeepsMarkers()
    {
        RunFixture f;
        f.add(41, QStringLiteral("Müller"), 1);
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.marker(41), 1);
        QCOMPARE(f.clears, 0);
    }

    void refusedRightDoesNothing()
    {
        RunFixture f;
        f.right = false;
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QVERIFY(f.answers.shown().isEmpty());
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.posts, 0);
        QVERIFY(!QDir(f.office.path(QStringLiteral("Protokoll"))).exists());
    }

    void documentValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative to the program folder") << "Fax" << "vorlagen/fax.odt";
        QTest::newRow("longer than 79 characters, whole")
            << "Email" << QStringLiteral("/srv/vorlagen/") + QString(100, u'x') + QStringLiteral(".odt");
        QTest::newRow("missing key") << "Post" << "*";
    }
    void documentValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        RunFixture f;
        f.answers.answerAllWith(MsgButton::No);
        f.run->RunDispatch(2, QStringLiteral("AZ"), kind);
        if (expected.startsWith(u"vorlagen"))
            expected = f.office.path(expected);
        QCOMPARE(f.opened, QStringList{expected});
    }

    void markerNames_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Versand-Marker";
        QTest::newRow("1") << 1 << "Fax-Marker";
        QTest::newRow("2") << 2 << "Email-Marker";
        QTest::newRow("3") << 3 << "Post-Marker";
        QTest::newRow("4") << 4 << "";
    }
    void markerNames()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QCOMPARE(dispatch::markerName(number), name);
    }

    void numberFourSelectsItsMarker()
    {
        RunFixture f;
        f.add(41, QStringLiteral("Vier"), 4);
        f.add(42, QStringLiteral("Eins"), 1);
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(4, QStringLiteral("AZ"), QStringLiteral("Sonst"));
        QCOMPARE(f.answers.texts(),
                 (QStringList{QStringLiteral("1 Angebote werden jetzt in Word verarbeitet!"),
                              QStringLiteral("Wollen Sie wirklich alle  löschen?")}));
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 1);
    }

    void clearAll_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }
    void clearAll()
    {
        QFETCH(bool, yes);
        RunFixture f;
        f.add(41, QStringLiteral("A"), 1);
        f.add(42, QStringLiteral("B"), 3, QStringLiteral("BA"));
        f.answers.setNextAnswer(yes ? MsgButton::Yes : MsgButton::No);
        f.run->ClearMarkers(0, QString(), QString());
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Wollen Sie wirklich alle Versand-Marker löschen?")});
        QCOMPARE(f.marker(41), yes ? 0 : 1);
        QCOMPARE(f.marker(42), yes ? 0 : 3);
        QVERIFY(!QDir(f.office.path(QStringLiteral("Protokoll"))).exists());
    }

    void unwritableProtocolFolderStopsTheRun()
    {
        RunFixture f;
        f.add(41, QStringLiteral("A"), 1);
        // A file where the folder should be: nothing can be created below it.
        f.office.write(QStringLiteral("Protokoll"), "kein Ordner");
        bool failed = false;
        try {
            f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        } catch (const platform::Error &e) {
            failed = true;
            QVERIFY2(e.message().contains(u"Protokolldatei"), qPrintable(e.message()));
        }
        QVERIFY(failed);
        QVERIFY(f.opened.isEmpty());
        QVERIFY(f.answers.shown().isEmpty());
        QCOMPARE(f.marker(41), 1);
    }

    void markedMeanwhileKeepsItsMarker()
    {
        RunFixture f;
        f.add(41, QStringLiteral("Im Protokoll"), 1);
        // Another workstation marks a record while this one's document opens.
        platform::setDocumentOpener([&f](const QString &) {
            f.add(42, QStringLiteral("Später markiert"), 1);
            return true;
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 1);
        QVERIFY(!fileBytes(f.protocol()).contains("Später"));
    }

    void mailMergeFile()
    {
        RunFixture f;
        const qint64 id = f.add(41, QStringLiteral("Müller; Söhne"), 1);
        f.db->run(QStringLiteral("UPDATE FaxAdresse SET Vorname = ?, Ort = ? WHERE id = ?"),
                  {QStringLiteral("Hans \"Hansi\""), QStringLiteral("Köln"), id});
        f.answers.answerAllWith(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        const QByteArray csv = fileBytes(f.office.path(QStringLiteral("Serienbrief/AZ-Fax.csv")));
        const QList<QByteArray> lines = csv.split('\n');
        QCOMPARE(lines.first(), dispatch::mailMergeFields().join(u';').toLatin1() + '\r');
        QCOMPARE(lines.at(1),
                 QByteArray("41;;\"Hans \"\"Hansi\"\"\";\"M\xfcller; S\xf6hne\";;;;K\xf6ln;;;;AZ;;;"
                            "1.234,50;;;;;;MK\r"));
        QCOMPARE(lines.size(), 3);
    }

    void csvQuoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Müller" << "Müller";
        QTest::newRow("semicolon") << "a;b" << "\"a;b\"";
        QTest::newRow("quote") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
        QTest::newRow("empty") << "" << "";
    }
    void csvQuoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(dispatch::csvField(field), written);
    }

    void protocolNameTakenMeanwhile()
    {
        testsupport::TempOffice office;
        // A name that exists is skipped, whoever made it.
        office.write(QStringLiteral("Protokoll/MK-20031224_1.txt"), "fremd");
        QCOMPARE(dispatch::ProtocolFile::create(office.path(), QStringLiteral("MK"),
                                                QDate(2003, 12, 24)),
                 QStringLiteral("Protokoll/MK-20031224_2.txt"));
        QCOMPARE(fileBytes(office.path(QStringLiteral("Protokoll/MK-20031224_1.txt"))),
                 QByteArray("fremd"));
    }
};

QObject *newDispatchRunTest()
{
    return new DispatchRunTest;
}

#include "tst_dispatchrun.moc"
