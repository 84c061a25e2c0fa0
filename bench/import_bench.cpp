// Taking an old offer database over: FaxAdresse and Gruppen, in mdb-export's CSV form, imported
// into a new SQLite file by kalvor-import's code (the sort keys filled, counts and sums checked).
// Run by hand:
//   bench_import [--rows 1000000] [--dir <folder>] [--source <folder of exported tables>]
//                [--runs N] [--floor]
//   bench_import --mdb <Access file> [--runs N] [--dir <folder>]
// Without --source the tables are generated into <folder>/quelle first (kept for the next run).
// --floor runs sqlite3's own CSV import of the same tables after each import (package sqlite3);
// --mdb imports an Access file's own tables through mdb-export, as kalvor-import reads them.

#include "data/schema.h"
#include "importer.h"
#include "platform/db/catalog.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// std::exit does not unwind the stack, so locals of the callers are not destroyed and a
// half-written .part file stays on disk. Output files that a later run reuses therefore get their
// final name as the last step.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "bench_import: %s\n", qPrintable(message));
    std::exit(1);
}

// A quote inside a CSV field is written twice: 5" becomes "5""" with the outer quotes.
QByteArray quoted(const QString &text)
{
    QByteArray b = text.toUtf8();
    b.replace('"', "\"\"");
    return '"' + b + '"';
}

// Four decimals, the last two zero: 1005 cents give 10 and 5, padded to 05, so 10.0500. The value
// must not be negative, as the remainder would then carry a sign of its own.
QByteArray amount(qint64 cents)
{
    return QByteArray::number(cents / 100) + '.' +
           QByteArray::number(cents % 100).rightJustified(2, '0') + "00";
}

