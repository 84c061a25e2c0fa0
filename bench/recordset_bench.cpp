// Record sets and the prospect window on large prospect tables, on SQLite and PostgreSQL: what a
// user waits for, beside the bare SQL that does the same work (the floor). Run by hand:
//   bench_recordset [--sizes 10000,100000,1000000] [--dir <folder for SQLite files>]
//                   [--pg <postgresql:// URI>] [--engines sqlite,pg] [--runs n] [--regenerate]
// Each size and engine runs in child processes of its own (generate, record set, window, floor),
// so that the peak memory of one does not hide in another's. A child whose table is missing, empty or
// smaller than asked stops with an error, and then no figures are printed for that size.

#include "data/daten.h"
#include "data/faxdata.h"
#include "data/schema.h"
#include "dispatch/dispatchrun.h"
#include "dispatch/mailmerge.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/documentopener.h"
#include "platform/shell/programfolder.h"
#include "kalvor/startup.h"
#include "prospects/finteressent.h"
#include "prospects/newoffer.h"
#include "prospects/recordrules.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTextStream>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/resource.h>

using namespace platform::db;

namespace {

constexpr int kKeystrokeWords = 40; // five letters each
constexpr int kTypedWords = 10;     // the window's five typed letters, on words of their own
constexpr int kWordLetters = 5;
constexpr int kScreens = 50;
constexpr int kInserts = 20;
constexpr int kLookups = 20;
constexpr int kRepeats = 5; // open and order switch, median of these many
constexpr quint32 kSeed = 4711;
const QString kLockName = QStringLiteral("FaxAdresse.KDNr");
// The number rule as the office configures it: the highest number below a bound.
const QString kNumberSql =
    QStringLiteral("select kdnr from faxadresse where kdnr < %1 order by kdnr desc");
// The bound of the number rule's i-th run: "< 50000" first at a million rows, lower each time.
int numberBound(int rows, int i)
{
    const int base = qMin(50000, 10000 + rows / 2);
    return base - qMax(1, qMin(1000, rows / 200)) * i;
}

// The dispatch run: one record in ten marked for fax dispatch of type AZ, another tenth each
// repeat, so that every run writes and clears records no run before it touched.
constexpr int kDispatchRepeats = 3;
const QString kDispatchType = QStringLiteral("AZ");
constexpr int kDispatchNumber = 1;

const QStringList kTabLetters = {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("K"),
                                 QStringLiteral("W"), QStringLiteral("H")};

// A case that cannot run on the data it finds: the child stops and no figures are printed.
struct BenchError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &what)
{
    throw BenchError(what.toStdString());
}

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
    const int syllables = 2 + rng.bounded(2);
    for (int i = 0; i < syllables; ++i)
        name += onsets[rng.bounded(int(onsets.size()))] + vowels[rng.bounded(int(vowels.size()))] +
                codas[rng.bounded(int(codas.size()))];
    name[0] = name[0].toUpper();
    return name;
}

QString randomName(QRandomGenerator &rng)
{
    if (rng.bounded(2) == 0)
        return syllableName(rng);
    QString name = surnameStarts()[rng.bounded(int(surnameStarts().size()))] +
                   surnameEnds()[rng.bounded(int(surnameEnds().size()))];
    if (rng.bounded(4) == 0)
        name += u'-' + surnameStarts()[rng.bounded(int(surnameStarts().size()))] +
                surnameEnds()[rng.bounded(int(surnameEnds().size()))];
    return name;
}

QVector<int> screenStarts(int rows)
{
    QRandomGenerator rng(kSeed + 1);
    QVector<int> out;
    for (int i = 0; i < kScreens; ++i)
        out.append(rng.bounded(qMax(1, rows - 40)));
    return out;
}

double quantile(QVector<double> v, double q)
{
    if (v.isEmpty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[qMin(int(v.size()) - 1, int(q * double(v.size())))];
}

double median(const QVector<double> &v)
{
    return quantile(v, 0.5);
}

double maximum(const QVector<double> &v)
{
    return v.isEmpty() ? 0.0 : *std::max_element(v.begin(), v.end());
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

// The bytes the process has allocated and not freed: what an open query holds shows here even
// when the allocator reuses memory that earlier cases freed (which the RSS would not show).
long heldKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

void say(const char *key, double value)
{
    std::printf("%s %.4f\n", key, value);
    std::fflush(stdout);
}

void sayTimes(const char *key, const QVector<double> &times)
{
    say((QByteArray(key) + "_med").constData(), median(times));
    say((QByteArray(key) + "_max").constData(), maximum(times));
}

const char *kGeneratedColumns =
    "KDNr, Name, Name_sortkey, Vorname, Strasse, PLZ, Ort, Telefon, Telefax, email, Laufzeit, "
    "Preis, Folgemonat, Rubrik, Vermittler, angelegt, Interessent, Bearbeiter, Versandart, "
    "Groesse, Typ, Gruppe";

// One generated prospect as texts in the order of kGeneratedColumns; both engines get the same.
QStringList generatedRow(QRandomGenerator &rng, int i)
{
    static const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    const QString name = randomName(rng);
    const QString phone = QString::number(49000000000LL + rng.bounded(999999999));
    QStringList v;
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

// --- The floor's connection: SQLite's C interface or libpq, nothing between. ---

class Bare
{
public:
    Bare(bool pg, const QString &target) : m_pg(pg)
    {
        if (pg) {
            m_conn = PQconnectdb(target.toUtf8().constData());
            if (PQstatus(m_conn) != CONNECTION_OK)
                fail(QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn))));
            PQsetNoticeProcessor(
                m_conn, [](void *, const char *) {}, nullptr);
        } else if (sqlite3_open_v2(target.toUtf8().constData(), &m_lite,
                                   // as Qt's driver opens it: no locking of the handle per call
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr) != SQLITE_OK) {
            fail(QStringLiteral("SQLite: %1 lässt sich nicht öffnen").arg(target));
        }
    }
    ~Bare()
    {
        for (sqlite3_stmt *s : m_lites)
            sqlite3_finalize(s);
        if (m_lite)
            sqlite3_close(m_lite);
        if (m_conn)
            PQfinish(m_conn);
    }
    bool pg() const { return m_pg; }

    void exec(const QByteArray &sql)
    {
        if (m_pg) {
            PGresult *r = PQexec(m_conn, sql.constData());
            const auto status = PQresultStatus(r);
            PQclear(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                  QString::fromUtf8(PQerrorMessage(m_conn))));
        } else {
            char *err = nullptr;
            if (sqlite3_exec(m_lite, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err);
                sqlite3_free(err);
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), msg));
            }
        }
    }

    // A statement with "?" marks, prepared once; the handle is for run().
    int prepare(const QByteArray &sql)
    {
        const int h = int(m_lites.size());
        if (m_pg) {
            QByteArray text;
            int n = 0;
            for (char c : sql) {
                if (c == '?')
                    text += '$' + QByteArray::number(++n);
                else
                    text += c;
            }
            const QByteArray name = "s" + QByteArray::number(h);
            PGresult *r = PQprepare(m_conn, name.constData(), text.constData(), 0, nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                  QString::fromUtf8(PQerrorMessage(m_conn))));
            m_lites.push_back(nullptr);
            m_names.push_back(name);
        } else {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(m_lite, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                  QString::fromUtf8(sqlite3_errmsg(m_lite))));
            m_lites.push_back(s);
            m_names.push_back(QByteArray());
        }
        return h;
    }

    void finalize(int h)
    {
        if (m_pg) {
            exec("DEALLOCATE " + m_names[size_t(h)]);
        } else {
            sqlite3_finalize(m_lites[size_t(h)]);
            m_lites[size_t(h)] = nullptr;
        }
    }

    struct Row
    {
        PGresult *res = nullptr;
        int row = 0;
        sqlite3_stmt *stmt = nullptr;
        int columns() const { return res ? PQnfields(res) : sqlite3_column_count(stmt); }
        const char *text(int c) const
        {
            return res ? PQgetvalue(res, row, c)
                       : reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        }
        qint64 int64(int c) const
        {
            return res ? std::strtoll(PQgetvalue(res, row, c), nullptr, 10)
                       : sqlite3_column_int64(stmt, c);
        }
        void touch() const // every column read as text, as a form shows them
        {
            for (int c = 0, n = columns(); c < n; ++c)
                (void)text(c);
        }
    };

    // Runs a prepared statement with its values; onRow(row) returns false to stop reading. The
    // statement is done (its read transaction ended) when run returns.
    template <class F> int run(int h, const QVariantList &values, F onRow)
    {
        int rows = 0;
        if (m_pg) {
            std::vector<QByteArray> texts;
            std::vector<const char *> ptrs;
            texts.reserve(size_t(values.size()));
            for (const QVariant &v : values)
                texts.push_back(v.toString().toUtf8());
            for (const QByteArray &t : texts)
                ptrs.push_back(t.constData());
            PGresult *r = PQexecPrepared(m_conn, m_names[size_t(h)].constData(), int(ptrs.size()),
                                         ptrs.data(), nullptr, nullptr, 0);
            const auto status = PQresultStatus(r);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                PQclear(r);
                fail(QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn))));
            }
            Row row;
            row.res = r;
            for (int i = 0, n = PQntuples(r); i < n; ++i) {
                row.row = i;
                ++rows;
                if (!onRow(std::as_const(row)))
                    break;
            }
            PQclear(r);
            return rows;
        }
        sqlite3_stmt *s = m_lites[size_t(h)];
        sqlite3_reset(s);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        Row row;
        row.stmt = s;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            if (!onRow(std::as_const(row)))
                break;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_lite))));
        sqlite3_reset(s);
        return rows;
    }

    // A statement run once, as the number rule builds its text anew each time.
    template <class F> int once(const QByteArray &sql, const QVariantList &values, F onRow)
    {
        const int h = prepare(sql);
        const int rows = run(h, values, onRow);
        finalize(h);
        return rows;
    }

    // Reads just the first row of a statement without a LIMIT, as a record set that pages does:
    // SQLite steps once; PostgreSQL reads one row through a cursor.
    template <class F> void firstRow(const QByteArray &sql, F onRow)
    {
        if (!m_pg) {
            once(sql, {}, [&](const Row &r) {
                onRow(r);
                return false;
            });
            return;
        }
        const bool own = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        if (own)
            exec("BEGIN");
        exec("DECLARE zz_first NO SCROLL CURSOR FOR " + sql);
        PGresult *r = PQexec(m_conn, "FETCH 1 FROM zz_first");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
            Row row;
            row.res = r;
            onRow(std::as_const(row));
        }
        PQclear(r);
        exec("CLOSE zz_first");
        if (own)
            exec("COMMIT");
    }

    // The write lock as the data layer takes it: BEGIN IMMEDIATE, or a transaction holding an
    // advisory lock.
    void beginWriteLock()
    {
        if (m_pg) {
            exec("BEGIN");
            exec("SELECT pg_advisory_xact_lock(hashtext('" + kLockName.toUtf8() + "'))");
        } else {
            exec("BEGIN IMMEDIATE");
        }
    }

    PGconn *pgConnection() const { return m_conn; }

