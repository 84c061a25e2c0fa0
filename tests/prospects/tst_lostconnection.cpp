/*
 * Checks that a prospect window gets over a PostgreSQL server that goes down and comes back: one
 * message for the drop, and the next try works. The cases share one private server, whose address
 * the fixture's offices take from a shared setting. A case builds an office and a window, pauses
 * the server, acts, looks at the message and the pending state, then resumes the server and acts
 * again. Rows are counted over a separate connection, past the window's own view. The server must
 * run again before an office is torn down.
 */
#include "data/faxdata.h"
#include "fixture.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbnavigator.h"
#include "prospects/finteressent.h"
#include "prospects/fneuinteressent.h"
#include "prospects/newoffer.h"
#include "prospects/recordrules.h"
#include "testsupport/messageanswers.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using fixtures::prospect;
using fixtures::ProspectOffice;
using platform::MsgButton;
using prospects::TFInteressent;
using prospects::TFneuInteressent;

namespace {

// A PostgreSQL cluster of the test's own in its temp folder, which the test stops and starts as
// a server restart does. Never the shared test server: others' connections would go with it.
class OwnServer
{
public:
    // A constructor cannot return a failure, so each early return leaves its reason in m_problem,
    // and the caller must ask problem() before it uses uri().
    OwnServer()
    {
        const QString bin =
            qEnvironmentVariable("PGBIN", QStringLiteral("/usr/lib/postgresql/15/bin"));
        if (!QFileInfo::exists(bin + QStringLiteral("/pg_ctl"))) {
            m_problem = QStringLiteral("PostgreSQL's programs are missing (%1/pg_ctl)").arg(bin);
            return;
        }
        if (!m_temp.isValid()) {
            m_problem = QStringLiteral("no temp folder");
            return;
        }
        // The server runs as its own user when the tests run as root: it must reach the folder.
        QFile::setPermissions(m_temp.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ExeGroup |
                                                 QFile::ExeOther);
        // Set only once the folder is usable, and before the start: the destructor takes a filled
        // m_dir as the sign to run "stop", so a start that failed halfway is cleaned up too.
        m_dir = m_temp.filePath(QStringLiteral("pg"));
        QString out;
        if (!script(QStringLiteral("start"), &out)) {
            m_problem = QStringLiteral("the server does not start: ") + out;
            return;
        }
        // On success the script's standard output is the connection address; its line end must go
        // before the address is used.
        m_uri = out.trimmed();
    }
    ~OwnServer()
    {
        // Runs before the members are destroyed, so the server has been told to stop by the time
        // m_temp deletes the folder with its data.
        if (!m_dir.isEmpty())
            script(QStringLiteral("stop"));
    }

    QString problem() const { return m_problem; }
    QString uri() const { return m_uri; }
    bool pause() { return script(QStringLiteral("pause")); }
    bool resume() { return script(QStringLiteral("resume")); }

private:
    bool script(const QString &command, QString *out = nullptr)
    {
        QProcess p;
        // Earlier cases may leave the program in a folder that is gone.
        p.setWorkingDirectory(QStringLiteral("/"));
        p.start(QStringLiteral(ZZ_PG_TEST_SERVER), {command, m_dir});
        // The exit status and code count only once the process has finished, hence the order.
        // After 60 seconds without an end the call counts as failed.
        const bool ok =
            p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        // The caller gets the output on success and the error text on failure, so one string
        // serves as the address or as the reason.
        if (out)
            *out = QString::fromUtf8(ok ? p.readAllStandardOutput() : p.readAllStandardError());
        return ok;
    }