// One million prospects with every field as an old table holds them: German names with umlauts,
// memo texts with line breaks and quotes, amounts, dates, flags, nulls.
void generate(const QString &folder, qint64 rows)
{
    QDir().mkpath(folder);
    const QStringList names = {
        QStringLiteral("Müller"), QStringLiteral("Schäfer"),  QStringLiteral("Öztürk"),
        QStringLiteral("Weiß"),   QStringLiteral("Groß"),     QStringLiteral("Becker"),
        QStringLiteral("Krüger"), QStringLiteral("Hoffmann"), QStringLiteral("Zimmermann"),
        QStringLiteral("Ärmel"),  QStringLiteral("Fuß"),      QStringLiteral("Lange")};
    const QStringList vornamen = {QStringLiteral("Jürgen"), QStringLiteral("Anja"),
                                  QStringLiteral("Selin"),  QStringLiteral("Thomas"),
                                  QStringLiteral("Birgit"), QStringLiteral("Zoë")};
    const QStringList orte = {QStringLiteral("München"), QStringLiteral("Köln"),
                              QStringLiteral("Düsseldorf"), QStringLiteral("Görlitz")};
    // Gruppen.csv is finished before FaxAdresse.csv appears, because main takes the latter's
    // existence as proof that the whole folder is ready.
    QFile g(QDir(folder).filePath(QStringLiteral("Gruppen.csv")));
    if (!g.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(g.fileName()));
    g.write("id,Gruppe\n1,\"Stammkunde\"\n2,\"Neukunde\"\n3,\"Vereine & Verbände\"\n");
    g.close();

    // Written under another name first: a run broken off half way leaves no FaxAdresse.csv that
    // the next run would take for a full table.
    QFile f(QDir(folder).filePath(QStringLiteral("FaxAdresse.csv.part")));
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(f.fileName()));
    f.write("id,KDNr,Name,Vorname,Name2,Anrede,Strasse,PLZ,Ort,Telefon,Telefax,email,aktiv,"
            "Bemerkung,Marker,Laufzeit,Preis,Folgemonat,Rubrik,Vermittler,angelegt,Interessent,"
            "Bearbeiter,Laufzeit2,Preis2,Versandart,Groesse,Typ,Gruppe\n");
    // The fixed seed starts the same random sequence in each run, so figures from newly generated
    // tables stay comparable.
    QRandomGenerator gen(4711);
    QByteArray block;
    for (qint64 i = 1; i <= rows; ++i) {
        const QString name = names[gen.bounded(int(names.size()))] + QString::number(i % 977);
        const QString vorname = vornamen[gen.bounded(int(vornamen.size()))];
        const QByteArray sep(",");
        // The fields must keep the order of the header line above. An empty QByteArray leaves
        // nothing between two commas, which makes the null. Row 70, for example, has Name2 and a
        // Bemerkung (70 divides by 5 and 10) but no email, Preis2 or Gruppe, and is dated
        // 2024-11-15 08:10:00. Days end at 28, so the date is valid in every month.
        block += QByteArray::number(i) + sep + QByteArray::number(10000 + i) + sep + quoted(name) +
                 sep + quoted(vorname) + sep +
                 (i % 5 == 0 ? quoted(QStringLiteral("GmbH & Co. KG")) : QByteArray()) + sep +
                 quoted(QStringLiteral("Sehr geehrte Damen und Herren,")) + sep +
                 quoted(QStringLiteral("Hauptstraße %1").arg(1 + i % 120)) + sep +
                 quoted(QString::number(10000 + gen.bounded(89999))) + sep +
                 quoted(orte[gen.bounded(int(orte.size()))]) + sep +
                 quoted(QStringLiteral("0%1 %2").arg(30 + i % 70).arg(gen.bounded(999999))) + sep +
                 quoted(QStringLiteral("0%1 %2").arg(30 + i % 70).arg(gen.bounded(999999))) + sep +
                 (i % 3 == 0 ? quoted(QStringLiteral("info%1@example.org").arg(i)) : QByteArray()) +
                 sep + "1" + sep +
                 (i % 10 == 0 ? quoted(QStringLiteral("Rückruf erbeten.\r\nSagt \"später\"."))
                              : QByteArray()) +
                 sep + "0" + sep + quoted(QStringLiteral("3 Monate")) + sep +
                 amount(1000 + gen.bounded(200000)) + sep + amount(gen.bounded(50000)) + sep +
                 quoted(QStringLiteral("Immobilien")) + sep +
                 quoted(QStringLiteral("Schäfer, Anja")) + sep +
                 quoted(QStringLiteral("2024-%1-%2 %3:%4:00")
                            .arg(1 + i % 12, 2, 10, QChar(u'0'))
                            .arg(1 + i % 28, 2, 10, QChar(u'0'))
                            .arg(8 + i % 10, 2, 10, QChar(u'0'))
                            .arg(i % 60, 2, 10, QChar(u'0'))) +
                 sep + "1" + sep + quoted(QStringLiteral("JM")) + sep +
                 quoted(QStringLiteral("6 Monate")) + sep +
                 (i % 4 == 0 ? amount(gen.bounded(300000)) : QByteArray()) + sep +
                 QByteArray::number(i % 4) + sep + quoted(QStringLiteral("1-spaltig 45 × 20 mm")) +
                 sep + quoted(QStringLiteral("AZ")) + sep +
                 (i % 7 == 0 ? QByteArray() : QByteArray::number(1 + i % 3)) + '\n';
        // Collecting about 1 MB per write keeps memory flat for any number of rows and spares a
        // call for each row.
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    // Pushes out what QFile still buffers, so that a failure here is reported before the file gets
    // its final name.
    if (!f.flush())
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(f.fileName()));
    f.close();
    const QString done = QDir(folder).filePath(QStringLiteral("FaxAdresse.csv"));
    // QFile::rename does not replace an existing file, so an old one has to go first.
    QFile::remove(done);
    if (!QFile::rename(f.fileName(), done))
        fail(QStringLiteral("%1 lässt sich nicht umbenennen").arg(f.fileName()));
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes. It is the highest value since the process began, so a
    // later run cannot show less than an earlier one, and generating the tables counts too. The
    // sqlite3 child process is not included.
    return u.ru_maxrss / 1024.0;
}

