#pragma once

#include <QString>

#include <stdexcept>

// A failure of the screen capture backend: no connection, a request the
// server refused, a window that cannot be captured on its own.
class ScreenCaptureError : public std::runtime_error {
public:
    explicit ScreenCaptureError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};
