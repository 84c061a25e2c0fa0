#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace report {

// Represents the rows a report prints, one detail band per row. The purpose of this interface
// is to let the engine read any record set (a table of the data layer through a thin adapter,
// or rows held in memory) without knowing it.
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual void open() {}
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current row's value of a field; a null QVariant of the field's type for an empty one.
    virtual QVariant value(const QString &fieldName) const = 0;
    // Number of rows, or -1 when the source does not know (progress then stays at 0 until the end).
    virtual int recordCount() const = 0;
};

// Rows held in memory: for tests, benchmarks and small fixed lists.
class MemoryDataSource : public DataSource
{
public:
    explicit MemoryDataSource(const QStringList &fields, const QList<QVariantList> &rows = {});
    void append(const QVariantList &row);

    void first() override { m_current = 0; }
    void next() override;
    bool eof() const override { return m_current >= m_rows.size(); }
    QVariant value(const QString &fieldName) const override;
    int recordCount() const override { return int(m_rows.size()); }

private:
    QStringList m_fields;
    QHash<QString, int> m_index;
    QList<QVariantList> m_rows;
    qsizetype m_current = 0;
};

} // namespace report
