#pragma once

#include "platform/db/database.h"
#include "platform/db/value.h"

#include <QStringList>
#include <QVector>

namespace platform::db {
class Query;
class RecordSet;
} // namespace platform::db

namespace data {

// The two database aliases of the office, as the data modules and the windows name them.
QString velmaroAlias(); // "VelmaroMDB": price list, rubrics, staff
QString angebotAlias(); // "Angebot": prospects and their groups

// Describes one table of the office's databases: its fields in table order and the fields it is
// ordered by (each gets an index).
struct TableDef
{
    QString name;
    QVector<platform::db::FieldDef> fields;
    QStringList indexFields;

    const platform::db::FieldDef *field(const QString &fieldName) const;
};

enum class OfficeDatabase
{
    Velmaro,
    Angebot
};

namespace schema {

TableDef faxAdresse();
TableDef gruppen();
TableDef anzpreise();
TableDef rubriken();
TableDef ma();

// The tables that live in each database.
QVector<TableDef> tablesOf(OfficeDatabase which);

// Creates the tables with their indexes; throws DatabaseError if one of them exists already.
void createTables(platform::db::Database &db, const QVector<TableDef> &tables);
// For a large load: creates the tables with the sort-key columns of their ordered text fields
// (which the load fills itself), but without indexes and triggers; addIndexes then adds them, and
// the table is as createTables makes it. Throws DatabaseError if one of them exists already.
void createTablesForLoad(platform::db::Database &db, const QVector<TableDef> &tables);
void addIndexes(platform::db::Database &db, const TableDef &table);
// The names of those tables that the database holds already.
QStringList existingTables(platform::db::Database &db, const QVector<TableDef> &tables);
void dropTables(platform::db::Database &db, const QVector<TableDef> &tables);

// The lookup field GruppenName of a FaxAdresse record set: the `Gruppe` text of the row of
// `gruppen` (the groups query) whose `id` equals the record's `Gruppe`, at most 20 characters,
// empty when there is no such row. Add before the record set opens.
void addGruppenName(platform::db::RecordSet &adresse, platform::db::RecordSet *gruppen);
inline constexpr int kGruppenNameSize = 20;

// The duplicate check of a new offer also finds a stored fax number written with blanks or
// separators: both sides are compared without " ", "/", "-", "(" and ")". faxDigits gives that
// form of a typed text, faxDigitsSql the same form of the column Telefax, and the index on that
// expression (made with FaxAdresse, or by ensureFaxDigitsIndex for an older database) keeps the
// comparison fast; the database keeps it up to date for every row, whoever writes it.
QString faxDigits(const QString &fax);
QString faxDigitsSql();
QString faxDigitsIndexName();
bool hasFaxDigitsIndex(platform::db::Database &db);
// Makes the index unless the database has it, inside the write lock so that two workstations do
// not build it at once. Throws DatabaseError when it cannot be made.
void ensureFaxDigitsIndex(platform::db::Database &db);

// An e-mail address of a new offer is compared with the stored addresses without regard to
// case, through the index on mailSql (made with FaxAdresse, or by ensureMailIndex for an older
// database, in the write lock; throws DatabaseError when it cannot be made).
QString mailSql();
QString mailIndexName();
bool hasMailIndex(platform::db::Database &db);
void ensureMailIndex(platform::db::Database &db);

// The agents for the agent list: active staff in name order, with `vermittler` ("Name, Vorname",
// trimmed, at most 255 characters), `name` and `id`. The same text runs on SQLite and PostgreSQL.
QString agentsSql();
void prepareAgents(platform::db::Query &query, platform::db::Database *velmaro);

// All groups.
QString groupsSql();
void prepareGroups(platform::db::Query &query, platform::db::Database *angebot);

} // namespace schema
} // namespace data
