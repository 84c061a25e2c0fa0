/*
 * Runs record sets against a real database and checks both what they show and what is stored.
 * init() lays down the same twelve rows before each case and opens m_table over them without an
 * order, so they stand by id; cleanup() undoes this, the table before the database object. A case
 * drives m_table and then asks the database itself through storedName() and storedCount(), past
 * the table's own reading. A second Database from newDatabase() plays another workstation on a
 * connection of its own. A function ending in _data fills the columns its namesake fetches, one
 * run per row.
 */
#include "recordsetsuite.h"

#include "platform/core/errors.h"
#include "platform/db/rawrows.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"

#include <QMetaEnum>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace platform::db;
using namespace Qt::StringLiterals;
using State = RecordSet::State;

namespace {

// The fixture's rows: name, customer number. Ids follow this order from 1.
const QList<std::pair<QString, int>> kKunden = {
    {QStringLiteral("Zander"), 100}, {QStringLiteral("Ärmel"), 9},
    {QStringLiteral("adler"), 10},   {QStringLiteral("Becker"), 55},
    {QStringLiteral("Müller"), 20},  {QStringLiteral("Mueller"), 21},
    {QStringLiteral("Strauß"), 30},  {QStringLiteral("Strauss"), 31},
    {QStringLiteral("Übel"), 40},    {QStringLiteral("ulrich"), 41},
    {QStringLiteral("MEYER"), 50},   {QStringLiteral("Öztürk"), 60},
};

// Name order as a German reader expects it; Strauß before Strauss because it was stored first.
const QStringList kNameOrder = {
    QStringLiteral("adler"),  QStringLiteral("Ärmel"),   QStringLiteral("Becker"),
    QStringLiteral("MEYER"),  QStringLiteral("Mueller"), QStringLiteral("Müller"),
    QStringLiteral("Öztürk"), QStringLiteral("Strauß"),  QStringLiteral("Strauss"),
    QStringLiteral("Übel"),   QStringLiteral("ulrich"),  QStringLiteral("Zander"),
};

// Tally of handler calls, raised by the handlers that count() installs or by a case's own. It
// starts at zero, so a case can compare plain numbers: after one explicit post, beforePost and
// afterPost are 1 each.
struct Counters
{
    int afterInsert = 0, beforePost = 0, afterPost = 0, afterEdit = 0;
};

// Installs four handlers that do nothing but count. They hold c by reference, so a case reads the
// current numbers straight from its own struct; c has to outlive any call on the set that can
// still run a handler.
void count(RecordSet &set, Counters &c)
{
    set.setAfterInsert([&c] { ++c.afterInsert; });
    set.setBeforePost([&c] { ++c.beforePost; });
    set.setAfterPost([&c] { ++c.afterPost; });
    set.setAfterEdit([&c] { ++c.afterEdit; });
}

} // namespace

// Gives an independent Database object for the suite's database. m_db is one; a case that needs a
// change from elsewhere makes a second one, whose statements go over another connection and so do
// not pass through m_db or m_table.
std::unique_ptr<Database> RecordSetSuite::newDatabase(const QString &alias)
{
    auto db = std::make_unique<Database>(alias);
    db->setDatabaseName(databaseName());
    // The case about a failing open builds its Database by hand and leaves this out, because there
    // a missing database has to stay an error.
    db->setCreateIfMissing(true);
    return db;
}

// Makes both tables anew on m_db, which init() must have set before. Verweise is dropped but never
// created here, so dropTable() has to accept a table that does not exist.
void RecordSetSuite::createTables()
{
    Database &db = *m_db;
    dropTable(db, QStringLiteral("Verweise")); // a case's own table that refers to Kunden
    dropTable(db, QStringLiteral("Kunden"));
    dropTable(db, QStringLiteral("Gruppen"));
    // One column for each kind of value the cases write. The sizes matter to them: Name holds 20
    // units and Vorname 50, and the cutting cases as well as the comparisons with text.left(20)
    // count on exactly these numbers.
    createTable(db, QStringLiteral("Kunden"),
                {{QStringLiteral("id"), FieldType::AutoInc},
                 {QStringLiteral("KDNr"), FieldType::Integer},
                 {QStringLiteral("Name"), FieldType::String, 20},
                 {QStringLiteral("Vorname"), FieldType::String, 50},
                 {QStringLiteral("Bemerkung"), FieldType::Memo},
                 {QStringLiteral("Preis"), FieldType::Currency},
                 {QStringLiteral("Faktor"), FieldType::Float},
                 {QStringLiteral("aktiv"), FieldType::Boolean},
                 {QStringLiteral("angelegt"), FieldType::DateTime},
                 {QStringLiteral("Versandart"), FieldType::SmallInt},
                 {QStringLiteral("Gruppe"), FieldType::Integer}});
    // Name and KDNr are the orders the cases use again and again. Vorname stays without an index,
    // and missingSortKeysAreFilledOnOpen() orders by it as a field that nothing has prepared.
    createIndex(db, QStringLiteral("Kunden"), QStringLiteral("Name"));
    createIndex(db, QStringLiteral("Kunden"), QStringLiteral("KDNr"));
    createTable(db, QStringLiteral("Gruppen"),
                {{QStringLiteral("id"), FieldType::AutoInc},
                 {QStringLiteral("Gruppe"), FieldType::String, 50}});
}

// The arguments come name first but the columns KDNr first; the bound list follows the columns.
// Because the values are bound and not pasted into the text, umlauts and quotes need no treatment
// by the caller.
void RecordSetSuite::addKunde(const QString &name, int kdnr, int gruppe)
{
    // Written as another program would: without the sort key, which the Table fills in.
    m_db->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name, Gruppe) VALUES (?, ?, ?)"),
              {kdnr, name, gruppe});
}

// Reads the name with a statement of its own, so a value that is merely pending in a table does
// not show up. A missing record gives "<fehlt>", which keeps it apart from a record whose Name is
// null: that one reads as an empty string.
QString RecordSetSuite::storedName(qint64 id)
{
    QSqlQuery q = m_db->run(QStringLiteral("SELECT Name FROM Kunden WHERE id = ?"), {id});
    return q.next() ? q.value(0).toString() : QStringLiteral("<fehlt>");
}

// The condition is pasted behind WHERE as it stands, so the caller writes valid SQL with its own
// quotes, for example "KDNr = 999". It suits fixed texts of the suite; values of a case that may
// contain quotes are compared through the record set or a bound parameter instead.
int RecordSetSuite::storedCount(const QString &where)
{
    QSqlQuery q = m_db->run(QStringLiteral("SELECT count(*) FROM Kunden WHERE ") + where);
    // No real count is negative, so -1 makes a comparison fail if the statement hands over no row.
    return q.next() ? q.value(0).toInt() : -1;
}

// Collects the names row by row through rowText(), which leaves the current record where it is. A
// case can therefore check the whole order and go on with recNo() as before.
QStringList RecordSetSuite::namesInOrder(Table &t)
{
    QStringList names;
    // Looked up once, ahead of the loop; rowText() takes the field by its index.
    const int name = t.fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < t.recordCount(); ++row)
        names.append(t.rowText(row, name));
    return names;
}

// A skip in initTestCase() makes Qt Test pass over the whole suite, not just this function. A skip
// is no failure, so an engine that cannot be tested here does not by itself turn the run red.
void RecordSetSuite::initTestCase()
{
    const QString reason = skipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
}

// Tries the short way to empty tables and says whether it worked. False means that init() has to
// call createTables(); this holds for the first case, for tables a case has altered, and for an
// engine whose tablesFingerprint() is empty, since init() stores that result in m_madeTables.
bool RecordSetSuite::emptyTables()
{
    if (m_madeTables.isEmpty())
        return false;
    // Both the fingerprint and the TRUNCATE can fail on the database. Neither is an error of the
    // case about to start, so a DatabaseError only leads to the slower way.
    try {
        if (tablesFingerprint() != m_madeTables)
            return false;
        // RESTART IDENTITY lets the ids begin at 1 again. Cases name records by id, such as
        // storedName(1) for Zander or "WHERE id = 4" for Becker, and would hit other records if
        // the numbering went on from the case before.
        fixtureDatabase().run(QStringLiteral("TRUNCATE Kunden, Gruppen RESTART IDENTITY"));
        return true;
    } catch (const DatabaseError &) {
        // One way to get here: PostgreSQL refuses to truncate a table that another table still
        // refers to by a foreign key. createTables() then drops that table first.
        return false;
    }
}

// Builds the state each case starts from: a new Database object, empty tables, twelve rows, and
// m_table open on the first of them. The table is opened last because it reads the rows that are
// there at that moment.
void RecordSetSuite::init()
{
    m_db = newDatabase();
    // One connection for the fixture (the table keeps it for the case). On a server the tables
    // of the case before are emptied rather than made anew where no case changed them: each
    // statement that makes a table or an index costs a round trip and the server's work.
    m_db->setKeepConnection(true);
    // The fingerprint is taken right after the tables are made, before any case runs. The next
    // init() compares against it and so notices a column or table that a case added or removed.
    if (!emptyTables()) {
        createTables();
        m_madeTables = tablesFingerprint();
    }
    // The rows in one statement (on a server each statement is a round trip, and every case
    // starts here), in this order, as addKunde() writes each.
    QStringList rows;
    // Flat list of the bound values, three for each "(?, ?, ?)" group in rows. Both lists grow in
    // the same loop step, because the driver matches them by position: twelve groups need 36
    // values.
    QVariantList values;
    for (int i = 0; i < kKunden.size(); ++i) {
        rows.append(QStringLiteral("(?, ?, ?)"));
        // The order is that of the column list, KDNr, Name, Gruppe. Row 0 becomes (100, Zander, 0)
        // and row 4 (20, Müller, 1). Group 0 has no partner in Gruppen, which lookupField() uses
        // for a lookup without a match.
        values << kKunden[i].second << kKunden[i].first << i % 3;
    }
    m_db->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name, Gruppe) VALUES ") +
                  rows.join(QStringLiteral(", ")),
              values);
    m_table = std::make_unique<Table>(m_db.get(), QStringLiteral("Kunden"));
    m_table->open();
    // From here on the open table is what holds the connection. Left switched on, the connection
    // would outlast the table, and cases would no longer meet the usual behaviour, where closing
    // the last data set disconnects.
    m_db->setKeepConnection(false);
}

// The table goes before the database object it was made with, and removeDatabase() comes last,
// when neither is left. A case may have reset one of the two pointers itself; resetting an empty
// unique_ptr does nothing.
void RecordSetSuite::cleanup()
{
    m_table.reset();
    m_db.reset();
    removeDatabase();
}

// Checks the state right after open(): browsing, on row 0, with the rows by id, so that Zander
// stands first although he is last by name. Row numbers count from 0 throughout the suite.
void RecordSetSuite::openShowsFirstRecord()
{
    Table &t = *m_table;
    QVERIFY(t.isOpen());
    QCOMPARE(t.state(), State::Browse);
    QCOMPARE(t.recordCount(), kKunden.size());
    QCOMPARE(t.recNo(), 0);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
    // The sort-key column is the table's business, not a field.
    QVERIFY(!t.hasField(sortKeyColumn(QStringLiteral("Name"))));
    // Asked in lower case for a field created as "Name". Only the lower-cased result is compared,
    // since engines differ in the spelling they hand back for a column.
    QCOMPARE(t.field(QStringLiteral("name")).name().toLower(), QStringLiteral("name"));
    QCOMPARE(t.field(QStringLiteral("Name")).size(), 20);
    QCOMPARE(t.field(QStringLiteral("id")).type(), FieldType::AutoInc);
    QCOMPARE(t.field(QStringLiteral("Preis")).type(), FieldType::Currency);
    QCOMPARE(t.field(QStringLiteral("angelegt")).type(), FieldType::DateTime);
    QCOMPARE(t.field(QStringLiteral("aktiv")).type(), FieldType::Boolean);
    QCOMPARE(t.field(QStringLiteral("Bemerkung")).type(), FieldType::Memo);
    // An unknown name throws instead of giving an empty field, so a misspelt name does not read as
    // null.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.field(QStringLiteral("Unbekannt")));
}

// Pins down when bof() and eof() change. eof() is not a matter of standing on the last row: a step
// that finds no further row sets it, and last() sets it at once.
void RecordSetSuite::navigationFlags()
{
    Table &t = *m_table;
    t.first();
    QVERIFY(t.bof());
    QVERIFY(!t.eof());
    int seen = 0;
    // The usual loop over a record set. The eleventh next() reaches row 11 with eof() still false;
    // the twelfth finds nothing more, sets eof() and leaves the row. So seen is 12 and recNo()
    // stays 11.
    while (!t.eof()) {
        ++seen;
        t.next();
    }
    QCOMPARE(seen, kKunden.size());
    QCOMPARE(t.recNo(), kKunden.size() - 1);
    t.last();
    QVERIFY(t.eof());
    // Going back from the last row clears eof() and really moves, from row 11 to row 10.
    t.prior();
    QVERIFY(!t.eof());
    QCOMPARE(t.recNo(), kKunden.size() - 2);
    // Targets beyond either end are brought to the nearest row instead of being refused: 1000
    // gives row 11, and going back by 1000 from there gives row 0 with bof() set.
    t.moveTo(1000);
    QCOMPARE(t.recNo(), kKunden.size() - 1);
    t.moveBy(-1000);
    QCOMPARE(t.recNo(), 0);
    QVERIFY(t.bof());
}

// Two ways lead to an order and both are compared with the same list: changing it on a table that
// is already open, and giving it before open().
void RecordSetSuite::nameOrderIsGerman()
{
    m_table->setIndexFieldNames(QStringLiteral("Name"));
    // Umlauts count as their base letter and case does not count. Mueller therefore comes before
    // Müller, as "mue" is less than "mul". A plain comparison of code points would put MEYER ahead
    // of adler and Ärmel at the far end.
    QCOMPARE(namesInOrder(*m_table), kNameOrder);
    // A second table opened in that order sees the same.
    Table again(m_db.get(), QStringLiteral("Kunden"));
    again.setIndexFieldNames(QStringLiteral("Name"));
    again.open();
    QCOMPARE(namesInOrder(again), kNameOrder);
}

// Compared as text, 100 would follow directly on 10, and 9 would come last. The expected list has
// 9 first and 100 last.
void RecordSetSuite::numberOrderIsNumeric()
{
    m_table->setIndexFieldNames(QStringLiteral("KDNr"));
    QList<int> numbers;
    const int kdnr = m_table->fieldIndex(QStringLiteral("KDNr"));
    for (int row = 0; row < m_table->recordCount(); ++row)
        numbers.append(m_table->rowValue(row, kdnr).toInt());
    QCOMPARE(numbers, (QList<int>{9, 10, 20, 21, 30, 31, 40, 41, 50, 55, 60, 100}));
}

