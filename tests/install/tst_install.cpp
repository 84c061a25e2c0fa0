/*
 * Runs cmake --install, kalvor-setup and the shell functions of tools/common.sh as child processes
 * in temporary folders, then compares exit codes, output and files with what an office needs. run
 * starts a process and gives back its exit code and text; install builds on it with a cleaned
 * environment. The SQLite and PostgreSQL setup test goes on inside the test process: it points the
 * program folder at the new office, opens the databases through the data modules and starts kalvor
 * there. The program folder and the password dialog runner are process-wide, so that test clears
 * them again. PostgreSQL cases need a server URI in ZZ_TEST_PG_URI and are skipped without it.
 */
#include "app/fmain.h"
#include "app/kalvorini.h"
#include "app/login.h"
#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/schema.h"
#include "kalvor/startup.h"
#include "platform/core/programfolder.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "prospects/finteressent.h"
#include "prospects/recordrules.h"
#include "testsupport/messageanswers.h"
#include "testsupport/quickpasswords.h"
#include "testsupport/testdatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// What a child process left behind. The texts serve as the failure message in most checks, so a
// broken run explains itself in the test log.
struct Run
{
    // -1 stands for a process that did not start, ran too long or crashed. A test that expects a
    // refusal therefore compares with exactly 1, or also checks the text, because "not 0" would
    // accept a crash too.
    int status = -1;
    QString output;
};

// Blocks until the program ends or a minute has passed. The arguments go to the program as a list
// without a shell, so blanks and dollar signs in a path need no quoting here.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Standard error goes into the same stream as standard output, so readAll below returns error
    // messages as well, in the order they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // waitForFinished returns false both after 60 seconds and when the program could not be
    // started. The second wait lets the killed process end before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("did not finish");
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // exitCode means something only after a normal exit, so a crash is mapped to -1 instead of
    // passing on whatever number it holds.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Installs the build tree under prefix. An empty layout leaves ZAZEVOR_INSTALL_LAYOUT unset and so
// tests the default, which is the office folder.
Run install(const QString &prefix, const QString &layout = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of the prefix. A value inherited from the caller's shell would
    // send the files somewhere else than the folder the tests look into.
    env.remove(QStringLiteral("DESTDIR"));
    // The variable is removed, not merely left alone, so that a layout set in the caller's shell
    // cannot change the default case.
    if (layout.isEmpty())
        env.remove(QStringLiteral("ZAZEVOR_INSTALL_LAYOUT"));
    else
        env.insert(QStringLiteral("ZAZEVOR_INSTALL_LAYOUT"), layout);
    return run(QStringLiteral(ZZ_CMAKE_COMMAND),
               {QStringLiteral("--install"), QStringLiteral(ZZ_BUILD_DIR),
                QStringLiteral("--prefix"), prefix},
               env);
}

// Reads a whole file without any text conversion, so line endings count in comparisons. A file
// that cannot be opened gives a marker text, which shows up in a failed QCOMPARE and cannot be
// mistaken for an empty file.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns the raw value of the first line that starts with key=, or an empty string when there is
// none. Escapes stay as they stand in the file. The key goes into the pattern unescaped, so it has
// to be plain text such as Exec.
QString entryValue(const QString &desktopFile, const QString &key)
{
    const QString text = QString::fromUtf8(bytes(desktopFile));
    // MultilineOption lets ^ and $ match at every line; without it the pattern would have to fit
    // the text as a whole.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

} // namespace

