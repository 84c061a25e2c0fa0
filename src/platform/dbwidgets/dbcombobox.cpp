#include "platform/dbwidgets/dbcombobox.h"

#include "platform/dbwidgets/dropdownlist.h"
#include "platform/dialogs/handlerguard.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace platform::dbwidgets {

using platform::db::DatabaseError;

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_link->onDataChange = [this] { reload(); };
    m_link->onStateChange = [this] { applyState(); };
    m_link->onUpdateData = [this] { updateRecord(); };
    connect(this, qOverload<int>(&QComboBox::activated), this, &DBComboBox::userChose);
    applyState();
}

void DBComboBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyState();
}

void DBComboBox::applyState()
{
    QLineEdit *edit = lineEdit();
    if (!edit)
        return;
    // setEditable may have made a new line edit since the last time (asked on every record
    // change, so by pointer rather than by a property's name).
    if (edit != m_hookedEdit) {
        m_hookedEdit = edit;
        // textChanged rather than textEdited: the inline completion of the items changes the
        // text after the keystroke, and the field must hold what the box shows.
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &text) {
            if (edit->hasFocus())
                userTyped(text);
        });
        connect(edit, &QLineEdit::editingFinished, this, &DBComboBox::finished);
    }
    edit->setReadOnly(!writable());
    // A new length sets the text anew (cursor at the end, undo steps gone): only on a change.
    if (edit->maxLength() != m_link->maxLength())
        edit->setMaxLength(m_link->maxLength());
}

void DBComboBox::reload()
{
    m_modified = false;
    applyState();
    const QString text = m_link->text();
    m_loading = true;
    const int index = findText(text, Qt::MatchFixedString); // case-insensitive, as the old lists
    // A box that shows the value already is left alone: QComboBox repaints (and reports a
    // change) on every setCurrentIndex(-1) once its items were added one by one, and setting
    // -1 on an editable box empties its text before the free text is put back.
    if (index != currentIndex())
        setCurrentIndex(index);
    if (isEditable() && currentText() != text)
        setEditText(text);
    m_loading = false;
}

void DBComboBox::userTyped(const QString &text)
{
    if (m_loading)
        return;
    if (!m_link->startEdit(writable())) {
        reload();
        return;
    }
    m_modified = true;
    platform::guarded([&] {
        try {
            m_link->writeText(text);
        } catch (const DatabaseError &) {
            // checked again when the user leaves the field
        }
    });
}

void DBComboBox::userChose(int index)
{
    if (m_loading || index < 0)
        return;
    if (!m_link->startEdit(writable())) {
        reload();
        return;
    }
    bool ok = false;
    platform::guarded([&] {
        m_link->writeText(itemText(index));
        ok = true;
    });
    m_modified = false;
    if (!ok)
        reload();
}

void DBComboBox::updateRecord()
{
    if (!m_modified || !m_link->isEditing() || !lineEdit())
        return;
    m_link->writeText(lineEdit()->text());
    m_modified = false;
}

void DBComboBox::finished()
{
    if (m_finishing || !m_modified)
        return;
    m_finishing = true;
    bool ok = false;
    platform::guarded([&] {
        updateRecord();
        ok = true;
    });
    if (ok) {
        reload();
    } else {
        setFocus();
        lineEdit()->selectAll();
    }
    m_finishing = false;
}

void DBComboBox::showPopup()
{
    if (!writable())
        return;
    QComboBox::showPopup();
    highlightOnOpen(this);
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    // A read-only list must not change by arrow keys or initial letters either.
    if (!writable() && !isEditable() && changesList(event)) {
        event->accept();
        return;
    }
    if (!writable() && isEditable() &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
         event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown ||
         (event->key() == Qt::Key_F4) ||
         ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down))) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::wheelEvent(QWheelEvent *event)
{
    if (!writable()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace platform::dbwidgets
