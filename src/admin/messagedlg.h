#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace admin {

enum class MsgKind
{
    Warning,
    Error,
    Information,
    Confirmation
};
enum class MsgButton
{
    None,
    Yes,
    No,
    Ok
};

// What one message box showed, as a test reads it back.
struct ShownMessage
{
    QString text;
    QString caption;
    MsgKind kind = MsgKind::Information;
    QList<MsgButton> buttons;
    QStringList buttonTexts;
    MsgButton escapeButton = MsgButton::None;
};

// Shows a modal message box of the given kind with its fixed German caption and the given
// buttons, and returns the button pressed (the escape button when the box is closed otherwise).
MsgButton messageDlg(const QString &text, MsgKind kind, const QList<MsgButton> &buttons);

// While a hook is set, message boxes are not shown: the hook answers them. Tests use this to
// answer in advance; an empty hook shows real boxes again.
using MessageHook = std::function<MsgButton(const ShownMessage &)>;
void setMessageHook(MessageHook hook);

QString captionOf(MsgKind kind);
QString buttonText(MsgButton button);

} // namespace admin
