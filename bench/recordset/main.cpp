// Record sets and the prospect window on large prospect tables, on SQLite and PostgreSQL: what a
// user waits for, beside the bare SQL that does the same work (the floor). Run by hand:
//   bench_recordset [--sizes 10000,100000,1000000] [--dir <folder for SQLite files>]
//                   [--pg <postgresql:// URI>] [--engines sqlite,pg] [--runs n] [--regenerate]
// Each size and engine runs in child processes of its own (generate, record set, window, floor),
// so that the peak memory of one does not hide in another's. A child whose table is missing, empty
// or smaller than asked stops with an error, and then no figures are printed for that size.

#include "app/passwordhash.h"
#include "harness.h"
#include "platform/core/errors.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <sqlite3.h>

using namespace bench;

namespace {

// One child's outcome. A default-constructed result counts as failed, so a result has to be marked
// good explicitly before its figures may be used.
struct ChildResult
{
    bool ok = false;
    // Keyed by the name the child prints, which has to match a key in measures() to get a line of
    // its own in the report.
    std::map<QString, double> values;
};

// Starts this same executable again and blocks until it ends. The five arguments come back in main
// as args[1] to args[5], so their order here and there must stay the same. Figures return through
// the child's standard output, and success through its exit code.
ChildResult runChild(const QString &mode, const QString &engine, int rows, const QString &target)
{
    QProcess p;
    // Standard error goes straight through to the user's terminal, while standard output stays in
    // the pipe for the figures. An error text can therefore never be parsed as a measurement.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), mode, engine, QString::number(rows), target});
    // Without -1 the wait would end after Qt's default of 30 seconds, and generating or measuring
    // a large table may take longer.
    p.waitForFinished(-1);
    ChildResult out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        // A line counts only when one space splits it into exactly two parts: "open_last 12.5"
        // stores 12.5 under open_last. The empty piece after the final newline has one part and is
        // dropped.
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2)
            out.values[parts[0]] = parts[1].toDouble();
    }
    // The exit code means something only after a normal exit, so a crashed child is recognised by
    // the status and a reported error by the code.
    out.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!out.ok)
        std::fprintf(stderr, "error: %s %s %d failed\n", qPrintable(mode), qPrintable(engine),
                     rows);
    return out;
}

// Reduces several runs to one result, key by key: figures of 3, 9 and 4 for one key give 4. It
// does not look at the runs' ok flags, so the caller must pass successful runs only. A key that no
// run printed stays absent, which main's check for missing figures relies on.
ChildResult medianOf(const std::vector<ChildResult> &runs)
{
    ChildResult out;
    out.ok = true;
    std::map<QString, QVector<double>> all;
    for (const ChildResult &r : runs) {
        for (const auto &[key, value] : r.values)
            all[key].append(value);
    }
    for (const auto &[key, values] : all)
        out.values[key] = median(values);
    return out;
}

// The /proc file exists on Linux. Where it cannot be opened the text says so, and the benchmark
// carries on, because the load is information for the reader and enters no figure.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed()
                                       : QStringLiteral("(unknown)");
}

// How the benchmark and the program's libraries in it were built (one build tree).
QString buildType()
{
#ifdef NDEBUG
    // NDEBUG is what switches assert() off, and it is tested as this source is compiled. Qt's own
    // build is asked of the library below, since the two can differ.
    const QString asserts = QStringLiteral("assertions off");
#else
    const QString asserts = QStringLiteral("assertions on");
#endif
    return QStringLiteral("%1 (%2), Qt %3")
        .arg(QString::fromLatin1(ZZ_BENCH_BUILD_TYPE), asserts,
             QLibraryInfo::isDebugBuild() ? QStringLiteral("debug") : QStringLiteral("release"));
}

// The processor name comes from the first "model name" line, as Linux repeats it for each logical
// processor. On a system without such a line the name stays empty and the rest is still printed.
// The SQLite and libpq versions are asked of the libraries in use, not taken from their headers.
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
    return QStringLiteral("%1, %2 cores, Qt %3, SQLite %4, libpq %5")
        .arg(cpu)
        .arg(QThread::idealThreadCount())
        .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion()))
        .arg(PQlibVersion());
}