// The expected lists belong to the values the test function writes: Becker's KDNr becomes null,
// and Versandart becomes -30000 for MEYER and Öztürk, -300 for Zander, adler and Mueller, 32000
// for Müller and stays null for the other six.
void RecordSetSuite::wholeNumberOrderPlacesEmptyFirst_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("atOpen"); // the order given before the open, or changed to after it
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("nearest"); // the first field's value at or after -300
    // Versandart (a small integer) after the changes below; ties go by id (the order of addKunde).
    const QStringList byVersandart = {
        QStringLiteral("Ärmel"),   QStringLiteral("Becker"),  QStringLiteral("Strauß"),
        QStringLiteral("Strauss"), QStringLiteral("Übel"),    QStringLiteral("ulrich"),
        QStringLiteral("MEYER"),   QStringLiteral("Öztürk"),  QStringLiteral("Zander"),
        QStringLiteral("adler"),   QStringLiteral("Mueller"), QStringLiteral("Müller"),
    };
    // Becker leads because his number is taken away; with his 55 he would stand between MEYER and
    // Öztürk.
    const QStringList byKdnr = {
        QStringLiteral("Becker"),  QStringLiteral("Ärmel"),   QStringLiteral("adler"),
        QStringLiteral("Müller"),  QStringLiteral("Mueller"), QStringLiteral("Strauß"),
        QStringLiteral("Strauss"), QStringLiteral("Übel"),    QStringLiteral("ulrich"),
        QStringLiteral("MEYER"),   QStringLiteral("Öztürk"),  QStringLiteral("Zander"),
    };
    // Within equal Versandart the KDNr now decides and no longer the id. The -300 group turns from
    // Zander, adler, Mueller (ids 1, 3, 6) into adler, Mueller, Zander (numbers 10, 21, 100).
    const QStringList byBoth = {
        QStringLiteral("Becker"),  QStringLiteral("Ärmel"),  QStringLiteral("Strauß"),
        QStringLiteral("Strauss"), QStringLiteral("Übel"),   QStringLiteral("ulrich"),
        QStringLiteral("MEYER"),   QStringLiteral("Öztürk"), QStringLiteral("adler"),
        QStringLiteral("Mueller"), QStringLiteral("Zander"), QStringLiteral("Müller"),
    };
    const QString versandart = QStringLiteral("Versandart");
    const QString kdnr = QStringLiteral("KDNr");
    // The search for -300 gives different values by order: Versandart has the value itself, while
    // in KDNr the first number not below it is 9. Empty values stand before both and must not be
    // taken as the nearest.
    QTest::newRow("small integer, at open") << versandart << true << byVersandart << -300;
    QTest::newRow("small integer, changed") << versandart << false << byVersandart << -300;
    QTest::newRow("integer, at open") << kdnr << true << byKdnr << 9;
    QTest::newRow("integer, changed") << kdnr << false << byKdnr << 9;
    QTest::newRow("two fields") << QStringLiteral("Versandart;KDNr") << true << byBoth << -300;
}

// Writes the values past any table, opens a table of its own in the wanted order, and compares
// names and a search. Closing m_table first leaves no open set that has read the old values.
void RecordSetSuite::wholeNumberOrderPlacesEmptyFirst()
{
    QFETCH(QString, order);
    QFETCH(bool, atOpen);
    QFETCH(QStringList, names);
    QFETCH(int, nearest);
    // Empty values first, then the numbers by value, on every engine and however the keys are
    // read; the extremes of a small integer keep their sign.
    m_table->close();
    // Negative numbers of two sizes are used on purpose: compared by their bytes without regard to
    // the sign, -300 and -30000 would land behind the positive ones.
    m_db->run(QStringLiteral("UPDATE Kunden SET Versandart = -300 WHERE Name IN ('Zander', "
                             "'Mueller', 'adler')"));
    m_db->run(QStringLiteral("UPDATE Kunden SET Versandart = 32000 WHERE Name = 'Müller'"));
    m_db->run(QStringLiteral("UPDATE Kunden SET Versandart = -30000 WHERE Name IN ('MEYER', "
                             "'Öztürk')"));
    m_db->run(QStringLiteral("UPDATE Kunden SET KDNr = NULL WHERE Name = 'Becker'"));
    Table t(m_db.get(), QStringLiteral("Kunden"));
    if (atOpen)
        t.setIndexFieldNames(order);
    t.open();
    if (!atOpen) {
        // Leaves the first row before the order changes, so the keys are sorted on a table that is
        // open and already in use, not on a fresh one.
        t.last();
        t.setIndexFieldNames(order);
    }
    QCOMPARE(namesInOrder(t), names);
    // One value for an order of one or two fields. With "Versandart;KDNr" it applies to the first
    // field, and the second is left open.
    t.findNearest(QVariantList{-300});
    // Takes the first name of the list: "Versandart" from "Versandart;KDNr", or the whole text
    // where there is no semicolon.
    QCOMPARE(t.field(order.section(u';', 0, 0)).asInteger(), nearest);
}

// Float and currency are both fractional for the user, so the same values and the same
// expectations run over both fields.
void RecordSetSuite::fractionalNumberOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("float") << QStringLiteral("Faktor");
    QTest::newRow("currency") << QStringLiteral("Preis");
}

void RecordSetSuite::fractionalNumberOrder()
{
    // Empty values come first on every engine, then the numbers by value.
    QFETCH(QString, field);
    Table &t = *m_table;
    // Texts as a German user types them, with a decimal comma. In text order 10 would come between
    // 1,5 and -2,5 or 0,75; by value it is the largest.
    const QStringList values = {QStringLiteral("10"), QStringLiteral("-2,5"),
                                QStringLiteral("0,75"), QStringLiteral("1,5"),
                                QStringLiteral("1,25")};
    // Posts into rows 0 to 4. No order is set yet, so a post does not move its row and moveTo(i)
    // meets a different record each time. The other seven records keep a null.
    for (int i = 0; i < values.size(); ++i) {
        t.moveTo(i);
        t.edit();
        t.field(field).setAsString(values[i]);
        t.post();
    }
    t.setIndexFieldNames(field);
    const int index = t.fieldIndex(field);
    // Nulls are written down as -99, a number below all the test values, so that one plain list
    // can show both where the empty values stand and how the numbers follow.
    QList<double> order;
    for (int row = 0; row < t.recordCount(); ++row)
        order.append(t.rowValue(row, index).isValid() ? t.rowValue(row, index).toDouble() : -99);
    // Seven times -99 for the twelve records less the five filled ones, followed by the five
    // numbers in ascending order.
    QList<double> expected(kKunden.size() - values.size(), -99);
    expected << -2.5 << 0.75 << 1.25 << 1.5 << 10;
    QCOMPARE(order, expected);
    // The search text is read with the comma too. 1,3 lies between 1,25 and 1,5 and finds 1.5; -3
    // is below all numbers and finds -2.5 and not one of the empty rows ahead of it; 11 is past
    // the end and stays on the last, 10.
    t.findNearest(QStringLiteral("1,3"));
    QCOMPARE(t.field(field).asFloat(), 1.5);
    t.findNearest(QStringLiteral("-3"));
    QCOMPARE(t.field(field).asFloat(), -2.5);
    t.findNearest(QStringLiteral("11"));
    QCOMPARE(t.field(field).asFloat(), 10.0);
}

// Each row gives a typed text and the first name in order that is not before it. Texts are
// compared by their sort keys, so "Mü" counts as "mu" and meets Mueller first, while "MÜL" counts
// as "mul" and passes on to Müller.
void RecordSetSuite::nearestSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    QTest::newRow("empty text: first") << QString() << QStringLiteral("adler");
    QTest::newRow("before every name") << QStringLiteral("0") << QStringLiteral("adler");
    QTest::newRow("lower case a") << QStringLiteral("a") << QStringLiteral("adler");
    QTest::newRow("umlaut beside its letter") << QStringLiteral("Ar") << QStringLiteral("Ärmel");
    QTest::newRow("capital umlaut") << QStringLiteral("ÄR") << QStringLiteral("Ärmel");
    QTest::newRow("M and ü") << QStringLiteral("Mü") << QStringLiteral("Mueller");
    QTest::newRow("Mül") << QStringLiteral("MÜL") << QStringLiteral("Müller");
    // MEYER is before "mf" and Mueller after it: a text that no name begins with still lands on
    // the next name in order.
    QTest::newRow("between names") << QStringLiteral("Mf") << QStringLiteral("Mueller");
    QTest::newRow("o finds Ö") << QStringLiteral("o") << QStringLiteral("Öztürk");
    // "strass" is no beginning of a name here; it sorts before "strauss". Strauß and Strauss share
    // that key, so the earlier stored one, Strauß, is the first to be met.
    QTest::newRow("ss finds ß") << QStringLiteral("strass") << QStringLiteral("Strauß");
    QTest::newRow("ß finds ss, first by id")
        << QStringLiteral("Strauß") << QStringLiteral("Strauß");
    QTest::newRow("u finds Ü") << QStringLiteral("u") << QStringLiteral("Übel");
    QTest::newRow("ul") << QStringLiteral("UL") << QStringLiteral("ulrich");
    QTest::newRow("the last name") << QStringLiteral("zander") << QStringLiteral("Zander");
    // With nothing at or after the text the search goes to the last record; it does not stay where
    // it was and does not fail.
    QTest::newRow("past the end: last") << QStringLiteral("Zz") << QStringLiteral("Zander");
    // The tilde sorts behind the letters, so "ü~" lies after Übel and ulrich, and the next name is
    // Zander.
    QTest::newRow("after every letter") << QStringLiteral("ü~") << QStringLiteral("Zander");
}

// Starts from the middle of the order, row 5, so that targets at both ends need a real move, up to
// adler or down to Zander.
void RecordSetSuite::nearestSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(5);
    t.findNearest(text);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), found);
}

// The search takes text even where the order is a number, as a search box hands it over; the text
// is turned into a number before it is compared.
void RecordSetSuite::nearestSearchInNumberOrder()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    // Searches and reads back the number it landed on. Each call starts from where the one before
    // ended, so the results also show that the starting row does not matter.
    const auto kdnrAfter = [&](const QString &text) {
        t.findNearest(text);
        return t.field(QStringLiteral("KDNr")).asInteger();
    };
    // 15 is not there, so the next larger number, 20, is taken. 101 is larger than every number
    // and ends on the last, 100. An empty text goes to the first, 9, just as it does in name
    // order.
    QCOMPARE(kdnrAfter(QStringLiteral("15")), 20);
    QCOMPARE(kdnrAfter(QStringLiteral("100")), 100);
    QCOMPARE(kdnrAfter(QStringLiteral("101")), 100);
    QCOMPARE(kdnrAfter(QString()), 9);
    QCOMPARE(kdnrAfter(QStringLiteral("-5")), 9);
    QCOMPARE(kdnrAfter(QStringLiteral("9")), 9);
    // Numeric, not textual: "5" comes before 9.
    QCOMPARE(kdnrAfter(QStringLiteral("5")), 9);
}

// A text that is not a whole number is refused and not cut down to its leading digits. If "12a"
// were read as 12, the search would land on 20, row 2.
void RecordSetSuite::nearestSearchRefusesNonNumber()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    t.moveTo(4);
    // QFAIL leaves the function by itself, so the handler below sees nothing but the error of the
    // search. The exact message is compared because the user gets to read it.
    try {
        t.findNearest(QStringLiteral("12a"));
        QFAIL("no conversion error");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("„12a“ ist kein gültiger Integerwert."));
    }
    // The conversion fails before anything moves, so the record the user was on stays current.
    QCOMPARE(t.recNo(), 4);
}

// findKey() wants the whole key, unlike findNearest(). 55 is there and found; 56 is not, and the
// call returns false without moving, although a nearest search would have gone on to 60.
void RecordSetSuite::findKey()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    QVERIFY(t.findKey({55}));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    const int row = t.recNo();
    QVERIFY(!t.findKey({56}));
    QCOMPARE(t.recNo(), row);
    t.setIndexFieldNames(QStringLiteral("Name"));
    // The index's comparison: case and umlauts do not count.
    QVERIFY(t.findKey({QStringLiteral("MÜLLER")}));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Müller"));
    // A beginning is not enough: findNearest() would take "Müll" to Müller, findKey() says no.
    QVERIFY(!t.findKey({QStringLiteral("Müll")}));
}

// An order change gives the current record a new row number, not a new record. Becker stands on
// row 3 by id, on row 2 by name and on row 9 by number.
void RecordSetSuite::orderChangeKeepsCurrentRecord()
{
    Table &t = *m_table;
    QVERIFY(t.locate(QStringLiteral("Name"), QStringLiteral("Becker")));
    t.setIndexFieldNames(QStringLiteral("Name"));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    QCOMPARE(t.recNo(), 2);
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    // An empty order goes back to the order by id, where Becker has id 4 and so row 3.
    t.setIndexFieldNames(QString());
    QCOMPARE(t.recNo(), 3);
    // An order by a field that does not exist is refused at once, on the open table, and not when
    // rows are next read.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.setIndexFieldNames(QStringLiteral("Gibtsnicht")));
}

// The same refusal is run for an edit and for an insert, as the two keep their pending values for
// different kinds of record.
void RecordSetSuite::refusedPostLeavesStateAndValues_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("edit") << false;
    QTest::newRow("insert") << true;
}

// A before-post handler refuses a post by throwing. The case checks that nothing reaches the
// database, that the state stays, and that typed values as well as those the handler wrote are
// kept for the next try.
void RecordSetSuite::refusedPostLeavesStateAndValues()
{
    QFETCH(bool, inserting);
    Table &t = *m_table;
    // The handler writes a field before it throws. That write is part of the pending record and
    // survives the refusal, which the later check for "vom Handler" shows.
    t.setBeforePost([&t] {
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("vom Handler"));
        throw platform::Abort();
    });
    int afterPost = 0;
    t.setAfterPost([&] { ++afterPost; });
    if (inserting)
        t.insert();
    else
        t.edit();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
    t.field(QStringLiteral("Preis")).setAsString(QStringLiteral("12,50"));
    QVERIFY_THROWS_EXCEPTION(platform::Abort, t.post());
    // Still the state from before the post. Falling back to browse would lose the input, and
    // turning an insert into an edit would make the next post update a record that does not exist.
    QCOMPARE(t.state(), inserting ? State::Insert : State::Edit);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Neu"));
    QCOMPARE(t.field(QStringLiteral("Preis")).asString(), QStringLiteral("12,50"));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QStringLiteral("vom Handler"));
    QCOMPARE(afterPost, 0);
    // The count stays at twelve in both runs, and id 1 still has its old name, so neither an
    // insert nor an update got through. A pending insert is not counted by recordCount() either.
    QCOMPARE(storedCount(), kKunden.size());
    QCOMPARE(storedCount(QStringLiteral("Name = 'Neu'")), 0);
    QCOMPARE(storedName(1), QStringLiteral("Zander"));
    QCOMPARE(t.recordCount(), kKunden.size());
    // Once the handler lets it pass, the same values are stored.
    t.setBeforePost({});
    // No value is set again in between: what the second post stores is what the first one left
    // behind.
    t.post();
    QCOMPARE(t.state(), State::Browse);
    QCOMPARE(storedCount(QStringLiteral("Name = 'Neu' AND Vorname = 'vom Handler'")), 1);
}

