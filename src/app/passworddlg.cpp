/*
 * Builds one small fixed-size window that serves both as login form and as entry form for a new
 * password. The constructor creates the widgets at fixed positions and then lets FormCreate preset
 * the user field from the command line. A caller that wants the second form calls
 * prepareForChange, which relabels the same widgets. Nothing is checked here: the buttons only end
 * the dialog as accepted or rejected, and the entries are read from the public widget pointers.
 */
#include "app/passworddlg.h"

#include "platform/dialogs/placed.h"
#include "platform/shell/fonts.h"
#include "platform/shell/windowframe.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app {

using platform::placed;

TPasswordDlg::TPasswordDlg(const QStringList &arguments, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    // A tool window without border icons: it closes only through its two buttons (and Esc).
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(platform::formFont());
    setFixedSize(196, 103);
    platform::placeCentred(this, QSize(196, 103), platform::DesignedSize::Client);
    // The old dialog masked with "*", not with the style's bullet.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    a = placed<QLabel>(this, "a", 8, 12, 60, 13);
    a->setText(QStringLiteral("Benutzer:"));
    benutzer = placed<QLineEdit>(this, "benutzer", 72, 8, 116, 21);
    b = placed<QLabel>(this, "b", 8, 37, 60, 13);
    b->setText(QStringLiteral("Kennwort:"));
    Password = placed<QLineEdit>(this, "Password", 72, 33, 116, 21);
    Password->setEchoMode(QLineEdit::Password);
    a->setBuddy(benutzer);
    b->setBuddy(Password);

    changepw = placed<QCheckBox>(this, "changepw", 72, 57, 116, 17);
    changepw->setText(QStringLiteral("Passwort ändern"));

    OKBtn = placed<QPushButton>(this, "OKBtn", 20, 76, 75, 23);
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = placed<QPushButton>(this, "CancelBtn", 101, 76, 75, 23);
    CancelBtn->setText(QStringLiteral("Abbrechen"));
    // Both buttons stay auto-default: Enter presses the focused one, and "OK" otherwise.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(benutzer, Password);
    setTabOrder(Password, changepw);
    setTabOrder(changepw, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    // Must stay last: it fills and focuses widgets that are null until created above.
    FormCreate(arguments);
}

void TPasswordDlg::FormCreate(const QStringList &arguments)
{
    // value(0) yields an empty text for an empty list, so a start without arguments needs no check
    // of its own.
    const QString first = arguments.value(0);
    if (!first.isEmpty() && !first.startsWith(QLatin1Char('/'))) {
        benutzer->setText(first);
        Password->setFocus();
    } else {
        benutzer->setFocus();
    }
}

// From here on benutzer holds the new password and Password its repetition. Password has been
// masked since construction, so only benutzer changes its echo mode.
void TPasswordDlg::prepareForChange()
{
    a->setText(QStringLiteral("Passwort"));
    b->setText(QStringLiteral("Prüfung"));
    benutzer->setEchoMode(QLineEdit::Password);
    changepw->setVisible(false);
    benutzer->clear();
    benutzer->setFocus();
}

} // namespace app
