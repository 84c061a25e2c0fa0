// The statements a user of the prospect window waits for, beside their bare floors, on the
// prospect table that bench_recordset generates: the duplicate check of a new offer, a new record
// (write lock, number, defaults, post: RecordRules::insertNew) and a page of 40 grid rows of six
// columns. The floors run the same statements prepared once through SQLite's C interface and
// libpq (binary results), nothing between. Run by hand after bench_recordset made its data:
//   bench_statements [--rows 1000000] [--dir <its folder>] [--pg <postgresql URI>] [--repeats n]
//                    [--engines sqlite,pg] [--cases check,new,page] [--floors no]
// With --pg the URI's database name is replaced by bench_recordset's (zz_bench_<rows>). To count
// the round trips on PostgreSQL, give the URI "options=-clog_min_duration_statement%3D0" and
// count the server log's lines of one case run with --floors no.
// Every case keeps off the rows an earlier repeat read: the checks take other stored numbers,
// each new record gets a new number, the pages lie at random places never read before.
// The new records are made by bench_recordset's user without a name, so that bench_recordset
// deletes them before it measures (their empty name keys would sort before its fresh rows).

#include "data/schema.h"
#include "platform/core/clock.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "prospects/newoffer.h"
#include "prospects/recordrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

using platform::db::Database;

namespace {

// Times each chosen case through the program's own classes and again through bare SQLite or libpq
// calls, on the same table. main reads the options, opens both connections and takes a sample of
// stored fax numbers and ids before anything is inserted. The program's checks get the first half
// of the numbers and the floor the second. Every timing function returns one figure per repeat in
// milliseconds, and say prints medians and maxima side by side. Failures that are noticed end the
// process through fail. This column list is shared by both sides of the page case.
const QStringList kColumns = {QStringLiteral("KDNr"),    QStringLiteral("Name"),
                              QStringLiteral("Vorname"), QStringLiteral("Telefon"),
                              QStringLiteral("Telefax"), QStringLiteral("email")};

// Callers need no return after it. exit does not unwind the stack, so the destructors of local
// objects such as Lite and Pg do not run, and a transaction still open is rolled back by the
// engine.
[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_statements: %s\n", qPrintable(what));
    std::exit(1);
}

// Goes through nanoseconds to keep the fraction: 1234500 ns become 1.2345, where elapsed would
// give 1.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy. An empty vector gives 0, and an even count gives the upper middle value: of
// 200 figures, element 100 after sorting.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Both vectors need at least one element, because the result of max_element is dereferenced. The
// ratio is program over floor, so medians of 0.30 and 0.20 print 1.50; a floor of 0 prints a ratio
// of 0 instead of dividing by it.
void say(const char *engine, const char *what, const QVector<double> &program,
         const QVector<double> &floor)
{
    const double p = median(program), f = median(floor);
    std::printf("%-7s %-28s %9.4f ms  floor %9.4f ms  ratio %5.2f   max %8.3f / %8.3f\n", engine,
                what, p, f, f > 0 ? p / f : 0.0, *std::max_element(program.begin(), program.end()),
                *std::max_element(floor.begin(), floor.end()));
}

// The positional form of the duplicate check's text: ?N on SQLite, $N on PostgreSQL.
QByteArray bareCheckSql(bool pg)
{
    QString sql = prospects::duplicateCheckSql(true);
    // replace changes every occurrence, and a numbered mark may be used repeatedly, so each value
    // is bound once however often the statement mentions it.
    sql.replace(QStringLiteral(":digits"), pg ? QStringLiteral("$1") : QStringLiteral("?1"));
    sql.replace(QStringLiteral(":fax"), pg ? QStringLiteral("$2") : QStringLiteral("?2"));
    return sql.toUtf8();
}

// Finds the highest number below the limit, to which the floors add 1: after 1234 comes 1235. The
// limit must match the one given to setNumberRule in programNewRecords, or the two sides would
// number in different ranges.
const char kNumberSql[] = "select kdnr from faxadresse where kdnr < 5000000 order by kdnr desc "
                          "limit 1";

// A snapshot taken before the new records are made. It holds two fax numbers per repeat, so that
// the program and the floor can each have their own half.
struct Sample
{
    QVector<QString> faxes; // stored numbers, each of another row
    QVector<qint64> ids;    // all ids, in id order
};

// ---------------------------------------------------------------- SQLite floor

struct Lite
{
    sqlite3 *db = nullptr;
    explicit Lite(const QString &file)
    {
        // Without the create flag a missing file is an error rather than a new empty database. Any
        // result other than 0 is a failure.
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr))
            fail(QStringLiteral("cannot open %1").arg(file));
        // The program's Database is open on the same file at the same time, so a lock held
        // elsewhere is waited for, up to 30 seconds, before SQLite reports busy.
        sqlite3_busy_timeout(db, 30000);
    }
    ~Lite() { sqlite3_close_v2(db); }
    // The caller owns the statement and has to finalize it. The -1 makes SQLite read the text up
    // to its terminating zero.
    sqlite3_stmt *prepare(const char *sql) const
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        return s;
    }
    void exec(const char *sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
};

