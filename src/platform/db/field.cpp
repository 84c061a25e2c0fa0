/*
 * Converts between the value a record set holds for a field and the type a caller asks for. A read
 * fetches the held value by index at the moment of the call, so the handle has no value of its own
 * that could go stale. A write first converts to the field's type and then passes the result to
 * the record set. Text that must become a number, date or flag runs through textAs(), so these
 * reads share the parsing rules of value::fromText().
 */
#include "platform/db/field.h"

#include "platform/db/recordset.h"

#include <cmath>

namespace platform::db {

namespace {

// A held text read as a value of another type, by that type's text rules (empty is null; throws
// the conversion message when it does not fit).
QVariant textAs(FieldType type, const QString &text)
{
    // Only the type is set: the text is parsed by the rules of the type asked for, not by the size
    // or other settings of the field it came from.
    FieldDef d;
    d.type = type;
    return value::fromText(d, text);
}

} // namespace

QString Field::name() const
{
    return def().name;
}

FieldType Field::type() const
{
    return def().type;
}

int Field::size() const
{
    return def().size;
}

const FieldDef &Field::def() const
{
    return m_set->fieldDefs().at(m_index);
}

bool Field::isNull() const
{
    // Null is an invalid QVariant. A held 0, false or empty string counts as a value.
    return !m_set->heldValue(m_index).isValid();
}

QVariant Field::value() const
{
    return value::toPublic(type(), m_set->heldValue(m_index));
}

QString Field::asString() const
{
    return value::toText(type(), m_set->heldValue(m_index));
}

qint64 Field::asInteger() const
{
    const QVariant held = m_set->heldValue(m_index);
    if (!held.isValid())
        return 0;
    switch (type()) {
    case FieldType::Float:
        return qint64(std::llround(held.toDouble()));
    case FieldType::Currency:
        // Currency is held in whole ten-thousandths: 25000 is 2.5, and llround rounds halves away
        // from zero, giving 3 (and -3 for -25000).
        return qint64(std::llround(double(held.toLongLong()) / 10000.0));
    case FieldType::Boolean:
        return held.toBool() ? 1 : 0;
    case FieldType::DateTime:
        // A date is refused even when it is valid; a null one has already returned 0 above.
        throw DatabaseError(QStringLiteral("„%1“ ist kein gültiger Integerwert.").arg(asString()));
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Lookup: {
        const QVariant n = textAs(FieldType::LargeInt, held.toString());
        return n.isValid() ? n.toLongLong() : 0;
    }
    default:
        return held.toLongLong();
    }
}

double Field::asFloat() const
{
    const QVariant held = m_set->heldValue(m_index);
    if (!held.isValid())
        return 0.0;
    switch (type()) {
    case FieldType::Currency:
        return double(held.toLongLong()) / 10000.0;
    case FieldType::Float:
        return held.toDouble();
    case FieldType::Boolean:
        return held.toBool() ? 1.0 : 0.0;
    case FieldType::DateTime:
        throw DatabaseError(
            QStringLiteral("„%1“ ist kein gültiger Gleitkommawert.").arg(asString()));
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Lookup: {
        const QVariant n = textAs(FieldType::Float, held.toString());
        return n.isValid() ? n.toDouble() : 0.0;
    }
    default:
        return double(held.toLongLong());
    }
}

QDateTime Field::asDateTime() const
{
    const QVariant held = m_set->heldValue(m_index);
    if (!held.isValid())
        return {};
    if (type() == FieldType::DateTime)
        return held.toDateTime();
    // Other types are read through their display text, so a number is accepted only if that text
    // parses as a date.
    const QVariant dt = textAs(FieldType::DateTime, asString());
    return dt.isValid() ? dt.toDateTime() : QDateTime();
}

bool Field::asBoolean() const
{
    const QVariant held = m_set->heldValue(m_index);
    if (!held.isValid())
        return false;
    switch (type()) {
    case FieldType::Boolean:
        return held.toBool();
    case FieldType::Float:
        return held.toDouble() != 0.0;
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Lookup: {
        const QVariant b = textAs(FieldType::Boolean, held.toString());
        return b.isValid() && b.toBool();
    }
    case FieldType::DateTime:
        throw DatabaseError(
            QStringLiteral("„%1“ ist kein gültiger Wahrheitswert.").arg(asString()));
    default:
        // Currency is tested in its held form: 0.0001 is held as 1 and reads as true, although
        // asInteger() rounds it to 0.
        return held.toLongLong() != 0;
    }
}

void Field::setValue(const QVariant &v)
{
    // The conversion runs before the record set is touched, so a value that does not convert
    // leaves the record as it was.
    m_set->setHeldValue(m_index, value::fromAny(def(), v));
}

void Field::setAsString(const QString &text)
{
    m_set->setHeldValue(m_index, value::fromText(def(), text));
}

void Field::setAsInteger(qint64 number)
{
    setValue(QVariant(qlonglong(number)));
}

void Field::setAsFloat(double number)
{
    setValue(QVariant(number));
}

void Field::setAsDateTime(const QDateTime &when)
{
    // An invalid QDateTime wrapped in a QVariant would still be a valid QVariant; passing an empty
    // one instead makes it a null.
    setValue(when.isValid() ? QVariant(when) : QVariant());
}

void Field::setAsBoolean(bool flag)
{
    setValue(QVariant(flag));
}

void Field::clear()
{
    m_set->setHeldValue(m_index, QVariant());
}

} // namespace platform::db