// Takes a copy, so sorting leaves the caller's order of runs alone. An even count gives the mean
// of the middle two: 3, 1, 2, 10 sort to 1, 2, 3, 10 and yield 2.5.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty()    ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The SQL that makes the imported database's tables and indexes, without the sort keys, which
// sqlite3 cannot make: its indexes on a name's text stand for those on the name's key.
QStringList floorSchema(const QString &imported)
{
    QStringList sql;
    platform::db::Database db(QStringLiteral("Vorlage"));
    db.setDatabaseName(imported);
    // Descending order puts 'table' before 'index'. Rows without SQL are the indexes SQLite makes
    // by itself for constraints; they come back with their table and cannot be created by
    // statement.
    QSqlQuery q = db.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('table', "
                                        "'index') AND sql IS NOT NULL AND name NOT LIKE "
                                        "'zz_%' AND name NOT LIKE 'sqlite_%' ORDER BY type DESC"));
    while (q.next()) {
        QString text = q.value(0).toString();
        // The order of the two replacements matters. First the key column goes from the table's
        // SQL: "Name TEXT, Name_sortkey TEXT" becomes "Name TEXT". Then the suffix goes from what
        // is left, so an index on Name_sortkey becomes one on Name. The other way round, the
        // pattern would find nothing and the table would declare Name twice.
        static const QRegularExpression keyColumn(QStringLiteral(", *\\w+_sortkey TEXT"));
        text.replace(keyColumn, QString());
        text.replace(QStringLiteral("_sortkey"), QString());
        sql.append(text + u';');
    }
    return sql;
}

// The rows a table of a SQLite file holds.
qint64 rowsIn(const QString &file, const QString &table)
{
    platform::db::Database db(QStringLiteral("Zaehlung"));
    db.setDatabaseName(file);
    // The name is put between quotes as it is, so it must not contain one itself. Callers pass
    // fixed names or ones that passed isIdentifier.
    QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The floor: sqlite3's own CSV import of the same tables into the same layout, the indexes built
// after the rows, in one transaction as the import has it.
double runFloor(const QString &source, const QString &dir, const QStringList &schema, qint64 rows)
{
    const QString target = QDir(dir).filePath(QStringLiteral("floor.db"));
    // The schema's CREATE TABLE statements would fail on the tables of an earlier run.
    QFile::remove(target);
    QStringList script{QStringLiteral("BEGIN;")};
    QStringList indexes;
    // Tables go straight into the script and everything else waits in indexes, to be appended
    // after the rows.
    for (const QString &s : schema)
        (s.startsWith(u"CREATE TABLE") ? script : indexes).append(s);
    script.append(QStringLiteral(".mode csv"));
    // The tables exist already, and then .import takes the first line of a file for data, so the
    // header has to be skipped.
    for (const QString &table : {QStringLiteral("FaxAdresse"), QStringLiteral("Gruppen")})
        script.append(QStringLiteral(".import --skip 1 '%1' %2")
                          .arg(QDir(source).filePath(table + QStringLiteral(".csv")), table));
    script += indexes;
    script.append(QStringLiteral("COMMIT;"));
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    // With -bail sqlite3 stops at the first error and exits with a code other than 0, which the
    // check below relies on. Otherwise it would go on with the rest of the script.
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), target});
    if (!p.waitForStarted())
        fail(QStringLiteral("sqlite3 lässt sich nicht starten (Debian-Paket sqlite3)"));
    p.write((script.join(u'\n') + u'\n').toUtf8());
    // The end of its input is what makes sqlite3 quit; without it the wait below would never
    // return.
    p.closeWriteChannel();
    // -1 lifts QProcess's default limit of 30 seconds, which a large table can exceed.
    p.waitForFinished(-1);
    // Read before the checks, so counting the rows is not part of the figure. Starting the process
    // and the commit are.
    const double seconds = timer.elapsed() / 1000.0;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(p.readAllStandardError())));
    // A floor that loaded fewer rows than the import is no floor.
    const qint64 loaded = rowsIn(target, QStringLiteral("FaxAdresse"));
    if (loaded != rows)
        fail(QStringLiteral("sqlite3 hat %1 statt %2 Interessenten geladen").arg(loaded).arg(rows));
    return seconds;
}

// What one timed import yields. rows counts the first table of the report alone, not all of them.
// runFloor compares it with FaxAdresse's count, so that table has to come first in the report.
struct Imported
{
    double seconds = 0;
    qint64 rows = 0;
    QString report;
};

Imported runImport(accessimport::Source &from, const QString &target,
                   const QVector<data::TableDef> &tables)
{
    // Each run imports into a new file, so none finds rows or pages of the one before.
    QFile::remove(target);
    platform::db::Database db(data::angebotAlias());
    db.setCreateIfMissing(true);
    db.setKeepConnection(true);
    db.setDatabaseName(target);
    QElapsedTimer timer;
    timer.start();
    const accessimport::ImportReport report = accessimport::importTables(from, db, tables, {});
    Imported done;
    done.seconds = timer.elapsed() / 1000.0;
    // value() gives a default entry where at() would run past the end of an empty report.
    done.rows = report.tables.value(0).rows;
    done.report = accessimport::formatReport(report);
    return done;
}

