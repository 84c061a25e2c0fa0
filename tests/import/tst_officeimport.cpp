/*
 * Runs the import of CSV fixture folders into the office databases, and of old staff tables in DBF
 * form into an office folder, and checks what is stored, reported and refused. Many cases go
 * through kalvorImport(), which runs the command inside the test and collects its status and
 * outputs; a database target is then opened again with openExisting() and queried. Two cases call
 * importTables() directly to get at its report and options. TestOfficeImport takes its targets
 * from m_databases, so the same checks serve SQLite and PostgreSQL, while TestStaffImport works on
 * files in temporary folders. Sources that must be broken are written anew or changed in a copy.
 */
#include "tst_officeimport.h"

#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/schema.h"
#include "importer.h"
#include "platform/db/catalog.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/table.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <shapefil.h>

using platform::db::FieldType;

namespace {

// Outcome of one command run. The status starts at -1, which none of the cases expects, so a Run
// that was never filled cannot pass for a success or a refusal.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Runs the command in this process with both outputs caught in strings. The streams write into the
// strings of the same Run, so they are flushed before it is returned.
Run kalvorImport(const QStringList &arguments)
{
    Run r;
    QTextStream out(&r.out), err(&r.err);
    r.status = accessimport::runKalvorImport(arguments, out, err);
    out.flush();
    err.flush();
    return r;
}

// An office folder whose staff table holds DEMO without a password; its table's path.
QString officeWithDemo(const QString &office)
{
    // The system folder is made first, because the table lies in it. The single row gives the
    // refusal cases something to recognise: as long as DEMO is found, the table has not been
    // replaced.
    QDir().mkpath(office + QStringLiteral("/system"));
    const QString table = QDir(office).filePath(QStringLiteral("system/ma.dbf"));
    app::StaffTable::create(
        table, {{QStringLiteral("Demo"), QStringLiteral("Benutzer"), QStringLiteral("DEMO"), {}}});
    return table;
}

// Path in the fixture folder compiled in through the macro. These folders are shared by the cases,
// so a test that wants to change a file works on copyOf() instead.
QString fixture(const QString &name)
{
    return QDir(QStringLiteral(ZZ_IMPORT_FIXTURES)).filePath(name);
}

// A copy of a fixture folder that a test may change.
QString copyOf(const QTemporaryDir &dir, const QString &name)
{
    // Copies only the files directly in the folder, not subfolders. The copy lives as long as the
    // caller's QTemporaryDir, which must therefore stay in scope until the import has run.
    const QString target = dir.filePath(name);
    QDir().mkpath(target);
    const QDir from(fixture(name));
    for (const QString &f : from.entryList(QDir::Files))
        QFile::copy(from.filePath(f), QDir(target).filePath(f));
    return target;
}

// Replaces every occurrence of the bytes in the file. The text must be there beforehand; otherwise
// a changed fixture would leave the file as it was and the case would test a good source. A failed
// check returns from this helper only: the failure is recorded, but the calling test goes on.
void rewrite(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    QVERIFY(text.contains(from));
    text.replace(from, to);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Opens the target on a connection of its own after the command is done, so the checks see what
// was really stored. Several of these may be open at once, as in tablesAsNewOnes().
std::unique_ptr<platform::db::Database> openExisting(const QString &name)
{
    auto db = std::make_unique<platform::db::Database>(QStringLiteral("Test"));
    db->setDatabaseName(name);
    db->setKeepConnection(true);
    db->open();
    return db;
}

// The held values of one row, by field name.
QVariantMap rowOf(platform::db::Database &db, const data::TableDef &def, const QString &where,
                  const QVariantList &values)
{
    // Selects the fields by name in the order of the definition, so that the index in the result
    // is also the index in def.fields, and fromDb() gets the type belonging to each value.
    QStringList names;
    for (const auto &f : def.fields)
        names.append(f.name);
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(names.join(QStringLiteral(", ")), def.name, where),
                         values);
    QVariantMap row;
    // Without a matching row the map stays empty, and value() then gives an invalid QVariant, the
    // same as the checks expect for a null. A check for null should therefore go with one for a
    // filled field of the same row.
    if (!q.next())
        return row;
    for (int i = 0; i < def.fields.size(); ++i)
        row.insert(def.fields[i].name, platform::db::value::fromDb(def.fields[i].type, q.value(i)));
    return row;
}

// Returns the first column of the first row as a number, so it serves for ids as well as for
// counts. No row at all gives -1, which differs from a count of 0.
qint64 count(platform::db::Database &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = db.run(sql, values);
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

// Imports the small offer database and compares single rows by their old ids. The values cover
// what a conversion can get wrong: umlauts, quotes, line breaks, amounts, dates, booleans, nulls
// and an empty memo.
void TestOfficeImport::offerDatabase()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    const Run r =
        kalvorImport({QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), target});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    auto db = openExisting(target);
    const data::TableDef fax = data::schema::faxAdresse();

    QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM FaxAdresse")), 4);
    const QVariantMap m = rowOf(*db, fax, QStringLiteral("id = ?"), {7});
    QCOMPARE(m.value(QStringLiteral("KDNr")), QVariant(qint64(10001)));
    QCOMPARE(m.value(QStringLiteral("Name")), QVariant(QStringLiteral("Müller")));
    QCOMPARE(m.value(QStringLiteral("Anrede")),
             QVariant(QStringLiteral("Sehr geehrter Herr Müller,")));
    QCOMPARE(m.value(QStringLiteral("Bemerkung")),
             QVariant(QStringLiteral("Erste Zeile\r\nZweite Zeile mit \"Zitat\" und ß")));
    // Amounts are held in ten-thousandths: 123456 is 12.3456, the 1 in Folgemonat is 0.0001, and
    // Becker's -55000 further down is -5.50.
    QCOMPARE(m.value(QStringLiteral("Preis")), QVariant(qint64(123456)));
    QCOMPARE(m.value(QStringLiteral("Folgemonat")), QVariant(qint64(1)));
    QCOMPARE(m.value(QStringLiteral("Preis2")), QVariant());
    QCOMPARE(m.value(QStringLiteral("angelegt")),
             QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7))));
    QCOMPARE(m.value(QStringLiteral("aktiv")), QVariant(true));
    QCOMPARE(m.value(QStringLiteral("Marker")), QVariant(false));
    QCOMPARE(m.value(QStringLiteral("Versandart")), QVariant(qint64(2)));
    QCOMPARE(m.value(QStringLiteral("Groesse")), QVariant(QStringLiteral("1-spaltig 45 × 20 mm")));
    QCOMPARE(m.value(QStringLiteral("Gruppe")), QVariant(qint64(3)));
    // The source has no column for Typ, as report() shows, so the field stays null.
    QCOMPARE(m.value(QStringLiteral("Typ")), QVariant());
    const QVariantMap becker = rowOf(*db, fax, QStringLiteral("id = ?"), {12});
    QCOMPARE(becker.value(QStringLiteral("Preis")), QVariant(qint64(-55000)));
    QCOMPARE(becker.value(QStringLiteral("Versandart")), QVariant());
    QCOMPARE(becker.value(QStringLiteral("Bemerkung")), QVariant()); // an empty memo
    // A line feed alone stays as it is and is not turned into CR and LF; row 7 above shows that a
    // CR and LF pair is kept too.
    QCOMPARE(rowOf(*db, fax, QStringLiteral("id = ?"), {40}).value(QStringLiteral("Bemerkung")),
             QVariant(QStringLiteral("eine Zeile\nLF allein")));
    QCOMPARE(rowOf(*db, data::schema::gruppen(), QStringLiteral("id = ?"), {5})
                 .value(QStringLiteral("Gruppe")),
             QVariant(QStringLiteral("Vereine & Verbände")));

    // Every name has its German sort key, as the record sets would have written it.
    const QString key = platform::db::sortKeyColumn(QStringLiteral("Name"));
    QSqlQuery q = db->run(QStringLiteral("SELECT Name, %1 FROM FaxAdresse").arg(key));
    // The counter proves that the loop saw all four rows. Without it an empty result would pass,
    // since no comparison would have run.
    int keys = 0;
    while (q.next()) {
        QCOMPARE(q.value(1).toString(), platform::db::germanSortKey(q.value(0).toString()));
        ++keys;
    }
    QCOMPARE(keys, 4);
    // Reads the names once more through a Table ordered by Name. Sorting by character codes would
    // give Müller, Weiß, becker, Ärger; the expected order treats Ä like A and ignores case.
    platform::db::Table table(db.get(), QStringLiteral("FaxAdresse"));
    table.setIndexFieldNames(QStringLiteral("Name"));
    table.open();
    QStringList names;
    for (table.first(); !table.eof(); table.next())
        names.append(table.field(QStringLiteral("Name")).asString());
    QCOMPARE(names, (QStringList{QStringLiteral("Ärger"), QStringLiteral("becker"),
                                 QStringLiteral("Müller"), QStringLiteral("Weiß")}));
}

// Imports the second office database, whose tables bring floating-point numbers and a source table
// without ids.
void TestOfficeImport::velmaroDatabase()
{
    const QString target = m_databases->freshName(QStringLiteral("velmaro"));
    const Run r =
        kalvorImport({QStringLiteral("velmaro"), fixture(QStringLiteral("velmaro")), target});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    auto db = openExisting(target);

    // The old price list had no id: the rows are numbered in their order.
    const data::TableDef prices = data::schema::anzpreise();
    const QVariantMap second = rowOf(*db, prices, QStringLiteral("id = ?"), {2});
    // Nr is a floating-point field and keeps its fraction, while Preis is an amount: 125000 stands
    // for 12.50.
    QCOMPARE(second.value(QStringLiteral("Nr")), QVariant(11.5));
    QCOMPARE(second.value(QStringLiteral("Beschreibung")),
             QVariant(QStringLiteral("Fließtextanzeige")));
    QCOMPARE(second.value(QStringLiteral("Preis")), QVariant(qint64(125000)));
    QCOMPARE(second.value(QStringLiteral("Preis2")), QVariant());
    // Three rows numbered from 1 without a gap end at id 3. Together with the check that id 2 is
    // the second price, this fixes the numbering to the order of the source.
    QCOMPARE(count(*db, QStringLiteral("SELECT max(id) FROM Anzpreise")), 3);

    QCOMPARE(rowOf(*db, data::schema::rubriken(), QStringLiteral("id = ?"), {5})
                 .value(QStringLiteral("Rubrik")),
             QVariant(QStringLiteral("Möbel & Haushalt")));
    const QVariantMap gross = rowOf(*db, data::schema::ma(), QStringLiteral("id = ?"), {4});
    QCOMPARE(gross.value(QStringLiteral("Name")), QVariant(QStringLiteral("Groß")));
    QCOMPARE(gross.value(QStringLiteral("Kuendigung")),
             QVariant(QDateTime(QDate(2003, 6, 30), QTime(0, 0))));
    QCOMPARE(gross.value(QStringLiteral("Provision")), QVariant(0.1));
    QCOMPARE(gross.value(QStringLiteral("aktiv")), QVariant(false));
    // The amount 12005000 stands for 1200.50. The next check expects null for an amount that is
    // missing, not 0.
    QCOMPARE(gross.value(QStringLiteral("Mindestlohn")), QVariant(qint64(12005000)));
    QCOMPARE(gross.value(QStringLiteral("Mindestumsatz")), QVariant());
    // No row of MA may be without its sort key for Name, because the keys are filled in by the
    // import and not by a record set.
    QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM MA WHERE %1 IS NULL")
                            .arg(platform::db::sortKeyColumn(QStringLiteral("Name")))),
             0);
}

