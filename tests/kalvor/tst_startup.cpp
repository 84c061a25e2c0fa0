#include "app/finfo.h"
#include "app/fmain.h"
#include "app/login.h"
#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/setup.h"
#include "kalvor/startup.h"
#include "platform/report/preview.h"
#include "pricelist/prevform.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

// An office with a staff member DEMO (password "geheim") and, when asked, both databases.
struct Office
{
    testsupport::TempOffice folder;

    explicit Office(bool withDatabases = true)
    {
        QDir().mkpath(folder.path(QStringLiteral("system")));
        app::StaffTable::create(
            folder.path(QStringLiteral("system/ma.dbf")),
            {{QStringLiteral("Demo"), QStringLiteral("Benutzer"), QStringLiteral("DEMO"),
              app::hashPassword(QStringLiteral("geheim"))}});
        if (withDatabases) {
            QDir().mkpath(folder.path(QStringLiteral("daten")));
            QString outText, errText;
            QTextStream out(&outText), err(&errText);
            if (data::runKalvorDb({QStringLiteral("create"),
                                   folder.path(QStringLiteral("daten/velmaro.db")),
                                   folder.path(QStringLiteral("daten/angebot.db"))},
                                  out, err) != 0)
                qWarning("%s", qPrintable(errText));
        }
    }
    void writeIni(const QByteArray &text) const
    {
        folder.write(QStringLiteral("kalvor.ini"), text);
    }
};

// Logs in as DEMO and counts how often the login dialog came.
struct Login
{
    int shown = 0;
    Login()
    {
        app::setPasswordDialogRunner([this](app::TPasswordDlg &dialog) {
            ++shown;
            dialog.benutzer->setText(QStringLiteral("DEMO"));
            dialog.Password->setText(QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
    }
    ~Login() { app::setPasswordDialogRunner({}); }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void startsUpToTheMessageLoop()
    {
        Office office;
        office.writeIni("[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\nmin=5\r\n");
        testsupport::MessageAnswers answers;
        Login login;
        KalvorRun run;
        QCOMPARE(startKalvor(run, {}), 0);
        QVERIFY(run.fmain);
        QCOMPARE(run.fmain->numberMinimum(), 5);
        QVERIFY(run.fmain->windowTitle().startsWith(QStringLiteral("Zazevor erfassen (")));
        // The data modules come before the main window and live with the run.
        QVERIFY(run.Data);
        QVERIFY(run.DataF);
        QCOMPARE(data::TData::instance(), run.Data.get());
        QCOMPARE(data::TDataF::instance(), run.DataF.get());
        QVERIFY(run.DataF->Anzpreise->isOpen());
        QCOMPARE(login.shown, 1);
        // The preview window is there at once, without a report.
        QVERIFY(run.PrevForm);
        QVERIFY(run.PrevForm->isVisible());
        QVERIFY(!run.PrevForm->preview()->pageStore());
        // The splash is gone before the loop runs; the main window shows only then.
        QVERIFY(!run.fmain->isVisible());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TFinfo *>(w));
        QCOMPARE(answers.shown().size(), 0);
    }

    void missingDatabasePathStopsBeforeTheLogin_data()
    {
        QTest::addColumn<bool>("writeIni");
        QTest::addColumn<QByteArray>("iniText");
        QTest::newRow("no kalvor.ini") << false << QByteArray();
        QTest::newRow("no Path") << true << QByteArray("[db]\r\nABPath=daten/angebot.db\r\n");
        QTest::newRow("Path = *") << true
                                  << QByteArray("[db]\r\nPath=*\r\nABPath=daten/angebot.db\r\n");
    }

    void missingDatabasePathStopsBeforeTheLogin()
    {
        QFETCH(bool, writeIni);
        QFETCH(QByteArray, iniText);
        Office office;
        if (writeIni)
            office.writeIni(iniText);
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(platform::MsgButton::Cancel);
        Login login;
        KalvorRun run;
        QVERIFY(startKalvor(run, {}) != 0);
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Der Pfad der Datenbank ist ungültig.")});
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Information"));
        QCOMPARE(answers.shown().first().buttons,
                 platform::MsgButtons(platform::MsgButton::Cancel));
        // Nothing after the stop has started.
        QCOMPARE(login.shown, 0);
        QVERIFY(!run.Data);
        QVERIFY(!run.DataF);
        QVERIFY(!run.fmain);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TFinfo *>(w));
    }

    void pathWithoutOfferPathStartsWithoutAMessage()
    {
        Office office;
        office.writeIni("[db]\r\nPath=daten/velmaro.db\r\n");
        testsupport::MessageAnswers answers;
        Login login;
        KalvorRun run;
        QCOMPARE(startKalvor(run, {}), 0);
        QCOMPARE(answers.shown().size(), 0);
        QVERIFY(run.fmain);
        QVERIFY(run.DataF->Faxdb->params().isEmpty());
        QVERIFY(run.DataF->Anzpreise->isOpen());
    }

    void unopenableDatabaseIsShownAndStartUpGoesOn()
    {
        Office office(false);
        office.writeIni("[db]\r\nPath=daten/fehlt.db\r\nABPath=daten/angebot.db\r\n");
        testsupport::MessageAnswers answers;
        answers.answerAllWith(platform::MsgButton::Ok);
        Login login;
        KalvorRun run;
        QCOMPARE(startKalvor(run, {}), 0);
        // Data fails to open VelmaroMDB, DataF's price table tries it again: two boxes.
        QCOMPARE(answers.shown().size(), 2);
        for (const platform::ShownMessage &m : answers.shown()) {
            QCOMPARE(m.caption, QStringLiteral("Zazevor"));
            QCOMPARE(m.icon, platform::ShownMessage::Icon::Error);
            QVERIFY2(m.text.contains(QStringLiteral("VelmaroMDB")), qPrintable(m.text));
            QVERIFY2(m.text.contains(QStringLiteral("daten/fehlt.db")), qPrintable(m.text));
            QVERIFY2(m.text.contains(QStringLiteral("gibt es nicht")), qPrintable(m.text));
        }
        QCOMPARE(login.shown, 1);
        QVERIFY(run.fmain);
        QVERIFY(!run.DataF->Anzpreise->isOpen());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
