/*
 * Tests the functions that fill a prospect's record from a salutation choice or from a price list
 * number. The tests that need a database build their own PickFixture, pass its tables to the
 * function under test and then read the prospect's fields and record state. Those functions leave
 * their changes pending in the record, so the state tells whether anything was written. The
 * salutation text and the number formatting are plain functions and are checked by data tables
 * alone.
 */
#include "data/schema.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "prospects/pricepick.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using platform::db::Database;
using platform::db::RecordSet;
using platform::db::Table;
using prospects::Salutation;

namespace {

// One SQLite file with a price list and one stored prospect.
struct PickFixture
{
    // Members are destroyed in reverse order: the tables go before the connection they were given,
    // and the connection before the directory that holds its file. Keep this order when adding
    // members.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> prices;
    std::unique_ptr<Table> adresse;

    PickFixture()
    {
        db = std::make_unique<Database>(QStringLiteral("Angebot"));
        db->setDatabaseName(dir.filePath(QStringLiteral("office.db")));
        db->setCreateIfMissing(true);
        db->open();
        // The file is new and empty, so both tables have to be created before the Table objects
        // below can open them.
        data::schema::createTables(*db, {data::schema::anzpreise(), data::schema::faxAdresse()});
        prices = std::make_unique<Table>(db.get(), QStringLiteral("Anzpreise"));
        prices->open();
        addPrice(11, QStringLiteral("Kleinanzeige"), QStringLiteral("1/8 Seite"), 100.0, 20.0,
                 50.0);
        // The two {} are invalid QVariants, so Folge and Preis2 of number 12 are null.
        // emptyAmountsAreWrittenAsZero depends on that.
        addPrice(12, QStringLiteral("Stellenanzeige"), QStringLiteral("1/4 Seite"), 1234.5, {}, {});
        prices->first();
        adresse = std::make_unique<Table>(db.get(), QStringLiteral("FaxAdresse"));
        adresse->open();
        adresse->append();
        adresse->field(QStringLiteral("Name")).setAsString(QStringLiteral("Schmidt"));
        adresse->field(QStringLiteral("Name2")).setAsString(QStringLiteral("Müller"));
        // A rubric that differs from the fixed "Stellenmarkt" shows in the tests whether a price
        // was taken (replaced) or not (still "Immobilien").
        adresse->field(QStringLiteral("Rubrik")).setAsString(QStringLiteral("Immobilien"));
        // Posting returns the record to Browse, so a later Edit state can come only from the
        // function under test or from the test's own edit().
        adresse->post();
    }

    // The amounts are QVariant so that a caller can pass null, which a double could not express.
    // Both runtimes are the same for each price.
    void addPrice(double nr, const QString &beschreibung, const QString &groesse,
                  const QVariant &preis, const QVariant &folge, const QVariant &preis2)
    {
        prices->append();
        prices->field(QStringLiteral("Nr")).setAsFloat(nr);
        prices->field(QStringLiteral("Beschreibung")).setAsString(beschreibung);
        prices->field(QStringLiteral("Groesse")).setAsString(groesse);
        prices->field(QStringLiteral("Laufzeit")).setAsString(QStringLiteral("1 Monat"));
        prices->field(QStringLiteral("Laufzeit2")).setAsString(QStringLiteral("3 Monate"));
        prices->field(QStringLiteral("Preis")).setValue(preis);
        prices->field(QStringLiteral("Folge")).setValue(folge);
        prices->field(QStringLiteral("Preis2")).setValue(preis2);
        prices->post();
    }

    QString text(const char *name) { return adresse->field(QString::fromLatin1(name)).asString(); }
};

} // namespace

