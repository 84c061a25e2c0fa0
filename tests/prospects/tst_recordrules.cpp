/*
 * Checks how RecordRules numbers, saves, cancels and deletes FaxAdresse records, on SQLite and,
 * where the engine matters, on PostgreSQL as well. A test builds an Office, stores starting rows
 * with plain SQL, opens the table with its rules and then drives both. Results are read back
 * through separate queries, so that what sits in the edit buffer can be told apart from what
 * reached the database. Buttons for expected message boxes are queued before the action, and the
 * shown texts are compared afterwards. The last test does without the shared table and gives its
 * threads connections of their own.
 */
#include "app/rights.h"
#include "data/schema.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "prospects/recordrules.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"
#include "testsupport/testdatabases.h"

#include <QObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

using platform::MsgButton;
using platform::ShownMessage;
using platform::db::Database;
using platform::db::DatabaseError;
using platform::db::Query;
using platform::db::RecordSet;
using platform::db::Table;
using prospects::RecordRules;

namespace {

const QString kSqlite = QStringLiteral("SQLite");
const QString kPostgres = QStringLiteral("PostgreSQL");
// The message texts are compared literally with what the rules show, so a change of wording there
// has to be made here too.
const QString kNoName = QStringLiteral("Sie haben keinen Namen eingegeben!");
const QString kCloseQuestion =
    QStringLiteral("Der Datensatz ist noch nicht gespeichert! Jetzt speichern?");

// A macro because QSKIP returns from the function it stands in; inside a helper it would leave
// just the helper and the test would run on. It skips the current data row, so the SQLite rows
// still count. Use it after fetching the engine and before building an Office.
#define REQUIRE_ENGINE(engine)                                                                     \
    if ((engine) == kPostgres && PostgresDatabases::serverUri().isEmpty())                         \
    QSKIP("ZZ_TEST_PG_URI is not set: the PostgreSQL cases need the test server "                  \
          "(tools/pg-test-server start <folder>)")

// One office database with an empty FaxAdresse, and the prospect table with its rules wired as
// the prospect window wires them.
class Office
{
public:
    // Leaves the connection open and the table empty. The Table and its RecordRules are left to
    // open(), so that a test can store rows or create triggers in between.
    explicit Office(const QString &engine = kSqlite)
    {
        if (engine == kPostgres) {
            m_pg = std::make_unique<PostgresDatabases>(PostgresDatabases::serverUri());
            m_name = m_pg->freshName(QStringLiteral("angebot"));
        } else {
            m_name = m_office.path(QStringLiteral("angebot.db"));
        }
        db = connect();
        db->setCreateIfMissing(true);
        db->open();
        data::schema::createTables(*db, {data::schema::faxAdresse()});
    }

    // Another workstation's connection to the same database.
    std::unique_ptr<Database> connect() const
    {
        // The connection is handed back unopened and belongs to the caller. It shares the database
        // name with db but not the connection, so its transactions are its own.
        auto other = std::make_unique<Database>(QStringLiteral("Angebot"));
        other->setDatabaseName(m_name);
        other->setKeepConnection(true);
        return other;
    }

    // A row written before the table opens, as another program would have stored it.
    void store(int kdnr, const QString &name = QStringLiteral("Alt"))
    {
        // An empty name is stored as NULL, which is how a record looks after the immediate post of
        // insertNew().
        db->run(QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name) VALUES (?, ?)"),
                {kdnr, name.isEmpty() ? QVariant() : QVariant(name)});
    }

    // The condition is the tail of an SQL comparison and selects which stored numbers count;
    // minimum is the lowest number a new record may get. The defaults give the highest number plus
    // one, or 1 in an empty table.
    void open(const QString &condition = QStringLiteral("> 0"), int minimum = 0)
    {
        adresse = std::make_unique<Table>(db.get(), QStringLiteral("FaxAdresse"));
        rules = std::make_unique<RecordRules>(*adresse, *db);
        rules->setNumberRule(condition, minimum);
        rules->setUserCode(QStringLiteral("ABC"));
        rules->setFirstType(QStringLiteral("ANZ - Anzeigen"));
        // As the window connects them: the marker label first, then the save button.
        QObject::connect(rules.get(), &RecordRules::posted, [this] {
            ++afterPostCalls;
            // Remembers the button's state while posted is being delivered, which tells a test
            // whether editingChanged came before or after it.
            saveEnabledInHook = save.isEnabled();
        });
        QObject::connect(rules.get(), &RecordRules::editingChanged, &save, &QWidget::setEnabled);
        save.setEnabled(false); // as the window starts
        adresse->open();
    }

