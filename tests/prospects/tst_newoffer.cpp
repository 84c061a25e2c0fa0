/*
 * Tests the action that makes a new offer: it takes a fax number or mail address from a dialog,
 * looks for a customer who already has it, asks if there is one, and then creates a record or
 * shows the customer found. Each case sets up its own database with the table, rules, query and
 * action wired together. Rows are stored by plain SQL, the table is opened, message answers are
 * queued, and then the dialog is driven by a timer or the check is called directly. Afterwards the
 * table's state, the stored rows and the emptied query are compared.
 */
#include "app/rights.h"
#include "data/schema.h"
#include "data/setup.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "prospects/fneuinteressent.h"
#include "prospects/newoffer.h"
#include "prospects/recordrules.h"
#include "testsupport/messageanswers.h"
#include "testsupport/testdatabases.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

using platform::MsgButton;
using platform::db::Database;
using platform::db::Query;
using platform::db::Table;
using prospects::NewOffer;
using prospects::TFneuInteressent;

namespace {

// An offer database with the prospect table, its record rules and the new-offer action on it.
// New records are numbered from 9001 (the rows stored here stay below): stored at once, then
// back in edit.
struct Office
{
    // The order follows the dependencies: the schema must exist before the table is opened, and
    // the action takes references to the rules, table, database and query. The members are
    // declared in the same order, so they are destroyed in reverse, with the action first and the
    // database last.
    explicit Office(TestDatabases &databases)
    {
        db = databases.open(data::angebotAlias(), databases.freshName(QStringLiteral("angebot")));
        // Kept for the case: on a server each new connection costs a process and its round trips.
        db->setKeepConnection(true);
        data::createOfficeDatabase(*db, data::OfficeDatabase::Angebot, false);
        adresse = std::make_unique<Table>(db.get(), QStringLiteral("FaxAdresse"));
        rules = std::make_unique<prospects::RecordRules>(*adresse, *db);
        rules->setNumberRule(QStringLiteral("> 0"), 9001);
        insquery = std::make_unique<Query>();
        insquery->setDatabase(db.get());
        action = std::make_unique<NewOffer>(*rules, *adresse, *db, *insquery);
        // Stands in for the window: the count shows whether a record was created, and that the
        // signal came exactly once.
        QObject::connect(action.get(), &NewOffer::created, [this] { ++focusName; });
    }

    // A row written by another program, before the table is opened or refreshed.
    void store(int kdnr, const QString &name, const QVariant &telefax, const QVariant &email = {})
    {
        // An unset QVariant becomes a NULL that still has the string type, while a valid empty
        // string is stored as ''. The check treats the two differently, so cases must choose
        // between them on purpose.
        const QVariant nullText{QMetaType(QMetaType::QString)};
        db->run(QStringLiteral("INSERT INTO FaxAdresse (KDNr, Name, Telefax, email, Versandart) "
                               "VALUES (?, ?, ?, ?, 0)"),
                {kdnr, name, telefax.isValid() ? telefax : nullText,
                 email.isValid() ? email : nullText});
    }

    void open()
    {
        // Leaves the last row current, which gives the cases a known starting record to compare
        // with after the action.
        adresse->open();
        adresse->last();
    }

    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        // Counts what the database holds. Values typed into the table but not yet posted do not
        // appear here, which the cases use to tell stored from pending.
        QSqlQuery q = db->run(QStringLiteral("SELECT count(*) FROM FaxAdresse WHERE ") + where);
        q.next();
        return q.value(0).toInt();
    }

    qint64 currentKdnr() { return adresse->field(QStringLiteral("KDNr")).asInteger(); }

