#pragma once

#include "platform/report/datasource.h"

#include <memory>

namespace platform::db {
class RecordSet;
}

// Represents a record set of the data layer as the rows of a report. The purpose of this class
// is to let the report engine read a table without knowing the data layer; it owns the set.
class RecordSetReportSource : public report::DataSource
{
public:
    explicit RecordSetReportSource(std::unique_ptr<platform::db::RecordSet> set);
    ~RecordSetReportSource() override;

    void open() override;
    void first() override;
    void next() override;
    bool eof() const override;
    // Empty fields come back as a null of the field's own type, so a mask can still print "0".
    QVariant value(const QString &fieldName) const override;
    int recordCount() const override;

    platform::db::RecordSet *recordSet() const { return m_set.get(); }

private:
    std::unique_ptr<platform::db::RecordSet> m_set;
};
