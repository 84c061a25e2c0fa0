// The letters of a dispatch run, merged for real: the batch written by the run, each letter
// document of the office, LibreOffice Writer's mail merge without a window, the PDF read back.
#include "data/schema.h"
#include "dispatch/dispatchrun.h"
#include "dispatch/mailmerge.h"
#include "platform/core/clock.h"
#include "platform/core/programfolder.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/shell/documentopener.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <memory>

using platform::MsgButton;
using platform::db::Database;

namespace {

struct Result
{
    int status = -1;
    QString output;
};

Result runTool(const QString &program, const QStringList &arguments,
               const QString &configHome = QString(), int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZZ_BUILD_DIR"), QStringLiteral(BUILD_DIR));
    // The LibreOffice profile that the letters tool keeps for its merges: made by the first run
    // of this build, kept out of the user's own cache folder.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(CACHE_DIR));
    // A LibreOffice profile of the test's own instead of the user's.
    if (!configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("timed out");
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

Result letters(const QStringList &arguments, const QString &configHome = QString())
{
    return runTool(QStringLiteral(LETTERS_TOOL), arguments, configHome);
}

// The pages of a PDF as pdftotext reads them, each as its lines without the empty ones.
QList<QStringList> pdfPages(const QString &pdf)
{
    const Result text =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QList<QStringList> pages;
    if (text.status != 0)
        return pages;
    QStringList split = text.output.split(u'\f');
    if (!split.isEmpty() && split.last().trimmed().isEmpty())
        split.removeLast();
    for (const QString &page : split) {
        QStringList lines;
        for (const QString &line : page.split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines.append(line.simplified());
        pages.append(lines);
    }
    return pages;
}

// The LibreOffice profile at configHome of a workstation where LibreOffice has been used on the
// desktop: it names this version of LibreOffice as the one last used, as LibreOffice notes when it
// first shows a document (a profile without that runs LibreOffice's graphics tests at each start).
// The rest of the profile is LibreOffice's to make.
bool usedWorkstationProfile(const QString &configHome)
{
    static const QString version = [] {
        const Result found = runTool(QStringLiteral("soffice"), {QStringLiteral("--version")});
        const QRegularExpressionMatch number =
            QRegularExpression(QStringLiteral("LibreOffice (\\d+\\.\\d+)\\.")).match(found.output);
        return found.status == 0 && number.hasMatch() ? number.captured(1) : QString();
    }();
    if (version.isEmpty())
        return true; // an unknown version: LibreOffice makes the whole profile itself
    const QString user = configHome + QStringLiteral("/libreoffice/4/user");
    QFile file(user + QStringLiteral("/registrymodifications.xcu"));
    return QDir().mkpath(user) && file.open(QIODevice::WriteOnly) &&
           file.write(
               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                              "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                              "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>%1</value>"
                              "</prop></item>\n</oor:items>\n")
                   .arg(version)
                   .toUtf8()) > 0;
}

// A record's mail-merge fields as the database holds them, in the texts a letter shows.
QHash<QString, QString> storedFields(Database &db, int kdnr)
{
    const QStringList fields = dispatch::mailMergeFields();
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM FaxAdresse WHERE KDNr = ?")
                             .arg(fields.join(QStringLiteral(", "))),
                         {kdnr});
    QHash<QString, QString> out;
    if (!q.next())
        return out;
    const data::TableDef def = data::schema::faxAdresse();
    for (int i = 0; i < fields.size(); ++i) {
        const platform::db::FieldType type = def.field(fields[i])->type;
        const QVariant held = platform::db::value::fromDb(type, q.value(i));
        out.insert(fields[i],
                   type == platform::db::FieldType::Currency
                       ? (held.isValid()
                              ? QLocale(QLocale::German, QLocale::Germany)
                                    .toString(double(held.toLongLong()) / 10000.0, 'f', 2)
                              : QString())
                       : platform::db::value::toText(type, held));
    }
    return out;
}

// The text of one letter of the office's documents for these fields, as its lines run on: a
// line whose fields are all empty is left out.
QString expectedLetter(const QHash<QString, QString> &v, const QString &typ, const QString &kind)
{
    const QString per = kind == u"Fax"     ? QStringLiteral("per Fax")
                        : kind == u"Email" ? QStringLiteral("per E-Mail")
                                           : QStringLiteral("per Post");
    QStringList parts = {QStringLiteral("Angebot %1 %2").arg(typ, per)};
    parts << v[QStringLiteral("Vorname")] + u' ' + v[QStringLiteral("Name")];
    if (!v[QStringLiteral("Name2")].isEmpty())
        parts << v[QStringLiteral("Name2")];
    if (!v[QStringLiteral("Strasse")].isEmpty())
        parts << v[QStringLiteral("Strasse")];
    parts << v[QStringLiteral("PLZ")] + u' ' + v[QStringLiteral("Ort")];
    parts << QStringLiteral("Telefax %1 · E-Mail %2 · Telefon %3 · Kunden-Nr. %4")
                 .arg(v[QStringLiteral("Telefax")], v[QStringLiteral("email")],
                      v[QStringLiteral("Telefon")], v[QStringLiteral("KDNr")]);
    parts << QStringLiteral("Ihr Anzeigenangebot");
    if (!v[QStringLiteral("Anrede")].isEmpty())
        parts << v[QStringLiteral("Anrede")];
    parts << QStringLiteral("wir bieten Ihnen eine Anzeige vom Typ %1 in der Rubrik „%2“ an, "
                            "Größe %3.")
                 .arg(v[QStringLiteral("Typ")], v[QStringLiteral("Rubrik")],
                      v[QStringLiteral("Groesse")]);
    parts << QStringLiteral("Laufzeit %1: %2 EUR, jeder Folgemonat %3 EUR.")
                 .arg(v[QStringLiteral("Laufzeit")], v[QStringLiteral("Preis")],
                      v[QStringLiteral("Folgemonat")]);
    if (!v[QStringLiteral("Laufzeit2")].isEmpty() || !v[QStringLiteral("Preis2")].isEmpty())
        parts << QStringLiteral("Oder Laufzeit %1: %2 EUR.")
                     .arg(v[QStringLiteral("Laufzeit2")], v[QStringLiteral("Preis2")]);
    if (!v[QStringLiteral("Vermittler")].isEmpty())
        parts << QStringLiteral("Vermittelt durch %1.").arg(v[QStringLiteral("Vermittler")]);
    parts << QStringLiteral("Mit freundlichen Grüßen");
    if (!v[QStringLiteral("Bearbeiter")].isEmpty())
        parts << QStringLiteral("Ihr Ansprechpartner: %1").arg(v[QStringLiteral("Bearbeiter")]);
    return parts.join(u' ').simplified();
}

// The customer number a letter names.
int letterNumber(const QStringList &page)
{
    for (const QString &line : page) {
        const qsizetype at = line.indexOf(QStringLiteral("Kunden-Nr. "));
        if (at >= 0)
            return line.mid(at + 11).section(u' ', 0, 0).toInt();
    }
    return -1;
}

// The letters of a PDF are one per record of the AZ fax batch of db, each with its fields.
void checkDemoLetters(Database &db, const QString &pdf, int records)
{
    const QList<QStringList> pages = pdfPages(pdf);
    QCOMPARE(pages.size(), records);
    QSet<int> seen;
    for (const QStringList &page : pages) {
        const int kdnr = letterNumber(page);
        QVERIFY2(!seen.contains(kdnr), qPrintable(page.join(u'|')));
        seen.insert(kdnr);
        const QHash<QString, QString> fields = storedFields(db, kdnr);
        QVERIFY2(!fields.isEmpty(), qPrintable(page.join(u'|')));
        QCOMPARE(page.join(u' ').simplified(),
                 expectedLetter(fields, QStringLiteral("AZ"), QStringLiteral("Fax")));
    }
}

// The records of the AZ fax batch of the demo office's db.
int demoFaxRecords(Database &db)
{
    QSqlQuery count = db.run(
        QStringLiteral("SELECT COUNT(*) FROM FaxAdresse WHERE Versandart = 1 AND Typ = 'AZ'"), {});
    return count.next() ? count.value(0).toInt() : -1;
}

// Runs the dispatch of (type, kind) on db in office: protocol, mail-merge file, no clearing.
void runDispatch(Database &db, int number, const QString &typ, const QString &kind);

// A new demo office in folder after a run of AZ by fax: the records of its batch, or -1.
int demoOfficeAfterFaxRun(const QString &office)
{
    const Result setup = runTool(QStringLiteral("bash"),
                                 {QStringLiteral(SETUP_SCRIPT), QStringLiteral("demo"), office});
    if (setup.status != 0) {
        qWarning("%s", qPrintable(setup.output));
        return -1;
    }
    platform::setProgramFolder(office);
    int records = -1;
    {
        Database db(QStringLiteral("Angebot"));
        db.setDatabaseName(office + QStringLiteral("/daten/angebot.db"));
        db.open();
        records = demoFaxRecords(db);
        if (records > 0)
            runDispatch(db, 1, QStringLiteral("AZ"), QStringLiteral("Fax"));
    }
    platform::setProgramFolder({});
    return records;
}

// Runs the dispatch of (type, kind) on db in office: protocol, mail-merge file, no clearing.
void runDispatch(Database &db, int number, const QString &typ, const QString &kind)
{
    testsupport::MessageAnswers answers;
    answers.setNextAnswer(MsgButton::Ok);
    answers.setNextAnswer(MsgButton::No);
    platform::setDocumentOpener([](const QString &) { return true; });
    platform::db::Table adresse(&db, QStringLiteral("FaxAdresse"));
    dispatch::DispatchRun run(db, adresse,
                              app::CurrentUser{QStringLiteral("MK"), QStringLiteral("Max Kürz")});
    run.RunDispatch(number, typ, kind);
    platform::setDocumentOpener({});
}

} // namespace

class LettersTest : public QObject
{
    Q_OBJECT

