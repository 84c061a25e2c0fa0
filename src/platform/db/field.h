#pragma once

#include "platform/db/value.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::db {

class RecordSet;

// Represents one field of the current record of a record set. The purpose of this class is the
// "field by name" access of the office programs: read and write as text, number, date or flag.
// It is a light handle; it stays valid while its record set keeps its field list.
class Field
{
public:
    Field(RecordSet *set, int index) : m_set(set), m_index(index) {}

    QString name() const;
    FieldType type() const;
    int size() const;
    int index() const { return m_index; }
    const FieldDef &def() const;

    // Reading: a null reads as "", 0, 0.0, false or an invalid QDateTime. A text that does not
    // convert to the asked type throws DatabaseError.
    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;

    // Writing needs the edit or insert state. An empty text stores null in every type.
    void setValue(const QVariant &value);
    void setAsString(const QString &text);
    void setAsInteger(qint64 number);
    void setAsFloat(double number);
    void setAsDateTime(const QDateTime &when);
    void setAsBoolean(bool flag);
    void clear();

private:
    RecordSet *m_set;
    int m_index;
};

} // namespace platform::db
