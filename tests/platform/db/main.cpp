#include "tst_orderkeys.h"
#include "tst_values.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

QObject *newSqliteSuite();
QObject *newPostgresSuite();

// Qt Test reports an exception that leaves a test function as a failure and then throws it on;
// caught here it fails the run instead of aborting into the crash handler, which can hang.
static int run(QObject *suite, int argc, char *argv[])
{
    try {
        return QTest::qExec(suite, argc, argv);
    } catch (...) {
        return 1;
    }
}

// One executable for the data layer: conversions, the in-memory keys, then the record-set suite on
// each engine.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        TestValues values;
        failed += run(&values, argc, argv);
    }
    {
        TestOrderKeys keys;
        failed += run(&keys, argc, argv);
    }
    for (QObject *(*make)() : {newSqliteSuite, newPostgresSuite}) {
        std::unique_ptr<QObject> suite(make());
        failed += run(suite.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
