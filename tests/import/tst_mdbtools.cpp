#include "tst_mdbtools.h"

#include "importer.h"
#include "tst_mdbsource.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>
#include <sys/resource.h>

using accessimport::CsvRecord;
using accessimport::ImportError;
using accessimport::MdbSource;
using accessimport::ToolLimits;

void TestMdbTools::init()
{
    m_path = qgetenv("PATH");
}

void TestMdbTools::cleanup()
{
    qputenv("PATH", m_path);
}

void TestMdbTools::fakeProgram(const QString &name, const QByteArray &script)
{
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile f(QDir(bin).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + script);
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
}

// mdb-tables on this file grows until the machine has no memory left. The test runs under an
// address space of its own (see CMakeLists.txt), so that it cannot hurt the machine even when
// the program's own limit is missing: then mdb-tables fails at the test's limit, and the message
// does not name its own.
void TestMdbTools::damagedFileStaysWithinItsMemory()
{
    QFile whole(mdbSample(QStringLiteral("DateTestDatabase.mdb")));
    if (!whole.exists())
        QSKIP("the Access samples are not beside this checkout");
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QString path = m_dir.filePath(QStringLiteral("beschaedigt.mdb"));
    QFile cut(path);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(155193));
    cut.close();

    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(accessimport::runKalvorImport({QStringLiteral("show"), path}, o, e), 1);
    e.flush();
    QVERIFY2(
        err.contains(QStringLiteral("mdb-tables kann „%1“ nicht lesen: abgebrochen").arg(path)),
        qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("mdb-tables läuft mit höchstens 1 GB Speicher und 32 "
                                         "Sekunden Wartezeit")),
             qPrintable(err));
    // The largest of this test's programs so far stayed within its own limit.
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    QVERIFY2(usage.ru_maxrss < 1024 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
}

void TestMdbTools::programsRunUnderTheirLimits()
{
    fakeProgram(QStringLiteral("mdb-tables"), "ulimit -v\nulimit -c\n");
    const QString path = m_dir.filePath(QStringLiteral("alt.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    MdbSource source(path);
    // Address space in kB, core files.
    QCOMPARE(source.tables(), (QStringList{QStringLiteral("1048576"), QStringLiteral("0")}));
}

void TestMdbTools::stalledProgramIsEnded_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("listing the tables") << QStringLiteral("mdb-tables");
    QTest::newRow("exporting a table") << QStringLiteral("mdb-export");
}

// The program writes 300 bytes and then nothing more, without ending. Its waiting limit is set
// short, so that the case waits a fraction of a second for it.
void TestMdbTools::stalledProgramIsEnded()
{
    QFETCH(QString, program);
    fakeProgram(program, "printf 'Name\\n%299s' x\nexec sleep 600\n");
    const QString path = m_dir.filePath(QStringLiteral("alt.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    MdbSource source(path);
    ToolLimits limits;
    limits.waitMs = 300;
    source.setLimits(limits);
    try {
        if (program == u"mdb-tables") {
            source.tables();
        } else {
            const auto reader = source.read(QStringLiteral("Tabelle"));
            CsvRecord record;
            while (reader->next(record)) {
            }
            reader->finish();
        }
        QFAIL("no error");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("%1 kann „%2“ nicht lesen: nach 0,3 Sekunden ohne Ende "
                                    "beendet (%1 läuft mit höchstens 1 GB Speicher und 0,3 "
                                    "Sekunden Wartezeit")
                         .arg(program, path)),
                 qPrintable(e.message()));
    }
}

void TestMdbTools::crashMidStreamIsTheProgramsFailure()
{
    fakeProgram(QStringLiteral("mdb-export"),
                "printf 'ID,Name\\n1,\"Meier\"\\n2,\"Mül'\nkill -SEGV $$\n");
    const QString path = m_dir.filePath(QStringLiteral("alt.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    MdbSource source(path);
    ToolLimits limits;
    limits.waitMs = 1000;
    source.setLimits(limits);
    const auto reader = source.read(QStringLiteral("Tabelle"));
    QCOMPARE(reader->header(), (QStringList{QStringLiteral("ID"), QStringLiteral("Name")}));
    CsvRecord record;
    QVERIFY(reader->next(record));
    try {
        reader->next(record);
        QFAIL("no error");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("mdb-export kann „%1“ nicht lesen: abgebrochen").arg(path)),
                 qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("Anführungszeichen")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("(mdb-export läuft mit höchstens 1 GB "
                                                     "Speicher und 1 Sekunde Wartezeit für")),
                 qPrintable(e.message()));
    }
}

QObject *newMdbToolsTest()
{
    return new TestMdbTools;
}
