#pragma once

#include "platform/db/database.h"
#include "platform/db/value.h"

#include <QVector>

namespace platform::db {

// Creating tables from field lists, for setup tools and tests. Types map to the same column
// types on SQLite and PostgreSQL, so that Table reads them back as the same FieldDefs
// (AutoInc becomes the integer primary key; Currency NUMERIC(19,4); String VARCHAR(size)).

// The column type of a field in the database's own words.
QString columnType(const FieldDef &field, Backend backend);

// The field a SQLite column of the declared type reads as (the way back from columnType); a
// lone INTEGER primary key is the row identity.
FieldDef sqliteFieldDef(const QString &name, const QString &declared, bool primaryKey);

// Creates the table; throws DatabaseError if it exists or a name is not a plain identifier.
void createTable(Database &db, const QString &table, const QVector<FieldDef> &fields);

// An index for ordering by field: for a String field its German sort-key column and an index on
// it (see Table), for other fields an index on (field, primary key).
void createIndex(Database &db, const QString &table, const QString &field);

bool tableExists(Database &db, const QString &table);
// Whether the database has an index of this name (case-insensitive on SQLite, as written on
// PostgreSQL, which folds unquoted names to lower case).
bool indexExists(Database &db, const QString &index);
void dropTable(Database &db, const QString &table); // no error when it does not exist

// After rows were inserted with their own ids: the next id the database gives in column of table
// follows the highest one stored. SQLite's AUTOINCREMENT counter follows by itself.
void continueIds(Database &db, const QString &table, const QString &column);

// Represents a load of many rows in one transaction of the connection, made while no transaction
// is open. The purpose of this class is to set SQLite up for it while it lasts: a page cache of
// 64 MB (instead of 2 MB) keeps most index pages in memory while they fill, and a rollback
// journal stands in for the write-ahead log, which would write every new page twice (once into
// the log, once into the file); a rollback journal keeps only the pages that were there before
// the load, and a failed load is taken back all the same. The log comes back at the end, unless
// another connection holds the file and it never changed. PostgreSQL's server keeps its own.
class BulkLoad
{
public:
    explicit BulkLoad(Database &db);
    ~BulkLoad();
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

private:
    Database &m_db;
    bool m_wal = false;
};

} // namespace platform::db
