/*
 * Drives a batch run from start to finish against a temporary office folder and a real database,
 * then compares the protocol's bytes, the mail-merge file, the messages shown and the markers left
 * behind. RunFixture sets up the folder, connection, table and run, and the answers to the
 * messages are queued before a run asks for them. What has to happen in the middle of a run is
 * done inside the document opener, which is called after the selection is in the protocol and
 * before the clearing question. A second group checks the quick text forms of dates and amounts
 * against a slower reference built from the held values. Clock, opener and rights override belong
 * to the process, so the fixture sets them on construction and takes them back on destruction.
 */
#include "app/rights.h"
#include "data/schema.h"
#include "dispatch/batchtext.h"
#include "dispatch/dispatchrun.h"
#include "dispatch/mailmerge.h"
#include "dispatch/protocolfile.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/documentopener.h"
#include "platform/text/ansitext.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"
#include "testsupport/testdatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <ctime>
#include <memory>
#include <utility>

using platform::MsgButton;
using platform::db::Database;
using platform::db::FieldType;
using platform::db::RawKind;

namespace {

// The fixture stops the clock here, which is why the expected protocols say 24.12.2003 14:05:09
// and their file names carry 20031224.
const QDateTime kNow(QDate(2003, 12, 24), QTime(14, 5, 9));

// A file that cannot be opened gives the text <missing> instead of an empty array, so a comparison
// with an expected empty or short content fails and shows why.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// 9 + 100 + 4 = 113 characters even before the office folder's path is put in front, so the ini
// value is past the 79 characters that documentValue is about, wherever the temporary folder lies.
QString longDocument()
{
    return QStringLiteral("vorlagen/") + QString(100, u'x') + QStringLiteral(".odt");
}

// An office folder with kalvor.ini, the prospect database and a run for user MK.
struct RunFixture
{
    // The order of the members counts: they are destroyed from the bottom up, so the run goes
    // before the table and the connection it was built with, and the connection goes before the
    // office that may hold its SQLite file.
    testsupport::TempOffice office;
    testsupport::MessageAnswers answers;
    std::unique_ptr<Database> db;
    // The window's prospect table, not opened unless a case needs a pending record.
    std::unique_ptr<platform::db::Table> adresse;
    // Filled by the opener that the constructor installs. A case that installs its own opener has
    // to append here itself if it wants to check the list.
    QStringList opened;
    // Counts the markersCleared signals of the fixture's own run; a run made by otherRun() is not
    // connected and leaves the number alone.
    int clears = 0;
    bool right = true;
    std::unique_ptr<dispatch::DispatchRun> run;
    // Stays null when the fixture uses its own SQLite file; otherConnection() tells the two
    // set-ups apart by it.
    TestDatabases *databases = nullptr;
    QString name;

    // databases: where the prospect database lies; a SQLite file in the office without.
    explicit RunFixture(TestDatabases *databases = nullptr)
    {
        // Set before the run is made, so that whatever asks for the time from here on gets the
        // fixed moment.
        platform::Clock::setNow(kNow);
        // An entry's key is the type, a hyphen and the kind. The three stand for a path relative
        // to the office folder, an absolute path that is very long, and a document that is not
        // written below. There is no entry AZ-Post, which documentValue needs for its missing key.
        office.write(QStringLiteral("kalvor.ini"),
                     "[Word]\r\nAZ-Fax=vorlagen/fax.odt\r\nAZ-Email=" +
                         office.path(longDocument()).toUtf8() +
                         "\r\nAZ-Gone=vorlagen/gibtsnicht.odt\r\n");
        office.write(QStringLiteral("vorlagen/fax.odt"), "Brief");
        office.write(longDocument(), "Brief");
        // A given engine supplies a fresh database, and its name is kept so that a second
        // connection can reach the same one. Without an engine the database is a file in the
        // office folder, which has to be created on opening.
        if (databases) {
            this->databases = databases;
            name = databases->freshName(QStringLiteral("dispatch"));
            db = databases->open(QStringLiteral("Angebot"), name);
        } else {
            db = std::make_unique<Database>(QStringLiteral("Angebot"));
            db->setDatabaseName(office.path(QStringLiteral("angebot.db")));
            db->setCreateIfMissing(true);
            db->open();
        }
        data::schema::createTables(*db, {data::schema::faxAdresse()});
        // The lambda holds this, so it must not outlive the fixture. Returning true says that the
        // document was opened; false or an exception is left to the cases that replace the opener.
        platform::setDocumentOpener([this](const QString &target) {
            opened.append(target);
            return true;
        });
        // Grants right 49 and refuses other numbers. The member is read on each call, so a case
        // can take the right away after the fixture is built by setting it to false.
        app::setRightsOverride([this](int r) { return r == 49 && right; });
        // The table is made but stays closed. Markers are written and read through the connection
        // directly, and the table comes into play when markPending() opens it.
        adresse = std::make_unique<platform::db::Table>(db.get(), QStringLiteral("FaxAdresse"));
        // The umlaut in the default name puts a character outside ASCII into the protocol's
        // header, so the header checks cover the encoding too.
        makeRun(QStringLiteral("Max Kürz"));
    }
    ~RunFixture()
    {
        // The override and the opener hold a pointer to this fixture. Left in place, they would be
        // called on a destroyed object by the next case that runs without replacing them.
        app::setRightsOverride({});
        platform::setDocumentOpener({});
        platform::Clock::setNow({});
    }

    // Another workstation's connection to the same database.
    std::unique_ptr<Database> otherConnection()
    {
        // Opens the database by the name kept from the constructor; asking for a fresh name here
        // would give the second workstation an empty database of its own.
        if (databases)
            return databases->open(QStringLiteral("Angebot"), name);
        auto other = std::make_unique<Database>(QStringLiteral("Angebot"));
        // Creation on demand is not switched on here, because the fixture's connection has made
        // the file and its table by now.
        other->setDatabaseName(office.path(QStringLiteral("angebot.db")));
        other->open();
        return other;
    }
    // The other workstation's run, with its own prospect table on its connection.
    struct OtherRun
    {
        // Declared before the run so that it is destroyed after it. The connection is not held
        // here: the caller keeps it alive for longer than this object, as the cases do by
        // declaring the connection first.
        std::unique_ptr<platform::db::Table> adresse;
        std::unique_ptr<dispatch::DispatchRun> run;
        // Lets a case write run->RunDispatch(...) just as with the fixture's run. It can be const
        // and still give a run that changes, since the constness of the pointer does not reach
        // what it points to.
        dispatch::DispatchRun *operator->() const { return run.get(); }
    };
    // Both objects live on the heap, so returning the struct moves the pointers and leaves the
    // table where it is; a reference to it held by the run stays good.
    OtherRun otherRun(Database &other, const QString &code)
    {
        OtherRun made;
        made.adresse = std::make_unique<platform::db::Table>(&other, QStringLiteral("FaxAdresse"));
        made.run = std::make_unique<dispatch::DispatchRun>(
            other, *made.adresse, app::CurrentUser{code, QStringLiteral("Andere")});
        return made;
    }
    // A missing Protokoll folder lists no entries and counts as 0, so this can be asked before a
    // run has written anything.
    int protocols()
    {
        return int(QDir(office.path(QStringLiteral("Protokoll")))
                       .entryList({QStringLiteral("*.txt")}, QDir::Files)
                       .size());
    }

