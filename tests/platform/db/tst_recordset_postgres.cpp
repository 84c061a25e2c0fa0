#include "platform/db/field.h"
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

    platform::db::Database &fixtureDatabase() override
    {
        // Kept for the whole run, under a name of its own that breakConnection() spares.
        if (!m_fixture) {
            m_fixture = std::make_unique<platform::db::Database>(QStringLiteral("Fixture"));
            m_fixture->setDatabaseName(m_uri + (m_uri.contains(u'?') ? u'&' : u'?') +
                                       QStringLiteral("application_name=zz_fixture"));
            m_fixture->setKeepConnection(true);
        }
        return *m_fixture;
    }
    QString tablesFingerprint() override
    {
        // Everything of the schema that a case may add, drop or change: relations (tables,
        // indexes, sequences, views) with their owner and rights, columns (dropped ones too),
        // indexes, constraints, triggers and domains.
        QSqlQuery q = fixtureDatabase().run(QStringLiteral(
            "WITH r AS (SELECT oid, relname FROM pg_class "
            "WHERE relnamespace = current_schema()::regnamespace) "
            "SELECT md5(string_agg(x, '|' ORDER BY x)) FROM ("
            "SELECT concat_ws(':', c.relname, c.relkind, c.relowner, c.relacl, c.relhastriggers) "
            "FROM pg_class c JOIN r USING (oid) "
            "UNION ALL SELECT concat_ws(':', r.relname, a.attnum, a.attname, a.atttypid, "
            "a.atttypmod, a.attnotnull, a.attidentity, a.attisdropped, a.atthasdef, a.attacl) "
            "FROM pg_attribute a JOIN r ON r.oid = a.attrelid WHERE a.attnum > 0 "
            "UNION ALL SELECT concat_ws(':', r.relname, i.indrelid, i.indkey, i.indisunique, "
            "i.indexprs) FROM pg_index i JOIN r ON r.oid = i.indexrelid "
            "UNION ALL SELECT concat_ws(':', r.relname, n.conname, n.contype, n.conkey, "
            "n.confrelid) FROM pg_constraint n JOIN r ON r.oid = n.conrelid "
            "UNION ALL SELECT concat_ws(':', r.relname, t.tgname, t.tgenabled, t.tgtype, "
            "t.tgfoid, t.tgattr) FROM pg_trigger t JOIN r ON r.oid = t.tgrelid "
            "UNION ALL SELECT concat_ws(':', y.typname, y.typtype) FROM pg_type y "
            "WHERE y.typnamespace = current_schema()::regnamespace AND y.typtype = 'd') f(x)"));
        return q.next() ? q.value(0).toString() : QString();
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

    void catalogReadsColumnsAsDeclared()
    {
        using platform::db::FieldType;
        platform::db::Database &db = *m_db;
        const auto cleanUp = [&] {
            db.run(QStringLiteral("DROP TABLE IF EXISTS zz_katalog"));
            db.run(QStringLiteral("DROP TABLE IF EXISTS zz_zweiteilig"));
            db.run(QStringLiteral("DROP DOMAIN IF EXISTS zz_plz"));
        };
        cleanUp();
        db.run(QStringLiteral("CREATE DOMAIN zz_plz AS varchar(12)"));
        db.run(QStringLiteral(
            "CREATE TABLE zz_katalog (nr bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
            "weg integer, kurz varchar(30), code char(5), plz zz_plz, betrag numeric(19,4), "
            "faktor double precision, wann timestamp, tag date, ja boolean, notiz text, "
            "klein smallint, gross bigint, zahl integer, lfd serial, kurz_sortkey text)"));
        db.run(QStringLiteral("ALTER TABLE zz_katalog DROP COLUMN weg"));
        db.run(QStringLiteral("INSERT INTO zz_katalog (kurz, zahl) VALUES ('eins', 1)"));
        const QStringList expected = {
            QStringLiteral("nr %1 0").arg(int(FieldType::AutoInc)),
            QStringLiteral("kurz %1 30").arg(int(FieldType::String)),
            QStringLiteral("code %1 5").arg(int(FieldType::String)),
            QStringLiteral("plz %1 12").arg(int(FieldType::String)),
            QStringLiteral("betrag %1 0").arg(int(FieldType::Currency)),
            QStringLiteral("faktor %1 0").arg(int(FieldType::Float)),
            QStringLiteral("wann %1 0").arg(int(FieldType::DateTime)),
            QStringLiteral("tag %1 0").arg(int(FieldType::DateTime)),
            QStringLiteral("ja %1 0").arg(int(FieldType::Boolean)),
            QStringLiteral("notiz %1 0").arg(int(FieldType::Memo)),
            QStringLiteral("klein %1 0").arg(int(FieldType::SmallInt)),
            QStringLiteral("gross %1 0").arg(int(FieldType::LargeInt)),
            QStringLiteral("zahl %1 0").arg(int(FieldType::Integer)),
            QStringLiteral("lfd %1 0").arg(int(FieldType::AutoInc)),
        };
        const auto described = [](const platform::db::Table &t) {
            QStringList out;
            for (const platform::db::FieldDef &def : t.fieldDefs())
                out.append(
                    QStringLiteral("%1 %2 %3").arg(def.name).arg(int(def.type)).arg(def.size));
            return out;
        };
        try {
            // Opened again on the same connection, and once more on a new one after the old
            // one broke: the table reads the same each time.
            for (int round = 0; round < 3; ++round) {
                if (round == 2) {
                    breakConnection(db);
                    QVERIFY_THROWS_EXCEPTION(platform::db::DatabaseError,
                                             db.run(QStringLiteral("SELECT 1")));
                }
                platform::db::Table t(&db, QStringLiteral("zz_katalog"));
                t.open();
                QCOMPARE(described(t), expected);
                QCOMPARE(t.recordCount(), 1);
                QCOMPARE(t.field(QStringLiteral("kurz")).asString(), QStringLiteral("eins"));
            }
            // A primary key of two columns is no row id.
            db.run(QStringLiteral("CREATE TABLE zz_zweiteilig (a integer, b integer, "
                                  "PRIMARY KEY (a, b))"));
            platform::db::Table two(&db, QStringLiteral("zz_zweiteilig"));
            QVERIFY_THROWS_EXCEPTION(platform::db::DatabaseError, two.open());
        } catch (const platform::db::DatabaseError &e) {
            cleanUp();
            QFAIL(qPrintable(e.message()));
        }
        cleanUp();
    }

private:
    static QString ownApplicationName()
    {
        return QStringLiteral("zz_recordset_%1").arg(QCoreApplication::applicationPid());
    }

    QString m_uri;
    std::unique_ptr<platform::db::Database> m_fixture;
};

QObject *newPostgresSuite()
{
    return new TestRecordSetPostgres;
}

#include "tst_recordset_postgres.moc"