    // What is stored, read back past the record set.
    std::unique_ptr<Query> stored(const QString &where = QStringLiteral("1 = 1"))
    {
        auto q =
            std::make_unique<Query>(db.get(), QStringLiteral("select * from FaxAdresse where ") +
                                                  where + QStringLiteral(" order by id"));
        q->open();
        return q;
    }
    // Finds the row by the id of the current record, so that record must have been posted once;
    // one still in its first insert has no row to find.
    std::unique_ptr<Query> storedCurrent()
    {
        return stored(
            QStringLiteral("id = %1").arg(adresse->field(QStringLiteral("id")).asInteger()));
    }
    int count() { return stored()->recordCount(); }

    QString field(const QString &name) { return adresse->field(name).asString(); }
    void write(const QString &name, const QString &text) { adresse->field(name).setAsString(text); }

    // Members are destroyed in reverse order: the rules go before the table they watch, the table
    // before its connection, and the connection before the folder or server object that holds the
    // database. Keep this order when adding members.
    testsupport::TempOffice m_office;
    std::unique_ptr<PostgresDatabases> m_pg;
    QString m_name;
    QToolButton save;
    int afterPostCalls = 0;
    bool saveEnabledInHook = false;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> adresse;
    std::unique_ptr<RecordRules> rules;
};

// Runs an action that may refuse silently; true when it did.
template <typename Action> bool aborted(Action &&action)
{
    // Catches Abort alone, so a database error still leaves the helper and fails the test instead
    // of passing for a refusal.
    try {
        action();
    } catch (const platform::Abort &) {
        return true;
    }
    return false;
}

// Holds the clock at one moment, so that a timestamp can be compared exactly. The destructor
// resets it even when a failed check returns early, so that later tests do not inherit the fixed
// time.
struct FixedClock
{
    explicit FixedClock(const QDateTime &when) { platform::Clock::setNow(when); }
    ~FixedClock() { platform::Clock::setNow({}); }
};

// Adds the same row once per engine. The engine is streamed first, so a test must declare its
// engine column first and let the callback stream the rest in the declared order.
void addEngineRows(const char *name, const std::function<void(QTestData &)> &columns)
{
    for (const QString &engine : {kSqlite, kPostgres}) {
        QTestData &row = QTest::addRow("%s: %s", qPrintable(engine), name) << engine;
        columns(row);
    }
}

// A table whose only column is the engine.
void engineRows(const char *name)
{
    QTest::addColumn<QString>("engine");
    addEngineRows(name, [](QTestData &) {});
}

} // namespace

// Qt Test calls a slot ending in _data first to get the rows for its namesake. Every test builds
// its own Office, so no stored row or open edit carries over to the next.
class RecordRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void numbering_data();
    void numbering();
    void insertStoresDefaultsAtOnce();
    void insertSettlesPendingRecordFirst();
    void failedNumbering_data();
    void failedNumbering();
    void nameRule_data();
    void nameRule();
    void nameRuleFromTheStart();
    void preis2_data();
    void preis2();
    void preis2EmptiedBeforeNameRule();
    void saveButtonFollowsRecord();
    void deleteCurrent_data();
    void deleteCurrent();
    void closeQuery_data();
    void closeQuery();
    void textStoredVerbatim_data();
    void textStoredVerbatim();
    void concurrentInsertsNeverShareNumber_data();
    void concurrentInsertsNeverShareNumber();
};

// The new number is the larger of the minimum and the highest matching number plus one. With 7 and
// 41 stored, a minimum of 0 gives 42 and a minimum of 100 gives 100.
void RecordRulesTest::numbering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("expected");

    // The inner lambda may capture by reference because addEngineRows calls it before returning.
    const auto row = [](const char *name, QList<int> existing, const char *condition, int minimum,
                        int expected) {
        addEngineRows(name, [&](QTestData &r) {
            r << existing << QString::fromUtf8(condition) << minimum << expected;
        });
    };
    row("empty table, minimum 0", {}, "> 0", 0, 1);
    // The minimum itself is handed out first, so the result is 10000 and not 10001.
    row("empty table, minimum 10000", {}, "> 0", 10000, 10000);
    row("highest 41, minimum 100", {7, 41}, "> 0", 100, 100);
    row("highest 41, minimum 0", {41, 7}, "> 0", 0, 42);
    // Both sides meet here: 99 + 1 equals the minimum, which must not be skipped.
    row("highest 99, minimum 100", {99}, "> 0", 100, 100);
    // The condition limits which numbers are looked at, not the result: 5000 is ignored, 1999 is
    // the highest, and the new record gets 2000 although that lies outside the range.
    row("bounded condition at its bound", {1500, 1999, 5000}, "between 1000 and 1999", 0, 2000);
    // 60000 is filtered out, which leaves 12 + 1 = 13.
    row("condition with blanks, numbers outside it", {12, 60000}, "  <   50000  ", 0, 13);
}