// The calls that have to settle a pending record before they do their own work. autoPost() runs
// each of them once with a changed record; a selection is run again with an unchanged one.
enum class Settle
{
    Next,
    Prior,
    First,
    Last,
    MoveTo,
    Order,
    Nearest,
    FindKey,
    Locate,
    FindFirst,
    Refresh,
    Insert,
    Close
};
// Lets Qt Test carry the enum in a data column: addColumn<Settle>() and QFETCH pass values through
// its meta-type system. It has to follow the full definition of the enum.
Q_DECLARE_METATYPE(Settle)

void RecordSetSuite::autoPost_data()
{
    // modified tells whether the edit really changes a value. A changed record has to be posted,
    // once and with its handlers; an unchanged one has to end in silence.
    QTest::addColumn<Settle>("action");
    QTest::addColumn<bool>("modified");
    QTest::newRow("next") << Settle::Next << true;
    QTest::newRow("prior") << Settle::Prior << true;
    QTest::newRow("first") << Settle::First << true;
    QTest::newRow("last") << Settle::Last << true;
    QTest::newRow("grid row") << Settle::MoveTo << true;
    QTest::newRow("order change") << Settle::Order << true;
    QTest::newRow("nearest search") << Settle::Nearest << true;
    QTest::newRow("find key") << Settle::FindKey << true;
    QTest::newRow("locate") << Settle::Locate << true;
    QTest::newRow("filter search") << Settle::FindFirst << true;
    QTest::newRow("refresh") << Settle::Refresh << true;
    QTest::newRow("insert") << Settle::Insert << true;
    QTest::newRow("close") << Settle::Close << true;
    // An edit without changes only ends: no handler runs, nothing is written.
    QTest::newRow("unchanged, prior") << Settle::Prior << false;
    QTest::newRow("unchanged, order change") << Settle::Order << false;
    QTest::newRow("unchanged, nearest search") << Settle::Nearest << false;
    QTest::newRow("unchanged, find key") << Settle::FindKey << false;
    QTest::newRow("unchanged, locate") << Settle::Locate << false;
    QTest::newRow("unchanged, filter search") << Settle::FindFirst << false;
    QTest::newRow("unchanged, refresh") << Settle::Refresh << false;
    QTest::newRow("unchanged, insert") << Settle::Insert << false;
    QTest::newRow("unchanged, close") << Settle::Close << false;
}

// Edits Ärmel, lets another connection write to the same record, runs one action, and then reads
// both fields from the database. The handler counts tell whether a post took place, the stored
// values what it wrote.
void RecordSetSuite::autoPost()
{
    QFETCH(Settle, action);
    QFETCH(bool, modified);
    Table &t = *m_table;
    Counters c;
    count(t, c);
    t.moveTo(1); // Ärmel, id 2
    t.edit();
    // Meanwhile another workstation writes the record: the field itself where nothing changes
    // here (an edit without changes writes nothing over it), another one where Vorname does.
    auto other = newDatabase();
    other->run(modified ? QStringLiteral("UPDATE Kunden SET Bemerkung = 'fremd' WHERE id = 2")
                        : QStringLiteral("UPDATE Kunden SET Vorname = 'fremd' WHERE id = 2"));
    // Vorname is null in the fixture, so writing the empty text changes nothing and the edit stays
    // unmodified.
    t.field(QStringLiteral("Vorname"))
        .setAsString(modified ? QStringLiteral("geändert") : QString());
    // Needed by findFirst() alone, which looks for Becker with it. It is set for all actions,
    // since a filter does not restrict the rows the others move over.
    t.setFilter({{QStringLiteral("KDNr"), Condition::Equal, 55}});
    switch (action) {
    case Settle::Next:
        t.next();
        break;
    case Settle::Prior:
        t.prior();
        break;
    case Settle::First:
        t.first();
        break;
    case Settle::Last:
        t.last();
        break;
    case Settle::MoveTo:
        t.moveTo(5);
        break;
    case Settle::Order:
        t.setIndexFieldNames(QStringLiteral("Name"));
        break;
    case Settle::Nearest:
        // No order is set, so the search value is an id. The same holds for the key 3 given to
        // findKey().
        t.findNearest(QStringLiteral("3"));
        break;
    case Settle::FindKey:
        t.findKey({3});
        break;
    case Settle::Locate:
        t.locate(QStringLiteral("KDNr"), 55);
        break;
    case Settle::FindFirst:
        t.findFirst();
        break;
    case Settle::Refresh:
        t.refresh();
        break;
    case Settle::Insert:
        t.insert();
        break;
    case Settle::Close:
        t.close();
        break;
    }
    // Exactly one post for a changed record, also for actions that settle and then move or read
    // again. Two would mean that the record was settled twice.
    QCOMPARE(c.beforePost, modified ? 1 : 0);
    QCOMPARE(c.afterPost, modified ? 1 : 0);
    QSqlQuery q = m_db->run(QStringLiteral("SELECT Vorname, Bemerkung FROM Kunden WHERE id = 2"));
    QVERIFY(q.next());
    // In the unchanged run "fremd" has to stand: a post that wrote the old null back would wipe
    // out the other workstation's name. In the changed run the second field shows that the post
    // wrote Vorname and left Bemerkung alone.
    QCOMPARE(q.value(0).toString(),
             modified ? QStringLiteral("geändert") : QStringLiteral("fremd"));
    if (modified)
        QCOMPARE(q.value(1).toString(), QStringLiteral("fremd"));
    // Most actions end in browse. insert() goes on into the state of its own new record after the
    // old one is settled, and close() leaves the set inactive.
    QCOMPARE(t.state(), action == Settle::Insert  ? State::Insert
                        : action == Settle::Close ? State::Inactive
                                                  : State::Browse);
}

// When the post that a move needs is refused, the action does not happen either. Otherwise the
// row, the order or the open table would be gone while the user's input is still pending.
void RecordSetSuite::refusedAutoPostStopsTheMove()
{
    Table &t = *m_table;
    t.setBeforePost([] { throw platform::Abort(); });
    t.moveTo(3);
    t.edit();
    // Emptied, so the pending value is null. After three refused actions it is still null here,
    // while the stored name of id 4 is still Becker.
    t.field(QStringLiteral("Name")).setAsString(QString());
    QVERIFY_THROWS_EXCEPTION(platform::Abort, t.next());
    QCOMPARE(t.recNo(), 3);
    QVERIFY_THROWS_EXCEPTION(platform::Abort, t.setIndexFieldNames(QStringLiteral("Name")));
    // The order asked for must not be noted before the record is settled, or the table would
    // report an order its rows do not have.
    QCOMPARE(t.indexFieldNames(), QString());
    QVERIFY_THROWS_EXCEPTION(platform::Abort, t.close());
    QVERIFY(t.isOpen());
    QCOMPARE(t.state(), State::Edit);
    QVERIFY(t.field(QStringLiteral("Name")).isNull());
    QCOMPARE(storedName(4), QStringLiteral("Becker"));
}

// An edit counts as modified by its values, not by the fact that a field was written. Moving on
// from an unmodified edit runs no post handlers and sends nothing to the database.
void RecordSetSuite::editWithoutChangesPostsNothing()
{
    Table &t = *m_table;
    Counters c;
    count(t, c);
    t.moveTo(0);
    t.edit();
    QCOMPARE(c.afterEdit, 1);
    // Writing the value it already has is no change.
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Zander"));
    QVERIFY(!t.isModified());
    // Meanwhile another workstation changes the record; an unmodified edit must not undo that.
    auto other = newDatabase();
    other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'fremd' WHERE id = 1"));
    // Settles the edit on row 0 and moves on to row 1. Had it posted, beforePost would be 1 and
    // the null read at the start of the edit could have gone over "fremd".
    t.next();
    QCOMPARE(t.state(), State::Browse);
    QCOMPARE(t.recNo(), 1);
    QCOMPARE(c.beforePost, 0);
    QCOMPARE(c.afterPost, 0);
    QSqlQuery q = m_db->run(QStringLiteral("SELECT Vorname FROM Kunden WHERE id = 1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("fremd"));
}

// A post that is asked for runs its handlers even if nothing was changed, in contrast to the post
// a move makes, which is left out in that case.
void RecordSetSuite::explicitPostWithoutChangesRunsHandlers()
{
    Table &t = *m_table;
    Counters c;
    count(t, c);
    t.edit();
    t.post();
    QCOMPARE(c.beforePost, 1);
    QCOMPARE(c.afterPost, 1);
    QCOMPARE(t.state(), State::Browse);
    // Post in browse does nothing.
    t.post();
    QCOMPARE(c.beforePost, 1);
}

// Writes down handler, state and name at each call and compares the whole sequence, so a handler
// that runs too early, too late or on another record shows up as a different line.
void RecordSetSuite::handlersSeeTheirStateAndRecord()
{
    // The window's handlers rely on this: after-edit and after-insert may write the record,
    // after-post reads the stored record, wherever the order put it.
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    QStringList seen;
    // QMetaEnum turns the state into its name, which makes an entry such as "beforePost Edit
    // Zeller". A new record has no name yet, hence the trailing space after "Insert" in the
    // expected list.
    const auto note = [&](const QString &handler) {
        seen.append(handler + u' ' +
                    QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(t.state()))) +
                    u' ' + t.field(QStringLiteral("Name")).asString());
    };
    t.setAfterEdit([&] { note(QStringLiteral("afterEdit")); });
    t.setAfterInsert([&] { note(QStringLiteral("afterInsert")); });
    t.setBeforePost([&] { note(QStringLiteral("beforePost")); });
    t.setAfterPost([&] { note(QStringLiteral("afterPost")); });
    t.first();
    t.edit();
    // Moves the record from the first row to the last, since "zeller" sorts after "zander". The
    // after-post handler has to find Zeller all the same and not the record that took over the
    // first row.
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Zeller"));
    t.post();
    t.insert();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Kaiser"));
    t.post();
    QCOMPARE(seen, (QStringList{QStringLiteral("afterEdit Edit adler"),
                                QStringLiteral("beforePost Edit Zeller"),
                                QStringLiteral("afterPost Browse Zeller"),
                                QStringLiteral("afterInsert Insert "),
                                QStringLiteral("beforePost Insert Kaiser"),
                                QStringLiteral("afterPost Browse Kaiser")}));
    // After the insert the current record is the new one, in its place between Becker and MEYER.
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Kaiser"));
}

// An insert that was never filled in leaves no record behind. Moving on drops it as it drops an
// unmodified edit; no before-post handler gets to see it.
void RecordSetSuite::unmodifiedInsertStoresNothing()
{
    Table &t = *m_table;
    Counters c;
    count(t, c);
    t.moveTo(3);
    t.insert();
    QCOMPARE(c.afterInsert, 1);
    QCOMPARE(t.state(), State::Insert);
    // While the new record is pending, recNo() still names the row from which insert() was called.
    QCOMPARE(t.recNo(), 3);
    QVERIFY(t.field(QStringLiteral("Name")).isNull());
    t.next();
    QCOMPARE(t.state(), State::Browse);
    QCOMPARE(c.beforePost, 0);
    QCOMPARE(storedCount(), kKunden.size());
    QCOMPARE(t.recordCount(), kKunden.size());
    // Cancel drops an insert with values too.
    t.append();
    // This insert is modified, so a move would post it. cancel() drops it without asking the
    // handlers.
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Weg"));
    t.cancel();
    QCOMPARE(storedCount(), kKunden.size());
    QCOMPARE(t.state(), State::Browse);
}

// The after-insert handler stores the new record at once and opens it again for editing, all
// within insert(). The caller then finds itself in the edit state of a stored record instead of in
// an insert.
void RecordSetSuite::afterInsertMayPostAndEditAgain()
{
    Table &t = *m_table;
    Counters c;
    t.setAfterEdit([&c] { ++c.afterEdit; });
    t.setAfterPost([&c] { ++c.afterPost; });
    // Runs while insert() is still at work: post() stores the number and the date, edit() starts
    // anew, and "pending" is left unposted. Hence one after-post and one after-edit call by the
    // time insert() returns.
    t.setAfterInsert([&] {
        ++c.afterInsert;
        t.field(QStringLiteral("KDNr")).setAsInteger(999);
        t.field(QStringLiteral("angelegt"))
            .setAsDateTime(QDateTime(QDate(2026, 12, 30), QTime(8, 15)));
        t.post();
        t.edit();
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("pending"));
    });
    t.insert();
    QCOMPARE(c.afterInsert, 1);
    QCOMPARE(c.afterPost, 1);
    QCOMPARE(c.afterEdit, 1);
    QCOMPARE(t.state(), State::Edit);
    // The stored record exists already, but without the Vorname: the part written after the post
    // is pending only.
    QCOMPARE(storedCount(QStringLiteral("KDNr = 999 AND Vorname IS NULL")), 1);
    QCOMPARE(t.recordCount(), kKunden.size() + 1);
    QCOMPARE(t.field(QStringLiteral("KDNr")).asInteger(), 999);
    // The ids 1 to 12 belong to the fixture. A larger one shows that the value the database gave
    // to the new record was read back.
    QVERIFY(t.field(QStringLiteral("id")).asInteger() > kKunden.size());
    // Undoes the second edit alone. The record stored within insert() is no longer part of what
    // can be cancelled.
    t.cancel();
    // The stored part stays: the record of the immediate post.
    QCOMPARE(t.state(), State::Browse);
    QCOMPARE(t.field(QStringLiteral("KDNr")).asInteger(), 999);
    QVERIFY(t.field(QStringLiteral("Vorname")).isNull());
    QCOMPARE(storedCount(QStringLiteral("KDNr = 999")), 1);
}