    // The office of eachLetterKind: two records of each kind (KDNr 10001, 10002 by fax, 20001,
    // 20002 by e-mail, 30001, 30002 by post), a run of each kind, the batches merged.
    struct KindsOffice
    {
        testsupport::TempOffice office;
        std::unique_ptr<Database> db;
        Result merged;
        qint64 mergeMs = 0;
    };
    std::unique_ptr<KindsOffice> m_kinds;

    // A new demo office in dir/demo after a run of AZ by fax, shared by the demo cases (none
    // changes what the other reads).
    struct DemoOffice
    {
        QTemporaryDir dir;
        int records = -1;
    };
    std::unique_ptr<DemoOffice> m_demo;

    static std::unique_ptr<DemoOffice> demoAfterFaxRun()
    {
        auto made = std::make_unique<DemoOffice>();
        made->records = demoOfficeAfterFaxRun(made->dir.filePath(QStringLiteral("demo")));
        return made;
    }

    static std::unique_ptr<KindsOffice> kindsOffice();

private slots:
    void initTestCase()
    {
        platform::Clock::setNow(QDateTime(QDate(2003, 12, 24), QTime(14, 5, 9)));
    }
    void cleanupTestCase() { platform::Clock::setNow({}); }

    void eachLetterKind_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Fax") << 1 << "Fax";
        QTest::newRow("Email") << 2 << "Email";
        QTest::newRow("Post") << 3 << "Post";
    }
    // Names beyond the code page, a ";" and a quote, an empty field, a line break, leading
    // zeros: each letter reads what the database holds. The records of every kind are in one
    // office and stay out of the other kinds' batches; its three batches are merged by one
    // LibreOffice (pdfs), each into its own PDF.
    void eachLetterKind()
    {
        QFETCH(int, number);
        QFETCH(QString, kind);
        if (!m_kinds)
            m_kinds = kindsOffice();
        QVERIFY(m_kinds);
        Database &db = *m_kinds->db;
        const QString file =
            m_kinds->office.path(QStringLiteral("Serienbrief/AZ-%1.pdf").arg(kind));
        QVERIFY2(m_kinds->merged.output.contains(file), qPrintable(m_kinds->merged.output));
        qInfo("merged in %lld ms", qlonglong(m_kinds->mergeMs));
        const int first = number * 10000 + 1;
        const QList<QStringList> pages = pdfPages(file);
        QCOMPARE(pages.size(), 2);
        for (const QStringList &page : pages) {
            const int kdnr = letterNumber(page);
            QVERIFY2(kdnr == first || kdnr == first + 1, qPrintable(page.join(u'|')));
            QCOMPARE(page.join(u' ').simplified(),
                     expectedLetter(storedFields(db, kdnr), QStringLiteral("AZ"), kind));
            if (kdnr == first) {
                // The line break of Name2 is one in the letter.
                QVERIFY(page.contains(QStringLiteral("Hinterhaus")));
                QVERIFY(page.contains(QStringLiteral("bei Kowalski")));
                QVERIFY(page.contains(QStringLiteral("04109 Leipzig")));
            }
        }
    }

