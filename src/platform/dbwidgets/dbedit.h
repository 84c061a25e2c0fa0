#pragma once

#include "platform/dbwidgets/fieldlink.h"

#include <QLineEdit>
#include <QVariant>

namespace platform::dbwidgets {

// Represents an edit field bound to one field of a record set. The purpose of this class is the
// data-aware edit of the office forms: it shows the current record's value, typing puts the
// record into edit, and what is typed reaches the field at once (so a post or move from anywhere
// stores it); a text that does not convert is reported when the user leaves the field.
class DBEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(platform::db::RecordSet *set) { m_link->setDataSource(set); }
    platform::db::RecordSet *dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }

    // The control's own read-only wish; it is read-only as well while the field cannot be written.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Writes a text typed but not yet written; throws DatabaseError when it does not convert.
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reload();
    void applyState();
    void userEdited(const QString &text);
    void finished();
    bool tryWrite(const QString &text);

    FieldLink *m_link;
    bool m_readOnly = false;
    bool m_loading = false;
    bool m_modified = false;
    bool m_finishing = false;
    QString m_chars;
    QVariant m_original; // the field's value before this control changed it, for Esc
};

} // namespace platform::dbwidgets
