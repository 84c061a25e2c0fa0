#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

namespace platform {

// Represents a failure with a user-readable message. The purpose of this class is to carry the
// German text to the general error box unchanged (what() is its UTF-8 form).
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The silent exception: ends the action that raised it and shows nothing (a refused post, a
// cancelled step). The handler guard swallows it.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Abort"; }
};

// Stops the program at once with a non-zero exit status (missing database path, cancelled
// login). Thrown only from start-up code, where no Qt event boundary lies between it and main.
class Halt
{
public:
    explicit Halt(int exitCode = 1) : m_exitCode(exitCode) {}
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

// The text the general error box shows for a failure caught in a handler, or nothing for a
// refused action (Abort). A Halt is thrown on: it must reach main.
std::optional<QString> failureText(const std::exception_ptr &failure);

} // namespace platform
