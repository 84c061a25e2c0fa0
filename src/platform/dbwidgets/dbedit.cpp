#include "platform/dbwidgets/dbedit.h"

#include "platform/dialogs/handlerguard.h"

#include <QKeyEvent>
#include <QValidator>

namespace platform::dbwidgets {

using platform::db::DatabaseError;

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    m_link->onDataChange = [this] { reload(); };
    m_link->onStateChange = [this] { applyState(); };
    m_link->onUpdateData = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::finished);
    applyState();
}

void DBEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyState();
}

void DBEdit::applyState()
{
    QLineEdit::setReadOnly(m_readOnly || !m_link->canModify());
    const auto f = m_link->field();
    const QString chars = f ? validChars(f->type()) : QString();
    // QLineEdit sets its text anew for every new length, which puts the cursor at the end and
    // forgets the undo steps: only when the length really changes.
    if (maxLength() != m_link->maxLength())
        setMaxLength(m_link->maxLength());
    if (chars == m_chars)
        return;
    m_chars = chars;
    delete validator();
    setValidator(f ? createCharValidator(f->type(), this) : nullptr);
}

void DBEdit::reload()
{
    m_modified = false;
    const QString text = m_link->text();
    // setText resets the undo history and the cursor and repaints the field; an unchanged value
    // leaves the field as it is, so that `textChanged` means "another value is shown".
    if (text == QLineEdit::text())
        return;
    m_loading = true;
    setText(text);
    // A field the user is not in shows the start of its new value.
    if (!hasFocus())
        setCursorPosition(0);
    m_loading = false;
}

void DBEdit::userEdited(const QString &text)
{
    if (m_loading)
        return;
    if (!m_link->startEdit(m_link->canModify() && !m_readOnly)) {
        reload();
        return;
    }
    if (!m_modified) {
        m_modified = true;
        m_original = m_link->value();
    }
    tryWrite(text);
}

bool DBEdit::tryWrite(const QString &text)
{
    // Intermediate texts ("-", "1,") need not convert yet; the value is checked on leaving.
    bool ok = false;
    platform::guarded([&] {
        try {
            m_link->writeText(text);
            ok = true;
        } catch (const DatabaseError &) {
        }
    });
    return ok;
}

void DBEdit::updateRecord()
{
    if (!m_modified || !m_link->isEditing())
        return;
    m_link->writeText(text());
    m_modified = false;
}

void DBEdit::finished()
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
        // Shows the value as the field keeps it ("12,5" in a currency field reads "12,50"), from
        // its start once the user has left the field.
        reload();
        if (!hasFocus())
            setCursorPosition(0);
    } else {
        setFocus();
        selectAll();
    }
    m_finishing = false;
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_modified) {
        // Undoes what was typed into this field since it was last settled, not the whole record.
        platform::guarded([&] {
            m_link->write([&] {
                if (auto f = m_link->field())
                    f->setValue(m_original);
            });
        });
        reload();
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace platform::dbwidgets