private:
    bool m_pg;
    sqlite3 *m_lite = nullptr;
    PGconn *m_conn = nullptr;
    std::vector<sqlite3_stmt *> m_lites;
    std::vector<QByteArray> m_names;
};

// --- Generating the table ---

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
    t.open();
    t.close();
}

void generateSqlite(int rows, const QString &file)
{
    QFile::remove(file);
    {
        Database db(data::angebotAlias());
        db.setDatabaseName(file);
        db.setCreateIfMissing(true);
        createOfficeTables(db);
    }
    Bare bare(false, file);
    QByteArray marks = "?";
    for (int i = 1; i < QString::fromLatin1(kGeneratedColumns).split(u',').size(); ++i)
        marks += ", ?";
    const int insert = bare.prepare(QByteArray("INSERT INTO FaxAdresse (") + kGeneratedColumns +
                                    ") VALUES (" + marks + ")");
    QRandomGenerator rng(kSeed + 2);
    bare.exec("BEGIN");
    for (int i = 0; i < rows; ++i) {
        QVariantList values;
        for (const QString &v : generatedRow(rng, i))
            values.append(v);
        bare.run(insert, values, [](const Bare::Row &) { return false; });
    }
    bare.exec("COMMIT");
    bare.finalize(insert);
    bare.exec("ANALYZE");
    finishOfficeTables(file);
}

QByteArray copyText(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return out;
}

void generatePostgres(int rows, const QString &uri)
{
    {
        Database db(data::angebotAlias());
        db.setDatabaseName(uri);
        data::schema::dropTables(
            db, data::schema::tablesOf(data::OfficeDatabase::Angebot));
        createOfficeTables(db);
    }
    Bare bare(true, uri);
    PGconn *conn = bare.pgConnection();
    bare.exec("BEGIN");
    PGresult *r = PQexec(
        conn, (QByteArray("COPY FaxAdresse (") + kGeneratedColumns + ") FROM STDIN").constData());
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
        if (buffer.size() > (1 << 20) || i + 1 == rows) {
            if (PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
                fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
            buffer.clear();
        }
    }
    if (PQputCopyEnd(conn, nullptr) != 1)
        fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
    r = PQgetResult(conn);
    const bool copied = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    while ((r = PQgetResult(conn)))
        PQclear(r);
    if (!copied)
        fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(conn))));
    bare.exec("COMMIT");
    bare.exec("VACUUM ANALYZE FaxAdresse");
    finishOfficeTables(uri);
}

// --- What both children share: the data check and the choice of what the user types ---

// Stops unless the table is there with at least `rows` rows and its column of name keys.
void requireData(const std::function<qint64(const QByteArray &)> &scalar, int rows)
{
    qint64 count = -1;
    try {
        count = scalar("SELECT count(*) FROM FaxAdresse");
    } catch (const std::exception &) {
        fail(QStringLiteral("Die Tabelle FaxAdresse fehlt."));
    }
    if (count <= 0)
        fail(QStringLiteral("Die Tabelle FaxAdresse ist leer."));
    if (count < rows)
        fail(QStringLiteral("Die Tabelle FaxAdresse hat %1 Zeilen, erwartet sind %2.")
                 .arg(count)
                 .arg(rows));
    bool keyed = false;
    try {
        keyed = scalar("SELECT count(*) FROM (SELECT Name_sortkey FROM FaxAdresse LIMIT 1) k") == 1;
    } catch (const std::exception &) {
    }
    if (!keyed)
        fail(QStringLiteral("Die Tabelle FaxAdresse hat keine Sortierschlüssel der Namen; neu "
                            "erzeugen (--regenerate)."));
}

struct Typing
{
    QString text;
    qint64 landing = 0;
    bool firstLetter = false;
};

// Words typed letter by letter. Every letter lands on another record than the one shown before
// it, and letters 2 to 5 land on records that no letter before them reached, so their rows are
// read for the first time; a first letter may land on a record reached before. No word starts
// with A: the rows that the open and order cases add sort first there. The words need not be
// names: a nearest search needs no match.
struct Typings
{
    QVector<Typing> keystrokes; // kKeystrokeWords words
    QVector<Typing> typed;      // kTypedWords words, for the window case
    QStringList tabLetters;
};