    // Presses "&Anlegen" and, in the dialog, chooses the kind, types the text and presses Enter.
    void anlegen(const QString &typed, int kind = TFneuInteressent::KindFax,
                 Qt::Key key = Qt::Key_Return)
    {
        // Queued before the action starts, because SpeedButton10Click() comes back only after the
        // dialog has closed. The values are copied into the lambda, and the action as context
        // cancels the shot if it is destroyed first.
        QTimer::singleShot(0, action.get(), [this, typed, kind, key] {
            TFneuInteressent *dialog = action->dialog();
            if (!dialog || !dialog->isVisible())
                return;
            QTest::mouseClick(
                dialog->findChild<QRadioButton *>(QStringLiteral("VersandItem%1").arg(kind)),
                Qt::LeftButton);
            dialog->Fax->selectAll();
            QTest::keyClicks(dialog->Fax, typed);
            QTest::keyClick(dialog->Fax, key);
            // If the key did not close the dialog, it is rejected here; otherwise its event loop
            // would keep the case waiting for ever.
            if (dialog->isVisible())
                dialog->reject();
        });
        action->SpeedButton10Click();
    }

    void verifyQueryEmptied() const
    {
        // A used query must be left closed and without its text, whichever way the check ended. A
        // failure here leaves this helper only, not the calling case.
        QVERIFY(!insquery->isOpen());
        QCOMPARE(insquery->sql(), QString());
    }

    std::unique_ptr<Database> db;
    std::unique_ptr<Table> adresse;
    std::unique_ptr<prospects::RecordRules> rules;
    std::unique_ptr<Query> insquery;
    std::unique_ptr<NewOffer> action;
    int focusName = 0; // the window's name field would have taken the focus
};

// Captures the entry as typed, the customer number and the name: Faxnummer "0711-123456" (KD-Nr:
// 300, Gerber) gives 0711-123456, 300 and Gerber. The number may be empty, and mail addresses are
// asked about in the same words.
const QRegularExpression kQuestion(
    QStringLiteral("^Faxnummer \"(.*)\" \\(KD-Nr: (\\d*), (.*)\\) ist schon vorhanden! Trotzdem "
                   "anlegen\\? \\(Abbrechen zeigt Kundendaten an\\)$"));

} // namespace

