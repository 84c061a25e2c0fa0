#include "harness.h"

#include "bare.h"
#include "data/schema.h"
#include "platform/db/sortkey.h"

#include <QDateTime>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>

using namespace platform::db;

namespace bench {

namespace {

// The starts of kScreens 40-row pages at random places of a table of `rows` rows.
QVector<int> pageStarts(int rows, quint32 seed)
{
    QRandomGenerator rng(seed);
    QVector<int> out;
    for (int i = 0; i < kScreens; ++i)
        out.append(rng.bounded(qMax(1, rows - 40)));
    return out;
}

} // namespace

QVector<int> screenStarts(int rows)
{
    return pageStarts(rows, kSeed + 1);
}

QVector<int> gridPageStarts(int rows)
{
    return pageStarts(rows, kSeed + 7);
}

void requireNewNumber(qint64 number, qint64 previous, qint64 rowsWithNumber)
{
    if (number == previous || rowsWithNumber != 1)
        fail(QStringLiteral("Der neue Datensatz bekam die Nummer %1, die %2 Zeilen tragen "
                            "(vorher %3): keine neue Nummer.")
                 .arg(number)
                 .arg(rowsWithNumber)
                 .arg(previous));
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

namespace {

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

} // namespace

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
    // The new records of earlier runs (no name, made by the bench's user) go first: their empty
    // name keys would sort before the fresh rows that the order cases must land on.
    bare.exec(kDropNewRecordsSql);
    // The dispatch case changes a tenth of the rows; the server's vacuum, which an office's
    // server runs by itself, sets the pages visible again before anything is timed.
    if (bare.pg()) {
        bare.exec("VACUUM FaxAdresse");
        // What the cases of the child before wrote (a dispatch run clears 100 000 markers, the
        // vacuum above sets their pages) is written out now, and the server's own vacuum of
        // those tables has finished, so that none of it runs on the server while this child
        // measures. The wait is bounded; a server still busy after it is measured as it is.
        bare.exec("CHECKPOINT");
        for (int i = 0; i < 600; ++i) {
            const qint64 busy = scalar("SELECT count(*) FROM pg_stat_activity WHERE backend_type "
                                       "= 'autovacuum worker' AND datname = current_database()");
            if (busy <= 0)
                break;
            QThread::msleep(100);
        }
    }
    // What an office's database has besides the rows: the index of the duplicate check and the
    // trigger that keeps the name keys.
    const QByteArray index = data::schema::faxDigitsIndexName().toUtf8();
    const bool indexed =
        scalar(bare.pg() ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
                           "AND indexname = '" +
                               index + "'"
                         : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                           "lower(name) = '" +
                               index + "'") == 1;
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

QVariantList freshRow()
{
    static int n = 0;
    // Fourteen digits, smaller with every call: each new row sorts before the one before it.
    const QString name = QStringLiteral("Aa%1").arg(
        90000000000000LL - QDateTime::currentMSecsSinceEpoch() * 10 - (n++ % 10));
    return {name, QString::fromUtf8(germanSortKeyUtf8(name))};
}

void timeTypings(const QByteArray &key, const QVector<Typing> &typings,
                 const std::function<void(const QString &)> &type,
                 const std::function<qint64()> &current, const std::function<double()> &took)
{
    QElapsedTimer timer;
    QVector<double> cold, first, all;
    int same = 0, wrong = 0;
    qint64 shown = current ? current() : -1;
    for (const Typing &t : typings) {
        timer.start();
        type(t.text);
        const double time = took ? took() : ms(timer);
        (t.firstLetter ? first : cold).append(time);
        all.append(time);
        if (current) {
            const qint64 id = current();
            same += id == shown;
            wrong += id != t.landing;
            shown = id;
        }
    }
    sayTimes((key + "_cold").constData(), cold);
    sayTimes((key + "_first").constData(), first);
    sayTimes((key + "_all").constData(), all);
    if (current) {
        say((key + "_same").constData(), same);
        say((key + "_wrong").constData(), wrong);
    }
}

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

void timeNumberRule(int rows, const NumberReader &firstNumber)
{
    QElapsedTimer timer;
    QVector<double> times;
    long held = 0;
    for (int i = 0; i < kInserts; ++i) {
        const int bound = numberBound(rows, i);
        const long before = heldKb();
        timer.start();
        const qint64 number = firstNumber(bound, kNumberSql.arg(bound), [&] {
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

QByteArray dispatchMarkSql(int rows, int r)
{
    return QByteArray("UPDATE FaxAdresse SET Versandart = 1, Typ = 'AZ' WHERE id <= ") +
           QByteArray::number(rows) + " AND id % 10 = " + QByteArray::number(r);
}

QByteArray dispatchBlockSql(int rows, int r)
{
    const int block = rows / 10;
    return QByteArray("UPDATE FaxAdresse SET Versandart = 1, Typ = 'AZ' WHERE id > ") +
           QByteArray::number(qint64(r + 5) * block) +
           " AND id <= " + QByteArray::number(qint64(r + 6) * block);
}

} // namespace bench
