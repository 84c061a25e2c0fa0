// The duplicate check of a new offer on a large prospect table: how long one check takes (the
// statement run, its first row read and the query emptied, as the new-offer action does it), for
// a fax number and for an e-mail address, and how long an older database waits once for each
// index. Run by hand:
//   bench_newoffer [--rows 1000000] [--dir <folder for the SQLite file>] [--pg <postgresql URI>]

#include "data/schema.h"
#include "data/setup.h"
#include "platform/db/query.h"
#include "prospects/newoffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

using platform::db::Backend;
using platform::db::Database;

namespace {

constexpr int kChecks = 400;

// Fax numbers in the forms people store them: plain, with a blank, with brackets, with a slash;
// addresses in small letters and with capitals.
void fill(Database &db, int rows)
{
    const QString forms =
        QStringLiteral("CASE x % 4 WHEN 0 THEN '0711' || x WHEN 1 THEN '0711 ' || x "
                       "WHEN 2 THEN '(0711) ' || x ELSE '0711/' || x END");
    const QString mails = QStringLiteral(
        "CASE x % 2 WHEN 0 THEN 'kunde' || x || '@firma.de' ELSE 'Kunde' || x || '@Firma.DE' END");
    if (db.backend() == Backend::Postgres)
        db.run(QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name, Telefax, email, Versandart) "
                              "SELECT x, 'Kunde ' || x, %1, %2, 1 FROM generate_series(1, %3) AS x")
                   .arg(forms, mails)
                   .arg(rows));
    else
        db.run(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                              "WHERE x < %3) INSERT INTO FaxAdresse (KDNr, Name, Telefax, email, "
                              "Versandart) SELECT x, 'Kunde ' || x, %1, %2, 1 FROM c")
                   .arg(forms, mails)
                   .arg(rows));
}

// One check as the action runs it; true when a stored number or address matched.
bool check(Database &db, platform::db::Query &query, const QString &typed, bool mail = false)
{
    query.setDatabase(&db);
    if (mail) {
        query.setSql(prospects::duplicateMailCheckSql());
        query.setParam(QStringLiteral("mail"), typed);
    } else {
        const QString digits = data::schema::faxDigits(typed);
        query.setSql(prospects::duplicateCheckSql(!digits.isEmpty()));
        query.setParam(QStringLiteral("digits"), digits);
        query.setParam(QStringLiteral("fax"), typed);
    }
    query.open();
    const bool found = !query.isEmpty();
    if (found)
        query.field(QStringLiteral("kdnr")).asInteger();
    query.setSql(QString());
    return found;
}

void report(const char *what, QVector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("  %-34s median %7.3f ms   p95 %7.3f ms   max %7.3f ms\n", what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.last());
}

void run(Database &db, int rows)
{
    QElapsedTimer t;
    t.start();
    data::createOfficeDatabase(db, data::OfficeDatabase::Angebot, true);
    fill(db, rows);
    std::printf("  %-34s %9.0f ms\n", "fill (index kept by the database)", double(t.elapsed()));

    db.run(QStringLiteral("DROP INDEX ") + data::schema::faxDigitsIndexName());
    t.restart();
    data::schema::ensureFaxDigitsIndex(db);
    std::printf("  %-34s %9.0f ms\n", "index for an older database", double(t.elapsed()));
    db.run(QStringLiteral("DROP INDEX ") + data::schema::mailIndexName());
    t.restart();
    data::schema::ensureMailIndex(db);
    std::printf("  %-34s %9.0f ms\n", "address index, older database", double(t.elapsed()));

    platform::db::Query query;
    QRandomGenerator gen(4711);
    QVector<double> stored, unknown, mailStored, mailUnknown;
    int found = 0, mailsFound = 0;
    for (int i = 0; i < kChecks; ++i) {
        const int x = 1 + int(gen.bounded(rows));
        QElapsedTimer c;
        c.start();
        found += check(db, query, QStringLiteral("0711%1").arg(x)) ? 1 : 0;
        stored.append(c.nsecsElapsed() / 1e6);
        c.restart();
        found += check(db, query, QStringLiteral("0899%1").arg(x)) ? 1 : 0;
        unknown.append(c.nsecsElapsed() / 1e6);
        c.restart();
        mailsFound += check(db, query, QStringLiteral("kunde%1@firma.de").arg(x), true) ? 1 : 0;
        mailStored.append(c.nsecsElapsed() / 1e6);
        c.restart();
        mailsFound += check(db, query, QStringLiteral("kunde%1@andere.de").arg(x), true) ? 1 : 0;
        mailUnknown.append(c.nsecsElapsed() / 1e6);
    }
    report("check, number stored", stored);
    report("check, number unknown", unknown);
    report("check, address stored", mailStored);
    report("check, address unknown", mailUnknown);
    std::printf("  found %d of %d stored numbers, %d of %d stored addresses\n", found, kChecks,
                mailsFound, kChecks);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    QString dir, pg;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == u"--dir")
            dir = args[i + 1];
        else if (args[i] == u"--pg")
            pg = args[i + 1];
    }
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    try {
        std::printf("SQLite, %d prospects\n", rows);
        Database sqlite(data::angebotAlias());
        sqlite.setCreateIfMissing(true);
        sqlite.setDatabaseName(QDir(dir).filePath(QStringLiteral("bench-angebot.db")));
        sqlite.setKeepConnection(true);
        run(sqlite, rows);
        if (!pg.isEmpty()) {
            std::printf("PostgreSQL, %d prospects\n", rows);
            // A schema of its own, dropped afterwards: the server's other users keep theirs.
            const QString schema = QStringLiteral("zz_bench_newoffer");
            Database admin(QStringLiteral("Bench"));
            admin.setDatabaseName(pg);
            admin.run(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            admin.run(QStringLiteral("CREATE SCHEMA %1").arg(schema));
            {
                Database postgres(data::angebotAlias());
                postgres.setDatabaseName(pg + (pg.contains(u'?') ? u'&' : u'?') +
                                         QStringLiteral("options=-csearch_path%3D") + schema);
                postgres.setKeepConnection(true);
                run(postgres, rows);
            }
            admin.run(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
        }
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