Typings chooseTypings(const std::function<qint64(const QByteArray &key)> &seek)
{
    Typings out;
    QSet<qint64> seen;
    qint64 shown = -1;
    QRandomGenerator rng(kSeed + 5);
    // A word grows letter by letter: the next letter of a real name when it lands on a new
    // record, else the first other letter that does.
    const auto chooseWords = [&](int words, QVector<Typing> *list) {
        int tries = 0;
        while (list->size() < words * kWordLetters) {
            if (++tries > 1000)
                fail(QStringLiteral("Zu wenige verschiedene Namen für die Tastenanschläge."));
            const QString model = randomName(rng);
            if (model.startsWith(u'A') || model.startsWith(u'Ä'))
                continue;
            QVector<Typing> candidate;
            QSet<qint64> mine;
            QString text;
            qint64 before = shown;
            for (int len = 1; len <= kWordLetters; ++len) {
                QString letters = len <= model.size() ? model.mid(len - 1, 1) : QString();
                if (len > 1) {
                    QString others = QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß");
                    for (int i = int(others.size()) - 1; i > 0; --i)
                        std::swap(others[i], others[rng.bounded(i + 1)]);
                    letters += others;
                }
                bool found = false;
                for (QChar c : letters) {
                    const qint64 id = seek(germanSortKeyUtf8(text + c));
                    if (id != before && (len == 1 || (!seen.contains(id) && !mine.contains(id)))) {
                        text += c;
                        candidate.append({text, id, len == 1});
                        mine.insert(id);
                        before = id;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    break;
            }
            if (candidate.size() < kWordLetters)
                continue;
            for (const Typing &t : candidate)
                seen.insert(t.landing);
            shown = candidate.last().landing;
            list->append(candidate);
        }
    };
    chooseWords(kKeystrokeWords, &out.keystrokes);
    out.tabLetters = kTabLetters;
    shown = seek(germanSortKeyUtf8(kTabLetters.last()));
    chooseWords(kTypedWords, &out.typed);
    return out;
}

QByteArray seekSql(bool pg)
{
    return pg ? "SELECT id FROM FaxAdresse WHERE Name_sortkey >= ? ORDER BY Name_sortkey COLLATE "
                "\"C\", id LIMIT 1"
              : "SELECT id FROM FaxAdresse WHERE Name_sortkey >= ? ORDER BY Name_sortkey, id "
                "LIMIT 1";
}

QByteArray lastByNameSql(bool pg)
{
    return pg ? "SELECT id FROM FaxAdresse ORDER BY Name_sortkey COLLATE \"C\" DESC, id DESC "
                "LIMIT 1"
              : "SELECT id FROM FaxAdresse ORDER BY Name_sortkey DESC, id DESC LIMIT 1";
}

// The choice is made through the bare connection in both children, before anything is timed;
// it reads the name index only, never a row.
Typings chooseTypings(Bare &bare)
{
    const int seek = bare.prepare(seekSql(bare.pg()));
    qint64 last = 0;
    bare.once(lastByNameSql(bare.pg()), {}, [&](const Bare::Row &r) {
        last = r.int64(0);
        return false;
    });
    Typings t = chooseTypings([&](const QByteArray &key) {
        qint64 id = last;
        bare.run(seek, {QString::fromUtf8(key)}, [&](const Bare::Row &r) {
            id = r.int64(0);
            return false;
        });
        return id;
    });
    bare.finalize(seek);
    return t;
}

// Fax numbers of rows spread over the table, for the duplicate check; each finds another row.
QVector<std::pair<QString, qint64>> chooseFaxNumbers(Bare &bare, int rows)
{
    QRandomGenerator rng(kSeed + 6);
    const int one = bare.prepare("SELECT Telefax, KDNr FROM FaxAdresse WHERE id = ?");
    QVector<std::pair<QString, qint64>> out;
    while (out.size() < kLookups) {
        bare.run(one, {qlonglong(1 + rng.bounded(rows))}, [&](const Bare::Row &r) {
            out.append({QString::fromUtf8(r.text(0)), r.int64(1)});
            return false;
        });
    }
    bare.finalize(one);
    return out;
}

void checkData(Bare &bare, int rows)
{
    const auto scalar = [&](const QByteArray &sql) {
        qint64 v = -1;
        bare.once(sql, {}, [&](const Bare::Row &r) {
            v = r.int64(0);
            return false;
        });
        return v;
    };
    requireData(scalar, rows);
    // The dispatch case changes a tenth of the rows; the server's vacuum, which an office's
    // server runs by itself, sets the pages visible again before anything is timed.
    if (bare.pg())
        bare.exec("VACUUM FaxAdresse");
    // What an office's database has besides the rows: the index of the duplicate check and the
    // trigger that keeps the name keys.
    const QByteArray index = data::schema::faxDigitsIndexName().toUtf8();
    const bool indexed =
        scalar(bare.pg() ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
                           "AND indexname = '" + index + "'"
                         : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                           "lower(name) = '" + index + "'") == 1;
    const bool triggered =
        scalar(bare.pg() ? "SELECT count(*) FROM pg_trigger WHERE tgrelid = "
                           "to_regclass('faxadresse') AND NOT tgisinternal"
                         : "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                           "lower(tbl_name) = 'faxadresse'") > 0;
    if (!indexed || !triggered)
        fail(QStringLiteral("Der Tabelle FaxAdresse fehlt %1; neu erzeugen (--regenerate).")
                 .arg(!indexed ? QStringLiteral("der Index der Faxnummern")
                               : QStringLiteral("der Trigger der Sortierschlüssel")));
}

// A record that sorts before every other name and stands last by id and by number (above every
// number the cases give): the open and order cases
// land on it, so each repeat lands on a record that no record set has shown yet.
QVariantList freshRow()
{
    static int n = 0;
    const QString name = QStringLiteral("Aa%1").arg(
        9000000000000LL - QDateTime::currentMSecsSinceEpoch() * 10 - (n++ % 10));
    return {name, QString::fromUtf8(germanSortKeyUtf8(name))};
}

const QByteArray kFreshSql =
    "INSERT INTO FaxAdresse (KDNr, Name, Name_sortkey) VALUES (99000000, ?, ?)";

const QStringList kScreenColumns = {QStringLiteral("KDNr"),    QStringLiteral("Name"),
                                    QStringLiteral("Vorname"), QStringLiteral("Telefon"),
                                    QStringLiteral("Telefax"), QStringLiteral("email")};

// Times each typed text; current, where given, tells which record shows afterwards, and the
// report counts those that stayed on the record shown before or missed the chosen landing.
void timeTypings(const QByteArray &key, const QVector<Typing> &typings,
                 const std::function<void(const QString &)> &type,
                 const std::function<qint64()> &current = {})
{
    QElapsedTimer timer;
    QVector<double> cold, first;
    int same = 0, wrong = 0;
    qint64 shown = current ? current() : -1;
    for (const Typing &t : typings) {
        timer.start();
        type(t.text);
        (t.firstLetter ? first : cold).append(ms(timer));
        if (current) {
            const qint64 id = current();
            same += id == shown;
            wrong += id != t.landing;
            shown = id;
        }
    }
    sayTimes((key + "_cold").constData(), cold);
    say((key + "_first_med").constData(), median(first));
    if (current) {
        say((key + "_same").constData(), same);
        say((key + "_wrong").constData(), wrong);
    }
}

// The duplicate check with 20 stored fax numbers, each found in another row; lookup runs the
// check and tells whether the first row has the number.
void timeDuplicates(const QByteArray &key, const QVector<std::pair<QString, qint64>> &faxes,
                    const std::function<bool(const QString &fax)> &lookup)
{
    QElapsedTimer timer;
    QVector<double> times;
    for (const auto &entry : faxes) {
        timer.start();
        const bool found = lookup(entry.first);
        times.append(ms(timer));
        if (!found)
            fail(QStringLiteral("Die Faxnummer %1 wurde nicht gefunden.").arg(entry.first));
    }
    sayTimes(key.constData(), times);
}

// The number rule with a bound lower each time, so that each run lands on another record.
// firstNumber runs the query, reads its first number and calls mark() while the query is still
// open: mark stops the clock and reads the memory held.
using NumberReader = std::function<qint64(const QString &sql, const std::function<void()> &mark)>;

void timeNumberRule(int rows, const NumberReader &firstNumber)
{
    QElapsedTimer timer;
    QVector<double> times;
    long held = 0;
    for (int i = 0; i < kInserts; ++i) {
        const int bound = numberBound(rows, i);
        const long before = heldKb();
        timer.start();
        const qint64 number = firstNumber(kNumberSql.arg(bound), [&] {
            times.append(ms(timer));
            held = qMax(held, heldKb() - before);
        });
        if (number != bound - 1)
            fail(
                QStringLiteral("Die Nummernabfrage ergab %1 statt %2.").arg(number).arg(bound - 1));
    }
    sayTimes("number_query", times);
    say("number_query_kb", double(held));
}

// --- The prospect window's cases, on the window itself: TFInteressent under the offscreen
// platform, on an office folder whose kalvor.ini points at the bench database. ---

// The messages the window and the dispatch run show, answered at once and kept for the checks.
struct Answers
{
    QList<platform::ShownMessage> shown;
    // When each message showed, on the clock given (where the time of a run goes).
    const QElapsedTimer *clock = nullptr;
    QVector<double> at;
    Answers()
    {
        platform::setMessagePresenter([this](const platform::ShownMessage &m) {
            shown.append(m);
            if (clock)
                at.append(ms(*clock));
            return m.buttons.testFlag(platform::MsgButton::Yes) ? platform::MsgButton::Yes
                                                                 : platform::MsgButton::Ok;
        });
    }
    ~Answers() { platform::setMessagePresenter({}); }
    // A message where none belongs: the case did not do what it measures.
    void requireNone(const QString &when)
    {
        if (!shown.isEmpty())
            fail(QStringLiteral("%1: Meldung „%2“").arg(when, shown.first().text));
    }
};

// The office folder: kalvor.ini with the prospect database (the bench's) and a price-list
// database of its own (rubrics, staff and prices, empty), the type list, the dispatch document.
class BenchOffice
{
public:
    explicit BenchOffice(const QString &angebot)
    {
        if (!m_dir.isValid())
            fail(QStringLiteral("Kein temporärer Ordner für das Büro."));
        const QString velmaro = m_dir.filePath(QStringLiteral("velmaro.db"));
        {
            Database db(data::velmaroAlias());
            db.setDatabaseName(velmaro);
            db.setCreateIfMissing(true);
            data::schema::createTables(db,
                                       data::schema::tablesOf(data::OfficeDatabase::Velmaro));
        }
        write(QStringLiteral("kalvor.ini"),
              "[db]\r\nPath=" + velmaro.toUtf8() + "\r\nABPath=" + angebot.toUtf8() +
                  "\r\nmin=10000\r\n[Word]\r\nAZ-Fax=vorlagen/fax.odt\r\n");
        write(QStringLiteral("txt/typen.txt"), "AZ\r\nSO\r\nANZ\r\n");
        platform::setProgramFolder(m_dir.path());
        platform::setDocumentOpener([this](const QString &) {
            ++opened;
            return true;
        });
    }
    ~BenchOffice()
    {
        platform::setDocumentOpener({});
        platform::setProgramFolder({});
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    int opened = 0;

private:
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString file = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail(QStringLiteral("%1 lässt sich nicht schreiben.").arg(file));
    }
    QTemporaryDir m_dir;
};

class ProspectView
{
public:
    virtual ~ProspectView() = default;
    // Open the window until its last record shows (start-up and show).
    virtual void open() = 0;
    // Closes the window (not timed).
    virtual void close() = 0;
    // A click on an alphabet tab: name order, first record, nearest search for the letter.
    virtual void tab(const QString &letter) = 0;
    // The search box's text after one more typed letter.
    virtual void type(const QString &text) = 0;
    // A new record: number rule, defaults, immediate post, back to edit with its type pending.
    virtual void newRecord() = 0;
    // Drops a pending change (between the new-record repeats; not timed).
    virtual void settle() = 0;
    virtual qint64 currentId() = 0;
};

// The window as start-up makes it, driven through its controls; the data modules are made once
// before, as the program makes them before any window.
class WindowView : public ProspectView
{
public:
    WindowView(data::TData &data, data::TDataF &dataF, int numberBound)
        : m_data(data), m_dataF(dataF), m_bound(numberBound)
    {
    }
    void open() override
    {
        m_window = std::make_unique<prospects::TFInteressent>(m_data, m_dataF);
        m_window->FormShow();
        m_window->resize(1000, 700);
        m_window->show();
        QCoreApplication::processEvents();
        // The record shown is the name field's text.
        (void)m_window->EdName->text();
    }
    void close() override
    {
        if (!m_window)
            return;
        m_window->rules->cancel();
        m_window.reset();
        QCoreApplication::processEvents();
    }
    void tab(const QString &letter) override
    {
        QTabBar *tabs = m_window->Control;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == letter) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                return;
            }
        }
        fail(QStringLiteral("Der Reiter %1 fehlt.").arg(letter));
    }
    void type(const QString &text) override
    {
        QLineEdit *box = m_window->suchename;
        if (text.size() == 1) {
            // A new word: the box is emptied first, as a user selects the old text.
            const QSignalBlocker quiet(box);
            box->clear();
        }
        // A key press and release with the letter's text, as the keyboard sends an umlaut too.
        const QString letter = text.right(1);
        const int key = letter.toUpper().at(0).unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
        QElapsedTimer part;
        part.start();
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
        keyTimes.append(ms(part));
        part.start();
        QCoreApplication::processEvents();
        paintTimes.append(ms(part));
        if (box->text() != text)
            fail(QStringLiteral("Das Suchfeld zeigt „%1“ statt „%2“.").arg(box->text(), text));
    }
    void newRecord() override
    {
        m_window->rules->setNumberRule(QStringLiteral("< %1").arg(m_bound), 10000);
        m_window->rules->setUserCode(QStringLiteral("BEN"));
        QElapsedTimer part;
        part.start();
        m_window->rules->insertNew();
        insertTimes.append(ms(part));
        part.start();
        QCoreApplication::processEvents();
        insertPaintTimes.append(ms(part));
    }
    void settle() override { m_window->rules->cancel(); }
    qint64 currentId() override
    {
        return m_window->Adresse->field(QStringLiteral("id")).asInteger();
    }
    prospects::TFInteressent &window() { return *m_window; }
    // Where a typed letter's time goes: the key events (search, record read, the fields shown)
    // and the events after them (painting).
    QVector<double> keyTimes, paintTimes;
    // The same for a new record: the rules' insert (with the fields shown), then painting.
    QVector<double> insertTimes, insertPaintTimes;

private:
    data::TData &m_data;
    data::TDataF &m_dataF;
    int m_bound;
    std::unique_ptr<prospects::TFInteressent> m_window;
};

