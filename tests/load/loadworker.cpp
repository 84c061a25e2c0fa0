// One workstation of the load test, started by tst_load with its own connection to the database
// that kalvor.ini of the office folder names:
//
//   tst_load_worker insert <office> <worker> <count>   enters <count> new offers
//   tst_load_worker browse <office> <worker> 0         moves, sorts and searches until stopped
//   tst_load_worker dispatch <office> <worker> 0       dispatch runs with clearing until stopped
//   tst_load_worker edit <office> <worker> 0           counts the shared counters up until stopped
//
// The figures go to stdout as key=value lines. Any exception or error box is printed on stderr
// and makes the exit status 1.
#include "app/currentuser.h"
#include "app/kalvorini.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "dispatch/dispatchrun.h"
#include "loadoffers.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/documentopener.h"
#include "prospects/recordrules.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <iterator>

using platform::MsgButton;
using platform::ShownMessage;
using platform::db::Condition;
using platform::db::Database;
using platform::db::Query;
using platform::db::Table;

namespace {

// A worker that is never told to stop gives up on its own, well inside the test's time.
constexpr qint64 kLongestRunMs = 50000;

// The pause of a browsing, editing or dispatching workstation between two of its steps, as its
// user looks at what came: the inserts, which set the length of the test, get the machine's
// time, and the others still run all through them. Long enough that on two cores the
// workstations that wait are not what the inserts queue behind.
constexpr int kBrowsePauseMs = 40;
constexpr int kEditPauseMs = 10;
constexpr int kDispatchPauseMs = 60;

int g_failures = 0;
bool g_confirm = true;

void figure(const char *key, qint64 value)
{
    std::printf("%s=%lld\n", key, static_cast<long long>(value));
    std::fflush(stdout);
}

void fail(const QString &text)
{
    ++g_failures;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

MsgButton answer(const ShownMessage &message)
{
    const bool count = message.icon == ShownMessage::Icon::Information &&
                       message.text.endsWith(u" Angebote werden jetzt in Word verarbeitet!");
    const bool clearing = message.icon == ShownMessage::Icon::Question &&
                          message.text.startsWith(u"Wollen Sie wirklich alle ");
    if (count)
        return MsgButton::Ok;
    if (clearing)
        return g_confirm ? MsgButton::Yes : MsgButton::No;
    fail(QStringLiteral("Meldung: ") + message.text);
    return message.buttons.testFlag(MsgButton::Ok) ? MsgButton::Ok : MsgButton::Cancel;
}

bool stopped(const QElapsedTimer &running)
{
    return QFile::exists(QDir(platform::programFolder()).filePath(loadStopFile())) ||
           running.elapsed() > kLongestRunMs;
}

void insertOffers(Database &angebot, int worker, int count)
{
    Table adresse(&angebot, QStringLiteral("FaxAdresse"));
    adresse.setIndexFieldNames(QStringLiteral("Name"));
    prospects::RecordRules rules(adresse, angebot);
    rules.setNumberRule(app::readNumberCondition(), app::readNumberMinimum());
    rules.setUserCode(loadOffer(worker, 0).bearbeiter);
    rules.setFirstType(QStringLiteral("AZ"));
    adresse.open();

    qint64 longestWait = 0, longestInsert = 0;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        rules.insertNew();
        longestWait = std::max(longestWait, rules.lastLockWaitMs());
        const LoadOffer o = loadOffer(worker, i);
        adresse.field(QStringLiteral("Name")).setAsString(o.name);
        adresse.field(QStringLiteral("Vorname")).setAsString(o.vorname);
        adresse.field(QStringLiteral("PLZ")).setAsString(o.plz);
        adresse.field(QStringLiteral("Ort")).setAsString(o.ort);
        adresse.field(QStringLiteral("Telefax")).setAsString(o.telefax);
        adresse.field(QStringLiteral("Preis")).setAsString(o.preis);
        adresse.field(QStringLiteral("Typ")).setAsString(o.typ);
        if (o.marker != 1)
            adresse.field(QStringLiteral("Versandart")).setAsInteger(o.marker);
        rules.postIfPending();
        longestInsert = std::max(longestInsert, one.elapsed());
    }
    figure("inserts", count);
    figure("elapsed_ms", all.elapsed());
    figure("lock_wait_max_ms", longestWait);
    figure("insert_max_ms", longestInsert);
}

void browse(Database &angebot, int worker)
{
    Table adresse(&angebot, QStringLiteral("FaxAdresse"));
    adresse.setIndexFieldNames(QStringLiteral("Name"));
    adresse.open();
    Query search(&angebot, QStringLiteral("select KDNr, Name from FaxAdresse where Name like "
                                          ":name order by KDNr"));
    QElapsedTimer running;
    running.start();
    qint64 steps = 0, seen = 0;
    while (!stopped(running)) {
        adresse.refresh();
        adresse.setIndexFieldNames(steps % 2 ? QStringLiteral("KDNr") : QStringLiteral("Name"));
        adresse.first();
        for (int i = 0; i < 30 && !adresse.eof(); ++i) {
            seen += adresse.field(QStringLiteral("Name")).asString().size() > 0;
            adresse.field(QStringLiteral("KDNr")).asInteger();
            adresse.next();
        }
        adresse.last();
        adresse.setIndexFieldNames(QStringLiteral("Name"));
        adresse.findNearest(QStringLiteral("Müller-%1").arg(1 + (steps + worker) % 8));
        adresse.setFilter({Condition{QStringLiteral("Ort"), Condition::Equal,
                                     QStringLiteral("Ort %1").arg(steps % 9)}});
        if (adresse.findFirst())
            adresse.findNext();
        search.close();
        search.setParam(QStringLiteral("name"),
                        QStringLiteral("Müller-%1-1%").arg(1 + (steps + worker) % 8));
        search.open();
        seen += search.recordCount();
        search.close();
        ++steps;
        QThread::msleep(kBrowsePauseMs);
    }
    figure("browse_steps", steps);
    figure("rows_seen", seen);
}

// Counts the counters up by edit and post, as a user changes a field: a post refused because
// another workstation changed the counter meanwhile is cancelled and tried again.
void editCounters(Database &angebot, int worker)
{
    Table adresse(&angebot, QStringLiteral("FaxAdresse"));
    adresse.open();
    QElapsedTimer running;
    running.start();
    qint64 accepted[kCounterRecords] = {}, conflicts = 0;
    qint64 tries = 0;
    while (!stopped(running)) {
        const int record = int(QRandomGenerator::global()->bounded(kCounterRecords));
        if (!adresse.locate(QStringLiteral("KDNr"), counterKdnr(record))) {
            fail(QStringLiteral("Zähler %1 nicht gefunden").arg(record));
            return;
        }
        for (;;) {
            adresse.edit();
            const qint64 counter = adresse.field(QStringLiteral("Gruppe")).asInteger();
            QThread::usleep(200); // the user types; meanwhile another may post
            adresse.field(QStringLiteral("Gruppe")).setAsInteger(counter + 1);
            // Who counted last: two posts are never the same change, so the later of two that
            // read the same counter is refused and counts again.
            adresse.field(QStringLiteral("Vorname"))
                .setAsString(QStringLiteral("%1-%2").arg(worker).arg(++tries));
            try {
                adresse.post();
                ++accepted[record];
                QThread::msleep(kEditPauseMs);
                break;
            } catch (const platform::db::DatabaseError &e) {
                if (!e.message().contains(u"inzwischen von einem anderen Arbeitsplatz geändert"))
                    throw;
                ++conflicts;
                adresse.cancel();
            }
        }
    }
    for (int r = 0; r < kCounterRecords; ++r)
        figure(qPrintable(QStringLiteral("accepted_%1").arg(r)), accepted[r]);
    figure("conflicts", conflicts);
}

void dispatchRuns(Database &angebot, int worker)
{
    qint64 busy = 0;
    // A workstation's prospect table, with nothing pending.
    Table adresse(&angebot, QStringLiteral("FaxAdresse"));
    const auto runOnce = [&angebot, &adresse, &busy](const LoadRun &run) {
        dispatch::DispatchRun dispatchRun(
            angebot, adresse,
            app::CurrentUser{QStringLiteral("LD"), QStringLiteral("Last Versand")});
        try {
            dispatchRun.RunDispatch(run.number, QString::fromUtf16(run.typ),
                                    QString::fromUtf16(run.art));
        } catch (const platform::Error &e) {
            // The other dispatcher runs this batch: nothing was selected or written here.
            if (!e.message().contains(u" läuft schon: gestartet "))
                throw;
            ++busy;
            return false;
        }
        return true;
    };
    QElapsedTimer running;
    running.start();
    qint64 runs = 0, refused = 0;
    const qsizetype kinds = std::size(kLoadRuns);
    while (!stopped(running)) {
        for (const LoadRun &run : kLoadRuns) {
            // Every third run is refused, in turn on every type and kind: its batch stays marked
            // for a later one.
            g_confirm = (runs + runs / kinds + worker) % 3 != 2;
            if (runOnce(run)) {
                refused += !g_confirm;
                ++runs;
            }
        }
        QThread::msleep(kDispatchPauseMs);
    }
    // Once every workstation has finished, one last round takes what is still marked; a batch
    // the other dispatcher holds is tried again once it is done.
    g_confirm = true;
    for (const LoadRun &run : kLoadRuns) {
        for (int tries = 0; !runOnce(run); ++tries) {
            if (tries > 500) {
                fail(QStringLiteral("Der letzte Versand kam nicht an die Reihe."));
                break;
            }
            QThread::msleep(10);
        }
        ++runs;
    }
    figure("runs", runs);
    figure("refused", refused);
    figure("busy", busy);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: tst_load_worker insert|browse|dispatch <office> <worker> "
                             "<count>\n");
        return 2;
    }
    const QString role = args[1];
    platform::setProgramFolder(args[2]);
    const int worker = args[3].toInt();
    const int count = args[4].toInt();
    platform::setMessagePresenter(answer);
    platform::setDocumentOpener([](const QString &) { return true; });

    try {
        // The data modules as kalvor makes them, from kalvor.ini of the office folder.
        data::TData module;
        data::TDataF moduleF(module);
        if (module.openFailure())
            fail(*module.openFailure());
        if (moduleF.openFailure())
            fail(*moduleF.openFailure());
        if (g_failures == 0) {
            Database &angebot = *moduleF.Faxdb;
            angebot.setKeepConnection(true);
            if (role == u"insert")
                insertOffers(angebot, worker, count);
            else if (role == u"browse")
                browse(angebot, worker);
            else if (role == u"dispatch")
                dispatchRuns(angebot, worker);
            else if (role == u"edit")
                editCounters(angebot, worker);
            else
                fail(QStringLiteral("Unbekannte Rolle: ") + role);
        }
    } catch (const platform::Error &e) {
        fail(e.message());
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return g_failures == 0 ? 0 : 1;
}
