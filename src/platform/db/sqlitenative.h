#pragma once

#include "platform/db/database.h"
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

// Reads the rows of sql (an id, then one column per key part of the given field types) into
// keys, three times faster than through the driver at a million rows. False, with nothing read,
// on PostgreSQL or when SQLite refuses the text; throws DatabaseError when a row fails.
bool readKeys(Database &db, const QString &sql, const std::vector<FieldType> &types,
              OrderKeys &keys);

// The declared types of the result columns of sql (empty for a computed column); empty on
// PostgreSQL.
QStringList declaredTypes(Database &db, const QString &sql);

// forEachRow straight from SQLite's buffers; false, with nothing run, on PostgreSQL or when
// SQLite refuses the text (the driver then runs it and reports in its words).
bool forEachRow(Database &db, const QString &sql, const QVariantList &values,
                const std::function<void(const RawRow &)> &each, qint64 *count);

// Represents one statement run for many rows, its values bound straight from their bytes, for a
// large load (Qt's driver takes as long to bind a value as SQLite to insert it). The purpose of
// this class is to keep SQLite's prepared statement for the whole load; on PostgreSQL, or when
// SQLite refuses the text, isValid() is false and callers go through the driver.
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
    Database &m_db;
    ::sqlite3 *m_handle = nullptr;
    ::sqlite3_stmt *m_stmt = nullptr;
};

} // namespace sqlite
} // namespace platform::db
