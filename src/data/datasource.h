#pragma once

#include "platform/db/recordset.h"

#include <QObject>

namespace data {

// Represents the data source of a data module: the record set that data-aware controls bind to.
// The purpose of this class is to give forms one named object ("MA1", "Anzpreise1") to bind to,
// as they did on the old platform, while the record set itself stays with its module.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(platform::db::RecordSet *dataSet, QObject *parent = nullptr)
        : QObject(parent), m_dataSet(dataSet)
    {
    }

    platform::db::RecordSet *dataSet() const { return m_dataSet; }

private:
    platform::db::RecordSet *m_dataSet;
};

} // namespace data