// The database of one size on the server of the given URI: the URI's database name is
// replaced, and the database is created when it is not there.
QString pgDatabaseFor(const QString &uri, int rows, bool *created)
{
    QUrl url(uri);
    const QString name = QStringLiteral("zz_bench_%1").arg(rows);
    // The connection goes to the database named in the URI, which must already exist: PostgreSQL
    // creates a database only from within a session on another one.
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The error text belongs to the connection and is gone after PQfinish, so it is copied
        // first. The code after this block uses the connection again, so fail must leave by an
        // exception.
        const QString msg = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        fail(QStringLiteral("PostgreSQL: %1").arg(msg));
    }
    // The parameter array below points into these bytes, so they have to live until the query has
    // run.
    const QByteArray bname = name.toUtf8();
    const char *values[] = {bname.constData()};
    PGresult *r = PQexecParams(conn, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr,
                               values, nullptr, nullptr, 0);
    // A lookup that fails counts as "not there". The creation is then tried, and if that fails too
    // its error is the one reported.
    const bool exists = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
    *created = false;
    if (!exists) {
        // A database name cannot be a bound parameter in this statement, so it is joined into the
        // text. It consists of a fixed lower-case prefix and an integer: it needs no quotes, and
        // PostgreSQL's folding to lower case leaves it equal to the name looked up above.
        r = PQexec(conn, ("CREATE DATABASE " + bname).constData());
        *created = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        // The result is already cleared here, but the message is still readable because the
        // connection holds it.
        if (!*created) {
            const QString msg = QString::fromUtf8(PQerrorMessage(conn));
            PQfinish(conn);
            fail(QStringLiteral("PostgreSQL: %1").arg(msg));
        }
    }
    PQfinish(conn);
    // Only the path (the database name) changes; host, user and options stay as given.
    const int query = uri.indexOf(u'?');
    // The options are cut off before the slash is searched, because they may hold slashes
    // themselves, as in ?host=/var/run/postgresql.
    const QString head = query < 0 ? uri : uri.left(query);
    const QString tail = query < 0 ? QString() : uri.mid(query);
    const int slash = head.lastIndexOf(u'/');
    if (slash < QStringLiteral("postgresql://").size())
        return head + u'/' + name + tail;
    return head.left(slash + 1) + name + tail;
}

// One line of the report and the limits it is judged by. The table below fills the members by
// position, so their order must not change without it.
struct Measure
{
    // The name the record-set or window child prints the figure under. Unless floorKey says
    // otherwise, the floor's figure is looked up under it too.
    const char *key;
    const char *title;
    const char *cache;
    double target = 0;              // at most this much at a million rows; 0: none
    double maxRatio = 0;            // and at most this many times its floor; 0: none
    const char *floorKey = nullptr; // the floor's figure of another key; null: the same key
};

