#pragma once

#include "platform/core/errors.h"

#include <QString>
#include <utility>

namespace platform {

// The application title: the caption of the general error box.
void setApplicationTitle(const QString &text);
QString applicationTitle();

// The general error box: caption = application title, error icon, OK, and a full stop added
// when the text ends in a character that sorts after the full stop.
void showGeneralError(const QString &text);
QString generalErrorText(const QString &text);

// Runs one event handler: a refused action (Abort) ends silently, every other exception is shown
// in the general error box. Halt passes through: it is thrown only by start-up code.
template <typename Handler> void guarded(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const Halt &) {
        throw;
    } catch (...) {
        if (const auto text = failureText(std::current_exception()))
            showGeneralError(*text);
    }
}

} // namespace platform
