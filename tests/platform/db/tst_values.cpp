#include "tst_values.h"

#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/sortkey.h"
#include "platform/db/value.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace platform::db;
using namespace Qt::StringLiterals;

void TestValues::sortKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("case") << QStringLiteral("MeIER") << QStringLiteral("meier");
    QTest::newRow("umlauts") << QStringLiteral("ÄÖÜäöü") << QStringLiteral("aouaou");
    QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("strasse");
    QTest::newRow("capital sharp s") << QStringLiteral("STRAẞE") << QStringLiteral("strasse");
    QTest::newRow("accents") << QStringLiteral("Élodie Façon") << QStringLiteral("elodie facon");
    QTest::newRow("digits and signs") << QStringLiteral("O'Brien-2") << QStringLiteral("o'brien-2");
    QTest::newRow("empty") << QString() << QString();
}

void TestValues::sortKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(germanSortKey(text), key);
}

void TestValues::currencyText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("number");
    QTest::newRow("german comma") << QStringLiteral("12,5") << QStringLiteral("12,50") << 12.5;
    QTest::newRow("group dots") << QStringLiteral("1.234.567,89") << QStringLiteral("1234567,89")
                                << 1234567.89;
    QTest::newRow("pasted dot") << QStringLiteral("12.75") << QStringLiteral("12,75") << 12.75;
    QTest::newRow("cent") << QStringLiteral("0,01") << QStringLiteral("0,01") << 0.01;
    QTest::newRow("negative") << QStringLiteral("-3,1") << QStringLiteral("-3,10") << -3.1;
    QTest::newRow("four places") << QStringLiteral("0,0125") << QStringLiteral("0,0125") << 0.0125;
    QTest::newRow("rounded fifth place")
        << QStringLiteral("1,00005") << QStringLiteral("1,0001") << 1.0001;
    QTest::newRow("whole") << QStringLiteral("100") << QStringLiteral("100,00") << 100.0;
}

void TestValues::currencyText()
{
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(double, number);
    FieldDef def{QStringLiteral("Preis"), FieldType::Currency};
    const QVariant held = value::fromText(def, input);
    QCOMPARE(value::toText(FieldType::Currency, held), shown);
    QCOMPARE(value::toPublic(FieldType::Currency, held).toDouble(), number);
}

void TestValues::wholeNumberText_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
    QTest::newRow("one digit") << qint64(7) << QStringLiteral("7");
    QTest::newRow("ten") << qint64(10) << QStringLiteral("10");
    QTest::newRow("customer number") << qint64(50000) << QStringLiteral("50000");
    QTest::newRow("no group dots") << qint64(1234567) << QStringLiteral("1234567");
    QTest::newRow("negative") << qint64(-42) << QStringLiteral("-42");
    QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                             << QStringLiteral("9223372036854775807");
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                              << QStringLiteral("-9223372036854775808");
}

void TestValues::wholeNumberText()
{
    QFETCH(qint64, number);
    QFETCH(QString, shown);
    QCOMPARE(value::wholeText(number), shown);
    // A whole-number field shows the same, whichever of its types.
    for (FieldType type : {FieldType::SmallInt, FieldType::Integer, FieldType::LargeInt})
        QCOMPARE(value::toText(type, qlonglong(number)), shown);
}

void TestValues::badNumberText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("integer") << int(FieldType::Integer) << QStringLiteral("12a")
                             << QStringLiteral("„12a“ ist kein gültiger Integerwert.");
    QTest::newRow("integer range") << int(FieldType::SmallInt) << QStringLiteral("40000")
                                   << QStringLiteral("„40000“ ist kein gültiger Integerwert.");
    QTest::newRow("float") << int(FieldType::Float) << QStringLiteral("1,2,3")
                           << QStringLiteral("„1,2,3“ ist kein gültiger Gleitkommawert.");
    QTest::newRow("currency") << int(FieldType::Currency) << QStringLiteral("zwölf")
                              << QStringLiteral("„zwölf“ ist kein gültiger Gleitkommawert.");
    QTest::newRow("date") << int(FieldType::DateTime) << QStringLiteral("31.02.2024")
                          << QStringLiteral("„31.02.2024“ ist kein gültiges Datum.");
    QTest::newRow("flag") << int(FieldType::Boolean) << QStringLiteral("vielleicht")
                          << QStringLiteral("„vielleicht“ ist kein gültiger Wahrheitswert.");
}