// The table must hold a page of rows and enough numbers for every repeat, or no figure is
// printed.
void requireRows(const Sample &s, int repeats)
{
    // The sample takes two numbers per repeat, so 200 repeats need at least 400 rows. Even a
    // single repeat needs more than 40 rows, so that a full page fits.
    if (s.ids.size() <= 40 || s.ids.size() < 2 * repeats)
        fail(QStringLiteral("FaxAdresse hat %1 Zeilen, zu wenige für %2 Wiederholungen.")
                 .arg(s.ids.size())
                 .arg(repeats));
}

// Random draws can hit the same number again or a row without one. This limit ends the loop on a
// table with too few different numbers: 200 repeats allow about 20000 draws for the 400 numbers
// wanted.
void requireTries(int tries, int repeats)
{
    if (tries > 100 * repeats)
        fail(QStringLiteral("FaxAdresse hat zu wenige verschiedene Faxnummern."));
}

// Reads all ids first, then looks up the fax number of randomly drawn ids until two per repeat are
// found.
Sample sampleLite(const Lite &lite, int repeats)
{
    Sample s;
    sqlite3_stmt *ids = lite.prepare("select id from faxadresse order by id");
    while (sqlite3_step(ids) == SQLITE_ROW)
        s.ids.append(sqlite3_column_int64(ids, 0));
    sqlite3_finalize(ids);
    requireRows(s, repeats);
    sqlite3_stmt *fax = lite.prepare("select telefax from faxadresse where id = ?");
    // The fixed seed draws the same rows again on an unchanged table, which keeps separate runs
    // comparable.
    QRandomGenerator gen(4711);
    QSet<QString> seen;
    for (int tries = 0; s.faxes.size() < 2 * repeats; ++tries) {
        requireTries(tries, repeats);
        sqlite3_bind_int64(fax, 1, s.ids[int(gen.bounded(s.ids.size()))]);
        // column_text returns a null pointer for a null value, so rows without a number are passed
        // over.
        if (sqlite3_step(fax) == SQLITE_ROW && sqlite3_column_text(fax, 0)) {
            const QString f =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(fax, 0)));
            // A text without digits would leave the duplicate check nothing to search for. seen
            // compares the text as stored.
            if (!data::schema::faxDigits(f).isEmpty() && !seen.contains(f)) {
                seen.insert(f);
                s.faxes.append(f);
            }
        }
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(fax);
    }
    sqlite3_finalize(fax);
    return s;
}

// ---------------------------------------------------------------- PostgreSQL floor

