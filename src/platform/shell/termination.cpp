/*
 * Ends the event loop with exit code 0, unless a stored handler is set, which then runs instead.
 */
#include "platform/shell/termination.h"

#include <QCoreApplication>

namespace platform {

namespace {
std::function<void()> &handler()
{
    // Constructed empty on first use.
    static std::function<void()> value;
    return value;
}
} // namespace

void terminateApplication()
{
    if (handler())
        handler()();
    else
        QCoreApplication::exit(0);
}

void setTerminateHandler(std::function<void()> replacement)
{
    handler() = std::move(replacement);
}

} // namespace platform