// The class is declared in a .cpp file, so the .moc include at the end is needed for its Q_OBJECT
// code to be built.
class PricePickTest : public QObject
{
    Q_OBJECT

private slots:
    void salutationTable_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Frau") << int(Salutation::Frau) << "Schmidt"
                              << "Müller"
                              << "Sehr geehrte Frau Schmidt,";
        QTest::newRow("Herr") << int(Salutation::Herr) << "Schmidt"
                              << "Müller"
                              << "Sehr geehrter Herr Schmidt,";
        // The two names differ so that a mix-up shows: the "2" entries have to give Müller where
        // the plain ones give Schmidt.
        QTest::newRow("2 Herr uses Name2") << int(Salutation::ZweiHerr) << "Schmidt"
                                           << "Müller"
                                           << "Sehr geehrter Herr Müller,";
        QTest::newRow("2 Frau uses Name2") << int(Salutation::ZweiFrau) << "Schmidt"
                                           << "Müller"
                                           << "Sehr geehrte Frau Müller,";
        QTest::newRow("Firma ignores both") << int(Salutation::Firma) << "Schmidt"
                                            << "Müller"
                                            << "Sehr geehrte Damen und Herren,";
        // An empty name is not treated specially: the blank after "Herr" stays in front of the
        // comma.
        QTest::newRow("empty name") << int(Salutation::Herr) << ""
                                    << ""
                                    << "Sehr geehrter Herr ,";
    }
    void salutationTable()
    {
        QFETCH(int, item);
        QFETCH(QString, name);
        QFETCH(QString, name2);
        QFETCH(QString, expected);
        QCOMPARE(prospects::salutationText(Salutation(item), name, name2), expected);
    }

    // The salutation is composed from the name at the moment of the call and put into the record
    // without posting it.
    void salutationIsBuiltOnceAndPending()
    {
        PickFixture f;
        prospects::applySalutation(*f.adresse, int(Salutation::Frau));
        QCOMPARE(f.adresse->state(), RecordSet::State::Edit);
        QCOMPARE(f.text("Anrede"), QStringLiteral("Sehr geehrte Frau Schmidt,"));
        // A later name change leaves the line as it was built.
        f.adresse->field(QStringLiteral("Name")).setAsString(QStringLiteral("Meier"));
        QCOMPARE(f.text("Anrede"), QStringLiteral("Sehr geehrte Frau Schmidt,"));
        // Cancelling drops the salutation together with the changed name, as neither was posted.
        // The fixture never sets Anrede, so it reads as empty again.
        f.adresse->cancel();
        QCOMPARE(f.text("Anrede"), QString());
    }

    // -1 is the index a combo box reports when nothing is chosen. The text entered beforehand
    // would reveal even an empty salutation being written.
    void noSelectionWritesNothing()
    {
        PickFixture f;
        f.adresse->edit();
        f.adresse->field(QStringLiteral("Anrede")).setAsString(QStringLiteral("Hallo,"));
        prospects::applySalutation(*f.adresse, -1);
        QCOMPARE(f.text("Anrede"), QStringLiteral("Hallo,"));
    }

    // Two targets differ from their source: Folge goes to Folgemonat, and Groesse is joined from
    // two columns, "Kleinanzeige" + "; " + "1/8 Seite".
    void takesTheCopyTable()
    {
        PickFixture f;
        QVERIFY(prospects::takePriceByNumber(QStringLiteral("11"), *f.prices, *f.adresse));
        QCOMPARE(f.adresse->state(), RecordSet::State::Edit);
        QCOMPARE(f.text("Laufzeit"), QStringLiteral("1 Monat"));
        QCOMPARE(f.text("Laufzeit2"), QStringLiteral("3 Monate"));
        QCOMPARE(f.adresse->field(QStringLiteral("Preis")).asFloat(), 100.0);
        QCOMPARE(f.adresse->field(QStringLiteral("Preis2")).asFloat(), 50.0);
        QCOMPARE(f.adresse->field(QStringLiteral("Folgemonat")).asFloat(), 20.0);
        QCOMPARE(f.text("Groesse"), QStringLiteral("Kleinanzeige; 1/8 Seite"));
        // The fixed rubric replaces one chosen before.
        QCOMPARE(f.text("Rubrik"), QStringLiteral("Stellenmarkt"));
        // The price table is left standing on the price that was taken.
        QCOMPARE(f.prices->field(QStringLiteral("Nr")).asFloat(), 11.0);
    }

    void emptyAmountsAreWrittenAsZero()
    {
        PickFixture f;
        QVERIFY(prospects::takePriceByNumber(QStringLiteral("12"), *f.prices, *f.adresse));
        for (const char *name : {"Preis2", "Folgemonat"}) {
            const auto field = f.adresse->field(QString::fromLatin1(name));
            // Checked apart from the value, because reading 0.0 through asFloat does not by itself
            // prove that a zero was written in place of null.
            QVERIFY2(!field.isNull(), name);
            QCOMPARE(field.asFloat(), 0.0);
        }
        QCOMPARE(f.adresse->field(QStringLiteral("Preis")).asFloat(), 1234.5);
    }

    void sizeIsCutToTheFieldsWidth()
    {
        PickFixture f;
        f.addPrice(13, QString(40, u'B'), QString(40, u'G'), 1.0, 1.0, 1.0);
        QVERIFY(prospects::takePriceByNumber(QStringLiteral("13"), *f.prices, *f.adresse));
        // The joined text has 40 + 2 + 40 = 82 characters. Cut to 50 it keeps all the B, the
        // separator and the first 8 G.
        const QString expected =
            (QString(40, u'B') + QStringLiteral("; ") + QString(40, u'G')).left(50);
        QCOMPARE(f.text("Groesse"), expected);
    }

    // A lookup has three outcomes: the price is taken, it is not found and false is returned, or
    // the text is refused with a DatabaseError. An empty or unknown number belongs to the second.
    void numberLookup_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("refused");
        QTest::newRow("known") << "12" << true << false;
        QTest::newRow("unknown") << "99" << false << false;
        QTest::newRow("empty skips the lookup") << "" << false << false;
        QTest::newRow("pasted text") << "1 or 1=1" << false << true;
        QTest::newRow("expression text") << "12; Nr > 0" << false << true;
    }
    void numberLookup()
    {
        QFETCH(QString, number);
        QFETCH(bool, taken);
        QFETCH(bool, refused);
        PickFixture f;
        bool result = false;
        bool threw = false;
        try {
            result = prospects::takePriceByNumber(number, *f.prices, *f.adresse);
        } catch (const platform::db::DatabaseError &e) {
            threw = true;
            // The message has to quote the entered text, so that the user can see what was
            // refused.
            QVERIFY2(e.message().contains(number), qPrintable(e.message()));
        }
        QCOMPARE(result, taken);
        // Compared after the try block, so that a refusal that fails to come is noticed as well as
        // an unexpected one.
        QCOMPARE(threw, refused);
        if (!taken) {
            // Nothing copied, the record not even put into edit.
            QCOMPARE(f.adresse->state(), RecordSet::State::Browse);
            QCOMPARE(f.text("Rubrik"), QStringLiteral("Immobilien"));
        }
    }

    // The text uses a decimal comma, has no ",0" after whole numbers and no thousands separator:
    // 1234.0 gives "1234", not "1.234".
    void priceNumberText_data()
    {
        QTest::addColumn<double>("nr");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("fraction") << 2.5 << "2,5";
        QTest::newRow("no grouping") << 1234.0 << "1234";
    }
    void priceNumberText()
    {
        QFETCH(double, nr);
        QFETCH(QString, text);
        QCOMPARE(prospects::priceNumberText(nr), text);
    }
};

// Gives the runner the object without exposing the class. No pointer is kept here, so the caller
// has to delete it.
QObject *newPricePickTest()
{
    return new PricePickTest;
}

#include "tst_pricepick.moc"