    // One LibreOffice for several batches: the one that cannot be merged (KL by post, never
    // run) is reported as pdf reports it, the batches after it are merged all the same
    // (eachLetterKind reads them), and the exit status is that of the failure.
    void pdfsOfSeveralBatches()
    {
        if (!m_kinds)
            m_kinds = kindsOffice();
        QVERIFY(m_kinds);
        QCOMPARE(m_kinds->merged.status, 1);
        const QString &output = m_kinds->merged.output;
        QVERIFY2(output.contains(QStringLiteral("kalvor-letters: Für KL-Post gibt es noch keinen "
                                                "Versandlauf")),
                 qPrintable(output));
        for (const QString &kind :
             {QStringLiteral("Fax"), QStringLiteral("Email"), QStringLiteral("Post")})
            QVERIFY2(output.contains(
                         m_kinds->office.path(QStringLiteral("Serienbrief/AZ-%1.pdf").arg(kind))),
                     qPrintable(output));
        QVERIFY(!QFile::exists(m_kinds->office.path(QStringLiteral("Serienbrief/KL-Post.pdf"))));
        // A type without its dispatch kind is a wrong call.
        const Result odd =
            letters({QStringLiteral("pdfs"), m_kinds->office.path(), QStringLiteral("AZ")});
        QCOMPARE(odd.status, 2);
    }

