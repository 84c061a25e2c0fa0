#pragma once

#include "platform/db/database.h"

#include <QByteArrayView>
#include <QVariant>
#include <functional>

namespace platform::db {

// How a value came from the engine: SQLite stores each value as a whole number, a floating-point
// number or a text whatever the column says; PostgreSQL hands every value over as text.
enum class RawKind
{
    Null,
    Integer,
    Float,
    Text,
};

// One row of a result as the engine hands it over, valid until the next row. The purpose of this
// class is reading a large result once, straight from SQLite's or libpq's buffers, without a
// QVariant per value.
class RawRow
{
public:
    virtual RawKind kind(int col) const = 0;
    // The value as UTF-8 text (a number as the engine writes it); empty for null.
    virtual QByteArrayView text(int col) const = 0;
    // The value of a whole-number column that holds one (an Integer, or a text of digits).
    virtual qint64 integer(int col) const = 0;
    // The value as the data layer reads it, for value::fromDb: null, qlonglong, double or QString
    // (on SQLite what Qt's driver hands over, on PostgreSQL the text, as a Table reads it).
    virtual QVariant raw(int col) const = 0;

protected:
    ~RawRow() = default;
};

// Runs sql, the layer's own text with "?" for each value (no "?" inside quotes), and hands every
// row to each, forward, keeping none; returns the number of rows. Other open results of the
// connection read to their end first. Throws DatabaseError; an exception of each ends the reading
// there and goes on to the caller, the connection left usable.
qint64 forEachRow(Database &db, const QString &sql, const QVariantList &values,
                  const std::function<void(const RawRow &)> &each);

} // namespace platform::db