// Checks the text of the report line by line, with exact indentation. Lines that are not listed
// here may be there as well.
void TestOfficeImport::report()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    const Run r =
        kalvorImport({QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), target});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(u'\n');
    // A failed check returns from the lambda only, so the lines after it are still looked for and
    // one run shows all that are missing. The message carries the whole output.
    const auto has = [&](const QString &line) {
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n---\n") + r.out));
    };
    has(QStringLiteral("  FaxAdresse: 4 Zeilen (alle gelesenen Zeilen gespeichert)"));
    // Sums are printed with a decimal comma and as many decimals as needed, at least two in these
    // lines: 20068356 units become 2006,8356 and 250000 become 25,00. The rows checked in
    // offerDatabase() account for 12.3456 and -5.50 of the first sum, the 1999.99 of row 9 for the
    // rest.
    has(QStringLiteral("    Summe Preis: 2006,8356 (wie in der Quelle)"));
    has(QStringLiteral("    Summe Folgemonat: 10,5001 (wie in der Quelle)"));
    has(QStringLiteral("    Summe Preis2: 25,00 (wie in der Quelle)"));
    has(QStringLiteral("    Nummern (id) beibehalten; neue Zeilen zählen danach weiter"));
    has(QStringLiteral("    Spalten der Quelle ohne Ziel, nicht übernommen: Altfeld"));
    has(QStringLiteral("    Felder ohne Spalte in der Quelle, bleiben leer: Typ"));
    has(QStringLiteral("  Gruppen: 2 Zeilen (alle gelesenen Zeilen gespeichert)"));
    has(QStringLiteral("  Tabellen der Quelle ohne Ziel, nicht übernommen: Notizen"));
    QVERIFY(r.err.isEmpty()); // no progress line on short tables
}

// The import writes ids itself, so the counter of the database has to be moved past them.
// Otherwise the first new row could get an id that is already taken.
void TestOfficeImport::countersContinueAfterKeptIds()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    QCOMPARE(kalvorImport({QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), target})
                 .status,
             0);
    auto db = openExisting(target);
    db->run(QStringLiteral("INSERT INTO FaxAdresse (Name) VALUES (?)"), {QStringLiteral("Neu")});
    // The highest id in FaxAdresse is 40 although the table has only four rows, so a counter set
    // from the number of rows would give 5 here and not 41. In Gruppen the highest id is 5, so 6
    // follows.
    QCOMPARE(count(*db, QStringLiteral("SELECT id FROM FaxAdresse WHERE Name = ?"),
                   {QStringLiteral("Neu")}),
             41);
    db->run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES (?)"), {QStringLiteral("Neu")});
    QCOMPARE(count(*db, QStringLiteral("SELECT id FROM Gruppen WHERE Gruppe = ?"),
                   {QStringLiteral("Neu")}),
             6);
}

namespace {

// What a table has beside its columns: indexes, triggers, sort-key columns, by name.
QStringList outfitOf(platform::db::Database &db, const QString &table)
{
    // Collects names only, not definitions. They are put in lower case and sorted, since the
    // catalogs promise no order, so that two tables can be compared as lists.
    const platform::db::TableCatalog catalog = platform::db::readTableCatalog(db, table);
    QStringList names;
    for (const QString &t : catalog.triggers)
        names.append(QStringLiteral("trigger ") + t.toLower());
    for (const QString &k : catalog.sortKeyColumns)
        names.append(QStringLiteral("column ") + k.toLower());
    // PostgreSQL folds unquoted names to lower case, hence lower() there; SQLite compares tbl_name
    // exactly, so the name must be spelled as in the definition. SQLite's automatic indexes have
    // no SQL text and are left out, while pg_indexes also lists those of primary keys. Lists are
    // therefore comparable only within one engine.
    QSqlQuery q =
        db.backend() == platform::db::Backend::Postgres
            ? db.run(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                    "current_schema() AND tablename = lower(?)"),
                     {table})
            : db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                    "tbl_name = ? AND sql IS NOT NULL"),
                     {table});
    while (q.next())
        names.append(QStringLiteral("index ") + q.value(0).toString().toLower());
    names.sort();
    return names;
}

