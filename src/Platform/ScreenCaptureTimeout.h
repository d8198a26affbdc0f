#pragma once

#include <QString>

#include <stdexcept>

// The window system did not answer in time. Deliberately not a
// ScreenCaptureError: callers that treat a failed call as "nothing there"
// must not mistake a hung server for an empty one.
class ScreenCaptureTimeout : public std::runtime_error {
public:
    explicit ScreenCaptureTimeout(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};
