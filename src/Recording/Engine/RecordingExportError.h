#pragma once

#include <QString>

#include <stdexcept>

// Why a GIF export failed, with its fixed English description.
class RecordingExportError : public std::runtime_error {
public:
    enum class Kind { missingVideoTrack, readerSetupFailed, readerFailed, noFrames, gifFinalizeFailed };

    explicit RecordingExportError(Kind kind);

    Kind kind() const { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }
    bool operator==(const RecordingExportError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};
