#pragma once

#include <QString>

#include <stdexcept>

// A failure of the screen capture backend, with its cause so that callers can
// tell the user what went wrong.
class ScreenCaptureError : public std::runtime_error {
public:
    enum class Cause {
        // No X server connection.
        noDisplay,
        // The X server refused or failed a request.
        refused,
        // The window no longer exists.
        windowGone,
        // The window exists but is not mapped.
        windowNotShown,
        // A covered part of the window was not repainted before the deadline.
        windowNotRepainted,
    };

    explicit ScreenCaptureError(const QString& message, Cause cause = Cause::refused)
        : std::runtime_error(message.toStdString())
        , message_(message)
        , cause_(cause)
    {
    }
    const QString& message() const { return message_; }
    Cause cause() const { return cause_; }

private:
    QString message_;
    Cause cause_;
};
