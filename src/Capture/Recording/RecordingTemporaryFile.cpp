/*
 * Creates the file a recording writes into and ties its path and open descriptor to one move-only
 * owner. The name is built first, the file is created under it, and only a valid descriptor
 * becomes an object. Closing resets the descriptor to -1, so removal followed by destruction
 * closes it once.
 */
#include "Capture/Recording/RecordingTemporaryFile.h"

#include "Platform/PrivateRuntimeFolder.h"

#include <QFile>
#include <QLocale>
#include <QUuid>

#include <unistd.h>

QString RecordingTemporaryFile::makeFileName(const QDateTime& startTime)
{
    const QString unique
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().replace(QLatin1Char('/'), QLatin1Char('-'));
    // A start on 5 March 2024 at 14:07:09 gives "vistel-recording-20240305-140709-", then the
    // unique part and ".mp4". The C locale keeps the digits independent of the user's language.
    return QStringLiteral("vistel-recording-") + QLocale::c().toString(startTime, QStringLiteral("yyyyMMdd-HHmmss"))
        + QLatin1Char('-') + unique + QStringLiteral(".mp4");
}

std::optional<RecordingTemporaryFile> RecordingTemporaryFile::create(const QString& folder, const QDateTime& startTime)
{
    const QString name = makeFileName(startTime);
    const int fd = PrivateRuntimeFolder::createFile(folder, name);
    if (fd < 0) {
        return std::nullopt;
    }
    return RecordingTemporaryFile(folder + QLatin1Char('/') + name, fd);
}

RecordingTemporaryFile::RecordingTemporaryFile(QString path, int fd)
    : path_(std::move(path))
    , fd_(fd)
{
}

// The source is left with -1, so its destructor closes nothing.
RecordingTemporaryFile::RecordingTemporaryFile(RecordingTemporaryFile&& other) noexcept
    : path_(std::move(other.path_))
    , fd_(std::exchange(other.fd_, -1))
{
}

RecordingTemporaryFile& RecordingTemporaryFile::operator=(RecordingTemporaryFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far would leak if it were overwritten while open.
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

RecordingTemporaryFile::~RecordingTemporaryFile()
{
    close();
}

void RecordingTemporaryFile::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void RecordingTemporaryFile::remove()
{
    close();
    if (!path_.isEmpty()) {
        ::unlink(QFile::encodeName(path_).constData());
    }
}
