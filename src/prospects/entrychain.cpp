/*
 * Moves the focus through a form on Enter and filters keys in digits-only fields, both from a
 * single event filter. The constructor puts the filter on the start field of each step, and
 * addDigitsOnly puts it on further fields. A key press is first looked up in the step table by the
 * object name of the widget, then tested against the digits rule. Fields are looked up when the
 * filter is installed, so the named widgets must exist by then.
 */
#include "prospects/entrychain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace prospects {

QList<EntryStep> prospectEntryChain()
{
    // Each start name occurs once, so the order of the rows does not matter. No row starts at
    // vermittlerbox, where both branches end.
    return {
        {QStringLiteral("EdVorname"), QStringLiteral("EdName")},
        {QStringLiteral("EdName"), QStringLiteral("EdName2")},
        {QStringLiteral("EdName2"), QStringLiteral("Anrede2"), true},
        {QStringLiteral("Anrede2"), QStringLiteral("EdAnrede")},
        {QStringLiteral("EdAnrede"), QStringLiteral("EdFax")},
        {QStringLiteral("EdFax"), QStringLiteral("EdMail")},
        {QStringLiteral("EdMail"), QStringLiteral("edfon")},
        {QStringLiteral("edfon"), QStringLiteral("EdStrasse")},
        {QStringLiteral("EdStrasse"), QStringLiteral("edPLZ")},
        {QStringLiteral("edPLZ"), QStringLiteral("edOrt")},
        {QStringLiteral("edOrt"), QStringLiteral("Gruppenbox"), true},
        {QStringLiteral("Gruppenbox"), QStringLiteral("rubrikbox"), true},
        {QStringLiteral("rubrikbox"), QStringLiteral("PListe")},
        {QStringLiteral("PListe"), QStringLiteral("vermittlerbox")},
        {QStringLiteral("laufzeitbox"), QStringLiteral("edpreis")},
        {QStringLiteral("Laufzeit2box"), QStringLiteral("edpreis")},
        {QStringLiteral("edpreis"), QStringLiteral("edfolge")},
        {QStringLiteral("edpreis2"), QStringLiteral("edfolge")},
        {QStringLiteral("edfolge"), QStringLiteral("vermittlerbox"), true},
    };
}

EntryChain::EntryChain(QWidget *form, const QList<EntryStep> &steps)
    : QObject(form), m_form(form), m_steps(steps)
{
    for (const EntryStep &step : m_steps)
        if (QWidget *w = field(step.from))
            w->installEventFilter(this);
}

void EntryChain::addDigitsOnly(const QString &name)
{
    if (QWidget *w = field(name)) {
        m_digitsOnly.append(w);
        // A field that is also in the chain still gets each event once: Qt moves a filter
        // installed again instead of doubling it.
        w->installEventFilter(this);
    }
}

QString EntryChain::nextOf(const QString &name) const
{
    for (const EntryStep &step : m_steps)
        if (step.from == name)
            return step.to;
    return {};
}

QWidget *EntryChain::field(const QString &name) const
{
    return m_form->findChild<QWidget *>(name);
}

void EntryChain::moveOn(const EntryStep &step)
{
    QWidget *target = field(step.to);
    if (!target)
        return;
    target->setFocus(Qt::TabFocusReason);
    if (step.openList)
        if (auto *list = qobject_cast<QComboBox *>(target))
            list->showPopup();
}

bool isTypedCharacter(const QKeyEvent *key)
{
    // These keys can carry a control character as text, so the test for empty text below would not
    // catch them.
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    if (key->text().isEmpty())
        return false;
    for (auto command : {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut,
                         QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        if (key->matches(command))
            return false;
    return true;
}

namespace {

bool isDigitOrBackspace(const QKeyEvent *key)
{
    if (key->key() == Qt::Key_Backspace)
        return true;
    const QString text = key->text();
    // Compared with the range itself because QChar::isDigit would also accept digits of other
    // scripts.
    return text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
}

} // namespace

bool EntryChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, which is masked out; Shift or Ctrl with Enter
    // does not move on.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter) {
        for (const EntryStep &step : m_steps) {
            if (step.from == watched->objectName()) {
                moveOn(step);
                // Consumed even when moveOn finds no target, so the field itself never sees this
                // Enter.
                return true;
            }
        }
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // True drops the key: in a digits-only field "7" gets through, "a" does not.
    return widget && m_digitsOnly.contains(widget) && isTypedCharacter(key) &&
           !isDigitOrBackspace(key);
}

} // namespace prospects
