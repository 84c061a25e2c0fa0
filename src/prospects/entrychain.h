#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QKeyEvent;
class QWidget;

namespace prospects {

// One link of the Enter chain: Enter in `from` moves the focus to `to` and, with openList, opens
// the list of `to` as well.
struct EntryStep
{
    QString from;
    QString to;
    bool openList = false;
};

// The Enter chain of the prospect window, by object names. The main branch runs from the name
// through the address, group and rubric to the price-list number and the agent; the side branch
// from the run times through the prices ends at the agent too.
QList<EntryStep> prospectEntryChain();

// Whether a key press types a character in the sense of the old key handlers. Editing keys
// (Delete, Esc, the cursor keys), focus keys and the editing shortcuts (select all, the clipboard,
// undo) are commands, not characters; a control character of Ctrl with a letter is one.
bool isTypedCharacter(const QKeyEvent *key);

// Represents the keyboard rules of a form's entry fields: the Enter chain, and fields that take
// only digits. The purpose of this class is to keep those rules in one table instead of a key
// handler per field. Fields are found below `form` by object name.
class EntryChain : public QObject
{
    Q_OBJECT

public:
    EntryChain(QWidget *form, const QList<EntryStep> &steps);

    // Typed characters other than the digits 0 to 9 and backspace are dropped in these fields,
    // after the Enter rule has run; pasted text is not filtered.
    void addDigitsOnly(const QString &field);

    // Where Enter in `field` leads, empty when it has no Enter rule.
    QString nextOf(const QString &field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *field(const QString &name) const;
    void moveOn(const EntryStep &step);

    QWidget *m_form;
    QList<EntryStep> m_steps;
    QList<QWidget *> m_digitsOnly;
};

} // namespace prospects
