#pragma once

// The harness that the children of bench_recordset share: the cases' sizes, the stop with an
// error when the data does not fit the case, the clock and the figures printed, the data made
// for a size, and the choices of what the cases type and look up (the same in every child).

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <stdexcept>
#include <utility>

namespace bench {

constexpr int kKeystrokeWords = 40; // five letters each
constexpr int kTypedWords = 10;     // the window's five typed letters, on words of their own
constexpr int kWordLetters = 5;
constexpr int kScreens = 50;
constexpr int kInserts = 20;
constexpr int kLookups = 20;
constexpr int kRepeats = 5; // open and order switch, median of these many
constexpr quint32 kSeed = 4711;
inline const QString kLockName = QStringLiteral("FaxAdresse.KDNr");
// The number rule as the office configures it and the new-record action reads it: the highest
// number below a bound, the first row only.
inline const QString kNumberSql =
    QStringLiteral("select kdnr from faxadresse where kdnr < %1 order by kdnr desc limit 1");
// The floor's number rule: prepared once, the bound bound per run, the first row only.
inline const QByteArray kNumberFloorSql =
    "SELECT KDNr FROM FaxAdresse WHERE KDNr < ? ORDER BY KDNr DESC LIMIT 1";
// The bound of the new-record cases: above every generated number and below the numbers that
// the insert cases and the fresh rows take, so that the highest number below it is the one
// the last new record got, and each new record lands on a number that no row has yet.
constexpr int kNewNumberBound = 5000000;
// The records that the new-record cases made (no name, the bench's user) and the fresh rows of
// the open and order cases (number 99000000); every child drops those of earlier runs before it
// measures, so that the fresh rows it adds stand first by name.
inline const QByteArray kDropNewRecordsSql = "DELETE FROM FaxAdresse WHERE (Name IS NULL AND "
                                             "Bearbeiter = 'BEN') OR KDNr = 99000000";
// Stops unless `number` (a new record's) is new: not the previous one, held by one row only.
void requireNewNumber(qint64 number, qint64 previous, qint64 rowsWithNumber);
// The bound of the number rule's i-th run: "< 50000" first at a million rows, lower each time.
inline int numberBound(int rows, int i)
{
    const int base = qMin(50000, 10000 + rows / 2);
    return base - qMax(1, qMin(1000, rows / 200)) * i;
}

// The dispatch run: one record in ten marked for fax dispatch of type AZ, another tenth each
// repeat, so that every run writes and clears records no run before it touched.
constexpr int kDispatchRepeats = 3;
inline const QString kDispatchType = QStringLiteral("AZ");
constexpr int kDispatchNumber = 1;

// The login of the window's process: the password, and the variable in which the parent hands
// its hash to the child.
inline const QString kStaffPassword = QStringLiteral("Bench-Passwort 1");
inline constexpr char kStaffHashVariable[] = "ZZ_BENCH_STAFF_HASH";

inline const QStringList kTabLetters = {QStringLiteral("M"), QStringLiteral("S"),
                                        QStringLiteral("K"), QStringLiteral("W"),
                                        QStringLiteral("H")};

// A case that cannot run on the data it finds: the child stops and no figures are printed.
struct BenchError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const QString &what)
{
    throw BenchError(what.toStdString());
}

// --- The clock and the figures: one "key value" line each on stdout, read by the parent ---

// The starts of kScreens 40-row screens at random places of a table of `rows` rows.
QVector<int> screenStarts(int rows);
// The starts of kScreens pages of the grid "Übersicht", at other places than the screens.
QVector<int> gridPageStarts(int rows);
double quantile(QVector<double> v, double q);
double median(const QVector<double> &v);
double maximum(const QVector<double> &v);
double ms(const QElapsedTimer &t);
long peakRssKb();
// The bytes the process has allocated and not freed: what an open query holds shows here even
// when the allocator reuses memory that earlier cases freed (which the RSS would not show).
long heldKb();
void say(const char *key, double value);
// The median and the maximum, as key_med and key_max.
void sayTimes(const char *key, const QVector<double> &times);

