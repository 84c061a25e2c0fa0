/*
 * Drives startKalvor inside the test process up to the point where the message loop would begin,
 * and checks which windows and data modules exist, which boxes came and in what order. Office lays
 * out a temporary office, Login answers the password dialog, MessageAnswers records the message
 * boxes, and KalvorRun holds what the start created. The dialog runner and the message presenter
 * are process-wide hooks, so they are set before startKalvor and cleared afterwards. One test
 * instead runs the setup script as a child process and reads the demo office it makes.
 */
#include "app/finfo.h"
#include "app/fmain.h"
#include "app/kalvorini.h"
#include "app/login.h"
#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/setup.h"
#include "kalvor/startup.h"
#include "platform/core/programfolder.h"
#include "platform/db/table.h"
#include "platform/report/preview.h"
#include "platform/text/ansitext.h"
#include "pricelist/prevform.h"
#include "prospects/finteressent.h"
#include "testsupport/keyboard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/quickpasswords.h"
#include "testsupport/tempoffice.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// An office with a staff member DEMO (password "geheim") and, when asked, both databases and the
// type list.
struct Office
{
    testsupport::TempOffice folder;

    // Passing false leaves out the databases and the type list, for starts in which opening must
    // fail. The staff table is made in both cases, because the login needs it.
    explicit Office(bool withDatabases = true)
    {
        QDir().mkpath(folder.path(QStringLiteral("system")));
        // The short name and password here must match what Login types into the dialog.
        app::StaffTable::create(
            folder.path(QStringLiteral("system/ma.dbf")),
            {{QStringLiteral("Demo"), QStringLiteral("Benutzer"), QStringLiteral("DEMO"),
              app::hashPassword(QStringLiteral("geheim"))}});
        if (withDatabases) {
            QDir().mkpath(folder.path(QStringLiteral("daten")));
            // kalvor-db's work is called as a function, with strings in place of its output
            // streams, so its error text can be shown when it fails.
            QString outText, errText;
            QTextStream out(&outText), err(&errText);
            // A failure is only logged. A QVERIFY would merely return from this constructor, and
            // the test would go on regardless.
            if (data::runKalvorDb({QStringLiteral("create"),
                                   folder.path(QStringLiteral("daten/velmaro.db")),
                                   folder.path(QStringLiteral("daten/angebot.db"))},
                                  out, err) != 0)
                qWarning("%s", qPrintable(errText));
            folder.write(QStringLiteral("txt/typen.txt"), "AZ\r\nSO\r\n");
        }
    }
    // Writes the bytes as given, so a test decides about line ends, blanks and quotes itself. To
    // be called before startKalvor, which reads the file.
    void writeIni(const QByteArray &text) const
    {
        folder.write(QStringLiteral("kalvor.ini"), text);
    }
};