    // Can be called again to replace the run, as lineBreaksInProtocolFields does for another user
    // name. The code stays MK, so protocol() finds the file whatever name is given.
    void makeRun(const QString &userName)
    {
        run = std::make_unique<dispatch::DispatchRun>(
            *db, *adresse, app::CurrentUser{QStringLiteral("MK"), userName});
        // The connection ends with the run that sends the signal. A replaced run therefore does
        // not count twice, and the run is destroyed while the counter still exists.
        QObject::connect(run.get(), &dispatch::DispatchRun::markersCleared, [this] { ++clears; });
    }

    // The prospect table open on the record with this number, its marker changed and pending.
    void markPending(int kdnr, int marker)
    {
        // Changes the field without posting. Until something posts the record, marker() still
        // reads the old number from the database while the table is in its Edit state; the cases
        // on pending records rest on that difference.
        adresse->open();
        QVERIFY(adresse->locate(QStringLiteral("KDNr"), kdnr));
        adresse->edit();
        adresse->field(QStringLiteral("Versandart")).setAsInteger(marker);
    }

    // Writes past the prospect table, straight through the connection, and returns the new
    // record's id. Columns not named here stay null and come out as empty fields. The fixed values
    // show up in the expected files as 01.12.2003 09:30:00, MK and 1.234,50. Passing QString() as
    // the name stores a null.
    qint64 add(int kdnr, const QString &name, int marker, const QString &typ = QStringLiteral("AZ"))
    {
        QSqlQuery q =
            db->run(QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name, Versandart, "
                                   "Typ, angelegt, Bearbeiter, Preis) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {kdnr, name, marker, typ, QDateTime(QDate(2003, 12, 1), QTime(9, 30, 0)),
                     QStringLiteral("MK"), 1234.5});
        return q.lastInsertId().toLongLong();
    }
    // Asks the database, not the table, so a pending change is not seen. A number that is not
    // there gives -1, which no expected marker equals, while a null marker would read as 0.
    int marker(int kdnr)
    {
        QSqlQuery q =
            db->run(QStringLiteral("SELECT Versandart FROM FaxAdresse WHERE KDNr = ?"), {kdnr});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The name is made of the user's code, the day of the fixed clock and the running number: the
    // second protocol of the day is Protokoll/MK-20031224_2.txt.
    QString protocol(int counter = 1)
    {
        return office.path(QStringLiteral("Protokoll/MK-20031224_%1.txt").arg(counter));
    }
};

// One value as the engine hands it over, for the texts of a batch.
struct OneValue : platform::db::RawRow
{
    RawKind stored = RawKind::Null;
    QVariant value; // as Qt's driver hands it over
    QByteArray utf8;

    // Numbers get a text as well, so text() has something to give for each kind but Null, whose
    // text stays empty. The value itself is kept beside it for integer() and raw().
    OneValue(RawKind kind, const QVariant &v) : stored(kind), value(v)
    {
        if (kind != RawKind::Null)
            utf8 = v.toString().toUtf8();
    }
    // The row has a single column, so the column number is ignored here and in the three functions
    // below; batchText() passes 0.
    RawKind kind(int) const override { return stored; }
    QByteArrayView text(int) const override { return utf8; }
    qint64 integer(int) const override { return value.toLongLong(); }
    QVariant raw(int) const override { return value; }
};

// What the protocol and the mail-merge file wrote for a value before they read the engine's
// text themselves: the held value, then its text, amounts through the German locale.
QByteArray textTheLongWay(FieldType type, const QVariant &raw, bool utf8 = false)
{
    // The reference starts from the held value as the table layer makes it, so a text that cannot
    // be read as a date or an amount is treated here the way that layer treats it.
    const QVariant held = platform::db::value::fromDb(type, raw);
    const auto encode = [utf8](const QString &text) {
        return utf8 ? text.toUtf8() : platform::encodeAnsi(text);
    };
    // A held amount is a whole number of ten-thousandths: 1234.5 is held as 12345000, divided by
    // 10000.0 gives 1234.5 again, and the locale writes 1.234,50. A float is held as it is and
    // skips the division.
    if (type == FieldType::Currency || type == FieldType::Float) {
        // Without this a null amount would become the number 0 and be written as 0,00 instead of
        // an empty field.
        if (!held.isValid())
            return {};
        const double value =
            type == FieldType::Currency ? double(held.toLongLong()) / 10000.0 : held.toDouble();
        return encode(QLocale(QLocale::German, QLocale::Germany).toString(value, 'f', 2));
    }
    return encode(platform::db::value::toText(type, held));
}

// Gives the bytes that the batch writer appends for one value. A new BatchText is made for each
// call, so nothing it may remember from one value can help or disturb the next.
QByteArray batchText(FieldType type, RawKind kind, const QVariant &raw,
                     dispatch::BatchText::Encoding encoding = dispatch::BatchText::Encoding::Ansi)
{
    // The seven characters in front show that the value is appended: a function that replaced the
    // string would lose them, and cutting seven bytes off would then spoil the result.
    std::string out = "before|";
    dispatch::BatchText().appendValue(out, type, OneValue(kind, raw), 0, encoding);
    return QByteArray::fromStdString(out).mid(7);
}

// The amount is given in ten-thousandths, so 12345000 stands for 1.234,50.
QByteArray amountOf(qint64 units)
{
    std::string out;
    dispatch::appendAmount(out, units);
    return QByteArray::fromStdString(out);
}

// The reference for amountOf(): the same division through double and the same two places from the
// locale that textTheLongWay() uses for a held amount. Rounding therefore follows the double, not
// the exact decimal number.
QByteArray amountTheLongWay(qint64 units)
{
    return platform::encodeAnsi(
        QLocale(QLocale::German, QLocale::Germany).toString(double(units) / 10000.0, 'f', 2));
}

// Sets the process's time zone for a while.
struct TimeZone
{
    // The old value alone is not enough to restore the variable: qgetenv gives an empty array both
    // for a variable that is empty and for one that is not set, and had tells these apart.
    QByteArray before;
    bool had;
    // The initialisers save the old state before the body overwrites it. tzset() makes the C
    // library read the variable again; changing the variable alone need not reach its time
    // functions.
    explicit TimeZone(const char *zone)
        : before(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Runs on an early return as well, so a comparison that fails inside a case does not leave the
    // zone to the cases after it.
    ~TimeZone()
    {
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
};

} // namespace

// Qt Test runs the private slots in the order they stand here, and a slot whose name ends in _data
// fills the rows for the slot of the same name without it. An undisturbed run asks twice: Ok
// answers the announcement of how many offers there are, then Yes or No decides about clearing the
// markers.
class DispatchRunTest : public QObject
{
    Q_OBJECT

private slots:
    // Two of the four records belong to the batch; 43 differs in its marker and 44 in its type,
    // and both must keep their markers. Record 42 has a null name, which gives the empty field in
    // 42;; and still counts as an offer.
    void protocolByteForByte()
    {
        RunFixture f;
        f.add(41, QStringLiteral("Müller"), 1);
        f.add(42, QString(), 1);
        f.add(43, QStringLiteral("Andere Art"), 2);
        f.add(44, QStringLiteral("Anderer Typ"), 1, QStringLiteral("BA"));
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        // The number picks the marker and the text picks the type. The kind completes the names
        // AZ-Fax in kalvor.ini and AZ-Fax.csv in Serienbrief and has no part in the selection.
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));

