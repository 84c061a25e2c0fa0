#include "platform/db/rowchanges.h"

#include "platform/db/postgres.h"
#include "platform/db/sqlitenative.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <optional>
#include <sqlite3.h>
#include <utility>

namespace platform::db {

namespace {

// Ids held per table; a reader further behind than half of them reads all again.
constexpr int kHeld = 20000;
// Rows the SQLite log keeps; a reader whose place was dropped reads all again.
constexpr int kLogged = 100000;

QString channelOf(const QString &table)
{
    return QStringLiteral("zz_changes_") + table.toLower();
}

// What one connection knows of the changes of the tables it watches.
class Feed : public QObject
{
public:
    struct Changes
    {
        QVector<qint64> ids;
        quint64 base = 1; // the place of ids[0]
        qint64 lastSeq = -1;
    };

    explicit Feed(Database &db) : QObject(&db), m_db(db)
    {
        // A LISTEN inside a transaction that is rolled back never took effect.
        connect(&db, &Database::rolledBack, this, [this] {
            if (std::exchange(m_listenUncommitted, false)) {
                m_listening.clear();
                m_listenAgain = true;
            }
        });
    }

    static Feed &of(Database &db)
    {
        if (Feed *feed = db.findChild<Feed *>(QString(), Qt::FindDirectChildrenOnly))
            return *feed;
        return *new Feed(db);
    }

    Changes &changes(const QString &table)
    {
        // Asked before every operation of a table, mostly for the same one.
        if (table != m_lastName) {
            m_lastName = table;
            m_lastKey = table.toLower();
        }
        return m_tables[m_lastKey];
    }

    void listen(const QString &table)
    {
        Changes &c = changes(table);
        if (m_db.backend() == Backend::Postgres) {
            if (m_listening.contains(table.toLower()) && m_generation == m_db.generation())
                return;
            pg::exec(m_db, QStringLiteral("LISTEN ") + channelOf(table));
            m_listening.insert(table.toLower());
            m_listenUncommitted = m_listenUncommitted || m_db.inTransaction();
        } else if (c.lastSeq < 0) {
            c.lastSeq = maxSeq();
        }
        if (m_generation != m_db.generation())
            restart();
    }

    void poll()
    {
        if (!m_db.isConnected())
            return;
        if (!m_db.inTransaction())
            m_listenUncommitted = false;
        if (m_generation != m_db.generation() || (m_listenAgain && !m_db.inTransaction())) {
            restart();
            return;
        }
        if (m_db.backend() == Backend::Postgres)
            pollPostgres();
        else
            pollSqlite();
        for (Changes &c : m_tables) {
            if (c.ids.size() > kHeld) {
                const qsizetype half = c.ids.size() / 2;
                c.ids.remove(0, half);
                c.base += quint64(half);
            }
        }
    }

private:
    // Everything before now is unknown: every reader starts over.
    static void lose(Changes &c)
    {
        c.base += quint64(c.ids.size()) + 1;
        c.ids.clear();
    }

    void restart()
    {
        m_generation = m_db.generation();
        m_listenAgain = false;
        if (m_db.backend() == Backend::Postgres) {
            for (auto it = m_tables.begin(); it != m_tables.end(); ++it)
                m_listening.insert(it.key());
        }
        m_stampValue.reset();
        m_quietWrite = false;
        const bool postgres = m_db.backend() == Backend::Postgres;
        const qint64 seq = postgres ? -1 : maxSeq();
        for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
            lose(*it);
            it->lastSeq = seq;
            if (postgres && m_listening.contains(it.key()))
                pg::exec(m_db, QStringLiteral("LISTEN ") + channelOf(it.key()));
        }
    }

