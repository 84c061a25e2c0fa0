// The floor child: the record-set and window cases as bare SQL through SQLite's C interface or
// libpq, nothing between.

#include "bare.h"
#include "data/schema.h"
#include "dispatch/mailmerge.h"
#include "harness.h"
#include "platform/db/sortkey.h"
#include "prospects/newoffer.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <limits>
#include <string>

using namespace platform::db;

namespace bench {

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
    // The fresh row of a repeat stands last by id and by number and first by name: each timed
    // open or order lands on it, which is checked after the clock.
    const int fresh = bare.prepare(kFreshSql);
    const int highestId = bare.prepare("SELECT max(id) FROM FaxAdresse");
    qint64 freshId = -1;
    const auto addFresh = [&] {
        bare.run(fresh, freshRow(), [](const Bare::Row &) { return false; });
        bare.run(highestId, {}, [&](const Bare::Row &r) {
            freshId = r.int64(0);
            return false;
        });
    };
    const auto requireLanding = [&](qint64 id, const char *what) {
        if (id != freshId)
            fail(QStringLiteral("%1 endet auf %2 statt auf dem neuen Datensatz %3.")
                     .arg(QString::fromLatin1(what))
                     .arg(id)
                     .arg(freshId));
    };
    const QByteArray byName =
        pg ? "ORDER BY Name_sortkey COLLATE \"C\", id" : "ORDER BY Name_sortkey, id";
    // Every statement is prepared here, once, outside the timed parts; a repeat binds anew.
    const int one = bare.prepare("SELECT * FROM FaxAdresse WHERE id = ?");
    const auto readOne = [&](qint64 id) {
        bare.run(one, {qlonglong(id)}, [](const Bare::Row &r) {
            r.touch();
            return false;
        });
    };
    // The open's check for rows without name keys: what it reads to fill them (none here).
    const int keyCheck =
        bare.prepare("SELECT id, Name FROM FaxAdresse WHERE Name_sortkey IS NULL LIMIT 5000");
    const auto checkKeys = [&] {
        if (bare.run(keyCheck, {}, [](const Bare::Row &) { return true; }) != 0)
            fail(QStringLiteral("Der Tabelle FaxAdresse fehlen Sortierschlüssel der Namen."));
    };
    // A million keys read bare: SQLite steps its prepared statement. PostgreSQL has two bare
    // ways, about as fast as each other: COPY (...) TO STDOUT (FORMAT binary), which keeps no
    // result, and the prepared statement with binary results; a timed repeat runs both, one
    // after the other, and counts the faster.
    bool viaCopy = pg;
    const auto readKeys = [&](const QByteArray &select, int handle, const auto &onRow) {
        if (viaCopy)
            bare.copyOut(select, onRow);
        else
            bare.run(handle, {}, [&](const Bare::Row &r) {
                onRow(r);
                return true;
            });
    };
    QElapsedTimer timer;
    const auto fastest = [&](const auto &work) {
        double best = std::numeric_limits<double>::max();
        for (const bool copy : pg ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
            viaCopy = copy;
            timer.start();
            work();
            best = qMin(best, ms(timer));
        }
        viaCopy = pg;
        return best;
    };
    QVector<double> times;

