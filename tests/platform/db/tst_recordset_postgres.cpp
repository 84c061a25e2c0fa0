#include "recordsetsuite.h"

#include <QSqlQuery>
#include <QTest>

// The shared office database: the server that ./test starts, named by ZZ_TEST_PG_URI.
class TestRecordSetPostgres : public RecordSetSuite
{
    Q_OBJECT

protected:
    QString databaseName() override { return m_uri; }
    QString skipReason() override
    {
        m_uri = qEnvironmentVariable("ZZ_TEST_PG_URI");
        if (m_uri.isEmpty())
            return QStringLiteral("PostgreSQL half skipped: ZZ_TEST_PG_URI is not set "
                                  "(./test sets it when it can start a throwaway server)");
        platform::db::Database probe(QStringLiteral("Angebot"));
        probe.setDatabaseName(m_uri);
        try {
            probe.open();
        } catch (const platform::db::DatabaseError &e) {
            return QStringLiteral("PostgreSQL half skipped: the server of ZZ_TEST_PG_URI "
                                  "cannot be reached: ") +
                   e.message();
        }
        return {};
    }
    void breakConnection(platform::db::Database &db) override
    {
        // The server ends every other session, as a restart or a network failure would.
        platform::db::Database admin(QStringLiteral("Admin"));
        admin.setDatabaseName(m_uri);
        admin.run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                 "datname = current_database() AND pid <> pg_backend_pid()"));
        Q_UNUSED(db);
    }

private:
    QString m_uri;
};

QObject *newPostgresSuite()
{
    return new TestRecordSetPostgres;
}

#include "tst_recordset_postgres.moc"
