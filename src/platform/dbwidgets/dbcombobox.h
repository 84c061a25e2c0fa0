#pragma once

#include "platform/dbwidgets/fieldlink.h"

#include <QComboBox>
#include <QPointer>

class QLineEdit;

namespace platform::dbwidgets {

// Represents a combo box bound to one text field: a list of suggested items and, when editable
// (the default), free text. The purpose of this class is the data-aware combo box of the office
// forms; as a non-editable drop-down list it writes the chosen item's text and shows a value
// that is not among the items as empty.
class DBComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataSource(platform::db::RecordSet *set) { m_link->setDataSource(set); }
    platform::db::RecordSet *dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    QString dataField() const { return m_link->fieldName(); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Writes a text typed but not yet written; throws DatabaseError when it does not convert.
    void updateRecord();
    // Shows the field again, e.g. after the items were replaced.
    void reload();

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool writable() const { return !m_readOnly && m_link->canModify(); }
    void applyState();
    void userTyped(const QString &text);
    void userChose(int index);
    void finished();

    FieldLink *m_link;
    QPointer<QLineEdit> m_hookedEdit; // the line edit whose signals reach this box
    bool m_readOnly = false;
    bool m_loading = false;
    bool m_modified = false;
    bool m_finishing = false;
};

} // namespace platform::dbwidgets
