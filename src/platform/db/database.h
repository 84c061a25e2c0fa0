#pragma once

#include "platform/core/errors.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <memory>
#include <optional>

namespace platform::db {

// Represents every failure of the data layer: a database that cannot be opened, a statement the
// driver refuses, a value that does not convert. The message is German and ready for the error box.
class DatabaseError : public platform::Error
{
public:
    using platform::Error::Error;
};

enum class Backend
{
    None,
    Sqlite,
    Postgres
};

// A result that is read as its rows are asked for (Query) and holds a statement or cursor on
// its connection until it reaches the end.
class OpenResult
{
public:
    // Reads the remaining rows and frees the statement or cursor.
    virtual void readToEnd() = 0;
    // The connection is closing: the statement or cursor goes with it.
    virtual void connectionClosing() = 0;

protected:
    ~OpenResult() = default;
};

// Represents one database alias of the office ("VelmaroMDB", "Angebot") and its connection.
// The purpose of this class is to turn "DATABASE NAME=" + value into a SQLite file or a PostgreSQL
// connection, to open it on demand for the record sets that use it, and to report failures.
class Database : public QObject
{
    Q_OBJECT

public:
    explicit Database(const QString &alias, QObject *parent = nullptr);
    ~Database() override;

    QString alias() const { return m_alias; }

    // Connection parameters in the "KEY=value" form; only "DATABASE NAME" is read. The value is a
    // SQLite file (relative paths count from the program folder) or a "postgresql://" libpq URI.
    QStringList params() const { return m_params; }
    void clearParams();
    void addParam(const QString &param);
    QString databaseName() const;
    void setDatabaseName(const QString &name); // replaces the "DATABASE NAME" parameter

    // Kept open once made, or closed again as soon as no record set uses the connection.
    void setKeepConnection(bool keep) { m_keepConnection = keep; }
    bool keepConnection() const { return m_keepConnection; }
    // A missing SQLite file is an error unless creating is asked for (only setup tools ask).
    void setCreateIfMissing(bool create) { m_createIfMissing = create; }

    // Which engine the database name points at; known before the connection is made.
    Backend backend() const;

    // A condition "column is one of a list of ids" that takes the whole list as one bound value
    // at placeholder (":name" or "?"), so that one prepared text serves a list of any length.
    // Both are the layer's own texts, never input from outside.
    QString idListCondition(const QString &column, const QString &placeholder) const;
    // The value to bind at that placeholder.
    QString idListValue(const QVector<qint64> &ids) const;

    // Connects if not connected; throws DatabaseError naming alias, database and reason. Every
    // call after a failure tries again.
    void open();
    void close();
    bool isConnected() const { return m_connected; }

    // Record sets announce their use; without keepConnection the last release disconnects.
    void acquire();
    void release();
    int useCount() const { return m_users; }

    // Increases with every new connection: prepared statements of an older one are void.
    quint64 generation() const { return m_generation; }

    // Counts the statements the layer sent on the connection through Qt's driver or libpq,
    // every begin and end of a transaction or savepoint among them, whether they succeeded or
    // not: two equal counts mean nothing was sent in between. What SQLite's own interface runs is
    // not counted; what it writes shows in SQLite's count of changes (sqlite::totalChanges).
    quint64 statementsSent() const { return m_statementsSent; }
    // Called by every path that sends a statement, before it sends.
    void noteStatement() { ++m_statementsSent; }

    // The connected Qt handle (opens first). Queries made on it go through exec() below.
    QSqlDatabase connection();

    // A forward-only query on the connection, prepared with sql; throws on a refused text.
    // For the layer's own texts (Table, schema): Qt's PostgreSQL driver sends a prepared text as a
    // plain query, which would run a second statement in it. Texts from outside go through
    // Query, where one text is one statement on either engine.
    QSqlQuery prepare(const QString &sql);
    // Executes a prepared query. A failure throws DatabaseError; when the connection turns out to
    // be lost it is closed first, so that the next use connects again.
    void exec(QSqlQuery &query);
    // prepare + bind positional values + exec, in one step.
    QSqlQuery run(const QString &sql, const QVariantList &values = {});

    // Throws the error of a failed statement; when the connection turns out to be lost it is
    // closed first, so that the next use connects again.
    [[noreturn]] void failQuery(const QSqlQuery &query);
    [[noreturn]] void failStatement(const QString &reason);

    // Open results announce themselves while they hold a statement. Before a transaction begins
    // or ends they read to their end, so that no result stands in its way. On PostgreSQL a
    // cursor needs a transaction: outside one, the result opens one of its own (see
    // beginCursorTransaction), which ends with the result or before any other use of the
    // connection, so that no other work is held in it.
    void addOpenResult(OpenResult *result);
    void removeOpenResult(OpenResult *result);
    // Begins the cursor transaction if no transaction is open; other open results read to their
    // end first. Connects if needed. The BEGIN itself is the caller's: true when it must send
    // one ahead of its first statement (in the same round trip).
    bool beginCursorTransaction();
    // Whether the end of result ends the cursor transaction (no other result holds it), whose
    // COMMIT closes the result's cursor with it.
    bool cursorTransactionEndsWith(const OpenResult *result) const
    {
        return m_cursorTx && m_results.size() == 1 && m_results.first() == result;
    }
    // The connection for an open result's own statements: unlike connection(), the open
    // results are left as they are.
    QSqlDatabase resultConnection();