void measureWindow(ProspectView &view, const Typings &typings,
                   const std::function<void()> &addFresh, const std::function<qint64()> &lastId)
{
    QElapsedTimer timer;
    QVector<double> times;
    for (int r = 0; r < kRepeats; ++r) {
        view.close();
        addFresh();
        const qint64 expected = lastId();
        timer.start();
        view.open();
        times.append(ms(timer));
        if (view.currentId() != expected)
            fail(QStringLiteral("Das Fenster zeigt den Datensatz %1 statt des letzten (%2).")
                     .arg(view.currentId())
                     .arg(expected));
    }
    say("window_open", median(times));

    times.clear();
    qint64 shown = -1;
    for (int r = 0; r < kRepeats; ++r) {
        view.close();
        addFresh();
        view.open();
        shown = view.currentId();
        timer.start();
        view.tab(typings.tabLetters[r]);
        times.append(ms(timer));
        if (view.currentId() == shown)
            fail(QStringLiteral("Der Reiter %1 blieb auf dem gezeigten Datensatz.")
                     .arg(typings.tabLetters[r]));
    }
    say("tab_switch", median(times));

    // Typed after the last tab, in name order, on records this table has not read.
    timeTypings(
        "typed", typings.typed, [&](const QString &text) { view.type(text); },
        [&] { return view.currentId(); });

    times.clear();
    for (int i = 0; i < kInserts; ++i) {
        const qint64 before = view.currentId();
        timer.start();
        view.newRecord();
        times.append(ms(timer));
        if (view.currentId() == before)
            fail(QStringLiteral("Der neue Datensatz wurde nicht angelegt."));
        view.settle();
    }
    sayTimes("new_record", times);
}

