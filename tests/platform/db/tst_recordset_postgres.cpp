#include "recordsetsuite.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>

// The shared office database: the server that ./test starts, named by ZZ_TEST_PG_URI. Other test
// programs use the same database at the same time, so the suite marks its own sessions with an
// application name and a broken connection ends only those.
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
        // libpq takes the application name of every later connection of this process from here.
        qputenv("PGAPPNAME", ownApplicationName().toUtf8());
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
        // The server ends the suite's other sessions, as a restart or a network failure would.
        platform::db::Database admin(QStringLiteral("Admin"));
        admin.setDatabaseName(m_uri);
        admin.run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                 "datname = current_database() AND application_name = ? AND "
                                 "pid <> pg_backend_pid()"),
                  {ownApplicationName()});
        Q_UNUSED(db);
    }

private slots:
    void brokenConnectionSparesOtherPrograms()
    {
        // Another test program's session on the same database.
        const QChar glue = m_uri.contains(u'?') ? u'&' : u'?';
        platform::db::Database other(QStringLiteral("Andere"));
        other.setDatabaseName(m_uri + glue + QStringLiteral("application_name=zz_andere"));
        other.setKeepConnection(true);
        try {
            other.run(QStringLiteral("SELECT 1"));
            breakConnection(*m_db);
            QSqlQuery alive = other.run(QStringLiteral("SELECT 1"));
            QVERIFY(alive.next());
        } catch (const platform::db::DatabaseError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    static QString ownApplicationName()
    {
        return QStringLiteral("zz_recordset_%1").arg(QCoreApplication::applicationPid());
    }

    QString m_uri;
};

QObject *newPostgresSuite()
{
    return new TestRecordSetPostgres;
}

#include "tst_recordset_postgres.moc"