        QCOMPARE(f.answers.texts(),
                 (QStringList{QStringLiteral("2 Angebote werden jetzt in Word verarbeitet!"),
                              QStringLiteral("Wollen Sie wirklich alle Fax-Marker löschen?")}));
        // The whole file is compared, so an extra line, a missing CR or another encoding fails the
        // case as surely as a wrong value.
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
        QCOMPARE(f.clears, 1);
        QCOMPARE(QDir::currentPath(), QDir(f.office.path()).absolutePath());
    }

    void lineBreaksInProtocolFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("protocol"); // the lines after the header's "von "
        // Has the form of the line that a confirmed clearing writes. If the break in front of it
        // were kept, it would stand on a line of its own and the protocol would record a clearing
        // that did not take place.
        const QString forged = QStringLiteral("Marker 1 um 01.01.2024 10:00:00 gelöscht.");
        QTest::newRow("CR LF in a name")
            << QStringLiteral("Zwei\r\n") + forged << QStringLiteral("MK")
            << QStringLiteral("Max Kürz")
            << QStringLiteral("Max Kürz am 24.12.2003 14:05:09 erstellt\r\n"
                              "41;Zwei %1;01.12.2003 09:30:00;MK\r\n")
                   .arg(forged);
        // A lone LF and a lone CR each become one blank, and a CR LF pair becomes one blank as a
        // whole. The two pairs before d therefore give two blanks, not four.
        QTest::newRow("lone LF, lone CR, two breaks")
            << QStringLiteral("a\nb\rc\r\n\r\nd") << QStringLiteral("MK")
            << QStringLiteral("Max Kürz")
            << QStringLiteral("Max Kürz am 24.12.2003 14:05:09 erstellt\r\n"
                              "41;a b c  d;01.12.2003 09:30:00;MK\r\n");
        QTest::newRow("in the editor code")
            << QStringLiteral("Müller") << QStringLiteral("M\r\nK") << QStringLiteral("Max Kürz")
            << QStringLiteral("Max Kürz am 24.12.2003 14:05:09 erstellt\r\n"
                              "41;Müller;01.12.2003 09:30:00;M K\r\n");
        // The header takes the same treatment as the record lines. The semicolon in the name stays
        // as it is, since only the break would start a new line.
        QTest::newRow("in the user's name")
            << QStringLiteral("Müller") << QStringLiteral("MK")
            << QStringLiteral("Max\r\n41;Gefälscht")
            << QStringLiteral("Max 41;Gefälscht am 24.12.2003 14:05:09 erstellt\r\n"
                              "41;Müller;01.12.2003 09:30:00;MK\r\n");
    }
    // A line break in a value is a blank in the protocol, whose lines are its record; the
    // database and the mail-merge file keep the value as it is.
    void lineBreaksInProtocolFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, editor);
        QFETCH(QString, user);
        QFETCH(QString, protocol);
        RunFixture f;
        f.makeRun(user);
        const qint64 id = f.add(41, name, 1);
        // add() writes MK as the editor, so the row's own editor code is put in afterwards, by the
        // id that add() returned.
        f.db->run(QStringLiteral("UPDATE FaxAdresse SET Bearbeiter = ? WHERE id = ?"),
                  {editor, id});
        f.answers.setNextAnswer(MsgButton::Ok);
        // With No the file ends in the refusal line, which holds no value of the record and no
        // time, so the rows need to give just the header's end and the record line.
        f.answers.setNextAnswer(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(fileBytes(f.protocol()),
                 platform::encodeAnsi(QStringLiteral("Protokoll erstellt von ") + protocol +
                                      QStringLiteral("Löschung der Marker wurde nicht "
                                                     "bestätigt.\r\n")));
        QSqlQuery stored =
            f.db->run(QStringLiteral("SELECT Name FROM FaxAdresse WHERE id = ?"), {id});
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), name);
        const QByteArray csv = fileBytes(f.office.path(QStringLiteral("Serienbrief/AZ-Fax.csv")));
        // The breaks are looked for inside the quoted field, where the mail-merge file may hold
        // them. A blank in their place would make the search fail.
        QVERIFY2(csv.contains(dispatch::csvField(name).toUtf8()), csv.constData());
        QVERIFY2(csv.contains(dispatch::csvField(editor).toUtf8()), csv.constData());
    }

    // The number is the lowest one that is free, not one more than the highest. With 1 and 2 there
    // and 1 removed, the third run takes 1 again and no file 3 appears.
    void countersAndFreedNumbers()
    {
        RunFixture f;
        // This one answer also goes to the announcement, and the run carries on all the same: the
        // protocols checked below are written.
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

    // An empty selection is no reason to stop. The run announces 0 offers, opens the document and
    // asks about the markers, and its protocol has a header and an answer but no record line.
    void noMatchStillOpensAndAsks()
    {
        RunFixture f;
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.answers.texts().first(),
                 QStringLiteral("0 Angebote werden jetzt in Word verarbeitet!"));
        QCOMPARE(f.opened.size(), 1);
        // Spelled out as single bytes, so this check of the code page does not lean on
        // encodeAnsi(): FC is ü, F6 is ö and E4 is ä.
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

    // A refused right, or a pending record that the table's rules refuse to post: nothing is
    // selected, written, opened or cleared, and the record stays pending.
    void stoppedRunLeavesEverything_data()
    {
        QTest::addColumn<bool>("postRefused");
        QTest::newRow("right refused") << false;
        QTest::newRow("post refused") << true;
    }
    void stoppedRunLeavesEverything()
    {
        QFETCH(bool, postRefused);
        RunFixture f;
        f.add(41, QStringLiteral("Müller"), 1);
        // From here the table holds 2 while the database still holds 1, so the checks below can
        // tell whether anything was posted.
        f.markPending(41, 2);
        if (postRefused)
            f.adresse->setBeforePost([] { throw platform::Abort(); });
        else
            f.right = false;
        bool aborted = false;
        try {
            f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        } catch (const platform::Abort &) {
            aborted = true;
        }
        // The two refusals end differently. A missing right makes the run return quietly, while a
        // refused post lets Abort through to the caller.
        QCOMPARE(aborted, postRefused);
        // Clearing by hand posts the pending record first as well, and so meets the same refusal
        // before it can ask its question.
        if (postRefused)
            QVERIFY_THROWS_EXCEPTION(platform::Abort, f.run->ClearMarkers(0, QString(), QString()));
        f.adresse->setBeforePost({});
        QVERIFY(f.answers.shown().isEmpty());
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.adresse->state(), platform::db::RecordSet::State::Edit);
        // The pending 2 has not reached the database, and the stored 1 has not been cleared
        // either.
        QCOMPARE(f.marker(41), 1);
        QCOMPARE(f.clears, 0);
        QVERIFY(!QDir(f.office.path(QStringLiteral("Protokoll"))).exists());
    }

    // A marker set by hand and not yet saved belongs to the batch: the run stores it first.
    void pendingRecordPostedFirst()
    {
        RunFixture f;
        f.add(41, QStringLiteral("Müller"), 1);
        f.add(42, QStringLiteral("Neu"), 0);
        // Record 42 is stored with 0 and would not be selected. The announcement of 2 offers below
        // is possible only if its pending 1 was posted before the selection.
        f.markPending(42, 1);
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.answers.texts().value(0),
                 QStringLiteral("2 Angebote werden jetzt in Word verarbeitet!"));
        QCOMPARE(f.adresse->state(), platform::db::RecordSet::State::Browse);
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 0);
        QCOMPARE(f.clears, 1);
    }

    void documentValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative to the program folder") << "Fax"
                                                        << "vorlagen/fax.odt";
        QTest::newRow("longer than 79 characters, whole") << "Email" << longDocument();
        // With no entry for the kind, the opener is handed a single asterisk in place of a path.
        QTest::newRow("missing key") << "Post"
                                     << "*";
    }
    void documentValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        RunFixture f;
        f.answers.answerAllWith(MsgButton::No);
        // There are no records, so nothing is selected and the document is opened all the same.
        // Marker 2 goes with each of the kinds, since the entry follows from the type and the
        // kind, not from the number.
        f.run->RunDispatch(2, QStringLiteral("AZ"), kind);
        // The rows are filled before the fixture and its folder exist, so they hold paths relative
        // to the office. The asterisk is not a path and stays as it is.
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
        // A number outside 0 to 3 has an empty name and is no error; numberFourSelectsItsMarker
        // shows what the question looks like then.
        QTest::newRow("4") << 4 << "";
    }
    void markerNames()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QCOMPARE(dispatch::markerName(number), name);
    }

    // A marker without a name still works as a selection. Its empty name leaves two blanks in the
    // question between alle and löschen, and the expected text has to keep both.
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
        f.add(43, QStringLiteral("C"), 0);
        // Stored before the question, whatever the answer.
        f.markPending(43, 2);
        f.answers.setNextAnswer(yes ? MsgButton::Yes : MsgButton::No);
        // Marker 0 stands for the markers together: after Yes, records with 1, 3 and 2 and of both
        // types are at 0.
        f.run->ClearMarkers(0, QString(), QString());
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Wollen Sie wirklich alle Versand-Marker löschen?")});
        QCOMPARE(f.adresse->state(), platform::db::RecordSet::State::Browse);
        QCOMPARE(f.marker(41), yes ? 0 : 1);
        QCOMPARE(f.marker(42), yes ? 0 : 3);
        // Record 43 was added with 0. Reading 2 after No shows that the pending change was posted
        // although the clearing was refused.
        QCOMPARE(f.marker(43), yes ? 0 : 2);
        QCOMPARE(f.clears, yes ? 1 : 0);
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
        // The announcement was not shown either, so the protocol is created before the first
        // message. No answer needs to be queued for that reason.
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
        // Clearing goes by the records in the protocol and not by a new search for marker 1, which
        // would take 42 as well and lose it without a letter.
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 1);
        QVERIFY(!fileBytes(f.protocol()).contains("Später"));
    }

    // UTF-8 with its mark, every field quoted: each character the database holds and each
    // leading zero reaches the letter.
    void mailMergeFile()
    {
        RunFixture f;
        const qint64 id = f.add(41, QStringLiteral("Wójcik; Söhne"), 1);
        // Each value has something that a careless writer would spoil: quotes to be doubled, a
        // line break, letters such as Ł, the leading zeros of 04109 and the euro sign.
        f.db->run(QStringLiteral("UPDATE FaxAdresse SET Vorname = ?, Name2 = ?, Strasse = ?, "
                                 "PLZ = ?, Ort = ?, Telefax = ? WHERE id = ?"),
                  {QStringLiteral("Łukasz \"Luk\""), QStringLiteral("Zeile 1\r\nZeile 2"),
                   QStringLiteral("Łódzka 5"), QStringLiteral("04109"), QStringLiteral("Köln €"),
                   QStringLiteral("03411234567"), id});
        f.answers.answerAllWith(MsgButton::No);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        const QByteArray csv = fileBytes(f.office.path(QStringLiteral("Serienbrief/AZ-Fax.csv")));
        // The expected header follows mailMergeFields(), but the record line below it is written
        // out by hand. A field added or moved in that list means changing that line too, and the
        // lines in runOnEachEngine.
        QStringList header;
        for (const QString &field : dispatch::mailMergeFields())
            header.append(u'"' + field + u'"');
        QCOMPARE(csv,
                 "\xEF\xBB\xBF" + header.join(u';').toUtf8() + "\r\n" +
                     QStringLiteral("\"41\";\"\";\"Łukasz \"\"Luk\"\"\";\"Wójcik; Söhne\";"
                                    "\"Zeile 1\r\nZeile 2\";\"Łódzka 5\";\"04109\";\"Köln €\";"
                                    "\"03411234567\";\"\";\"\";\"AZ\";\"\";\"\";\"1.234,50\";\"\";"
                                    "\"\";\"\";\"\";\"\";\"MK\"\r\n")
                         .toUtf8());
        // The protocol keeps the office's code page.
        QVERIFY(fileBytes(f.protocol()).contains("41;W\xf3jcik; S\xf6hne;"));
    }

    void csvQuoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Müller"
                               << "\"Müller\"";
        QTest::newRow("digits") << "04109"
                                << "\"04109\"";
        QTest::newRow("semicolon") << "a;b"
                                   << "\"a;b\"";
        QTest::newRow("quote") << "a\"b"
                               << "\"a\"\"b\"";
        QTest::newRow("line break") << "a\r\nb"
                                    << "\"a\r\nb\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
    }
    // There are two writers of the same quoting, one for QString and one that appends UTF-8 bytes
    // to a buffer. Both have to give the same field, with quotes even around an empty one.
    void csvQuoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(dispatch::csvField(field), written);
        std::string bytes;
        dispatch::appendCsvField(bytes, field.toUtf8());
        QCOMPARE(QString::fromStdString(bytes), written);
    }

    // A document that is not there, or that no program opens, is said; the run goes on.
    void unopenedDocumentIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("not there") << "Gone" << true
                                   << "Das Serienbrief-Dokument „%1“ gibt es "
                                      "nicht. Bitte in kalvor.ini, Abschnitt "
                                      "[Word], den Eintrag „AZ-Gone“ prüfen.";
        QTest::newRow("no program") << "Fax" << false
                                    << "Das Serienbrief-Dokument „%1“ kann nicht geöffnet werden: "
                                       "Für diese Art Dokument ist kein Programm eingerichtet "
                                       "(xdg-open und LibreOffice Writer).";
    }
    void unopenedDocumentIsReported()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        RunFixture f;
        f.add(41, QStringLiteral("A"), 1);
        platform::setDocumentOpener([&](const QString &target) {
            f.opened.append(target);
            return opens;
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        // The report about the document is a message of its own, so it needs an answer between the
        // announcement and the question. Without it the Yes for the clearing would be used up
        // here.
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(1, QStringLiteral("AZ"), kind);
        const QString document = QDir::toNativeSeparators(
            f.office.path(kind == u"Fax" ? QStringLiteral("vorlagen/fax.odt")
                                         : QStringLiteral("vorlagen/gibtsnicht.odt")));
        QCOMPARE(f.answers.texts(),
                 (QStringList{QStringLiteral("1 Angebote werden jetzt in Word verarbeitet!"),
                              message.arg(document),
                              QStringLiteral("Wollen Sie wirklich alle Fax-Marker löschen?")}));
        // A document that is not there is noticed before the opener is asked, so the list stays
        // empty although this opener would have said true. For fax.odt the opener is asked once
        // and returns false.
        QCOMPARE(f.opened.size(), opens ? 0 : 1);
        // The markers are cleared on Yes even though no letter document opened; the report does
        // not take the decision away from the user.
        QCOMPARE(f.marker(41), 0);
    }

    void runOnEachEngine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("SQLite") << QStringLiteral("SQLite");
        // The row exists only if a server is named in the environment, so without one the case
        // runs on SQLite alone and does not fail.
        if (!PostgresDatabases::serverUri().isEmpty())
            QTest::newRow("PostgreSQL") << QStringLiteral("PostgreSQL");
    }
    // The protocol, the mail-merge line and the clearing by the protocol's ids in one statement,
    // on the engine's own interface: a record marked after the selection keeps its marker.
    void runOnEachEngine()
    {
        QFETCH(QString, engine);
        std::unique_ptr<TestDatabases> databases;
        if (engine == u"SQLite") {
            databases = std::make_unique<SqliteDatabases>();
        } else {
            bool failed = false;
            databases = PostgresDatabases::fromEnvironment(&failed);
            // A server that is named but does not answer counts as a failure here, not as a reason
            // to skip.
            QVERIFY2(databases, "the PostgreSQL test server does not answer");
        }
        // Declared after databases, so the fixture and its connection are gone before the object
        // that made the database is destroyed.
        RunFixture f(databases.get());
        const qint64 first = f.add(41, QStringLiteral("Müller; Söhne"), 1);
        // The -0.005 in Preis2 lies half a cent from zero and is expected as -0,01 in the
        // mail-merge line, so the rounding goes away from zero and the sign is kept.
        f.db->run(QStringLiteral("UPDATE FaxAdresse SET Vorname = ?, Ort = ?, Preis2 = ? "
                                 "WHERE id = ?"),
                  {QStringLiteral("Hans \"Hansi\""), QStringLiteral("Köln €"), -0.005, first});
        f.add(42, QString(), 1);
        f.add(43, QStringLiteral("Andere Art"), 2);
        f.add(44, QStringLiteral("Anderer Typ"), 1, QStringLiteral("BA"));
        platform::setDocumentOpener([&f](const QString &) {
            f.add(45, QStringLiteral("Später markiert"), 1);
            return true;
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));

        QCOMPARE(f.answers.texts(),
                 (QStringList{QStringLiteral("2 Angebote werden jetzt in Word verarbeitet!"),
                              QStringLiteral("Wollen Sie wirklich alle Fax-Marker löschen?")}));
        QCOMPARE(fileBytes(f.protocol()),
                 platform::encodeAnsi(
                     QStringLiteral("Protokoll erstellt von Max Kürz am 24.12.2003 14:05:09 "
                                    "erstellt\r\n41;Müller; Söhne;01.12.2003 09:30:00;MK\r\n"
                                    "42;;01.12.2003 09:30:00;MK\r\n"
                                    "Marker 1 um 24.12.2003 14:05:09 gelöscht.\r\n")));
        const QList<QByteArray> csv =
            fileBytes(f.office.path(QStringLiteral("Serienbrief/AZ-Fax.csv"))).split('\n');
        // The file ends in CR LF, so splitting at LF gives four parts: the header, two records and
        // an empty rest. The CR stays at the end of each line, hence the \r in the expected texts.
        // None of the values has a break of its own.
        QCOMPARE(csv.size(), 4);
        QCOMPARE(csv.at(1),
                 QStringLiteral("\"41\";\"\";\"Hans \"\"Hansi\"\"\";\"Müller; Söhne\";"
                                "\"\";\"\";\"\";\"Köln €\";\"\";\"\";\"\";\"AZ\";\"\";\"\";"
                                "\"1.234,50\";\"\";\"\";\"-0,01\";\"\";\"\";\"MK\"\r")
                     .toUtf8());
        QCOMPARE(csv.at(2),
                 QByteArray("\"42\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";"
                            "\"AZ\";\"\";\"\";\"1.234,50\";\"\";\"\";\"\";\"\";\"\";\"MK\"\r"));
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 0);
        QCOMPARE(f.marker(43), 2);
        QCOMPARE(f.marker(44), 1);
        // Record 45 was added by the opener with the batch's marker and type, after the selection,
        // and so is left as it was.
        QCOMPARE(f.marker(45), 1);
        QCOMPARE(f.clears, 1);
    }

    void batchTextIsTheHeldValuesText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("raw");
        // The rows name a column type, the form in which the engine hands the value over, and the
        // value. They carry no expected text, since textTheLongWay() works it out; the two enums
        // travel as int and are cast back in the case.
        const auto row = [](const char *name, FieldType type, RawKind kind, const QVariant &raw) {
            QTest::newRow(name) << int(type) << int(kind) << raw;
        };
        const auto text = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
        row("null text", FieldType::String, RawKind::Null, QVariant());
        row("null amount", FieldType::Currency, RawKind::Null, QVariant());
        row("null date", FieldType::DateTime, RawKind::Null, QVariant());
        row("ascii", FieldType::String, RawKind::Text, text("Meier & Co."));
        row("umlauts", FieldType::String, RawKind::Text, text("Müller-Lüdenscheidt Straße"));
        row("code page beyond Latin-1", FieldType::String, RawKind::Text, text("€ „Zitat“ Œ š"));
        row("outside the code page", FieldType::String, RawKind::Text, text("Ωmega ąę"));
        // The character takes two units in UTF-16 and four bytes in UTF-8, so a conversion that
        // goes unit by unit would treat it as two characters.
        row("outside the basic plane", FieldType::String, RawKind::Text, text("Gruß 😀 Ende"));
        // The literal is split because a hex escape takes in as many hex digits as follow: written
        // in one piece, the b would become part of \x81.
        row("C1 control", FieldType::String, RawKind::Text,
            text("a\xc2\x81"
                 "b"));
        // SQLite can hold a value of another kind than its column declares, so this row and
        // several below pair a column type with a kind that does not match it.
        row("number in a text column", FieldType::String, RawKind::Integer, qlonglong(4711));
        row("whole number", FieldType::Integer, RawKind::Integer, qlonglong(-4711));
        row("whole number as text", FieldType::Integer, RawKind::Text, text("4711"));
        row("negative as text", FieldType::LargeInt, RawKind::Text, text("-9000000000"));
        row("leading zero", FieldType::Integer, RawKind::Text, text("007"));
        row("whole number stored as float", FieldType::Integer, RawKind::Float, 12.0);
        // From here on come date texts: first the common form with variations in separator,
        // fractions and length, then dates and hours that do not exist, an offset and texts in
        // another form. The quick form has to agree with the slow one on these too.
        row("date and time", FieldType::DateTime, RawKind::Text, text("2003-12-01 09:30:00"));
        row("with T", FieldType::DateTime, RawKind::Text, text("2003-12-01T09:30:05"));
        row("milliseconds", FieldType::DateTime, RawKind::Text, text("2003-12-01 09:30:05.123"));
        row("microseconds", FieldType::DateTime, RawKind::Text, text("2003-12-01 09:30:05.123456"));
        row("midnight", FieldType::DateTime, RawKind::Text, text("2003-12-01 00:00:00.000"));
        row("half a second past midnight", FieldType::DateTime, RawKind::Text,
            text("2003-12-01 00:00:00.500"));
        row("date alone", FieldType::DateTime, RawKind::Text, text("2003-12-01"));
        row("early year", FieldType::DateTime, RawKind::Text, text("0099-01-02 03:04:05"));
        row("no such day", FieldType::DateTime, RawKind::Text, text("2003-02-30 10:00:00"));
        row("no such hour", FieldType::DateTime, RawKind::Text, text("2003-12-01 24:00:00"));
        row("with an offset", FieldType::DateTime, RawKind::Text, text("2003-12-01 09:30:00+01"));
        row("German form", FieldType::DateTime, RawKind::Text, text("01.12.2003 09:30"));
        row("no date", FieldType::DateTime, RawKind::Text, text("bald"));
        row("amount as text", FieldType::Currency, RawKind::Text, text("1234.5000"));
        row("negative amount", FieldType::Currency, RawKind::Text, text("-1234567.8912"));
        // Exactly between 12 and 13 cents: 1250 ten-thousandths. The next row is 49
        // ten-thousandths below zero, which rounds to nothing and leaves the question of the minus
        // sign.
        row("half a cent", FieldType::Currency, RawKind::Text, text("0.1250"));
        row("less than half a cent", FieldType::Currency, RawKind::Text, text("-0.0049"));
        row("whole amount", FieldType::Currency, RawKind::Text, text("12"));
        row("German amount", FieldType::Currency, RawKind::Text, text("1.234,5"));
        row("more places", FieldType::Currency, RawKind::Text, text("1.23456"));
        row("amount as float", FieldType::Currency, RawKind::Float, 143.51);
        row("amount as whole number", FieldType::Currency, RawKind::Integer, qlonglong(250));
        // 987654321098765432 ten-thousandths fit in 64 bits but not exactly in a double, which
        // holds whole numbers without gaps up to 2^53, about 9.007e15. The quick form has to show
        // the same loss as the reference.
        row("huge amount", FieldType::Currency, RawKind::Text, text("98765432109876.5432"));
        // Even without its leading zeros this has 28 digits, while a signed 64-bit number has 19
        // at the most; adding up the digits without a limit would overflow. The next row puts the
        // excess behind the point.
        row("more digits than any amount", FieldType::Currency, RawKind::Text,
            text("005000500000500050005000550005"));
        row("more places than any amount", FieldType::Currency, RawKind::Text,
            text("1.50005000500050005000500050005"));
        row("no amount", FieldType::Currency, RawKind::Text, text("abc"));
        // 2.675 has no exact binary form, so its rounding to two places depends on the double that
        // is really stored and not on the decimal digits written here.
        row("float", FieldType::Float, RawKind::Float, 2.675);
        row("flag", FieldType::Boolean, RawKind::Integer, qlonglong(1));
    }
    // The quick forms of the batch's texts give the bytes of the held values' texts.
    void batchTextIsTheHeldValuesText()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(QVariant, raw);
        // Each row is checked in both encodings, first in the protocol's code page and then in the
        // UTF-8 of the mail-merge file.
        QCOMPARE(batchText(FieldType(type), RawKind(kind), raw),
                 textTheLongWay(FieldType(type), raw));
        QCOMPARE(
            batchText(FieldType(type), RawKind(kind), raw, dispatch::BatchText::Encoding::Utf8),
            textTheLongWay(FieldType(type), raw, true));
    }

    void amountsAsTheLocaleWritesThem()
    {
        // Each ten-thousandth from -30,00 to 30,00, so each rounding limit between two cents is
        // met on both sides of zero, together with the amounts that round to nothing.
        for (qint64 units = -300000; units <= 300000; ++units)
            QCOMPARE(amountOf(units), amountTheLongWay(units));
        // The fixed seed gives the same amounts on each run, so a failure can be repeated.
        QRandomGenerator rng(4711);
        for (int i = 0; i < 200000; ++i) {
            // The remainder runs from 0 to 2e15 - 1, and taking 1e15 off gives amounts from -1e15
            // to 1e15 - 1 ten-thousandths, about a hundred thousand million on either side of
            // zero.
            const qint64 units =
                qint64(rng.generate64() % 2000000000000000ULL) - 1000000000000000LL;
            QCOMPARE(amountOf(units), amountTheLongWay(units));
        }
        // Both sides of 1e15 ten-thousandths. The negative one is half a cent short of it, where
        // rounding can carry through the whole number, and the last one is beyond what a double
        // holds exactly.
        for (const qint64 units : {Q_INT64_C(999999999999999), Q_INT64_C(1000000000000000),
                                   Q_INT64_C(-999999999999950), Q_INT64_C(123456789012345678)})
            QCOMPARE(amountOf(units), amountTheLongWay(units));
    }

    // Days on which the clock moves: the local time of such a day goes the long way.
    void datesOnDaysTheClockMoves()
    {
        // The zone must be set before the first date is worked out and stay set through both
        // loops; it goes back when the case ends.
        TimeZone zone("Europe/Berlin");
        // In Berlin the hour from 02:00 is left out on 30 March 2003 and comes twice on 26
        // October. The other two are the day before the one and the day after the other, on which
        // the clock runs evenly.
        for (const QDate day :
             {QDate(2003, 3, 30), QDate(2003, 10, 26), QDate(2003, 3, 29), QDate(2003, 10, 27)}) {
            for (int minute = 0; minute < 24 * 60; minute += 15) {
                // Both numbers are padded to two digits: minute 135 gives 02:15:00. Quarter hours
                // are enough to fall several times into the hour that is missing or doubled.
                const QString at =
                    day.toString(Qt::ISODate) + QStringLiteral(" %1:%2:00")
                                                    .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                                    .arg(minute % 60, 2, 10, QLatin1Char('0'));
                QCOMPARE(batchText(FieldType::DateTime, RawKind::Text, at),
                         textTheLongWay(FieldType::DateTime, at));
            }
        }
    }

    void protocolNameStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("MK") << QStringLiteral("MK-20031224_1.txt");
        // Slash, backslash, NUL, CR and LF each become an underscore, while dots, blanks and
        // umlauts stay. Two dots can stay because the name goes on after them with the date and
        // the number, so it is not the name of the parent folder.
        QTest::newRow("up and out")
            << QStringLiteral("../X") << QStringLiteral(".._X-20031224_1.txt");
        QTest::newRow("backslash")
            << QStringLiteral("..\\X") << QStringLiteral(".._X-20031224_1.txt");
        QTest::newRow("absolute") << QStringLiteral("/tmp/X")
                                  << QStringLiteral("_tmp_X-20031224_1.txt");
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("..-20031224_1.txt");
        QTest::newRow("NUL") << QStringLiteral("A") + QChar(0) + QStringLiteral("B")
                             << QStringLiteral("A_B-20031224_1.txt");
        // Two characters give two underscores here, other than in the protocol's lines, where the
        // pair CR LF becomes a single blank.
        QTest::newRow("line break")
            << QStringLiteral("A\r\nB") << QStringLiteral("A__B-20031224_1.txt");
        QTest::newRow("characters of old tables")
            << QStringLiteral("Ü.1 ") << QStringLiteral("Ü.1 -20031224_1.txt");
    }
    // The user's short code is part of the protocol's name; whatever it holds, the file is
    // made in Protokoll and nowhere else.
    void protocolNameStaysInItsFolder()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        testsupport::TempOffice office;
        const QString made =
            dispatch::ProtocolFile::create(office.path(), code, QDate(2003, 12, 24));
        // The returned path is relative to the office folder and uses a forward slash, so it has
        // to be joined with that folder before the file can be looked up.
        QCOMPARE(made, QStringLiteral("Protokoll/") + name);
        const QFileInfo file(QDir(office.path()).filePath(made));
        QVERIFY(file.isFile());
        QCOMPARE(file.absolutePath(),
                 QDir(office.path(QStringLiteral("Protokoll"))).absolutePath());
        // Hidden files are listed as well, since a name that begins with a dot, such as
        // .._X-20031224_1.txt, counts as hidden on Unix and would be left out otherwise.
        QCOMPARE(
            QDir(office.path(QStringLiteral("Protokoll"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{name});
        // The office is empty before the call, so the folder Protokoll has to be the one entry
        // afterwards; a file made beside it would show up here.
        QCOMPARE(
            QDir(office.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Protokoll")});
    }

    // The rows for the cases below that run on both engines; their own _data functions just call
    // this. As its name ends in _data, Qt Test does not run it as a case.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("SQLite") << QStringLiteral("SQLite");
        if (!PostgresDatabases::serverUri().isEmpty())
            QTest::newRow("PostgreSQL") << QStringLiteral("PostgreSQL");
    }
    // Gives null when the PostgreSQL server does not answer, which the callers check before
    // building a fixture on it. It stands among the slots but takes an argument and returns a
    // value, so Qt Test does not run it as a case.
    std::unique_ptr<TestDatabases> databasesOf(const QString &engine)
    {
        if (engine == u"SQLite")
            return std::make_unique<SqliteDatabases>();
        bool failed = false;
        return PostgresDatabases::fromEnvironment(&failed);
    }

    void secondRunOfABatchIsRefused_data() { engines_data(); }
    // While one workstation runs a batch, the same batch elsewhere is refused at once and says who
    // runs it; another kind of run goes ahead, and once the first is done the batch is free.
    void secondRunOfABatchIsRefused()
    {
        QFETCH(QString, engine);
        const auto databases = databasesOf(engine);
        QVERIFY(databases);
        RunFixture f(databases.get());
        f.add(41, QStringLiteral("Müller"), 1);
        f.add(42, QStringLiteral("Meier"), 2);
        const auto other = f.otherConnection();
        // Both runs live in one process and so share the opener and the queue of answers, while
        // each has its own connection and table like two separate workstations.
        const auto run = f.otherRun(*other, QStringLiteral("XY"));
        QString refusal;
        bool nothingDone = false, inside = false;
        platform::setDocumentOpener([&](const QString &) -> bool {
            // The opener is called for both runs. The first call is the fixture's own document and
            // does the work below; exchange() sets the flag at once, so the call that comes from
            // the run started inside returns here and does not start another.
            if (std::exchange(inside, true))
                return true; // the other workstation's own document
            // Taken before the refused attempt, when the first run already has its protocol and
            // its announcement, so what is compared afterwards is the change and not a total.
            const int protocolsThen = f.protocols();
            const QStringList shownThen = f.answers.texts();
            try {
                run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
            } catch (const platform::Error &e) {
                refusal = e.message();
            }
            // Nothing was selected, written or asked for the refused run.
            nothingDone = f.protocols() == protocolsThen && f.answers.texts() == shownThen;
            // The same type with another marker is another batch.
            f.answers.setNextAnswer(MsgButton::Ok);
            f.answers.setNextAnswer(MsgButton::Yes);
            // Runs to its end inside the first run's document step, taking the two answers just
            // queued, and clears record 42.
            run->RunDispatch(2, QStringLiteral("AZ"), QStringLiteral("Email"));
            // Queued after the inner run has finished. Put in earlier, it would be handed to a
            // question of the inner run, and the first run would be left without its answer.
            f.answers.setNextAnswer(MsgButton::Yes); // this run's question
            return true;
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QVERIFY(nothingDone);
        // The refusal gives the code and the starting time of the run that holds the batch, not
        // those of the workstation that is being refused.
        QCOMPARE(refusal, QStringLiteral(
                              "Der Versand der Fax-Marker für den Typ „AZ“ läuft schon: gestartet "
                              "von MK am 24.12.2003 14:05:09. Er kann erst wieder beginnen, wenn "
                              "dort die Frage nach dem Löschen der Marker beantwortet ist."));
        QCOMPARE(f.marker(41), 0);
        QCOMPARE(f.marker(42), 0);
        // Done: the batch is free for the other workstation.
        f.add(43, QStringLiteral("Neu"), 1);
        platform::setDocumentOpener([](const QString &) { return true; });
        f.answers.setNextAnswer(MsgButton::Ok);
        // No keeps the marker of 43, because the two runs after this one need the record too.
        f.answers.setNextAnswer(MsgButton::No);
        run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        // The last message is the question about the markers, so the announcement is the one
        // before it.
        QCOMPARE(f.answers.texts().value(f.answers.texts().size() - 2),
                 QStringLiteral("1 Angebote werden jetzt in Word verarbeitet!"));
        // A run that stopped on the way (the document did not open) frees its batch too.
        platform::setDocumentOpener([](const QString &) -> bool {
            // An exception ends the run on the spot, other than a false result, which is reported
            // while the run goes on. The clearing question is not reached, so a single answer is
            // queued.
            throw platform::Error(QStringLiteral("kein Programm"));
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        QVERIFY_THROWS_EXCEPTION(
            platform::Error, f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax")));
        platform::setDocumentOpener([](const QString &) { return true; });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        // Would be refused if the failed run still held the batch. The marker at 0 below shows
        // that this run went through to the clearing.
        run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.marker(43), 0);
    }

    // A workstation whose connection drops in the middle of a run frees its batch.
    void lostConnectionFreesTheBatch()
    {
        if (PostgresDatabases::serverUri().isEmpty())
            QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server");
        const auto databases = databasesOf(QStringLiteral("PostgreSQL"));
        QVERIFY(databases);
        RunFixture f(databases.get());
        f.add(41, QStringLiteral("Müller"), 1);
        const auto other = f.otherConnection();
        const auto run = f.otherRun(*other, QStringLiteral("XY"));
        // Asked on the fixture's own connection, so this is the number of the server process that
        // serves the first run. It has to be fetched now, as the connection is ended from the
        // other side later.
        QSqlQuery pid = f.db->run(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(pid.next());
        const qint64 backend = pid.value(0).toLongLong();
        // Releases the result, so that no query is left open on the connection when the run starts
        // to use it.
        pid.finish();
        bool second = false, refused = false, inside = false;
        platform::setDocumentOpener([&](const QString &) -> bool {
            if (std::exchange(inside, true))
                return true;
            try {
                // Refused while the first run's connection is still up. Without this attempt the
                // case would not show that the batch had been held at all.
                run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
            } catch (const platform::Error &) {
                refused = true;
            }
            // Has to come from the other connection. The function signals the server process and
            // does not wait for its end, so the pause after it gives the server time to close the
            // session and release what it held.
            other->run(QStringLiteral("SELECT pg_terminate_backend(?)"), {backend});
            QTest::qWait(200);
            f.answers.setNextAnswer(MsgButton::Ok);
            f.answers.setNextAnswer(MsgButton::No);
            run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
            second = true;
            return true;
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::No);
        // The first run goes on from its document step with a connection that is gone. A database
        // error is accepted here, and so is a run that ends without one; any other exception fails
        // the case.
        try {
            f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        } catch (const platform::db::DatabaseError &) {
            // The clearing question's answer could not be written down: the line is gone.
        }
        QVERIFY(refused);
        QVERIFY(second);
        QCOMPARE(f.marker(41), 1);
    }

    void confirmationLineNotWritten_data() { engines_data(); }
    // The confirmation line cannot be written (the disk is full): the markers stay, and the
    // message names the reason.
    void confirmationLineNotWritten()
    {
        QFETCH(QString, engine);
        // A Linux device on which each write fails for lack of space. Systems without it cannot
        // play this case.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        const auto databases = databasesOf(engine);
        QVERIFY(databases);
        RunFixture f(databases.get());
        f.add(41, QStringLiteral("Müller"), 1);
        // The protocol lies on a device that is full from here on.
        platform::setDocumentOpener([&f](const QString &) -> bool {
            // The written part moves aside and a link with the protocol's name leads to the full
            // device. This takes effect because the run opens the protocol by its name again for
            // the last line; a handle kept open would have followed the renamed file.
            QFile::rename(f.protocol(), f.protocol() + QStringLiteral(".bak"));
            QFile::link(QStringLiteral("/dev/full"), f.protocol());
            return true;
        });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        try {
            f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
            // Reached only if no exception came, which would mean that the run reported success
            // for a line that was not stored.
            QFAIL("the run went through without its confirmation line");
        } catch (const platform::Error &e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("Die Protokolldatei „%1“ kann nicht geschrieben werden: Auf dem "
                               "Datenträger ist kein Platz mehr frei")
                    .arg(QDir::toNativeSeparators(f.protocol())));
        }
        // The line is written before the markers are cleared, so when it fails there is still
        // nothing to undo in the database.
        QCOMPARE(f.marker(41), 1);
        QCOMPARE(f.clears, 0);
        // The batch is free again, and a run on a good disk clears it.
        QFile::remove(f.protocol());
        // Removing the protocol took away the link, not the device. Number 1 is free again, and
        // the run below writes an ordinary file under that name.
        platform::setDocumentOpener([](const QString &) { return true; });
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax"));
        QCOMPARE(f.marker(41), 0);
    }

    void clearingNotStoredTakesTheLineOut_data() { engines_data(); }
    // Storing the clearing fails at its commit: the confirmation line written before goes again
    // and the markers stay.
    void clearingNotStoredTakesTheLineOut()
    {
        QFETCH(QString, engine);
        const auto databases = databasesOf(engine);
        QVERIFY(databases);
        RunFixture f(databases.get());
        f.add(41, QStringLiteral("Müller"), 1);
        // A check that the database makes only when the transaction commits.
        if (engine == u"SQLite") {
            // SQLite leaves references unchecked unless this is switched on, and the setting holds
            // for one connection, so it has to be made on the one the run uses.
            f.db->run(QStringLiteral("PRAGMA foreign_keys = ON"));
            f.db->run(QStringLiteral("CREATE TABLE Eltern (id INTEGER PRIMARY KEY)"));
            // The deferred reference lets the insert succeed and is looked at when the transaction
            // commits.
            f.db->run(QStringLiteral("CREATE TABLE Kinder (eltern INTEGER REFERENCES Eltern (id) "
                                     "DEFERRABLE INITIALLY DEFERRED)"));
            // Eltern stays empty, so the 99 that clearing a marker inserts has no parent. The
            // update itself goes through and the commit is refused, which is the moment this case
            // is about.
            f.db->run(QStringLiteral("CREATE TRIGGER verwaist AFTER UPDATE OF Versandart ON "
                                     "FaxAdresse BEGIN INSERT INTO Kinder VALUES (99); END"));
        } else {
            // PostgreSQL gets the same effect from a trigger function that raises an error. The
            // constraint trigger below is deferred, so the function is called at the commit and
            // not during the update.
            f.db->run(QStringLiteral(
                "CREATE FUNCTION beim_speichern() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                "RAISE EXCEPTION 'beim Speichern abgelehnt'; END$$"));
            f.db->run(
                QStringLiteral("CREATE CONSTRAINT TRIGGER beim_speichern AFTER UPDATE ON "
                               "FaxAdresse DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
                               "FUNCTION beim_speichern()"));
        }
        f.answers.setNextAnswer(MsgButton::Ok);
        f.answers.setNextAnswer(MsgButton::Yes);
        // The database's error reaches the caller unchanged in type, after the run has put the
        // protocol and the markers back.
        QVERIFY_THROWS_EXCEPTION(
            platform::db::DatabaseError,
            f.run->RunDispatch(1, QStringLiteral("AZ"), QStringLiteral("Fax")));
        QCOMPARE(f.marker(41), 1);
        QCOMPARE(f.clears, 0);
        // Header and record line are left and the line about the clearing is gone, so the protocol
        // does not claim a clearing that the database did not keep. It also has no refusal line,
        // since the answer was Yes.
        QCOMPARE(fileBytes(f.protocol()),
                 platform::encodeAnsi(QStringLiteral("Protokoll erstellt von Max Kürz am "
                                                     "24.12.2003 14:05:09 erstellt\r\n41;Müller;"
                                                     "01.12.2003 09:30:00;MK\r\n")));
    }

    void protocolNameTakenMeanwhile()
    {
        testsupport::TempOffice office;
        // A name that exists is skipped, whoever made it.
        office.write(QStringLiteral("Protokoll/MK-20031224_1.txt"), "fremd");
        QCOMPARE(dispatch::ProtocolFile::create(office.path(), QStringLiteral("MK"),
                                                QDate(2003, 12, 24)),
                 QStringLiteral("Protokoll/MK-20031224_2.txt"));
        // The file found under the first number keeps its content; creating a protocol must not
        // open or empty one that is already there.
        QCOMPARE(fileBytes(office.path(QStringLiteral("Protokoll/MK-20031224_1.txt"))),
                 QByteArray("fremd"));
    }
};

// The class is known in this source file alone, so main() gets its object through this function
// and takes ownership of it. The moc output is included below for the same reason: the class has
// Q_OBJECT but no header.
QObject *newDispatchRunTest()
{
    return new DispatchRunTest;
}

#include "tst_dispatchrun.moc"
