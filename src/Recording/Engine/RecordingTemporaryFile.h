#pragma once

#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The MP4 a recording writes into, in the private per-user folder: named
// "vistel-recording-", the start time, a unique string and ".mp4"; created new
// (never over an existing file or through a symlink), mode 0600.
class RecordingTemporaryFile {
public:
    static QString makeFileName(const QDateTime& startTime);
    // None (errno set) when the folder is missing or the file cannot be created.
    static std::optional<RecordingTemporaryFile> create(const QString& folder, const QDateTime& startTime);

    // The descriptor closes with the object; the file stays. Moving keeps the descriptor with the file; the one moved
    // from owns nothing.
    RecordingTemporaryFile(RecordingTemporaryFile&& other) noexcept = default;
    RecordingTemporaryFile& operator=(RecordingTemporaryFile&& other) noexcept = default;

    const QString& path() const { return path_; }
    int fd() const { return fd_.get(); }
    // Deletes the file.
    void remove();

private:
    RecordingTemporaryFile(QString path, int fd);

    QString path_;
    UniqueFd fd_;
};
