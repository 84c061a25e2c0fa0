// Record sets on large prospect tables: what a user waits for, beside the bare SQLite query that
// does the same work. Run by hand:
//   bench_recordset [--sizes 10000,100000,1000000] [--dir <folder for the generated files>]
// Each size runs in child processes of its own (generate, record set, floor), so that the peak
// memory of one does not hide in another's.

#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>

#ifdef ZZ_BENCH_SQLITE3
#include <sqlite3.h>
#endif

using namespace platform::db;

namespace {

constexpr int kKeystrokes = 200;
constexpr int kScreens = 50;
constexpr int kInserts = 20;
constexpr int kRepeats = 5; // open and order switch, median of these many
constexpr quint32 kSeed = 4711;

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

QString randomName(QRandomGenerator &rng)
{
    QString name = surnameStarts()[rng.bounded(int(surnameStarts().size()))] +
                   surnameEnds()[rng.bounded(int(surnameEnds().size()))];
    if (rng.bounded(4) == 0)
        name += u'-' + surnameStarts()[rng.bounded(int(surnameStarts().size()))] +
                surnameEnds()[rng.bounded(int(surnameEnds().size()))];
    return name;
}

// What a user types into the search box: the first one to four letters of a name.
QStringList keystrokes()
{
    QRandomGenerator rng(kSeed);
    QStringList out;
    while (out.size() < kKeystrokes) {
        const QString name = randomName(rng);
        for (int len = 1; len <= 4 && out.size() < kKeystrokes; ++len)
            out.append(name.left(len));
    }
    return out;
}

// Whole names, each landing on another record: a search that the row cache cannot serve.
QStringList farSearches()
{
    QRandomGenerator rng(kSeed + 3);
    QStringList out;
    while (out.size() < kKeystrokes)
        out.append(randomName(rng) + QString(QChar(u'a' + rng.bounded(26))));
    return out;
}

QVector<int> screenStarts(int rows)
{
    QRandomGenerator rng(kSeed + 1);
    QVector<int> out;
    for (int i = 0; i < kScreens; ++i)
        out.append(rng.bounded(qMax(1, rows - 40)));
    return out;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void say(const char *key, double value)
{
    std::printf("%s %.4f\n", key, value);
    std::fflush(stdout);
}

QVector<FieldDef> faxAdresse()
{
    return {{QStringLiteral("id"), FieldType::AutoInc},
            {QStringLiteral("KDNr"), FieldType::Integer},
            {QStringLiteral("Name"), FieldType::String, 50},
            {QStringLiteral("Vorname"), FieldType::String, 50},
            {QStringLiteral("Name2"), FieldType::String, 50},
            {QStringLiteral("Anrede"), FieldType::String, 50},
            {QStringLiteral("Strasse"), FieldType::String, 50},
            {QStringLiteral("PLZ"), FieldType::String, 8},
            {QStringLiteral("Ort"), FieldType::String, 50},
            {QStringLiteral("Telefon"), FieldType::String, 50},
            {QStringLiteral("Telefax"), FieldType::String, 50},
            {QStringLiteral("email"), FieldType::String, 50},
            {QStringLiteral("aktiv"), FieldType::Boolean},
            {QStringLiteral("Bemerkung"), FieldType::Memo},
            {QStringLiteral("Marker"), FieldType::Boolean},
            {QStringLiteral("Laufzeit"), FieldType::String, 50},
            {QStringLiteral("Preis"), FieldType::Currency},
            {QStringLiteral("Folgemonat"), FieldType::Currency},
            {QStringLiteral("Rubrik"), FieldType::String, 50},
            {QStringLiteral("Vermittler"), FieldType::String, 50},
            {QStringLiteral("angelegt"), FieldType::DateTime},
            {QStringLiteral("Interessent"), FieldType::Boolean},
            {QStringLiteral("Bearbeiter"), FieldType::String, 5},
            {QStringLiteral("Laufzeit2"), FieldType::String, 20},
            {QStringLiteral("Preis2"), FieldType::Currency},
            {QStringLiteral("Versandart"), FieldType::SmallInt},
            {QStringLiteral("Groesse"), FieldType::String, 50},
            {QStringLiteral("Typ"), FieldType::String, 3},
            {QStringLiteral("Gruppe"), FieldType::Integer}};
}

int generate(int rows, const QString &file)
{
    QFile::remove(file);
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(file);
    db.setCreateIfMissing(true);
    createTable(db, QStringLiteral("FaxAdresse"), faxAdresse());
    createIndex(db, QStringLiteral("FaxAdresse"), QStringLiteral("Name")); // adds Name_sortkey
    QRandomGenerator rng(kSeed + 2);
    Transaction tx(db);
    QSqlQuery q = db.prepare(QStringLiteral(
        "INSERT INTO FaxAdresse (KDNr, Name, Name_sortkey, Vorname, Strasse, PLZ, Ort, Telefon, "
        "Telefax, email, Laufzeit, Preis, Folgemonat, Rubrik, Vermittler, angelegt, Interessent, "
        "Bearbeiter, Versandart, Groesse, Typ, Gruppe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        const QString name = randomName(rng);
        const QString phone = QString::number(49000000000LL + rng.bounded(999999999));
        int c = 0;
        q.bindValue(c++, 10000 + i);
        q.bindValue(c++, name);
        q.bindValue(c++, germanSortKey(name));
        q.bindValue(c++, firstNames()[rng.bounded(int(firstNames().size()))]);
        q.bindValue(c++, QStringLiteral("Hauptstraße %1").arg(rng.bounded(200)));
        q.bindValue(c++, QString::number(10000 + rng.bounded(89999)));
        q.bindValue(c++, QStringLiteral("Köln"));
        q.bindValue(c++, phone);
        q.bindValue(c++, phone);
        q.bindValue(c++, name.toLower() + QStringLiteral("@example.org"));
        q.bindValue(c++, QStringLiteral("3 Monate"));
        q.bindValue(c++, double(rng.bounded(100000)) / 100.0);
        q.bindValue(c++, double(rng.bounded(10000)) / 100.0);
        q.bindValue(c++, QStringLiteral("Stellenmarkt"));
        q.bindValue(c++, QStringLiteral("Muster, Max"));
        q.bindValue(c++, start.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        q.bindValue(c++, 1);
        q.bindValue(c++, QStringLiteral("ABC"));
        q.bindValue(c++, rng.bounded(4));
        q.bindValue(c++, QStringLiteral("2-spaltig 50 mm"));
        q.bindValue(c++, QStringLiteral("ANZ"));
        q.bindValue(c++, rng.bounded(10));
        db.exec(q);
    }
    q = QSqlQuery();
    tx.commit();
    createIndex(db, QStringLiteral("FaxAdresse"), QStringLiteral("KDNr"));
    db.run(QStringLiteral("ANALYZE"));
    return 0;
}

const QStringList kScreenColumns = {QStringLiteral("KDNr"),    QStringLiteral("Name"),
                                    QStringLiteral("Vorname"), QStringLiteral("Telefon"),
                                    QStringLiteral("Telefax"), QStringLiteral("email")};

int measureTable(const QString &file)
{
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(file);
    QElapsedTimer timer;

    QVector<double> times;
    for (int r = 0; r < kRepeats; ++r) {
        timer.start();
        Table t(&db, QStringLiteral("FaxAdresse"));
        t.open();
        t.last();
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
    }
    say("open_last", median(times));

    Table t(&db, QStringLiteral("FaxAdresse"));
    t.open();
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        t.setIndexFieldNames(QString());
        timer.start();
        t.setIndexFieldNames(QStringLiteral("Name"));
        t.first();
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
    }
    say("order_switch", median(times));

    times.clear();
    for (const QString &text : keystrokes()) {
        timer.start();
        t.findNearest(text);
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
    }
    say("keystroke", median(times));
    times.clear();
    for (const QString &text : farSearches()) {
        timer.start();
        t.findNearest(text);
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
    }
    say("search_far", median(times));

    QVector<int> columns;
    for (const QString &c : kScreenColumns)
        columns.append(t.fieldIndex(c));
    times.clear();
    for (int start : screenStarts(t.recordCount())) {
        timer.start();
        for (int row = start; row < start + 40; ++row) {
            for (int c : columns)
                (void)t.rowText(row, c);
        }
        times.append(ms(timer));
    }
    say("screen", median(times));

    times.clear();
    for (int i = 0; i < kInserts; ++i) {
        timer.start();
        t.append();
        t.field(QStringLiteral("KDNr")).setAsInteger(9000000 + i);
        t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neukunde %1").arg(i));
        t.field(QStringLiteral("Telefax")).setAsString(QStringLiteral("0221 4711"));
        t.field(QStringLiteral("angelegt")).setAsDateTime(QDateTime::currentDateTime());
        t.field(QStringLiteral("Versandart")).setAsInteger(1);
        t.post();
        times.append(ms(timer));
    }
    say("insert_post", median(times));
    say("peak_rss_mb", double(peakRssKb()) / 1024.0);
    return 0;
}

// The same work with nothing between the program and SQLite.
#ifdef ZZ_BENCH_SQLITE3
struct Stmt
{
    sqlite3_stmt *s = nullptr;
    Stmt(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
};

void readRow(sqlite3_stmt *s)
{
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i)
        (void)sqlite3_column_text(s, i);
}

int measureFloor(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 1;
    QElapsedTimer timer;
    QVector<double> times;
    for (int r = 0; r < kRepeats; ++r) {
        std::vector<qint64> ids;
        timer.start();
        Stmt all(db, "SELECT id FROM FaxAdresse ORDER BY id");
        while (sqlite3_step(all.s) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(all.s, 0));
        Stmt one(db, "SELECT * FROM FaxAdresse WHERE id = ?");
        sqlite3_bind_int64(one.s, 1, ids.back());
        if (sqlite3_step(one.s) == SQLITE_ROW)
            readRow(one.s);
        times.append(ms(timer));
    }
    say("open_last", median(times));

    std::vector<qint64> order;
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        order.clear();
        timer.start();
        Stmt all(db, "SELECT id, Name_sortkey FROM FaxAdresse ORDER BY Name_sortkey, id");
        while (sqlite3_step(all.s) == SQLITE_ROW) {
            order.push_back(sqlite3_column_int64(all.s, 0));
            (void)sqlite3_column_text(all.s, 1);
        }
        Stmt one(db, "SELECT * FROM FaxAdresse WHERE id = ?");
        sqlite3_bind_int64(one.s, 1, order.front());
        if (sqlite3_step(one.s) == SQLITE_ROW)
            readRow(one.s);
        times.append(ms(timer));
    }
    say("order_switch", median(times));

    // The floor of a nearest search: the first key at or after the text, then that row.
    const auto floorOfSearches = [&](const QStringList &texts) {
        QVector<double> result;
        Stmt seek(db, "SELECT id FROM FaxAdresse WHERE Name_sortkey >= ? ORDER BY Name_sortkey, "
                      "id LIMIT 1");
        Stmt one(db, "SELECT * FROM FaxAdresse WHERE id = ?");
        for (const QString &text : texts) {
            timer.start();
            const QByteArray key = germanSortKeyUtf8(text);
            sqlite3_reset(seek.s);
            sqlite3_bind_text(seek.s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            qint64 id = order.back();
            if (sqlite3_step(seek.s) == SQLITE_ROW)
                id = sqlite3_column_int64(seek.s, 0);
            sqlite3_reset(one.s);
            sqlite3_bind_int64(one.s, 1, id);
            if (sqlite3_step(one.s) == SQLITE_ROW)
                readRow(one.s);
            result.append(ms(timer));
        }
        return result;
    };
    say("keystroke", median(floorOfSearches(keystrokes())));
    say("search_far", median(floorOfSearches(farSearches())));

    times.clear();
    {
        QByteArray sql = "SELECT KDNr, Name, Vorname, Telefon, Telefax, email FROM FaxAdresse "
                         "WHERE id IN (?";
        for (int i = 1; i < 40; ++i)
            sql += ", ?";
        sql += ')';
        Stmt page(db, sql.constData());
        for (int start : screenStarts(int(order.size()))) {
            timer.start();
            sqlite3_reset(page.s);
            for (int i = 0; i < 40; ++i)
                sqlite3_bind_int64(page.s, i + 1, order[size_t(start + i)]);
            while (sqlite3_step(page.s) == SQLITE_ROW)
                readRow(page.s);
            times.append(ms(timer));
        }
    }
    say("screen", median(times));

    times.clear();
    {
        Stmt ins(db, "INSERT INTO FaxAdresse (KDNr, Name, Name_sortkey, Telefax, angelegt, "
                     "Versandart) VALUES (?, ?, ?, '0221 4711', ?, 1)");
        for (int i = 0; i < kInserts; ++i) {
            timer.start();
            const QByteArray name = QStringLiteral("Floorkunde %1").arg(i).toUtf8();
            const QByteArray key = germanSortKeyUtf8(QString::fromUtf8(name));
            const QByteArray when = QDateTime::currentDateTime()
                                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                        .toUtf8();
            sqlite3_reset(ins.s);
            sqlite3_bind_int(ins.s, 1, 8000000 + i);
            sqlite3_bind_text(ins.s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins.s, 3, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins.s, 4, when.constData(), int(when.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins.s);
            times.append(ms(timer));
        }
    }
    say("insert_post", median(times));
    sqlite3_close(db);
    say("peak_rss_mb", double(peakRssKb()) / 1024.0);
    return 0;
}
#else
int measureFloor(const QString &file)
{
    // Without SQLite's headers the floor goes through the Qt driver with the same statements.
    Database db(QStringLiteral("Floor"));
    db.setDatabaseName(file);
    QElapsedTimer timer;
    std::vector<qint64> ids;
    timer.start();
    {
        QSqlQuery all = db.run(QStringLiteral("SELECT id FROM FaxAdresse ORDER BY id"));
        while (all.next())
            ids.push_back(all.value(0).toLongLong());
        QSqlQuery one = db.run(QStringLiteral("SELECT * FROM FaxAdresse WHERE id = ?"),
                               {qlonglong(ids.back())});
        one.next();
    }
    say("open_last", ms(timer));
    timer.start();
    std::vector<qint64> order;
    {
        QSqlQuery all = db.run(
            QStringLiteral("SELECT id, Name_sortkey FROM FaxAdresse ORDER BY Name_sortkey, id"));
        while (all.next()) {
            order.push_back(all.value(0).toLongLong());
            (void)all.value(1).toString();
        }
    }
    say("order_switch", ms(timer));
    QVector<double> times;
    QSqlQuery seek = db.prepare(QStringLiteral(
        "SELECT id FROM FaxAdresse WHERE Name_sortkey >= ? ORDER BY Name_sortkey, id LIMIT 1"));
    QSqlQuery one = db.prepare(QStringLiteral("SELECT * FROM FaxAdresse WHERE id = ?"));
    for (const QString &text : keystrokes()) {
        timer.start();
        seek.bindValue(0, germanSortKey(text));
        db.exec(seek);
        const qint64 id = seek.next() ? seek.value(0).toLongLong() : order.back();
        seek.finish();
        one.bindValue(0, qlonglong(id));
        db.exec(one);
        one.next();
        one.finish();
        times.append(ms(timer));
    }
    say("keystroke", median(times));
    say("search_far", 0);
    say("screen", 0);
    say("insert_post", 0);
    say("peak_rss_mb", double(peakRssKb()) / 1024.0);
    return 0;
}
#endif

std::map<QString, double> runChild(const QString &mode, int rows, const QString &file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {mode, QString::number(rows), file});
    p.waitForFinished(-1);
    std::map<QString, double> out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2)
            out[parts[0]] = parts[1].toDouble();
    }
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s %d failed\n", qPrintable(mode), rows);
    return out;
}

QString machine()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    return QStringLiteral("%1, %2 cores, Qt %3")
        .arg(cpu)
        .arg(QThread::idealThreadCount())
        .arg(QString::fromLatin1(qVersion()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1].startsWith(u"--")) {
        const int rows = args[2].toInt();
        try {
            if (args[1] == u"--generate")
                return generate(rows, args[3]);
            if (args[1] == u"--table")
                return measureTable(args[3]);
            if (args[1] == u"--floor")
                return measureFloor(args[3]);
        } catch (const platform::Error &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        return 2;
    }
    QList<int> sizes = {10000, 100000, 1000000};
    QString dir = QDir::temp().filePath(QStringLiteral("zazevor-bench"));
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--sizes") {
            sizes.clear();
            for (const QString &s : args[i + 1].split(u','))
                sizes.append(s.toInt());
        } else if (args[i] == u"--dir") {
            dir = args[i + 1];
        }
    }
    QDir().mkpath(dir);
    QTextStream out(stdout);
    out << "Machine: " << machine() << "\n";