    void pollPostgres()
    {
        // Asked before every operation of a table: the handle once per connection.
        if (!m_pgConn || m_pgConnGeneration != m_db.generation()) {
            m_pgConn = pg::idleConnectionOf(m_db);
            m_pgConnGeneration = m_db.generation();
        }
        PGconn *conn = m_pgConn;
        // Inside a transaction block the server holds its notifications back until the block
        // ends, and libpq has taken in everything sent before the block's last reply: what came
        // is queued already, and reading the socket would only find it empty. (Should a server
        // ever send one there, the first poll after the block still reads it.)
        const PGTransactionStatusType status = PQtransactionStatus(conn);
        const bool inBlock = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
        if (!inBlock && !PQconsumeInput(conn))
            return; // a lost connection shows with the next statement
        while (PGnotify *n = PQnotifies(conn)) {
            const QString channel = QString::fromUtf8(n->relname);
            const qint64 id = QByteArray(n->extra).toLongLong();
            PQfreemem(n);
            for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
                if (channelOf(it.key()) == channel) {
                    it->ids.append(id);
                    break;
                }
            }
        }
    }

    qint64 maxSeq()
    {
        try {
            QSqlQuery q =
                m_db.run(QStringLiteral("SELECT coalesce(max(seq), 0) FROM zz_row_changes"));
            const qint64 seq = q.next() ? q.value(0).toLongLong() : 0;
            q.finish();
            return seq;
        } catch (const DatabaseError &) {
            if (!m_db.isConnected())
                throw;
            return -1; // no log (yet): nothing recorded that could be missed
        }
    }

    void pollSqlite()
    {
        // The file's data version moves with every commit of another connection, the count of
        // changes with every row this connection writes: both still, nothing happened. Asked
        // before every operation of a table, so through SQLite's own interface: the pragma
        // itself (its table form prepares the pragma anew on every use), the count from the
        // connection.
        // While this connection holds the write lock no other one can commit: unless it wrote
        // itself (its count of changes) or ended the transaction (a statement sent), the file
        // is as the last poll inside the same lock found it.
        // (The handle is the one of that poll: the same connection, as no statement was sent and
        // a new connection starts over in poll().)
        if (m_stampValue && m_quietWrite && m_quietWriteStatements == m_db.statementsSent() &&
            m_stampValue->second == qint64(sqlite3_total_changes64(m_quietHandle)) &&
            sqlite3_txn_state(m_quietHandle, "main") == SQLITE_TXN_WRITE)
            return;
        m_quietWrite = false;
        sqlite3 *handle = nullptr;
        Stamp stamp;
        {
            sqlite::Statement query =
                sqlite::statement(m_db, QByteArrayLiteral("PRAGMA data_version"));
            sqlite3_stmt *stmt = query.get();
            const int rc = sqlite3_step(stmt);
            handle = sqlite3_db_handle(stmt);
            if (rc == SQLITE_ROW) {
                stamp = {sqlite3_column_int64(stmt, 0), qint64(sqlite3_total_changes64(handle))};
            } else if (rc != SQLITE_DONE) {
                query.discard();
                sqlite::failStep(m_db);
            }
        }
        const bool same = m_stampValue && *m_stampValue == stamp;
        m_stampValue = stamp;
        if (!same) {
            for (auto it = m_tables.begin(); it != m_tables.end(); ++it)
                readLog(it.key(), *it);
        }
        // Taken under the write lock: the next polls inside it need not ask the file.
        if (handle && sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE) {
            m_quietWrite = true;
            m_quietWriteStatements = m_db.statementsSent();
            m_quietHandle = handle;
        }
    }

    void readLog(const QString &table, Changes &c)
    {
        try {
            sqlite::Statement query = sqlite::statement(
                m_db,
                QByteArrayLiteral("SELECT seq, row_id, (SELECT min(seq) FROM zz_row_changes) "
                                  "FROM zz_row_changes WHERE seq > ? AND tbl = ? ORDER BY seq"));
            sqlite3_stmt *stmt = query.get();
            const QByteArray name = table.toUtf8();
            sqlite3_bind_int64(stmt, 1, qMax<qint64>(c.lastSeq, 0));
            sqlite3_bind_text(stmt, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            bool first = true;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                if (first && c.lastSeq >= 0 && sqlite3_column_int64(stmt, 2) > c.lastSeq + 1)
                    lose(c); // the log dropped rows this reader had not seen
                first = false;
                c.lastSeq = sqlite3_column_int64(stmt, 0);
                c.ids.append(sqlite3_column_int64(stmt, 1));
            }
            if (rc != SQLITE_DONE) {
                query.discard();
                sqlite::failStep(m_db);
            }
        } catch (const DatabaseError &) {
            if (!m_db.isConnected())
                throw;
            // No log: no workstation could record one; the keys stay as read.
        }
    }

