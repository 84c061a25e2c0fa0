// Generating the table of one size: the same rows on both engines, from one seed.

#include "bare.h"
#include "data/daten.h"
#include "data/schema.h"
#include "harness.h"
#include "platform/db/database.h"
#include "platform/db/sortkey.h"
#include "platform/db/table.h"

#include <QDateTime>
#include <QFile>

using namespace platform::db;

namespace bench {

namespace {

// Fills the FaxAdresse table with pseudo-random prospects, on SQLite or on PostgreSQL. Both
// generators first create the schema, then ask generatedRow for row 0, 1, 2 and so on with a
// random generator of the same seed, so the engines hold equal rows. SQLite takes them through one
// prepared INSERT, PostgreSQL as a COPY stream. Statistics follow the load, and finishOfficeTables
// comes last. Since all fields draw from one generator, adding, dropping or moving a draw changes
// the data that follows it.
const QStringList &surnameStarts()
{
    static const QStringList v = {
        QStringLiteral("Mül"),   QStringLiteral("Schm"), QStringLiteral("Bäck"),
        QStringLiteral("Wag"),   QStringLiteral("Kö"),   QStringLiteral("Hof"),
        QStringLiteral("Öz"),    QStringLiteral("Über"), QStringLiteral("Strau"),
        QStringLiteral("Fisch"), QStringLiteral("Wei"),  QStringLiteral("Kra"),
        QStringLiteral("Zim"),   QStringLiteral("Sch"),  QStringLiteral("Neu"),
        QStringLiteral("Hah"),   QStringLiteral("Lan"),  QStringLiteral("Grö"),
        QStringLiteral("Bra"),   QStringLiteral("Fuß"),  QStringLiteral("Ärm"),
        QStringLiteral("Ab"),    QStringLiteral("Dö"),   QStringLiteral("Ey"),
        QStringLiteral("Jä"),    QStringLiteral("Pe"),   QStringLiteral("Ro"),
        QStringLiteral("Vo")};
    return v;
}

const QStringList &surnameEnds()
{
    static const QStringList v = {
        QStringLiteral("ler"),   QStringLiteral("idt"),   QStringLiteral("er"),
        QStringLiteral("ner"),   QStringLiteral("nig"),   QStringLiteral("mann"),
        QStringLiteral("türk"),  QStringLiteral("acker"), QStringLiteral("ß"),
        QStringLiteral("ss"),    QStringLiteral("ke"),    QStringLiteral("berg"),
        QStringLiteral("stein"), QStringLiteral("feld"),  QStringLiteral("hoff"),
        QStringLiteral("el")};
    return v;
}

const QStringList &firstNames()
{
    static const QStringList v = {
        QStringLiteral("Anna"), QStringLiteral("Jürgen"), QStringLiteral("Özlem"),
        QStringLiteral("Hans"), QStringLiteral("Grete"),  QStringLiteral("Björn"),
        QStringLiteral("Lena"), QStringLiteral("Uwe"),    QStringLiteral("Käthe"),
        QStringLiteral("Paul"), QStringLiteral("Marie"),  QStringLiteral("Sören")};
    return v;
}

// A surname of syllables, so that the names branch at every letter as a real customer list
// does: the search cases need a different first record for each prefix typed.
QString syllableName(QRandomGenerator &rng)
{
    static const QStringList onsets = {
        QStringLiteral("b"),  QStringLiteral("d"),  QStringLiteral("f"),  QStringLiteral("g"),
        QStringLiteral("h"),  QStringLiteral("k"),  QStringLiteral("l"),  QStringLiteral("m"),
        QStringLiteral("n"),  QStringLiteral("p"),  QStringLiteral("r"),  QStringLiteral("s"),
        QStringLiteral("t"),  QStringLiteral("w"),  QStringLiteral("z"),  QStringLiteral("sch"),
        QStringLiteral("st"), QStringLiteral("br"), QStringLiteral("kr"), QStringLiteral("tr"),
        QStringLiteral("j"),  QStringLiteral("v"),  QStringLiteral("fl"), QStringLiteral("gr")};
    static const QStringList vowels = {
        QStringLiteral("a"),  QStringLiteral("e"),  QStringLiteral("i"),  QStringLiteral("o"),
        QStringLiteral("u"),  QStringLiteral("ä"),  QStringLiteral("ö"),  QStringLiteral("ü"),
        QStringLiteral("ei"), QStringLiteral("au"), QStringLiteral("ie"), QStringLiteral("y")};
    // The empty coda stands twice among the 14, so about one syllable in seven ends in its vowel.
    static const QStringList codas = {QString(),
                                      QString(),
                                      QStringLiteral("n"),
                                      QStringLiteral("r"),
                                      QStringLiteral("l"),
                                      QStringLiteral("s"),
                                      QStringLiteral("ß"),
                                      QStringLiteral("ck"),
                                      QStringLiteral("tz"),
                                      QStringLiteral("nn"),
                                      QStringLiteral("ll"),
                                      QStringLiteral("rt"),
                                      QStringLiteral("m"),
                                      QStringLiteral("x")};
    QString name;
    // bounded(2) gives 0 or 1, so a name has two or three syllables.
    const int syllables = 2 + rng.bounded(2);
    for (int i = 0; i < syllables; ++i)
        name += onsets[rng.bounded(int(onsets.size()))] + vowels[rng.bounded(int(vowels.size()))] +
                codas[rng.bounded(int(codas.size()))];
    // No onset is empty, so there is a first character to raise: "sch" becomes "Sch".
    name[0] = name[0].toUpper();
    return name;
}

} // namespace

// Half of the names come from syllableName, the others from a start and an end, such as "Mül" +
// "ler". How many numbers are drawn depends on the path taken, and chooseTypings grows its words
// from this function too, so a change here alters both the rows and the typed words.
QString randomName(QRandomGenerator &rng)
{
    if (rng.bounded(2) == 0)
        return syllableName(rng);
    QString name = surnameStarts()[rng.bounded(int(surnameStarts().size()))] +
                   surnameEnds()[rng.bounded(int(surnameEnds().size()))];
    // One in four of these names, one in eight of all, becomes a double name such as
    // "Müller-Hofmann".
    if (rng.bounded(4) == 0)
        name += u'-' + surnameStarts()[rng.bounded(int(surnameStarts().size()))] +
                surnameEnds()[rng.bounded(int(surnameEnds().size()))];
    return name;
}

namespace {

// The 22 names must keep the order of the values in generatedRow. The same text serves the INSERT
// and the COPY, and generateSqlite counts its commas to get the number of placeholders.
const char *kGeneratedColumns =
    "KDNr, Name, Name_sortkey, Vorname, Strasse, PLZ, Ort, Telefon, Telefax, email, Laufzeit, "
    "Preis, Folgemonat, Rubrik, Vermittler, angelegt, Interessent, Bearbeiter, Versandart, "
    "Groesse, Typ, Gruppe";

// One generated prospect as texts in the order of kGeneratedColumns; both engines get the same.
QStringList generatedRow(QRandomGenerator &rng, int i)
{
    // Row i is dated i minutes after this start: row 90 gets 2020-01-01 09:30.
    static const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    const QString name = randomName(rng);
    // Eleven digits, more than an int holds, hence the LL. Telefon and Telefax get the same
    // number.
    const QString phone = QString::number(49000000000LL + rng.bounded(999999999));
    QStringList v;
    // The customer numbers run from 10000 without a gap, and timeNumberRule needs that: with 1000
    // rows its first bound is 10500 and it expects 10499, the number of row 499. Typ is "ANZ", not
    // the "AZ" of the dispatch run, so a row that draws Versandart 1 is not counted among the
    // run's markers.
    v << QString::number(10000 + i) << name << germanSortKey(name)
      << firstNames()[rng.bounded(int(firstNames().size()))]
      << QStringLiteral("Hauptstraße %1").arg(rng.bounded(200))
      << QString::number(10000 + rng.bounded(89999)) << QStringLiteral("Köln") << phone << phone
      << name.toLower() + QStringLiteral("@example.org") << QStringLiteral("3 Monate")
      << QString::number(double(rng.bounded(100000)) / 100.0, 'f', 2)
      << QString::number(double(rng.bounded(10000)) / 100.0, 'f', 2)
      << QStringLiteral("Stellenmarkt") << QStringLiteral("Muster, Max")
      << start.addSecs(qint64(i) * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
      << QStringLiteral("1") << QStringLiteral("ABC") << QString::number(rng.bounded(4))
      << QStringLiteral("2-spaltig 50 mm") << QStringLiteral("ANZ")
      << QString::number(rng.bounded(10));
    return v;
}

// The prospect database as an office's is made: FaxAdresse with its name keys, its indexes and
// the index of the fax duplicate check, and the groups.
void createOfficeTables(Database &db)
{
    data::schema::createTables(db, data::schema::tablesOf(data::OfficeDatabase::Angebot));
    db.run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES (?)"), {QStringLiteral("Autohaus")});
    db.run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES (?)"), {QStringLiteral("Bäckerei")});
}

// The first open of the table, as a workstation with the right to change tables does it: it
// adds the trigger that keeps the name keys (the rows were written with their keys).
void finishOfficeTables(const QString &target)
{
    Database db(data::angebotAlias());
    db.setDatabaseName(target);
    Table t(&db, data::schema::faxAdresse().name);
    // checkData stops a child whose table has no trigger, so both generators need this step.
    t.open();
    t.close();
}

} // namespace

void generateSqlite(int rows, const QString &file)
{
    // Starts from an empty file, so no rows of an earlier run remain.
    QFile::remove(file);
    {
        // The block ends the Database before Bare opens the same file.
        Database db(data::angebotAlias());
        db.setDatabaseName(file);
        db.setCreateIfMissing(true);
        createOfficeTables(db);
    }
    Bare bare(false, file);
    // One mark stands already, so the loop starts at 1 and adds 21 for the 22 columns.
    QByteArray marks = "?";
    for (int i = 1; i < QString::fromLatin1(kGeneratedColumns).split(u',').size(); ++i)
        marks += ", ?";
    const int insert = bare.prepare(QByteArray("INSERT INTO FaxAdresse (") + kGeneratedColumns +
                                    ") VALUES (" + marks + ")");
    // Must stay the same seed as in generatePostgres, or the engines would be measured on
    // different rows.
    QRandomGenerator rng(kSeed + 2);
    // One transaction for the whole load; otherwise SQLite would commit each INSERT by itself,
    // which is far slower.
    bare.exec("BEGIN");
    for (int i = 0; i < rows; ++i) {
        QVariantList values;
        for (const QString &v : generatedRow(rng, i))
            values.append(v);
        // The INSERT returns no rows, so the callback has nothing to read.
        bare.run(insert, values, [](const Bare::Row &) { return false; });
    }
    bare.exec("COMMIT");
    bare.finalize(insert);
    // Gives the query planner statistics of the full table.
    bare.exec("ANALYZE");
    finishOfficeTables(file);
}

namespace {

// Escapes a value for COPY's text format, where tab separates fields and newline ends a row. A
// backslash in the data is doubled, so a value "\N" arrives as text and not as NULL.
QByteArray copyText(const QString &value)
{
    QByteArray out = value.toUtf8();
    // The backslash goes first: done later, it would double the backslashes that the other
    // replacements put in.
    out.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return out;
}

} // namespace

void generatePostgres(int rows, const QString &uri)
{
    {
        Database db(data::angebotAlias());
        db.setDatabaseName(uri);
        // The database on the server outlives a run, so its old tables are dropped here instead of
        // a file being removed.
        data::schema::dropTables(db, data::schema::tablesOf(data::OfficeDatabase::Angebot));
        createOfficeTables(db);
    }
    Bare bare(true, uri);
    PGconn *conn = bare.pgConnection();
    bare.exec("BEGIN");
    PGresult *r = PQexec(
        conn, (QByteArray("COPY FaxAdresse (") + kGeneratedColumns + ") FROM STDIN").constData());
    // The status is read before PQclear frees the result, and fail comes after it because it
    // throws.
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!copying)
        fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
    QRandomGenerator rng(kSeed + 2);
    QByteArray buffer;
    for (int i = 0; i < rows; ++i) {
        const QStringList values = generatedRow(rng, i);
        for (int c = 0; c < values.size(); ++c) {
            if (c)
                buffer += '\t';
            buffer += copyText(values[c]);
        }
        buffer += '\n';
        // Sends whenever more than 1 MiB has gathered, and at the last row whatever is left. With
        // no rows the loop sends nothing and the COPY ends empty.
        if (buffer.size() > (1 << 20) || i + 1 == rows) {
            if (PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
                fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
            buffer.clear();
        }
    }
    // A null message ends the COPY normally; a text here would make the server abort it.
    if (PQputCopyEnd(conn, nullptr) != 1)
        fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
    // Whether the server accepted the rows shows only in this result, for instance when a value
    // does not fit its column.
    r = PQgetResult(conn);
    const bool copied = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    // libpq takes no new command until PQgetResult has returned null, so the rest is drained
    // before COMMIT.
    while ((r = PQgetResult(conn)))
        PQclear(r);
    if (!copied)
        fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
    bare.exec("COMMIT");
    // PostgreSQL refuses VACUUM inside a transaction, so it has to follow the COMMIT.
    bare.exec("VACUUM ANALYZE FaxAdresse");
    finishOfficeTables(uri);
}

} // namespace bench
