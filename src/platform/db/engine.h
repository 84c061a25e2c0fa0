#pragma once

#include "platform/db/database.h"
#include "platform/db/value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::db {

class OrderKeys;

// What a table's own statements do differently on SQLite and PostgreSQL, in one place: reading
// the keys of an order, comparing sort keys byte by byte, locking a row for its update.

// The statement that reads the keys of an order: the id column, then one column per key part,
// of a table in the given order (columns and table are the layer's own identifiers).
struct KeySelect
{
    QStringList columns;
    QString table;
    QStringList order;

    QString sql() const;
};

// Reads the rows of select (an id, then one column per key part of the given field types) into
// keys, by the fastest way the engine has: SQLite's own interface, PostgreSQL's COPY in binary
// form for ids, whole numbers and sort keys, a cursor in blocks for other keys. On PostgreSQL
// the reading runs in a transaction of its own (a savepoint inside an open one).
void readOrderKeys(Database &db, const KeySelect &select, const std::vector<FieldType> &types,
                   OrderKeys &keys);

// A sort-key column as the order and comparisons of the table use it: byte by byte, which is
// SQLite's own way and on PostgreSQL the "C" collation.
QString inByteOrder(Database &db, const QString &sortKeyColumn);

// Inside a transaction: locks the row of table with keyColumn = id against other writers until
// the transaction ends, and reads its newest state from then on. False when the row is gone.
// table and keyColumn are the layer's own identifiers.
bool lockRow(Database &db, const QString &table, const QString &keyColumn, qint64 id);

} // namespace platform::db
