#pragma once

#include <QDateTime>

namespace platform {

// The one source of "now" for the program; tests set a fixed time.
class Clock
{
public:
    static QDateTime now();
    static void setNow(const QDateTime &fixed); // a null QDateTime goes back to the real clock
};

} // namespace platform
