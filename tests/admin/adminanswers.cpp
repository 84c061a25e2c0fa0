/*
 * Takes over the message hook for the lifetime of the object, so boxes are answered from a queue.
 */
#include "adminanswers.h"

#include <QDebug>

AdminAnswers::AdminAnswers()
{
    admin::setMessageHook([this](const admin::ShownMessage &m) { return answer(m); });
}

AdminAnswers::~AdminAnswers()
{
    // The hook's lambda holds this object's address, so it must go before the object does.
    admin::setMessageHook({});
}

QStringList AdminAnswers::texts() const
{
    QStringList result;
    for (const auto &m : m_shown)
        result.append(m.text);
    return result;
}

void AdminAnswers::clear()
{
    m_answers.clear();
    m_shown.clear();
    m_unexpected = 0;
}

admin::MsgButton AdminAnswers::answer(const admin::ShownMessage &message)
{
    m_shown.append(message);
    // An answer the box does not offer stays at the front of the queue for a later box.
    if (!m_answers.isEmpty() && message.buttons.contains(m_answers.front()))
        return m_answers.takeFirst();
    ++m_unexpected;
    qWarning().noquote() << "unexpected message box:" << message.text;
    return message.escapeButton;
}
