#pragma once

#include "testsupport/testdatabases.h"

#include <QObject>

// The schema, its lookup field, its fixed queries, creating and filling the databases; run once
// per database engine.
class TestSchema : public QObject
{
    Q_OBJECT

public:
    explicit TestSchema(TestDatabases *databases) : m_databases(databases) {}

private slots:
    void init();
    void cleanup();

    void tablesReadBackAsDefined_data();
    void tablesReadBackAsDefined();
    void tablesLiveInTheirDatabases();
    void indexesExist();
    void nameAndNumberOrders();
    void currencyIsExact_data();
    void currencyIsExact();
    void longTextsAreCutToTheFieldSize_data();
    void longTextsAreCutToTheFieldSize();
    void gruppenName_data();
    void gruppenName();
    void choosingAGruppenNameWritesTheGroup();
    void versandartNullReadsAsZero_data();
    void versandartNullReadsAsZero();
    void agentsAreActiveStaffInNameOrder();
    void groupsQueryGivesAllRows();
    void creatingOverExistingTablesRefuses();
    void replacingMakesEmptyTables();
    void demoData();

private:
    // On a server: the databases of the case before, emptied, where that case left their
    // make-up as it was made.
    bool takeEmptied();

    TestDatabases *m_databases;
    std::unique_ptr<platform::db::Database> m_velmaro;
    std::unique_ptr<platform::db::Database> m_angebot;
    std::unique_ptr<platform::db::Database> m_keptVelmaro;
    std::unique_ptr<platform::db::Database> m_keptAngebot;
    QString m_madeVelmaro, m_madeAngebot; // their make-up as made
};