// The journal mode the SQLite file holds, read through Qt's driver alone (opening a Database
// would set it).
QString journalMode(const QString &file)
{
    // The inner block destroys the query and the QSqlDatabase handle before removeDatabase() is
    // called. Qt requires that: a connection still in use is not removed properly and leaves a
    // warning. The result is empty when the file cannot be opened or the query fails.
    QString mode;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
                mode = q.value(0).toString().toLower();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    return mode;
}

} // namespace

// The import adds indexes and triggers after the rows; the tables end up as createTables makes
// them, and an SQLite file keeps its write-ahead log.
void TestOfficeImport::tablesAsNewOnes()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    const Run r =
        kalvorImport({QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), target});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The mode is read before openExisting(), since opening a Database would set it and hide what
    // the import left behind.
    if (m_databases->engine() == u"SQLite")
        QCOMPARE(journalMode(target), QStringLiteral("wal"));
    const QString made = m_databases->freshName(QStringLiteral("neu"));
    {
        // The second database gets its tables from createTables() and serves as the model. The
        // block ends its connection before it is opened again below.
        auto db = m_databases->open(QStringLiteral("Angebot"), made);
        data::schema::createTables(*db, data::schema::tablesOf(data::OfficeDatabase::Angebot));
    }
    auto imported = openExisting(target);
    auto fresh = openExisting(made);
    for (const data::TableDef &t : data::schema::tablesOf(data::OfficeDatabase::Angebot)) {
        const QStringList outfit = outfitOf(*imported, t.name);
        QCOMPARE(outfit, outfitOf(*fresh, t.name));
        // Two empty lists would also be equal, so each table must show at least one trigger for
        // the comparison to mean something.
        QVERIFY2(!outfit.filter(QStringLiteral("trigger")).isEmpty(),
                 qPrintable(outfit.join(u',')));
    }
    QVERIFY(outfitOf(*imported, QStringLiteral("FaxAdresse")).size() >= 7);
}

// A replacing import that fails leaves the database as it was.
void TestOfficeImport::failedReplaceKeepsData()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    const QStringList args{QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), target};
    // A first, successful import gives the database something to lose. The same command with
    // --replace then reads a copy in which one amount cannot be converted.
    QCOMPARE(kalvorImport(args).status, 0);
    QTemporaryDir dir;
    const QString source = copyOf(dir, QStringLiteral("angebot"));
    rewrite(QDir(source).filePath(QStringLiteral("FaxAdresse.csv")), QByteArray("1999.9900"),
            QByteArray("19x99"));
    const Run r =
        kalvorImport({QStringLiteral("angebot"), source, target, QStringLiteral("--replace")});
    QCOMPARE(r.status, 1);
    // The write-ahead log has to be back after a failed run too, and again it is read before a
    // Database opens the file.
    if (m_databases->engine() == u"SQLite")
        QCOMPARE(journalMode(target), QStringLiteral("wal"));
    auto db = openExisting(target);
    QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM FaxAdresse")), 4);
    // Not only the rows must survive but also the indexes, triggers and sort keys, because a
    // replacing import works on these as well. A row without its key would be sorted wrongly
    // later.
    QVERIFY(outfitOf(*db, QStringLiteral("FaxAdresse")).size() >= 7);
    const QString key = platform::db::sortKeyColumn(QStringLiteral("Name"));
    QCOMPARE(
        count(*db, QStringLiteral("SELECT count(*) FROM FaxAdresse WHERE %1 IS NULL").arg(key)), 0);
}

// Goes through the three states a target can be in: filled without --replace, which is refused;
// filled with --replace; and present but empty, which needs no option.
void TestOfficeImport::refusesDatabaseWithData()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    const QStringList args{QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), target};
    QCOMPARE(kalvorImport(args).status, 0);
    {
        auto db = openExisting(target);
        // Deleting one row makes the target differ from the source. Three rows after the refusal
        // show that nothing was written, and four after --replace show that the data came anew.
        db->run(QStringLiteral("DELETE FROM FaxAdresse WHERE id = ?"), {7});
    }
    const Run again = kalvorImport(args);
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QStringLiteral("enthält schon Daten: FaxAdresse (3 Zeilen), "
                                               "Gruppen (2 Zeilen). Mit --replace werden sie "
                                               "durch die Daten der Quelle ersetzt.")),
             qPrintable(again.err));
    {
        // Each check opens and closes its own connection, so that none is open while the command
        // works on the same database.
        auto db = openExisting(target);
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM FaxAdresse")), 3);
    }
    const Run replaced = kalvorImport(args + QStringList{QStringLiteral("--replace")});
    QVERIFY2(replaced.status == 0, qPrintable(replaced.err));
    auto db = openExisting(target);
    QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM FaxAdresse")), 4);

    // Tables that are there but empty, as kalvor-db makes them, are simply filled.
    const QString empty = m_databases->freshName(QStringLiteral("leer"));
    {
        // The connection used to create the empty tables ends with this block, before the import
        // opens the database itself.
        auto e = m_databases->open(QStringLiteral("Angebot"), empty);
        data::schema::createTables(*e, data::schema::tablesOf(data::OfficeDatabase::Angebot));
    }
    const Run filled =
        kalvorImport({QStringLiteral("angebot"), fixture(QStringLiteral("angebot")), empty});
    QVERIFY2(filled.status == 0, qPrintable(filled.err));
}

