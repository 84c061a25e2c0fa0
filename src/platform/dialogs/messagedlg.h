#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <functional>

namespace platform {

enum class MsgKind
{
    Warning,
    Error,
    Information,
    Confirmation
};

enum class MsgButton
{
    None = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Abort = 0x4,
    Yes = 0x8,
    No = 0x10
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

// One modal message as it reaches the screen: what a test reads back.
struct ShownMessage
{
    QString caption;
    QString text;
    enum class Icon
    {
        Warning,
        Error,
        Information,
        Question
    } icon;
    MsgButtons buttons;
    MsgButton defaultButton;
};

// Shows a modal message dialog of one of the four kinds with its fixed caption ("Warnung",
// "Fehler", "Information", "Bestätigung") and returns the button pressed. Closing the box
// without a button counts as Cancel (or the only button offered).
MsgButton MessageDlg(const QString &text, MsgKind kind, MsgButtons buttons);

// The caption and icon of each kind, and the texts of the buttons ("OK", "Abbrechen", ...).
QString kindCaption(MsgKind kind);
QString buttonText(MsgButton button);

// The seam every modal message box passes: the default shows a QMessageBox; tests install a
// presenter that answers from a queue and records what was shown.
using MessagePresenter = std::function<MsgButton(const ShownMessage &)>;
void setMessagePresenter(MessagePresenter presenter); // an empty one restores the real boxes
MsgButton presentMessage(const ShownMessage &message);

} // namespace platform
