// The record-set child: Table, Query and the write lock on the generated table.

#include "bare.h"
#include "data/schema.h"
#include "harness.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "prospects/newoffer.h"
#include "prospects/recordrules.h"

#include <QDateTime>
#include <QSqlQuery>

using namespace platform::db;

namespace bench {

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
    const auto lastId = [&] {
        QSqlQuery q =
            db.run(QStringLiteral("SELECT id FROM FaxAdresse ORDER BY KDNr DESC, id DESC LIMIT 1"));
        return q.next() ? q.value(0).toLongLong() : qint64(-1);
    };
    // The open in number order, as the window opens its table: the id of its last record is
    // checked against the database's.
    const auto openByNumber = [&] {
        addFresh();
        const qint64 expected = lastId();
        timer.start();
        Table t(&db, QStringLiteral("FaxAdresse"));
        t.setIndexFieldNames(QStringLiteral("KDNr"));
        t.open();
        t.last();
        (void)t.field(QStringLiteral("Name")).asString();
        const double took = ms(timer);
        if (t.field(QStringLiteral("id")).asInteger() != expected)
            fail(QStringLiteral("Die Tabelle steht auf %1 statt auf dem letzten Datensatz (%2).")
                     .arg(t.field(QStringLiteral("id")).asInteger())
                     .arg(expected));
        return took;
    };
    // The first open of the process, before any other: nothing of the table read yet.
    say("open_number_first", openByNumber());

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
    for (int r = 0; r < kRepeats; ++r)
        times.append(openByNumber());
    say("open_number", median(times));

    times.clear();
    for (int r = 0; r < kRepeats; ++r) {
        addFresh();
        Table t(&db, QStringLiteral("FaxAdresse"));
        t.setIndexFieldNames(QStringLiteral("KDNr")); // from the order the window opens in
        t.open();
        t.last();
        timer.start();
        t.setIndexFieldNames(QStringLiteral("Name"));
        t.first();
        (void)t.field(QStringLiteral("Name")).asString();
        times.append(ms(timer));
        // The fresh row stands first by name (and last by id).
        QSqlQuery q = db.run(QStringLiteral("SELECT max(id) FROM FaxAdresse"));
        if (!q.next() || t.field(QStringLiteral("id")).asInteger() != q.value(0).toLongLong())
            fail(QStringLiteral("Die Namensfolge beginnt mit %1 statt mit dem neuen Datensatz.")
                     .arg(t.field(QStringLiteral("id")).asInteger()));
    }
    say("order_switch", median(times));

    Table t(&db, QStringLiteral("FaxAdresse"));
    t.setIndexFieldNames(QStringLiteral("KDNr"));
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

    timeNumberRule(rows, [&](int, const QString &sql, const std::function<void()> &mark) {
        Query q(&db, sql);
        q.setFirstRowOnly(true);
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

    // A new record as the window's action makes it, without the window around it: the rules'
    // insert (the lock, the number's first row, the defaults, the post, the commit, the edit
    // begun on what was stored) on a table in number order at its last record, as the window
    // holds it; each repeat on a new number (checked, not timed), its edit cancelled after it.
    {
        Table adresse(&db, QStringLiteral("FaxAdresse"));
        adresse.setIndexFieldNames(QStringLiteral("KDNr"));
        adresse.open();
        adresse.last();
        prospects::RecordRules rules(adresse, db);
        rules.setNumberRule(QStringLiteral("< %1").arg(kNewNumberBound), 10000);
        rules.setUserCode(QStringLiteral("BEN"));
        rules.setFirstType(QStringLiteral("AZ"));
        times.clear();
        qint64 previous = -1;
        for (int i = 0; i < kInserts; ++i) {
            timer.start();
            rules.insertNew();
            times.append(ms(timer));
            const qint64 number = adresse.field(QStringLiteral("KDNr")).asInteger();
            QSqlQuery same =
                db.run(QStringLiteral("SELECT count(*) FROM FaxAdresse WHERE KDNr = ?"), {number});
            requireNewNumber(number, previous, same.next() ? same.value(0).toLongLong() : 0);
            previous = number;
            rules.cancel();
        }
        sayTimes("rules_new", times);
    }

    // The duplicate check of a new offer, as the action runs it: the typed number without
    // separators against the expression index, the number as typed first, the first match read
    // as the only row, on the one query the window keeps for it.
    Query q;
    q.setDatabase(&db);
    const auto duplicate = [&](const QString &fax) {
        q.close();
        q.setFirstRowOnly(true);
        q.setSql(prospects::duplicateCheckSql(true));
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

} // namespace bench