// What each case lands on and how warm its caches are; the database's own pages are in memory
// in every case (the files or the server's buffers were read before).
const QList<Measure> &measures()
{
    // Built at the first call and kept. The report follows this order. A key listed here must be
    // printed by the record-set or the window child, or main stops without figures for that size.
    // A target of 0 followed by a ratio, as in "0, 1.5", judges the case against its floor alone.
    static const QList<Measure> v = {
        {"open_number_first", "first open, number order (ms)", "first in the process; last row new",
         1000},
        {"open_last", "open by id + last (ms)", "new table, rows cold; last row new", 1000},
        {"open_number", "open + last, number order (ms)", "new table, rows cold; last row new",
         1000, 1.3},
        {"order_switch", "number to name order (ms)", "new table, rows cold; first row new", 1000,
         1.3},
        {"keystroke_cold_med", "keystroke, median (ms)", "letters 2-5, row never read", 1},
        {"keystroke_cold_max", "keystroke, max (ms)", "letters 2-5, row never read", 0},
        {"keystroke_first_med", "first letter, median (ms)", "row may be read before (warm)", 0},
        {"screen", "40-row screen, rowText (ms)", "50 random places, rows cold", 0},
        {"number_query_med", "number query (ms)", "new bound each, new row", 2},
        {"number_query_max", "number query, max (ms)", "", 0},
        {"number_query_kb", "number query held (KB)", "heap in use while open", 0},
        {"insert_post_med", "lock+insert+post (ms)", "new record", 5, 1.5},
        {"insert_post_max", "lock+insert+post max (ms)", "", 0},
        {"rules_new_med", "new record: number+post (ms)",
         "the window's rules, no window; new number", 5, 1.5, "new_record_med"},
        {"rules_new_max", "new record: number+post max (ms)", "", 0, 0, "new_record_max"},
        {"duplicate_med", "duplicate check (ms)", "20 numbers, each another row", 5, 1.5},
        {"duplicate_max", "duplicate check max (ms)", "", 0},
        {"window_open_first", "window: first open (ms)", "first in the process; last row new",
         1000},
        {"window_open", "window: open to last (ms)", "new window, rows cold; last row new", 1000},
        {"tab_switch", "window: tab (ms)", "new window, rows cold; new row", 0},
        {"typed_all_med", "window: letter median (ms)", "all 50 letters, painting included", 0.7},
        {"typed_all_max", "window: letter max (ms)", "all 50 letters, painting included", 1},
        {"typed_cold_med", "  letters 2-5, median (ms)", "row never read", 0},
        {"typed_cold_max", "  letters 2-5, max (ms)", "row never read", 0},
        {"typed_first_med", "  first letters, median (ms)", "row may be read before (warm)", 0},
        {"typed_first_max", "  first letters, max (ms)", "row may be read before (warm)", 0},
        {"typed_key_med", "  of which key press (ms)", "search, row read, fields shown", 0},
        {"typed_paint_med", "  of which painting (ms)", "events after the press", 0},
        {"typed_release_med", "  key release after (ms)", "not in the letter's time", 0},
        {"grid_page", "window: page of 40 grid rows (ms)", "grid's model, 50 places, rows cold", 0,
         1.5},
        {"new_record_med", "window: new number (ms)", "number+defaults+post, new number", 5, 1.5},
        {"new_record_max", "window: new number max (ms)", "", 0},
        {"new_record_rules_med", "  of which insertNew (ms)", "lock, number, post, fields shown",
         0},
        {"new_record_paint_med", "  of which painting (ms)", "events after it", 0},
        {"peak_rss_mb", "peak RSS (MB)", "window process after a real login, grid page visited",
         150},
        {"peak_rss_login_mb", "  peak after the login (MB)", "the hash's working memory in it", 0},
        {"dispatch_med", "dispatch run (ms)", "a tenth marked, new each run", 0, 1.5},
        {"dispatch_max", "dispatch run max (ms)", "", 0},
        {"dispatch_written_med", "  select + files (ms)", "until the count shows", 0},
        {"dispatch_cleared_med", "  clearing (ms)", "after the question", 0},
        {"dispatch_refresh_med", "  of which re-read (ms)", "table re-read after clearing", 0},
        {"dispatch_block_med", "dispatch run, consecutive batch (ms)",
         "a consecutive tenth, new block each run", 0, 1.5},
        {"dispatch_block_max", "dispatch run, consecutive max (ms)", "", 0},
        {"dispatch_block_written_med", "  select + files (ms)", "until the count shows", 0},
        {"dispatch_block_cleared_med", "  clearing (ms)", "after the question", 0},
        {"dispatch_block_refresh_med", "  of which re-read (ms)", "table re-read after clearing",
         0}};
    return v;
}

