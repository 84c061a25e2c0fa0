/*
 * Turns a message request into one answered button. MessageDlg fills a ShownMessage with caption,
 * icon, buttons and default, and presentMessage passes it to the installed presenter or, when that
 * is empty, to showBox, which runs a modal QMessageBox. The presenter is shared state, so a
 * replacement affects later messages from callers that use presentMessage directly as well. Both
 * paths answer with a MsgButton, so callers need not know which one ran.
 */
#include "platform/dialogs/messagedlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

MessagePresenter &installedPresenter()
{
    // Built on the first call, so it is ready however early a presenter is installed. A
    // default-constructed std::function is empty and tests false, which selects the real box.
    static MessagePresenter presenter;
    return presenter;
}

// Sets both the order in which buttons are added and which one firstButton picks as default: Yes
// and No together give Yes.
constexpr MsgButton kButtonOrder[] = {MsgButton::Yes, MsgButton::No, MsgButton::Ok,
                                      MsgButton::Cancel, MsgButton::Abort};

QMessageBox::ButtonRole roleOf(MsgButton button)
{
    switch (button) {
    case MsgButton::Yes:
        return QMessageBox::YesRole;
    case MsgButton::No:
        return QMessageBox::NoRole;
    case MsgButton::Ok:
        return QMessageBox::AcceptRole;
    case MsgButton::Cancel:
    case MsgButton::Abort:
        return QMessageBox::RejectRole;
    case MsgButton::None:
        break;
    }
    return QMessageBox::InvalidRole;
}

QMessageBox::Icon boxIcon(ShownMessage::Icon icon)
{
    switch (icon) {
    case ShownMessage::Icon::Warning:
        return QMessageBox::Warning;
    case ShownMessage::Icon::Error:
        return QMessageBox::Critical;
    case ShownMessage::Icon::Information:
        return QMessageBox::Information;
    case ShownMessage::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// What Esc or the close box means: Cancel where offered, else No, else the only button.
MsgButton escapeAnswer(MsgButtons buttons)
{
    // Abort ranks directly after Cancel. For Yes and No the answer is No, although Yes is the
    // default button.
    for (MsgButton b : {MsgButton::Cancel, MsgButton::Abort, MsgButton::No, MsgButton::Ok})
        if (buttons.testFlag(b))
            return b;
    return MsgButton::Cancel;
}

MsgButton showBox(const ShownMessage &message)
{
    QMessageBox box(boxIcon(message.icon), message.caption, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Remembers which answer each created button stands for, because QMessageBox reports a click
    // on a custom button only as a pointer.
    QList<QPair<QPushButton *, MsgButton>> pushButtons;
    for (MsgButton b : kButtonOrder) {
        if (!message.buttons.testFlag(b))
            continue;
        QPushButton *push = box.addButton(buttonText(b), roleOf(b));
        pushButtons.append({push, b});
        if (b == message.defaultButton)
            box.setDefaultButton(push);
        if (b == escapeAnswer(message.buttons))
            box.setEscapeButton(push);
    }
    box.exec();
    for (const auto &[push, b] : pushButtons)
        if (box.clickedButton() == push)
            return b;
    // Reached only when the clicked button matches none of those added above.
    return escapeAnswer(message.buttons);
}

MsgButton firstButton(MsgButtons buttons)
{
    for (MsgButton b : kButtonOrder)
        if (buttons.testFlag(b))
            return b;
    return MsgButton::Ok;
}

} // namespace

QString kindCaption(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QStringLiteral("Warnung");
    case MsgKind::Error:
        return QStringLiteral("Fehler");
    case MsgKind::Information:
        return QStringLiteral("Information");
    case MsgKind::Confirmation:
        return QStringLiteral("Bestätigung");
    }
    return {};
}

QString buttonText(MsgButton button)
{
    switch (button) {
    case MsgButton::Ok:
        return QStringLiteral("OK");
    case MsgButton::Cancel:
        return QStringLiteral("Abbrechen");
    case MsgButton::Abort:
        return QStringLiteral("&Abbrechen");
    case MsgButton::Yes:
        return QStringLiteral("&Ja");
    case MsgButton::No:
        return QStringLiteral("&Nein");
    case MsgButton::None:
        break;
    }
    return {};
}

MsgButton MessageDlg(const QString &text, MsgKind kind, MsgButtons buttons)
{
    // An empty set, which is also what MsgButton::None converts to, becomes OK so that the box has
    // a button to close it.
    if (!buttons)
        buttons = MsgButton::Ok;
    // Indexed by the numeric value of MsgKind, so the entries must keep that enum's order:
    // Confirmation is 3 and gives Question.
    static const ShownMessage::Icon icons[] = {
        ShownMessage::Icon::Warning, ShownMessage::Icon::Error, ShownMessage::Icon::Information,
        ShownMessage::Icon::Question};
    ShownMessage message{kindCaption(kind), text, icons[static_cast<int>(kind)], buttons,
                         firstButton(buttons)};
    return presentMessage(message);
}

void setMessagePresenter(MessagePresenter presenter)
{
    installedPresenter() = std::move(presenter);
}

MsgButton presentMessage(const ShownMessage &message)
{
    if (installedPresenter())
        return installedPresenter()(message);
    return showBox(message);
}

} // namespace platform