void RecordRulesTest::numbering()
{
    QFETCH(QString, engine);
    QFETCH(QList<int>, existing);
    QFETCH(QString, condition);
    QFETCH(int, minimum);
    QFETCH(int, expected);
    REQUIRE_ENGINE(engine);
    Office o(engine);
    for (int kdnr : existing)
        o.store(kdnr);
    o.open(condition, minimum);

    o.rules->insertNew();

    // Checked twice: the open record must show the number, and the stored row must already have it
    // although the test has not saved.
    QCOMPARE(o.adresse->field(QStringLiteral("KDNr")).asInteger(), expected);
    QCOMPARE(o.storedCurrent()->field(QStringLiteral("KDNr")).asInteger(), expected);
    QCOMPARE(o.count(), int(existing.size()) + 1);
}

void RecordRulesTest::insertStoresDefaultsAtOnce()
{
    testsupport::MessageAnswers answers; // the immediate post asks for no name
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30, 15));
    FixedClock clock(now);
    Office o;
    o.open();
    // Longer than five characters on purpose: Bearbeiter is expected to hold the first five,
    // MUELL.
    o.rules->setUserCode(QStringLiteral("MUELLERS"));

    o.rules->insertNew();

    QCOMPARE(o.count(), 1);
    auto row = o.storedCurrent();
    QCOMPARE(row->field(QStringLiteral("KDNr")).asInteger(), 1);
    QCOMPARE(row->field(QStringLiteral("angelegt")).asDateTime(), now);
    QCOMPARE(row->field(QStringLiteral("Versandart")).asInteger(), 1);
    QCOMPARE(row->field(QStringLiteral("Interessent")).asBoolean(), true);
    QCOMPARE(row->field(QStringLiteral("Bearbeiter")).asString(), QStringLiteral("MUELL"));
    // Both are still NULL in the database: no name has been typed, and the type is set after the
    // immediate post, so it is waiting in the edit buffer.
    QVERIFY(row->field(QStringLiteral("Name")).isNull());
    QVERIFY(row->field(QStringLiteral("Typ")).isNull());

    // Back in the edit state with the type pending, and the name required again.
    QCOMPARE(o.adresse->state(), RecordSet::State::Edit);
    QCOMPARE(o.field(QStringLiteral("Typ")), QStringLiteral("ANZ"));
    QVERIFY(o.adresse->isModified());
    QVERIFY(o.rules->nameCheck());
    QVERIFY(o.save.isEnabled());
    QCOMPARE(o.afterPostCalls, 1);
    // A transaction left open here would hold its locks for as long as the user goes on typing.
    QVERIFY(!o.db->inTransaction());
    QCOMPARE(answers.shown().size(), 0);

    // A cancelled edit keeps what the immediate post stored.
    o.rules->cancel();
    QCOMPARE(o.count(), 1);
    QCOMPARE(o.field(QStringLiteral("KDNr")), QStringLiteral("1"));
    QCOMPARE(o.field(QStringLiteral("Typ")), QString());
}

void RecordRulesTest::insertSettlesPendingRecordFirst()
{
    testsupport::MessageAnswers answers;
    answers.setNextAnswer(MsgButton::Ok);
    Office o;
    o.store(1);
    o.open();
    o.adresse->edit();
    // Emptying the name makes the pending edit impossible to post, so insertNew() has to stop
    // before it adds a record.
    o.write(QStringLiteral("Name"), QString());

    QVERIFY(aborted([&] { o.rules->insertNew(); }));

    QCOMPARE(answers.texts(), QStringList{kNoName});
    QCOMPARE(o.count(), 1);
    QCOMPARE(o.adresse->state(), RecordSet::State::Edit);
    QVERIFY(!o.db->inTransaction());
}

