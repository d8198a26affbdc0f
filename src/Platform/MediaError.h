#pragma once

#include <QString>

#include <stdexcept>

// A failure of a media backend: a file that cannot be written or read, an
// encoder or an audio stream that does not start.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};
