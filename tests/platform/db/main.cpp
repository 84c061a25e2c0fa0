#include "tst_orderkeys.h"
#include "tst_values.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

QObject *newSqliteSuite();
QObject *newPostgresSuite();

// One executable for the data layer: conversions, the in-memory keys, then the record-set suite on
// each engine.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        TestValues values;
        failed += QTest::qExec(&values, argc, argv);
    }
    {
        TestOrderKeys keys;
        failed += QTest::qExec(&keys, argc, argv);
    }
    for (QObject *(*make)() : {newSqliteSuite, newPostgresSuite}) {
        std::unique_ptr<QObject> suite(make());
        failed += QTest::qExec(suite.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
