#pragma once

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

    RecordingTemporaryFile(RecordingTemporaryFile&& other) noexcept;
    RecordingTemporaryFile& operator=(RecordingTemporaryFile&& other) noexcept;
    RecordingTemporaryFile(const RecordingTemporaryFile&) = delete;
    RecordingTemporaryFile& operator=(const RecordingTemporaryFile&) = delete;
    // Closes the descriptor; the file stays.
    ~RecordingTemporaryFile();

    const QString& path() const { return path_; }
    int fd() const { return fd_; }
    // Deletes the file.
    void remove();

private:
    RecordingTemporaryFile(QString path, int fd);
    void close();

    QString path_;
    int fd_ = -1;
};
