#pragma once

#include "platform/db/database.h"
#include "platform/db/engine.h"
#include "platform/db/rawrows.h"
#include "platform/db/value.h"

#include <QStringList>
#include <vector>

namespace platform::db {

class OrderKeys;

// SQLite's own interface on a connection's handle, for the two things Qt's driver does slowly or
// not at all. On PostgreSQL every function reports that it did nothing and callers go through
// the driver.
namespace sqlite {

// Reads the rows of select (an id, then one column per key part of the given field types) into
// keys, three times faster than through the driver at a million rows. False, with nothing read,
// on PostgreSQL or when SQLite refuses the text; throws DatabaseError when a row fails.
bool readKeys(Database &db, const KeySelect &select, const std::vector<FieldType> &types,
              OrderKeys &keys);

// The declared types of the result columns of sql (empty for a computed column); empty on
// PostgreSQL.
QStringList declaredTypes(Database &db, const QString &sql);

// forEachRow straight from SQLite's buffers; false, with nothing run, on PostgreSQL or when
// SQLite refuses the text (the driver then runs it and reports in its words).
bool forEachRow(Database &db, const QString &sql, const QVariantList &values,
                const std::function<void(const RawRow &)> &each, qint64 *count);

} // namespace sqlite
} // namespace platform::db
