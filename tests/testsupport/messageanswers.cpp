/*
 * The constructor installs a presenter that sends each message box to answer(), which records the
 * box and picks the reply: queued answers first, in order, then the standing default, otherwise a
 * test failure. The presenter captures this, so the destructor takes it away before the object is
 * gone.
 */
#include "testsupport/messageanswers.h"

#include <QTest>

namespace testsupport {

MessageAnswers::MessageAnswers()
{
    platform::setMessagePresenter(
        [this](const platform::ShownMessage &message) { return answer(message); });
}

MessageAnswers::~MessageAnswers()
{
    platform::setMessagePresenter({});
}

void MessageAnswers::setNextAnswer(platform::MsgButton answer)
{
    m_answers.append(answer);
}

void MessageAnswers::answerAllWith(platform::MsgButton answer)
{
    m_default = answer;
}

QStringList MessageAnswers::texts() const
{
    QStringList result;
    for (const auto &m : m_shown)
        result.append(m.text);
    return result;
}

void MessageAnswers::clear()
{
    // The standing answer in m_default stays, so after answerAllWith() later boxes still pass.
    m_answers.clear();
    m_shown.clear();
    m_unexpected = 0;
}

platform::MsgButton MessageAnswers::answer(const platform::ShownMessage &message)
{
    m_shown.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (m_default != platform::MsgButton::None)
        return m_default;
    ++m_unexpected;
    const QByteArray what =
        "unexpected message box: " + message.caption.toUtf8() + ": " + message.text.toUtf8();
    QTest::qFail(what.constData(), __FILE__, __LINE__);
    // The first of these that the box offers wins: a box with Yes and No gets No.
    for (auto b : {platform::MsgButton::Cancel, platform::MsgButton::Abort, platform::MsgButton::No,
                   platform::MsgButton::Ok})
        if (message.buttons.testFlag(b))
            return b;
    return platform::MsgButton::Cancel;
}

} // namespace testsupport
