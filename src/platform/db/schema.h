#pragma once

#include "platform/db/database.h"
#include "platform/db/field.h"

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
void dropTable(Database &db, const QString &table); // no error when it does not exist

} // namespace platform::db