class NewOfferTest : public QObject
{
    Q_OBJECT

public:
    explicit NewOfferTest(TestDatabases *databases) : m_databases(databases) {}

private:
    // Borrowed, not owned: the caller must keep it alive as long as the test runs.
    TestDatabases *m_databases;

private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(m_databases->engine())); }

    // The plain path without a question. The highest stored number is 100, yet the new record gets
    // 9001, because the rule set by Office starts there.
    void unknownNumberCreatesAtOnce()
    {
        Office office(*m_databases);
        office.store(100, QStringLiteral("Anders"), QStringLiteral("0711222"));
        office.open();
        testsupport::MessageAnswers answers;
        office.anlegen(QStringLiteral("0711999"));
        QCOMPARE(answers.shown().size(), 0);
        QCOMPARE(office.adresse->state(), Table::State::Edit);
        QCOMPARE(office.currentKdnr(), 9001);
        QCOMPARE(office.adresse->field(QStringLiteral("Telefax")).asString(),
                 QStringLiteral("0711999"));
        QCOMPARE(office.adresse->field(QStringLiteral("Versandart")).asInteger(), 1);
        QVERIFY(office.adresse->field(QStringLiteral("email")).isNull());
        QCOMPARE(office.focusName, 1);
        office.verifyQueryEmptied();
        // The number and marker wait in the edit for the user's save.
        QCOMPARE(office.count(QStringLiteral("KDNr = 9001 AND Telefax IS NULL")), 1);
        office.adresse->field(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
        // Only this post writes the fax number to the row that was stored when the record was
        // created.
        office.adresse->post();
        QCOMPARE(office.count(QStringLiteral("KDNr = 9001 AND Telefax = '0711999'")), 1);
        // The next opening starts with an empty field.
        QTimer::singleShot(0, office.action.get(), [&] {
            QCOMPARE(office.action->dialog()->Fax->text(), QString());
            office.action->dialog()->reject();
        });
        office.action->SpeedButton10Click();
        // The row stored at the start and the one created above; the second opening was rejected
        // and added nothing.
        QCOMPARE(office.count(), 2);
    }

    void numberStoredTwice_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Ja") << int(MsgButton::Yes);
        QTest::newRow("Nein") << int(MsgButton::No);
        QTest::newRow("Abbrechen") << int(MsgButton::Cancel);
    }

    // Two customers share the number, and either may be the one named in the question. The case
    // therefore reads the customer from the message and measures the rest against it.
    void numberStoredTwice()
    {
        QFETCH(int, answer);
        Office office(*m_databases);
        office.store(500, QStringLiteral("Alt"), QStringLiteral("0711123"));
        office.store(600, QStringLiteral("Beta"), QStringLiteral("0711123"));
        office.store(700, QStringLiteral("Zeta"), QStringLiteral("0899"));
        office.open();
        // Sorted by name the rows are Alt, Beta, Zeta, so last() stands on 700, which does not
        // have the number. Any move to the customer found is then visible.
        office.adresse->setIndexFieldNames(QStringLiteral("Name"));
        office.adresse->last();
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton(answer));
        office.anlegen(QStringLiteral("0711123"));

        QCOMPARE(answers.shown().size(), 1);
        const platform::ShownMessage &shown = answers.shown().first();
        QCOMPARE(shown.icon, platform::ShownMessage::Icon::Question);
        QCOMPARE(shown.buttons, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
        const QRegularExpressionMatch match = kQuestion.match(shown.text);
        QVERIFY2(match.hasMatch(), qPrintable(shown.text));
        QCOMPARE(match.captured(1), QStringLiteral("0711123"));
        const int shownKdnr = match.captured(2).toInt();
        QVERIFY(shownKdnr == 500 || shownKdnr == 600);
        QCOMPARE(match.captured(3),
                 shownKdnr == 500 ? QStringLiteral("Alt") : QStringLiteral("Beta"));
        office.verifyQueryEmptied();

        switch (MsgButton(answer)) {
        // Yes creates the record in spite of the duplicate: three rows become four, and the entry
        // in the dialog is emptied for the next time.
        case MsgButton::Yes:
            QCOMPARE(office.count(), 4);
            QCOMPARE(office.adresse->state(), Table::State::Edit);
            QCOMPARE(office.adresse->field(QStringLiteral("Telefax")).asString(),
                     QStringLiteral("0711123"));
            QCOMPARE(office.action->dialog()->Fax->text(), QString());
            QCOMPARE(office.focusName, 1);
            break;
        // No leaves everything as it was: still on 700, no new row, and the entry stays in the
        // dialog so it can be corrected.
        case MsgButton::No:
            QCOMPARE(office.count(), 3);
            QCOMPARE(office.currentKdnr(), 700);
            QCOMPARE(office.action->dialog()->Fax->text(), QStringLiteral("0711123"));
            QCOMPARE(office.focusName, 0);
            break;
        // Cancel moves to the customer named in the question without opening an edit. The sort
        // order by name must survive the move, whatever way the record was looked up.
        default:
            QCOMPARE(office.count(), 3);
            QCOMPARE(office.currentKdnr(), shownKdnr);
            QCOMPARE(office.adresse->state(), Table::State::Browse);
            QCOMPARE(office.adresse->indexFieldNames(), QStringLiteral("Name"));
            QCOMPARE(office.action->dialog()->Fax->text(), QStringLiteral("0711123"));
            QCOMPARE(office.focusName, 0);
            break;
        }
    }

    void storedNumberFoundByItsDigits_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        // In these rows both sides come down to 0711123456 once blanks, brackets, slashes and
        // hyphens are dropped, whether they stand in the stored or the typed number.
        QTest::newRow("blank") << QStringLiteral("0711 123456") << QStringLiteral("0711123456");
        QTest::newRow("every separator")
            << QStringLiteral("(0711) 12/34-56") << QStringLiteral("0711123456");
        QTest::newRow("hyphen typed")
            << QStringLiteral("0711 123456") << QStringLiteral("0711-123456");
        QTest::newRow("stored plain")
            << QStringLiteral("0711123456") << QStringLiteral("0711-12-34-56");
    }

    void storedNumberFoundByItsDigits()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        Office office(*m_databases);
        office.store(300, QStringLiteral("Gerber"), stored);
        // A near miss: 07111234567 begins with the ten digits looked for but has one more, so a
        // comparison by beginning would wrongly match it.
        office.store(301, QStringLiteral("Anders"), QStringLiteral("07111234567"));
        office.open();
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::No);
        office.anlegen(typed);
        QCOMPARE(answers.texts().size(), 1);
        const QRegularExpressionMatch match = kQuestion.match(answers.texts().first());
        // The question repeats the entry as typed, hyphens included, and not the stored spelling
        // or the bare digits.
        QCOMPARE(match.captured(1), typed);
        QCOMPARE(match.captured(2), QStringLiteral("300"));
        QCOMPARE(office.count(), 2);
    }

    void textAsTypedComesFirst_data()
    {
        QTest::addColumn<bool>("exactFirst");
        QTest::newRow("stored first") << true;
        QTest::newRow("stored last") << false;
    }

    void textAsTypedComesFirst()
    {
        // Both rows match by their digits, but the one spelled exactly as typed must be named. It
        // has the higher number and is stored first or last, so neither number nor storage order
        // can decide the result by chance.
        QFETCH(bool, exactFirst);
        Office office(*m_databases);
        if (exactFirst)
            office.store(2, QStringLiteral("Genau"), QStringLiteral("0711123456"));
        office.store(1, QStringLiteral("Leerzeichen"), QStringLiteral("0711 123456"));
        if (!exactFirst)
            office.store(2, QStringLiteral("Genau"), QStringLiteral("0711123456"));
        office.open();
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::No);
        // Called without the dialog; the 0 stands for a fax number. The result is false because
        // the answer No creates nothing.
        QVERIFY(!office.action->checkAndCreate(QStringLiteral("0711123456"), 0));
        QCOMPARE(kQuestion.match(answers.texts().value(0)).captured(3), QStringLiteral("Genau"));
    }

    void mailKind_data()
    {
        QTest::addColumn<QString>("telefax");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("asked");
        // An address is looked up among the stored addresses, without regard to case.
        QTest::newRow("stored as an address")
            << QString() << QStringLiteral("info@firma.de") << true;
        QTest::newRow("stored in capitals") << QString() << QStringLiteral("Info@Firma.DE") << true;
        QTest::newRow("another address") << QString() << QStringLiteral("info@firma.com") << false;
        // The address stands in the fax column here, which the mail check does not look at, so no
        // question comes.
        QTest::newRow("stored as a fax number only")
            << QStringLiteral("info@firma.de") << QString() << false;
        QTest::newRow("only alike without hyphens")
            << QString() << QStringLiteral("in-fo@firma.de") << false;
    }

    void mailKind()
    {
        QFETCH(QString, telefax);
        QFETCH(QString, email);
        QFETCH(bool, asked);
        Office office(*m_databases);
        // An empty data column becomes an unset value and so NULL, not an empty text, which would
        // be a different case for the check.
        office.store(40, QStringLiteral("Firma"), telefax.isEmpty() ? QVariant() : telefax,
                     email.isEmpty() ? QVariant() : email);
        office.open();
        testsupport::MessageAnswers answers;
        if (asked)
            answers.setNextAnswer(MsgButton::Yes);
        office.anlegen(QStringLiteral("info@firma.de"), TFneuInteressent::KindMail);
        QCOMPARE(answers.shown().size(), asked ? 1 : 0);
        if (asked) {
            // The question as for a fax number, with the customer found.
            const QRegularExpressionMatch question = kQuestion.match(answers.texts().value(0));
            QVERIFY2(question.hasMatch(), qPrintable(answers.texts().value(0)));
            QCOMPARE(question.captured(1), QStringLiteral("info@firma.de"));
            QCOMPARE(question.captured(2), QStringLiteral("40"));
        }
        // Reached in both ways, after Yes to the question and without a question, so a created
        // record must look the same in either case.
        QCOMPARE(office.adresse->state(), Table::State::Edit);
        QCOMPARE(office.adresse->field(QStringLiteral("email")).asString(),
                 QStringLiteral("info@firma.de"));
        QVERIFY(office.adresse->field(QStringLiteral("Telefax")).isNull());
        // The choice in the dialog counts from 0 and the stored value from 1: mail is choice 1 and
        // is stored as 2, a fax number is choice 0 and is stored as 1.
        QCOMPARE(office.adresse->field(QStringLiteral("Versandart")).asInteger(), 2);
        office.verifyQueryEmptied();
    }

    void emptyEntry()
    {
        Office office(*m_databases);
        office.store(1, QStringLiteral("Ohne"), QVariant());
        // Nothing is left of it without separators, but it is not what was entered.
        office.store(2, QStringLiteral("Strich"), QStringLiteral("-"));
        office.open();
        testsupport::MessageAnswers answers;
        // Neither the NULL of row 1 nor the "-" of row 2 may count as equal to an empty entry, so
        // the record is created without a question and its Telefax stays NULL.
        office.anlegen(QString());
        QCOMPARE(answers.shown().size(), 0);
        QCOMPARE(office.adresse->state(), Table::State::Edit);
        QVERIFY(office.adresse->field(QStringLiteral("Telefax")).isNull());
        QCOMPARE(office.adresse->field(QStringLiteral("Versandart")).asInteger(), 1);
        // Ends the edit only. The record itself was stored on creation, so its row remains in the
        // table.
        office.adresse->cancel();

        // An empty text is equal to an empty entry, so this row, unlike the other two, is found.
        office.store(3, QStringLiteral("Leer"), QStringLiteral(""));
        QCOMPARE(office.count(QStringLiteral("Telefax = ''")), 1);
        // Row 3 was written by SQL past the open table, which has to read its rows again to know
        // it.
        office.adresse->refresh();
        answers.setNextAnswer(MsgButton::No);
        QVERIFY(!office.action->checkAndCreate(QString(), 0));
        QCOMPARE(kQuestion.match(answers.texts().value(0)).captured(2), QStringLiteral("3"));
    }

    void refusedRightOrPostShowsNoDialog()
    {
        Office office(*m_databases);
        office.store(1, QString(), QStringLiteral("0711"));
        office.open();
        // The main window's rights check is asked.
        QList<int> asked;
        // Refuses every right and notes which one was asked for; the list shows that exactly one
        // check was made, for right 35.
        app::setRightsOverride([&](int right) {
            asked.append(right);
            return false;
        });
        office.action->SpeedButton10Click();
        // Taken out before the comparisons: a failed QCOMPARE returns at once and would leave the
        // refusal in force for later cases.
        app::setRightsOverride({});
        QCOMPARE(asked, QList<int>{35});
        // The dialog is made only when it is needed, so a null pointer proves that the action
        // stopped before that point.
        QVERIFY(!office.action->dialog());

        // A pending record without a name: the name rule's message, and no dialog.
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::Ok);
        // Row 1 has no name, so posting it fails. The action posts a pending record first and must
        // let the Abort through, leaving the edit open for the user.
        office.adresse->edit();
        QVERIFY_THROWS_EXCEPTION(platform::Abort, office.action->SpeedButton10Click());
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Sie haben keinen Namen eingegeben!")});
        QVERIFY(!office.action->dialog());
        QCOMPARE(office.adresse->state(), Table::State::Edit);
        QCOMPARE(office.count(), 1);
    }

    void withTheRecordRules()
    {
        Office office(*m_databases);
        office.store(41, QStringLiteral("Alt"), QStringLiteral("0711"));
        // Replaces the start at 9001: with numbers from 0 and 41 as the highest stored, the next
        // record gets 42.
        office.rules->setNumberRule(QStringLiteral(">= 0"), 0);
        office.rules->setUserCode(QStringLiteral("ABC"));
        office.rules->setFirstType(QStringLiteral("ANZ"));
        office.open();
        testsupport::MessageAnswers answers;
        // Skips the dialog, so action->dialog() is still null and can serve below as proof that
        // none was opened.
        QVERIFY(office.action->checkAndCreate(QStringLiteral("0899"), 0));
        QCOMPARE(office.adresse->state(), Table::State::Edit);
        QCOMPARE(office.currentKdnr(), 42);
        QCOMPARE(office.adresse->field(QStringLiteral("Telefax")).asString(),
                 QStringLiteral("0899"));
        QCOMPARE(office.adresse->field(QStringLiteral("Versandart")).asInteger(), 1);
        QCOMPARE(office.adresse->field(QStringLiteral("Typ")).asString(), QStringLiteral("ANZ"));
        // The user code is already in the stored row, with the number, before the user saves
        // anything.
        QCOMPARE(office.count(QStringLiteral("KDNr = 42 AND Bearbeiter = 'ABC'")), 1);

        // The new record has no name yet: the next "&Anlegen" stops at the name rule.
        answers.setNextAnswer(MsgButton::Ok);
        // Bound to the action: when no dialog opens, the shot dies with the office.
        QTimer::singleShot(0, office.action.get(), [&] {
            if (office.action->dialog())
                office.action->dialog()->reject();
        });
        QVERIFY_THROWS_EXCEPTION(platform::Abort, office.action->SpeedButton10Click());
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Sie haben keinen Namen eingegeben!")});
        QVERIFY(!office.action->dialog());
        QCOMPARE(office.adresse->state(), Table::State::Edit);
    }

    void pendingRecordPostedFirst()
    {
        Office office(*m_databases);
        office.store(7, QStringLiteral("Alt"), QStringLiteral("0711"));
        office.open();
        office.adresse->edit();
        office.adresse->field(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
        // Escape gives up the new offer, but by then the changed name has been posted, since the
        // action stores a pending record before it shows the dialog.
        office.anlegen(QStringLiteral("0899"), TFneuInteressent::KindFax, Qt::Key_Escape);
        QCOMPARE(office.count(QStringLiteral("Name = 'Neu'")), 1);
        QCOMPARE(office.adresse->state(), Table::State::Browse);
    }

    void cancelledDialogDoesNothing()
    {
        Office office(*m_databases);
        office.open();
        // The entry and the choice of mail outlast the cancelled dialog, while no row is made, no
        // signal is sent and the query is never given a text.
        office.anlegen(QStringLiteral("0711"), TFneuInteressent::KindMail, Qt::Key_Escape);
        QCOMPARE(office.count(), 0);
        QCOMPARE(office.focusName, 0);
        QCOMPARE(office.action->dialog()->Fax->text(), QStringLiteral("0711"));
        QCOMPARE(office.action->dialog()->versandIndex(), 1);
        QCOMPARE(office.insquery->sql(), QString());
        QVERIFY(!office.action->dialog()->isVisible());
    }

    void failedCheckEmptiesTheQuery()
    {
        Office office(*m_databases);
        // Without its table the check's query must fail. The error has to reach the caller, and
        // the query still has to be emptied on the way out.
        office.db->run(QStringLiteral("DROP TABLE FaxAdresse"));
        QVERIFY_THROWS_EXCEPTION(platform::db::DatabaseError,
                                 office.action->checkAndCreate(QStringLiteral("0711"), 0));
        office.verifyQueryEmptied();
        QCOMPARE(office.focusName, 0);
    }

    void checkWithoutTheIndex()
    {
        Office office(*m_databases);
        office.store(5, QStringLiteral("Gerber"), QStringLiteral("0711 55"));
        // Something else holds the index's name, so the index cannot be made.
        office.db->run(QStringLiteral("DROP INDEX ") + data::schema::faxDigitsIndexName());
        office.db->run(
            QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(data::schema::faxDigitsIndexName()));
        office.open();
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        // The index only makes the check faster. Without it "0711 55" must still be found by its
        // digits 071155.
        QVERIFY(office.action->checkAndCreate(QStringLiteral("071155"), 0));
        QCOMPARE(kQuestion.match(answers.texts().value(0)).captured(2), QStringLiteral("5"));
        QVERIFY(!data::schema::hasFaxDigitsIndex(*office.db));
        // The failed attempt must not leave a transaction open: PostgreSQL refuses further
        // statements in a failed one until it is rolled back, and the post below would fail.
        QVERIFY(!office.db->inTransaction());
        office.adresse->field(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
        office.adresse->post();
        QCOMPARE(office.count(QStringLiteral("Telefax = '071155'")), 1);
    }

    void indexServesTheCheck_data()
    {
        QTest::addColumn<int>("kind"); // 0 fax number, 1 as typed only, 2 address
        QTest::newRow("fax number") << 0;
        QTest::newRow("as typed only") << 1;
        QTest::newRow("address") << 2;
    }

    void indexServesTheCheck()
    {
        QFETCH(int, kind);
        Office office(*m_databases);
        const bool mail = kind == 2;
        const QString index =
            mail ? data::schema::mailIndexName() : data::schema::faxDigitsIndexName();
        const auto has = [&] {
            return mail ? data::schema::hasMailIndex(*office.db)
                        : data::schema::hasFaxDigitsIndex(*office.db);
        };
        // A newly created database has the index from the start, so the one found after the drop
        // below can only come from the check.
        QVERIFY(has());
        // A database made before the index gets it with its first check.
        office.db->run(QStringLiteral("DROP INDEX ") + index);
        QVERIFY(!has());
        office.open();
        // A fax number is checked for all three kinds, the address row included, so one check
        // brings back the mail index as well.
        QVERIFY(office.action->checkAndCreate(QStringLiteral("0711"), 0));
        QVERIFY(has());

        QString sql =
            mail ? prospects::duplicateMailCheckSql() : prospects::duplicateCheckSql(kind == 0);
        // The statement is explained as plain text with no values bound, so the placeholders are
        // replaced by literals. A placeholder that a variant does not contain is simply not found.
        sql.replace(QStringLiteral(":digits"), QStringLiteral("'0711'"))
            .replace(QStringLiteral(":fax"), QStringLiteral("'0711'"))
            .replace(QStringLiteral(":mail"), QStringLiteral("'Info@Firma.de'"));
        QString plan;
        if (office.db->backend() == platform::db::Backend::Postgres) {
            // The planner would scan a table this small; the plan shows whether it could use
            // the index at all.
            office.db->run(QStringLiteral("SET enable_seqscan = off"));
            QSqlQuery q = office.db->run(QStringLiteral("EXPLAIN ") + sql);
            while (q.next())
                plan += q.value(0).toString() + u'\n';
        } else {
            // SQLite gives the readable step in the fourth column, whereas PostgreSQL gives one
            // line of the plan per row in the first.
            QSqlQuery q = office.db->run(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            while (q.next())
                plan += q.value(3).toString() + u'\n';
        }
        // Both engines name the index they use in the plan, so looking for its name is enough for
        // either.
        QVERIFY2(plan.contains(index), qPrintable(plan));
    }
};

QObject *newNewOfferTest(TestDatabases *databases)
{
    // Has no parent, so the caller owns the test object.
    return new NewOfferTest(databases);
}

#include "tst_newoffer.moc"
