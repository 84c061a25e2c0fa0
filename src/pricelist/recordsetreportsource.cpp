/*
 * Lets the report engine walk a record set: open() comes first, then first(), and next() until
 * eof(), with value() reading the current row.
 */
#include "pricelist/recordsetreportsource.h"

#include "platform/db/recordset.h"

using platform::db::FieldType;

// The set must not be null, as the methods use it unchecked.
RecordSetReportSource::RecordSetReportSource(std::unique_ptr<platform::db::RecordSet> set)
    : m_set(std::move(set))
{
}

RecordSetReportSource::~RecordSetReportSource() = default;

void RecordSetReportSource::open()
{
    // An already open set is left as it is.
    if (!m_set->isOpen())
        m_set->open();
}

void RecordSetReportSource::first()
{
    m_set->first();
}

void RecordSetReportSource::next()
{
    m_set->next();
}

bool RecordSetReportSource::eof() const
{
    // Testing for a closed set first keeps the other two queries from reaching one.
    return !m_set->isOpen() || m_set->isEmpty() || m_set->eof();
}

QVariant RecordSetReportSource::value(const QString &fieldName) const
{
    platform::db::Field field = m_set->field(fieldName);
    // Below here only the type matters: a null SmallInt, for example, becomes a null qlonglong.
    if (!field.isNull())
        return field.value();
    switch (field.type()) {
    case FieldType::Float:
    case FieldType::Currency:
        return QVariant(QMetaType::fromType<double>());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return QVariant(QMetaType::fromType<qlonglong>());
    case FieldType::Boolean:
        return QVariant(QMetaType::fromType<bool>());
    case FieldType::DateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

int RecordSetReportSource::recordCount() const
{
    // -1 marks a closed set, distinct from 0 rows.
    return m_set->isOpen() ? m_set->recordCount() : -1;
}