// Each row names a file of the offer fixture, the bytes to replace in it and a part of the message
// expected. The cases differ in where the fault is noticed: in a single value, in the shape of a
// record, in the CSV text or when a row is written.
void TestOfficeImport::badSources_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("amount that is none")
        << QStringLiteral("FaxAdresse.csv") << QByteArray("1999.9900") << QByteArray("19x99")
        << QStringLiteral("Die Tabelle FaxAdresse der Quelle hat 1 Wert(e), die sich nicht "
                          "übernehmen lassen; nichts wurde übernommen:\n  Datensatz 2 (id 9), "
                          "Feld Preis: „19x99“ ist kein gültiger Betrag (höchstens vier "
                          "Nachkommastellen).");
    // DEMO fits the field of 5 characters and DEMO12 with its 6 does not. The text must be refused
    // and not cut, since a shortened code could belong to somebody else.
    QTest::newRow("short code longer than its field")
        << QStringLiteral("FaxAdresse.csv") << QByteArray("\"DEMO\"") << QByteArray("\"DEMO12\"")
        << QStringLiteral("Datensatz 4 (id 40), Feld Bearbeiter: Der Text „DEMO12“ hat 6 "
                          "Zeichen; das Feld fasst nur 5.");
    QTest::newRow("record with a field too many")
        << QStringLiteral("Gruppen.csv") << QByteArray("5,\"Vereine") << QByteArray("5,,\"Vereine")
        << QStringLiteral("Tabelle Gruppen, Datensatz 2 (Zeile 3 der Ausgabe von mdb-export): 3 "
                          "Felder statt 2.");
    // Record 2 gets the id 3, which the other group already has. The check ends at the colon,
    // because the text after it may differ between the engines.
    QTest::newRow("id twice") << QStringLiteral("Gruppen.csv") << QByteArray("5,\"Vereine")
                              << QByteArray("3,\"Vereine")
                              << QStringLiteral("Tabelle Gruppen, Datensatz 2 (id 3): ");
    QTest::newRow("quote never closed")
        << QStringLiteral("Gruppen.csv") << QByteArray("Verbände\"") << QByteArray("Verbände")
        << QStringLiteral("Zeile 3: Ein Anführungszeichen wird nicht geschlossen.");
}

// A bad source is refused with the reason, and nothing of it stays: no file, no tables.
void TestOfficeImport::badSources()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString source = copyOf(dir, QStringLiteral("angebot"));
    rewrite(QDir(source).filePath(file), from, to);
    const QString target = m_databases->freshName(QStringLiteral("kaputt"));
    const Run r = kalvorImport({QStringLiteral("angebot"), source, target});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // SQLite's target is a file, so the file itself must be gone. On the server the database is
    // opened instead and must hold none of the offer tables.
    if (m_databases->engine() == u"SQLite") {
        QVERIFY(!QFile::exists(target));
    } else {
        auto db = openExisting(target);
        QVERIFY(
            data::schema::existingTables(*db, data::schema::tablesOf(data::OfficeDatabase::Angebot))
                .isEmpty());
    }
}