// Writes one line per measure and returns how many missed their limits. Below a million rows no
// verdict is given and nothing counts as missed, since the limits are set for that size.
int report(QTextStream &out, const QString &engine, int rows, const ChildResult &table,
           const ChildResult &floor)
{
    int missed = 0;
    for (const Measure &m : measures()) {
        const QString key = QString::fromLatin1(m.key);
        const double a = table.values.count(key) ? table.values.at(key) : -1;
        const QString floorKey = m.floorKey ? QString::fromLatin1(m.floorKey) : key;
        // -1 marks a case the floor has no figure for, such as the 40-row screen if the floor does
        // not print it; its floor and ratio columns then show "-".
        const double b = floor.values.count(floorKey) ? floor.values.at(floorKey) : -1;
        QString verdict;
        if ((m.target > 0 || m.maxRatio > 0) && rows >= 1000000) {
            // A limit of 0 passes by itself, and where both are set both must hold. For
            // order_switch (1000 ms, 1.3 times), 600 ms against a floor of 500 is 1.2 and met;
            // against a floor of 400 it is 1.5 and missed, although well under 1000 ms. A ratio
            // limit without a floor above zero is a miss, and the test for that also keeps the
            // division from running.
            const bool ok = (m.target <= 0 || a <= m.target) &&
                            (m.maxRatio <= 0 || (b > 0 && a / b <= m.maxRatio));
            verdict = ok ? QStringLiteral("met") : QStringLiteral("MISSED");
            missed += !ok;
        }
        // A negative width pads on the right, a positive one on the left. The widths repeat those
        // of the heading in main and must change together with it. The final trim removes the
        // padding left where a case has no cache note.
        out << QStringLiteral("%1 %2  %3  %4  %5  %6  %7  %8")
                   .arg(engine, -6)
                   .arg(rows, 8)
                   .arg(QString::fromLatin1(m.title), -28)
                   .arg(a, 10, 'f', 3)
                   .arg(b >= 0 ? QString::number(b, 'f', 3) : QStringLiteral("-"), 10)
                   .arg(b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("-"), 6)
                   .arg(verdict, -6)
                   .arg(QString::fromLatin1(m.cache))
                   .trimmed()
            << "\n";
    }
    // These keys are not in measures(), so a child may leave them out without an error. The value
    // is a median as well: 0, 2 and 0 over three runs give 0 and no note.
    for (const char *key : {"keystroke_same", "keystroke_wrong", "typed_same", "typed_wrong"}) {
        const auto it = table.values.find(QString::fromLatin1(key));
        if (it != table.values.end() && it->second != 0)
            out << QStringLiteral("%1 %2  note: %3 = %4\n")
                       .arg(engine, -6)
                       .arg(rows, 8)
                       .arg(QString::fromLatin1(key))
                       .arg(it->second);
    }
    return missed;
}

} // namespace

