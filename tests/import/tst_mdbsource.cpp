/*
 * Checks how the Access sample files are read through mdbtools, from the list of tables and the
 * column types up to a typed import into a test database. mdbSample() gives the paths, and
 * mdbSamplesThere() decides whether the cases can run; both are also used outside this class. The
 * reading cases open an MdbSource on a sample and compare its answers with known contents, taking
 * row texts through rowsOf() and fieldOf(). The import cases get a fresh database from
 * m_databases, run importTables() on it and look at the result. The refusal cases expect an
 * ImportError and check its message.
 */
#include "tst_mdbsource.h"

#include "importer.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using accessimport::CsvRecord;
using accessimport::ImportError;
using accessimport::MdbSource;
using accessimport::SourceKind;
using platform::db::FieldDef;
using platform::db::FieldType;

// The environment variable wins over the folder compiled in under the same name, even when it is
// set to nothing, because the default applies only to a variable that is not set. The quoted name
// is the variable; the bare one is a macro and must expand to a string literal. Whether the file
// exists is not checked here.
QString mdbSample(const QString &file)
{
    const QString folder = qEnvironmentVariable("ZZ_MDB_FIXTURES", QStringLiteral(ZZ_MDB_FIXTURES));
    return QDir(folder).filePath(file);
}

// Looks for nwind.mdb alone and takes it as the sign that the whole folder is there. The reason is
// written only when the result is false, so callers must not read it after a true result.
bool mdbSamplesThere(QString *reason)
{
    // The samples lie beside the project, not in it: a clone elsewhere reads its own fixtures only.
    if (QFile::exists(mdbSample(QStringLiteral("nwind.mdb"))))
        return true;
    *reason = QStringLiteral("The Access samples are not beside this checkout (%1); set "
                             "ZZ_MDB_FIXTURES to their folder")
                  .arg(mdbSample({}));
    // The reason names the folder really looked in, since mdbSample() with an empty file name
    // gives the folder, environment variable included.
    return false;
}

namespace {

// The rows of a table, each as its fields' texts (a null as "<null>").
QList<QStringList> rowsOf(MdbSource &source, const QString &table, QStringList *header = nullptr)
{
    // Reads the table to its end through one reader. The same CsvRecord is filled again for each
    // row, so its texts go into a list of their own first, and finish() is called only after
    // next() has returned false. An ImportError from the reader passes through to the calling
    // test.
    const auto reader = source.read(table);
    if (header)
        *header = reader->header();
    QList<QStringList> rows;
    CsvRecord record;
    while (reader->next(record)) {
        // A null becomes the text "<null>" so that it can be told from an empty text, which stays
        // empty.
        QStringList fields;
        for (int i = 0; i < record.size(); ++i)
            fields.append(record.isNull(i) ? QStringLiteral("<null>") : record.text(i));
        rows.append(fields);
    }
    reader->finish();
    return rows;
}

// Looks a field up by its column name, so the checks do not depend on the column order. A name
// that is not in the header gives index -1, for which value() returns an empty string; a null
// field gives "<null>" instead.
QString fieldOf(const QStringList &header, const QStringList &row, const QString &column)
{
    return row.value(int(header.indexOf(column)));
}

} // namespace

// Without mdb-export the whole class fails, while missing samples only skip it: the tool belongs
// to the setup, the samples do not. QSKIP in initTestCase() keeps the other cases from running, so
// they may take the samples for granted.
void TestMdbSource::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
        QFAIL("mdbtools is not installed (tools/packages lists it)");
    QString reason;
    if (!mdbSamplesThere(&reason))
        QSKIP(qPrintable(reason));
}

// The lists stand in the order in which tables() must return them. Whole lists are compared, so an
// extra table, a missing one or two in another order fail the case.
void TestMdbSource::tables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("Access 97") << QStringLiteral("nwind.mdb")
                               << QStringList{
                                      QStringLiteral("Order Details"), QStringLiteral("Orders"),
                                      QStringLiteral("Products"),      QStringLiteral("Shippers"),
                                      QStringLiteral("Categories"),    QStringLiteral("Customers"),
                                      QStringLiteral("Employees"),     QStringLiteral("Suppliers"),
                                      QStringLiteral("Umsätze")};
    QTest::newRow("Access 2007") << QStringLiteral("ASampleDatabase.accdb")
                                 << QStringList{QStringLiteral("Asset Items")};
    QTest::newRow("Access 2000") << QStringLiteral("DateTestDatabase.mdb")
                                 << QStringList{QStringLiteral("DateTest")};
}

