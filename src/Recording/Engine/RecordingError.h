#pragma once

#include <QString>

#include <stdexcept>

// Why a recording failed, with its fixed English description; failures of the
// platform (the writer, the grab) carry their own text.
class RecordingError : public std::runtime_error {
public:
    enum class Kind { invalidSelection, noDisplay, noFrames, writerSetupFailed, displayDisconnected, platform };

    explicit RecordingError(Kind kind);
    static RecordingError platform(const QString& message);

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }

private:
    RecordingError(Kind kind, const QString& message);

    Kind kind_;
    QString message_;
};