// Plays two parts. With --child and four further arguments it runs one job in this process and
// ends; otherwise it is the parent, which checks the options, starts the children and prints the
// report. The parent returns 2 for unusable options and 1 when a step fails.
int main(int argc, char *argv[])
{
    // The window's child drives real widgets, on the offscreen platform unless another is set.
    const bool window =
        argc == 6 && qstrcmp(argv[1], "--child") == 0 && qstrcmp(argv[2], "window") == 0;
    // Qt reads this variable while the application object is constructed, so it has to be set
    // before, and the raw argv is examined because no application object exists yet.
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication. The other children and the parent get the core application,
    // which loads no window platform and so adds none of its time or memory to their figures.
    std::unique_ptr<QCoreApplication> app(window ? new QApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
    const QStringList args = app->arguments();
    if (args.size() == 6 && args[1] == u"--child") {
        const QString mode = args[2];
        // Any other word means SQLite here; the parent has already refused unknown engine names.
        const bool pg = args[3] == u"pg";
        const int rows = args[4].toInt();
        // Exceptions end in a message on standard error and exit code 1, which runChild in the
        // parent turns into a failed result.
        try {
            if (mode == u"generate") {
                pg ? generatePostgres(rows, args[5]) : generateSqlite(rows, args[5]);
                return 0;
            }
            if (mode == u"table")
                return measureRecordSet(pg, rows, args[5]);
            if (mode == u"window")
                return measureWindowChild(pg, rows, args[5]);
            if (mode == u"floor")
                return measureFloor(pg, rows, args[5]);
        } catch (const platform::Error &e) {
            std::fprintf(stderr, "error: %s\n", qPrintable(e.message()));
            return 1;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
        // Reached when the mode is none of the four names. The code is not zero, so the parent
        // treats it as a failure.
        return 2;
    }
    QList<int> sizes = {10000, 100000, 1000000};
    QString dir = QDir::temp().filePath(QStringLiteral("zazevor-bench"));
    QString pgUri;
    QStringList engines = {QStringLiteral("sqlite")};
    bool regenerate = false;
    bool enginesGiven = false; // --engines holds, wherever --pg stands
    int runs = 1;
    for (int i = 1; i < args.size(); ++i) {
        // An option that needs a value matches only when another argument follows. A trailing
        // "--runs" therefore falls through to the usage text instead of reading past the end of
        // the list.
        const bool more = i + 1 < args.size();
        if (args[i] == u"--sizes" && more) {
            sizes.clear();
            // Text that is no number becomes 0 here and is refused by the check for at least 1000
            // rows below.
            for (const QString &s : args[++i].split(u','))
                sizes.append(s.toInt());
        } else if (args[i] == u"--dir" && more) {
            dir = args[++i];
        } else if (args[i] == u"--pg" && more) {
            pgUri = args[++i];
            if (!enginesGiven)
                engines = {QStringLiteral("sqlite"), QStringLiteral("pg")};
        } else if (args[i] == u"--engines" && more) {
            engines = args[++i].split(u',');
            enginesGiven = true;
        } else if (args[i] == u"--runs" && more) {
            // Zero, a negative count or unreadable text becomes one run. The check after the run
            // loop reads the last floor result and depends on there being at least one run.
            runs = qMax(1, args[++i].toInt());
        } else if (args[i] == u"--regenerate") {
            regenerate = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sizes n,n] [--dir folder] [--pg uri] [--engines sqlite,pg] "
                         "[--runs n] [--regenerate]\n",
                         qPrintable(args[0]));
            return 2;
        }
    }
    for (const QString &engine : engines) {
        if (engine != u"sqlite" && engine != u"pg") {
            std::fprintf(stderr, "error: unknown engine %s (sqlite or pg)\n", qPrintable(engine));
            return 2;
        }
    }
    for (int rows : sizes) {
        if (rows < 1000) {
            std::fprintf(stderr, "error: a size of at least 1000 rows is needed\n");
            return 2;
        }
    }
    if (engines.contains(QStringLiteral("pg")) && pgUri.isEmpty()) {
        std::fprintf(stderr, "error: PostgreSQL needs --pg <uri>\n");
        return 2;
    }
    // SQLite creates a missing database file but not its folder. An existing folder is left as it
    // is.
    QDir().mkpath(dir);
    // The password of the window's login, hashed here once at the program's cost: the window's
    // process then spends the hash's working memory in its login only, as the program does.
    qputenv(kStaffHashVariable, app::hashPassword(kStaffPassword));
    QTextStream out(stdout);
    out << "Machine: " << machine() << "\n";
    out << "Build: " << buildType() << "\n";
    out << "Load at start (/proc/loadavg): " << loadAverage() << " at "
        << QDateTime::currentDateTimeUtc().toString(Qt::ISODate) << "\n";
    out << "Floor: the same work through SQLite's C interface and libpq, every statement "
           "prepared once (outside the clock) and bound per repeat; PostgreSQL results in "
           "binary, the million keys of opens and order by the faster of COPY (FORMAT binary) "
           "and the prepared statement\n";
    out << "Window cases: the prospect window under the offscreen platform after a real login, "
           "typed letters through the window system interface and the event loop\n";
    out << "Each figure: the median of " << runs
        << " run(s), record set, window and floor in turn\n\n";
    // A width pads but does not cut, so a title longer than 28 characters pushes the rest of its
    // line to the right.
    out << QStringLiteral("%1 %2  %3  %4  %5  %6  %7  %8\n")
               .arg(QStringLiteral("engine"), -6)
               .arg(QStringLiteral("rows"), 8)
               .arg(QStringLiteral("measure"), -28)
               .arg(QStringLiteral("record set"), 10)
               .arg(QStringLiteral("floor"), 10)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("target"), -6)
               .arg(QStringLiteral("lands on / cache"));
    // Flushed here and after each block of results, so that the output can be followed while the
    // children run, even when it goes to a file.
    out.flush();
    int missed = 0;
    for (int rows : sizes) {
        for (const QString &engine : engines) {
            QString target;
            bool generate = regenerate;
            try {
                if (engine == u"pg") {
                    bool created = false;
                    target = pgDatabaseFor(pgUri, rows, &created);
                    // A database just created is empty and must be filled. One that was already
                    // there is used as it stands, and the children check its rows before they
                    // measure.
                    generate = generate || created;
                } else {
                    // The size is part of the file name, so tables of different sizes lie side by
                    // side and are used again by later calls until --regenerate is given.
                    target = QDir(dir).filePath(QStringLiteral("faxadresse-%1.db").arg(rows));
                    generate = generate || !QFile::exists(target);
                }
            } catch (const BenchError &e) {
                std::fprintf(stderr, "error: %s\n", e.what());
                return 1;
            }
            if (generate) {
                QElapsedTimer t;
                t.start();
                // A failed generation ends the whole benchmark, as there would be nothing reliable
                // to measure at this size.
                if (!runChild(QStringLiteral("generate"), engine, rows, target).ok)
                    return 1;
                out << QStringLiteral("(%1: generated %2 rows in %3 s)\n")
                           .arg(engine)
                           .arg(rows)
                           .arg(t.elapsed() / 1000.0);
                out.flush();
            }
            // Record set and floor take turns, so that a slower spell of the machine falls on
            // both; each figure is the median of the runs.
            std::vector<ChildResult> tables, floors;
            // The first failed child ends the loop. A failed record set or window leaves floors
            // one shorter than tables, which the check below notices.
            for (int run = 0; run < runs; ++run) {
                tables.push_back(runChild(QStringLiteral("table"), engine, rows, target));
                if (!tables.back().ok)
                    break;
                const ChildResult window = runChild(QStringLiteral("window"), engine, rows, target);
                if (!window.ok)
                    break;
                // The window's figures join those of the record set, so one result per run holds
                // both. Inserting into a map does not overwrite: if both children printed the same
                // key, the record set's figure would stay.
                tables.back().values.insert(window.values.begin(), window.values.end());
                floors.push_back(runChild(QStringLiteral("floor"), engine, rows, target));
                if (!floors.back().ok)
                    break;
            }
            // Two tests are needed. When the window fails in the second of three runs, floors
            // holds one entry and the count shows it. When the floor fails in the last run, its
            // result has been added and the count is full, so its own flag must be read.
            if (int(floors.size()) < runs || !floors.back().ok) {
                std::fprintf(stderr, "error: no figures for %s at %d rows\n", qPrintable(engine),
                             rows);
                return 1;
            }
            const ChildResult table = medianOf(tables);
            const ChildResult floor = medianOf(floors);
            // Every case gives its figure, or none is printed.
            QStringList absent;
            // Only the record-set and window side has to be complete. A key absent from the floor
            // is allowed and shows as "-" in the report.
            for (const Measure &m : measures()) {
                if (!table.values.count(QString::fromLatin1(m.key)))
                    absent.append(QString::fromLatin1(m.key));
            }
            if (!absent.isEmpty()) {
                std::fprintf(stderr, "error: no figures for %s at %d rows: %s missing\n",
                             qPrintable(engine), rows, qPrintable(absent.join(u", ")));
                return 1;
            }
            missed += report(out, engine, rows, table, floor);
            out.flush();
        }
    }
    out << "\nLoad at end (/proc/loadavg): " << loadAverage() << " at "
        << QDateTime::currentDateTimeUtc().toString(Qt::ISODate) << "\n";
    // Missed targets are reported but do not change the exit code: a script that wants to react to
    // them has to read the output.
    if (missed)
        out << missed << " target(s) missed at 1000000 rows.\n";
    return 0;
}
