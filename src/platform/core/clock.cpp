/*
 * Hands out the real time unless a valid fixed one was set; both functions share one static.
 */
#include "platform/core/clock.h"

namespace platform {

namespace {
QDateTime &fixedNow()
{
    static QDateTime value;
    return value;
}
} // namespace

QDateTime Clock::now()
{
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime &fixed)
{
    fixedNow() = fixed;
}

} // namespace platform