// Text beyond a field's size is cut when it is written to the field, not at the post, so the user
// sees at once what will be stored. The 26 letters lose the last six, u to z.
void RecordSetSuite::longTextIsCut()
{
    Table &t = *m_table;
    t.edit();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Abcdefghijklmnopqrstuvwxyz"));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Abcdefghijklmnopqrst"));
    // The limit counts characters, not bytes: 50 times ä takes 100 bytes in UTF-8. setValue() has
    // to cut just as setAsString() does.
    t.field(QStringLiteral("Vorname")).setValue(QString(80, u'ä'));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QString(50, u'ä'));
    t.post();
    QCOMPARE(storedName(1), QStringLiteral("Abcdefghijklmnopqrst"));
    QCOMPARE(storedCount(QStringLiteral("length(Vorname) = 50")), 1);
}

// The limit must not split a surrogate pair, as half a pair is no character and cannot be written
// as UTF-8.
void RecordSetSuite::cutKeepsWholeCharacters_data()
{
    // Name holds 20 UTF-16 units; 😀 takes two of them.
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString a19(19, u'a'), a18(18, u'a');
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // 19 letters and the pair make 21 units. A plain cut at 20 would keep the first half of the
    // pair, so the pair goes as a whole and 19 units stay. With 18 letters the pair ends exactly
    // at 20 and is kept; only the b goes.
    QTest::newRow("pair across the limit") << a19 + smiley + u'b' << a19;
    QTest::newRow("pair up to the limit") << a18 + smiley + u'b' << a18 + smiley;
    // Exactly 20 units long, so nothing is over the limit; the lone first half at the end is
    // dropped all the same.
    QTest::newRow("half a pair at the limit") << a19 + QChar(0xD83D) << a19;
    QTest::newRow("only a pair that does not fit")
        << QString(QStringLiteral("😀").repeated(10)) + u'x'
        << QString(QStringLiteral("😀").repeated(10));
}

// Compares twice: the pending value, which shows the cut on writing, and the stored one, which
// shows that the database took the text unchanged.
void RecordSetSuite::cutKeepsWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    Table &t = *m_table;
    t.edit();
    t.field(QStringLiteral("Name")).setAsString(text);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), stored);
    t.post();
    QCOMPARE(storedName(1), stored);
}

// Follows a null all the way: written in two ways, stored, read again after a new open, and stored
// once more with a new record.
void RecordSetSuite::nullInEveryFieldType()
{
    Table &t = *m_table;
    const QStringList fields = {QStringLiteral("KDNr"),       QStringLiteral("Name"),
                                QStringLiteral("Vorname"),    QStringLiteral("Bemerkung"),
                                QStringLiteral("Preis"),      QStringLiteral("Faktor"),
                                QStringLiteral("aktiv"),      QStringLiteral("angelegt"),
                                QStringLiteral("Versandart"), QStringLiteral("Gruppe")};
    // Filled first, then emptied two ways: clear() and the empty text.
    t.edit();
    t.field(QStringLiteral("Bemerkung")).setAsString(QStringLiteral("Text"));
    t.field(QStringLiteral("Preis")).setAsString(QStringLiteral("1,5"));
    t.field(QStringLiteral("Faktor")).setAsFloat(2.5);
    t.field(QStringLiteral("aktiv")).setAsBoolean(true);
    t.field(QStringLiteral("angelegt")).setAsDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
    t.field(QStringLiteral("Versandart")).setAsInteger(2);
    t.post();
    t.edit();
    // Fields at odd places are emptied by clear(), the others by the empty text: KDNr by text,
    // Name by clear(), Vorname by text and so on. Either way has to leave a true NULL, not an
    // empty string or a zero.
    for (int i = 0; i < fields.size(); ++i) {
        if (i % 2)
            t.field(fields[i]).clear();
        else
            t.field(fields[i]).setAsString(QString());
    }
    t.post();
    QCOMPARE(storedCount(QStringLiteral("id = 1 AND KDNr IS NULL AND Name IS NULL AND Vorname IS "
                                        "NULL AND Bemerkung IS NULL AND Preis IS NULL AND Faktor "
                                        "IS NULL AND aktiv IS NULL AND angelegt IS NULL AND "
                                        "Versandart IS NULL AND Gruppe IS NULL")),
             1);
    // After closing and opening, the values come from the database and no longer from the edit
    // that wrote them.
    t.close();
    t.open();
    QVERIFY(t.locate(QStringLiteral("id"), 1));
    // Each getter has an answer for null: empty text, 0, 0.0, false, and an invalid date or value.
    // isNull() is therefore the way to tell a null number from a stored zero.
    for (const QString &name : fields) {
        Field f = t.field(name);
        QVERIFY2(f.isNull(), qPrintable(name));
        QCOMPARE(f.asString(), QString());
        QCOMPARE(f.asInteger(), 0);
        QCOMPARE(f.asFloat(), 0.0);
        QCOMPARE(f.asBoolean(), false);
        QVERIFY(!f.asDateTime().isValid());
        QVERIFY(!f.value().isValid());
    }
    // A null stored with a new record, too.
    t.append();
    for (const QString &name : fields)
        t.field(name).clear();
    // An explicit post stores the record though it holds nothing but nulls, unlike a move away
    // from an untouched insert. With id 1 that makes two records without a KDNr.
    t.post();
    QVERIFY(t.field(QStringLiteral("Name")).isNull());
    QCOMPARE(storedCount(QStringLiteral("KDNr IS NULL")), 2);
}

// Writes one value of each type, reads it back after a new open, and compares value and text. The
// samples sit at awkward places: a leap day with milliseconds, a memo of over 3000 characters with
// a line break, and 0.1, which has no exact binary form.
void RecordSetSuite::valuesRoundTrip()
{
    Table &t = *m_table;
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 12, 345));
    const QString memo = QString(3000, u'x') + QStringLiteral("\r\nZeile 2 mit Ümlaut");
    t.edit();
    t.field(QStringLiteral("KDNr")).setAsString(QStringLiteral("123456"));
    t.field(QStringLiteral("Preis")).setAsString(QStringLiteral("1.234,56"));
    t.field(QStringLiteral("Faktor")).setAsFloat(0.1);
    t.field(QStringLiteral("aktiv")).setAsBoolean(true);
    t.field(QStringLiteral("angelegt")).setAsDateTime(when);
    t.field(QStringLiteral("Versandart")).setAsInteger(3);
    t.field(QStringLiteral("Bemerkung")).setAsString(memo);
    t.post();
    t.close();
    t.open();
    QVERIFY(t.locate(QStringLiteral("id"), 1));
    QCOMPARE(t.field(QStringLiteral("KDNr")).asInteger(), 123456);
    // The dot for thousands is understood on input but not shown on output: "1.234,56" comes back
    // as "1234,56".
    QCOMPARE(t.field(QStringLiteral("Preis")).asString(), QStringLiteral("1234,56"));
    QCOMPARE(t.field(QStringLiteral("Preis")).asFloat(), 1234.56);
    QCOMPARE(t.field(QStringLiteral("Faktor")).asFloat(), 0.1);
    QCOMPARE(t.field(QStringLiteral("Faktor")).asString(), QStringLiteral("0,1"));
    QCOMPARE(t.field(QStringLiteral("aktiv")).asBoolean(), true);
    QCOMPARE(t.field(QStringLiteral("angelegt")).asDateTime(), when);
    // The text form ends at the seconds, while the comparison of the value above includes the 345
    // milliseconds.
    QCOMPARE(t.field(QStringLiteral("angelegt")).asString(), QStringLiteral("29.02.2024 13:45:12"));
    QCOMPARE(t.field(QStringLiteral("Versandart")).asInteger(), 3);
    QCOMPARE(t.field(QStringLiteral("Bemerkung")).asString(), memo);
    // Cents stay exact through sums of many small amounts.
    t.edit();
    // The sum is 0.30000000000000004 as a double. A currency field keeps fixed decimals, so the
    // text is 0,30.
    t.field(QStringLiteral("Preis")).setAsFloat(0.1 + 0.2);
    t.post();
    QCOMPARE(t.field(QStringLiteral("Preis")).asString(), QStringLiteral("0,30"));
    Query q(m_db.get(), QStringLiteral("SELECT Preis, KDNr FROM Kunden WHERE id = :id"));
    q.setParam(QStringLiteral("id"), 1);
    q.open();
    // Only the first three characters are compared, which allows for "0,3" as well as "0,30" from
    // the query.
    QCOMPARE(q.field(QStringLiteral("Preis")).asString().left(3), QStringLiteral("0,3"));
    QCOMPARE(q.field(QStringLiteral("KDNr")).asInteger(), 123456);
}

// Texts that mean something in SQL. Handed over as bound values they are nothing but text; pasted
// into a statement they would end the string, act as a wildcard or be taken for a placeholder.
void RecordSetSuite::hostileTextsStoredVerbatim_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << QStringLiteral("O'Brien");
    QTest::newRow("double quotes") << QStringLiteral("\"Zitat\" und \\ Strich");
    QTest::newRow("semicolon and drop") << QStringLiteral("x; DROP TABLE Kunden; --");
    QTest::newRow("closing quote and delete") << QStringLiteral("a'); DELETE FROM Kunden; --");
    QTest::newRow("wildcards") << QStringLiteral("100% _sicher_");
    QTest::newRow("sql words") << QStringLiteral("SELECT * FROM Gruppen WHERE 1=1");
    QTest::newRow("placeholders") << QStringLiteral(":name ? $1");
}

// Sends each text through every way by which a value reaches the database here: insert, locate,
// nearest search, filter and query parameter. Vorname has room for the whole text, while Name
// keeps its first 20 units.
void RecordSetSuite::hostileTextsStoredVerbatim()
{
    QFETCH(QString, text);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.append();
    t.field(QStringLiteral("Name")).setAsString(text);
    t.field(QStringLiteral("Vorname")).setAsString(text);
    t.post();
    // Thirteen records: the new one was added, and no statement within the text has removed the
    // table or its rows.
    QCOMPARE(storedCount(), kKunden.size() + 1);
    t.refresh();
    t.first();
    QVERIFY(t.locate(QStringLiteral("Vorname"), text));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), text);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), text.left(20));
    t.first();
    // The search text is cut like the stored name. For a text over 20 units the whole of it would
    // sort behind the stored name, and the search would go on to the next record.
    t.findNearest(text.left(20));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), text);
    t.first();
    // Two conditions at once, an exact one and an ordering one, both with the odd text as their
    // value. As one record alone meets them, findNext() has to come back empty-handed.
    t.setFilter({{QStringLiteral("Vorname"), Condition::Equal, text},
                 {QStringLiteral("Name"), Condition::GreaterEqual, text.left(20)}});
    QVERIFY(t.findFirst());
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), text);
    QVERIFY(!t.findNext());
    Query q(m_db.get(), QStringLiteral("SELECT Vorname FROM Kunden WHERE Vorname = :v"));
    // The parameter name is given with its colon here and without it in other cases; both forms
    // have to reach :v.
    q.setParam(QStringLiteral(":v"), text);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("Vorname")).asString(), text);
}

// A new record goes to its place in the order at the post, no matter where insert() was called.
// From the last row Kaiser gets to row 3, behind Becker and before MEYER.
void RecordSetSuite::insertedRecordTakesItsPlaceInTheOrder()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.last();
    t.insert();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Kaiser"));
    t.post();
    QCOMPARE(t.recNo(), 3);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Kaiser"));
    QStringList expected = kNameOrder;
    expected.insert(3, QStringLiteral("Kaiser"));
    QCOMPARE(namesInOrder(t), expected);
    // A second table reads the order from the database and not from m_table's rows, so the key
    // stored with the new record has to be right as well.
    Table fresh(m_db.get(), QStringLiteral("Kunden"));
    fresh.setIndexFieldNames(QStringLiteral("Name"));
    fresh.open();
    QCOMPARE(namesInOrder(fresh), expected);
}

// Changing the field of the order moves the record at the post: "aal" is before "adler", so Zander
// goes from the last row to row 0 and stays the current record.
void RecordSetSuite::editedKeyMovesRecord()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.last();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
    t.edit();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Aal"));
    t.post();
    QCOMPARE(t.recNo(), 0);
    QCOMPARE(namesInOrder(t).first(), QStringLiteral("Aal"));
    QCOMPARE(namesInOrder(t).last(), QStringLiteral("ulrich"));
    // With Zander renamed no name is at or after "z", so the search ends on the last record, which
    // is now ulrich.
    t.findNearest(QStringLiteral("z"));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("ulrich"));
}

// After a delete the record that moves up into the row becomes current; behind the last row there
// is none, so the one before it does. Ärmel's row 1 passes to Becker, and after Zander ulrich is
// left.
void RecordSetSuite::deleteMakesNextCurrent()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(1);
    t.deleteRecord();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    QCOMPARE(t.recordCount(), kKunden.size() - 1);
    QCOMPARE(storedCount(), kKunden.size() - 1);
    t.last();
    t.deleteRecord();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("ulrich"));
    // Deleting in the insert state only drops the new record.
    t.insert();
    // Nothing is stored yet, so the count stays at twelve less the two real deletes.
    t.deleteRecord();
    QCOMPARE(storedCount(), kKunden.size() - 2);
    // Ends because each delete takes one record from the set. On the empty set bof() and eof()
    // hold together, recNo() is -1 and a field reads as null.
    while (!t.isEmpty())
        t.deleteRecord();
    QVERIFY(t.bof() && t.eof());
    QCOMPARE(t.recNo(), -1);
    QVERIFY(t.field(QStringLiteral("Name")).isNull());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.deleteRecord());
    // Edit on an empty table inserts.
    t.edit();
    QCOMPARE(t.state(), State::Insert);
}

// Three refusals in a row: no writing without edit(), none to the id the database assigns, and
// none of a text that is no number. After the last one the field still has its old value, 100.
void RecordSetSuite::writingInBrowseIsRefused()
{
    Table &t = *m_table;
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             t.field(QStringLiteral("Name")).setAsString(QStringLiteral("x")));
    t.edit();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.field(QStringLiteral("id")).setAsInteger(77));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             t.field(QStringLiteral("KDNr")).setAsString(QStringLiteral("zwölf")));
    QCOMPARE(t.field(QStringLiteral("KDNr")).asInteger(), 100);
}