void RecordRulesTest::failedNumbering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("refuseInserts");

    addEngineRows("condition that is no SQL",
                  [](QTestData &r) { r << QStringLiteral("ist keine Bedingung") << false; });
    addEngineRows("condition on an unknown column",
                  [](QTestData &r) { r << QStringLiteral("> gibtsnicht") << false; });
    // The whole call has to fail: the row count of 1 checked afterwards shows that the DELETE did
    // not run.
    addEngineRows("a second statement after the condition", [](QTestData &r) {
        r << QStringLiteral("> 0; DELETE FROM FaxAdresse") << false;
    });
    addEngineRows("the database refuses the post",
                  [](QTestData &r) { r << QStringLiteral("> 0") << true; });
}

void RecordRulesTest::failedNumbering()
{
    QFETCH(QString, engine);
    QFETCH(QString, condition);
    QFETCH(bool, refuseInserts);
    REQUIRE_ENGINE(engine);
    Office o(engine);
    // Stored before the trigger exists, since the trigger would refuse this row as well. It is
    // also the 5 behind the number 6 expected at the end.
    o.store(5);
    if (refuseInserts && engine == kSqlite) {
        o.db->run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON FaxAdresse "
                                 "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    } else if (refuseInserts) {
        // A PostgreSQL trigger calls a function, which has to be created first; SQLite takes the
        // body in the trigger itself.
        o.db->run(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                                 "RAISE EXCEPTION 'gesperrt'; END $$ LANGUAGE plpgsql"));
        o.db->run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON FaxAdresse "
                                 "FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    o.open(condition, 0);

    QVERIFY_THROWS_EXCEPTION(DatabaseError, o.rules->insertNew());

    // The new record stays in the window without defaults; nothing is stored or left locked.
    QCOMPARE(o.adresse->state(), RecordSet::State::Insert);
    for (const char *name : {"KDNr", "angelegt", "Versandart", "Interessent", "Bearbeiter"})
        QVERIFY2(o.adresse->field(QString::fromLatin1(name)).isNull(), name);
    // The immediate post runs without the name rule, so a failure in it must not leave the rule
    // switched off.
    QVERIFY(o.rules->nameCheck());
    // On PostgreSQL a failed statement blocks its transaction until a rollback, so without one the
    // count below would fail too.
    QVERIFY(!o.db->inTransaction());
    QCOMPARE(o.count(), 1);
    QCOMPARE(o.afterPostCalls, 0);

    // PostgreSQL needs the table name to drop a trigger, while SQLite does not accept one.
    if (refuseInserts)
        o.db->run(QStringLiteral("DROP TRIGGER refuse") +
                  (engine == kPostgres ? QStringLiteral(" ON FaxAdresse") : QString()));
    // The same objects must work again after the failure: the cancel removes the unsaved record,
    // and with a valid condition the next number is 5 + 1 = 6.
    o.rules->cancel();
    o.rules->setNumberRule(QStringLiteral("> 0"), 0);
    o.rules->insertNew();
    QCOMPARE(o.field(QStringLiteral("KDNr")), QStringLiteral("6"));
    QCOMPARE(o.count(), 2);
}

// Three ways to get a pending record posted: saving it, leaving it, or answering Yes when the
// window closes.
enum class Action
{
    Save,
    Move,
    Close
};

void RecordRulesTest::nameRule_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");

    QTest::newRow("save without a name") << Action::Save << QString();
    QTest::newRow("save with a name") << Action::Save << QStringLiteral("Neu");
    QTest::newRow("move without a name") << Action::Move << QString();
    QTest::newRow("move with a name") << Action::Move << QStringLiteral("Neu");
    QTest::newRow("close and save without a name") << Action::Close << QString();
    QTest::newRow("close and save with a name") << Action::Close << QStringLiteral("Neu");
}

