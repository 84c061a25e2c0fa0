/*
 * Keeps report rows in memory behind a cursor that stops one past the last row, and finds fields
 * by lower-cased name.
 */
#include "platform/report/datasource.h"

#include "platform/core/errors.h"

namespace report {

MemoryDataSource::MemoryDataSource(const QStringList &fields, const QList<QVariantList> &rows)
    : m_fields(fields), m_rows(rows)
{
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields.at(i).toLower(), i);
}

void MemoryDataSource::append(const QVariantList &row)
{
    m_rows.append(row);
}

void MemoryDataSource::next()
{
    if (m_current < m_rows.size())
        ++m_current;
}

QVariant MemoryDataSource::value(const QString &fieldName) const
{
    // The name is checked before the position, so an unknown field throws even at the end; a row
    // too short for the field yields null.
    const auto it = m_index.constFind(fieldName.toLower());
    if (it == m_index.constEnd())
        throw platform::Error(QStringLiteral("Feld '%1' nicht gefunden").arg(fieldName));
    if (eof())
        return {};
    const QVariantList &row = m_rows.at(m_current);
    return *it < row.size() ? row.at(*it) : QVariant();
}

} // namespace report
