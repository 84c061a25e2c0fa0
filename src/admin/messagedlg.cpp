/*
 * Asks the user a question in a modal box, or lets an installed hook answer in its place. Each
 * call first describes the box completely, with caption, button texts and escape button, and only
 * then chooses between hook and real box, so both work from the same data. The hook is the one
 * piece of state kept between calls.
 */
#include "admin/messagedlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace admin {

namespace {

MessageHook &hook()
{
    // Created empty on first use and returned by reference, so setMessageHook replaces the very
    // object that messageDlg tests and calls.
    static MessageHook value;
    return value;
}

// As on the office desktop: No, else OK, answers Esc and the close button.
MsgButton escapeOf(const QList<MsgButton> &buttons)
{
    if (buttons.contains(MsgButton::No))
        return MsgButton::No;
    if (buttons.contains(MsgButton::Ok))
        return MsgButton::Ok;
    // With neither No nor OK the last button answers: {Yes} gives Yes, and an empty list gives
    // None.
    return buttons.isEmpty() ? MsgButton::None : buttons.back();
}

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the enumeration.
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(MsgButton button)
{
    switch (button) {
    case MsgButton::Yes:
        return QMessageBox::YesRole;
    case MsgButton::No:
        return QMessageBox::NoRole;
    case MsgButton::Ok:
        return QMessageBox::AcceptRole;
    case MsgButton::None:
        break;
    }
    return QMessageBox::InvalidRole;
}

} // namespace

QString captionOf(MsgKind kind)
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
    case MsgButton::Yes:
        return QStringLiteral("&Ja");
    case MsgButton::No:
        return QStringLiteral("&Nein");
    case MsgButton::Ok:
        return QStringLiteral("OK");
    case MsgButton::None:
        break;
    }
    return {};
}

void setMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

MsgButton messageDlg(const QString &text, MsgKind kind, const QList<MsgButton> &buttons)
{
    ShownMessage message;
    message.text = text;
    message.caption = captionOf(kind);
    message.kind = kind;
    message.buttons = buttons;
    for (MsgButton b : buttons)
        message.buttonTexts.append(buttonText(b));
    message.escapeButton = escapeOf(buttons);
    // An empty std::function tests false. With a hook set, its answer is returned as it is,
    // without a check that the button was offered, and no widget is created.
    if (hook())
        return hook()(message);

    QMessageBox box(iconOf(kind), message.caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageDlg"));
    QList<QPushButton *> pushButtons;
    // Keeps pushButtons in step with buttons, index for index; the default button, the escape
    // button and the final look-up rely on it.
    for (MsgButton b : buttons)
        pushButtons.append(box.addButton(buttonText(b), roleOf(b)));
    // The first button is the default, as on the office desktop.
    if (!pushButtons.isEmpty())
        box.setDefaultButton(pushButtons.front());
    if (const qsizetype esc = buttons.indexOf(message.escapeButton); esc >= 0)
        box.setEscapeButton(pushButtons.at(esc));
    box.exec();
    // A null or unlisted button gives -1, and the escape button is returned. With {Yes, No},
    // pressing the second button gives index 1 and so No.
    const qsizetype pressed = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return pressed >= 0 ? buttons.at(pressed) : message.escapeButton;
}

} // namespace admin