// 100000 does not fit into a small integer, whose largest value is 32767. Checking at the field
// keeps the engines alike, since SQLite itself would store the larger number without complaint.
void RecordSetSuite::numberTooLargeIsRefusedOnWriting()
{
    // Refused where it is written, on every engine alike; what the record held stays.
    Table &t = *m_table;
    t.edit();
    t.field(QStringLiteral("Versandart")).setAsInteger(2);
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             t.field(QStringLiteral("Versandart")).setAsInteger(100000));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.field(QStringLiteral("Preis")).setAsFloat(1e20));
    QCOMPARE(t.field(QStringLiteral("Versandart")).asInteger(), 2);
    QVERIFY(t.field(QStringLiteral("Preis")).isNull());
    // The refused values leave no trace in the pending record: the post goes through with the 2
    // from before and with Preis still null.
    t.post();
    QCOMPARE(storedCount(QStringLiteral("id = 1 AND Versandart = 2 AND Preis IS NULL")), 1);
}

// edit() reads the record again and does not start from what open() once fetched. Here Vorname was
// changed after the open and before the edit, so the edit has to show the new text.
void RecordSetSuite::editReadsWhatIsStoredNow()
{
    Table &t = *m_table;
    auto other = newDatabase();
    other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'neuer Stand' WHERE id = 1"));
    t.first();
    t.edit();
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QStringLiteral("neuer Stand"));
    // While this edit is open another workstation changes a different field; the post stores
    // only what was changed here and keeps the other change.
    other->run(QStringLiteral("UPDATE Kunden SET Bemerkung = 'von nebenan' WHERE id = 1"));
    t.field(QStringLiteral("KDNr")).setAsInteger(101);
    t.post();
    QCOMPARE(storedCount(QStringLiteral("id = 1 AND KDNr = 101 AND Bemerkung = 'von nebenan' "
                                        "AND Vorname = 'neuer Stand'")),
             1);
    // The post also brings in what changed elsewhere in the meantime, although this field was
    // never touched here.
    QCOMPARE(t.field(QStringLiteral("Bemerkung")).asString(), QStringLiteral("von nebenan"));
}

// Each row names something that happens between the post and the next edit. Only for "nothing" do
// the values read back by the insert still hold; in the others the record was changed or removed
// after it.
void RecordSetSuite::editAfterOwnInsertReadsWhatIsStored_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("expected"); // empty: the record is gone
    QTest::newRow("nothing") << QString() << QStringLiteral("neu");
    QTest::newRow("own update") << QStringLiteral("own") << QStringLiteral("von hier");
    QTest::newRow("savepoint rolled back") << QStringLiteral("savepoint") << QString();
    QTest::newRow("committed, changed elsewhere")
        << QStringLiteral("elsewhere") << QStringLiteral("von nebenan");
}

// An edit right after this table's own insert in the same transaction may start from what the
// insert read back, but only while nothing else can have changed the record.
void RecordSetSuite::editAfterOwnInsertReadsWhatIsStored()
{
    QFETCH(QString, between);
    QFETCH(QString, expected);
    Table &t = *m_table;
    // Held in an optional so that the case can end the transaction early. A Transaction that is
    // destroyed without commit() rolls back.
    std::optional<Transaction> tx(std::in_place, *m_db);
    std::optional<Transaction> inner;
    if (between == u"savepoint")
        inner.emplace(*m_db);
    t.append();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neumann"));
    t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("neu"));
    t.post();
    const qint64 id = t.field(QStringLiteral("id")).asInteger();
    auto other = newDatabase();
    if (between == u"own") {
        // Runs on the same connection but past the table, so the table learns nothing of it from
        // its own calls.
        m_db->run(QStringLiteral("UPDATE Kunden SET Vorname = 'von hier' WHERE id = ?"), {id});
    } else if (between == u"savepoint") {
        inner.reset(); // rolled back: the record is gone again
    } else if (between == u"elsewhere") {
        // Another connection cannot see the record before the commit, so its UPDATE would find no
        // row if it ran earlier.
        tx->commit();
        tx.reset();
        other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'von nebenan' WHERE id = ?"), {id});
    }
    if (expected.isEmpty()) {
        // The record vanished with the savepoint. edit() has to notice this by reading and must
        // not open an edit on values that are stored nowhere.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, t.edit());
        QCOMPARE(t.state(), State::Browse);
        return;
    }
    t.edit();
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), expected);
    // The post's check against changes elsewhere starts from the same values.
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neumeier"));
    t.post();
    // In the "elsewhere" run the transaction has already ended, and the post was stored on its
    // own.
    if (tx)
        tx->commit();
    QCOMPARE(storedCount(QStringLiteral("Name = 'Neumeier' AND Vorname = '%1'").arg(expected)), 1);
}

// A post on a record that is gone has to fail. An UPDATE for a missing id changes no row and is no
// error to the database, so the table must look at whether a row was hit.
void RecordSetSuite::updateOfRecordDeletedElsewhere()
{
    Table &t = *m_table;
    t.first();
    t.edit();
    auto other = newDatabase();
    other->run(QStringLiteral("DELETE FROM Kunden WHERE id = 1"));
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Geister"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.post());
    QCOMPARE(t.state(), State::Edit);
    QCOMPARE(storedCount(QStringLiteral("Name = 'Geister'")), 0);
    // The failed post keeps the edit open; cancel() gives it up, and refresh() then takes the
    // missing record out of the rows, leaving eleven.
    t.cancel();
    t.refresh();
    QCOMPARE(t.recordCount(), kKunden.size() - 1);
}

// A post is refused when a field written here has been changed elsewhere since the edit began. It
// goes through when both wrote the same value or when they wrote different fields.
void RecordSetSuite::sameFieldChangedElsewhere_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("here");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same field, other value") << "Name"
                                             << "Anton"
                                             << "Berta" << true;
    QTest::newRow("same field, not in the order") << "Vorname"
                                                  << "Anton"
                                                  << "Berta" << true;
    QTest::newRow("same field emptied") << "Vorname" << QString() << "Berta" << true;
    QTest::newRow("the same change twice") << "Name"
                                           << "Anton"
                                           << "Anton" << false;
    QTest::newRow("another field") << "Bemerkung"
                                   << "Anton"
                                   << "Berta" << false;
}

// Plays two workstations on Becker: B, the open table, begins its edit first; A then opens, edits
// and posts; last B posts what it typed from its older view.
void RecordSetSuite::sameFieldChangedElsewhere()
{
    QFETCH(QString, field);
    QFETCH(QString, elsewhere);
    QFETCH(QString, here);
    QFETCH(bool, refused);
    // Gives Vorname a value to begin with, so that emptying it on workstation A is a real change.
    // B reads it at its edit().
    m_db->run(QStringLiteral("UPDATE Kunden SET Vorname = 'vorher' WHERE id = 4"));
    Table &t = *m_table;
    t.moveTo(3); // Becker, id 4
    t.edit();
    // Workstation A stores its change while B (this table) still edits what it read before.
    auto other = newDatabase();
    Table a(other.get(), QStringLiteral("Kunden"));
    a.open();
    QVERIFY(a.locate(QStringLiteral("KDNr"), 55));
    a.edit();
    // In the run for Bemerkung, A changes the Name instead, so the two workstations write
    // different fields of the same record.
    if (field == u"Bemerkung")
        a.field(QStringLiteral("Name")).setAsString(elsewhere);
    else
        a.field(field).setAsString(elsewhere);
    a.post();
    const QString changedThere = field == u"Bemerkung" ? QStringLiteral("Name") : field;
    t.field(field).setAsString(here);
    // Both changes must survive: the field typed here, and the one from A, which B shows after its
    // post without an extra refresh.
    if (!refused) {
        t.post();
        QCOMPARE(t.state(), State::Browse);
        QCOMPARE(t.field(field).asString(), here);
        QCOMPARE(t.field(changedThere).asString(), elsewhere);
        return;
    }
    try {
        t.post();
        QFAIL("the post was not refused");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Arbeitsplatz "
                                "geändert."));
    }
    // Nothing of it stored; the edit stays with the values typed here.
    QCOMPARE(t.state(), State::Edit);
    QCOMPARE(t.field(field).asString(), here);
    QSqlQuery q = m_db->run(QStringLiteral("SELECT %1 FROM Kunden WHERE id = 4").arg(field));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), elsewhere);
    // Ends the SELECT, which has handed over one row and is still active, before the table goes on
    // to write on the same connection.
    q.finish();
    // Moving on settles the record and is refused the same way.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.next());
    QCOMPARE(t.state(), State::Edit);
    // Dropping the edit shows the record as A stored it and not as B first read it. The next edit
    // starts from there, so the same text is now accepted.
    t.cancel();
    QCOMPARE(t.state(), State::Browse);
    QCOMPARE(t.field(field).asString(), elsewhere);
    // Read again, the change goes through.
    t.edit();
    t.field(field).setAsString(here);
    t.post();
    QCOMPARE(storedCount(QStringLiteral("id = 4 AND %1 = '%2'").arg(field, here)), 1);
}

// Covers the two moments at which a table can learn that its own new record was deleted elsewhere.
// In neither may the record stay in the rows or be added a second time.
void RecordSetSuite::ownInsertDeletedElsewhere_data()
{
    QTest::addColumn<bool>("seenFirst");
    // The table's own insert and the delete by another workstation come in one reading of the
    // change log, or the insert's entry was read before the delete came.
    QTest::newRow("in one reading") << false;
    QTest::newRow("insert seen first") << true;
}

// Number 66666 stands at the end of the order by KDNr, so it is easy to see whether the record is
// still there: last() would stop on it.
void RecordSetSuite::ownInsertDeletedElsewhere()
{
    QFETCH(bool, seenFirst);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    t.append();
    t.field(QStringLiteral("KDNr")).setAsInteger(66666);
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Eigener"));
    t.post();
    QCOMPARE(t.recordCount(), kKunden.size() + 1);
    if (seenFirst) {
        // The move makes the table take in the changes known so far, its own insert among them,
        // before the delete happens.
        t.first();
        QCOMPARE(t.recordCount(), kKunden.size() + 1);
    }
    auto other = newDatabase();
    other->run(QStringLiteral("DELETE FROM Kunden WHERE KDNr = 66666"));
    // PostgreSQL's notice of the delete follows its commit by a moment.
    const auto caughtUp = [&] {
        t.first();
        return t.recordCount() == kKunden.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(caughtUp(), 5000);
    QCOMPARE(t.recordCount(), kKunden.size());
    QVERIFY(!t.locate(QStringLiteral("KDNr"), 66666));
    t.last();
    QVERIFY(t.field(QStringLiteral("KDNr")).asInteger() != 66666);
}

// Changes from another connection have to show in searches, key lookups and moves without a call
// to refresh(). The steps build on one another, so the expected counts and neighbours depend on
// all that went before.
void RecordSetSuite::recordsStoredElsewhereAreFound()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.first();
    auto other = newDatabase();
    // PostgreSQL tells of another connection's commit by a message that follows it by a moment;
    // a user elsewhere is never that quick.
    const auto arrived = [this] {
        if (m_db->backend() == Backend::Postgres)
            QTest::qWait(50);
    };
    other->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (77777, 'Zettelmann')"));
    arrived();
    other->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (77778, 'Aaron')"));
    arrived();
    // Typed letters: at once, without a refresh.
    t.findNearest(QStringLiteral("Zet"));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zettelmann"));
    // Twelve records and the two new ones. The search for Zettelmann took in Aaron as well, though
    // he was not asked for.
    QCOMPARE(t.recordCount(), kKunden.size() + 2);
    t.first();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Aaron"));
    // By number, and by its key in number order.
    t.first();
    QVERIFY(t.locate(QStringLiteral("KDNr"), 77777));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zettelmann"));
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    other->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (88888, 'Neumann')"));
    arrived();
    // The key is stored elsewhere after the table was put in number order, so it was not among the
    // keys read with that order.
    QVERIFY(t.findKey({88888}));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Neumann"));
    // Moves reach it too: the last by number.
    other->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (99999, 'Letzter')"));
    arrived();
    t.first();
    t.last();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Letzter"));
    // A record deleted elsewhere is skipped, never shown.
    other->run(QStringLiteral("DELETE FROM Kunden WHERE KDNr IN (88888, 77777)"));
    arrived();
    // By number the rows before 99999 are 77777, 77778 and 88888. Two of them are now deleted, so
    // one step back skips 88888 and stops on Aaron with 77778.
    t.prior();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Aaron"));
    // Twelve at the start, four added elsewhere, two deleted again.
    QCOMPARE(t.recordCount(), kKunden.size() + 2);
    QStringList names;
    for (int row = 0; row < t.recordCount(); ++row)
        names.append(t.rowText(row, t.field(QStringLiteral("Name")).index()));
    QVERIFY(!names.contains(QStringLiteral("Neumann")));
    QVERIFY(!names.contains(QStringLiteral("Zettelmann")));
    QVERIFY(!t.locate(QStringLiteral("KDNr"), 77777));
    t.setIndexFieldNames(QStringLiteral("Name"));
    // With Zettelmann gone no name follows "Zet", so the search ends on the last name in order,
    // Zander.
    t.findNearest(QStringLiteral("Zet"));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
    // Another record set of this same connection sees this one's insert as well.
    Table second(m_db.get(), QStringLiteral("Kunden"));
    second.open();
    t.append();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Zwilling"));
    t.post();
    QVERIFY(second.locate(QStringLiteral("Name"), QStringLiteral("Zwilling")));
}

// The other workstation's record is stored while this table is in the middle of a step of its own,
// once with each part settled by itself and once with the whole step in one transaction.
void RecordSetSuite::recordsStoredElsewhereDuringAStepShowAfterIt_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("between the parts of the step") << false;
    QTest::newRow("inside the transaction of the step") << true;
}

// The new record must come through the step undisturbed, and the foreign one must show afterwards.
// Neither may be lost or appear twice.
void RecordSetSuite::recordsStoredElsewhereDuringAStepShowAfterIt()
{
    QFETCH(bool, inTransaction);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.first();
    auto other = newDatabase();
    // A new record stored and edited again in one step, while another workstation stores one of
    // its own.
    t.setAfterInsert([&] {
        std::optional<Transaction> tx;
        if (inTransaction)
            tx.emplace(*m_db);
        // Comes ahead of this table's own post on purpose. SQLite lets one connection write at a
        // time, so after a first write in this transaction the other insert would meet a lock.
        other->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (77777, 'Aaron')"));
        t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neuling"));
        t.post();
        t.edit();
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Nina"));
        if (tx)
            tx->commit();
    });
    {
        // Holds the signals back until the end of the block, so the insert, its post and the new
        // edit in the handler are one step for those who listen.
        RecordSet::HeldSignals held(t);
        t.append();
    }
    // The handler refers to local variables of this function and would run again with any later
    // insert, so it is taken off once the step is done.
    t.setAfterInsert({});
    QCOMPARE(t.state(), State::Edit);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Neuling"));
    t.post();
    QCOMPARE(storedName(t.field(QStringLiteral("id")).asInteger()), QStringLiteral("Neuling"));
    // PostgreSQL tells of the other commit by a message that follows it by a moment.
    const auto firstName = [&] {
        t.first();
        return t.field(QStringLiteral("Name")).asString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(firstName(), QStringLiteral("Aaron"), 5000);
    QCOMPARE(t.recordCount(), kKunden.size() + 2);
    // The table adds its own new record at the post and can meet it again when it reads the
    // changes; it has to be there once.
    QCOMPARE(namesInOrder(t).count(QStringLiteral("Neuling")), 1);
    QVERIFY(t.locate(QStringLiteral("Name"), QStringLiteral("Neuling")));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QStringLiteral("Nina"));
}