void TestMdbSource::tables()
{
    QFETCH(QString, file);
    QFETCH(QStringList, tables);
    MdbSource source(mdbSample(file));
    QCOMPARE(source.tables(), tables);
}

// Each row names one column and the kind and size expected for it. The size is the field width for
// Text, 5 for CustomerID and 15 for Serial No; the other kinds listed here expect 0.
void TestMdbSource::columnTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    const QString nwind = QStringLiteral("nwind.mdb");
    // The kind travels as an int, because a test data column needs a type that Qt's meta-type
    // system knows, and columnTypes() compares ints in turn. The names are UTF-16 literals, which
    // keeps the umlaut in the table name intact.
    const auto c = [](const char *name, const QString &file, const char16_t *table,
                      const char16_t *column, SourceKind kind, int size) {
        QTest::newRow(name) << file << QString::fromUtf16(table) << QString::fromUtf16(column)
                            << int(kind) << size;
    };
    c("currency", nwind, u"Orders", u"Freight", SourceKind::Currency, 0);
    c("date", nwind, u"Orders", u"OrderDate", SourceKind::DateTime, 0);
    c("sized text", nwind, u"Orders", u"CustomerID", SourceKind::Text, 5);
    c("long integer", nwind, u"Orders", u"EmployeeID", SourceKind::Integer, 0);
    c("not null integer", nwind, u"Order Details", u"Quantity", SourceKind::Integer, 0);
    c("single", nwind, u"Order Details", u"Discount", SourceKind::Float, 0);
    c("boolean", nwind, u"Products", u"Discontinued", SourceKind::Boolean, 0);
    c("memo", nwind, u"Employees", u"Notes", SourceKind::Memo, 0);
    c("picture", nwind, u"Categories", u"Picture", SourceKind::Binary, 0);
    c("table with umlaut", nwind, u"Umsätze", u"Freight", SourceKind::Currency, 0);
    c("column with blank", QStringLiteral("ASampleDatabase.accdb"), u"Asset Items", u"Serial No",
      SourceKind::Text, 15);
}

void TestMdbSource::columnTypes()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, kind);
    QFETCH(int, size);
    MdbSource source(mdbSample(file));
    const QVector<accessimport::SourceColumn> columns = source.columns(table);
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&](const auto &c) { return c.name == column; });
    // The iterator may be read only after this check: a column that is not found leaves it at
    // end(), and the failure then shows the name that was looked for.
    QVERIFY2(it != columns.end(), qPrintable(column));
    QCOMPARE(int(it->kind), kind);
    QCOMPARE(it->size, size);
}

// Compares single fields whose texts are easily damaged on the way from the Access file through
// the exported text: a line break inside a field, quotes inside a quoted field, an umlaut, a date,
// a null, a boolean and an amount.
void TestMdbSource::exportedTexts()
{
    MdbSource source(mdbSample(QStringLiteral("nwind.mdb")));
    QStringList header;
    const QList<QStringList> employees = rowsOf(source, QStringLiteral("Employees"), &header);
    QCOMPARE(employees.size(), 9);
    const QStringList &nancy = employees.first();
    QCOMPARE(nancy.size(), header.size());
    // The line break within the address must arrive as CR and LF and must not end the record. If
    // it did, the count of 9 employees above would be wrong as well.
    QCOMPARE(fieldOf(header, nancy, QStringLiteral("Address")),
             QStringLiteral("507 - 20th Ave. E.\r\nApt. 2A"));
    QVERIFY(fieldOf(header, nancy, QStringLiteral("Notes"))
                .contains(QStringLiteral("\"The Art of the Cold Call.\"")));
    QCOMPARE(fieldOf(header, nancy, QStringLiteral("HireDate")),
             QStringLiteral("1992-05-01 00:00:00"));
    QCOMPARE(fieldOf(header, nancy, QStringLiteral("Photo")), QString()); // binary left out

    const QList<QStringList> customers = rowsOf(source, QStringLiteral("Customers"), &header);
    QCOMPARE(customers.size(), 91);
    // The customer is found by the first field of the row. If no row matches, the list stays
    // empty, fieldOf() returns an empty string and the check on the city fails.
    QStringList frank;
    for (const QStringList &row : customers) {
        if (row.first() == u"FRANK")
            frank = row;
    }
    QCOMPARE(fieldOf(header, frank, QStringLiteral("City")), QStringLiteral("München"));
    QCOMPARE(fieldOf(header, frank, QStringLiteral("Region")), QStringLiteral("<null>"));

    const QList<QStringList> products = rowsOf(source, QStringLiteral("Products"), &header);
    QCOMPARE(fieldOf(header, products.first(), QStringLiteral("Discontinued")),
             QStringLiteral("0"));
    // Amounts come with four decimals, which is the precision the currency sums in
    // amountsAndCounts() rely on.
    QCOMPARE(fieldOf(header, products.first(), QStringLiteral("UnitPrice")),
             QStringLiteral("18.0000"));
}