void RecordRulesTest::nameRule()
{
    QFETCH(Action, action);
    QFETCH(QString, name);
    const bool refused = name.isEmpty();
    testsupport::MessageAnswers answers;
    Office o;
    o.store(1);
    o.store(2, QStringLiteral("Zweit"));
    o.open();
    o.adresse->edit();
    o.write(QStringLiteral("Name"), name);
    o.write(QStringLiteral("Strasse"), QStringLiteral("Am Markt 1"));
    // The answers are used in the order they are queued. Closing without a name shows two boxes,
    // first the question whether to save and then the name error, so Yes has to come before Ok.
    if (action == Action::Close)
        answers.setNextAnswer(MsgButton::Yes);
    if (refused)
        answers.setNextAnswer(MsgButton::Ok);

    bool stopped = false;
    switch (action) {
    case Action::Save:
        stopped = aborted([&] { o.rules->postIfPending(); });
        break;
    case Action::Move:
        // Moving on posts the pending edit by itself, so the name rule has to take effect without
        // a direct call to the rules.
        stopped = aborted([&] { o.adresse->next(); });
        break;
    case Action::Close:
        // closeQuery() reports a refusal through its result instead of throwing Abort, so it needs
        // no aborted().
        stopped = !o.rules->closeQuery();
        break;
    }

    QCOMPARE(stopped, refused);
    // An answer still waiting would mean that an expected box never appeared.
    QCOMPARE(answers.pendingAnswers(), 0);
    auto first = o.stored(QStringLiteral("KDNr = 1"));
    if (refused) {
        QCOMPARE(answers.texts().constLast(), kNoName);
        const ShownMessage &shown = answers.shown().constLast();
        QCOMPARE(shown.icon, ShownMessage::Icon::Error);
        QCOMPARE(shown.buttons, platform::MsgButtons(MsgButton::Ok));
        // A refused save loses nothing: the typed street stays in the edit buffer, while the
        // stored row keeps its old name and empty street.
        QCOMPARE(o.adresse->state(), RecordSet::State::Edit);
        QCOMPARE(o.field(QStringLiteral("KDNr")), QStringLiteral("1"));
        QCOMPARE(o.field(QStringLiteral("Strasse")), QStringLiteral("Am Markt 1"));
        QCOMPARE(first->field(QStringLiteral("Name")).asString(), QStringLiteral("Alt"));
        QVERIFY(first->field(QStringLiteral("Strasse")).isNull());

        // The user types a name and saves again.
        o.write(QStringLiteral("Name"), QStringLiteral("Später"));
        // No answer is queued for this save, since it should show no message.
        o.rules->postIfPending();
        first = o.stored(QStringLiteral("KDNr = 1"));
        QCOMPARE(first->field(QStringLiteral("Name")).asString(), QStringLiteral("Später"));
    } else {
        // In the Close case the question about saving has been shown, so this looks for the name
        // message alone instead of expecting no messages.
        QVERIFY(!answers.texts().contains(kNoName));
        QCOMPARE(o.adresse->state(), RecordSet::State::Browse);
        QCOMPARE(first->field(QStringLiteral("Name")).asString(), name);
        QCOMPARE(first->field(QStringLiteral("Strasse")).asString(), QStringLiteral("Am Markt 1"));
        if (action == Action::Move)
            QCOMPARE(o.field(QStringLiteral("KDNr")), QStringLiteral("2"));
    }
}

void RecordRulesTest::nameRuleFromTheStart()
{
    // A stored record without a name (the immediate post made it) cannot be saved unchanged.
    testsupport::MessageAnswers answers;
    answers.setNextAnswer(MsgButton::Ok);
    Office o;
    o.store(1, QString());
    o.open();
    o.adresse->edit();

    // Nothing was written after edit(), so the rule has to look at the record itself and not at
    // whether the name was touched.
    QVERIFY(aborted([&] { o.rules->postIfPending(); }));
    QCOMPARE(answers.texts(), QStringList{kNoName});
    QCOMPARE(o.adresse->state(), RecordSet::State::Edit);
}

void RecordRulesTest::preis2_data()
{
    QTest::addColumn<QString>("entered");
    // An invalid QVariant stands for NULL.
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("0 is stored empty") << QStringLiteral("0") << QVariant();
    QTest::newRow("0,00 is stored empty") << QStringLiteral("0,00") << QVariant();
    QTest::newRow("empty stays empty") << QString() << QVariant();
    // One hundredth on either side of zero shows that just an exact zero is emptied, not small or
    // negative amounts.
    QTest::newRow("0,01 is kept") << QStringLiteral("0,01") << QVariant(0.01);
    QTest::newRow("-0,01 is kept") << QStringLiteral("-0,01") << QVariant(-0.01);
    QTest::newRow("negative is kept") << QStringLiteral("-25") << QVariant(-25.0);
    QTest::newRow("a price is kept") << QStringLiteral("149,50") << QVariant(149.5);
}