// --- Generating the table (the generate child) ---

// A surname as the generated rows have them; the typed words are grown from such names too.
QString randomName(QRandomGenerator &rng);
void generateSqlite(int rows, const QString &file);
void generatePostgres(int rows, const QString &uri);

// --- What every child shares: the data check and the choice of what the user types ---

class Bare;

// Stops (BenchError) unless FaxAdresse is there with at least `rows` rows, its name keys, the
// index of the duplicate check and the trigger that keeps the name keys.
void checkData(Bare &bare, int rows);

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

// The choice is made through the bare connection in every child, before anything is timed;
// it reads the name index only, never a row.
Typings chooseTypings(Bare &bare);
// Fax numbers of rows spread over the table, for the duplicate check; each finds another row.
QVector<std::pair<QString, qint64>> chooseFaxNumbers(Bare &bare, int rows);

// A record that sorts before every other name and stands last by id and by number (above every
// number the cases give): the open and order cases
// land on it, so each repeat lands on a record that no record set has shown yet.
QVariantList freshRow();

inline const QByteArray kFreshSql =
    "INSERT INTO FaxAdresse (KDNr, Name, Name_sortkey) VALUES (99000000, ?, ?)";

inline const QStringList kScreenColumns = {QStringLiteral("KDNr"),    QStringLiteral("Name"),
                                           QStringLiteral("Vorname"), QStringLiteral("Telefon"),
                                           QStringLiteral("Telefax"), QStringLiteral("email")};

// Times each typed text; current, where given, tells which record shows afterwards, and the
// report counts those that stayed on the record shown before or missed the chosen landing.
// took, where given, is the time the case measured itself for the text just typed (what the
// user waits for, without what the case does around it); otherwise the whole call counts.
void timeTypings(const QByteArray &key, const QVector<Typing> &typings,
                 const std::function<void(const QString &)> &type,
                 const std::function<qint64()> &current = {},
                 const std::function<double()> &took = {});

// The duplicate check with 20 stored fax numbers, each found in another row; lookup runs the
// check and tells whether the first row has the number.
void timeDuplicates(const QByteArray &key, const QVector<std::pair<QString, qint64>> &faxes,
                    const std::function<bool(const QString &fax)> &lookup);

// The number rule with a bound lower each time, so that each run lands on another record.
// firstNumber runs the query, reads its first number and calls mark() while the query is still
// open: mark stops the clock and reads the memory held.
using NumberReader =
    std::function<qint64(int bound, const QString &sql, const std::function<void()> &mark)>;
void timeNumberRule(int rows, const NumberReader &firstNumber);

// --- The dispatch run's markers, set and counted by plain SQL (not timed) ---

// The markers of the r-th dispatch repeat: every tenth record, another tenth each time; no
// other record carries marker and type of the run.
QByteArray dispatchMarkSql(int rows, int r);
// The markers of the r-th repeat of the consecutive case: a tenth of the records one after
// another, as a day's offers are created, another block each repeat.
QByteArray dispatchBlockSql(int rows, int r);
inline const QByteArray kDispatchUnmarkSql =
    "UPDATE FaxAdresse SET Versandart = 0 WHERE Versandart = 1 AND Typ = 'AZ'";
inline const QByteArray kDispatchCountSql =
    "SELECT count(*) FROM FaxAdresse WHERE Versandart = 1 AND Typ = 'AZ'";

// --- The children: each prints its figures and returns its exit status ---

// The record sets themselves (Table, Query, WriteLock).
int measureRecordSet(bool pg, int rows, const QString &target);
// The prospect window under the offscreen platform, and the dispatch run from it.
int measureWindowChild(bool pg, int rows, const QString &target);
// The same work in bare SQL: the floor.
int measureFloor(bool pg, int rows, const QString &target);

} // namespace bench