struct Pg
{
    PGconn *conn = nullptr;
    explicit Pg(const QString &uri)
    {
        // PQconnectdb hands back a connection object even when connecting failed, so the status
        // has to be asked; the object also carries the error text.
        conn = PQconnectdb(uri.toUtf8().constData());
        if (PQstatus(conn) != CONNECTION_OK)
            fail(QString::fromUtf8(PQerrorMessage(conn)));
    }
    ~Pg() { PQfinish(conn); }
    // The statement lives on the server under its name until the connection ends, and a name
    // cannot be prepared twice, so each floor function can run once per Pg. With no types given,
    // the server infers them from the statement.
    void prepare(const char *name, const char *sql) const
    {
        PGresult *r = PQprepare(conn, name, sql, 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQerrorMessage(conn)));
        PQclear(r);
    }
    // Parameters go out as zero-terminated text, since no lengths or formats are passed, while the
    // final 1 asks for binary results. The caller owns the result and must clear it.
    PGresult *run(const char *name, int n, const char *const *values) const
    {
        PGresult *r = PQexecPrepared(conn, name, n, values, nullptr, nullptr, 1);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQerrorMessage(conn)));
        return r;
    }
    // PQexec accepts several commands in one string and returns the last one's result, which is
    // why rows count as success here as well as plain completion.
    void exec(const char *sql) const
    {
        PGresult *r = PQexec(conn, sql);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQerrorMessage(conn)));
        PQclear(r);
    }
};

// Does the same as sampleLite with the same seed, so tables holding the same ids in the same order
// are drawn from alike.
Sample samplePg(const Pg &pg, int repeats)
{
    Sample s;
    PGresult *r = PQexec(pg.conn, "select id from faxadresse order by id");
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        fail(QString::fromUtf8(PQerrorMessage(pg.conn)));
    for (int i = 0; i < PQntuples(r); ++i)
        s.ids.append(QByteArray(PQgetvalue(r, i, 0)).toLongLong());
    PQclear(r);
    requireRows(s, repeats);
    QRandomGenerator gen(4711);
    QSet<QString> seen;
    for (int tries = 0; s.faxes.size() < 2 * repeats; ++tries) {
        requireTries(tries, repeats);
        const QByteArray id = QByteArray::number(s.ids[int(gen.bounded(s.ids.size()))]);
        const char *v[] = {id.constData()};
        // The last 0 asks for text results, which PQgetvalue delivers as a zero-terminated string.
        // The parameter array only points into id, which must live through the call.
        r = PQexecParams(pg.conn, "select telefax from faxadresse where id = $1", 1, nullptr, v,
                         nullptr, nullptr, 0);
        // PQgetvalue gives an empty string for a null value, so null has to be asked for
        // separately.
        if (PQntuples(r) == 1 && !PQgetisnull(r, 0, 0)) {
            const QString f = QString::fromUtf8(PQgetvalue(r, 0, 0));
            if (!data::schema::faxDigits(f).isEmpty() && !seen.contains(f)) {
                seen.insert(f);
                s.faxes.append(f);
            }
        }
        PQclear(r);
    }
    return s;
}

// ---------------------------------------------------------------- the program's side

QVector<double> programChecks(Database &db, const QVector<QString> &faxes)
{
    QVector<double> times;
    platform::db::Query query;
    for (const QString &fax : faxes) {
        QElapsedTimer t;
        t.start();
        const prospects::DuplicateFound found = prospects::findDuplicate(query, db, fax, false);
        times.append(ms(t));
        // The numbers were read from the table, so a miss means that the timed check did not do
        // its work and its figure would mislead. The test comes after the clock was read.
        if (!found.any)
            fail(QStringLiteral("stored number %1 not found").arg(fax));
    }
    return times;
}