void RecordRulesTest::preis2()
{
    QFETCH(QString, entered);
    QFETCH(QVariant, stored);
    Office o;
    o.store(1);
    o.open();
    o.adresse->edit();
    // The text has a decimal comma, so 149,50 has to arrive in the database as 149.5.
    o.write(QStringLiteral("Preis2"), entered);

    o.rules->postIfPending();

    auto row = o.storedCurrent();
    QCOMPARE(row->field(QStringLiteral("Preis2")).isNull(), !stored.isValid());
    if (stored.isValid())
        QCOMPARE(row->field(QStringLiteral("Preis2")).asFloat(), stored.toDouble());
}

// Fixes the order of two steps in a save: the 0 in Preis2 becomes NULL first, then the missing
// name stops the post. The emptied price can therefore be seen in the edit buffer although nothing
// was stored.
void RecordRulesTest::preis2EmptiedBeforeNameRule()
{
    testsupport::MessageAnswers answers;
    answers.setNextAnswer(MsgButton::Ok);
    Office o;
    o.store(1);
    o.open();
    o.adresse->edit();
    o.write(QStringLiteral("Name"), QString());
    o.write(QStringLiteral("Preis2"), QStringLiteral("0"));

    QVERIFY(aborted([&] { o.rules->postIfPending(); }));
    QVERIFY(o.adresse->field(QStringLiteral("Preis2")).isNull());
}

void RecordRulesTest::saveButtonFollowsRecord()
{
    Office o;
    o.store(1);
    o.open();
    QVERIFY(!o.save.isEnabled());

    o.adresse->edit();
    QVERIFY(o.save.isEnabled());
    o.write(QStringLiteral("Ort"), QStringLiteral("Kiel"));
    o.rules->postIfPending();
    QVERIFY(!o.save.isEnabled());
    QCOMPARE(o.afterPostCalls, 1);
    QVERIFY(o.saveEnabledInHook); // the marker label is refreshed before the button goes off

    // A cancel leaves the button as it is; a save in browse does nothing.
    o.adresse->edit();
    o.rules->cancel();
    QVERIFY(o.save.isEnabled());
    o.rules->postIfPending();
    // Still 1 from the first save: neither the cancel nor the save in browse has posted anything.
    QCOMPARE(o.afterPostCalls, 1);
    QVERIFY(o.save.isEnabled());

    // A new record is stored and edited again in one step: the button hears its state once, at
    // the end, from browse as from a pending edit (whose post comes first, on its own).
    for (const bool editing : {false, true}) {
        // The first pass leaves a new record in the edit state without a name. It needs one now,
        // or the post that comes before the second insert would be refused.
        if (editing) {
            o.write(QStringLiteral("Name"), QStringLiteral("Vorher"));
            QVERIFY(o.adresse->isPending());
        }
        // Created once the edit is set up, so it counts the signals of insertNew() alone. From
        // browse that is a single true; from an edit it is false for the finished post, then true
        // for the new record.
        QSignalSpy told(o.rules.get(), &RecordRules::editingChanged);
        o.rules->insertNew();
        QCOMPARE(told.count(), editing ? 2 : 1);
        if (editing)
            QCOMPARE(told.first().at(0).toBool(), false);
        QCOMPARE(told.last().at(0).toBool(), true);
        QVERIFY(o.save.isEnabled());
        QCOMPARE(o.adresse->state(), RecordSet::State::Edit);
    }
}

void RecordRulesTest::deleteCurrent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("with a name, yes")
        << QStringLiteral("Müller & Söhne") << true << MsgButton::Yes
        << QStringLiteral("Wollen Sie den Interessenten \"Müller & Söhne\" wirklich löschen?")
        << true;
    QTest::newRow("with a name, no")
        << QStringLiteral("Müller & Söhne") << true << MsgButton::No
        << QStringLiteral("Wollen Sie den Interessenten \"Müller & Söhne\" wirklich löschen?")
        << false;
    QTest::newRow("without a name, yes")
        << QString() << true << MsgButton::Yes
        << QStringLiteral("Wollen Sie den Interessenten \"\" wirklich löschen?") << true;
    // Without the right the deletion ends before any box appears, so there is neither a question
    // nor an answer.
    QTest::newRow("right refused")
        << QStringLiteral("Müller") << false << MsgButton::None << QString() << false;
}

