#pragma once

#include "platform/db/database.h"

#include <QStringList>

namespace platform::db {

// Represents the sort-key columns of one table in the database (see germanSortKey). The purpose
// of this class is to keep the keys beside their texts: it adds a key column with its index,
// the trigger that empties a key whose text a statement changed without it, and fills or
// corrects the keys themselves. Names are the table's, read from its catalog.
class SortKeyUpkeep
{
public:
    // keyColumn: the table's whole-number primary key, or "rowid".
    SortKeyUpkeep(Database &db, const QString &table, const QString &keyColumn);

    void addColumn(const QString &field); // the column only; empty keys; kept if it exists
    void addIndex(const QString &field);  // on (key, primary key); kept if it exists
    // The trigger; replaced if it exists.
    void watch(const QString &field);
    // The fields (in lower case) whose trigger is among the table's triggers, as its catalog
    // names them.
    QStringList watchedFields(const QStringList &triggers) const;

    // Makes the missing keys (another program's new rows, emptied keys).
    void fill(const QString &field);
    // Reads every key beside its text and writes those that are wrong: for a table from before
    // the trigger, once. Returns how many were wrong.
    int correct(const QString &field);

private:
    void write(const QString &field, const QVector<std::pair<qint64, QString>> &keys);

    Database &m_db;
    QString m_table;
    QString m_keyColumn;
};

} // namespace platform::db
