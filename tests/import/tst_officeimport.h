#pragma once

#include "testsupport/testdatabases.h"

#include <QObject>

// The office's tables taken over through kalvor-import's entry point, from small sources in
// mdb-export's form: the mapping of names, the kept values and ids, the derived columns, the
// checks and the refusals, on one engine.
class TestOfficeImport : public QObject
{
    Q_OBJECT

public:
    explicit TestOfficeImport(TestDatabases *databases) : m_databases(databases) {}

private slots:
    void offerDatabase();
    void velmaroDatabase();
    void report();
    void countersContinueAfterKeptIds();
    void tablesAsNewOnes();
    void failedReplaceKeepsData();
    void refusesDatabaseWithData();
    void badSources_data();
    void badSources();
    void longTables();
    void progressOnLongTables();
    void wrongArguments_data();
    void wrongArguments();
    void foreignTargetFileStays();

private:
    TestDatabases *m_databases;
};

// The old staff table taken over into the office folder.
class TestStaffImport : public QObject
{
    Q_OBJECT

private slots:
    void keepsStaffAndOldPasswords();
    void readsOldCodePage();
    void refusesTableWithStaff();
    void refusesBrokenOldTable_data();
    void refusesBrokenOldTable();
    void refusesMissingOldTable();
};