void RecordRulesTest::deleteCurrent()
{
    QFETCH(QString, name);
    QFETCH(bool, granted);
    QFETCH(MsgButton, answer);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    testsupport::MessageAnswers answers;
    if (answer != MsgButton::None)
        answers.setNextAnswer(answer);
    Office o;
    o.store(1, QStringLiteral("Erst"));
    o.store(2, name);
    o.open();
    // Stands on the second record, so that deleting the wrong row would show in the last check on
    // KDNr 1.
    o.adresse->last();
    QList<int> asked;
    app::setRightsOverride([&](int right) {
        asked.append(right);
        return granted;
    });
    // The override refers to local variables, so it has to be gone before they are. The guard is
    // declared after them and therefore runs first, also when a failed check returns early.
    const auto restore = qScopeGuard([] { app::setRightsOverride({}); });

    o.rules->deleteCurrent();

    // The right is asked for exactly once, by its number 41, whether or not it is granted.
    QCOMPARE(asked, QList<int>{41});
    QCOMPARE(answers.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) {
        QCOMPARE(answers.shown().constFirst().icon, ShownMessage::Icon::Question);
        QCOMPARE(answers.shown().constFirst().buttons, MsgButton::Yes | MsgButton::No);
    }
    QCOMPARE(o.count(), deleted ? 1 : 2);
    QCOMPARE(o.stored(QStringLiteral("KDNr = 1"))->recordCount(), 1);
}

// NewRecord differs from Edit in that insertNew() has already stored a row before the name is
// typed.
enum class Pending
{
    Nothing,
    Edit,
    NewRecord
};

void RecordRulesTest::closeQuery_data()
{
    QTest::addColumn<Pending>("pending");
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<RecordSet::State>("state");
    QTest::addColumn<QString>("storedName"); // of the current record

    QTest::newRow("nothing pending") << Pending::Nothing << MsgButton::None << true
                                     << RecordSet::State::Browse << QStringLiteral("Alt");
    QTest::newRow("&Ja stores") << Pending::Edit << MsgButton::Yes << true
                                << RecordSet::State::Browse << QStringLiteral("Neu");
    QTest::newRow("&Nein drops the change") << Pending::Edit << MsgButton::No << true
                                            << RecordSet::State::Browse << QStringLiteral("Alt");
    // The row posted by insertNew() has no name yet, so dropping the change leaves the name empty.
    QTest::newRow("&Nein keeps the immediate post of a new record")
        << Pending::NewRecord << MsgButton::No << true << RecordSet::State::Browse << QString();
    QTest::newRow("Abbrechen keeps it open") << Pending::Edit << MsgButton::Cancel << false
                                             << RecordSet::State::Edit << QStringLiteral("Alt");
}

void RecordRulesTest::closeQuery()
{
    QFETCH(Pending, pending);
    QFETCH(MsgButton, answer);
    QFETCH(bool, closes);
    QFETCH(RecordSet::State, state);
    QFETCH(QString, storedName);
    testsupport::MessageAnswers answers;
    // None means that no box is expected, so no answer is queued.
    if (answer != MsgButton::None)
        answers.setNextAnswer(answer);
    Office o;
    o.store(1);
    o.open();
    if (pending == Pending::NewRecord)
        o.rules->insertNew();
    else if (pending == Pending::Edit)
        o.adresse->edit();
    if (pending != Pending::Nothing)
        o.write(QStringLiteral("Name"), QStringLiteral("Neu"));

    QCOMPARE(o.rules->closeQuery(), closes);

    if (answer == MsgButton::None) {
        QVERIFY(answers.shown().isEmpty());
    } else {
        QCOMPARE(answers.texts(), QStringList{kCloseQuestion});
        QCOMPARE(answers.shown().constFirst().icon, ShownMessage::Icon::Warning);
        QCOMPARE(answers.shown().constFirst().buttons,
                 MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    }
    QCOMPARE(o.adresse->state(), state);
    // Once back in browse the record shows what is stored; after Cancel the edit still holds the
    // typed name.
    QCOMPARE(o.field(QStringLiteral("Name")),
             state == RecordSet::State::Browse ? storedName : QStringLiteral("Neu"));
    auto row = o.storedCurrent();
    QCOMPARE(row->field(QStringLiteral("Name")).asString(), storedName);
    if (pending == Pending::NewRecord) {
        // KDNr 1 was stored at the start, so the new record has 2. Its type was still pending and
        // went with the dropped change.
        QCOMPARE(row->field(QStringLiteral("KDNr")).asInteger(), 2);
        QVERIFY(row->field(QStringLiteral("Typ")).isNull());
    }
}

void RecordRulesTest::textStoredVerbatim_data()
{
    engineRows("quotes and semicolons");
}

void RecordRulesTest::textStoredVerbatim()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    // These texts contain characters that end a string, start a comment or mark a placeholder in
    // SQL, printf or QString::arg. They must come back unchanged, as plain data.
    const QList<std::pair<QString, QString>> texts{
        {QStringLiteral("Name"), QStringLiteral("O'Brien \"Bau\"; DROP TABLE FaxAdresse; --")},
        {QStringLiteral("Vorname"), QStringLiteral("'); DELETE FROM FaxAdresse; --")},
        {QStringLiteral("Strasse"), QStringLiteral("Weg 1' OR '1'='1")},
        {QStringLiteral("Ort"), QStringLiteral("%1 %s \\ ? :name $1")},
    };
    Office o(engine);
    o.store(1);
    o.open();
    // insertNew() has already stored the row, so the texts are saved as a change to an existing
    // record.
    o.rules->insertNew();
    for (const auto &[field, text] : texts)
        o.write(field, text);

    o.rules->postIfPending();

    QCOMPARE(o.count(), 2);
    auto row = o.storedCurrent();
    for (const auto &[field, text] : texts)
        QCOMPARE(row->field(field).asString(), text);
}

