#pragma once

#include "app/currentuser.h"

#include <QStringList>
#include <functional>

namespace app {

class TPasswordDlg;

// Runs the login loop and the optional password change against the staff table of the
// program folder; returns the current user. Throws platform::Halt when the program must stop.
// arguments: the command line without the program; the first one may preset the short code.
CurrentUser runLogin(const QStringList &arguments);

// Shows a prepared login dialog modally and returns its result (QDialog::Accepted or
// Rejected). Tests install their own to fill the real dialog's fields; an empty one restores
// exec().
using PasswordDialogRunner = std::function<int(TPasswordDlg &dialog)>;
void setPasswordDialogRunner(PasswordDialogRunner runner);

// Tests of windows that need a logged-in user, but not the login, install one here; an empty one
// restores the real login.
using LoginOverride = std::function<CurrentUser(const QStringList &arguments)>;
void setLoginOverride(LoginOverride override);

// Where the key byte of the old scrambled passwords is set in kalvor.ini.
inline constexpr char16_t kLegacyKeySection[] = u"Anmeldung";
inline constexpr char16_t kLegacyKeyName[] = u"AltSchluessel";

} // namespace app