    // The open in a given order: the key check, ids (and the order's numbers) into vectors sized
    // once, the last row whole.
    std::vector<qint64> ids, numbers;
    const QByteArray byIdSql = "SELECT id FROM FaxAdresse ORDER BY id";
    const QByteArray byNumberSql = "SELECT id, KDNr FROM FaxAdresse ORDER BY KDNr, id";
    const int byIdHandle = bare.prepare(byIdSql);
    const int byNumberHandle = bare.prepare(byNumberSql);
    // Each open takes new memory for its keys, as a new open must (the vectors of the last one
    // are given back first); each vector is sized once, from the count known before.
    const auto anew = [&](auto &v, size_t perRow = 1) {
        std::decay_t<decltype(v)>().swap(v);
        v.reserve((size_t(count) + 1024) * perRow);
    };
    const auto openById = [&] {
        anew(ids);
        checkKeys();
        readKeys(byIdSql, byIdHandle, [&](const Bare::Row &r) { ids.push_back(r.int64(0)); });
        readOne(ids.back());
    };
    const auto openByNumber = [&] {
        anew(ids);
        anew(numbers);
        checkKeys();
        readKeys(byNumberSql, byNumberHandle, [&](const Bare::Row &r) {
            ids.push_back(r.int64(0));
            numbers.push_back(r.int64(1));
        });
        readOne(ids.back());
    };
    // The first open of the process, in number order as the window opens: before any other.
    addFresh();
    timer.start();
    openByNumber();
    const double first = ms(timer);
    requireLanding(ids.back(), "Das erste Öffnen");
    say("open_number_first", first);
    say("window_open_first", first);

    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        times.append(fastest(openById));
        requireLanding(ids.back(), "Das Öffnen nach id");
    }
    say("open_last", median(times));
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        times.append(fastest(openByNumber));
        requireLanding(ids.back(), "Das Öffnen nach Nummer");
    }
    say("open_number", median(times));
    say("window_open", median(times));

    // Name order: ids and the name keys (their bytes in one buffer, sized once), the first row.
    std::vector<qint64> order;
    std::vector<quint32> keyEnds;
    std::string keys;
    const QByteArray byNameSql = "SELECT id, Name_sortkey FROM FaxAdresse " + byName;
    const int byNameHandle = bare.prepare(byNameSql);
    const auto byNameOrder = [&] {
        anew(order);
        anew(keyEnds);
        anew(keys, 16);
        readKeys(byNameSql, byNameHandle, [&](const Bare::Row &r) {
            order.push_back(r.int64(0));
            keys.append(r.text(1), size_t(r.size(1)));
            keyEnds.push_back(quint32(keys.size()));
        });
        readOne(order.front());
    };
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        openByNumber();
        times.append(fastest(byNameOrder));
        requireLanding(order.front(), "Der Wechsel zur Namensfolge");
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

    // A page of 40 rows: the grid's columns of 40 ids in one statement.
    {
        QByteArray sql = "SELECT " + kScreenColumns.join(QStringLiteral(", ")).toUtf8() +
                         " FROM FaxAdresse WHERE id IN (?";
        for (int i = 1; i < 40; ++i)
            sql += ", ?";
        sql += ')';
        const int page = bare.prepare(sql);
        const auto timePages = [&](const QVector<int> &starts) {
            times.clear();
            for (int start : starts) {
                QVariantList pageIds;
                for (int i = 0; i < 40; ++i)
                    pageIds.append(qlonglong(order[size_t(start + i)]));
                timer.start();
                const int got = bare.run(page, pageIds, [](const Bare::Row &r) {
                    r.touch();
                    return true;
                });
                times.append(ms(timer));
                if (got != 40)
                    fail(QStringLiteral("Die Seite ab %1 hat %2 statt 40 Zeilen.")
                             .arg(start)
                             .arg(got));
            }
            return median(times);
        };
        say("screen", timePages(screenStarts(int(order.size()))));
        say("grid_page", timePages(gridPageStarts(int(order.size()))));
    }

    // The number rule: one prepared statement, one round trip; the user waits for the first
    // row only, so the floor asks for that row alone (LIMIT 1).
    const int numberQuery = bare.prepare(kNumberFloorSql);
    const auto firstNumber = [&](int bound) {
        qint64 number = -1;
        bare.run(numberQuery, {bound}, [&](const Bare::Row &r) {
            number = r.int64(0);
            return false;
        });
        return number;
    };
    timeNumberRule(rows, [&](int bound, const QString &, const std::function<void()> &mark) {
        const qint64 number = firstNumber(bound);
        mark();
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
        bare.commit();
        times.append(ms(timer));
    }
    sayTimes("insert_post", times);

    QByteArray dupSql = prospects::duplicateCheckSql(true).toUtf8();
    dupSql.replace(":digits", "?").replace(":fax", "?");
    const int dup = bare.prepare(dupSql);
    const auto duplicate = [&](const QString &fax) {
        bool found = false;
        bare.run(dup, {data::schema::faxDigits(fax), fax}, [&](const Bare::Row &r) {
            found = QByteArray(r.text(0), r.size(0)) == fax.toUtf8();
            (void)r.int64(1);
            (void)r.text(2);
            return false;
        });
        return found;
    };
    timeDuplicates("duplicate", faxes, duplicate);

    // The window's cases on the same statements; the window opens in number order (above).
    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        openByNumber();
        times.append(fastest([&] {
            byNameOrder();
            nearest(typings.tabLetters[r]);
        }));
    }
    say("tab_switch", median(times));
    timeTypings("typed", typings.typed, nearest);

    // A new record: the lock, the number's first row, one INSERT, COMMIT; each lands on a new
    // number (checked, not timed).
    const int newRow = bare.prepare("INSERT INTO FaxAdresse (KDNr, Name_sortkey, angelegt, "
                                    "Versandart, Interessent, Bearbeiter) VALUES (?, '', ?, 1, ?, "
                                    "'BEN')");
    const int sameNumber = bare.prepare("SELECT count(*) FROM FaxAdresse WHERE KDNr = ?");
    times.clear();
    qint64 previous = -1;
    for (int i = 0; i < kInserts; ++i) {
        timer.start();
        bare.beginWriteLock();
        const qint64 number = firstNumber(kNewNumberBound) + 1;
        bare.run(newRow,
                 {number,
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                  pg ? QStringLiteral("true") : QStringLiteral("1")},
                 [](const Bare::Row &) { return false; });
        bare.commit();
        times.append(ms(timer));
        qint64 same = 0;
        bare.run(sameNumber, {number}, [&](const Bare::Row &r) {
            same = r.int64(0);
            return false;
        });
        requireNewNumber(number, previous, same);
        previous = number;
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
            // The files hold texts: the rows come as texts.
            const int found = bare.run(
                batch, {kDispatchNumber, kDispatchType},
                [&](const Bare::Row &r) {
                    lines += QByteArray(r.text(1)) + ';' + r.text(2) + ';' + r.text(3) + ';' +
                             r.text(4) + "\r\n";
                    for (int i = 0; i < mergeAt.size(); ++i) {
                        if (i)
                            records += ';';
                        records += r.text(mergeAt[i]);
                    }
                    records += "\r\n";
                    return true;
                },
                Bare::Format::Text);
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

} // namespace bench
