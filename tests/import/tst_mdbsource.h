#pragma once

#include "testsupport/testdatabases.h"

#include <QObject>

// The path of an Access sample file beside the checkout (or in ZZ_MDB_FIXTURES).
QString mdbSample(const QString &file);
// Whether the samples are there; otherwise the reason they are not.
bool mdbSamplesThere(QString *reason);

// Reading Access files through mdbtools, on the sample files: tables, column types, rows as
// exported (line breaks, quotes, umlauts, dates, amounts), and a typed table taken over whole.
class TestMdbSource : public QObject
{
    Q_OBJECT

public:
    explicit TestMdbSource(TestDatabases *databases) : m_databases(databases) {}

private slots:
    void initTestCase();
    void tables_data();
    void tables();
    void columnTypes_data();
    void columnTypes();
    void exportedTexts();
    void amountsAndCounts_data();
    void amountsAndCounts();
    void importsTypedTables();
    void refusesUnwritableDates();
    void notAnAccessFile();
    void showCommand();

private:
    TestDatabases *m_databases;
};