// Long tables are converted in parts beside the writing; sums, row numbers and refusals span them.
void TestOfficeImport::longTables()
{
    QTemporaryDir dir;
    const auto write = [&](int badRow) {
        QFile f(dir.filePath(QStringLiteral("FaxAdresse.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("id,Name,Preis,Bemerkung\n");
        for (int i = 1; i <= 5000; ++i)
            f.write(QByteArray::number(i) + ",\"Kunde " + QByteArray::number(i) + "\"," +
                    (i == badRow ? QByteArray("x") : QByteArray("0.0001")) +
                    ",\"Zeile 1\r\nZeile 2\"\n");
    };
    write(4100);
    const QVector<data::TableDef> targets{data::schema::faxAdresse()};
    {
        // The block ends the first source and its database before the CSV file is written again
        // for the good run.
        accessimport::CsvFolderSource source(dir.path());
        auto db = m_databases->open(QStringLiteral("Angebot"),
                                    m_databases->freshName(QStringLiteral("lang")));
        try {
            accessimport::importTables(source, *db, targets, {});
            QFAIL("no error");
        } catch (const accessimport::ImportError &e) {
            // The bad value lies far into the table, yet its number is counted from the start of
            // the table and not of a part. As the message must end with it, no further value may
            // be listed after it.
            QVERIFY2(e.message().endsWith(QStringLiteral(
                         "Datensatz 4100 (id 4100), Feld Preis: „x“ ist kein gültiger Betrag "
                         "(höchstens vier Nachkommastellen).")),
                     qPrintable(e.message()));
        }
        // Reached only after the error, because QFAIL leaves the function. Rows before the bad one
        // may have been converted by then, but no table may remain.
        QVERIFY(!platform::db::tableExists(*db, QStringLiteral("FaxAdresse")));
    }
    write(0);
    accessimport::CsvFolderSource source(dir.path());
    auto db = m_databases->open(QStringLiteral("Angebot"),
                                m_databases->freshName(QStringLiteral("lang")));
    const accessimport::ImportReport report = accessimport::importTables(source, *db, targets, {});
    QCOMPARE(report.tables.first().rows, 5000);
    // 5000 rows of 0.0001 each make 5000 units, or 0.50. A part that was lost or counted twice
    // would change this sum.
    QCOMPARE(report.tables.first().sums.first().units, qint64(5000));
    QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM FaxAdresse WHERE Bemerkung = ?"),
                   {QStringLiteral("Zeile 1\r\nZeile 2")}),
             5000);
    // A name late in the table must still belong to its own id, so the parts must be written in
    // the order of the source.
    QCOMPARE(count(*db, QStringLiteral("SELECT id FROM FaxAdresse WHERE Name = ?"),
                   {QStringLiteral("Kunde 4097")}),
             4097);
}

// Records the calls of both callbacks in one list, so that their order relative to each other is
// checked too. It calls importTables() directly to set the interval to 2, which makes the short
// fixture tables report progress.
void TestOfficeImport::progressOnLongTables()
{
    const QString target = m_databases->freshName(QStringLiteral("angebot"));
    auto db = m_databases->open(QStringLiteral("Angebot"), target);
    accessimport::CsvFolderSource source(fixture(QStringLiteral("angebot")));
    QStringList calls;
    accessimport::ImportOptions options;
    options.progressEvery = 2;
    options.progress = [&](const QString &table, qint64 rows, qint64 total, bool done) {
        calls.append(QStringLiteral("%1 %2 %3%4")
                         .arg(table)
                         .arg(rows)
                         .arg(total)
                         .arg(done ? QStringLiteral(" fertig") : QString()));
    };
    options.note = [&](const QString &text) { calls.append(text); };
    accessimport::importTables(source, *db, data::schema::tablesOf(data::OfficeDatabase::Angebot),
                               options);
    // FaxAdresse has 4 rows, which gives calls at 2 and at 4, then one more at 4 marked as done;
    // the note on the sort keys comes after that. Gruppen with 2 rows gives one call before the
    // final one. The total is -1 because no row count is known for this source beforehand.
    QCOMPARE(calls,
             (QStringList{QStringLiteral("FaxAdresse 2 -1"), QStringLiteral("FaxAdresse 4 -1"),
                          QStringLiteral("FaxAdresse 4 -1 fertig"),
                          QStringLiteral("FaxAdresse: Sortierschlüssel werden eingetragen …"),
                          QStringLiteral("Gruppen 2 -1"), QStringLiteral("Gruppen 2 -1 fertig"),
                          QStringLiteral("Gruppen: Sortierschlüssel werden eingetragen …")}));
}

// The status tells two kinds of failure apart: 2 when the command line itself is wrong, 1 when it
// is well formed but the source or the target folder does not fit.
void TestOfficeImport::wrongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << QStringList() << 2 << QStringLiteral("Aufruf:");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("angebot"), QStringLiteral("a"),
                                                   QStringLiteral("b"), QStringLiteral("--force")}
                                    << 2 << QStringLiteral("unbekannte Option --force");
    QTest::newRow("missing source")
        << QStringList{QStringLiteral("angebot"), QStringLiteral("/gibt/es/nicht.mdb"),
                       QStringLiteral("x.db")}
        << 1 << QStringLiteral("Die Quelle „/gibt/es/nicht.mdb“ gibt es nicht");
    // The folder exists and can be read, but it holds the tables of the other office database.
    // This must be refused instead of ending as an import of nothing.
    QTest::newRow("source of the other database")
        << QStringList{QStringLiteral("angebot"), fixture(QStringLiteral("velmaro")),
                       QStringLiteral("x.db")}
        << 1
        << QStringLiteral("enthält keine der Tabellen FaxAdresse, Gruppen. Ist es die richtige "
                          "Datenbank?");
    QTest::newRow("target folder missing")
        << QStringList{QStringLiteral("angebot"), fixture(QStringLiteral("angebot")),
                       QStringLiteral("/gibt/es/nicht/angebot.db")}
        << 1 << QStringLiteral("Den Ordner „/gibt/es/nicht“ gibt es nicht.");
}

void TestOfficeImport::wrongArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The target x.db is a relative name. With the temporary folder as the current one, a file
    // created by mistake would land there, where the last check looks for it.
    QDir::setCurrent(dir.path());
    const Run r = kalvorImport(arguments);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.db"))));
}

