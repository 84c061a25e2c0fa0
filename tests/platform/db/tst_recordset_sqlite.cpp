#include "recordsetsuite.h"

#include <QTemporaryDir>
#include <QTest>

// The embedded default: a database file per case.
class TestRecordSetSqlite : public RecordSetSuite
{
    Q_OBJECT

protected:
    QString databaseName() override
    {
        if (!m_dir)
            m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->filePath(QStringLiteral("kunden.db"));
    }
    void breakConnection(platform::db::Database &db) override
    {
        // A file database has no line to cut; closing the handle under the record sets fails
        // their next statement the same way.
        db.connection().close();
    }
    void removeDatabase() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QObject *newSqliteSuite()
{
    return new TestRecordSetSqlite;
}

#include "tst_recordset_sqlite.moc"
