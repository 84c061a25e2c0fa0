#include "testsupport/testdatabases.h"
#include "tst_datamodules.h"
#include "tst_kalvordb.h"
#include "tst_schema.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

// The schema cases run on SQLite always and on PostgreSQL when the test server is there.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    int status = 0;
    SqliteDatabases sqlite;
    std::unique_ptr<PostgresDatabases> postgres;
    const QString uri = PostgresDatabases::serverUri();
    if (!uri.isEmpty()) {
        try {
            postgres = std::make_unique<PostgresDatabases>(uri);
            postgres->freshName(QStringLiteral("probe"));
        } catch (const platform::Error &e) {
            std::fprintf(stderr, "PostgreSQL half not run: %s\n", qPrintable(e.message()));
            postgres.reset();
            status = 1; // a server that was promised but does not answer is a failure
        }
    } else {
        std::fprintf(stderr, "PostgreSQL half not run: ZZ_TEST_PG_URI is not set.\n");
    }
    {
        TestSchema onSqlite(&sqlite);
        status |= QTest::qExec(&onSqlite, argc, argv);
    }
    if (postgres) {
        TestSchema onPostgres(postgres.get());
        status |= QTest::qExec(&onPostgres, argc, argv);
    }
    {
        TestDataModules modules(postgres.get());
        status |= QTest::qExec(&modules, argc, argv);
    }
    {
        TestKalvorDb tool(postgres.get());
        status |= QTest::qExec(&tool, argc, argv);
    }
    return status;
}