// Logs in as DEMO and counts how often the login dialog came.
struct Login
{
    // Stays 0 when the start stops before the login, which is how the tests prove the order of the
    // steps.
    int shown = 0;
    Login()
    {
        // The runner keeps a pointer to this object, so the object has to stay alive and in place
        // for as long as a login can come.
        app::setPasswordDialogRunner([this](app::TPasswordDlg &dialog) {
            ++shown;
            dialog.benutzer->setText(QStringLiteral("DEMO"));
            dialog.Password->setText(QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
    }
    // Takes the runner out again, so that a login in a later test cannot call into a destroyed
    // object.
    ~Login() { app::setPasswordDialogRunner({}); }
};

// The splash as start-up shows it: on the screen, with its start text and without a button.
bool splashOnScreen()
{
    // Finds the splash among the top-level windows by class and then by content: a TFinfo with a
    // visible Button1 does not count. The children are looked up by object name, so Button1 and
    // Starttext must keep these names.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *info = qobject_cast<app::TFinfo *>(w);
        if (info && info->isVisible() &&
            !info->findChild<QPushButton *>(QStringLiteral("Button1"))->isVisible() &&
            info->findChild<QLabel *>(QStringLiteral("Starttext"))->text() ==
                QStringLiteral("....wird gestartet."))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs these functions one after another in one process, in the order of their
// declaration. Each must therefore leave no hook, program folder or window behind for the next.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The German texts checked first and the later starts all rely on
    // prepareApplication having been called here.
    void initTestCase()
    {
        prepareApplication();
        testsupport::useQuickPasswordHashes();
    }

    // Qt's own texts, a field's context menu and standard buttons, read German after the
    // start-up's preparation, whatever the desktop's language (the tests run in the C locale).
    void qtTextsAreGerman()
    {
        QLineEdit field;
        // createStandardContextMenu hands the menu over to the caller, so the test has to delete
        // it.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        const QStringList texts = testsupport::actionTexts(menu.get());
        // Makes sure that there are entries before at(0) is used, and prints the texts found if
        // there are not.
        QVERIFY2(texts.size() > 2, qPrintable(texts.join(QStringLiteral(" | "))));
        // Only the beginning is compared, because Qt may append the shortcut to the text of such
        // an entry.
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("&Rückgängig")), qPrintable(texts.at(0)));
        QVERIFY2(texts.contains(QStringLiteral("Löschen")),
                 qPrintable(texts.join(QStringLiteral(" | "))));
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }

    // The undisturbed start: both databases are there, the login succeeds, and no box may appear.
    // The other tests vary one condition of it.
    void startsUpToTheMessageLoop()
    {
        Office office;
        office.writeIni("[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\nmin=5\r\n");
        testsupport::MessageAnswers answers;
        Login login;
        // Declared last and so destroyed first, while the office folder, the message answers and
        // the login runner still exist.
        KalvorRun run;
        QCOMPARE(startKalvor(run, {}), 0);
        QVERIFY(run.fmain);
        // The value 5 comes from min=5 in the file above, which shows that the setting has reached
        // the main window.
        QCOMPARE(run.fmain->numberMinimum(), 5);
        // The program only reads its configuration; the administration program edits it.
        QFile ini(office.folder.path(QStringLiteral("kalvor.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(
            ini.readAll(),
            QByteArray("[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\nmin=5\r\n"));
        QVERIFY(run.fmain->windowTitle().startsWith(QStringLiteral("Zazevor erfassen (")));
        // The data modules come before the main window and live with the run.
        QVERIFY(run.Data);
        QVERIFY(run.DataF);
        // The global instances must be the very modules that the run holds, not a second pair.
        QCOMPARE(data::TData::instance(), run.Data.get());
        QCOMPARE(data::TDataF::instance(), run.DataF.get());
        QVERIFY(run.DataF->Anzpreise->isOpen());
        QCOMPARE(login.shown, 1);
        // The prospect window stands inside the main window, maximised and active, its menu in
        // the bar.
        QVERIFY(run.FInteressent);
        // QMdiArea wraps a window in a QMdiSubWindow and makes that its parent, so the cast fails
        // if the prospect window stands on its own.
        auto *sub = qobject_cast<QMdiSubWindow *>(run.FInteressent->parentWidget());
        QVERIFY(sub);
        QCOMPARE(run.fmain->mdiArea()->subWindowList(), QList<QMdiSubWindow *>{sub});
        QCOMPARE(run.fmain->mdiArea()->activeSubWindow(), sub);
        QVERIFY(sub->isMaximized());
        QVERIFY(run.FInteressent->Adresse->isOpen());
        QStringList bar;
        for (QAction *menu : run.fmain->menuBar()->actions())
            bar.append(menu->text());
        // The extra parentheses are needed because the preprocessor would take the commas inside
        // the braces for separators of QCOMPARE's arguments.
        QCOMPARE(bar, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Kalvor"),
                                   QStringLiteral("&Hilfe")}));
        // The preview window is there at once, without a report.
        QVERIFY(run.PrevForm);
        QVERIFY(run.PrevForm->isVisible());
        QVERIFY(!run.PrevForm->preview()->pageStore());
        // The splash is gone before the loop runs; the main window shows only then.
        QVERIFY(!run.fmain->isVisible());
        // topLevelWidgets also lists hidden windows, so this shows that the splash has been
        // destroyed and not just hidden.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TFinfo *>(w));
        QCOMPARE(answers.shown().size(), 0);
    }

    // Ways to have no usable Path: no file, no key, the key in a section other than [db], and the
    // value *, which must be recognised plain, with blanks around the equals sign and in quotes.
    void missingDatabasePathStopsBeforeTheLogin_data()
    {
        QTest::addColumn<bool>("writeIni");
        QTest::addColumn<QByteArray>("iniText");
        QTest::newRow("no kalvor.ini") << false << QByteArray();
        QTest::newRow("no Path") << true << QByteArray("[db]\r\nABPath=daten/angebot.db\r\n");
        QTest::newRow("Path = *") << true
                                  << QByteArray("[db]\r\nPath=*\r\nABPath=daten/angebot.db\r\n");
        QTest::newRow("Path = * with blanks")
            << true << QByteArray("[db]\r\nPath = *\r\nABPath=daten/angebot.db\r\n");
        QTest::newRow("Path quoted *") << true << QByteArray("[db]\r\nPath=\"*\"\r\n");
        QTest::newRow("Path in another section") << true << QByteArray("[db2]\r\nPath=x.db\r\n");
    }

    // The start must end with one message and a status other than 0 before anything else is
    // created, whichever row is used.
    void missingDatabasePathStopsBeforeTheLogin()
    {
        QFETCH(bool, writeIni);
        QFETCH(QByteArray, iniText);
        Office office;
        // Without the flag no kalvor.ini is written at all, which is a different case from an ini
        // without the key.
        if (writeIni)
            office.writeIni(iniText);
        testsupport::MessageAnswers answers;
        // Cancel is the one button this box offers, so it is the answer prepared.
        answers.setNextAnswer(platform::MsgButton::Cancel);
        Login login;
        KalvorRun run;
        QVERIFY(startKalvor(run, {}) != 0);
        // Comparing the whole list also proves that no second message followed.
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Der Pfad der Datenbank ist ungültig.")});
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Information"));
        QCOMPARE(answers.shown().first().icon, platform::ShownMessage::Icon::Information);
        QCOMPARE(answers.shown().first().buttons,
                 platform::MsgButtons(platform::MsgButton::Cancel));
        QCOMPARE(data::TData::instance(), nullptr);
        // Nothing after the stop has started.
        QCOMPARE(login.shown, 0);
        QVERIFY(!run.Data);
        QVERIFY(!run.DataF);
        QVERIFY(!run.fmain);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TFinfo *>(w));
    }