// The target tables for an Access file's own tables: each column by its Access type (binary ones
// left out). Tables whose names or columns are no plain identifiers are left out.
QVector<data::TableDef> tablesOfFile(accessimport::MdbSource &mdb)
{
    using platform::db::FieldType;
    QVector<data::TableDef> defs;
    for (const QString &name : mdb.tables()) {
        if (!platform::db::isIdentifier(name))
            continue;
        data::TableDef def;
        def.name = name;
        bool usable = true;
        for (const accessimport::SourceColumn &c : mdb.columns(name)) {
            // One unsuitable column name drops the whole table, while a binary column drops out
            // alone.
            if (!platform::db::isIdentifier(c.name)) {
                usable = false;
                break;
            }
            // Text with the source's size is the starting point; kinds the switch does not name
            // keep it.
            platform::db::FieldDef f(c.name, FieldType::String, c.size);
            switch (c.kind) {
            case accessimport::SourceKind::Memo:
                f.type = FieldType::Memo;
                break;
            case accessimport::SourceKind::Integer:
                f.type = FieldType::LargeInt;
                break;
            case accessimport::SourceKind::Float:
                f.type = FieldType::Float;
                break;
            case accessimport::SourceKind::Currency:
                f.type = FieldType::Currency;
                break;
            case accessimport::SourceKind::Boolean:
                f.type = FieldType::Boolean;
                break;
            case accessimport::SourceKind::DateTime:
                f.type = FieldType::DateTime;
                break;
            case accessimport::SourceKind::Binary:
                // Continues the loop over the columns, not the switch, so the append below is
                // skipped and the column is missing from the target table.
                continue;
            default:
                break;
            }
            def.fields.append(f);
        }
        // A table with nothing but binary columns has no fields left and cannot be created.
        if (usable && !def.fields.isEmpty())
            defs.append(def);
    }
    return defs;
}

// mdb-export of one table as the import runs it; the bytes it wrote.
qint64 exportTable(const QString &file, const QString &table)
{
    QProcess p;
    // The options are the ones MdbSource itself states, so this output is comparable to what the
    // import reads. The "--" keeps a file or table name that begins with a dash from being read as
    // an option.
    p.start(QStringLiteral("mdb-export"), accessimport::MdbSource::exportOptions()
                                              << QStringLiteral("--") << file << table);
    qint64 bytes = 0;
    // Reads and drops the output while the process runs; if it were left until the end, QProcess
    // would buffer a whole table in memory. The loop ends when nothing more can arrive, and the
    // read after it picks up any rest.
    while (p.waitForReadyRead(-1))
        bytes += p.readAllStandardOutput().size();
    p.waitForFinished(-1);
    bytes += p.readAllStandardOutput().size();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("mdb-export %1 %2 ist gescheitert").arg(file, table));
    return bytes;
}

