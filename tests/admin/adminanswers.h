#pragma once

#include "admin/messagedlg.h"

#include <QList>
#include <QStringList>

// Answers velmaroadmin's message boxes in advance and records what they showed. A box that no
// answer was queued for (or whose queued answer it does not offer) is counted as unexpected and
// answered with its escape button, so a test never hangs on it and can fail on the count.
class AdminAnswers
{
public:
    AdminAnswers();
    ~AdminAnswers();
    AdminAnswers(const AdminAnswers &) = delete;
    AdminAnswers &operator=(const AdminAnswers &) = delete;

    void setNextAnswer(admin::MsgButton answer) { m_answers.append(answer); }

    const QList<admin::ShownMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    int unexpected() const { return m_unexpected; }
    void clear();

private:
    admin::MsgButton answer(const admin::ShownMessage &message);

    QList<admin::MsgButton> m_answers;
    QList<admin::ShownMessage> m_shown;
    int m_unexpected = 0;
};
