#pragma once

#include "data/schema.h"

#include <QTextStream>

namespace data {

// Makes the tables of one office database. Refuses with DatabaseError, before changing anything,
// when the database holds any of them already; with `replace` those tables are dropped first.
void createOfficeDatabase(platform::db::Database &db, OfficeDatabase which, bool replace);

// Fills freshly made databases with a small demo office: groups, a few hundred prospects with
// German names, rubrics, a price list, active and former staff. Returns nothing; throws
// DatabaseError and leaves each table either filled or as it was.
void fillVelmaroDemo(platform::db::Database &velmaro);
void fillAngebotDemo(platform::db::Database &angebot);

// The command line tool kalvor-db (arguments without the program name): creates the two
// databases of an office, empty or with demo data. Returns the exit status: 0 done, 1 refused or
// failed (the reason is on err), 2 wrong arguments.
int runKalvorDb(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace data
