#pragma once

#include <QString>

namespace app {

// The logged-in staff member: short code in upper case and display name "Vorname Name".
struct CurrentUser
{
    QString shortCode;
    QString displayName;
};

} // namespace app
