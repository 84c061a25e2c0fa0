#pragma once

#include <functional>

namespace app {

// The rights check that every guarded action asks first: the main window's CheckRight.
// Tests may put their own answer in its place (an empty function restores the real one).
bool checkRight(int right);
void setRightsOverride(std::function<bool(int)> answer);

} // namespace app
