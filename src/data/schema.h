#pragma once

#include "platform/db/database.h"
#include "platform/db/field.h"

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
// The names of those tables that the database holds already.
QStringList existingTables(platform::db::Database &db, const QVector<TableDef> &tables);
void dropTables(platform::db::Database &db, const QVector<TableDef> &tables);

// The lookup field GruppenName of a FaxAdresse record set: the `Gruppe` text of the row of
// `gruppen` (the groups query) whose `id` equals the record's `Gruppe`, at most 20 characters,
// empty when there is no such row. Add before the record set opens.
void addGruppenName(platform::db::RecordSet &adresse, platform::db::RecordSet *gruppen);
inline constexpr int kGruppenNameSize = 20;

// The dispatch marker of the current record; a null marker reads as 0.
int readVersandart(platform::db::RecordSet &adresse);

// The agents for the agent list: active staff in name order, with `vermittler` ("Name, Vorname",
// trimmed, at most 255 characters), `name` and `id`. The same text runs on SQLite and PostgreSQL.
QString agentsSql();
void prepareAgents(platform::db::Query &query, platform::db::Database *velmaro);

// All groups.
QString groupsSql();
void prepareGroups(platform::db::Query &query, platform::db::Database *angebot);

} // namespace schema
} // namespace data
