#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform {

// A date with time by the locale's rule: the short date (with a four-digit year), then, unless
// the time is exactly 00:00:00, a blank and the long time. German: "24.12.2003 14:05:09".
QString dateTimeText(const QDateTime &value);
// The date alone, "dd.mm.yyyy".
QString dateText(const QDate &value);

} // namespace platform
