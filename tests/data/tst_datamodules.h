#pragma once

#include "testsupport/testdatabases.h"

#include <QObject>

// The data modules Data and DataF: their creation from kalvor.ini, the stop without a database
// path, and failed opens that leave the module standing.
class TestDataModules : public QObject
{
    Q_OBJECT

public:
    // postgres: the test server's databases, or null when there is none.
    explicit TestDataModules(TestDatabases *postgres) : m_postgres(postgres) {}

private slots:
    void initTestCase();
    void missingPathStops_data();
    void missingPathStops();
    void pathOpensVelmaro();
    void offerModule_data();
    void offerModule();
    void unopenableDatabaseIsReportedAndModuleStays_data();
    void unopenableDatabaseIsReportedAndModuleStays();
    void postgresPaths();

private:
    TestDatabases *m_postgres;
};
