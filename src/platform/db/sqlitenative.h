#pragma once

#include "platform/db/database.h"
#include "platform/db/engine.h"
#include "platform/db/rawrows.h"
#include "platform/db/value.h"

#include <QStringList>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

class OrderKeys;

// SQLite's own interface on a connection's handle, for the two things Qt's driver does slowly or
// not at all. On PostgreSQL every function reports that it did nothing and callers go through
// the driver.
namespace sqlite {

// Reads the rows of select (an id, then one column per key part of the given field types) into
// keys, three times faster than through the driver at a million rows. False, with nothing read,
// on PostgreSQL or when SQLite refuses the text; throws DatabaseError when a row fails.
bool readKeys(Database &db, const KeySelect &select, const std::vector<FieldType> &types,
              OrderKeys &keys);

// forEachRow straight from SQLite's buffers; false, with nothing run, on PostgreSQL or when
// SQLite refuses the text (the driver then runs it and reports in its words).
bool forEachRow(Database &db, const QString &sql, const QVariantList &values,
                const std::function<void(const RawRow &)> &each, qint64 *count);

// Represents one statement run for many rows, its values bound straight from their bytes, for a
// large load (Qt's driver takes as long to bind a value as SQLite to insert it). The purpose of
// this class is to keep SQLite's prepared statement for the whole load; on PostgreSQL, or when
// SQLite refuses the text, isValid() is false and callers go through the driver. The statement
// belongs to the connection's statement cache: when the connection goes (or Qt replaced its
// handle), the cache finalizes it, binding does nothing and run() fails.
class BulkStatement
{
public:
    BulkStatement(Database &db, const QString &sql);
    ~BulkStatement();
    BulkStatement(const BulkStatement &) = delete;
    BulkStatement &operator=(const BulkStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // Parameters count from 0; texts are UTF-8 and copied.
    void bindNull(int i);
    void bindInteger(int i, qint64 value);
    void bindFloat(int i, double value);
    void bindText(int i, QByteArrayView utf8);
    // A held value as the driver would bind it (what value::toDb gives).
    void bindValue(int i, const QVariant &value);
    // Runs the statement with the bound values and keeps it for the next row; throws
    // DatabaseError in the driver's words when SQLite refuses the row.
    void run();

private:
    // Whether the statement is still the connection's (not finalized with its cache).
    bool live() const;

    Database &m_db;
    ::sqlite3 *m_handle = nullptr;
    ::sqlite3_stmt *m_stmt = nullptr;
    quint64 m_cache = 0; // the serial of the cache that holds the statement
};

// A statement of the connection's cache, prepared once per connection and text and held by one
// reader at a time: on release it is reset (its read lock let go), its values cleared, and it
// goes back to the cache. A second reader of the same text while the first reads gets a
// statement of its own, finalized on release. The cache of a connection lives as long as its
// handle: when the connection goes, or Qt closed the handle underneath and opened another, the
// cache finalizes every statement, held ones included; a statement released (or asked) after
// that does nothing with it.
class Statement
{
public:
    Statement() = default;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    ~Statement() { release(); }

    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    void release() noexcept;
    // The statement failed: it leaves the cache, so that the next use prepares the text anew.
    void discard() noexcept;
    // Whether the statement still belongs to its database's open connection (Qt may have
    // closed the handle underneath); false once its cache finalized it.
    bool onCurrentConnection() const;

    // What a reader made of the statement's result columns, kept with the cached statement;
    // reprepares: SQLite's count of the statement's automatic re-preparations (after a change
    // of the schema) when they were made, -1 before.
    struct Columns
    {
        QVector<FieldDef> fields;
        QVector<bool> guessed;
        int reprepares = -1;
    };
    // Null for a statement outside the cache.
    Columns *columns() const;

private:
    friend Statement statement(Database &db, const QByteArray &sql);
    Database *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    quint64 m_cache = 0;     // the serial of the cache the statement came from
    void *m_entry = nullptr; // the cache's entry, null for a statement of its own
};

// The prepared statement of sql on db's connection, from its cache; empty on PostgreSQL. Throws
// DatabaseError when SQLite refuses the text or it holds more than one statement.
Statement statement(Database &db, const QByteArray &sql);
inline Statement statement(Database &db, const QString &sql)
{
    return statement(db, sql.toUtf8());
}

// Binds the value to parameter index (from 1) as Qt's driver would bind it; false when SQLite
// refuses.
bool bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);

// The value of a column of the current row as Qt's driver would hand it over.
QVariant columnValue(sqlite3_stmt *stmt, int col);

// Throws the connection's last error as a DatabaseError of db.
[[noreturn]] void failStep(Database &db);

// SQLite's count of the rows the connection inserted, changed or deleted since it was opened,
// the work of triggers included; -1 on PostgreSQL.
qint64 totalChanges(Database &db);

} // namespace sqlite
} // namespace platform::db