// The sums are whole numbers in ten-thousandths of the currency unit. The 649426900 for Freight
// stands for 64942.69, and the 565009100 for UnitPrice for 56500.91.
void TestMdbSource::amountsAndCounts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<qint64>("sum");
    QTest::newRow("Orders") << QStringLiteral("nwind.mdb") << QStringLiteral("Orders")
                            << QStringLiteral("Freight") << qint64(649426900);
    QTest::newRow("Order Details") << QStringLiteral("nwind.mdb") << QStringLiteral("Order Details")
                                   << QStringLiteral("UnitPrice") << qint64(565009100);
    QTest::newRow("Asset Items") << QStringLiteral("ASampleDatabase.accdb")
                                 << QStringLiteral("Asset Items") << QStringLiteral("Cost")
                                 << qint64(981645000);
}

// Every amount converts digit for digit, and all rows arrive.
void TestMdbSource::amountsAndCounts()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(qint64, sum);
    MdbSource source(mdbSample(file));
    QStringList header;
    const QList<QStringList> rows = rowsOf(source, table, &header);
    // The number of rows read is held against the count the source itself reports, so lost or
    // split rows show up even where they would not change the sum.
    QCOMPARE(qint64(rows.size()), source.rowCount(table));
    const FieldDef def(column, FieldType::Currency);
    qint64 total = 0;
    for (const QStringList &row : rows) {
        const QString text = fieldOf(header, row, column);
        // Each text is converted by the same function for all three tables and added as an
        // integer, so no rounding can hide a wrong digit: "18.0000" counts as 180000. The null
        // flag is taken from the "<null>" that rowsOf() writes.
        total += accessimport::convertValue(def, SourceKind::Currency, text, text == u"<null>")
                     .toLongLong();
    }
    QCOMPARE(total, sum);
}

// Takes two tables over with fewer columns than the source has. This lets one run check the stored
// values, the sort key of ShipCity, the currency sum and the lists of what was left out.
void TestMdbSource::importsTypedTables()
{
    const data::TableDef orders{QStringLiteral("Orders"),
                                {FieldDef(QStringLiteral("OrderID"), FieldType::AutoInc),
                                 FieldDef(QStringLiteral("CustomerID"), FieldType::String, 5),
                                 FieldDef(QStringLiteral("OrderDate"), FieldType::DateTime),
                                 FieldDef(QStringLiteral("ShippedDate"), FieldType::DateTime),
                                 FieldDef(QStringLiteral("Freight"), FieldType::Currency),
                                 FieldDef(QStringLiteral("ShipCity"), FieldType::String, 15)},
                                {QStringLiteral("ShipCity")}};
    const data::TableDef details{QStringLiteral("Products"),
                                 {FieldDef(QStringLiteral("ProductID"), FieldType::AutoInc),
                                  FieldDef(QStringLiteral("ProductName"), FieldType::String, 40),
                                  FieldDef(QStringLiteral("UnitPrice"), FieldType::Currency),
                                  FieldDef(QStringLiteral("Discontinued"), FieldType::Boolean)},
                                 {}};
    const QString name = m_databases->freshName(QStringLiteral("nwind"));
    auto db = m_databases->open(QStringLiteral("Test"), name);
    MdbSource source(mdbSample(QStringLiteral("nwind.mdb")));
    const accessimport::ImportReport report =
        accessimport::importTables(source, *db, {orders, details}, {});

    QCOMPARE(report.tables.size(), 2);
    QCOMPARE(report.tables[0].rows, 830);
    QCOMPARE(report.tables[0].sourceCount, 830);
    // Freight is the only currency field in the definition of Orders, so one sum is expected. It
    // equals the Freight sum in amountsAndCounts_data().
    QCOMPARE(report.tables[0].sums.size(), 1);
    QCOMPARE(report.tables[0].sums[0].units, qint64(649426900));
    QVERIFY(report.tables[0].unusedColumns.contains(QStringLiteral("ShipRegion")));
    QVERIFY(report.unusedTables.contains(QStringLiteral("Umsätze")));

    // Order 10515 is found by its number from the source, which shows that the AutoInc field kept
    // the old value. Its freight of 204.47 is held as 2044700.
    QSqlQuery q = db->run(QStringLiteral("SELECT OrderDate, Freight, ShipCity, %1 FROM Orders "
                                         "WHERE OrderID = ?")
                              .arg(platform::db::sortKeyColumn(QStringLiteral("ShipCity"))),
                          {10515});
    QVERIFY(q.next());
    QCOMPARE(platform::db::value::fromDb(FieldType::DateTime, q.value(0)),
             QVariant(QDateTime(QDate(1995, 5, 24), QTime(0, 0))));
    QCOMPARE(platform::db::value::fromDb(FieldType::Currency, q.value(1)),
             QVariant(qint64(2044700)));
    QCOMPARE(q.value(2).toString(), QStringLiteral("Cunewalde"));
    // Both conditions must hold on the same row: the city with its umlaut and the sort key
    // computed for it. A key left empty or made by another rule would give a count of 0.
    q = db->run(
        QStringLiteral("SELECT count(*) FROM Orders WHERE ShipCity = ? AND %1 = ?")
            .arg(platform::db::sortKeyColumn(QStringLiteral("ShipCity"))),
        {QStringLiteral("München"), platform::db::germanSortKey(QStringLiteral("München"))});
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() > 0);
    // The boolean goes through toDb() with the backend of this database, since the case runs on
    // both engines and the stored form need not be the same.
    q = db->run(QStringLiteral("SELECT count(*) FROM Products WHERE Discontinued = ?"),
                {platform::db::value::toDb(FieldType::Boolean, true, db->backend())});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 8);
}