QVector<double> programNewRecords(Database &db, int repeats)
{
    platform::db::Table table(&db, QStringLiteral("FaxAdresse"));
    table.setIndexFieldNames(QStringLiteral("KDNr"));
    table.open();
    table.last();
    prospects::RecordRules rules(table, db);
    // The same range as in kNumberSql, so both sides continue the same series of numbers.
    rules.setNumberRule(QStringLiteral("< 5000000"), 10000);
    rules.setUserCode(QStringLiteral("BEN"));
    rules.setFirstType(QStringLiteral("AZ"));
    QVector<double> times;
    qint64 last = 0;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        rules.insertNew();
        times.append(ms(t));
        const qint64 number = table.field(QStringLiteral("KDNr")).asInteger();
        // Numbers must rise strictly from one record to the next; starting at 0, the first one
        // must be positive. A repeated number would mean that no new record had been made.
        if (number <= last)
            fail(QStringLiteral("new record without a new number (%1)").arg(number));
        last = number;
        rules.cancel(); // the type stays unwritten; not timed
    }
    return times;
}

// Needs more than 40 rows. Starts run from 0 to rows - 41: of 1000 rows the last possible start is
// 959, whose page ends at index 998. The fixed seed gives the same places in each run.
QVector<int> pageStarts(int rows, int count)
{
    QRandomGenerator gen(815);
    QVector<int> starts;
    for (int i = 0; i < count; ++i)
        starts.append(int(gen.bounded(rows - 40)));
    return starts;
}

QVector<double> programPages(Database &db, const QVector<int> &starts)
{
    platform::db::Table table(&db, QStringLiteral("FaxAdresse"));
    table.open();
    QVector<int> columns;
    // Names are resolved to indexes once, so that looking them up does not count in the page
    // times.
    for (const QString &c : kColumns)
        columns.append(table.fieldIndex(c));
    // The grid's first screen, not timed: the table learns its columns.
    for (int row = 0; row < 40; ++row) {
        for (int c : columns)
            (void)table.rowText(row, c);
    }
    QVector<double> times;
    // A start is a row position in the table's own order; the texts are thrown away, since
    // fetching them is what is measured.
    for (int start : starts) {
        QElapsedTimer t;
        t.start();
        for (int row = start; row < start + 40; ++row) {
            for (int c : columns)
                (void)table.rowText(row, c);
        }
        times.append(ms(t));
    }
    return times;
}

// ---------------------------------------------------------------- floors

