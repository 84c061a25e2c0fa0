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

} // namespace bench