void TestValues::badNumberText()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, message);
    FieldDef def{QStringLiteral("F"), FieldType(type)};
    try {
        value::fromText(def, text);
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestValues::valueOutOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QString>("message");
    QTest::newRow("small integer") << int(FieldType::SmallInt) << QVariant(qlonglong(100000))
                                   << QStringLiteral("„100000“ ist kein gültiger Integerwert.");
    QTest::newRow("integer") << int(FieldType::Integer) << QVariant(qlonglong(1) << 40)
                             << QStringLiteral("„1099511627776“ ist kein gültiger Integerwert.");
    QTest::newRow("integer from a float")
        << int(FieldType::Integer) << QVariant(1e20)
        << QStringLiteral("„1e+20“ ist kein gültiger Integerwert.");
    QTest::newRow("currency from a float")
        << int(FieldType::Currency) << QVariant(1e20)
        << QStringLiteral("„1e+20“ ist kein gültiger Gleitkommawert.");
    QTest::newRow("currency from a whole number")
        << int(FieldType::Currency) << QVariant(qlonglong(1) << 62)
        << QStringLiteral("„4611686018427387904“ ist kein gültiger Gleitkommawert.");
    QTest::newRow("currency from an unsigned number")
        << int(FieldType::Currency) << QVariant(std::numeric_limits<qulonglong>::max())
        << QStringLiteral("„18446744073709551615“ ist kein gültiger Gleitkommawert.");
}

void TestValues::storedValueOutOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QVariant>("held");
    const int whole = int(FieldType::Integer);
    const int money = int(FieldType::Currency);
    QTest::newRow("whole number from a huge float") << whole << QVariant(1e300) << QVariant();
    QTest::newRow("whole number from huge text") << whole << QVariant(u"-1e300"_s) << QVariant();
    QTest::newRow("whole number from NaN") << whole << QVariant(u"NaN"_s) << QVariant();
    QTest::newRow("whole number from a float") << whole << QVariant(2.5) << QVariant(qint64(3));
    QTest::newRow("amount from a huge whole number")
        << money << QVariant(qlonglong(-9200000000000000000)) << QVariant();
    QTest::newRow("amount from a huge float") << money << QVariant(1e300) << QVariant();
    QTest::newRow("amount from huge text") << money << QVariant(u"1e300"_s) << QVariant();
    QTest::newRow("largest whole amount") << money << QVariant(qlonglong(922337203685477))
                                          << QVariant(qint64(922337203685477) * 10000);
}

// A number in the database that the field cannot hold reads as empty, never as a wrapped value.
void TestValues::storedValueOutOfRange()
{
    QFETCH(int, type);
    QFETCH(QVariant, raw);
    QFETCH(QVariant, held);
    QCOMPARE(value::fromDb(FieldType(type), raw), held);
}

// A number the column cannot hold is refused when written, never stored wrapped or cut.
void TestValues::valueOutOfRange()
{
    QFETCH(int, type);
    QFETCH(QVariant, given);
    QFETCH(QString, message);
    FieldDef def{QStringLiteral("F"), FieldType(type)};
    try {
        value::fromAny(def, given);
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), message);
    }
    // The largest values that fit pass unchanged.
    QCOMPARE(value::fromAny({QStringLiteral("V"), FieldType::SmallInt}, 32767).toLongLong(), 32767);
    QCOMPARE(value::toText(FieldType::Currency,
                           value::fromAny({QStringLiteral("P"), FieldType::Currency}, 1e12)),
             QStringLiteral("1000000000000,00"));
}

void TestValues::storedDateTimeText_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("postgres");
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    };
    QTest::newRow("ordinary") << at(2024, 11, 23, 14, 5, 9, 42) << "2024-11-23 14:05:09.042";
    QTest::newRow("midnight") << at(2001, 1, 1, 0, 0, 0, 0) << "2001-01-01 00:00:00.000";
    QTest::newRow("last moment") << at(9999, 12, 31, 23, 59, 59, 999) << "9999-12-31 23:59:59.999";
    QTest::newRow("first four-digit year")
        << at(1000, 2, 3, 4, 5, 6, 7) << "1000-02-03 04:05:06.007";
    QTest::newRow("three-digit year") << at(999, 2, 3, 4, 5, 6, 7) << "";
    QTest::newRow("five-digit year") << at(12345, 2, 3, 4, 5, 6, 7) << "";
    QTest::newRow("before the year 1") << at(-44, 3, 15, 12, 0, 0, 0) << "";
    QTest::newRow("null") << QDateTime() << "";
}

