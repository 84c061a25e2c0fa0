#include "testsupport/testdatabases.h"

#include <QCoreApplication>
#include <cstdio>

std::unique_ptr<platform::db::Database> TestDatabases::open(const QString &alias,
                                                            const QString &name)
{
    auto db = std::make_unique<platform::db::Database>(alias);
    db->setCreateIfMissing(true);
    db->setDatabaseName(name);
    db->open();
    return db;
}

QString SqliteDatabases::freshName(const QString &hint)
{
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
    m_schemas.append(schema);
    return m_uri + (m_uri.contains(u'?') ? u'&' : u'?') +
           QStringLiteral("options=-csearch_path%3D") + schema;
}

OwnPostgresDatabase::OwnPostgresDatabase(const QString &serverUri, const QString &hint, bool create)
    : m_server(serverUri),
      m_name(QStringLiteral("zz_%1_%2").arg(hint).arg(QCoreApplication::applicationPid()))
{
    const int scheme = m_server.indexOf(QStringLiteral("://")) + 3;
    const int slash = m_server.indexOf(u'/', scheme);
    const int query = m_server.indexOf(u'?', scheme);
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
        postgres->freshName(QStringLiteral("probe"));
        return postgres;
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "PostgreSQL half not run: %s\n", qPrintable(e.message()));
        *failed = true;
        return nullptr;
    }
}