QVector<double> liteChecks(const Lite &lite, const QVector<QString> &faxes)
{
    const QByteArray sql = bareCheckSql(false);
    sqlite3_stmt *s = lite.prepare(sql.constData());
    QVector<double> times;
    for (const QString &fax : faxes) {
        // Both conversions happen before the clock starts. The arrays must also outlive the step,
        // because SQLITE_STATIC tells SQLite to use their memory without copying it.
        const QByteArray digits = data::schema::faxDigits(fax).toUtf8(), typed = fax.toUtf8();
        QElapsedTimer t;
        t.start();
        sqlite3_bind_text(s, 1, digits.constData(), int(digits.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, typed.constData(), int(typed.size()), SQLITE_STATIC);
        // Only the first row is fetched; its three columns are read so that the floor includes
        // getting the values out.
        if (sqlite3_step(s) != SQLITE_ROW)
            fail(QStringLiteral("floor: %1 not found").arg(fax));
        (void)sqlite3_column_text(s, 0);
        (void)sqlite3_column_int64(s, 1);
        (void)sqlite3_column_text(s, 2);
        // The reset belongs to the timed part, as it ends the read. The old bindings are replaced
        // at the start of the next round, before the statement is stepped again.
        sqlite3_reset(s);
        times.append(ms(t));
    }
    sqlite3_finalize(s);
    return times;
}

QVector<double> pgChecks(const Pg &pg, const QVector<QString> &faxes)
{
    // Prepared before any clock starts, so parsing is left out of the figures.
    pg.prepare("check", bareCheckSql(true).constData());
    QVector<double> times;
    for (const QString &fax : faxes) {
        const QByteArray digits = data::schema::faxDigits(fax).toUtf8(), typed = fax.toUtf8();
        QElapsedTimer t;
        t.start();
        const char *v[] = {digits.constData(), typed.constData()};
        // The call returns when the whole result has arrived, so the time covers the full round
        // trip to the server.
        PGresult *r = pg.run("check", 2, v);
        if (PQntuples(r) < 1)
            fail(QStringLiteral("floor: %1 not found").arg(fax));
        PQclear(r);
        times.append(ms(t));
    }
    return times;
}

// The user code is the one that programNewRecords sets, so the rows of both sides can be found
// together.
const char kInsertLite[] = "insert into faxadresse (KDNr, angelegt, Versandart, Interessent, "
                           "Bearbeiter) values (?, ?, 1, 1, 'BEN')";
// Interessent is true here and 1 on SQLite, because PostgreSQL does not take an integer literal
// for a boolean column.
const char kInsertPg[] = "insert into faxadresse (KDNr, angelegt, Versandart, Interessent, "
                         "Bearbeiter) values ($1, $2, 1, true, 'BEN')";

QVector<double> liteNewRecords(const Lite &lite, int repeats)
{
    sqlite3_stmt *number = lite.prepare(kNumberSql);
    sqlite3_stmt *insert = lite.prepare(kInsertLite);
    // IMMEDIATE takes the write lock at the start, so no other writer can insert between reading
    // the highest number and using it.
    sqlite3_stmt *begin = lite.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt *commit = lite.prepare("COMMIT");
    QVector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const QByteArray now =
            platform::Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
        QElapsedTimer t;
        t.start();
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_step(number);
        const qint64 next = sqlite3_column_int64(number, 0) + 1;
        // Ends the read before the insert and the commit; the number has already been copied into
        // next.
        sqlite3_reset(number);
        sqlite3_bind_int64(insert, 1, next);
        sqlite3_bind_text(insert, 2, now.constData(), int(now.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(lite.db)));
        sqlite3_reset(insert);
        // The commit is inside the timed part, so what it costs to write the record to the file
        // counts as well.
        if (sqlite3_step(commit) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(lite.db)));
        sqlite3_reset(commit);
        times.append(ms(t));
    }
    for (sqlite3_stmt *s : {number, insert, begin, commit})
        sqlite3_finalize(s);
    return times;
}

QVector<double> pgNewRecords(const Pg &pg, int repeats)
{
    pg.prepare("number", kNumberSql);
    pg.prepare("insert", kInsertPg);
    QVector<double> times;
    for (int i = 0; i < repeats; ++i) {
        // Taken before the clock starts, and with a space between date and time where the SQLite
        // text has a T.
        const QByteArray now =
            platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
        QElapsedTimer t;
        t.start();
        // Both commands travel in one message, so a record takes four round trips: this one, the
        // number, the insert and the commit. The advisory lock lasts until the transaction ends
        // and makes others that ask for the same key wait.
        pg.exec("BEGIN; SELECT pg_advisory_xact_lock(hashtext('zazevor:faxadresse'))");
        PGresult *r = pg.run("number", 0, nullptr);
        const auto *p = reinterpret_cast<const unsigned char *>(PQgetvalue(r, 0, 0));
        qint64 highest = 0;
        // Binary integers arrive with the highest byte first. The bytes 00 01 E2 40 build up to 1,
        // 482 and then 123456. Using the reported length serves four-byte and eight-byte columns
        // alike. p points into the result, so it may be cleared only after the loop.
        for (int b = 0; b < PQgetlength(r, 0, 0); ++b)
            highest = highest << 8 | p[b];
        PQclear(r);
        const QByteArray next = QByteArray::number(highest + 1);
        const char *v[] = {next.constData(), now.constData()};
        PQclear(pg.run("insert", 2, v));
        pg.exec("COMMIT");
        times.append(ms(t));
    }
    return times;
}