    Database &m_db;
    quint64 m_generation = 0;
    QHash<QString, Changes> m_tables;
    QString m_lastName, m_lastKey; // the last table asked for, and its key in m_tables
    PGconn *m_pgConn = nullptr;    // the connection of m_pgConnGeneration
    quint64 m_pgConnGeneration = 0;
    QSet<QString> m_listening;
    bool m_listenUncommitted = false; // a LISTEN of the open transaction
    bool m_listenAgain = false;       // that transaction was rolled back
    using Stamp = std::pair<qint64, qint64>;
    std::optional<Stamp> m_stampValue;
    // m_stampValue was taken under the write lock, with this many statements sent.
    bool m_quietWrite = false;
    quint64 m_quietWriteStatements = 0;
    sqlite3 *m_quietHandle = nullptr;
};

} // namespace

void RowChanges::watch(Database &db, const QString &table, const QString &keyColumn,
                       const QStringList &triggers)
{
    const QString name = channelOf(table);
    bool present = false;
    for (const QString &t : triggers)
        present = present || t.startsWith(name, Qt::CaseInsensitive);
    if (!present) {
        try {
            Transaction tx(db);
            if (db.backend() == Backend::Postgres) {
                db.run(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE "
                                      "plpgsql AS $$BEGIN IF TG_OP = 'DELETE' THEN PERFORM "
                                      "pg_notify('%1', OLD.%2::text); ELSE PERFORM "
                                      "pg_notify('%1', NEW.%2::text); END IF; RETURN NULL; END$$")
                           .arg(name, keyColumn));
                db.run(QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER INSERT OR DELETE ON %2 "
                                      "FOR EACH ROW EXECUTE FUNCTION %1()")
                           .arg(name, table));
            } else {
                db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS zz_row_changes (seq INTEGER "
                                      "PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, row_id "
                                      "INTEGER NOT NULL)"));
                const QString note =
                    QStringLiteral("INSERT INTO zz_row_changes (tbl, row_id) VALUES ('%1', %2); "
                                   "DELETE FROM zz_row_changes WHERE seq <= (SELECT max(seq) FROM "
                                   "zz_row_changes) - %3;");
                db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ins AFTER INSERT ON %2 "
                                      "BEGIN %3 END")
                           .arg(name, table,
                                note.arg(table.toLower(), QStringLiteral("NEW.") + keyColumn)
                                    .arg(kLogged)));
                db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_del AFTER DELETE ON %2 "
                                      "BEGIN %3 END")
                           .arg(name, table,
                                note.arg(table.toLower(), QStringLiteral("OLD.") + keyColumn)
                                    .arg(kLogged)));
            }
            tx.commit();
        } catch (const DatabaseError &) {
            // A workstation without the right to change the table follows what the others'
            // triggers record, once one of them has added them.
        }
    }
    Feed::of(db).listen(table);
}

RowChanges::Mark RowChanges::now(Database &db, const QString &table)
{
    Feed &feed = Feed::of(db);
    feed.poll();
    const Feed::Changes &c = feed.changes(table);
    return Mark{c.base + quint64(c.ids.size()), true};
}

bool RowChanges::since(Database &db, const QString &table, Mark *mark, QVector<qint64> *ids)
{
    Feed &feed = Feed::of(db);
    feed.poll();
    const Feed::Changes &c = feed.changes(table);
    const quint64 end = c.base + quint64(c.ids.size());
    const bool known = mark->valid && mark->position >= c.base && mark->position <= end;
    if (known) {
        for (qsizetype i = qsizetype(mark->position - c.base); i < c.ids.size(); ++i)
            ids->append(c.ids[i]);
    }
    *mark = Mark{end, true};
    return known;
}

} // namespace platform::db
