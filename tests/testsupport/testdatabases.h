#pragma once

#include "platform/db/database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Hands out fresh, empty databases of one engine for the tests: SQLite files in a temporary
// folder, or PostgreSQL schemas of the test server (ZZ_TEST_PG_URI), each dropped at the end.
class TestDatabases
{
public:
    virtual ~TestDatabases() = default;
    virtual QString engine() const = 0;
    // A "DATABASE NAME" value of a database nobody has used yet.
    virtual QString freshName(const QString &hint) = 0;

    std::unique_ptr<platform::db::Database> open(const QString &alias, const QString &name);
};

class SqliteDatabases : public TestDatabases
{
public:
    QString engine() const override { return QStringLiteral("SQLite"); }
    QString freshName(const QString &hint) override;

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

class PostgresDatabases : public TestDatabases
{
public:
    explicit PostgresDatabases(const QString &uri);
    ~PostgresDatabases() override;
    QString engine() const override { return QStringLiteral("PostgreSQL"); }
    QString freshName(const QString &hint) override;

    // The URI of the test server, or empty when ZZ_TEST_PG_URI is not set.
    static QString serverUri();
    // The test server's databases when ZZ_TEST_PG_URI is set and it answers, else null (with a
    // note on stderr); `failed` is set when a server was promised but does not answer.
    static std::unique_ptr<PostgresDatabases> fromEnvironment(bool *failed);

private:
    void runAdmin(const QString &sql);

    QString m_uri;
    std::unique_ptr<platform::db::Database> m_admin;
    QStringList m_schemas;
};

// A database of its own on the test server (ZZ_TEST_PG_URI), dropped at the end. Its sessions are
// safe from tests that end every session of the shared test database.
class OwnPostgresDatabase
{
public:
    // create false: only the name is handed out, for a tool that creates the database itself.
    OwnPostgresDatabase(const QString &serverUri, const QString &hint, bool create = true);
    ~OwnPostgresDatabase();
    OwnPostgresDatabase(const OwnPostgresDatabase &) = delete;
    OwnPostgresDatabase &operator=(const OwnPostgresDatabase &) = delete;
    QString name() const { return m_name; }
    QString uri() const { return m_uri; }

private:
    QString m_server;
    QString m_name;
    QString m_uri;
};

// What identifies the make-up of the current schema of a PostgreSQL database: what a test may add,
// drop or change there (not the rows). Two equal ones tell that emptying its tables gives what
// making them afresh gives.
QString schemaFingerprint(platform::db::Database &db);