    QTemporaryDir m_temp;
    QString m_dir, m_uri, m_problem;
};

// Rows of the prospect table that match where, read on a connection of its own.
int stored(const ProspectOffice &office, const QString &where, const QVariantList &values = {})
{
    // Sees only what has really reached the server, not values still waiting in the window's edit.
    // The server must be running when this is called.
    platform::db::Database db(QStringLiteral("Check"));
    db.setDatabaseName(office.angebotFile());
    QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM FaxAdresse WHERE ") + where, values);
    q.next();
    return q.value(0).toInt();
}

void retype(QLineEdit *edit, const QString &text)
{
    // Real key events instead of setText(): QLineEdit reports textEdited only for input by the
    // user, not for text set by the program.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString currentName(TFInteressent &w)
{
    return w.Adresse->field(QStringLiteral("Name")).asString();
}

// Presses "&Anlegen" and enters a fax number in its dialog.
void anlegen(TFInteressent &w, const QString &fax)
{
    // Queued before the click, because the click does not come back until the dialog is done; the
    // shot then runs inside the dialog's event loop. The fax number is copied, as the shot may run
    // after this function has returned.
    QTimer::singleShot(0, &w, [&w, fax] {
        TFneuInteressent *dialog = w.newOffer->dialog();
        if (!dialog || !dialog->isVisible())
            return;
        QTest::mouseClick(dialog->findChild<QRadioButton *>(
                              QStringLiteral("VersandItem%1").arg(TFneuInteressent::KindFax)),
                          Qt::LeftButton);
        dialog->Fax->selectAll();
        QTest::keyClicks(dialog->Fax, fax);
        QTest::keyClick(dialog->Fax, Qt::Key_Return);
    });
    QTest::mouseClick(w.ToolButton6, Qt::LeftButton);
}

// Answers every box with its first button and records them; a question runs onQuestion first.
struct Boxes
{
    QList<platform::ShownMessage> shown;
    std::function<void()> onQuestion;

    Boxes()
    {
        // The presenter keeps a pointer to this object, so the object must stay where it is until
        // the destructor takes the presenter out again.
        platform::setMessagePresenter([this](const platform::ShownMessage &m) {
            shown.append(m);
            if (m.icon == platform::ShownMessage::Icon::Question && onQuestion) {
                // The hook is emptied before it runs, so it runs for one question only. A later
                // question finds no hook and is answered with Ok like any other box.
                std::exchange(onQuestion, {})();
                return MsgButton::Yes;
            }
            return MsgButton::Ok;
        });
    }
    ~Boxes() { platform::setMessagePresenter({}); }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : shown)
            out.append(m.text);
        return out;
    }
};

// Starts the server again when a case ends early: the office's schemas go on it.
struct ResumeAtEnd
{
    OwnServer &server;
    // Declared after the office in each case, so it is destroyed first and the server is up when
    // the office goes. In a case that ran to its end this is a second resume of a running server.
    ~ResumeAtEnd() { server.resume(); }
};

} // namespace