// The markers of the r-th dispatch repeat: every tenth record, another tenth each time; no
// other record carries marker and type of the run.
QByteArray dispatchMarkSql(int rows, int r)
{
    return QByteArray("UPDATE FaxAdresse SET Versandart = 1, Typ = 'AZ' WHERE id <= ") +
           QByteArray::number(rows) + " AND id % 10 = " + QByteArray::number(r);
}
// The markers of the r-th repeat of the consecutive case: a tenth of the records one after
// another, as a day's offers are created, another block each repeat.
QByteArray dispatchBlockSql(int rows, int r)
{
    const int block = rows / 10;
    return QByteArray("UPDATE FaxAdresse SET Versandart = 1, Typ = 'AZ' WHERE id > ") +
           QByteArray::number(qint64(r + 5) * block) +
           " AND id <= " + QByteArray::number(qint64(r + 6) * block);
}
const QByteArray kDispatchUnmarkSql =
    "UPDATE FaxAdresse SET Versandart = 0 WHERE Versandart = 1 AND Typ = 'AZ'";
const QByteArray kDispatchCountSql =
    "SELECT count(*) FROM FaxAdresse WHERE Versandart = 1 AND Typ = 'AZ'";

int measureWindowChild(bool pg, int rows, const QString &target)
{
    // The application set up as the program sets it up: locale, fonts, style.
    prepareApplication();
    Typings typings;
    {
        Bare bare(pg, target);
        checkData(bare, rows);
        typings = chooseTypings(bare);
    }
    BenchOffice office(target);
    Answers answers;
    data::TData dataModule;
    data::TDataF dataF(dataModule);
    answers.requireNone(QStringLiteral("Datenmodule"));
    Database &db = *dataF.Faxdb;
    const auto addFresh = [&] { db.run(QString::fromUtf8(kFreshSql), freshRow()); };
    const auto lastId = [&] {
        QSqlQuery q = db.run(
            QStringLiteral("SELECT id FROM FaxAdresse ORDER BY KDNr DESC, id DESC LIMIT 1"));
        return q.next() ? q.value(0).toLongLong() : qint64(-1);
    };
    WindowView view(dataModule, dataF, numberBound(rows, 0));
    measureWindow(view, typings, addFresh, lastId);
    answers.requireNone(QStringLiteral("Fensterfälle"));
    say("typed_key_med", median(view.keyTimes));
    say("typed_paint_med", median(view.paintTimes));
    say("new_record_rules_med", median(view.insertTimes));
    say("new_record_paint_med", median(view.insertPaintTimes));

    // The grid page with its rows drawn, then the peak memory.
    prospects::TFInteressent &w = view.window();
    w.control1->setCurrentWidget(w.TabSheet2);
    QCoreApplication::processEvents();
    say("peak_rss_mb", double(peakRssKb()) / 1024.0);

    // The dispatch run from the window: its markers set by plain SQL (not timed), the messages
    // answered (OK, then Yes to the clearing), the document opener a stand-in.
    w.control1->setCurrentWidget(w.TabSheet4);
    QCoreApplication::processEvents();
    // Both dispatch cases: the scattered tenth (one record in ten) and the consecutive block.
    for (const bool block : {false, true}) {
        answers.shown.clear();
        QVector<double> refreshTimes;
        dispatch::DispatchRun run(db, *w.Adresse,
                                  app::CurrentUser{QStringLiteral("BEN"), QStringLiteral("Bench")});
        QObject::connect(&run, &dispatch::DispatchRun::markersCleared, [&] {
            QElapsedTimer part;
            part.start();
            w.dispatchCleared();
            refreshTimes.append(ms(part));
        });
        QElapsedTimer timer;
        QVector<double> times, writtenTimes, clearTimes;
        answers.clock = &timer;
        const int marked = rows / 10;
        for (int r = 0; r < kDispatchRepeats; ++r) {
            db.run(QString::fromUtf8(kDispatchUnmarkSql));
            db.run(QString::fromUtf8(block ? dispatchBlockSql(rows, r) : dispatchMarkSql(rows, r)));
            answers.shown.clear();
            answers.at.clear();
            timer.start();
            run.RunDispatch(kDispatchNumber, kDispatchType, QStringLiteral("Fax"));
            QCoreApplication::processEvents();
            times.append(ms(timer));
            if (answers.at.size() == 2) {
                writtenTimes.append(answers.at[0]);
                clearTimes.append(times.last() - answers.at[1]);
            }
            const QString expected =
                QStringLiteral("%1 Angebote werden jetzt in Word verarbeitet!").arg(marked);
            if (answers.shown.size() != 2 || answers.shown[0].text != expected)
                fail(QStringLiteral("Der Versandlauf zeigte „%1“ statt „%2“.")
                         .arg(answers.shown.isEmpty() ? QString() : answers.shown[0].text,
                              expected));
            QSqlQuery left = db.run(QString::fromUtf8(kDispatchCountSql));
            if (!left.next() || left.value(0).toLongLong() != 0)
                fail(QStringLiteral("Der Versandlauf hat nicht alle Marker gelöscht."));
            if (QFileInfo(office.path(QStringLiteral("Serienbrief/AZ-Fax.csv"))).size() <= 0)
                fail(QStringLiteral("Der Versandlauf hat keine Serienbriefdatei geschrieben."));
        }
        if (office.opened != kDispatchRepeats * (block ? 2 : 1))
            fail(QStringLiteral("Das Versanddokument wurde nicht geöffnet."));
        const QString prefix =
            block ? QStringLiteral("dispatch_block") : QStringLiteral("dispatch");
        sayTimes(prefix.toLatin1().constData(), times);
        say((prefix + QStringLiteral("_written_med")).toLatin1().constData(), median(writtenTimes));
        say((prefix + QStringLiteral("_cleared_med")).toLatin1().constData(), median(clearTimes));
        say((prefix + QStringLiteral("_refresh_med")).toLatin1().constData(), median(refreshTimes));
    }
    view.close();
    return 0;
}

// --- The record-set child ---

