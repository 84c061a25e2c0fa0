#pragma once

#include "testsupport/testdatabases.h"

#include <QObject>

// The command line tool kalvor-db, through its entry point: arguments, creating, refusing and
// replacing databases, the demo office.
class TestKalvorDb : public QObject
{
    Q_OBJECT

public:
    explicit TestKalvorDb(TestDatabases *postgres) : m_postgres(postgres) {}

private slots:
    void wrongArguments_data();
    void wrongArguments();
    void createsEmptyDatabases();
    void refusesOverExistingDatabases();
    void createWithDemoData();
    void demoOffice();
    void badTargets_data();
    void badTargets();
    void foreignFileIsNeverOverwritten();
    void postgres();

private:
    TestDatabases *m_postgres;
};
