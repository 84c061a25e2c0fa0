#include "platform/dialogs/handlerguard.h"

#include "platform/dialogs/messagedlg.h"

namespace platform {

namespace {
QString &title()
{
    static QString value = QStringLiteral("Zazevor");
    return value;
}
} // namespace

// Kept apart from QGuiApplication::applicationDisplayName, which Qt would append to every
// window caption on some desktops.
void setApplicationTitle(const QString &text)
{
    title() = text;
}

QString applicationTitle()
{
    return title();
}

QString generalErrorText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showGeneralError(const QString &text)
{
    presentMessage(ShownMessage{applicationTitle(), generalErrorText(text),
                                ShownMessage::Icon::Error, MsgButton::Ok, MsgButton::Ok});
}

} // namespace platform