int measureRecordSet(bool pg, int rows, const QString &target)
{
    Typings typings;
    QVector<std::pair<QString, qint64>> faxes;
    {
        Bare bare(pg, target);
        checkData(bare, rows);
        typings = chooseTypings(bare);
        faxes = chooseFaxNumbers(bare, rows);
    }
    Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(target);
    db.setKeepConnection(true); // as the prospect database is kept open once made
    db.open();
    const auto addFresh = [&] { db.run(QString::fromUtf8(kFreshSql), freshRow()); };
    QElapsedTimer timer;
    QVector<double> times;

    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        timer.start();
        Table t(&db, QStringLiteral("FaxAdresse"));
        t.open();
        t.last();
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
    }
    say("open_last", median(times));

    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        Table t(&db, QStringLiteral("FaxAdresse"));
        t.open();
        t.last();
        timer.start();
        t.setIndexFieldNames(QStringLiteral("Name"));
        t.first();
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
    }
    say("order_switch", median(times));

    Table t(&db, QStringLiteral("FaxAdresse"));
    t.open();
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.first();
    timeTypings(
        "keystroke", typings.keystrokes,
        [&](const QString &text) {
            t.findNearest(text);
            (void)t.field(QStringLiteral("Name")).asString();
        },
        [&] { return t.field(QStringLiteral("id")).asInteger(); });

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

    timeNumberRule(rows, [&](const QString &sql, const std::function<void()> &mark) {
        Query q(&db, sql);
        q.open();
        const qint64 number = q.field(QStringLiteral("kdnr")).asInteger();
        mark();
        return number;
    });

    times.clear();
    for (int i = 0; i < kInserts; ++i) {
        timer.start();
        WriteLock lock(db, kLockName);
        t.append();
        t.field(QStringLiteral("KDNr")).setAsInteger(9000000 + i);
        t.field(QStringLiteral("Name")).setAsString(QStringLiteral("Neukunde %1").arg(i));
        t.field(QStringLiteral("Telefax")).setAsString(QStringLiteral("0221 4711"));
        t.field(QStringLiteral("angelegt")).setAsDateTime(QDateTime::currentDateTime());
        t.field(QStringLiteral("Versandart")).setAsInteger(1);
        t.post();
        lock.commit();
        times.append(ms(timer));
    }
    sayTimes("insert_post", times);

    // The duplicate check of a new offer, as the action runs it: the typed number without
    // separators against the expression index, the number as typed first.
    const auto duplicate = [&](const QString &fax) {
        Query q(&db, prospects::duplicateCheckSql(true));
        q.setParam(QStringLiteral("digits"), data::schema::faxDigits(fax));
        q.setParam(QStringLiteral("fax"), fax);
        q.open();
        const bool found = !q.isEmpty() && q.field(QStringLiteral("telefax")).asString() == fax;
        (void)q.field(QStringLiteral("kdnr")).asInteger();
        (void)q.field(QStringLiteral("Name")).asString();
        return found;
    };
    timeDuplicates("duplicate", faxes, duplicate);
    return 0;
}

// --- The floor child: the same work in bare SQL ---

