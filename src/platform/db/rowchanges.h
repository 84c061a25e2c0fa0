#pragma once

#include "platform/db/database.h"

#include <QStringList>
#include <QVector>

namespace platform::db {

// Represents the rows that were inserted into or deleted from a table by any connection, this one
// included, as a list that each reader follows from its own mark. The purpose of this class is a
// key list that follows the database at the cost of a check per operation: PostgreSQL tells every
// listening connection of a committed insert or delete; on SQLite a trigger writes the row's id
// into a short log, read when the file's data version or this connection's count of changes
// moved. What each engine needs stays in here.
class RowChanges
{
public:
    // A place in the changes of one table.
    struct Mark
    {
        quint64 position = 0;
        bool valid = false;
    };

    // Makes inserts and deletes of table (keyColumn: its whole-number key) known from now on;
    // triggers: the table's triggers, as its catalog lists them. A workstation without the right
    // to add the trigger follows what others record.
    static void watch(Database &db, const QString &table, const QString &keyColumn,
                      const QStringList &triggers);
    // The place from which the next since() reports.
    static Mark now(Database &db, const QString &table);
    // The ids of rows inserted or deleted since mark, an id once for each insert or delete of it,
    // in the order they happened, and mark moved to now. False when
    // they cannot be told any more (too many, a new connection): the reader reads all again.
    static bool since(Database &db, const QString &table, Mark *mark, QVector<qint64> *ids);
};

} // namespace platform::db