    // The office that ./run starts on: a run of AZ by fax gives one letter per record of the
    // batch, each with that record's fields.
    void demoOffice()
    {
        if (!m_demo)
            m_demo = demoAfterFaxRun();
        const QString office = m_demo->dir.filePath(QStringLiteral("demo"));
        const int records = m_demo->records;
        QVERIFY(records > 0);
        const Result pdf =
            letters({QStringLiteral("pdf"), office, QStringLiteral("AZ"), QStringLiteral("Fax")});
        QVERIFY2(pdf.status == 0, qPrintable(pdf.output));
        Database db(QStringLiteral("Angebot"));
        db.setDatabaseName(office + QStringLiteral("/daten/angebot.db"));
        db.open();
        checkDemoLetters(db, office + QStringLiteral("/Serienbrief/AZ-Fax.pdf"), records);
    }

    // As on a desktop where LibreOffice has been used: the workstation connected once, the
    // letter merged through the data source that it names itself, as Writer does when the user
    // prints it in a LibreOffice started anew; again after the office folder has moved and the
    // workstation, which mounts it elsewhere now, has connected again: the name moves along.
    void demoOfficeOwnDataSource()
    {
        // The demo office moves below: no later case reads it.
        const std::unique_ptr<DemoOffice> demo = m_demo ? std::move(m_demo) : demoAfterFaxRun();
        QTemporaryDir &dir = demo->dir;
        const QString office = dir.filePath(QStringLiteral("demo"));
        const int records = demo->records;
        QVERIFY(records > 0);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        const QString moved = dir.filePath(QStringLiteral("elsewhere/buero"));
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(usedWorkstationProfile(config));
        for (const QString &folder : {office, moved}) {
            if (folder == moved)
                QVERIFY(QDir().rename(office, moved));
            const Result connected = letters({QStringLiteral("connect"), folder}, config);
            QVERIFY2(connected.status == 0, qPrintable(connected.output));
            const QString pdf = dir.filePath(QStringLiteral("letters.pdf"));
            QFile::remove(pdf);
            const Result merged =
                runTool(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(MERGE_SCRIPT), QStringLiteral(LETTERS_TOOL),
                         config + QStringLiteral("/libreoffice/4"),
                         folder + QStringLiteral("/vorlagen/AZ-Fax.odt"), pdf});
            QVERIFY2(merged.status == 0, qPrintable(merged.output));
            QVERIFY2(
                merged.output.contains(QStringLiteral("document: Kalvor-Serienbrief / AZ-Fax")),
                qPrintable(merged.output));
            const QString location =
                QUrl::fromLocalFile(folder + QStringLiteral("/Serienbrief/Serienbrief.odb"))
                    .toString(QUrl::FullyEncoded);
            QVERIFY2(merged.output.contains(QStringLiteral("registered: %1\n").arg(location)),
                     qPrintable(merged.output));
            Database db(QStringLiteral("Angebot"));
            db.setDatabaseName(folder + QStringLiteral("/daten/angebot.db"));
            db.open();
            checkDemoLetters(db, pdf, records);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void pdfOfNothing_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        QTest::newRow("no run yet") << QByteArray("[Word]\r\nAZ-Fax=vorlagen/AZ-Fax.odt\r\n")
                                    << "Für AZ-Fax gibt es noch keinen Versandlauf";
        QTest::newRow("no key") << QByteArray("[Word]\r\n") << "kein Dokument für AZ-Fax";
        QTest::newRow("no document")
            << QByteArray("[Word]\r\nAZ-Fax=vorlagen/weg.odt\r\n") << "gibt es nicht";
        QTest::newRow("empty batch")
            << QByteArray("[Word]\r\nAZ-Fax=vorlagen/AZ-Fax.odt\r\n") << "hatte keine Angebote";
    }
    // Without a batch, a key, a document or a record the command says what is missing and
    // makes nothing.
    void pdfOfNothing()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        testsupport::TempOffice office;
        office.write(QStringLiteral("kalvor.ini"), ini);
        office.write(QStringLiteral("vorlagen/AZ-Fax.odt"), "Brief");
        if (!QTest::currentDataTag() || qstrcmp(QTest::currentDataTag(), "no run yet") != 0)
            office.write(QStringLiteral("Serienbrief/AZ-Fax.csv"), "\xEF\xBB\xBF\"KDNr\"\r\n");
        const Result pdf = letters(
            {QStringLiteral("pdf"), office.path(), QStringLiteral("AZ"), QStringLiteral("Fax")});
        QCOMPARE(pdf.status, 1);
        QVERIFY2(pdf.output.contains(message), qPrintable(pdf.output));
        QVERIFY(!QFile::exists(office.path(QStringLiteral("Serienbrief/AZ-Fax.pdf"))));
    }
};

