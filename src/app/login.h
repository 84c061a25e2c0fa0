#pragma once

#include "app/currentuser.h"

#include <QStringList>

namespace app {

// Runs the login loop and the optional password change against the staff table of the
// program folder; returns the current user. Throws platform::Halt when the program must stop.
CurrentUser runLogin(const QStringList &arguments);

} // namespace app