// The option --replace stands for replacing the data in a database, not for overwriting any file.
// A text file given as target must be refused by name and keep its content byte for byte.
void TestOfficeImport::foreignTargetFileStays()
{
    if (m_databases->engine() != u"SQLite")
        QSKIP("a file target is SQLite's");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("notizen.txt"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Wichtige Notizen, keine Datenbank.\n");
    f.close();
    const Run r = kalvorImport({QStringLiteral("angebot"), fixture(QStringLiteral("angebot")),
                                target, QStringLiteral("--replace")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(target));
    // The file is opened anew, so reading starts at its beginning and sees what is on disk after
    // the run.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Wichtige Notizen, keine Datenbank.\n"));
}

namespace {

// Passed to ScramblePassword() for the password in the old table. The import is expected to carry
// the scrambled bytes over unchanged, so the test never needs to turn them back.
constexpr quint8 kOldKey = 0x5A;

// An old staff table as the old program left it: upper-case field names, a narrow `pw`, a field
// of its own, Windows-1252 texts and scrambled passwords.
void writeOldTable(const QString &path, const QList<QList<QByteArray>> &rows)
{
    // Each inner list gives the fields of one row in the order in which they are added here; a
    // shorter list leaves the remaining fields unset. The texts are written as bytes, so the
    // caller must encode them, for example with cp1252(). They are passed as C strings and end at
    // the first zero byte.
    DBFHandle dbf = DBFCreate(QFile::encodeName(path).constData());
    QVERIFY(dbf);
    DBFAddField(dbf, "VORNAME", FTString, 20, 0);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFAddField(dbf, "KUERZEL", FTString, 3, 0);
    DBFAddField(dbf, "PW", FTString, 12, 0);
    DBFAddField(dbf, "ABTEILUNG", FTString, 10, 0);
    for (int i = 0; i < rows.size(); ++i) {
        for (int f = 0; f < rows[i].size(); ++f)
            DBFWriteStringAttribute(dbf, i, f, rows[i][f].constData());
    }
    // Closing the handle writes the last record and the header, so the table is complete only
    // after this call.
    DBFClose(dbf);
}

// Takes each character below U+0100 as the byte of the same value, which fits Windows-1252 for
// ASCII and for the letters from U+00A0 on: ü, U+00FC, becomes the byte FC. Anything higher
// becomes a question mark, even the euro sign, so the helper suits German letters but not every
// text of that code page.
QByteArray cp1252(const char16_t *text)
{
    QByteArray out;
    for (const QChar c : QString::fromUtf16(text))
        out.append(char(c.unicode() < 256 ? c.unicode() : '?'));
    return out;
}

} // namespace

// One person with an old password and one without go from the old table into an office folder that
// has no staff table yet.
void TestStaffImport::keepsStaffAndOldPasswords()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("alt.dbf"));
    const QByteArray secret = app::ScramblePassword("geheim", kOldKey);
    // The code jm is in lower case and must arrive as JM. The field ABTEILUNG has no counterpart
    // among the fields checked below and must not disturb the import.
    writeOldTable(old, {{cp1252(u"Jürgen"), cp1252(u"Müßig"), "jm", secret, "Verkauf"},
                        {"Anja", cp1252(u"Schäfer"), "AS", "", "Verkauf"}});
    const QString office = dir.filePath(QStringLiteral("buero"));
    QDir().mkpath(office);
    const Run r = kalvorImport({QStringLiteral("staff"), old, office});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral(": 2 Mitarbeiter\n")));
    QVERIFY(r.out.contains(QStringLiteral("  1 Passwörter in der alten Form")));
    QVERIFY(r.out.contains(QStringLiteral("  1 ohne Passwort")));

    const app::StaffTable table(QDir(office).filePath(QStringLiteral("system/ma.dbf")));
    const QList<app::StaffRow> rows = table.rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].vorname, QStringLiteral("Jürgen"));
    QCOMPARE(rows[0].name, QStringLiteral("Müßig"));
    QCOMPARE(rows[0].kuerzel, QStringLiteral("JM"));
    // The password must arrive byte for byte in its old form and must not look like a hash; an
    // empty one stays empty.
    QCOMPARE(rows[0].pw, secret);
    QVERIFY(!app::isPasswordHash(rows[0].pw));
    QCOMPARE(rows[1].pw, QByteArray());
    // Room for the hash that replaces the old password at the next login.
    QCOMPARE(table.passwordWidth(), app::StaffTable::kPasswordWidth);
}

// The old table's texts in the code page its language driver byte names; the office's table in
// Windows-1252, without the .cpg file of the table it replaces.
void TestStaffImport::readsOldCodePage()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("alt.dbf"));
    // The last argument sets the language driver byte in the header of the table. The bytes
    // written below are in that code page, where 0x81 is ü, 0xE1 is ß and 0x9A is Ü, as the
    // expected names show.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(old).constData(), "LDID/2");
    QVERIFY(dbf);
    DBFAddField(dbf, "VORNAME", FTString, 20, 0);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFAddField(dbf, "KUERZEL", FTString, 3, 0);
    DBFAddField(dbf, "PW", FTString, 12, 0);
    DBFWriteStringAttribute(dbf, 0, 0, "J\x81rgen");
    DBFWriteStringAttribute(dbf, 0, 1, "M\x81\xe1ig");
    DBFWriteStringAttribute(dbf, 0, 2, "J\x9a");
    DBFWriteStringAttribute(dbf, 0, 3, "");
    DBFClose(dbf);
    const QString office = dir.filePath(QStringLiteral("buero"));
    QDir().mkpath(office + QStringLiteral("/system"));
    // A .cpg file left from an earlier table names UTF-8. If it stayed, it would contradict the
    // bytes that the import writes, so it must be gone afterwards.
    QFile cpg(QDir(office).filePath(QStringLiteral("system/ma.cpg")));
    QVERIFY(cpg.open(QIODevice::WriteOnly));
    cpg.write("UTF-8");
    cpg.close();

    const Run r = kalvorImport({QStringLiteral("staff"), old, office});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QString current = QDir(office).filePath(QStringLiteral("system/ma.dbf"));
    const QList<app::StaffRow> rows = app::StaffTable(current).rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].displayName(), QStringLiteral("Jürgen Müßig"));
    QCOMPARE(rows[0].kuerzel, QStringLiteral("JÜ"));
    QVERIFY(!cpg.exists());
    // Looks at the raw file, since reading it through StaffTable would hide a wrong encoding that
    // is undone on the way back. Byte 29 of a DBF header is the language driver byte, and the name
    // must appear as Windows-1252 bytes.
    QFile table(current);
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray bytes = table.readAll();
    QCOMPARE(int(quint8(bytes[29])), 0x57);
    QVERIFY(bytes.contains(cp1252(u"Müßig")));
}

