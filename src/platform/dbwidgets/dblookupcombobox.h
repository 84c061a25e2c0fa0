#pragma once

#include "platform/dbwidgets/fieldlink.h"

#include <QComboBox>
#include <QPointer>
#include <QVariant>

namespace platform::dbwidgets {

// Represents a drop-down list whose rows come from another record set (the list source). The
// purpose of this class is the lookup list of the office forms: it shows listField of the list row
// whose keyField equals the bound field, and choosing a row writes that row's key into the bound
// field. Bound to a lookup field (FieldType::Lookup) it takes list source, key and shown field
// from the field's definition and writes the lookup's key field of the record.
// The rows of the list source are read when it opens or changes: meant for short lists.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString listField READ listField WRITE setListField)
    Q_PROPERTY(int dropDownRows READ dropDownRows WRITE setDropDownRows)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setDataSource(platform::db::RecordSet *set) { m_link->setDataSource(set); }
    platform::db::RecordSet *dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }

    void setListSource(platform::db::RecordSet *set);
    platform::db::RecordSet *listSource() const { return m_listSource; }
    void setKeyField(const QString &name);
    QString keyField() const { return m_keyField; }
    // Empty: the key field is shown.
    void setListField(const QString &name);
    QString listField() const { return m_listField; }
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }
    int dropDownRows() const { return maxVisibleItems(); }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // The key of the row shown, null when none is.
    QVariant currentKey() const;
    // Reads the rows of the list source again.
    void reloadList();

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Source
    {
        platform::db::RecordSet *list = nullptr;
        QString key, shown, target; // target: the field of the bound record that is written
    };
    Source source() const;
    bool writable() const;
    void reload();
    void userChose(int index);
    void connectList(platform::db::RecordSet *list);

    FieldLink *m_link;
    QPointer<platform::db::RecordSet> m_listSource;
    QPointer<platform::db::RecordSet> m_connectedList;
    QList<QMetaObject::Connection> m_listConnections;
    QString m_keyField;
    QString m_listField;
    QVector<QVariant> m_keys;
    bool m_readOnly = false;
    bool m_loading = false;
};

} // namespace platform::dbwidgets
