#pragma once

#include "platform/db/database.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::db {

class RecordSet;

enum class FieldType
{
    String,   // text of at most `size` characters; longer texts are cut on writing
    Memo,     // text without a limit
    SmallInt, // whole numbers
    Integer,
    LargeInt,
    AutoInc,  // the row identity, given by the database on insert
    Float,    // floating-point number
    Currency, // exact decimal with 4 places (NUMERIC(19,4)); shown with at least 2
    Boolean,
    DateTime, // local date and time, to the millisecond
    Lookup,   // not stored: a text of another record set, found by a key field of this one
};

// The description of one field: what the schema creates and what a record set reports.
struct FieldDef
{
    FieldDef() = default;
    FieldDef(const QString &name, FieldType type, int size = 0) : name(name), type(type), size(size)
    {
    }

    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters of a String (0: no limit) or the shown length of a Lookup
    // Lookup fields: keyField of this record set is looked up as lookupKeyField in
    // lookupSource, and lookupResultField of the row found is the value.
    QString keyField;
    RecordSet *lookupSource = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    bool isNumeric() const;
    bool isText() const { return type == FieldType::String || type == FieldType::Memo; }
};

// Values of a record set are held in one form per type: QString for texts, qint64 for whole
// numbers and for Currency (in ten-thousandths), double, bool, QDateTime; null is an invalid
// QVariant. These functions convert between that form, the drivers and the user's text.
namespace value {
// From what a driver returned for a column of the type.
QVariant fromDb(FieldType type, const QVariant &raw);
// What to bind for a held value.
QVariant toDb(FieldType type, const QVariant &held, Backend backend);
// The text a date and time is bound as: "yyyy-MM-dd HH:mm:ss.zzz" on PostgreSQL, with a "T"
// between date and time on SQLite.
QString storedDateTimeText(const QDateTime &dateTime, Backend backend);
// From any QVariant a caller gives (a QString is read as user text); throws DatabaseError with the
// conversion message when it does not fit the type. Texts are cut to size.
QVariant fromAny(const FieldDef &def, const QVariant &given);
QVariant fromText(const FieldDef &def, const QString &text);
// The text of a held value (German number and date forms; null is empty).
QString toText(FieldType type, const QVariant &held);
// The text of a whole number, as QString::number gives it, without its locale data (a grid's
// cells).
QString wholeText(qint64 number);
// The held value as the natural QVariant a caller expects (Currency as double).
QVariant toPublic(FieldType type, const QVariant &held);
// Three-way comparison of two held values of the type (null first).
int compare(FieldType type, const QVariant &a, const QVariant &b);
} // namespace value

} // namespace platform::db