#ifdef ZZ_BENCH_SQLITE3
    out << "Floor: SQLite " << sqlite3_libversion() << " C interface, same statements\n\n";
#else
    out << "Floor: the same statements through the Qt SQLite driver\n\n";
#endif
    out << QStringLiteral("%1  %2  %3  %4  %5\n")
               .arg(QStringLiteral("rows"), 9)
               .arg(QStringLiteral("measure"), -24)
               .arg(QStringLiteral("record set"), 12)
               .arg(QStringLiteral("floor"), 10)
               .arg(QStringLiteral("ratio"), 6);
    out.flush();
    const QList<std::pair<QString, QString>> measures = {
        {QStringLiteral("open_last"), QStringLiteral("open + last (ms)")},
        {QStringLiteral("order_switch"), QStringLiteral("name order (ms)")},
        {QStringLiteral("keystroke"), QStringLiteral("keystroke median (ms)")},
        {QStringLiteral("search_far"), QStringLiteral("search, new row (ms)")},
        {QStringLiteral("screen"), QStringLiteral("40-row screen (ms)")},
        {QStringLiteral("insert_post"), QStringLiteral("insert + post (ms)")},
        {QStringLiteral("peak_rss_mb"), QStringLiteral("peak RSS (MB)")}};
    for (int rows : sizes) {
        const QString file = QDir(dir).filePath(QStringLiteral("faxadresse-%1.db").arg(rows));
        if (!QFile::exists(file)) {
            QElapsedTimer t;
            t.start();
            runChild(QStringLiteral("--generate"), rows, file);
            out << QStringLiteral("(generated %1 rows in %2 s)\n")
                       .arg(rows)
                       .arg(t.elapsed() / 1000.0);
        }
        auto table = runChild(QStringLiteral("--table"), rows, file);
        auto floor = runChild(QStringLiteral("--floor"), rows, file);
        for (const auto &[key, title] : measures) {
            const double a = table[key], b = floor[key];
            out << QStringLiteral("%1  %2  %3  %4  %5\n")
                       .arg(rows, 9)
                       .arg(title, -24)
                       .arg(a, 12, 'f', 3)
                       .arg(b, 10, 'f', 3)
                       .arg(b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("-"), 6);
        }
        out.flush();
    }
    return 0;
}