int measureFloor(bool pg, int rows, const QString &target)
{
    Bare bare(pg, target);
    checkData(bare, rows);
    const Typings typings = chooseTypings(bare);
    const auto faxes = chooseFaxNumbers(bare, rows);
    qint64 count = 0;
    bare.once("SELECT count(*) FROM FaxAdresse", {}, [&](const Bare::Row &r) {
        count = r.int64(0);
        return false;
    });
    const int fresh = bare.prepare(kFreshSql);
    const auto addFresh = [&] {
        bare.run(fresh, freshRow(), [](const Bare::Row &) { return false; });
    };
    const QByteArray byName =
        pg ? "ORDER BY Name_sortkey COLLATE \"C\", id" : "ORDER BY Name_sortkey, id";
    const int one = bare.prepare("SELECT * FROM FaxAdresse WHERE id = ?");
    const auto readOne = [&](qint64 id) {
        bare.run(one, {qlonglong(id)}, [](const Bare::Row &r) {
            r.touch();
            return false;
        });
    };
    QElapsedTimer timer;
    QVector<double> times;

    // Open: the check for rows without name keys, the ids in order, the last row.
    const auto open = [&] {
        std::vector<qint64> ids;
        ids.reserve(size_t(count)); // a floor may know what the record set counts first
        bare.once("SELECT id FROM FaxAdresse WHERE Name_sortkey IS NULL LIMIT 5000", {},
                  [](const Bare::Row &) { return true; });
        bare.once("SELECT id FROM FaxAdresse ORDER BY id", {}, [&](const Bare::Row &r) {
            ids.push_back(r.int64(0));
            return true;
        });
        readOne(ids.back());
    };
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        timer.start();
        open();
        times.append(ms(timer));
    }
    say("open_last", median(times));

    // Name order: ids and keys in that order, the first row.
    std::vector<qint64> order;
    std::string keys;
    const auto byNameOrder = [&] {
        order.clear();
        keys.clear();
        order.reserve(size_t(count));
        keys.reserve(size_t(count) * 12);
        bare.once("SELECT id, Name_sortkey FROM FaxAdresse " + byName, {}, [&](const Bare::Row &r) {
            order.push_back(r.int64(0));
            keys += r.text(1);
            return true;
        });
        readOne(order.front());
    };
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        open();
        timer.start();
        byNameOrder();
        times.append(ms(timer));
    }
    say("order_switch", median(times));

    // A nearest search: its own statement (and read transaction) giving the whole row.
    const int seek =
        bare.prepare("SELECT * FROM FaxAdresse WHERE Name_sortkey >= ? " + byName + " LIMIT 1");
    const int lastRow =
        bare.prepare("SELECT * FROM FaxAdresse " +
                     (pg ? QByteArray("ORDER BY Name_sortkey COLLATE \"C\" DESC, id DESC")
                         : QByteArray("ORDER BY Name_sortkey DESC, id DESC")) +
                     " LIMIT 1");
    const auto nearest = [&](const QString &text) {
        const int found =
            bare.run(seek, {QString::fromUtf8(germanSortKeyUtf8(text))}, [](const Bare::Row &r) {
                r.touch();
                return false;
            });
        if (!found)
            bare.run(lastRow, {}, [](const Bare::Row &r) {
                r.touch();
                return false;
            });
    };
    timeTypings("keystroke", typings.keystrokes, nearest);

    times.clear();
    {
        QByteArray sql = "SELECT KDNr, Name, Vorname, Telefon, Telefax, email FROM FaxAdresse "
                         "WHERE id IN (?";
        for (int i = 1; i < 40; ++i)
            sql += ", ?";
        sql += ')';
        const int page = bare.prepare(sql);
        for (int start : screenStarts(int(order.size()))) {
            QVariantList ids;
            for (int i = 0; i < 40; ++i)
                ids.append(qlonglong(order[size_t(start + i)]));
            timer.start();
            bare.run(page, ids, [](const Bare::Row &r) {
                r.touch();
                return true;
            });
            times.append(ms(timer));
        }
    }
    say("screen", median(times));

    timeNumberRule(rows, [&](const QString &sql, const std::function<void()> &mark) {
        qint64 number = -1;
        bare.firstRow(sql.toUtf8(), [&](const Bare::Row &r) {
            number = r.int64(0);
            mark();
        });
        return number;
    });

    const int insert = bare.prepare("INSERT INTO FaxAdresse (KDNr, Name, Name_sortkey, Telefax, "
                                    "angelegt, Versandart) VALUES (?, ?, ?, '0221 4711', ?, 1)");
    times.clear();
    for (int i = 0; i < kInserts; ++i) {
        timer.start();
        const QString name = QStringLiteral("Floorkunde %1").arg(i);
        bare.beginWriteLock();
        bare.run(insert,
                 {8000000 + i, name, QString::fromUtf8(germanSortKeyUtf8(name)),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))},
                 [](const Bare::Row &) { return false; });
        bare.exec("COMMIT");
        times.append(ms(timer));
    }
    sayTimes("insert_post", times);

    QByteArray dupSql = prospects::duplicateCheckSql(true).toUtf8();
    dupSql.replace(":digits", "?").replace(":fax", "?");
    const int dup = bare.prepare(dupSql);
    const auto duplicate = [&](const QString &fax) {
        bool found = false;
        bare.run(dup, {data::schema::faxDigits(fax), fax}, [&](const Bare::Row &r) {
            found = QString::fromUtf8(r.text(0)) == fax;
            (void)r.int64(1);
            (void)r.text(2);
            return false;
        });
        return found;
    };
    timeDuplicates("duplicate", faxes, duplicate);

    // The window's cases on the same statements; the window opens in number order.
    const auto openByNumber = [&] {
        std::vector<qint64> ids;
        ids.reserve(size_t(count));
        bare.once("SELECT id FROM FaxAdresse WHERE Name_sortkey IS NULL LIMIT 5000", {},
                  [](const Bare::Row &) { return true; });
        bare.once("SELECT id FROM FaxAdresse ORDER BY KDNr, id", {}, [&](const Bare::Row &r) {
            ids.push_back(r.int64(0));
            return true;
        });
        readOne(ids.back());
    };
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        timer.start();
        openByNumber();
        times.append(ms(timer));
    }
    say("window_open", median(times));
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        openByNumber();
        timer.start();
        byNameOrder();
        nearest(typings.tabLetters[r]);
        times.append(ms(timer));
    }
    say("tab_switch", median(times));
    timeTypings("typed", typings.typed, nearest);

    const int newRow = bare.prepare("INSERT INTO FaxAdresse (KDNr, Name_sortkey, angelegt, "
                                    "Versandart, Interessent, Bearbeiter) VALUES (?, '', ?, 1, ?, "
                                    "'BEN')");
    times.clear();
    for (int i = 0; i < kInserts; ++i) {
        timer.start();
        bare.beginWriteLock();
        qint64 number = 0;
        bare.firstRow(kNumberSql.arg(numberBound(rows, 0)).toUtf8(),
                      [&](const Bare::Row &r) { number = r.int64(0); });
        bare.run(newRow,
                 {number + 1,
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                  pg ? QStringLiteral("true") : QStringLiteral("1")},
                 [](const Bare::Row &) { return false; });
        bare.exec("COMMIT");
        times.append(ms(timer));
    }
    sayTimes("new_record", times);
    say("peak_rss_mb", double(peakRssKb()) / 1024.0);

    bare.finalize(dup);

    // The dispatch run: the batch selected, its protocol and mail-merge lines written, its
    // markers cleared in one statement.
    QStringList columns = {QStringLiteral("id"), QStringLiteral("KDNr"), QStringLiteral("Name"),
                           QStringLiteral("angelegt"), QStringLiteral("Bearbeiter")};
    const QStringList merge = dispatch::mailMergeFields();
    QVector<int> mergeAt;
    for (const QString &field : merge) {
        if (!columns.contains(field, Qt::CaseInsensitive))
            columns.append(field);
        mergeAt.append(int(columns.indexOf(QRegularExpression(
            QRegularExpression::escape(field), QRegularExpression::CaseInsensitiveOption))));
    }
    const int batch = bare.prepare("SELECT " + columns.join(QStringLiteral(", ")).toUtf8() +
                                   " FROM FaxAdresse WHERE Versandart = ? AND Typ = ?");
    QTemporaryDir out;
    // Both dispatch cases: the scattered tenth and the consecutive block.
    for (const bool block : {false, true}) {
        QVector<double> writtenTimes, clearTimes;
        times.clear();
        for (int r = 0; r < kDispatchRepeats; ++r) {
            bare.exec(kDispatchUnmarkSql);
            bare.exec(block ? dispatchBlockSql(rows, r) : dispatchMarkSql(rows, r));
            timer.start();
            QFile protocol(
                out.filePath(QStringLiteral("protokoll-%1-%2.txt").arg(int(block)).arg(r)));
            QFile mailMerge(
                out.filePath(QStringLiteral("serienbrief-%1-%2.csv").arg(int(block)).arg(r)));
            if (!protocol.open(QIODevice::WriteOnly) || !mailMerge.open(QIODevice::WriteOnly))
                fail(QStringLiteral("Die Dateien des Versandlaufs lassen sich nicht schreiben."));
            QByteArray lines = "Protokoll\r\n", records = merge.join(u';').toUtf8() + "\r\n";
            const int found =
                bare.run(batch, {kDispatchNumber, kDispatchType}, [&](const Bare::Row &r) {
                    lines += QByteArray(r.text(1)) + ';' + r.text(2) + ';' + r.text(3) + ';' +
                             r.text(4) + "\r\n";
                    for (int i = 0; i < mergeAt.size(); ++i) {
                        if (i)
                            records += ';';
                        records += r.text(mergeAt[i]);
                    }
                    records += "\r\n";
                    return true;
                });
            protocol.write(lines);
            mailMerge.write(records);
            protocol.close();
            mailMerge.close();
            writtenTimes.append(ms(timer));
            QElapsedTimer clearing;
            clearing.start();
            bare.exec("BEGIN");
            bare.exec(kDispatchUnmarkSql);
            bare.exec("COMMIT");
            times.append(ms(timer));
            clearTimes.append(ms(clearing));
            if (found != rows / 10)
                fail(QStringLiteral("Der Versandlauf fand %1 statt %2 Datensätze.")
                         .arg(found)
                         .arg(rows / 10));
        }
        const QByteArray prefix = block ? "dispatch_block" : "dispatch";
        sayTimes(prefix.constData(), times);
        say((prefix + "_written_med").constData(), median(writtenTimes));
        say((prefix + "_cleared_med").constData(), median(clearTimes));
    }
    bare.finalize(batch);
    return 0;
}

// --- The parent: generating, running the children, the report ---

struct ChildResult
{
    bool ok = false;
    std::map<QString, double> values;
};

ChildResult runChild(const QString &mode, const QString &engine, int rows, const QString &target)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), mode, engine, QString::number(rows), target});
    p.waitForFinished(-1);
    ChildResult out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2)
            out.values[parts[0]] = parts[1].toDouble();
    }
    out.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!out.ok)
        std::fprintf(stderr, "error: %s %s %d failed\n", qPrintable(mode), qPrintable(engine),
                     rows);
    return out;
}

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
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        fail(QStringLiteral("PostgreSQL: %1").arg(msg));
    }
    const QByteArray bname = name.toUtf8();
    const char *values[] = {bname.constData()};
    PGresult *r = PQexecParams(conn, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr,
                               values, nullptr, nullptr, 0);
    const bool exists = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
    *created = false;
    if (!exists) {
        r = PQexec(conn, ("CREATE DATABASE " + bname).constData());
        *created = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!*created) {
            const QString msg = QString::fromUtf8(PQerrorMessage(conn));
            PQfinish(conn);
            fail(QStringLiteral("PostgreSQL: %1").arg(msg));
        }
    }
    PQfinish(conn);
    // Only the path (the database name) changes; host, user and options stay as given.
    const int query = uri.indexOf(u'?');
    const QString head = query < 0 ? uri : uri.left(query);
    const QString tail = query < 0 ? QString() : uri.mid(query);
    const int slash = head.lastIndexOf(u'/');
    if (slash < QStringLiteral("postgresql://").size())
        return head + u'/' + name + tail;
    return head.left(slash + 1) + name + tail;
}