// locate() compares the value itself: "müller" does not find Müller, although findKey() would
// treat the two as equal. A search without success leaves the current record where it was.
void RecordSetSuite::locateFindsExactValue()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    QVERIFY(t.locate(QStringLiteral("Name"), QStringLiteral("Müller")));
    QCOMPARE(t.recNo(), 5);
    QVERIFY(!t.locate(QStringLiteral("Name"), QStringLiteral("müller")));
    QCOMPARE(t.recNo(), 5);
    // Text given for a number field is converted before the comparison.
    QVERIFY(t.locate(QStringLiteral("KDNr"), QStringLiteral("55")));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    // The first in the current order among equal values.
    m_db->run(QStringLiteral("UPDATE Kunden SET Vorname = 'gleich' WHERE id IN (1, 4)"));
    QVERIFY(t.locate(QStringLiteral("Vorname"), QStringLiteral("gleich")));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    QVERIFY(t.locate(QStringLiteral("Vorname"), QStringLiteral("gleich")));
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
}

// A filter here is a set of conditions for findFirst(), findNext(), findPrior() and findLast(). It
// hides no rows: recordCount() stays at twelve while it is set.
void RecordSetSuite::filterFindsWithoutRestrictingRows()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    // Gruppe is index % 3: group 1 holds Ärmel, Müller, Strauss, MEYER.
    t.setFilter({{QStringLiteral("Gruppe"), Condition::Equal, 1}});
    QVERIFY(t.findFirst());
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Ärmel"));
    QCOMPARE(t.recordCount(), kKunden.size());
    // In name order group 1 stands on rows 1, 3, 5 and 8. From Ärmel the next is MEYER, the last
    // is Strauss, and the one before that is Müller.
    QVERIFY(t.findNext());
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("MEYER"));
    QVERIFY(t.findLast());
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Strauss"));
    QVERIFY(!t.findNext());
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Strauss"));
    QVERIFY(t.findPrior());
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Müller"));
    // Several conditions; texts compare in name order.
    t.setFilter({{QStringLiteral("Name"), Condition::GreaterEqual, QStringLiteral("s")},
                 {QStringLiteral("KDNr"), Condition::Less, 35}});
    QVERIFY(t.findFirst());
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Strauß"));
    t.setFilter({{QStringLiteral("KDNr"), Condition::Equal, 4711}});
    t.moveTo(2);
    // No record has this number. The search says so and stays on row 2.
    QVERIFY(!t.findFirst());
    QCOMPARE(t.recNo(), 2);
    // The value is left empty, as IsNull needs none. No record has a Vorname, so the first row
    // already matches.
    t.setFilter({{QStringLiteral("Vorname"), Condition::IsNull, {}}});
    QVERIFY(t.findFirst());
    QCOMPARE(t.recNo(), 0);
}

// setFilter() takes the conditions without complaint; they are checked when a search uses them.
// The errors are therefore expected from findFirst().
void RecordSetSuite::filterErrors()
{
    Table &t = *m_table;
    t.setFilter({{QStringLiteral("Nr"), Condition::Equal, 1}});
    try {
        t.findFirst();
        QFAIL("unknown field accepted");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Feld „Nr“ nicht gefunden."));
    }
    // The field exists but the value cannot become a number. This has to be an error and not a
    // search that quietly finds nothing.
    t.setFilter({{QStringLiteral("KDNr"), Condition::Equal, QStringLiteral("abc")}});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.findFirst());
    // Ordering comparisons on a text need its name-order key.
    t.setFilter({{QStringLiteral("Vorname"), Condition::Less, QStringLiteral("x")}});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.findFirst());
}

// A grid paints rows by rowText() and rowValue() while the user stays on one record. Reading must
// neither move that record nor send currentChanged.
void RecordSetSuite::rowValueDoesNotMove()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(4);
    QSignalSpy moved(&t, &RecordSet::currentChanged);
    const int name = t.fieldIndex(QStringLiteral("Name"));
    // Goes from the last row to the first, so a reading that only works forwards would not pass.
    for (int row = t.recordCount() - 1; row >= 0; --row)
        QCOMPARE(t.rowText(row, name), kNameOrder[row]);
    // A row beyond the end gives an invalid value and no exception.
    QCOMPARE(t.rowValue(99, name), QVariant());
    QCOMPARE(t.recNo(), 4);
    QCOMPARE(moved.count(), 0);
    // The row being edited shows its pending values.
    t.edit();
    t.field(name).setAsString(QStringLiteral("Entwurf"));
    // Row 4 is both painted by its number and current. Its text comes from the open edit and not
    // from the stored record, which still says Mueller.
    QCOMPARE(t.rowText(4, name), QStringLiteral("Entwurf"));
}

// The spies are made after the table was opened, so their counts start with the first action below
// and contain nothing of the open itself.
void RecordSetSuite::signalsFollowTheRecord()
{
    Table &t = *m_table;
    QSignalSpy current(&t, &RecordSet::currentChanged);
    QSignalSpy field(&t, &RecordSet::fieldChanged);
    QSignalSpy state(&t, &RecordSet::stateChanged);
    QSignalSpy reset(&t, &RecordSet::dataReset);
    QSignalSpy row(&t, &RecordSet::rowChanged);
    t.next();
    QCOMPARE(current.count(), 1);
    t.edit();
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.last().at(0).value<State>(), State::Edit);
    t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Eva"));
    QCOMPARE(field.count(), 1);
    // The signal carries the field's name. It is compared in lower case, as the engines may spell
    // a column differently.
    QCOMPARE(field.last().at(0).toString().toLower(), QStringLiteral("vorname"));
    t.post();
    QCOMPARE(state.last().at(0).value<State>(), State::Browse);
    // The post tells of one changed row, row 1. No order is set, so the record has not moved and
    // the others need no new reading.
    QCOMPARE(row.count(), 1);
    QCOMPARE(row.last().at(0).toInt(), 1);
    t.setIndexFieldNames(QStringLiteral("Name"));
    // An order change can put every row somewhere else, so it is told as a reset of the data
    // instead of row by row.
    QCOMPARE(reset.count(), 1);
    t.close();
    QCOMPARE(state.last().at(0).value<State>(), State::Inactive);
}

// Covers a step that adds a record and one that only writes fields, because they end in different
// signals; the nested row adds a second holder inside the first.
void RecordSetSuite::heldSignalsComeOnceAtTheEnd_data()
{
    QTest::addColumn<bool>("newRecord"); // else two fields of the current one are written
    QTest::addColumn<bool>("nested");
    QTest::newRow("new record stored and edited") << true << false;
    QTest::newRow("fields written") << false << false;
    QTest::newRow("nested steps") << true << true;
}

// While a HeldSignals object is active, no signal goes out. At the end of the outermost one the
// listeners get a summary: the final state and each changed thing once.
void RecordSetSuite::heldSignalsComeOnceAtTheEnd()
{
    QFETCH(bool, newRecord);
    QFETCH(bool, nested);
    Table &t = *m_table;
    t.next();
    if (!newRecord)
        t.edit();
    QSignalSpy current(&t, &RecordSet::currentChanged);
    QSignalSpy field(&t, &RecordSet::fieldChanged);
    QSignalSpy state(&t, &RecordSet::stateChanged);
    QSignalSpy reset(&t, &RecordSet::dataReset);
    QSignalSpy row(&t, &RecordSet::rowChanged);
    // Sums all five spies, so a single number shows whether anything at all got out.
    const auto heard = [&] {
        return current.count() + field.count() + state.count() + reset.count() + row.count();
    };
    {
        RecordSet::HeldSignals held(t);
        std::optional<RecordSet::HeldSignals> inner;
        if (nested)
            inner.emplace(t);
        if (newRecord) {
            t.append();
            t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Zander"));
            t.post();
            t.edit();
        }
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Eva"));
        t.field(QStringLiteral("Bemerkung")).setAsString(QStringLiteral("neu"));
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Eva Maria"));
        if (inner) {
            // Releasing the inner holder must not open the gate for the outer one, which is still
            // at work.
            inner->release();
            QCOMPARE(heard(), 0); // the outer step still holds them
        }
        QCOMPARE(heard(), 0);
        // Released by hand while still in scope. The counts below are taken after the block, so
        // they would also show signals sent a second time by the destructor.
        held.release();
    }
    if (newRecord) {
        // The step went through insert, browse and edit, but one state signal with the last of
        // them is enough. The field changes are not told one by one, since the reset and the new
        // current record already call for a full reading.
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.last().at(0).value<State>(), State::Edit);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(current.count(), 1);
        QCOMPARE(field.count(), 0);
        QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
    } else {
        QCOMPARE(state.count() + reset.count() + current.count() + row.count(), 0);
        // Three writes but two fields. Vorname was written twice and is told once, at the place of
        // its first write and so before Bemerkung.
        QCOMPARE(field.count(), 2);
        QCOMPARE(field.at(0).at(0).toString().toLower(), QStringLiteral("vorname"));
        QCOMPARE(field.at(1).at(0).toString().toLower(), QStringLiteral("bemerkung"));
    }
    // Afterwards every change is heard at once again.
    t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Eva"));
    // One more signal on top of the 0 or 2 from the held step.
    QCOMPARE(field.count(), newRecord ? 1 : 3);
    t.cancel();
}

// Until refresh() the count stays as it was, since asking for it takes in nothing new. refresh()
// then reads the rows again and finds the same record once more by its identity, not by its row.
void RecordSetSuite::refreshSeesOtherWorkstations()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(2); // Becker
    auto other = newDatabase();
    other->run(QStringLiteral("INSERT INTO Kunden (KDNr, Name) VALUES (1, 'Abel')"));
    other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'Hans' WHERE Name = 'Becker'"));
    QCOMPARE(t.recordCount(), kKunden.size());
    t.refresh();
    QCOMPARE(t.recordCount(), kKunden.size() + 1);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QStringLiteral("Hans"));
    // Abel sorts ahead of adler and pushes each row down by one, so Becker goes from row 2 to row
    // 3.
    QCOMPARE(t.recNo(), 3);
    QCOMPARE(namesInOrder(t).first(), QStringLiteral("Abel"));
}

// The names to refresh are compared without regard to case: "name" in lower case has to be
// recognised as the field of the order "Name".
void RecordSetSuite::refreshValuesKeepsTheOrder_data()
{
    QTest::addColumn<QString>("changed");
    QTest::addColumn<bool>("inOrder");
    QTest::newRow("field outside the order") << QStringLiteral("Vorname") << false;
    QTest::newRow("field of the order") << QStringLiteral("name") << true;
}

// refreshValues() drops the values read so far and is told which fields have changed. With that it
// can spare the reading of the whole order when the order cannot be affected.
void RecordSetSuite::refreshValuesKeepsTheOrder()
{
    QFETCH(QString, changed);
    QFETCH(bool, inOrder);
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(2); // Becker
    const int vorname = t.field(QStringLiteral("Vorname")).index();
    // A row besides the current one read before the change.
    QCOMPARE(t.rowText(5, vorname), QString());
    auto other = newDatabase();
    // A name changed elsewhere moves its record in the order once the order is read again.
    other->run(QStringLiteral("UPDATE Kunden SET Name = 'Aaa' WHERE Name = 'Zander'"));
    // Without a condition, so each record gets the text. The check of row 5 then holds no matter
    // which record stands there after the order was read again.
    other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'Hans'"));
    QSignalSpy reset(&t, &RecordSet::dataReset);
    QSignalSpy current(&t, &RecordSet::currentChanged);
    t.refreshValues({changed});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(current.count(), 1);
    // The order is read again only when a changed field is part of it.
    QCOMPARE(t.recordCount(), kKunden.size());
    QCOMPARE(t.recNo(), inOrder ? 3 : 2);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Becker"));
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QStringLiteral("Hans"));
    QCOMPARE(t.rowText(5, vorname), QStringLiteral("Hans"));
}

// forEachRow() gives each row of a result to a function as raw values, without building a record
// set, and returns how many rows there were. The sum of the nulls shows that every Vorname was
// seen as null and not as empty text.
void RecordSetSuite::forEachRowHandsOverEveryRow()
{
    QStringList names;
    int nulls = 0;
    bool ids = true;
    const auto read = [&](const platform::db::RawRow &row) {
        // text() hands over UTF-8 bytes, which have to be decoded; Öztürk in the list shows that
        // they were.
        names.append(QString::fromUtf8(row.text(1).toByteArray()));
        nulls += row.kind(2) == platform::db::RawKind::Null;
        ids = ids && row.integer(0) > 0 && row.kind(0) != platform::db::RawKind::Null;
    };
    const qint64 count = platform::db::forEachRow(
        *m_db, QStringLiteral("SELECT id, Name, Vorname FROM Kunden WHERE KDNr >= ? ORDER BY id"),
        {0}, read);
    QCOMPARE(count, qint64(kKunden.size()));
    QCOMPARE(names.size(), kKunden.size());
    QCOMPARE(names.first(), kKunden.first().first);
    QVERIFY(names.contains(QStringLiteral("Öztürk")));
    QCOMPARE(nulls, kKunden.size());
    QVERIFY(ids);
    // A stop on the way and a refused text leave the connection as it was.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, platform::db::forEachRow(*m_db, QStringLiteral("SELECT id FROM Kunden"),
                                                     {}, [](const platform::db::RawRow &) {
                                                         // The exception of the row function has to pass
                                                         // through forEachRow() to the caller with its type
                                                         // intact. The query after it would fail if the
                                                         // broken-off statement still blocked the connection.
                                                         throw std::runtime_error("genug");
                                                     }));
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        platform::db::forEachRow(*m_db, QStringLiteral("SELECT nichts FROM Kunden"), {}, read));
    QSqlQuery rows = m_db->run(QStringLiteral("SELECT count(*) FROM Kunden"));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toInt(), kKunden.size());
}

