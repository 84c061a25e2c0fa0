#pragma once

#include <functional>

namespace platform {

// Tells the application to terminate: the message loop ends once the current event is handled,
// and the windows are destroyed without being asked. Tests replace what it does.
void terminateApplication();
void setTerminateHandler(std::function<void()> handler); // empty: back to the real one

} // namespace platform