// cmake --install lays out an office folder (or a prefix), and kalvor-setup makes it an office
// on SQLite files or on a PostgreSQL server that the data modules then open.
class InstallTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so both settings hold for all that
    // follow, including the kalvor start in officeSetup.
    void initTestCase()
    {
        prepareApplication();
        testsupport::useQuickPasswordHashes();
    }

    // officeDir and toolsDir are relative to the prefix. In the office layout the programs lie in
    // the prefix itself and the tools in its subfolder werkzeuge; in the prefix layout they are
    // apart, in lib/zazevor and bin.
    void layout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("officeDir");
        QTest::addColumn<QString>("toolsDir");
        QTest::newRow("office folder") << QString() << QString() << QStringLiteral("werkzeuge");
        QTest::newRow("prefix") << QStringLiteral("prefix") << QStringLiteral("lib/zazevor")
                                << QStringLiteral("bin");
    }

    // Installs twice into the same place: the first pass checks programs, folders, lists and menu
    // entries, the second checks that a list changed in between survives.
    void layout()
    {
        QFETCH(QString, layout);
        QFETCH(QString, officeDir);
        QFETCH(QString, toolsDir);
        QTemporaryDir temp;
        // A blank, an umlaut and a dollar sign: the menu entries must quote the program.
        const QString prefix = temp.filePath(QStringLiteral("Büro $1"));
        const Run first = install(prefix, layout);
        QVERIFY2(first.status == 0, qPrintable(first.output));

        // filePath with an empty name returns the folder itself, so the same line serves the
        // office layout, where office and prefix are one.
        const QDir office(QDir(prefix).filePath(officeDir));
        for (const QString &program : {QStringLiteral("kalvor"), QStringLiteral("velmaroadmin")})
            QVERIFY2(QFileInfo(office.filePath(program)).isExecutable(), qPrintable(program));
        for (const QString &tool : {QStringLiteral("kalvor-db"), QStringLiteral("kalvor-staff"),
                                    QStringLiteral("kalvor-import"), QStringLiteral("kalvor-setup"),
                                    QStringLiteral("kalvor-letters")})
            QVERIFY2(QFileInfo(QDir(prefix).filePath(toolsDir + u'/' + tool)).isExecutable(),
                     qPrintable(tool));
        for (const QString &folder :
             {QStringLiteral("txt"), QStringLiteral("system"), QStringLiteral("Protokoll"),
              QStringLiteral("Serienbrief"), QStringLiteral("vorlagen"), QStringLiteral("hilfe"),
              QStringLiteral("daten")})
            QVERIFY2(QFileInfo(office.filePath(folder)).isDir(), qPrintable(folder));
        QVERIFY(QFileInfo(office.filePath(QStringLiteral("hilfe/report.html"))).isFile());
        QCOMPARE(bytes(office.filePath(QStringLiteral("txt/typen.txt"))),
                 QByteArray("AZ\r\nSO\r\nKL\r\n"));
        QCOMPARE(bytes(office.filePath(QStringLiteral("txt/angebot.txt"))),
                 QByteArray("Fax\r\nEmail\r\nPost\r\n"));
        // No kalvor.ini yet: it names the office's databases, which kalvor-setup makes.
        QVERIFY(!QFile::exists(office.filePath(QStringLiteral("kalvor.ini"))));

        const QString apps = QDir(prefix).filePath(QStringLiteral("share/applications/"));
        const QString icons =
            QDir(prefix).filePath(QStringLiteral("share/icons/hicolor/scalable/apps/"));
        // Empty when the validator is not on the PATH. The loop then leaves out that one step, and
        // the skip at the end reports it after all other checks have run.
        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        for (const QString &program : {QStringLiteral("kalvor"), QStringLiteral("velmaroadmin")}) {
            const QString entry = apps + QStringLiteral("zazevor-%1.desktop").arg(program);
            QVERIFY2(QFile::exists(entry), qPrintable(entry));
            QVERIFY(QFile::exists(icons + QStringLiteral("zazevor-%1.svg").arg(program)));
            QString quoted = office.filePath(program);
            // The C++ literal stands for two backslashes and a dollar sign. A desktop entry is
            // unescaped twice, first as a string value and then as a quoted Exec argument, so a
            // program in "Büro $1" must appear in the file as "Büro \\$1". entryValue does not
            // unescape, hence the raw form is expected.
            quoted.replace(u'$', QStringLiteral("\\\\$"));
            QCOMPARE(entryValue(entry, QStringLiteral("Exec")), u'"' + quoted + u'"');
            QCOMPARE(entryValue(entry, QStringLiteral("Path")), office.path());
            // The office layout gives the icon as a full path to the svg file, while the prefix
            // layout gives a bare name that the desktop looks up in its icon theme.
            QCOMPARE(entryValue(entry, QStringLiteral("Icon")),
                     layout.isEmpty() ? icons + QStringLiteral("zazevor-%1.svg").arg(program)
                                      : QStringLiteral("zazevor-%1").arg(program));
            if (!validator.isEmpty()) {
                const Run check = run(validator, {entry});
                // The output must be empty as well, so that a mere warning with exit code 0 also
                // fails the test.
                QVERIFY2(check.status == 0 && check.output.trimmed().isEmpty(),
                         qPrintable(check.output));
            }
        }

        // A new version installed over the office keeps its own lists.
        QFile typen(office.filePath(QStringLiteral("txt/typen.txt")));
        // WriteOnly truncates the installed list, which leaves XY as its whole content. The close
        // below puts it on disk before the second install runs.
        QVERIFY(typen.open(QIODevice::WriteOnly));
        typen.write("XY\r\n");
        typen.close();
        const Run again = install(prefix, layout);
        QVERIFY2(again.status == 0, qPrintable(again.output));
        QCOMPARE(bytes(office.filePath(QStringLiteral("txt/typen.txt"))), QByteArray("XY\r\n"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (package desktop-file-utils): the "
                  "menu entries were not validated");
    }

    // A failed start of cmake would also give a status other than 0, so the message is checked
    // too. The missing x/kalvor shows that no program was laid out at the place the office layout
    // uses.
    void unknownLayout()
    {
        QTemporaryDir temp;
        const Run result = install(temp.filePath(QStringLiteral("x")), QStringLiteral("elsewhere"));
        QVERIFY(result.status != 0);
        QVERIFY2(result.output.contains(u"use office or prefix"), qPrintable(result.output));
        QVERIFY(!QFile::exists(temp.filePath(QStringLiteral("x/kalvor"))));
    }

    void officeSetup_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite files in the office") << false;
        QTest::newRow("one PostgreSQL database") << true;
    }

    // Follows an office from installation to use: install, kalvor-setup, a second kalvor-setup
    // that must be refused, then the databases opened by the data modules and a start of kalvor in
    // this process.
    void officeSetup()
    {
        QFETCH(bool, postgres);
        const QString server = qEnvironmentVariable("ZZ_TEST_PG_URI");
        if (postgres && server.isEmpty())
            QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server");
        QTemporaryDir temp;
        const QString office = temp.filePath(QStringLiteral("buero"));
        const Run installed = install(office);
        QVERIFY2(installed.status == 0, qPrintable(installed.output));

        // A database the server does not have yet: kalvor-setup creates it.
        std::unique_ptr<OwnPostgresDatabase> own;
        // Held outside the blocks below, so that it outlives the data modules and the kalvor run
        // that are connected to this database.
        if (postgres)
            own = std::make_unique<OwnPostgresDatabase>(server, QStringLiteral("install"), false);
        const QString uri = own ? own->uri() : QString();

        const QString setup = office + QStringLiteral("/werkzeuge/kalvor-setup");
        QStringList arguments{QStringLiteral("office"), office};
        // The same URI twice: one server database holds what are two files with SQLite. Without
        // these arguments kalvor-setup chooses the two files in daten that are checked further
        // down.
        if (postgres)
            arguments << uri << uri;
        const Run made = run(setup, arguments);
        QVERIFY2(made.status == 0, qPrintable(made.output));
        const QByteArray ini = bytes(office + QStringLiteral("/kalvor.ini"));
        // The line break in front of [Word] makes sure that it starts a line, and the text fixes
        // AZ-Fax as the first key of the section.
        QVERIFY(ini.contains("\r\n[Word]\r\nAZ-Fax=vorlagen/AZ-Fax.odt\r\n"));
        QVERIFY(QFile::exists(office + QStringLiteral("/velmaroadmin.ini")));
        // A letter for every key, and the data source the letters name.
        for (const char *typ : {"AZ", "SO", "KL"})
            for (const char *kind : {"Fax", "Email", "Post"}) {
                // Three types and three kinds make nine keys, AZ-Fax to KL-Post, the same words
                // that the installed typen.txt and angebot.txt hold.
                const QString key = QLatin1String(typ) + u'-' + QLatin1String(kind);
                const QString letter = QStringLiteral("vorlagen/") + key + QStringLiteral(".odt");
                QVERIFY2(ini.contains((key + u'=' + letter + QStringLiteral("\r\n")).toLatin1()),
                         qPrintable(letter));
                // QFileInfo gives size 0 for a file that does not exist, so this check covers a
                // missing letter as well as an empty one.
                QVERIFY2(QFileInfo(office + u'/' + letter).size() > 1000, qPrintable(letter));
            }
        QVERIFY(QFile::exists(office + QStringLiteral("/Serienbrief/Serienbrief.odb")));

        // Once made, the office is not made again over itself.
        const Run twice = run(setup, arguments);
        // Exactly 1 means that kalvor-setup itself refused; a crash or a timeout would give -1.
        // The next line shows that the refusal left kalvor.ini byte for byte as it was.
        QCOMPARE(twice.status, 1);
        QCOMPARE(bytes(office + QStringLiteral("/kalvor.ini")), ini);

        // The readers of kalvor.ini below take no path, so the program folder has to be set before
        // the first of them is called.
        platform::setProgramFolder(office);
        QCOMPARE(app::readDatabasePath(), postgres ? uri : QStringLiteral("daten/velmaro.db"));
        QCOMPARE(app::readOfferDatabasePath(), postgres ? uri : QStringLiteral("daten/angebot.db"));
        {
            // The data modules of kalvor open both databases with no message, and the first
            // offer gets the first number of the office's rule.
            testsupport::MessageAnswers answers;
            data::TData module;
            // Takes the first module by reference and is declared after it, so it is also
            // destroyed before it.
            data::TDataF moduleF(module);
            QCOMPARE(answers.texts(), QStringList());
            QVERIFY(moduleF.Anzpreise->isOpen());
            // Compares the number of tables found with the number the schema defines; a table that
            // setup left out would make the first number smaller.
            QCOMPARE(data::schema::existingTables(
                         *module.Datenbank, data::schema::tablesOf(data::OfficeDatabase::Velmaro))
                         .size(),
                     data::schema::tablesOf(data::OfficeDatabase::Velmaro).size());
            platform::db::Table adresse(moduleF.Faxdb, QStringLiteral("FaxAdresse"));
            prospects::RecordRules rules(adresse, *moduleF.Faxdb);
            // The rule has to be set before insertNew, which gives the new record its number. In
            // the still empty FaxAdresse that number is 1, and the cancel below drops the record
            // again.
            rules.setNumberRule(app::readNumberCondition(), app::readNumberMinimum());
            adresse.open();
            rules.insertNew();
            QCOMPARE(adresse.field(QStringLiteral("KDNr")).asInteger(), 1);
            rules.cancel();
        }
        {
            // kalvor itself starts on the office up to its message loop, without a message.
            app::StaffTable::create(
                office + QStringLiteral("/system/ma.dbf"),
                {{QStringLiteral("Maria"), QStringLiteral("Kühn"), QStringLiteral("MK"),
                  app::hashPassword(QStringLiteral("geheim"))}});
            // Answers the login in place of a user. The short name and the password must match the
            // staff record created just above, or the start would not get past the login.
            app::setPasswordDialogRunner([](app::TPasswordDlg &dialog) {
                dialog.benutzer->setText(QStringLiteral("MK"));
                dialog.Password->setText(QStringLiteral("geheim"));
                return int(QDialog::Accepted);
            });
            testsupport::MessageAnswers answers;
            KalvorRun kalvor;
            QCOMPARE(startKalvor(kalvor, {}), 0);
            // Cleared before the checks that follow, because a failing QCOMPARE returns from the
            // function at once.
            app::setPasswordDialogRunner({});
            QCOMPARE(answers.texts(), QStringList());
            QVERIFY(kalvor.DataF->Anzpreise->isOpen());
            // The prospect window stands maximised inside and names itself in the caption.
            QCOMPARE(kalvor.fmain->windowTitle(),
                     QStringLiteral("Zazevor erfassen (Maria Kühn) - [Interessenten]"));
            QVERIFY(kalvor.FInteressent && kalvor.FInteressent->Adresse->isOpen());
        }
        // Stands after both blocks, so the program folder stays valid for as long as the data
        // modules and the kalvor run live.
        platform::setProgramFolder({});
    }

    // The server's order of the operator guide: a role that may not create databases, the
    // database made by the administrator. Before that, one message says what to run.
    void postgresOfficeWithoutCreateRight()
    {
        const QString server = qEnvironmentVariable("ZZ_TEST_PG_URI");
        if (server.isEmpty())
            QSKIP("ZZ_TEST_PG_URI is not set: no PostgreSQL test server");
        QTemporaryDir temp;
        const QString office = temp.filePath(QStringLiteral("buero"));
        const Run installed = install(office);
        QVERIFY2(installed.status == 0, qPrintable(installed.output));

        // Roles belong to the whole PostgreSQL server, not to one database. The process id keeps
        // test runs that share a server apart.
        const QString role =
            QStringLiteral("zz_nocreate_%1").arg(QCoreApplication::applicationPid());
        // Connects with the rights of the test server's URI and plays the administrator, while
        // kalvor-setup is given only the restricted role.
        platform::db::Database admin(QStringLiteral("Test"));
        admin.setDatabaseName(server);
        admin.run(QStringLiteral("CREATE ROLE %1 LOGIN NOCREATEDB").arg(role));
        OwnPostgresDatabase own(server, QStringLiteral("nocreate"), false);
        QString uri = own.uri();
        // Replaces what stands between :// and the @, so user:password@host becomes
        // zz_nocreate_4711@host for process 4711. The server URI must therefore name a user, and
        // the server must admit the new role without a password.
        uri.replace(QRegularExpression(QStringLiteral("://[^@/]*@")),
                    QStringLiteral("://%1@").arg(role));

        const QString setup = office + QStringLiteral("/werkzeuge/kalvor-setup");
        const QStringList arguments{QStringLiteral("office"), office, uri, uri};
        const Run refused = run(setup, arguments);
        QCOMPARE(refused.status, 1);
        // The message must hold the complete command with this role and this database, ready to be
        // copied.
        QVERIFY2(refused.output.contains(
                     QStringLiteral("sudo -u postgres createdb -O %1 %2").arg(role, own.name())),
                 qPrintable(refused.output));
        // Both arguments name the same database, so the refusal must be said once and not once for
        // each argument.
        QCOMPARE(refused.output.count(QStringLiteral("createdb: ")), 1);
        QVERIFY2(!refused.output.contains(QStringLiteral("kalvor-db")), qPrintable(refused.output));
        // The refused run must leave no kalvor.ini, so that the same command can go through once
        // the database exists.
        QVERIFY(!QFile::exists(office + QStringLiteral("/kalvor.ini")));

        // The role becomes the owner, so it can create the tables although it may not create
        // databases.
        admin.run(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(own.name(), role));
        const Run made = run(setup, arguments);
        QVERIFY2(made.status == 0, qPrintable(made.output));
        QVERIFY(QFile::exists(office + QStringLiteral("/kalvor.ini")));
        // FORCE ends sessions that are still connected, which would otherwise block the drop. The
        // role goes last, because PostgreSQL does not drop a role that still owns a database.
        admin.run(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(own.name()));
        admin.run(QStringLiteral("DROP ROLE %1").arg(role));
    }

    // ./run on a demo office of a build before the letters: the [Word] keys that name the
    // demo's letters without fields name the Writer letters, which are there, with the data
    // source; a key of the office's own stays.
    void demoOfficeOfAnEarlierBuild()
    {
        QTemporaryDir temp;
        const QString office = temp.filePath(QStringLiteral("demo"));
        QVERIFY(QDir().mkpath(office + QStringLiteral("/vorlagen")));
        QVERIFY(QDir().mkpath(office + QStringLiteral("/txt")));
        // Covers the different cases at once: AZ-Fax names a demo letter that exists, AZ-Post one
        // that is missing on disk, KL-Fax a letter of the office's own, and KL-Post has no key at
        // all.
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("txt/typen.txt"), "AZ\r\nKL\r\n"},
            {QStringLiteral("txt/angebot.txt"), "Fax\r\nPost\r\n"},
            {QStringLiteral("kalvor.ini"), "[db]\r\nPath=daten/velmaro.db\r\n\r\n[Word]\r\n"
                                           "AZ-Fax=vorlagen/AZ-Fax.rtf\r\n"
                                           "AZ-Post=vorlagen/AZ-Post.rtf\r\n"
                                           "KL-Fax=vorlagen/eigen.rtf\r\n"},
            {QStringLiteral("vorlagen/AZ-Fax.rtf"), "{\\rtf1 <Vorname> <Name>}"},
            {QStringLiteral("vorlagen/eigen.rtf"), "{\\rtf1 eigen}"},
        };
        for (const auto &[name, content] : files) {
            // The file is closed when it goes out of scope at the end of each turn, so the content
            // is on disk before bash reads it.
            QFile file(office + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // With bash -c the first argument after the script becomes $0 and the next $1, so
        // common.sh is sourced as $0 and the office is passed as $1.
        const QStringList update{QStringLiteral("-c"),
                                 QStringLiteral("source \"$0\"; zz_update_demo_letters \"$1\""),
                                 QStringLiteral(ZZ_SOURCE_DIR "/tools/common.sh"), office};
        // The second pass finds nothing left to change: it must succeed, stay silent about the
        // letters and leave the same kalvor.ini.
        for (int pass = 0; pass < 2; ++pass) {
            const Run updated = run(QStringLiteral("bash"), update);
            QVERIFY2(updated.status == 0, qPrintable(updated.output));
            // Said once, when the keys change.
            QCOMPARE(updated.output.contains(QStringLiteral("kalvor-letters connect")), pass == 0);
            QCOMPARE(bytes(office + QStringLiteral("/kalvor.ini")),
                     QByteArray("[db]\r\nPath=daten/velmaro.db\r\n\r\n[Word]\r\n"
                                "AZ-Fax=vorlagen/AZ-Fax.odt\r\n"
                                "AZ-Post=vorlagen/AZ-Post.odt\r\n"
                                "KL-Fax=vorlagen/eigen.rtf\r\n"));
        }
        // KL-Post is made although no key names it, because the two lists in txt ask for a letter
        // for each pair of type and kind.
        for (const QString &letter :
             {QStringLiteral("AZ-Fax"), QStringLiteral("AZ-Post"), QStringLiteral("KL-Post")})
            QVERIFY(QFile::exists(office + QStringLiteral("/vorlagen/%1.odt").arg(letter)));
        QVERIFY(QFile::exists(office + QStringLiteral("/Serienbrief/Serienbrief.odb")));
        // The demo's replaced letter is removed, while the office's own rtf file keeps its
        // content.
        QVERIFY(!QFile::exists(office + QStringLiteral("/vorlagen/AZ-Fax.rtf")));
        QCOMPARE(bytes(office + QStringLiteral("/vorlagen/eigen.rtf")),
                 QByteArray("{\\rtf1 eigen}"));
    }

    // ./run names the desktop's list first: a package that it chooses satisfies a later line
    // that offers it, so a desktop is not given two variants of Writer that conflict.
    void packagesOfADesktop()
    {
        QTemporaryDir temp;
        const QString desktop = temp.filePath(QStringLiteral("desktop"));
        const QString common = temp.filePath(QStringLiteral("common"));
        QFile d(desktop), c(common);
        QVERIFY(d.open(QIODevice::WriteOnly) && c.open(QIODevice::WriteOnly));
        // A line offers alternatives separated by a bar. The invented names make sure that no
        // package counts as installed, so the result depends on the choice alone.
        d.write("zz-none-writer|zz-none-core-nogui\n");
        c.write("# a comment\nzz-none-writer-nogui|zz-none-writer\nzz-none-tool\n");
        d.close();
        c.close();
        const QString script = QStringLiteral("source \"$0\"; zz_missing_packages \"$@\"");
        const QString commonSh = QStringLiteral(ZZ_SOURCE_DIR "/tools/common.sh");
        const Run both =
            run(QStringLiteral("bash"), {QStringLiteral("-c"), script, commonSh, desktop, common});
        // The desktop line picks its first name, zz-none-writer. The common line offers that name
        // second and is thereby satisfied, the # line is ignored, and zz-none-tool is added.
        QCOMPARE(both.output.trimmed(), QStringLiteral("zz-none-writer zz-none-tool"));
        const Run server =
            run(QStringLiteral("bash"), {QStringLiteral("-c"), script, commonSh, common});
        // Without the desktop list nothing has been chosen before, so the first alternative,
        // zz-none-writer-nogui, is taken.
        QCOMPARE(server.output.trimmed(), QStringLiteral("zz-none-writer-nogui zz-none-tool"));
    }
};

// QTEST_MAIN supplies main with the application object that the windows need. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(InstallTest)
#include "tst_install.moc"
