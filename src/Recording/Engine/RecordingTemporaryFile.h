#pragma once

#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The MP4 a recording writes into: named "vistel-recording-", the start time,
// a unique string and ".mp4"; created new (never over an existing file or
// through a symlink), mode 0600, and locked for as long as the descriptor is
// open, so that a file nobody holds is known to be left by a killed recording.
class RecordingTemporaryFile {
public:
    // Where recordings in progress are written: vistel/recordings in the
    // user's cache folder, on a disk; never a memory-backed folder, which a
    // recording fills in minutes. When the cache folder is in memory,
    // `destination` (the recording folder) if it is not. None when no folder
    // can be made.
    static std::optional<QString> folder(const QString& destination);
    // The files of this naming in `folder` that no running recording holds,
    // empty ones too.
    static QStringList abandonedIn(const QString& folder);
    // The same in every folder a recording for `destination` may be written to.
    static QStringList abandoned(const QString& destination);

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