void RecordRulesTest::concurrentInsertsNeverShareNumber_data()
{
    engineRows("8 connections, 50 inserts each");
}

// Reading the highest number and storing the new record must act as one step across connections.
// Otherwise two of them could both read 1041 and both store 1042.
void RecordRulesTest::concurrentInsertsNeverShareNumber()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    constexpr int kConnections = 8;
    constexpr int kInserts = 50;
    constexpr int kMinimum = 1000;
    Office o(engine);

    // Sized in advance, and each thread writes to its own element, so no lock is needed. The texts
    // are checked on the main thread, since QVERIFY inside a thread would just return from the
    // lambda.
    std::vector<QString> failures(kConnections);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kConnections; ++t) {
        threads.emplace_back(QThread::create([t, &failures, &o] {
            // Each workstation has its own connection, table and rules, made in its thread.
            std::unique_ptr<Database> db = o.connect();
            // The connection is declared outside the try, so the table and its rules are destroyed
            // before it, also after an exception. An exception leaving the thread function would
            // end the program, so it is turned into text here.
            try {
                Table adresse(db.get(), QStringLiteral("FaxAdresse"));
                RecordRules rules(adresse, *db);
                rules.setNumberRule(QStringLiteral("> 0"), kMinimum);
                rules.setUserCode(QStringLiteral("T%1").arg(t));
                adresse.open();
                for (int i = 0; i < kInserts; ++i) {
                    rules.insertNew();
                    // The name is unique for each thread and insert. As count(DISTINCT) passes
                    // over NULL, 400 distinct names below show that the second post of each record
                    // arrived as well.
                    adresse.field(QStringLiteral("Name"))
                        .setAsString(QStringLiteral("Platz %1 Nr %2").arg(t).arg(i));
                    rules.postIfPending();
                }
                adresse.close();
            } catch (const platform::Error &e) {
                failures[size_t(t)] = e.message();
            } catch (const std::exception &e) {
                failures[size_t(t)] = QString::fromUtf8(e.what());
            }
        }));
    }
    for (auto &thread : threads)
        thread->start();
    // The threads hold references to local variables, so all of them must have finished before the
    // results are read or the test returns.
    for (auto &thread : threads)
        thread->wait();
    for (int t = 0; t < kConnections; ++t)
        QVERIFY2(failures[size_t(t)].isEmpty(), qPrintable(failures[size_t(t)]));

    // 8 * 50 gives 400 rows. With no duplicates, a lowest number of 1000 and a highest of 1399,
    // the numbers have no gaps either.
    QSqlQuery q = o.db->run(QStringLiteral(
        "SELECT count(*), count(DISTINCT KDNr), count(DISTINCT Name), min(KDNr), max(KDNr) "
        "FROM FaxAdresse"));
    QVERIFY(q.next());
    const int total = kConnections * kInserts;
    QCOMPARE(q.value(0).toInt(), total);
    QCOMPARE(q.value(1).toInt(), total); // no number twice
    QCOMPARE(q.value(2).toInt(), total); // every insert stored with its name
    QCOMPARE(q.value(3).toInt(), kMinimum);
    QCOMPARE(q.value(4).toInt(), kMinimum + total - 1);
}

// The object has no parent, so the caller has to delete it.
QObject *newRecordRulesTest()
{
    return new RecordRulesTest;
}

#include "tst_recordrules.moc"