    // The data modules only report; start-up shows what they found.
    void failedOpenOfEachModuleIsShown_data()
    {
        // reason is a part of the message that tells the causes apart. For the file that is no
        // database it comes from SQLite's own English error text.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file")
            << QStringLiteral("daten/fehlt.db") << QByteArray() << QStringLiteral("gibt es nicht");
        // The line has 40 bytes, so fifty of them make 2000. That is more than SQLite's 100-byte
        // file header, so it finds a full header with the wrong content.
        QTest::newRow("not a database")
            << QStringLiteral("daten/kaputt.db")
            << QByteArray("Das ist keine Datenbank, sondern Text.\r\n").repeated(50)
            << QStringLiteral("not a database");
        QTest::newRow("empty Path")
            << QString() << QByteArray() << QStringLiteral("keine Datenbank angegeben");
    }

    // Calls createData and createDataF directly, without splash, login or windows, so the boxes
    // counted come from these two steps alone.
    void failedOpenOfEachModuleIsShown()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        testsupport::TempOffice office;
        // A row without content leaves the named file unwritten, and that is what makes it
        // missing.
        if (!content.isEmpty())
            office.write(file, content);
        office.write(QStringLiteral("kalvor.ini"),
                     "[db]\r\nPath=" + file.toUtf8() + "\r\nABPath=daten/angebot.db\r\n");
        testsupport::MessageAnswers answers;
        // Two boxes are expected, one for each module, so the answer is set for all of them and
        // not just for the next.
        answers.answerAllWith(platform::MsgButton::Ok);
        auto module = createData();
        // A module is returned even though its database did not open. The start can go on with it,
        // and the connection state is checked separately below.
        QVERIFY(module);
        QCOMPARE(answers.shown().size(), 1);
        const platform::ShownMessage first = answers.shown().first();
        QCOMPARE(first.caption, QStringLiteral("Zazevor"));
        QCOMPARE(first.icon, platform::ShownMessage::Icon::Error);
        QCOMPARE(first.buttons, platform::MsgButtons(platform::MsgButton::Ok));
        QVERIFY2(first.text.contains(QStringLiteral("VelmaroMDB")), qPrintable(first.text));
        QVERIFY2(first.text.contains(file), qPrintable(first.text));
        QVERIFY2(first.text.contains(reason), qPrintable(first.text));
        QVERIFY(!module->Datenbank->isConnected());