// Looks at kind and text in turn and twice over, because SQLite may convert a value within its row
// when it is read in another form. The kind reported must be the one from before any such
// conversion.
void RecordSetSuite::forEachRowKeepsEachValuesKind()
{
    // Reading a value as text does not change what kind it is, nor its number; on SQLite the
    // engine's own kinds, on PostgreSQL texts.
    const bool sqlite = m_db->backend() == platform::db::Backend::Sqlite;
    using platform::db::RawKind;
    const QVector<RawKind> kinds = {sqlite ? RawKind::Integer : RawKind::Text,
                                    sqlite ? RawKind::Float : RawKind::Text, RawKind::Text,
                                    RawKind::Null, RawKind::Text};
    const QList<QByteArray> texts = {"-42", "2.5", "Bäcker", "", "0815"};
    // QCOMPARE in the row function leaves that function only, and it checks nothing if it is never
    // called. The count after the loop shows that exactly one row came through.
    int rows = 0;
    platform::db::forEachRow(
        *m_db,
        QStringLiteral("SELECT -42, 2.5, ?, NULL, '0815' FROM Kunden WHERE id = "
                       "(SELECT min(id) FROM Kunden)"),
        {QStringLiteral("Bäcker")}, [&](const platform::db::RawRow &row) {
            ++rows;
            for (int c = 0; c < kinds.size(); ++c) {
                QCOMPARE(row.kind(c), kinds[c]);
                QCOMPARE(row.text(c).toByteArray(), texts[c]);
                QCOMPARE(row.text(c).toByteArray(), texts[c]);
                QCOMPARE(row.kind(c), kinds[c]);
            }
            QCOMPARE(row.integer(0), qint64(-42));
            // The text "0815" gives the number 815, while its text form above keeps the leading
            // zero.
            QCOMPARE(row.integer(4), qint64(815));
            QCOMPARE(row.raw(2).toString(), QStringLiteral("Bäcker"));
            QVERIFY(row.raw(3).isNull());
            if (sqlite) {
                // SQLite hands its integers over as 64-bit numbers and not as text; on PostgreSQL
                // these columns arrive as text, so the check does not apply there.
                QCOMPARE(row.raw(0).typeId(), int(QMetaType::LongLong));
                QCOMPARE(row.raw(1).toDouble(), 2.5);
            }
        });
    QCOMPARE(rows, 1);
}

// A lookup field shows a text from another record set in place of a key. Reading goes from Gruppe
// through id to the group's name; writing a name goes the other way and sets Gruppe.
void RecordSetSuite::lookupField()
{
    m_db->run(QStringLiteral("INSERT INTO Gruppen (id, Gruppe) VALUES (1, 'Stammkunden'), "
                             "(2, 'Eine Gruppe mit sehr langem Namen')"));
    // The lookup keeps a pointer to this query, so it is declared before the table that uses it
    // and is destroyed after it.
    Query gruppen(m_db.get(), QStringLiteral("select * from Gruppen"));
    gruppen.open();
    Table t(m_db.get(), QStringLiteral("Kunden"));
    FieldDef lookup;
    // Both record sets have a field called Gruppe: in Kunden it is the number of the group, in
    // Gruppen its name. keyField means the first and lookupResultField the second.
    lookup.name = QStringLiteral("GruppenName");
    lookup.size = 20;
    lookup.keyField = QStringLiteral("Gruppe");
    lookup.lookupSource = &gruppen;
    lookup.lookupKeyField = QStringLiteral("id");
    lookup.lookupResultField = QStringLiteral("Gruppe");
    t.addLookupField(lookup);
    t.open();
    // The Field object is kept over the moves below and shows the value of whichever record is
    // current at the time it is read.
    Field name = t.field(QStringLiteral("GruppenName"));
    QCOMPARE(name.type(), FieldType::Lookup);
    // Zander: group 0, which has no row.
    QCOMPARE(name.asString(), QString());
    t.next();
    QCOMPARE(name.asString(), QStringLiteral("Stammkunden"));
    t.next();
    // The full name of group 2 is longer than the lookup's size of 20 and is cut behind "sehr".
    QCOMPARE(name.asString(), QStringLiteral("Eine Gruppe mit sehr"));
    QCOMPARE(name.asString().size(), 20);
    QCOMPARE(t.rowText(1, name.index()), QStringLiteral("Stammkunden"));
    QSignalSpy changed(&t, &RecordSet::fieldChanged);
    t.edit();
    // Looks up the key for the text and writes 1 to Gruppe. Both fields change by that one call,
    // so listeners hear of both.
    name.setAsString(QStringLiteral("Stammkunden"));
    QCOMPARE(t.field(QStringLiteral("Gruppe")).asInteger(), 1);
    QVERIFY(changed.count() >= 2); // Gruppe and GruppenName
    // A text that no group has cannot be turned into a key, so it is refused; clear() is the way
    // to no group at all.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, name.setAsString(QStringLiteral("Gibt es nicht")));
    name.clear();
    QVERIFY(t.field(QStringLiteral("Gruppe")).isNull());
    QCOMPARE(name.asString(), QString());
    t.cancel();
    // A query keeps its lookup field when it reads its rows again.
    Query kunden(m_db.get(), QStringLiteral("select id, Gruppe from Kunden order by id"));
    kunden.addLookupField(lookup);
    kunden.open();
    kunden.next();
    QCOMPARE(kunden.field(QStringLiteral("GruppenName")).asString(), QStringLiteral("Stammkunden"));
    kunden.refresh();
    // id, Gruppe and the lookup. Reading again must neither lose the added field nor add it a
    // second time.
    QCOMPARE(kunden.fieldCount(), 3);
    QCOMPARE(kunden.field(QStringLiteral("GruppenName")).asString(), QStringLiteral("Stammkunden"));
}

// Sort keys live in a column next to the text, here Name_sortkey, and a row written by another
// program arrives without one.
void RecordSetSuite::missingSortKeysAreFilledOnOpen()
{
    // The fixture's rows were written without keys; opening filled them.
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey IS NULL")), 0);
    // Müller alone has the key "muller". Mueller keeps its e as "mueller", so the umlaut is
    // reduced to its base letter and not spelt out.
    QCOMPARE(storedCount(QStringLiteral("Name_sortkey = 'muller'")), 1);
    // A table without a key column gets one on the first ordering by that field.
    Table t(m_db.get(), QStringLiteral("Kunden"));
    // Vorname comes first in this order and has had no key until now. Null names get a key too, so
    // a null in the key column can stand for "not filled yet".
    t.setIndexFieldNames(QStringLiteral("Vorname;Name"));
    t.open();
    QCOMPARE(namesInOrder(t), kNameOrder); // all Vorname are null: the name decides
    QCOMPARE(storedCount(QStringLiteral("Vorname_sortkey IS NULL")), 0);
}

// One Query object is opened several times: with a new value for the same text, then with a new
// text. Values must be set anew after setSql().
void RecordSetSuite::queryWithParameters()
{
    Query q(m_db.get(), QStringLiteral("select KDNr, Name from Kunden where Name = :name"));
    q.setParam(QStringLiteral("name"), QStringLiteral("Müller"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 20);
    q.close();
    q.setParam(QStringLiteral("name"), QStringLiteral("Strauss"));
    // Opening again runs the statement with the value set since, so Strauss with 31 is read and
    // not the earlier result.
    q.open();
    QCOMPARE(q.field(QStringLiteral("KDNr")).asInteger(), 31);
    // Replacing the text closes the query and forgets the values.
    q.setSql(QStringLiteral("select count(*) as anzahl from Kunden where KDNr >= :k"));
    QVERIFY(!q.isOpen());
    // From 50 on there are 50, 55, 60 and 100, so the count is 4.
    q.setParam(QStringLiteral("k"), 50);
    q.open();
    QCOMPARE(q.field(QStringLiteral("anzahl")).asInteger(), 4);
    QVERIFY(q.locate(QStringLiteral("anzahl"), 4));
}

// execSql() is for statements without a result set and returns the number of rows they changed,
// here the four records with a number from 50 on.
void RecordSetSuite::queryStatement()
{
    Query q(m_db.get(), QStringLiteral("update Kunden set Versandart = :v where KDNr >= :k"));
    q.setParam(QStringLiteral("v"), 2);
    q.setParam(QStringLiteral("k"), 50);
    QCOMPARE(q.execSql(), 4);
    QCOMPARE(storedCount(QStringLiteral("Versandart = 2")), 4);
    Query bad(m_db.get(), QStringLiteral("update Gibtsnicht set x = 1"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, bad.execSql());
}

// A query's rows have no record to write back to, so each of the three writing calls throws and
// leaves the state at browse.
void RecordSetSuite::queryIsReadOnly()
{
    Query q(m_db.get(), QStringLiteral("select * from Kunden"));
    q.open();
    QCOMPARE(q.recordCount(), kKunden.size());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.edit());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.insert());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.deleteRecord());
    QCOMPARE(q.state(), State::Browse);
}

// Reads one record through a table and through three queries and compares the texts field by
// field. It is filled first, since equal nulls would prove little about types.
void RecordSetSuite::queryReadsFieldsAsTheTableDoes()
{
    Table &t = *m_table;
    t.edit();
    t.field(QStringLiteral("Preis")).setAsString(QStringLiteral("12,5"));
    t.field(QStringLiteral("Faktor")).setAsFloat(2.5);
    t.field(QStringLiteral("aktiv")).setAsBoolean(true);
    t.field(QStringLiteral("angelegt")).setAsDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
    t.field(QStringLiteral("Versandart")).setAsInteger(2);
    t.post();
    // Columns as stored, and under other names; the types come from the columns, not the values.
    for (const QString &sql :
         {QStringLiteral("select * from Kunden where id = :id"),
          QStringLiteral("select Preis, Faktor, aktiv, angelegt, Versandart, Name, KDNr, Bemerkung "
                         "from Kunden where id = :id"),
          QStringLiteral("select k.Preis as Preis, k.angelegt as angelegt, k.Name as Name from "
                         "Kunden k where k.id = :id")}) {
        Query q(m_db.get(), sql);
        q.setParam(QStringLiteral("id"), 1);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        for (const QString &name : q.fieldNames()) {
            // "select *" brings in the sort key column, which the table does not offer as a field;
            // asking t for it would throw.
            if (isSortKeyColumn(name))
                continue; // the table's business, not a field
            const Field mine = q.field(name);
            const Field table = t.field(name);
            // The message names statement, field and text, as otherwise a failure in this double
            // loop would not tell where it came from.
            QVERIFY2(mine.asString() == table.asString(),
                     qPrintable(sql + u' ' + name + u' ' + mine.asString()));
            QCOMPARE(mine.isNull(), table.isNull());
        }
        QCOMPARE(q.field(QStringLiteral("Preis")).type(), FieldType::Currency);
        // 12,5 was written; a column known as currency shows two decimals. As a plain number it
        // would read 12,5.
        QCOMPARE(q.field(QStringLiteral("Preis")).asString(), QStringLiteral("12,50"));
        QCOMPARE(q.field(QStringLiteral("angelegt")).type(), FieldType::DateTime);
        QCOMPARE(q.field(QStringLiteral("angelegt")).asString(),
                 QStringLiteral("02.01.2020 03:04:00"));
        QCOMPARE(q.field(QStringLiteral("Name")).type(), FieldType::String);
        QCOMPARE(q.field(QStringLiteral("Name")).size(), 20);
    }
    // A computed column still reads by its values.
    Query sum(m_db.get(), QStringLiteral("select count(*) as anzahl, max(KDNr) as hoechste "
                                         "from Kunden"));
    // Computed columns belong to no table column, so there is no declared type to take over.
    sum.open();
    QCOMPARE(sum.field(QStringLiteral("anzahl")).asInteger(), kKunden.size());
    QCOMPARE(sum.field(QStringLiteral("hoechste")).asString(), QStringLiteral("100"));
}

// A query without rows reads as null and 0 and does not throw, so a caller can take "the highest
// number" from an empty result and count on from 0.
void RecordSetSuite::emptyQueryReadsZero()
{
    Query q(m_db.get(),
            QStringLiteral("select kdnr from faxadresse where kdnr > 0 order by kdnr desc"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open()); // no such table
    // A failed open leaves the query closed but usable: the same object gets another text and
    // opens.
    QVERIFY(!q.isOpen());
    q.setSql(QStringLiteral("select kdnr from Kunden where kdnr > 100000 order by kdnr desc"));
    q.open();
    QVERIFY(q.isEmpty());
    QCOMPARE(q.field(QStringLiteral("kdnr")).asInteger(), 0);
    QVERIFY(q.field(QStringLiteral("kdnr")).isNull());
}

// By default the connection lasts as long as a data set is open. With setKeepConnection(true) it
// stays after the last one is closed.
void RecordSetSuite::keepConnection()
{
    // Closes the fixture's table, so the database objects of this case are the only ones at work.
    m_table.reset();
    auto db = newDatabase(QStringLiteral("VelmaroMDB"));
    Table t(db.get(), QStringLiteral("Kunden"));
    t.open();
    QVERIFY(db->isConnected());
    t.close();
    QVERIFY(!db->isConnected());
    db->setKeepConnection(true);
    t.open();
    Query q(db.get(), QStringLiteral("select * from Gruppen"));
    q.open();
    t.close();
    q.close();
    QVERIFY(db->isConnected());
    // A kept connection that is lost while no data set uses it: the next open reports the data
    // layer's error or connects anew, and an open after that works.
    breakConnection(*db);
    // Either outcome is accepted, an open that reconnects by itself or one error followed by an
    // open that works. If there is an error, it has to name the alias, so the user can tell which
    // database it is about.
    try {
        t.open();
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("VelmaroMDB")), qPrintable(e.message()));
        QVERIFY(!t.isOpen());
        t.open();
    }
    QCOMPARE(t.recordCount(), kKunden.size());
    t.last();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), kKunden.last().first);
}

// Cuts the connection under an open edit. The post has to fail with the data layer's own error,
// keep the input, and succeed when it is tried again.
void RecordSetSuite::lostConnectionGivesErrorAndReopens()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(2);
    t.edit();
    t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("nach dem Ausfall"));
    breakConnection(*m_db);
    try {
        t.post();
        QFAIL("post succeeded without a connection");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Angebot")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("unterbrochen")), qPrintable(e.message()));
    }
    // Nothing was lost: the record is still pending, and the next try connects again.
    QCOMPARE(t.state(), State::Edit);
    QCOMPARE(t.field(QStringLiteral("Vorname")).asString(), QStringLiteral("nach dem Ausfall"));
    // The same call as before the failure and with nothing typed again; the values come from the
    // edit that was kept.
    t.post();
    QCOMPARE(storedCount(QStringLiteral("Vorname = 'nach dem Ausfall'")), 1);
    // A read that meets a lost connection fails the same way; close and open work again.
    breakConnection(*m_db);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.refresh());
    t.close();
    // A failed refresh leaves the table in need of a new start: after close() and open() it has
    // all its rows, and Zander is last, as the order by name is still set.
    t.open();
    QCOMPARE(t.recordCount(), kKunden.size());
    t.last();
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), QStringLiteral("Zander"));
}

