#pragma once

#include "platform/dialogs/messagedlg.h"

#include <QList>

namespace testsupport {

// Answers the program's message boxes in advance and records what they showed. A box that no
// answer was queued for fails the running test and is answered with Cancel (or its escape
// button), so a test never hangs on a dialog it did not expect.
class MessageAnswers
{
public:
    MessageAnswers();
    ~MessageAnswers();
    MessageAnswers(const MessageAnswers &) = delete;
    MessageAnswers &operator=(const MessageAnswers &) = delete;

    void setNextAnswer(platform::MsgButton answer);
    // Lets every further box be answered with its first button, without failing.
    void answerAllWith(platform::MsgButton answer);

    const QList<platform::ShownMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    int pendingAnswers() const { return m_answers.size(); }
    int unexpected() const { return m_unexpected; }
    void clear();

private:
    platform::MsgButton answer(const platform::ShownMessage &message);

    QList<platform::MsgButton> m_answers;
    QList<platform::ShownMessage> m_shown;
    platform::MsgButton m_default = platform::MsgButton::None;
    int m_unexpected = 0;
};

} // namespace testsupport
