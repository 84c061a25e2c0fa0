#include "platform/dialogs/messagedlg.h"
#include "testsupport/messageanswers.h"

#include <QTest>

class Probe : public QObject
{
    Q_OBJECT
private slots:
    void unansweredBox()
    {
        testsupport::MessageAnswers answers;
        const auto answer = platform::MessageDlg(
            QStringLiteral("Niemand antwortet"), platform::MsgKind::Confirmation,
            platform::MsgButton::Yes | platform::MsgButton::No);
        // The box gets its safe answer and the run goes on.
        QCOMPARE(answer, platform::MsgButton::No);
    }
};

QTEST_MAIN(Probe)
#include "unanswered_probe.moc"