// The same command is run first without and then with --replace on an office that already has
// DEMO. The first run must leave the table alone and the second must put AN in its place.
void TestStaffImport::refusesTableWithStaff()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("alt.dbf"));
    writeOldTable(old, {{"Anja", "Neu", "AN", "", ""}});
    const QString office = dir.filePath(QStringLiteral("buero"));
    const QString current = officeWithDemo(office);

    const Run refused = kalvorImport({QStringLiteral("staff"), old, office});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("enthält schon 1 Mitarbeiter. Mit --replace")),
             qPrintable(refused.err));
    QCOMPARE(app::StaffTable(current).rows().first().kuerzel, QStringLiteral("DEMO"));

    const Run replaced =
        kalvorImport({QStringLiteral("staff"), old, office, QStringLiteral("--replace")});
    QVERIFY2(replaced.status == 0, qPrintable(replaced.err));
    QCOMPARE(app::StaffTable(current).rows().first().kuerzel, QStringLiteral("AN"));
    // No file of this name may be left beside the finished table, neither after a successful run
    // nor, in the case below, after a refused one.
    QVERIFY(!QFile::exists(QDir(office).filePath(QStringLiteral("system/ma.import.dbf"))));
}

// Each row gives the short code of the second person and the message expected for it. The old
// field holds 3 characters, which the codes here just fit.
void TestStaffImport::refusesBrokenOldTable_data()
{
    QTest::addColumn<QByteArray>("code"); // of the second row; the first is "AB"
    QTest::addColumn<QString>("says");
    // The codes are compared without regard to case, so ab clashes with AB, and the message names
    // the code in capitals.
    QTest::newRow("one code twice")
        << QByteArray("ab") << QStringLiteral("Das Kürzel AB kommt zweimal vor.");
    // A short code names the protocol files of its user: none may name a folder.
    const QString unusable = QStringLiteral("Das Kürzel „%1“ kann nicht verwendet werden");
    QTest::newRow("slash") << QByteArray("../") << unusable.arg(QStringLiteral("../"));
    QTest::newRow("backslash") << QByteArray("A\\B") << unusable.arg(QStringLiteral("A\\B"));
    QTest::newRow("two dots") << QByteArray("..") << unusable.arg(QStringLiteral(".."));
    // The byte 1 cannot be seen in a message, so it is expected there as the four characters \x01.
    QTest::newRow("control character")
        << QByteArray("A\x01") << unusable.arg(QStringLiteral("A\\x01"));
}

// The run uses --replace, so the table already there is no reason to refuse; only the bad code can
// be. The first person's row is good, yet it must not be taken over either: the office keeps its
// single DEMO.
void TestStaffImport::refusesBrokenOldTable()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("alt.dbf"));
    writeOldTable(old, {{"Anja", "Eins", "AB", "", ""}, {"Bernd", "Zwei", code, "", ""}});
    const QString office = dir.filePath(QStringLiteral("buero"));
    const QString current = officeWithDemo(office);
    const Run r = kalvorImport({QStringLiteral("staff"), old, office, QStringLiteral("--replace")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QCOMPARE(app::StaffTable(current).rows().size(), 1);
    QCOMPARE(app::StaffTable(current).rows().first().kuerzel, QStringLiteral("DEMO"));
    QVERIFY(!QFile::exists(QDir(office).filePath(QStringLiteral("system/ma.import.dbf"))));
}

// An old table that is not there is named; the office's table stays. (Looked for twice, since a
// table being replaced is missing for an instant.)
void TestStaffImport::refusesMissingOldTable()
{
    QTemporaryDir dir;
    const QString office = dir.filePath(QStringLiteral("buero"));
    const QString current = officeWithDemo(office);
    // The path is in an existing folder but the file was never created. The message must carry its
    // name, and DEMO must still be the only person in the office.
    const Run missing =
        kalvorImport({QStringLiteral("staff"), dir.filePath(QStringLiteral("fehlt.dbf")), office});
    QCOMPARE(missing.status, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("fehlt.dbf")), qPrintable(missing.err));
    QCOMPARE(app::StaffTable(current).rows().size(), 1);
    QCOMPARE(app::StaffTable(current).rows().first().kuerzel, QStringLiteral("DEMO"));
}

// The caller owns the returned object, which has no parent. This test needs no database.
QObject *newStaffImportTest()
{
    return new TestStaffImport;
}

// The caller owns the returned object. The databases are passed in as a pointer and used by the
// cases, so they have to outlive it.
QObject *newOfficeImportTest(TestDatabases *databases)
{
    return new TestOfficeImport(databases);
}