void TestMdbSource::refusesUnwritableDates()
{
    // mdbtools writes dates it cannot show (years before 1900 and after 9999) as "1900-01-00".
    const data::TableDef dates{QStringLiteral("DateTest"),
                               {FieldDef(QStringLiteral("IDCol"), FieldType::AutoInc),
                                FieldDef(QStringLiteral("DateTimeCol"), FieldType::DateTime),
                                FieldDef(QStringLiteral("LongTextCol"), FieldType::Memo)},
                               {}};
    const QString name = m_databases->freshName(QStringLiteral("dates"));
    auto db = m_databases->open(QStringLiteral("Test"), name);
    MdbSource source(mdbSample(QStringLiteral("DateTestDatabase.mdb")));
    // QFAIL leaves the function when no error comes, so the check behind the catch block runs only
    // after a refusal. That check makes sure that the refused import leaves no DateTest table
    // behind.
    try {
        accessimport::importTables(source, *db, {dates}, {});
        QFAIL("no error");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().contains(QStringLiteral(
                     "Datensatz 2 (id 2), Feld DateTimeCol: „1900-01-00 00:00:00“ ist kein "
                     "gültiges Datum.")),
                 qPrintable(e.message()));
    }
    QVERIFY(!platform::db::tableExists(*db, QStringLiteral("DateTest")));
}

void TestMdbSource::notAnAccessFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kein.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keine Datenbank\n");
    // The file is closed before it is read, so that the text has left QFile's buffer and the other
    // program finds it on disk.
    f.close();
    // The constructor stands outside the try block: the error is expected from tables(), the first
    // call that needs the content of the file.
    MdbSource source(path);
    try {
        source.tables();
        QFAIL("no error");
    } catch (const ImportError &e) {
        QVERIFY2(
            e.message().startsWith(QStringLiteral("mdb-tables kann „%1“ nicht lesen:").arg(path)),
            qPrintable(e.message()));
    }
}

// Runs the command with its streams on strings, so that exit status and output can be checked
// without starting a process. Whole lines are compared, indentation included; on a failure the
// complete output is shown.
void TestMdbSource::showCommand()
{
    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(accessimport::runKalvorImport(
                 {QStringLiteral("show"), mdbSample(QStringLiteral("nwind.mdb"))}, o, e),
             0);
    o.flush();
    const QStringList lines = out.split(u'\n');
    QVERIFY2(lines.contains(QStringLiteral("  Umsätze: 830 Zeilen")), qPrintable(out));
    QVERIFY2(lines.contains(QStringLiteral("    Freight (Currency)")), qPrintable(out));
    QVERIFY2(lines.contains(QStringLiteral("    Notes (Memo/Hyperlink (255))")), qPrintable(out));
}

// Null (shown as skipped, with the reason) when the Access samples are not there.
QObject *newMdbSourceTest(TestDatabases *databases)
{
    // The caller owns the returned object, which has no parent. The databases must outlive it,
    // because the test keeps only the pointer.
    QString reason;
    if (!mdbSamplesThere(&reason)) {
        std::fprintf(stderr, "SKIPPED: %s\n", qPrintable(reason));
        return nullptr;
    }
    return new TestMdbSource(databases);
}