    // Plain transactions nest: an inner one becomes a savepoint of the outer. An open transaction
    // keeps the connection even when no record set uses it. A commit the database refuses (or
    // one PostgreSQL turns into a rollback after an earlier error) throws and ends the
    // transaction as rolled back.
    void transaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // The write-lock transaction: work that must not interleave between workstations (a new
    // customer number and its first post). SQLite: BEGIN IMMEDIATE under the busy timeout;
    // PostgreSQL: a read-committed transaction holding pg_advisory_xact_lock on a key made from
    // lockName, waiting at most lockWait() for it. Only one write lock at a time and not inside
    // another transaction; see WriteLock.
    void beginWriteLock(const QString &lockName);

    // How long a lock that another connection holds is waited for before the statement fails:
    // on SQLite the busy timeout of every statement (30 s unless set), on PostgreSQL the wait
    // for the write lock (5 s unless set). A new value holds from the next statement on.
    void setLockWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds lockWait() const;

    // Statements prepared on the current connection (PostgreSQL), by their text: the name it
    // was prepared under, empty if not yet. A new connection starts without any. Names are never
    // given twice on one connection, so a statement forgotten here (after a failure) cannot be
    // mistaken for another.
    QByteArray preparedName(const QByteArray &sql) const { return m_prepared.value(sql); }
    QByteArray notePrepared(const QByteArray &sql);
    void forgetPrepared(const QByteArray &sql) { m_prepared.remove(sql); }
    int preparedCount() const { return int(m_prepared.size()); }

    // What an engine keeps for the current connection beside Qt's driver (SQLite's prepared
    // statements): dropped before the connection closes, so that nothing outlives its handle.
    class ConnectionCache
    {
    public:
        virtual ~ConnectionCache() = default;
    };
    ConnectionCache *connectionCache() const { return m_connectionCache.get(); }
    // A cache that replaces one of another handle (Qt's driver closed the connection's handle
    // underneath and opened another) starts a new generation: what was prepared on the old
    // handle is void, as after a new connection.
    void setConnectionCache(std::unique_ptr<ConnectionCache> cache)
    {
        if (m_connectionCache && cache)
            ++m_generation;
        m_connectionCache = std::move(cache);
    }

    // The database name as it may be shown: a PostgreSQL URI without any password in it.
    QString displayName() const;

signals:
    void connectionLost();
    // The outermost transaction was rolled back: what record sets wrote inside it is gone.
    void rolledBack();

private:
    [[noreturn]] void failOpen(const QString &reason);
    // Throws reason in this database's words, without asking whether the connection stands.
    [[noreturn]] void failWith(const QString &reason);
    QSqlQuery newQuery(); // forward only, amounts as exact texts
    void execPlain(const QString &sql);
    void closeIfUnused();
    void settleResults();
    void endCursorTransaction();

    void openSqlite(QSqlDatabase &db, const QString &name);
    void openPostgres(QSqlDatabase &db, const QString &uri);
    void disconnect();

    QString m_alias;
    QString m_connectionName;
    QStringList m_params;
    mutable std::optional<Backend> m_backend; // what the parameters name, once asked
    bool m_keepConnection = false;
    bool m_createIfMissing = false;
    bool m_connected = false;
    int m_users = 0;
    quint64 m_generation = 0;
    quint64 m_statementsSent = 0;
    int m_depth = 0; // open transactions, the outermost included
    QList<OpenResult *> m_results;
    bool m_cursorTx = false; // a transaction that only holds the cursor of an open result
    std::optional<std::chrono::milliseconds> m_lockWait; // the engine's default when not set
    QHash<QByteArray, QByteArray> m_prepared;
    quint64 m_preparedNames = 0; // names given on the current connection
    std::unique_ptr<ConnectionCache> m_connectionCache;
};

// Begins a transaction and rolls it back unless commit() is called; for a group of statements
// that must be stored together or not at all.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

// Holds the database's write lock (see Database::beginWriteLock) and rolls the transaction back
// unless commit() is called. waitedMs() tells how long taking the lock took.
class WriteLock
{
public:
    WriteLock(Database &db, const QString &lockName);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    void commit();
    qint64 waitedMs() const { return m_waitedMs; }

private:
    Database &m_db;
    bool m_done = false;
    qint64 m_waitedMs = 0;
};

// Whether a database name is a PostgreSQL address ("postgresql://" or "postgres://") rather than
// a SQLite file.
bool isPostgresName(const QString &name);

// The libpq keyword/value parameters of a "postgresql://" URI (host, port, user, dbname and the
// query options). Throws DatabaseError for a malformed URI or one that carries a password.
QList<std::pair<QString, QString>> parsePostgresUri(const QString &uri);

} // namespace platform::db