void TestValues::storedDateTimeText()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, postgres);
    // As Qt writes the form, on either engine; where the row names a text, that one.
    const QString pgText = value::storedDateTimeText(dateTime, Backend::Postgres);
    const QString sqliteText = value::storedDateTimeText(dateTime, Backend::Sqlite);
    QCOMPARE(pgText, dateTime.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
    QCOMPARE(sqliteText, dateTime.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    if (!postgres.isEmpty()) {
        QCOMPARE(pgText, postgres);
        QCOMPARE(sqliteText, QString(postgres).replace(10, 1, u'T'));
    }
    QCOMPARE(value::toDb(FieldType::DateTime, dateTime, Backend::Sqlite).toString(), sqliteText);
}

void TestValues::textIsCutToSize()
{
    FieldDef def{QStringLiteral("Bearbeiter"), FieldType::String, 5};
    QCOMPARE(value::fromText(def, QStringLiteral("ABCDEFGH")).toString(), QStringLiteral("ABCDE"));
    FieldDef memo{QStringLiteral("Bemerkung"), FieldType::Memo};
    QCOMPARE(value::fromText(memo, QString(5000, u'x')).toString().size(), 5000);
}

void TestValues::emptyTextIsNull_data()
{
    QTest::addColumn<int>("type");
    for (FieldType t : {FieldType::String, FieldType::Memo, FieldType::Integer, FieldType::Float,
                        FieldType::Currency, FieldType::Boolean, FieldType::DateTime})
        QTest::newRow(QByteArray::number(int(t)).constData()) << int(t);
}

void TestValues::emptyTextIsNull()
{
    QFETCH(int, type);
    FieldDef def{QStringLiteral("F"), FieldType(type), 10};
    QVERIFY(!value::fromText(def, QString()).isValid());
}

void TestValues::postgresUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("expected"); // key=value
    QTest::newRow("socket folder")
        << QStringLiteral("postgresql://postgres@%2Ftmp%2Fpg/zazevor")
        << QStringList{QStringLiteral("user=postgres"), QStringLiteral("host=/tmp/pg"),
                       QStringLiteral("dbname=zazevor")};
    QTest::newRow("host port options")
        << QStringLiteral("postgresql://buero:5433/angebot?sslmode=require&application_name=kalvor")
        << QStringList{QStringLiteral("host=buero"), QStringLiteral("port=5433"),
                       QStringLiteral("dbname=angebot"), QStringLiteral("sslmode=require"),
                       QStringLiteral("application_name=kalvor")};
    QTest::newRow("ipv6 and two hosts")
        << QStringLiteral("postgres://[::1]:5432,db2/x")
        << QStringList{QStringLiteral("host=::1,db2"), QStringLiteral("port=5432,"),
                       QStringLiteral("dbname=x")};
    QTest::newRow("nothing but the scheme") << QStringLiteral("postgresql://") << QStringList{};
}

void TestValues::postgresUri()
{
    QFETCH(QString, uri);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const auto &[key, value] : parsePostgresUri(uri))
        got.append(key + u'=' + value);
    QCOMPARE(got, expected);
}

void TestValues::postgresUriRefusesPassword_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("user info") << QStringLiteral("postgresql://kalvor:geheim@buero/angebot");
    QTest::newRow("query option") << QStringLiteral("postgresql://buero/angebot?password=geheim");
    QTest::newRow("key=value text")
        << QStringLiteral("host=buero dbname=angebot user=kalvor password=geheim");
    QTest::newRow("key=value text, quoted")
        << QStringLiteral("host=buero password = 'geheim los' dbname=angebot");
    QTest::newRow("key=value text, password first") << QStringLiteral("password=geheim host=buero");
}

void TestValues::postgresUriRefusesPassword()
{
    QFETCH(QString, uri);
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(uri);
    try {
        db.open();
        QFAIL("opened");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Kennwort")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("geheim")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("Angebot")));
    }
}

void TestValues::openMessageNamesAliasDatabaseAndReason()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fehlt.db"));
    Database db(QStringLiteral("VelmaroMDB"));
    db.addParam(QStringLiteral("DATABASE NAME=") + path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db.open();
            QFAIL("opened a missing file");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().contains(QStringLiteral("VelmaroMDB")));
            QVERIFY(e.message().contains(path));
            QVERIFY2(e.message().contains(QStringLiteral("gibt es nicht")),
                     qPrintable(e.message()));
        }
    }
    // A file that is not a database.
    QFile junk(path);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        db.open();
        QFAIL("opened junk");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("kann nicht geöffnet werden")),
                 qPrintable(e.message()));
    }
    QVERIFY(!db.isConnected());
    // Every later open tries again: once the file is a database, it opens.
    QFile::remove(path);
    db.setCreateIfMissing(true);
    db.open();
    QVERIFY(db.isConnected());
    // No database name at all.
    Database none(QStringLiteral("Angebot"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, none.open());
}

QObject *newValuesTest()
{
    return new TestValues;
}
