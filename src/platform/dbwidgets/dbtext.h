#pragma once

#include "platform/dbwidgets/fieldlink.h"

#include <QLabel>

namespace platform::dbwidgets {

// Represents a read-only text bound to one field. The purpose of this class is to show the
// current record's value, stored or being edited, and follow every move and change by itself.
class DBText : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBText(QWidget *parent = nullptr);

    void setDataSource(platform::db::RecordSet *set) { m_link->setDataSource(set); }
    platform::db::RecordSet *dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }

private:
    void reload();

    FieldLink *m_link;
};

} // namespace platform::dbwidgets
