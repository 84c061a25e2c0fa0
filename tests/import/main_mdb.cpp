#include "testsupport/testdatabases.h"
#include "tst_mdbsource.h"
#include "tst_mdbtools.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdio>

// Exit code for CTest's SKIP_RETURN_CODE: the Access samples are not there.
constexpr int kSkipped = 77;

// Reading Access files through mdbtools. The cases on the sample files run on SQLite always and
// on PostgreSQL when the test server is there; without the samples, CTest shows the run as
// skipped with the reason, after the cases that need no sample.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int status = 0;
    SqliteDatabases sqlite;
    bool failed = false;
    const std::unique_ptr<PostgresDatabases> postgres = PostgresDatabases::fromEnvironment(&failed);
    if (failed)
        status = 1;
    {
        TestMdbTools tools;
        status |= QTest::qExec(&tools, argc, argv);
    }
    QString reason;
    if (!mdbSamplesThere(&reason)) {
        std::fprintf(stderr, "SKIPPED: %s\n", qPrintable(reason));
        return status != 0 ? status : kSkipped;
    }
    QList<TestDatabases *> engines{&sqlite};
    if (postgres)
        engines.append(postgres.get());
    for (TestDatabases *engine : engines) {
        TestMdbSource mdb(engine);
        status |= QTest::qExec(&mdb, argc, argv);
    }
    return status;
}