        // The offer module's price table tries the same connection again and fails the same way.
        auto offers = createDataF(*module);
        // The count goes from 1 to 2, so creating the second module adds exactly one box, with the
        // same text as the first.
        QCOMPARE(answers.shown().size(), 2);
        QCOMPARE(answers.shown().at(1).text, first.text);
        QVERIFY(!offers->Anzpreise->isOpen());
    }

    void cancelledLoginStopsTheStartUp()
    {
        Office office;
        office.writeIni("[db]\r\nPath=daten/velmaro.db\r\nABPath=daten/angebot.db\r\n");
        testsupport::MessageAnswers answers;
        // Rejects the dialog without filling it in, as a user does who closes it.
        app::setPasswordDialogRunner([](app::TPasswordDlg &) { return int(QDialog::Rejected); });
        KalvorRun run;
        const int status = startKalvor(run, {});
        // The status was kept in a variable so that the runner can be cleared before the first
        // check; a failing QVERIFY would return and leave it set.
        app::setPasswordDialogRunner({});
        QVERIFY(status != 0);
        QVERIFY(!run.fmain);
        // Nothing may reach the main window that never came to be, nor a later window.
        QVERIFY(!app::Tfmain::instance());
        QVERIFY(!run.FInteressent);
        QVERIFY(!run.PrevForm);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::TFinfo *>(w) && !qobject_cast<app::Tfmain *>(w));
        QCOMPARE(answers.shown().size(), 0);
    }

    // The splash stays on the screen through every slow step: the boxes of the data modules and
    // the login dialog appear over it, and it is gone before the message loop.
    void splashStaysThroughStartUp()
    {
        // Without databases each opening step shows a box, and every box is a moment at which the
        // splash can be looked for.
        Office office(false);
        office.writeIni("[db]\r\nPath=daten/fehlt.db\r\nABPath=daten/angebot.db\r\n");
        QList<bool> splashAtBox;
        // Replaces the box itself, so the splash is examined at the moment when the box would be
        // on the screen.
        platform::setMessagePresenter([&](const platform::ShownMessage &) {
            splashAtBox.append(splashOnScreen());
            return platform::MsgButton::Ok;
        });
        bool splashAtLogin = false;
        app::setPasswordDialogRunner([&](app::TPasswordDlg &dialog) {
            splashAtLogin = splashOnScreen();
            dialog.benutzer->setText(QStringLiteral("DEMO"));
            dialog.Password->setText(QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
        KalvorRun run;
        const int status = startKalvor(run, {});
        // Both hooks refer to local variables of this function, so they are cleared before any
        // check can return from it.
        platform::setMessagePresenter({});
        app::setPasswordDialogRunner({});
        QCOMPARE(status, 0);
        // The two data modules' boxes, then the prospect window's first open on VelmaroMDB.
        QCOMPARE(splashAtBox, (QList<bool>{true, true, true}));
        QVERIFY(splashAtLogin);
        // Once startKalvor has returned, the splash must be gone, although it was there at the
        // last box.
        QVERIFY(!splashOnScreen());
    }

    // The data modules pass without a message; the prospect window's first data set on the offer
    // database is what finds it missing, and the window opens all the same.
    void pathWithoutOfferPathStartsWithoutAMessage()
    {
        Office office;
        office.writeIni("[db]\r\nPath=daten/velmaro.db\r\n");
        testsupport::MessageAnswers answers;
        answers.setNextAnswer(platform::MsgButton::Ok);
        Login login;
        KalvorRun run;
        QCOMPARE(startKalvor(run, {}), 0);
        // Exactly one box: the missing ABPath is noticed once, and the window's remaining data
        // steps add no further message.
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Zazevor"));
        QVERIFY2(answers.shown().first().text.contains(QStringLiteral("Angebot")),
                 qPrintable(answers.shown().first().text));
        QVERIFY(run.FInteressent);
        QVERIFY(!run.FInteressent->Adresse->isOpen());
        QVERIFY(run.fmain);
        // Without ABPath the offer database gets no connection parameters. The price table opens
        // nevertheless, because it lies in the database that Path names.
        QVERIFY(run.DataF->Faxdb->params().isEmpty());
        QVERIFY(run.DataF->Anzpreise->isOpen());
    }

    // The office that ./run starts on: the program, every key of kalvor.ini, the text lists, a
    // document for every type and dispatch kind, and the empty protocol folder.
    void demoOfficeHasEverything()
    {
        QTemporaryDir dir;
        const QString office = dir.filePath(QStringLiteral("demo"));
        // Runs the setup script for the demo office with further options appended, and returns its
        // exit code, or -1 for a failed start, a crash or more than two minutes.
        const auto setup = [&office](const QStringList &more) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZZ_BUILD_DIR"), QStringLiteral(BUILD_DIR));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(
                QStringLiteral("bash"),
                QStringList{QStringLiteral(SETUP_SCRIPT), QStringLiteral("demo"), office} + more);
            if (!process.waitForFinished(120000))
                return -1;
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        // A mistyped option makes nothing.
        QVERIFY(setup({QStringLiteral("--replac")}) != 0);
        QVERIFY(!QFileInfo::exists(office));
        QCOMPARE(setup({}), 0);

        QVERIFY(QFileInfo(office + QStringLiteral("/kalvor")).isExecutable());
        QVERIFY(QFileInfo(office + QStringLiteral("/system")).isDir());
        QVERIFY(QFileInfo(office + QStringLiteral("/Protokoll")).isDir());
        QVERIFY(QDir(office + QStringLiteral("/Protokoll"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
        QFile iniFile(office + QStringLiteral("/kalvor.ini"));
        QVERIFY(iniFile.open(QIODevice::ReadOnly));
        const QByteArray iniBytes = iniFile.readAll();
        QVERIFY(!iniBytes.isEmpty());
        // Every line feed must belong to a carriage return and line feed pair; a single bare one
        // would make the first count larger than the second.
        QCOMPARE(iniBytes.count('\n'), iniBytes.count("\r\n"));

        // Everything that depends on the program folder is read into variables first, and the
        // folder is reset before the first check, since a failing check returns at once.
        platform::setProgramFolder(office);
        // The names below are appended without a slash, so this value must end with a separator
        // although office was passed without one.
        const QString folder = platform::programFolder();
        const QString path = app::readDatabasePath();
        const QString abPath = app::readOfferDatabasePath();
        const int minimum = app::readNumberMinimum();
        const QString condition = app::readNumberCondition();
        const QString hint = app::readTypeHint();
        // The flags tell a list that could not be read from one that is merely empty.
        bool typesOk = false, kindsOk = false;
        const QStringList types =
            platform::readAnsiLines(folder + QStringLiteral("txt/typen.txt"), &typesOk);
        const QStringList kinds =
            platform::readAnsiLines(folder + QStringLiteral("txt/angebot.txt"), &kindsOk);
        // Collects the document for every pair of type and kind; each one must exist as a file in
        // the check below.
        QStringList documents;
        for (const QString &type : types)
            for (const QString &kind : kinds)
                documents.append(app::readDispatchDocument(type, kind));
        platform::setProgramFolder({});

        QVERIFY(QFileInfo(folder + path).isFile());
        QVERIFY(QFileInfo(folder + abPath).isFile());
        QVERIFY(minimum > 0);
        QVERIFY(condition != QStringLiteral("?50000") && !condition.trimmed().isEmpty());
        // A leading quotation mark would mean that the quoting used in the ini file had got into
        // the text.
        QVERIFY(!hint.isEmpty() && !hint.startsWith(QLatin1Char('"')));
        QVERIFY(typesOk && kindsOk);
        QVERIFY(!types.isEmpty());
        QCOMPARE(kinds.size(), 3);
        for (const QString &document : documents)
            QVERIFY2(QFileInfo(folder + document).isFile(), qPrintable(document));

        // An office is never made over an existing one.
        QVERIFY(setup({}) != 0);
        QFile again(office + QStringLiteral("/kalvor.ini"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), iniBytes);
        QCOMPARE(setup({QStringLiteral("--replace")}), 0);
    }

    // A database that cannot be opened is no reason to stop: the login, the main window, the
    // prospect window and the preview all still come, with their tables closed.
    void unopenableDatabaseIsShownAndStartUpGoesOn()
    {
        Office office(false);
        office.writeIni("[db]\r\nPath=daten/fehlt.db\r\nABPath=daten/angebot.db\r\n");
        testsupport::MessageAnswers answers;
        answers.answerAllWith(platform::MsgButton::Ok);
        Login login;
        KalvorRun run;
        QCOMPARE(startKalvor(run, {}), 0);
        // Data fails to open VelmaroMDB, DataF's price table tries it again, and so does the
        // prospect window's first step (its remaining steps are skipped): three boxes.
        QCOMPARE(answers.shown().size(), 3);
        // All three boxes must name the connection, the file and the cause, so none of them may be
        // a follow-up error with another text.
        for (const platform::ShownMessage &m : answers.shown()) {
            QCOMPARE(m.caption, QStringLiteral("Zazevor"));
            QCOMPARE(m.icon, platform::ShownMessage::Icon::Error);
            QVERIFY2(m.text.contains(QStringLiteral("VelmaroMDB")), qPrintable(m.text));
            QVERIFY2(m.text.contains(QStringLiteral("daten/fehlt.db")), qPrintable(m.text));
            QVERIFY2(m.text.contains(QStringLiteral("gibt es nicht")), qPrintable(m.text));
        }
        // Compared with a missing Path, where the login does not come, an unopenable file still
        // leads to exactly one login.
        QCOMPARE(login.shown, 1);
        QVERIFY(run.fmain);
        QVERIFY(!run.DataF->Anzpreise->isOpen());
        QVERIFY(run.FInteressent);
        QVERIFY(!run.FInteressent->Adresse->isOpen());
        QVERIFY(run.PrevForm);
    }
};

// The included moc file holds the meta-object code for TestStartup, which Qt Test needs to find
// the private slots by name.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
