#pragma once

#include "platform/db/recordset.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QKeyEvent;
class QValidator;
class QWidget;

namespace platform::dbwidgets {

// Hands every text that bound controls hold but have not written yet to the fields of the record
// set. Throws when a text does not convert (DatabaseError with the conversion message, or Abort
// when the control has shown it already): the post or move must then not happen.
// The navigator and the grid call it before they move or post; windows call it before their own
// post, so that a typed text reaches the record even when the focus has not left its control.
void updateRecord(platform::db::RecordSet *set);

// Sets `set` as data source of every data-aware control below `root` that has none yet (the
// controls of a .ui form, which cannot name their source).
void setDataSource(QWidget *root, platform::db::RecordSet *set);

// True when records of the set can be changed at all (an open Table; a Query never).
bool isEditable(const platform::db::RecordSet *set);

// Represents the bond of one control to one field of a record set. The purpose of this class is
// what every data-aware control shares: following record moves, field changes and state changes,
// starting an edit when the user types, and writing without hearing its own write back.
class FieldLink : public QObject
{
    Q_OBJECT

public:
    explicit FieldLink(QObject *owner);
    ~FieldLink() override;

    void setDataSource(platform::db::RecordSet *set);
    platform::db::RecordSet *dataSource() const { return m_set; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_fieldName; }

    // Open source with the named field.
    bool isActive() const;
    std::optional<platform::db::Field> field() const;
    // The field can be written: active, editable set, not the row identity.
    bool canModify() const;
    // The field's text and value for showing; empty when inactive or when reading fails (a lookup
    // whose table went away), since showing must never throw.
    QString text() const;
    QVariant value() const;
    // The longest text the field takes: its size for a sized text field, else QLineEdit's default.
    int maxLength() const;
    bool isEditing() const { return m_set && m_set->isPending(); }

    // Puts the record into edit (or insert on an empty set) without the control hearing the
    // reload that comes with it. Throws what the record set throws.
    void edit();
    // Runs a write to the record; the field change it causes is not reported back to this link.
    void write(const std::function<void()> &work);
    // Writes a typed or chosen text through the field's text rules. Throws what the field throws.
    void writeText(const QString &text);
    // Starts editing for the user's keystroke or choice when `allowed`; an error is shown in the
    // general error box. True when the record is in edit afterwards.
    bool startEdit(bool allowed);

    // Called when the control must show the field again (another record, a changed value, open,
    // close), when editability may have changed, and when updateRecord asks for unwritten text.
    std::function<void()> onDataChange;
    std::function<void()> onStateChange;
    std::function<void()> onUpdateData;

    // Registered controls of one record set for updateRecord; the grid joins without a field.
    static QList<FieldLink *> linksOf(const platform::db::RecordSet *set);

signals:
    void sourceChanged(platform::db::RecordSet *set);

private:
    void dataChanged();
    void stateChanged();
    void attach();
    void detach();
    // The field's place in the set, -1 when inactive.
    int fieldIndex() const;

    QPointer<platform::db::RecordSet> m_set;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    bool m_quiet = false;
    mutable int m_index = -1;
    mutable quint64 m_indexSerial = 0;
    mutable bool m_indexKnown = false;
};

// The characters a field of the type takes from the keyboard (numbers: digits, sign, separators);
// an empty string when every character is allowed.
QString validChars(platform::db::FieldType type);
// A validator that refuses other characters, or nullptr for a type that takes every character.
QValidator *createCharValidator(platform::db::FieldType type, QObject *parent);
// True for a key that would change the choice of a drop-down list that may not change now: all
// but Tab, Enter, Esc and keys held with Ctrl or Alt.
bool changesList(const QKeyEvent *event);

} // namespace platform::dbwidgets