// The prospect window on a PostgreSQL server that goes away and comes back.
class LostConnectionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnServer> m_server;

    // The one box a drop gives: the connection of the offer database is named as lost.
    static void verifyOneDropMessage(const QStringList &texts)
    {
        // A failed check leaves only this helper; the calling case goes on, though it is already
        // marked as failed. The size is checked first because first() needs a non-empty list.
        QVERIFY2(texts.size() == 1, qPrintable(texts.join(u'|')));
        const QString &text = texts.first();
        QVERIFY2(text.contains(QStringLiteral("(Alias %1)").arg(data::angebotAlias())),
                 qPrintable(text));
        // Found lost by the action, or by a step before it that said nothing.
        QVERIFY2((text.startsWith(QStringLiteral("Die Verbindung zur Datenbank „")) &&
                  text.contains(QStringLiteral("ist unterbrochen"))) ||
                     (text.startsWith(QStringLiteral("Die Datenbank „")) &&
                      text.contains(QStringLiteral("kann nicht geöffnet werden"))),
                 qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<OwnServer>();
        // A skip here, in initTestCase, skips all the cases, so a machine without PostgreSQL's
        // programs does not report failures.
        if (!m_server->problem().isEmpty())
            QSKIP(qPrintable(QStringLiteral("Lost connection not tested: ") + m_server->problem()));
        fixtures::postgresServer() = m_server->uri();
    }
    void cleanupTestCase()
    {
        // The order matters: pooled databases are let go while their server still runs, then the
        // address is cleared so that later tests do not use a stopped server, and only then does
        // the server go.
        ProspectOffice::dropPooled();
        fixtures::postgresServer().clear();
        m_server.reset();
    }

    void saveKeepsTheTypedRecordUntilTheServerIsBack()
    {
        ProspectOffice office(
            {prospect(10001, QStringLiteral("Adam")), prospect(10002, QStringLiteral("Schulz"))});
        ResumeAtEnd resumeAtEnd{*m_server};
        auto w = office.window();
        testsupport::MessageAnswers answers;
        answers.answerAllWith(MsgButton::Ok);
        // The window stands on the last record, so Schulz (10002) is renamed, as the count by KDNr
        // at the end confirms.
        retype(w->EdName, QStringLiteral("Neumann"));
        QVERIFY(w->Adresse->isPending());
        QVERIFY(w->save->isEnabled());

        QVERIFY(m_server->pause());
        // The failed save must lose nothing: the record stays pending with the typed name and the
        // button stays enabled, so the same click can be repeated below.
        QTest::mouseClick(w->save, Qt::LeftButton);
        QCoreApplication::processEvents();
        verifyOneDropMessage(answers.texts());
        QVERIFY(w->Adresse->isPending());
        QCOMPARE(w->EdName->text(), QStringLiteral("Neumann"));
        QCOMPARE(currentName(*w), QStringLiteral("Neumann"));
        QVERIFY(w->save->isEnabled());

        QVERIFY(m_server->resume());
        answers.clear();
        QTest::mouseClick(w->save, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY2(answers.texts().isEmpty(), qPrintable(answers.texts().join(u'|')));
        QVERIFY(!w->Adresse->isPending());
        QCOMPARE(currentName(*w), QStringLiteral("Neumann"));
        // Three counts tell an update from an insert: one row is called Neumann, it is number
        // 10002, and there are still two rows in all.
        QCOMPARE(stored(office, QStringLiteral("Name = ?"), {QStringLiteral("Neumann")}), 1);
        QCOMPARE(stored(office, QStringLiteral("KDNr = 10002 AND Name = 'Neumann'")), 1);
        QCOMPARE(stored(office, QStringLiteral("1 = 1")), 2);
    }

    void newOfferDroppedUnderTheLock()
    {
        fixtures::Row taken = prospect(10001, QStringLiteral("Adam"));
        taken.insert(QStringLiteral("Telefax"), QStringLiteral("0301234"));
        ProspectOffice office({taken, prospect(10002, QStringLiteral("Schulz"))});
        ResumeAtEnd resumeAtEnd{*m_server};
        auto w = office.window();
        w->rules->setNumberRule(QStringLiteral("> 0"), 10000);
        Boxes boxes;
        // The server goes while the duplicate question is open: the number is taken after it.
        boxes.onQuestion = [this] { QVERIFY(m_server->pause()); };
        anlegen(*w, QStringLiteral("0301234"));
        QCoreApplication::processEvents();
        // The duplicate question comes first and the drop message second; mid(1) cuts off the
        // question so that the helper sees the one drop message.
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown.first().icon, platform::ShownMessage::Icon::Question);
        verifyOneDropMessage(boxes.texts().mid(1));
        // Nothing new half-made stays in the window.
        QVERIFY(!w->Adresse->isPending());
        QVERIFY(!w->save->isEnabled());

        QVERIFY(m_server->resume());
        QCOMPARE(stored(office, QStringLiteral("1 = 1")), 2);
        boxes.shown.clear();
        anlegen(*w, QStringLiteral("0409876"));
        QCoreApplication::processEvents();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(w->Adresse->isPending());
        // Stored numbers are 10001 and 10002, so the next is 10003: the attempt that was cut off
        // has used up no number.
        QCOMPARE(w->Adresse->field(QStringLiteral("KDNr")).asInteger(), 10003);
        QCOMPARE(w->Adresse->field(QStringLiteral("Telefax")).asString(),
                 QStringLiteral("0409876"));
        retype(w->EdName, QStringLiteral("Neu"));
        QTest::mouseClick(w->save, Qt::LeftButton);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(stored(office, QStringLiteral("1 = 1")), 3);
        QCOMPARE(stored(office, QStringLiteral("KDNr = 10003 AND Name = 'Neu' AND "
                                               "Telefax = '0409876' AND Versandart = 1 AND "
                                               "Interessent AND angelegt IS NOT NULL")),
                 1);
    }

    // Here the server is gone before the button is pressed, so no question comes first and the
    // drop message is the only box.
    void newOfferWhileTheServerIsDown()
    {
        ProspectOffice office({prospect(10001, QStringLiteral("Adam"))});
        ResumeAtEnd resumeAtEnd{*m_server};
        auto w = office.window();
        w->rules->setNumberRule(QStringLiteral("> 0"), 10000);
        testsupport::MessageAnswers answers;
        answers.answerAllWith(MsgButton::Ok);
        QVERIFY(m_server->pause());
        anlegen(*w, QStringLiteral("0301234"));
        QCoreApplication::processEvents();
        verifyOneDropMessage(answers.texts());
        QVERIFY(!w->Adresse->isPending());

        QVERIFY(m_server->resume());
        answers.clear();
        anlegen(*w, QStringLiteral("0301234"));
        QCoreApplication::processEvents();
        QVERIFY2(answers.texts().isEmpty(), qPrintable(answers.texts().join(u'|')));
        QCOMPARE(w->Adresse->field(QStringLiteral("KDNr")).asInteger(), 10002);
        // The new row is stored with its number at once, while the fax number still waits in the
        // window's edit; hence Telefax is NULL in the database.
        QCOMPARE(stored(office, QStringLiteral("KDNr = 10002 AND Telefax IS NULL")), 1);
    }

    void movingAndSearching_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("previous") << 0;
        QTest::newRow("search") << 1;
        QTest::newRow("first") << 2;
    }
    void movingAndSearching()
    {
        QFETCH(int, action);
        ProspectOffice office({prospect(10001, QStringLiteral("Adam")),
                               prospect(10002, QStringLiteral("Meier")),
                               prospect(10003, QStringLiteral("Schulz"))});
        ResumeAtEnd resumeAtEnd{*m_server};
        auto w = office.window();
        testsupport::MessageAnswers answers;
        answers.answerAllWith(MsgButton::Ok);
        QCOMPARE(currentName(*w), QStringLiteral("Schulz"));
        // Run twice, once without and once with the server, so that both tries go through exactly
        // the same steps.
        const auto act = [&] {
            switch (action) {
            case 0:
                w->DBNavigator2->button(platform::dbwidgets::DBNavigator::Prior)->click();
                break;
            case 1:
                // As pasted: one change of the text.
                w->suchename->blockSignals(true);
                // On the second run the box may still hold "10002", and setting an equal text
                // gives no change signal. Clearing it first makes it a change again, and the
                // blocked signals keep the empty text from starting a search.
                w->suchename->clear();
                w->suchename->blockSignals(false);
                w->suchename->setText(QStringLiteral("10002"));
                break;
            default:
                w->DBNavigator2->button(platform::dbwidgets::DBNavigator::First)->click();
                break;
            }
            QCoreApplication::processEvents();
        };
        QVERIFY(m_server->pause());
        act();
        verifyOneDropMessage(answers.texts());
        QVERIFY(!w->Adresse->isPending());

        QVERIFY(m_server->resume());
        answers.clear();
        act();
        QVERIFY2(answers.texts().isEmpty(), qPrintable(answers.texts().join(u'|')));
        // Also shows that the failed try did not move: one step back from Schulz is Meier, whereas
        // a second step would have ended on Adam.
        QCOMPARE(currentName(*w), action == 2 ? QStringLiteral("Adam") : QStringLiteral("Meier"));
    }
};

QObject *newLostConnectionTest()
{
    return new LostConnectionTest;
}

#include "tst_lostconnection.moc"
