#include "testsupport/testdatabases.h"
#include "tst_officeimport.h"
#include "tst_reading.h"

#include <QCoreApplication>
#include <QTest>

// The cases that write databases run on SQLite always and on PostgreSQL when the test server
// is there. The cases on Access files are test_import_mdb's.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int status = 0;
    SqliteDatabases sqlite;
    bool failed = false;
    // A server that was promised but does not answer is a failure.
    const std::unique_ptr<PostgresDatabases> postgres = PostgresDatabases::fromEnvironment(&failed);
    if (failed)
        status = 1;
    {
        TestReading reading;
        status |= QTest::qExec(&reading, argc, argv);
    }
    {
        TestStaffImport staff;
        status |= QTest::qExec(&staff, argc, argv);
    }
    QList<TestDatabases *> engines{&sqlite};
    if (postgres)
        engines.append(postgres.get());
    for (TestDatabases *engine : engines) {
        TestOfficeImport office(engine);
        status |= QTest::qExec(&office, argc, argv);
    }
    return status;
}