std::unique_ptr<LettersTest::KindsOffice> LettersTest::kindsOffice()
{
    auto made = std::make_unique<KindsOffice>();
    testsupport::TempOffice &office = made->office;
    office.write(QStringLiteral("txt/typen.txt"), "AZ\r\nKL\r\n");
    office.write(QStringLiteral("txt/angebot.txt"), "Fax\r\nEmail\r\nPost\r\n");
    office.write(QStringLiteral("kalvor.ini"), "[Word]\r\nAZ-Fax=vorlagen/AZ-Fax.odt\r\n"
                                               "AZ-Email=vorlagen/AZ-Email.odt\r\n"
                                               "AZ-Post=vorlagen/AZ-Post.odt\r\n"
                                               "KL-Post=vorlagen/KL-Post.odt\r\n");
    const Result documents = letters({QStringLiteral("documents"), office.path()});
    if (documents.status != 0 ||
        !QFile::exists(office.path(QStringLiteral("vorlagen/KL-Post.odt")))) {
        qWarning("%s", qPrintable(documents.output));
        return {};
    }

    made->db = std::make_unique<Database>(QStringLiteral("Angebot"));
    Database &db = *made->db;
    db.setDatabaseName(office.path(QStringLiteral("angebot.db")));
    db.setCreateIfMissing(true);
    db.open();
    data::schema::createTables(db, {data::schema::faxAdresse()});
    const QString insert = QStringLiteral(
        "INSERT INTO FaxAdresse (KDNr, Anrede, Vorname, Name, Name2, Strasse, PLZ, Ort, "
        "Telefax, email, Telefon, Typ, Rubrik, Laufzeit, Preis, Folgemonat, Laufzeit2, "
        "Preis2, Groesse, Vermittler, Bearbeiter, Versandart) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QStringList kinds = {QStringLiteral("Fax"), QStringLiteral("Email"),
                               QStringLiteral("Post")};
    for (int number = 1; number <= 3; ++number) {
        db.run(insert, {number * 10000 + 1,
                        QStringLiteral("Sehr geehrter Herr Wójcik,"),
                        QStringLiteral("Łukasz"),
                        QStringLiteral("Wójcik"),
                        QStringLiteral("Hinterhaus\nbei Kowalski"),
                        QStringLiteral("Łódzka 5"),
                        QStringLiteral("04109"),
                        QStringLiteral("Leipzig"),
                        QStringLiteral("03412345678"),
                        QStringLiteral("l.wojcik@example.org"),
                        QStringLiteral("0341 2345677"),
                        QStringLiteral("AZ"),
                        QStringLiteral("Immobilien"),
                        QStringLiteral("3 Monate"),
                        1234.5,
                        99.0,
                        QStringLiteral("6 Monate"),
                        2000.0,
                        QStringLiteral("2x50 mm"),
                        QStringLiteral("Anja Schäfer"),
                        QStringLiteral("MK"),
                        number});
        db.run(insert, {number * 10000 + 2,
                        QVariant(),
                        QStringLiteral("Hans \"Hansi\""),
                        QStringLiteral("Müller; Söhne"),
                        QVariant(),
                        QStringLiteral("Königstraße 1"),
                        QStringLiteral("01067"),
                        QStringLiteral("Dresden"),
                        QVariant(),
                        QVariant(),
                        QVariant(),
                        QStringLiteral("AZ"),
                        QStringLiteral("Kfz-Markt"),
                        QStringLiteral("1 Monat"),
                        1234.5,
                        QVariant(),
                        QVariant(),
                        QVariant(),
                        QStringLiteral("1 Spalte"),
                        QVariant(),
                        QStringLiteral("MK"),
                        number});
    }
    // Another type's record of a kind stays out of that kind's batch.
    db.run(insert, {40003,
                    QVariant(),
                    QStringLiteral("Eva"),
                    QStringLiteral("Andere"),
                    QVariant(),
                    QVariant(),
                    QStringLiteral("10115"),
                    QStringLiteral("Berlin"),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QStringLiteral("KL"),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    1});
    for (int number = 1; number <= 3; ++number)
        runDispatch(db, number, QStringLiteral("AZ"), kinds[number - 1]);

    QElapsedTimer timer;
    timer.start();
    made->merged =
        letters({QStringLiteral("pdfs"), office.path(), QStringLiteral("AZ"), QStringLiteral("Fax"),
                 QStringLiteral("KL"), QStringLiteral("Post"), QStringLiteral("AZ"),
                 QStringLiteral("Email"), QStringLiteral("AZ"), QStringLiteral("Post")});
    made->mergeMs = timer.elapsed();
    return made;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Without LibreOffice and its Python bridge there is nothing to merge with.
    const Result uno = runTool(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral("-c"), QStringLiteral("import uno")});
    const bool soffice = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    if (uno.status != 0 || !soffice) {
        std::printf("SKIP: LibreOffice Writer or python3-uno is not installed (%s)\n",
                    soffice ? "import uno fails" : "no soffice");
        return 77;
    }
    LettersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_letters.moc"
