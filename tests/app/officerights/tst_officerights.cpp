// An office folder that was made by one user and is used by another who may not write in it:
// kalvor says at start, in German, what is missing and where, before a login or a post fails.
// Run as root, each case hands the office to the user nobody by running itself again under
// setpriv; run as another user, the office is made read-only for its own owner.

#include "app/login.h"
#include "app/passworddlg.h"
#include "app/stafftable.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/db/database.h"
#include "testsupport/messageanswers.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using platform::MsgButton;

namespace {

const char *const kOfficeVariable = "ZZ_FOREIGN_OFFICE";

// The case's own office when this run is the other user's; empty in the run that prepares it.
QString foreignOffice()
{
    return qEnvironmentVariable(kOfficeVariable);
}

} // namespace

class TestOfficeRights : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_office.clear(); }
    void cleanupTestCase();
    void loginStopsBeforeTheDialog();
    void sqliteNamesWhatIsMissing_data();
    void sqliteNamesWhatIsMissing();

private:
    // Makes the office with `prepare` (as the user of this run), then runs the current case as a
    // user who may not write it. Returns false when the case already ran there.
    bool handOver(const std::function<void(const QDir &)> &prepare);
    // The office of the case when it runs in this process.
    QString office() const { return m_office.isEmpty() ? foreignOffice() : m_office; }

    QTemporaryDir m_dir;
    QString m_office;
};

bool TestOfficeRights::handOver(const std::function<void(const QDir &)> &prepare)
{
    if (!foreignOffice().isEmpty())
        return true;
    const QString office = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                          QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(office);
    prepare(QDir(office));
    const QStringList folders{office, office + QStringLiteral("/system"),
                              office + QStringLiteral("/daten")};
    if (::geteuid() == 0) {
        // The office as root leaves it: folders 755, files 644, owned by root.
        QFile::setPermissions(m_dir.path(), QFile::Permissions(0x7755));
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            [] { QSKIP("setpriv (util-linux) is missing: no other user to run as"); }();
            return false;
        }
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOfficeVariable), office);
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"),
                              QCoreApplication::applicationFilePath(),
                              QString::fromLatin1(QTest::currentTestFunction())};
        if (QTest::currentDataTag())
            arguments.last() += u':' + QString::fromLatin1(QTest::currentDataTag());
        other.start(setpriv, arguments);
        const bool finished = other.waitForFinished(120000);
        const QString output = QString::fromLocal8Bit(other.readAll());
        if (!finished)
            other.kill();
        [&] { QVERIFY2(finished && other.exitCode() == 0, qPrintable(output)); }();
        return false;
    }
    // Another user: the office is made read-only for its owner instead.
    for (const QString &folder : folders) {
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
            QFile::setPermissions(f.filePath(), QFile::ReadOwner | QFile::ReadGroup);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    m_office = office;
    return true;
}

// The temporary folder goes again, also where the office was made read-only for its owner.
void TestOfficeRights::cleanupTestCase()
{
    if (!foreignOffice().isEmpty() && ::geteuid() == 0)
        return;
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : paths)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
}

void TestOfficeRights::loginStopsBeforeTheDialog()
{
    const bool here = handOver([](const QDir &office) {
        office.mkpath(QStringLiteral("system"));
        app::StaffTable::create(office.filePath(QStringLiteral("system/ma.dbf")),
                                {{QStringLiteral("Maria"), QStringLiteral("Kühn"),
                                  QStringLiteral("MK"), QByteArray()}});
    });
    if (!here || QTest::currentTestFailed())
        return;
    const QString office = this->office();
    platform::setProgramFolder(office);
    bool dialogShown = false;
    app::setPasswordDialogRunner([&](app::TPasswordDlg &) {
        dialogShown = true;
        return int(QDialog::Rejected);
    });
    testsupport::MessageAnswers answers;
    answers.setNextAnswer(MsgButton::Ok);
    bool stopped = false;
    try {
        app::runLogin({});
    } catch (const platform::Halt &) {
        stopped = true;
    }
    app::setPasswordDialogRunner({});
    platform::setProgramFolder({});
    QVERIFY(stopped);
    QVERIFY(!dialogShown);
    QCOMPARE(answers.texts().size(), 1);
    const QString text = answers.texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("Der Benutzer ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("darf den Ordner „%1/system“ (für die Sperrdatei "
                                          "ma.dbf.lock")
                               .arg(office)),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Programm wird gestoppt.")), qPrintable(text));
}

void TestOfficeRights::sqliteNamesWhatIsMissing_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("missing");
    QTest::newRow("the file") << false << QStringLiteral("darf die Datei „%1/daten/angebot.db“");
    QTest::newRow("the folder of its logs")
        << true << QStringLiteral("darf den Ordner „%1/daten“ (für die Protokolldateien");
}

void TestOfficeRights::sqliteNamesWhatIsMissing()
{
    QFETCH(bool, fileWritable);
    QFETCH(QString, missing);
    if (fileWritable && foreignOffice().isEmpty() && ::geteuid() != 0)
        QSKIP("a file writable in a read-only folder needs a second user");
    const bool here = handOver([&](const QDir &office) {
        office.mkpath(QStringLiteral("daten"));
        const QString file = office.filePath(QStringLiteral("daten/angebot.db"));
        {
            platform::db::Database db(QStringLiteral("Angebot"));
            db.setDatabaseName(file);
            db.setCreateIfMissing(true);
            db.run(QStringLiteral("CREATE TABLE Gruppen (id INTEGER PRIMARY KEY, Gruppe TEXT)"));
            db.run(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        if (fileWritable)
            QFile::setPermissions(file, QFile::Permissions(0x6666));
    });
    if (!here || QTest::currentTestFailed())
        return;
    const QString office = this->office();
    platform::db::Database db(QStringLiteral("Angebot"));
    db.setDatabaseName(office + QStringLiteral("/daten/angebot.db"));
    try {
        db.open();
        QFAIL("opened for writing");
    } catch (const platform::db::DatabaseError &e) {
        QVERIFY2(e.message().contains(missing.arg(office)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("(Alias Angebot)")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("readonly")), qPrintable(e.message()));
    }
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestOfficeRights test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_officerights.moc"
