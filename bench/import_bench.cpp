// Taking an old offer database over: FaxAdresse and Gruppen, in mdb-export's CSV form, imported
// into a new SQLite file by kalvor-import's code (the sort keys filled, counts and sums checked).
// Run by hand:
//   bench_import [--rows 1000000] [--dir <folder>] [--source <folder of exported tables>]
// Without --source the tables are generated into <folder>/quelle first (kept for the next run).

#include "data/schema.h"
#include "importer.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <sys/resource.h>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "bench_import: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray quoted(const QString &text)
{
    QByteArray b = text.toUtf8();
    b.replace('"', "\"\"");
    return '"' + b + '"';
}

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
    QFile g(QDir(folder).filePath(QStringLiteral("Gruppen.csv")));
    if (!g.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(g.fileName()));
    g.write("id,Gruppe\n1,\"Stammkunde\"\n2,\"Neukunde\"\n3,\"Vereine & Verbände\"\n");
    g.close();

    QFile f(QDir(folder).filePath(QStringLiteral("FaxAdresse.csv.part")));
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(f.fileName()));
    f.write("id,KDNr,Name,Vorname,Name2,Anrede,Strasse,PLZ,Ort,Telefon,Telefax,email,aktiv,"
            "Bemerkung,Marker,Laufzeit,Preis,Folgemonat,Rubrik,Vermittler,angelegt,Interessent,"
            "Bearbeiter,Laufzeit2,Preis2,Versandart,Groesse,Typ,Gruppe\n");
    QRandomGenerator gen(4711);
    QByteArray block;
    for (qint64 i = 1; i <= rows; ++i) {
        const QString name = names[gen.bounded(int(names.size()))] + QString::number(i % 977);
        const QString vorname = vornamen[gen.bounded(int(vornamen.size()))];
        const QByteArray sep(",");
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
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    if (!f.flush())
        fail(QStringLiteral("%1 lässt sich nicht schreiben").arg(f.fileName()));
    f.close();
    const QString done = QDir(folder).filePath(QStringLiteral("FaxAdresse.csv"));
    QFile::remove(done);
    if (!QFile::rename(f.fileName(), done))
        fail(QStringLiteral("%1 lässt sich nicht umbenennen").arg(f.fileName()));
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 rows = 1000000;
    QString dir = QDir::temp().filePath(QStringLiteral("zazevor-import-bench"));
    QString source;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toLongLong();
        else if (args[i] == u"--dir" && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == u"--source" && i + 1 < args.size())
            source = args[++i];
        else
            fail(QStringLiteral("unbekanntes Argument %1").arg(args[i]));
    }
    if (rows <= 0)
        fail(QStringLiteral("--rows braucht eine Zahl größer als 0"));
    QDir().mkpath(dir);

    QElapsedTimer timer;
    if (source.isEmpty()) {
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
    QFile::remove(target);
    platform::db::Database db(data::angebotAlias());
    db.setCreateIfMissing(true);
    db.setKeepConnection(true);
    db.setDatabaseName(target);
    try {
        accessimport::CsvFolderSource from(source);
        timer.start();
        const accessimport::ImportReport report = accessimport::importTables(
            from, db, data::schema::tablesOf(data::OfficeDatabase::Angebot), {});
        const double seconds = timer.elapsed() / 1000.0;
        const qint64 imported = report.tables.value(0).rows;
        if (imported == 0)
            fail(QStringLiteral("keine Daten: %1 enthält keine Zeilen").arg(csv.filePath()));
        std::printf("%s", qPrintable(accessimport::formatReport(report)));
        std::printf("source %.0f MB, %lld prospects imported in %.1f s (%.0f rows/s), peak RSS "
                    "%.0f MB, database %.0f MB\n",
                    csv.size() / 1e6, qlonglong(imported), seconds, imported / seconds, peakRssMb(),
                    QFileInfo(target).size() / 1e6);
    } catch (const platform::Error &e) {
        fail(e.message());
    }
    return 0;
}
