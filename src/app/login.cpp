#include "app/login.h"

namespace app {

// Placeholder until the staff table lands.
CurrentUser runLogin(const QStringList &)
{
    return {QStringLiteral("DEMO"), QStringLiteral("Demo Benutzer")};
}

} // namespace app