// The import of an Access file's own tables through mdb-export (kalvor-import's way), and
// mdb-export alone: per table, and what one more megabyte of output costs it, between the file's
// smallest and largest table.
void runMdb(const QString &file, const QString &dir, int runs)
{
    accessimport::MdbSource mdb(file);
    const QVector<data::TableDef> tables = tablesOfFile(mdb);
    if (tables.isEmpty())
        fail(QStringLiteral("%1 hat keine Tabelle mit einfachen Namen").arg(file));
    qint64 sourceRows = 0;
    for (const data::TableDef &t : tables)
        sourceRows += mdb.rowCount(t.name);
    QVector<qint64> bytes(tables.size());
    QVector<QVector<double>> seconds(tables.size());
    QVector<double> imports;
    QString report;
    for (int run = 0; run < runs; ++run) {
        // Exports and import take turns within a run, so a slow spell of the machine affects both
        // figures and not just one.
        for (int t = 0; t < tables.size(); ++t) {
            QElapsedTimer timer;
            timer.start();
            bytes[t] = exportTable(file, tables[t].name);
            seconds[t].append(timer.nsecsElapsed() / 1e9);
        }
        // A new source for each run, so that nothing an earlier one may have kept shortens this
        // import.
        accessimport::MdbSource from(file);
        const Imported done =
            runImport(from, QDir(dir).filePath(QStringLiteral("access.db")), tables);
        imports.append(done.seconds);
        report = done.report;
        // Every row of every table arrived, or there is no figure.
        for (const data::TableDef &t : tables) {
            const qint64 want = mdb.rowCount(t.name);
            const qint64 got = rowsIn(QDir(dir).filePath(QStringLiteral("access.db")), t.name);
            if (got != want)
                fail(QStringLiteral("%1: %2 statt %3 Zeilen importiert")
                         .arg(t.name)
                         .arg(got)
                         .arg(want));
        }
    }
    std::printf("%s", qPrintable(report));
    // Strict comparisons keep the first table on a tie, so with one table, or several of equal
    // size, both stay 0 and no rate is printed.
    int smallest = 0, largest = 0;
    double exportAll = 0;
    for (int t = 0; t < tables.size(); ++t) {
        // The sum of each table's median, not the median of whole rounds, so a single slow export
        // does not carry over into the total.
        exportAll += median(seconds[t]);
        if (bytes[t] < bytes[smallest])
            smallest = t;
        if (bytes[t] > bytes[largest])
            largest = t;
        std::printf("  mdb-export %s: %lld rows, %.0f kB in %.1f ms\n", qPrintable(tables[t].name),
                    qlonglong(mdb.rowCount(tables[t].name)), bytes[t] / 1e3,
                    median(seconds[t]) * 1e3);
    }
    const double i = median(imports);
    std::printf("Access file %s (%.1f MB): %d tables, %lld rows; import through mdb-export %.3f s "
                "(%.0f rows/s), mdb-export of the same tables alone %.3f s; median of %d\n",
                qPrintable(file), QFileInfo(file).size() / 1e6, int(tables.size()),
                qlonglong(sourceRows), i, sourceRows / i, exportAll, runs);
    // The difference cancels the cost of starting the process, which both exports pay. With 1 MB
    // in 0.03 s and 21 MB in 0.13 s, 20 MB took 0.10 s more, so 200 MB/s. If the larger table was
    // not slower, noise outweighs the effect and no rate is given.
    const double extra = median(seconds[largest]) - median(seconds[smallest]);
    if (largest != smallest && extra > 0)
        std::printf("mdb-export writes %.1f MB/s beyond its start (%s against %s)\n",
                    (bytes[largest] - bytes[smallest]) / 1e6 / extra,
                    qPrintable(tables[largest].name), qPrintable(tables[smallest].name));
}

// Reads four bytes, lowest first: 34 12 00 00 gives 0x1234. The cast is needed where char is
// signed, as a byte from 0x80 up would otherwise spread ones over the higher bits. The caller
// makes sure that at + 3 lies inside d.
quint32 le32(const QByteArray &d, qint64 at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
}

// The two-byte form of le32, with the same need for the cast and for a position inside d.
quint16 le16(const QByteArray &d, qint64 at)
{
    return quint16(static_cast<unsigned char>(d[at]) |
                   (static_cast<unsigned char>(d[at + 1]) << 8));
}

