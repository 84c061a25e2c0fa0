/*
 * Makes and removes the databases that tests run on. For SQLite, freshName() just invents a file
 * name in a temporary folder; for PostgreSQL it creates a schema at once and returns a URI that
 * leads into it. PostgresDatabases remembers its schemas and drops them in its destructor over one
 * kept admin connection, while OwnPostgresDatabase creates and drops a whole database. The process
 * id in the PostgreSQL names keeps test programs that run side by side apart.
 */
#include "testsupport/testdatabases.h"

#include <QCoreApplication>
#include <cstdio>

std::unique_ptr<platform::db::Database> TestDatabases::open(const QString &alias,
                                                            const QString &name)
{
    auto db = std::make_unique<platform::db::Database>(alias);
    // A fresh SQLite name has no file behind it yet, so opening must be allowed to create one.
    db->setCreateIfMissing(true);
    db->setDatabaseName(name);
    db->open();
    return db;
}

QString SqliteDatabases::freshName(const QString &hint)
{
    // The counter keeps names apart when a hint repeats: asking twice for "a" gives a-1.db and
    // then a-2.db.
    return m_dir.filePath(QStringLiteral("%1-%2.db").arg(hint).arg(++m_count));
}

PostgresDatabases::PostgresDatabases(const QString &uri) : m_uri(uri)
{
    m_admin = std::make_unique<platform::db::Database>(QStringLiteral("Test"));
    m_admin->setDatabaseName(uri);
    // One connection for every schema made and dropped: on a server each costs a process.
    m_admin->setKeepConnection(true);
}

void PostgresDatabases::runAdmin(const QString &sql)
{
    try {
        // If the statement fails while the connection still stands, the error is the statement's
        // own and goes on to the caller. Only a lost connection leads to a second try, and an
        // error from that one is not caught here.
        m_admin->run(sql);
    } catch (const platform::db::DatabaseError &) {
        // A test may have ended every session of the server: the next use connects again.
        if (m_admin->isConnected())
            throw;
        m_admin->run(sql);
    }
}

PostgresDatabases::~PostgresDatabases()
{
    for (const QString &schema : std::as_const(m_schemas)) {
        try {
            runAdmin(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        } catch (const platform::Error &e) {
            // An exception must not leave a destructor, so a failed drop becomes a warning and the
            // loop goes on to the next schema.
            qWarning("%s", qPrintable(e.message()));
        }
    }
}

QString PostgresDatabases::serverUri()
{
    return qEnvironmentVariable("ZZ_TEST_PG_URI");
}

QString PostgresDatabases::freshName(const QString &)
{
    // One schema per database: the tests of other folders share the server's one database.
    const QString schema = QStringLiteral("zz_data_%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(m_schemas.size() + 1);
    runAdmin(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    // Added only once the schema exists, so the destructor drops just what was made, and a failed
    // attempt does not use up its number.
    m_schemas.append(schema);
    // The option makes each session opened with this URI start with the schema as its search path,
    // so unqualified table names land there. %3D is the equals sign, encoded because it stands
    // inside a query value.
    return m_uri + (m_uri.contains(u'?') ? u'&' : u'?') +
           QStringLiteral("options=-csearch_path%3D") + schema;
}

OwnPostgresDatabase::OwnPostgresDatabase(const QString &serverUri, const QString &hint, bool create)
    : m_server(serverUri),
      m_name(QStringLiteral("zz_%1_%2").arg(hint).arg(QCoreApplication::applicationPid()))
{
    // Searching from behind the scheme skips its own two slashes, so the slash found is the one
    // before the database name.
    const int scheme = m_server.indexOf(QStringLiteral("://")) + 3;
    const int slash = m_server.indexOf(u'/', scheme);
    const int query = m_server.indexOf(u'?', scheme);
    // Swaps the database name and keeps the query: server/base?x=1 with hint "a" and process 42
    // becomes server/zz_a_42?x=1.
    m_uri = m_server.left(slash) + u'/' + m_name + (query >= 0 ? m_server.mid(query) : QString());
    if (create) {
        platform::db::Database admin(QStringLiteral("Test"));
        admin.setDatabaseName(m_server);
        admin.run(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    }
}

OwnPostgresDatabase::~OwnPostgresDatabase()
{
    try {
        platform::db::Database admin(QStringLiteral("Test"));
        admin.setDatabaseName(m_server);
        // Sent through the server's given database, as a session cannot drop the one it is
        // connected to. FORCE ends sessions still open on it, and IF EXISTS covers a database that
        // was never created.
        admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const platform::Error &e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

std::unique_ptr<PostgresDatabases> PostgresDatabases::fromEnvironment(bool *failed)
{
    *failed = false;
    const QString uri = serverUri();
    if (uri.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL half not run: ZZ_TEST_PG_URI is not set.\n");
        return nullptr;
    }
    try {
        auto postgres = std::make_unique<PostgresDatabases>(uri);
        // The constructor runs no statement, so this is the first one to reach the server: it
        // shows here whether the server answers and lets the user create schemas. The schema takes
        // number 1 and is dropped with the others.
        postgres->freshName(QStringLiteral("probe"));
        return postgres;
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "PostgreSQL half not run: %s\n", qPrintable(e.message()));
        *failed = true;
        return nullptr;
    }
}

// Each catalogue row becomes one line of text; the lines are sorted before hashing, so the order
// in which the server returns them does not matter. Some parts are object ids, such as indrelid: a
// table with an index that is dropped and made again the same way still changes the result.
// Compare values of one schema over time, not of two schemas.
QString schemaFingerprint(platform::db::Database &db)
{
    // Everything of the schema that a case may add, drop or change: relations (tables,
    // indexes, sequences, views) with their owner and rights, columns (dropped ones too),
    // indexes, constraints, triggers and domains.
    QSqlQuery q = db.run(QStringLiteral(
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