// A move needs the record it goes to. If that cannot be read, the move must not half happen, with
// a new row number over the old values.
void RecordSetSuite::lostConnectionInAMove()
{
    Table &t = *m_table;
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.moveTo(2);
    const QString shown = t.field(QStringLiteral("Name")).asString();
    breakConnection(*m_db);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, t.moveTo(0));
    // No move: the record shown is still the current one, and the same move works next time.
    QCOMPARE(t.recNo(), 2);
    QCOMPARE(t.field(QStringLiteral("Name")).asString(), shown);
    // Statements of the lost connection go with it and leave the new one's transaction alone.
    {
        // Begins on the new connection. If the table finished leftover statements of the old one
        // only now, they must not touch this transaction, or the commit would not store the edit.
        platform::db::Transaction tx(*m_db);
        t.moveTo(0);
        QCOMPARE(t.recNo(), 0);
        t.edit();
        t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("nach der Rückkehr"));
        t.post();
        tx.commit();
    }
    QCOMPARE(storedCount(QStringLiteral("Vorname = 'nach der Rückkehr'")), 1);
    QCOMPARE(t.recNo(), 0);
}

// The message is checked in three parts: the alias, the database that was asked for, and the
// German wording in between. The reason given by the engine follows it and is not compared.
void RecordSetSuite::openFailureNamesAliasAndRetries()
{
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(databaseName() + QStringLiteral("_gibtsnicht"));
    Table t(&db, QStringLiteral("Kunden"));
    // Tried twice, since the first failure must not leave something behind that makes the second
    // one look different or succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            t.open();
            QFAIL("opened a database that does not exist");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Alias Angebot")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("_gibtsnicht")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("kann nicht geöffnet werden: ")),
                     qPrintable(e.message()));
        }
        QVERIFY(!t.isOpen());
    }
    // The same objects work once the name is right; neither the Database nor the Table has to be
    // made again.
    db.setDatabaseName(databaseName());
    t.open();
    QCOMPARE(t.recordCount(), kKunden.size());
    Table missing(&db, QStringLiteral("Gibtsnicht"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, missing.open());
}

// The table has no share in the database object's life. When that is gone, each call that needs it
// has to throw a DatabaseError instead of using a pointer to nothing, and close() still has to
// work.
void RecordSetSuite::tableOutlivesItsDatabase()
{
    m_table->edit();
    m_table->field(QStringLiteral("Name")).setAsString(QStringLiteral("verwaist"));
    m_db.reset();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->next());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->post());
    m_table->close(); // drops what is pending; there is nowhere to store it
    QVERIFY(!m_table->isOpen());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->open());
}

// Runs random inserts, edits and deletes on one table and compares it now and then with a freshly
// opened one. This reaches mixtures of changes that a case written by hand would hardly think of.
void RecordSetSuite::orderStaysRightThroughManyChanges()
{
    // Small key blocks, so that inserts split blocks and deletes empty them.
    Table::setKeyBlockSizeForTesting(4);
    // Sets the size back when the function ends, and so also when a failed QCOMPARE returns early.
    // The setting belongs to the class and not to one table, so it would otherwise reach the cases
    // after this one.
    struct Restore
    {
        ~Restore() { Table::setKeyBlockSizeForTesting(4096); }
    } restore;
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    // Chosen in pairs with equal keys: Mü and Mu, ß and ss, Ö and o. With two stems to a name many
    // records share a key, and only the id decides between them.
    const QStringList stems = {QStringLiteral("Mü"), QStringLiteral("Mu"), QStringLiteral("ß"),
                               QStringLiteral("ss"), QStringLiteral("Ö"),  QStringLiteral("o"),
                               QStringLiteral("Z"),  QStringLiteral("a")};
    const auto randomName = [&] {
        return stems[rng.bounded(int(stems.size()))] + stems[rng.bounded(int(stems.size()))];
    };
    {
        // One transaction around the sixty inserts, so that they are stored by a single commit.
        platform::db::Transaction tx(*m_db);
        for (int i = 0; i < 60; ++i)
            addKunde(randomName(), rng.bounded(50));
        tx.commit();
    }
    for (const QString &order : {QStringLiteral("Name"), QStringLiteral("KDNr")}) {
        Table t(m_db.get(), QStringLiteral("Kunden"));
        t.setIndexFieldNames(order);
        t.open();
        const int id = t.fieldIndex(QStringLiteral("id"));
        const int name = t.fieldIndex(QStringLiteral("Name"));
        for (int step = 0; step < 120; ++step) {
            const int action = rng.bounded(3);
            // A third of the steps insert, and so does any step that finds the table empty, as
            // there is nothing to edit or delete then.
            if (action == 0 || t.isEmpty()) {
                // bounded() needs a range of at least one. On an empty table qMax() makes it 1,
                // which yields row 0.
                t.moveTo(rng.bounded(qMax(1, t.recordCount())));
                t.insert();
                t.field(QStringLiteral("Name")).setAsString(randomName());
                t.field(QStringLiteral("KDNr")).setAsInteger(rng.bounded(50));
                t.post();
            } else if (action == 1) {
                t.moveTo(rng.bounded(t.recordCount()));
                t.edit();
                t.field(QStringLiteral("Name")).setAsString(randomName());
                t.field(QStringLiteral("KDNr")).setAsInteger(rng.bounded(50));
                t.post();
            } else {
                t.moveTo(rng.bounded(t.recordCount()));
                t.deleteRecord();
            }
            // Compares after steps 29, 59, 89 and 119 only, since each check opens a table and
            // reads all rows.
            if (step % 30 != 29)
                continue;
            // What the table holds must be what a fresh read of the database gives.
            Table fresh(m_db.get(), QStringLiteral("Kunden"));
            fresh.setIndexFieldNames(order);
            fresh.open();
            QCOMPARE(t.recordCount(), fresh.recordCount());
            for (int row = 0; row < fresh.recordCount(); ++row) {
                // The id is compared too: two records may have the same name, and the text alone
                // would not show that they have changed places.
                QCOMPARE(t.rowValue(row, id), fresh.rowValue(row, id));
                QCOMPARE(t.rowText(row, name), fresh.rowText(row, name));
            }
            // Every name is found where it stands.
            if (order == u"Name") {
                for (int row = 0; row < fresh.recordCount(); row += 7) {
                    t.findNearest(fresh.rowText(row, name));
                    // Compares keys and not names, because the search may stop on another spelling
                    // with the same key, such as Mu for Mü.
                    QCOMPARE(germanSortKey(t.field(name).asString()),
                             germanSortKey(fresh.rowText(row, name)));
                    // The search goes to the first record with a key. Row itself has that key, so
                    // the result is either that row or one before it.
                    QVERIFY(t.recNo() <= row);
                }
            }
        }
    }
}

// One run per field of the table, so a failure names the field whose text differs.
void RecordSetSuite::gridTextsAsTheRecordShowsThem_data()
{
    QTest::addColumn<QString>("field");
    for (const char *name : {"id", "KDNr", "Name", "Vorname", "Bemerkung", "Preis", "Faktor",
                             "aktiv", "angelegt", "Versandart", "Gruppe"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A text can be read in two ways: for a row by its number, and for the current record through its
// field. Both have to give the same result for values as well as for nulls.
void RecordSetSuite::gridTextsAsTheRecordShowsThem()
{
    QFETCH(QString, field);
    Table &t = *m_table;
    // Every kind of value, a null among them, in two records; a grid row shows the text the
    // record shows as the current one.
    t.moveTo(0);
    t.edit();
    t.field(QStringLiteral("Preis")).setAsString(QStringLiteral("1.234,56"));
    t.field(QStringLiteral("Faktor")).setAsFloat(0.1);
    t.field(QStringLiteral("aktiv")).setAsBoolean(true);
    t.field(QStringLiteral("angelegt"))
        .setAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 12)));
    t.field(QStringLiteral("Versandart")).setAsInteger(3);
    t.field(QStringLiteral("Bemerkung")).setAsString(QStringLiteral("Zeile 1\r\nZeile 2 mit Ü"));
    t.post();
    t.moveTo(1);
    t.edit();
    t.field(QStringLiteral("Preis")).setAsFloat(-0.5);
    t.field(QStringLiteral("aktiv")).setAsBoolean(false);
    t.field(QStringLiteral("angelegt")).setAsDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    t.post();
    // A second table reads the rows as they are stored and has no part in the edits made above.
    Table grid(m_db.get(), QStringLiteral("Kunden"));
    grid.open();
    const int index = grid.field(field).index();
    QStringList shown, current;
    grid.last(); // neither of the two rows is current
    // Collected before the loop that makes the rows current, so these texts cannot come from a
    // record that was loaded for editing or display.
    for (int row = 0; row < 2; ++row)
        shown.append(grid.rowText(row, index));
    for (int row = 0; row < 2; ++row) {
        grid.moveTo(row);
        current.append(grid.field(field).asString());
    }
    QCOMPARE(shown, current);
}

// The limits of a 32-bit integer, a negative number and a zero stand for the numbers. The texts
// contain characters of one to four bytes in UTF-8, at the start, in the middle and at the end.
void RecordSetSuite::gridTextsOfEveryKindOfValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Texts around the eight-byte steps of the read, in every length of their characters.
    QTest::newRow("short") << u"Name"_s << u"Ott"_s;
    // Has 29 characters and therefore goes to Vorname; Name would cut it at 20, and the comparison
    // would fail for that reason alone.
    QTest::newRow("long ASCII") << u"Vorname"_s << u"Mustermann Industriebedarf KG"_s;
    QTest::newRow("umlaut after eight") << u"Name"_s << u"Schmidtkeö"_s;
    QTest::newRow("umlaut first") << u"Name"_s << u"Ölmühle Östringen"_s;
    QTest::newRow("sharp s at the end") << u"Name"_s << u"Weiß"_s;
    QTest::newRow("three bytes") << u"Name"_s << u"Preis 5 € netto"_s;
    QTest::newRow("capital sharp s") << u"Name"_s << u"GROẞ"_s;
    QTest::newRow("four bytes") << u"Name"_s << u"Fax 😀 an Anna"_s;
    QTest::newRow("mixed") << u"Vorname"_s << u"José-François ĳ ẞ 𝄞 ü"_s;
    // Posts a null, which reads back as the empty text.
    QTest::newRow("empty text") << u"Vorname"_s << QString();
    QTest::newRow("negative number") << u"Versandart"_s << u"-7"_s;
    QTest::newRow("zero") << u"Versandart"_s << u"0"_s;
    QTest::newRow("large number") << u"Gruppe"_s << u"2147483647"_s;
    QTest::newRow("smallest number") << u"Gruppe"_s << u"-2147483648"_s;
}

// Stores the text through one table and reads it by row number through another, which never had
// the record as its current one.
void RecordSetSuite::gridTextsOfEveryKindOfValue()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    Table &t = *m_table;
    t.moveTo(2);
    t.edit();
    t.field(field).setAsString(text);
    t.post();
    const qint64 id = t.field(QStringLiteral("id")).asInteger();
    // A grid of a second table: the row is not its current one, its text comes with its page.
    Table grid(m_db.get(), QStringLiteral("Kunden"));
    grid.open();
    grid.last();
    int row = -1;
    // Finds the row by the text of its id and stops at the first hit, as row is then no longer
    // negative.
    for (int r = 0; r < grid.recordCount() && row < 0; ++r)
        if (grid.rowText(r, grid.field(QStringLiteral("id")).index()) == QString::number(id))
            row = r;
    // Makes sure of what the case rests on: the row was found, and it is not the current one,
    // whose text could come from elsewhere.
    QVERIFY(row >= 0 && row != grid.recNo());
    // Cells of the page before it, so that its text is read with the page and not alone.
    grid.rowText(qMax(0, row - 1), grid.field(field).index());
    QCOMPARE(grid.rowText(row, grid.field(field).index()), text);
}

// Texts of rows are kept after they are read. The case goes through the events after which a kept
// text has to go: a new order, a post, an insert, and a reading of values again.
void RecordSetSuite::gridTextsFollowChangesAndOrder()
{
    Table &t = *m_table;
    const int name = t.field(QStringLiteral("Name")).index();
    const int vorname = t.field(QStringLiteral("Vorname")).index();
    // Reads one field over all rows, so it both checks the texts and leaves them read for the next
    // step to make out of date.
    const auto column = [&](int field) {
        QStringList texts;
        for (int row = 0; row < t.recordCount(); ++row)
            texts.append(t.rowText(row, field));
        return texts;
    };
    t.setIndexFieldNames(QStringLiteral("Name"));
    // Stands on the last row, so the texts of the others do not come from the current record.
    t.last();
    QCOMPARE(column(name), kNameOrder);
    // Another order: the same rows show the names of their new records.
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    QStringList byNumber;
    // Works on a copy, as the fixture's list is constant. The numbers are all different, so the
    // sorted order is the only one possible.
    auto sorted = kKunden;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &k : sorted)
        byNumber.append(k.first);
    QCOMPARE(column(name), byNumber);
    // A record posted through the table shows its new text in its row.
    t.moveTo(3);
    t.edit();
    t.field(QStringLiteral("Vorname")).setAsString(QStringLiteral("Anna"));
    t.post();
    // Leaves the record, so that row 3 is read as any other row and not as the current one.
    t.last();
    QCOMPARE(t.rowText(3, vorname), QStringLiteral("Anna"));
    // A record inserted takes its row; the rows after it show the records after it.
    t.append();
    t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
    t.field(QStringLiteral("KDNr")).setAsInteger(15);
    t.post();
    t.first();
    // 15 belongs between 10 and 20, so the new record takes row 2, behind Ärmel with 9 and adler
    // with 10.
    byNumber.insert(2, QStringLiteral("Neu"));
    QCOMPARE(column(name), byNumber);
    // Another workstation's change shows once the rows are read again.
    auto other = newDatabase();
    other->run(QStringLiteral("UPDATE Kunden SET Vorname = 'Berta' WHERE KDNr = 15"));
    // The change made elsewhere is stored, yet the row still shows its kept text. refreshValues()
    // is what drops it.
    QCOMPARE(t.rowText(2, vorname), QString());
    t.refreshValues({QStringLiteral("Vorname")});
    QCOMPARE(t.rowText(2, vorname), QStringLiteral("Berta"));
}