// A large Access file made from a small one (nothing packaged for Debian writes Access files,
// and mdbtools' own writer cannot add pages): the data pages of one table are appended again and
// again, the table's row count set to match, and its usage map marked as of an unknown kind, so
// that mdbtools reads every page of the file for the table's rows, as it does with a map it
// cannot read. Every copy holds the same rows; the table's ids repeat.
QString growMdb(const QString &file, const QString &table, qint64 rows, const QString &dir)
{
    // File, table and row count are all in the name, so a file found under it was made for the
    // same request and is used again.
    const QString target = QDir(dir).filePath(
        QStringLiteral("%1-%2-%3.mdb").arg(QFileInfo(file).completeBaseName(), table).arg(rows));
    if (QFileInfo::exists(target))
        return target;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 lässt sich nicht lesen").arg(file));
    QByteArray d = in.readAll();
    const bool jet4 = d.size() > 0x14 && d[0x14] != 0;
    // Page size and offsets differ between the two formats and have to change together. numRowsAt,
    // numColsAt and usageMapAt count from the start of the table's definition page, rowCountAt
    // from the start of a page that holds rows.
    const qint64 page = jet4 ? 4096 : 2048;
    const int rowCountAt = jet4 ? 0x0c : 0x08, numRowsAt = jet4 ? 16 : 12,
              numColsAt = jet4 ? 45 : 25, usageMapAt = jet4 ? 55 : 35;
    accessimport::MdbSource mdb(file);
    const qint64 count = mdb.rowCount(table);
    const int columns = int(mdb.columns(table).size());
    // Also keeps the division by count below from dividing by zero.
    if (count <= 0)
        fail(QStringLiteral("%1 hat keine Zeilen in %2").arg(file, table));
    // The table's definition page, as the catalog's row of the table gives it.
    qint64 tdef = -1;
    {
        const std::unique_ptr<accessimport::RowReader> catalog =
            mdb.read(QStringLiteral("MSysObjects"));
        const int id = int(catalog->header().indexOf(QStringLiteral("Id")));
        const int name = int(catalog->header().indexOf(QStringLiteral("Name")));
        const int type = int(catalog->header().indexOf(QStringLiteral("Type")));
        accessimport::CsvRecord r;
        // A missing catalog column has index -1; the loop is then skipped, tdef stays -1 and the
        // check below reports the table as not found.
        while (id >= 0 && name >= 0 && type >= 0 && catalog->next(r)) {
            if (r.text(name) == table && r.text(type) == u"1")
                tdef = r.text(id).toLongLong() & 0xFFFFFF;
        }
        catalog->finish();
    }
    // Nothing is changed unless the page is surely the right one: its type byte marks a table
    // definition, and its row and column counts agree with what MdbSource reports. The bounds test
    // has to stand first, since the later terms index into the page.
    if (tdef <= 0 || (tdef + 1) * page > d.size() || d[tdef * page] != 0x02 ||
        le32(d, tdef * page + numRowsAt) != quint32(count) ||
        le16(d, tdef * page + numColsAt) != columns)
        fail(QStringLiteral("%1 ist in %2 nicht zu finden").arg(table, file));
    QByteArray pages;
    for (qint64 p = 0; p < d.size() / page; ++p) {
        // A data page has type 1 and names its table's definition page at offset 4. The pages are
        // copied as they are and stay valid anywhere in the file, since each names its owner by
        // that number.
        if (d[p * page] == 0x01 && le32(d, p * page + 4) == quint32(tdef))
            pages += d.mid(p * page, page);
    }
    // The usage map is a row of another page: its first byte names its kind.
    const qint64 mapRow = static_cast<unsigned char>(d[tdef * page + usageMapAt]);
    const qint64 mapPage = le32(d, tdef * page + usageMapAt + 1) & 0xFFFFFF;
    // After the page's row count comes a list of two-byte row positions. In the newer format the
    // entry for row 1 lies at 0x0c + 2 + 2 = 16. The upper three bits of an entry are flags, so
    // 0x1FFF keeps just the position.
    const qint64 mapAt =
        mapPage * page + (le16(d, mapPage * page + rowCountAt + 2 + 2 * mapRow) & 0x1FFF);
    // Changes the copy in memory; the file that was read stays as it is.
    d[mapAt] = char(0x7F);
    // Rounds up to whole sets of the table's rows and takes off the set already there. For 1000000
    // rows from 300, 1000299 / 300 is 3334, so 3333 copies are appended and total becomes 1000200.
    // If the table already has enough rows, copies is 0.
    const qint64 copies = (rows + count - 1) / count - 1;
    const quint32 total = quint32(count * (copies + 1));
    // The reverse of le32, lowest byte first. The count has to match the pages appended below,
    // because runMdb refuses a result whose row counts differ.
    for (int i = 0; i < 4; ++i)
        d[tdef * page + numRowsAt + i] = char((total >> (8 * i)) & 0xFF);
    QFile out(target + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly) || out.write(d) != d.size())
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(out.fileName()));
    for (qint64 c = 0; c < copies; ++c) {
        if (out.write(pages) != pages.size())
            fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(out.fileName()));
    }
    out.close();
    // The final name appears after the last page is written, so the check for an existing target
    // never finds a partial file.
    if (!QFile::rename(out.fileName(), target))
        fail(QStringLiteral("%1 lässt sich nicht umbenennen").arg(out.fileName()));
    std::printf("made %s: %s with %u rows (%lld data pages, %lld times)\n", qPrintable(target),
                qPrintable(table), total, qlonglong(pages.size() / page), qlonglong(copies + 1));
    return target;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 rows = 1000000;
    int runs = 1;
    bool floor = false;
    // A fixed folder that is not deleted at the end, so generated tables and grown files serve
    // later runs.
    QString dir = QDir::temp().filePath(QStringLiteral("zazevor-import-bench"));
    QString source;
    QString mdb;
    // Has an effect together with --mdb alone, where --rows then sets the size to reach. Without
    // --grow, an --mdb run ignores --rows.
    QString grow; // a table of the --mdb file, grown to --rows rows
    for (int i = 1; i < args.size(); ++i) {
        // An option that stands last without its value fails this test and ends up in the error
        // branch as an unknown argument.
        if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toLongLong();
        else if (args[i] == u"--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == u"--floor")
            floor = true;
        else if (args[i] == u"--dir" && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == u"--source" && i + 1 < args.size())
            source = args[++i];
        else if (args[i] == u"--mdb" && i + 1 < args.size())
            mdb = args[++i];
        else if (args[i] == u"--grow" && i + 1 < args.size())
            grow = args[++i];
        else
            fail(QStringLiteral("unbekanntes Argument %1").arg(args[i]));
    }
    // Text that is no number converts to 0, so it is rejected here as well.
    if (rows <= 0 || runs <= 0)
        fail(QStringLiteral("--rows und --runs brauchen eine Zahl größer als 0"));
    QDir().mkpath(dir);
    try {
        if (!mdb.isEmpty()) {
            if (!grow.isEmpty())
                mdb = growMdb(mdb, grow, rows, dir);
            runMdb(mdb, dir, runs);
            return 0;
        }
        QElapsedTimer timer;
        if (source.isEmpty()) {
            // The row count is part of the folder's name, so a run with another --rows does not
            // pick up tables of the wrong size.
            source = QDir(dir).filePath(QStringLiteral("quelle-%1").arg(rows));
            if (!QFileInfo::exists(QDir(source).filePath(QStringLiteral("FaxAdresse.csv")))) {
                timer.start();
                generate(source, rows);
                std::printf("generated %lld rows in %.1f s\n", qlonglong(rows),
                            timer.elapsed() / 1000.0);
            }
        }
        const QFileInfo csv(QDir(source).filePath(QStringLiteral("FaxAdresse.csv")));
        if (!csv.exists() || csv.size() == 0)
            fail(QStringLiteral("keine Daten: %1 fehlt oder ist leer").arg(csv.filePath()));

        const QString target = QDir(dir).filePath(QStringLiteral("angebot.db"));
        QVector<double> imports, floors, ratios;
        for (int run = 0; run < runs; ++run) {
            accessimport::CsvFolderSource from(source);
            const Imported done =
                runImport(from, target, data::schema::tablesOf(data::OfficeDatabase::Angebot));
            // A file with nothing but its header line passes the size check above and is caught
            // here.
            if (done.rows == 0)
                fail(QStringLiteral("keine Daten: %1 enthält keine Zeilen").arg(csv.filePath()));
            if (run == 0)
                std::printf("%s", qPrintable(done.report));
            imports.append(done.seconds);
            std::printf("source %.0f MB, %lld prospects imported in %.1f s (%.0f rows/s), peak "
                        "RSS %.0f MB, database %.0f MB\n",
                        csv.size() / 1e6, qlonglong(done.rows), done.seconds,
                        done.rows / done.seconds, peakRssMb(), QFileInfo(target).size() / 1e6);
            if (floor) {
                // The schema is read from the database just imported, so the floor has to follow
                // the import. Both work on the same tables in the same run.
                floors.append(runFloor(source, dir, floorSchema(target), done.rows));
                // Each import is set against the floor run right after it. Imports of 10, 20 and
                // 30 s with floors of 5, 8 and 20 s give ratios 2, 2.5 and 1.5, whose median is 2,
                // while the two medians alone would give 20 / 8 = 2.5.
                ratios.append(imports.last() / floors.last());
                std::printf("floor: sqlite3 .import of the same tables, indexes after the rows, "
                            "%.1f s (ratio %.2f)\n",
                            floors.last(), ratios.last());
            }
            std::fflush(stdout);
        }
        if (floor)
            std::printf("median of %d: import %.1f s, floor %.1f s, ratio %.2f (median of the "
                        "pairs' ratios)\n",
                        runs, median(imports), median(floors), median(ratios));
    } catch (const platform::Error &e) {
        fail(e.message());
    }
    return 0;
}
