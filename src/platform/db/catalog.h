#pragma once

#include "platform/db/database.h"
#include "platform/db/value.h"

#include <QVector>

namespace platform::db {

// Reading what the database says of its tables: the columns of a table with their field types,
// the same on SQLite and PostgreSQL. (A query's result columns are read where the query runs.)

// A plain SQL identifier (letters, digits, underscore; not starting with a digit): the only names
// that are ever put into a statement's text.
bool isIdentifier(const QString &name);

struct CatalogColumn
{
    QString name;
    FieldDef def;
    bool primaryKey = false;
};

// The stored columns of a table in table order, without its sort-key columns, which are listed
// apart; keyColumn is its whole-number primary key (on SQLite without one: "rowid").
struct TableCatalog
{
    QVector<CatalogColumn> columns;
    QStringList sortKeyColumns;
    QString keyColumn;
    int keyField = -1;       // index of keyColumn in columns, -1 for rowid
    QStringList triggers;    // the names of the table's own triggers
    qint64 rowEstimate = -1; // what the database guesses of its rows (PostgreSQL), -1: no guess
};

// Throws DatabaseError for a table that does not exist, a column name that is no plain
// identifier, and a PostgreSQL table without a whole-number primary key.
TableCatalog readTableCatalog(Database &db, const QString &table);

} // namespace platform::db