// Writes out 40 marks, $1 to $40 or plain question marks that SQLite numbers from left to right.
// The callers must bind exactly 40 ids, and the rows may come back in any order.
QByteArray pageSql(bool pg)
{
    QStringList marks;
    for (int i = 1; i <= 40; ++i)
        marks.append(pg ? QStringLiteral("$%1").arg(i) : QStringLiteral("?"));
    return QStringLiteral("select %1 from faxadresse where id in (%2)")
        .arg(kColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
        .toUtf8();
}

QVector<double> litePages(const Lite &lite, const Sample &s, const QVector<int> &starts)
{
    const QByteArray sql = pageSql(false);
    sqlite3_stmt *page = lite.prepare(sql.constData());
    QVector<double> times;
    for (int start : starts) {
        QElapsedTimer t;
        t.start();
        // The ids are sorted, so 40 neighbours stand for one screen of the grid. start + 39 must
        // lie within the list, which pageStarts ensures.
        for (int i = 0; i < 40; ++i)
            sqlite3_bind_int64(page, i + 1, s.ids[start + i]);
        int rows = 0;
        while (sqlite3_step(page) == SQLITE_ROW) {
            for (int c = 0; c < kColumns.size(); ++c)
                (void)sqlite3_column_text(page, c);
            ++rows;
        }
        sqlite3_reset(page);
        times.append(ms(t));
        // The ids are distinct and were all in the table when sampled, so fewer than 40 rows means
        // that some have gone since, and the time would not be that of a full page.
        if (rows != 40)
            fail(QStringLiteral("floor page of %1 rows").arg(rows));
    }
    sqlite3_finalize(page);
    return times;
}

QVector<double> pgPages(const Pg &pg, const Sample &s, const QVector<int> &starts)
{
    pg.prepare("page", pageSql(true).constData());
    QVector<double> times;
    for (int start : starts) {
        QList<QByteArray> ids;
        // Holds pointers into the strings of ids, which therefore has to stay alive and unchanged
        // until the statement has run.
        QVector<const char *> v;
        for (int i = 0; i < 40; ++i)
            ids.append(QByteArray::number(s.ids[start + i]));
        for (const QByteArray &id : ids)
            v.append(id.constData());
        QElapsedTimer t;
        t.start();
        PGresult *r = pg.run("page", 40, v.constData());
        const int rows = PQntuples(r);
        PQclear(r);
        times.append(ms(t));
        if (rows != 40)
            fail(QStringLiteral("floor page of %1 rows").arg(rows));
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000, repeats = 200;
    QString dir = QStringLiteral("/tmp/bench-data"), pgUri;
    QStringList engines{QStringLiteral("sqlite"), QStringLiteral("pg")};
    QStringList cases{QStringLiteral("check"), QStringLiteral("new"), QStringLiteral("page")};
    bool floors = true;
    const QStringList args = app.arguments();
    // Options come in pairs, and the loop stops short of a lone last word. With --rows 1000 --pg
    // it handles the first pair only, and the parity test below reports --pg.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == u"--dir")
            dir = args[i + 1];
        else if (args[i] == u"--pg")
            pgUri = args[i + 1];
        else if (args[i] == u"--repeats")
            repeats = qMax(1, args[i + 1].toInt());
        else if (args[i] == u"--engines")
            engines = args[i + 1].split(u',');
        else if (args[i] == u"--cases")
            cases = args[i + 1].split(u',');
        else if (args[i] == u"--floors")
            floors = args[i + 1] != u"no";
        else {
            std::fprintf(stderr, "error: unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    if ((args.size() - 1) % 2 != 0) {
        std::fprintf(stderr, "error: option %s without a value\n", qPrintable(args.last()));
        return 2;
    }
    for (const QString &c : std::as_const(cases)) {
        if (c != u"check" && c != u"new" && c != u"page") {
            std::fprintf(stderr, "error: unknown case %s (check, new, page)\n", qPrintable(c));
            return 2;
        }
    }
    // PostgreSQL is measured where a server is named.
    if (pgUri.isEmpty())
        engines.removeAll(QStringLiteral("pg"));
    // An unknown engine name is passed over as long as a known one remains; an unknown case is
    // refused above.
    if (!engines.contains(u"sqlite") && !engines.contains(u"pg")) {
        std::fprintf(stderr, "error: no engine to measure (PostgreSQL needs --pg <uri>)\n");
        return 2;
    }
    try {
        if (engines.contains(u"sqlite")) {
            // The row count is part of the file name, so --rows selects among data sets: 1000000
            // opens faxadresse-1000000.db.
            const QString file = QDir(dir).filePath(QStringLiteral("faxadresse-%1.db").arg(rows));
            if (!QFileInfo::exists(file))
                fail(QStringLiteral("%1 is missing: run bench_recordset first").arg(file));
            Lite lite(file);
            const Sample s = sampleLite(lite, repeats);
            const QVector<int> starts = pageStarts(int(s.ids.size()), repeats);
            Database db(QStringLiteral("Angebot"));
            db.setDatabaseName(file);
            db.setKeepConnection(true);
            db.open();
            // The halves do not overlap, so neither side looks up a number that the other has just
            // brought into the cache.
            const QVector<QString> first = s.faxes.mid(0, repeats), second = s.faxes.mid(repeats);
            // Stands in for the floor when floors are off; say needs one element, and 0 makes it
            // print a ratio of 0.
            const QVector<double> none{0};
            // C++ does not fix which of the two timing calls among say's arguments runs first, so
            // neither may depend on the other having run.
            if (cases.contains(u"check"))
                say("sqlite", "duplicate check", programChecks(db, first),
                    floors ? liteChecks(lite, second) : none);
            if (cases.contains(u"new"))
                say("sqlite", "new record (insertNew)", programNewRecords(db, repeats),
                    floors ? liteNewRecords(lite, repeats) : none);
            if (cases.contains(u"page"))
                say("sqlite", "page of 40 rows x 6", programPages(db, starts),
                    floors ? litePages(lite, s, pageStarts(int(s.ids.size()) - 1, repeats)) : none);
        }
        if (!pgUri.isEmpty() && engines.contains(u"pg")) {
            // postgresql://user@host/database?options: the database replaced.
            const qsizetype query = pgUri.indexOf(u'?');
            const QString base = query < 0 ? pgUri : pgUri.left(query);
            const QString uri = base.left(base.lastIndexOf(u'/') + 1) +
                                QStringLiteral("zz_bench_%1").arg(rows) +
                                (query < 0 ? QString() : pgUri.mid(query));
            Pg pg(uri);
            const Sample s = samplePg(pg, repeats);
            const QVector<int> starts = pageStarts(int(s.ids.size()), repeats);
            Database db(QStringLiteral("Angebot"));
            // Given the same rewritten URI as the floor, so both sides work on one database.
            db.setDatabaseName(uri);
            db.setKeepConnection(true);
            db.open();
            const QVector<QString> first = s.faxes.mid(0, repeats), second = s.faxes.mid(repeats);
            const QVector<double> none{0};
            if (cases.contains(u"check"))
                say("pg", "duplicate check", programChecks(db, first),
                    floors ? pgChecks(pg, second) : none);
            if (cases.contains(u"new"))
                say("pg", "new record (insertNew)", programNewRecords(db, repeats),
                    floors ? pgNewRecords(pg, repeats) : none);
            if (cases.contains(u"page"))
                say("pg", "page of 40 rows x 6", programPages(db, starts),
                    floors ? pgPages(pg, s, pageStarts(int(s.ids.size()) - 1, repeats)) : none);
        }
    } catch (const platform::Error &e) {
        // Errors thrown by the platform classes end with status 1, like other failed measurements;
        // wrong options return 2.
        fail(e.message());
    }
    return 0;
}