struct Measure
{
    const char *key;
    const char *title;
    const char *cache;
    double target = 0;   // at most this much at a million rows; 0: none
    double maxRatio = 0; // and at most this many times its floor; 0: none
};

// What each case lands on and how warm its caches are; the database's own pages are in memory
// in every case (the files or the server's buffers were read before).
const QList<Measure> &measures()
{
    static const QList<Measure> v = {
        {"open_last", "open + last (ms)", "new table, rows cold; last row new", 1000, 1.5},
        {"order_switch", "name order (ms)", "new table, rows cold; first row new", 1000, 1.5},
        {"keystroke_cold_med", "keystroke, median (ms)", "letters 2-5, row never read", 1},
        {"keystroke_cold_max", "keystroke, max (ms)", "letters 2-5, row never read", 0},
        {"keystroke_first_med", "first letter, median (ms)", "row may be read before (warm)", 0},
        {"screen", "40-row screen (ms)", "50 random places, rows cold", 0},
        {"number_query_med", "number query (ms)", "new text each, new row", 2},
        {"number_query_max", "number query, max (ms)", "", 0},
        {"number_query_kb", "number query held (KB)", "heap in use while open", 0},
        {"insert_post_med", "lock+insert+post (ms)", "new record", 5},
        {"insert_post_max", "lock+insert+post max (ms)", "", 0},
        {"duplicate_med", "duplicate check (ms)", "20 numbers, each another row", 5},
        {"duplicate_max", "duplicate check max (ms)", "", 0},
        {"window_open", "window: open to last (ms)", "new window, rows cold; last row new", 1000},
        {"tab_switch", "window: tab (ms)", "new window, rows cold; new row", 0},
        {"typed_cold_med", "window: letter median (ms)", "letters 2-5, row never read", 1},
        {"typed_cold_max", "window: letter max (ms)", "letters 2-5, row never read", 1},
        {"typed_first_med", "window: first letter (ms)", "row may be read before (warm)", 1},
        {"typed_key_med", "  of which key event (ms)", "search, row read, fields shown", 0},
        {"typed_paint_med", "  of which painting (ms)", "events after the key", 0},
        {"new_record_med", "window: new number (ms)", "number+defaults+post", 5},
        {"new_record_max", "window: new number max (ms)", "", 0},
        {"new_record_rules_med", "  of which insertNew (ms)", "lock, number, post, fields shown",
         0},
        {"new_record_paint_med", "  of which painting (ms)", "events after it", 0},
        {"peak_rss_mb", "peak RSS (MB)", "window process, grid page visited", 150},
        {"dispatch_med", "dispatch run (ms)", "a tenth marked, new each run", 2000},
        {"dispatch_max", "dispatch run max (ms)", "", 0},
        {"dispatch_written_med", "  select + files (ms)", "until the count shows", 0},
        {"dispatch_cleared_med", "  clearing (ms)", "after the question", 0},
        {"dispatch_refresh_med", "  of which re-read (ms)", "table re-read after clearing", 0},
        {"dispatch_block_med", "dispatch run, consecutive batch (ms)",
         "a consecutive tenth, new block each run", 2000},
        {"dispatch_block_max", "dispatch run, consecutive max (ms)", "", 0},
        {"dispatch_block_written_med", "  select + files (ms)", "until the count shows", 0},
        {"dispatch_block_cleared_med", "  clearing (ms)", "after the question", 0},
        {"dispatch_block_refresh_med", "  of which re-read (ms)", "table re-read after clearing",
         0}};
    return v;
}

int report(QTextStream &out, const QString &engine, int rows, const ChildResult &table,
           const ChildResult &floor)
{
    int missed = 0;
    for (const Measure &m : measures()) {
        const QString key = QString::fromLatin1(m.key);
        const double a = table.values.count(key) ? table.values.at(key) : -1;
        const double b = floor.values.count(key) ? floor.values.at(key) : -1;
        QString verdict;
        if ((m.target > 0 || m.maxRatio > 0) && rows >= 1000000) {
            const bool ok = (m.target <= 0 || a <= m.target) &&
                            (m.maxRatio <= 0 || (b > 0 && a / b <= m.maxRatio));
            verdict = ok ? QStringLiteral("met") : QStringLiteral("MISSED");
            missed += !ok;
        }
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

int main(int argc, char *argv[])
{
    // The window's child drives real widgets, on the offscreen platform unless another is set.
    const bool window = argc == 6 && qstrcmp(argv[1], "--child") == 0 &&
                        qstrcmp(argv[2], "window") == 0;
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(window ? new QApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
    const QStringList args = app->arguments();
    if (args.size() == 6 && args[1] == u"--child") {
        const QString mode = args[2];
        const bool pg = args[3] == u"pg";
        const int rows = args[4].toInt();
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
        return 2;
    }
    QList<int> sizes = {10000, 100000, 1000000};
    QString dir = QDir::temp().filePath(QStringLiteral("zazevor-bench"));
    QString pgUri;
    QStringList engines = {QStringLiteral("sqlite")};
    bool regenerate = false;
    int runs = 1;
    for (int i = 1; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == u"--sizes" && more) {
            sizes.clear();
            for (const QString &s : args[++i].split(u','))
                sizes.append(s.toInt());
        } else if (args[i] == u"--dir" && more) {
            dir = args[++i];
        } else if (args[i] == u"--pg" && more) {
            pgUri = args[++i];
            engines = {QStringLiteral("sqlite"), QStringLiteral("pg")};
        } else if (args[i] == u"--engines" && more) {
            engines = args[++i].split(u',');
        } else if (args[i] == u"--runs" && more) {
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
    if (engines.contains(QStringLiteral("pg")) && pgUri.isEmpty()) {
        std::fprintf(stderr, "error: PostgreSQL needs --pg <uri>\n");
        return 2;
    }
    QDir().mkpath(dir);
    QTextStream out(stdout);
    out << "Machine: " << machine() << "\n";
    out << "Floor: the same statements through SQLite's C interface and libpq\n";
    out << "Window cases: the prospect window under the offscreen platform\n";
    out << "Each figure: the median of " << runs << " run(s), record set and floor in turn\n\n";
    out << QStringLiteral("%1 %2  %3  %4  %5  %6  %7  %8\n")
               .arg(QStringLiteral("engine"), -6)
               .arg(QStringLiteral("rows"), 8)
               .arg(QStringLiteral("measure"), -28)
               .arg(QStringLiteral("record set"), 10)
               .arg(QStringLiteral("floor"), 10)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("target"), -6)
               .arg(QStringLiteral("lands on / cache"));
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
                    generate = generate || created;
                } else {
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
            for (int run = 0; run < runs; ++run) {
                tables.push_back(runChild(QStringLiteral("table"), engine, rows, target));
                if (!tables.back().ok)
                    break;
                const ChildResult window =
                    runChild(QStringLiteral("window"), engine, rows, target);
                if (!window.ok)
                    break;
                tables.back().values.insert(window.values.begin(), window.values.end());
                floors.push_back(runChild(QStringLiteral("floor"), engine, rows, target));
                if (!floors.back().ok)
                    break;
            }
            if (int(floors.size()) < runs || !floors.back().ok) {
                std::fprintf(stderr, "error: no figures for %s at %d rows\n", qPrintable(engine),
                             rows);
                return 1;
            }
            const ChildResult table = medianOf(tables);
            const ChildResult floor = medianOf(floors);
            missed += report(out, engine, rows, table, floor);
            out.flush();
        }
    }
    if (missed)
        out << "\n" << missed << " target(s) missed at 1000000 rows.\n";
    return 0;
}
