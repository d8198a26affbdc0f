/*
 * Chooses where a recording's temporary file lives, creates it under a unique name and holds a
 * lock on it while recording. That lock is what tells a live file from a leftover: the search for
 * abandoned files lists those with the same name pattern and reports the ones it can lock.
 * Creation and search therefore have to agree on prefix, extension and folder choice.
 */
#include "Recording/Engine/RecordingTemporaryFile.h"

#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString namePrefix = QStringLiteral("vistel-recording-");

} // namespace

std::optional<QString> RecordingTemporaryFile::folder(const QString& destination)
{
    const std::optional<QString> cache = PrivateRuntimeFolder::cachePath();
    const std::optional<QString> recordings
        = cache ? PrivateRuntimeFolder::childIn(*cache, QStringLiteral("recordings")) : std::nullopt;
    // Disk is preferred, as a long recording could fill memory. The order is the cache folder on
    // disk, then an existing destination folder on disk, then the cache folder even if it is in
    // memory; without a cache folder the result may be empty.
    if (recordings && !PrivateRuntimeFolder::isMemoryBacked(*recordings)) {
        return recordings;
    }
    if (!destination.isEmpty() && QFileInfo(destination).isDir()
        && !PrivateRuntimeFolder::isMemoryBacked(destination)) {
        return destination;
    }
    return recordings;
}

QStringList RecordingTemporaryFile::abandoned(const QString& destination)
{
    QStringList found;
    QStringList seen;
    // An earlier recording may have used either folder, so both are searched; when they coincide,
    // the second is skipped and no file is listed twice.
    for (const auto& folder :
        { RecordingTemporaryFile::folder(QString()), RecordingTemporaryFile::folder(destination) }) {
        if (folder && !seen.contains(*folder)) {
            seen.push_back(*folder);
            found += abandonedIn(*folder);
        }
    }
    return found;
}

QStringList RecordingTemporaryFile::abandonedIn(const QString& folder)
{
    QStringList found;
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        { namePrefix + QStringLiteral("*.mp4") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // O_NONBLOCK keeps the open from hanging on a FIFO of that name. The checks below use the
        // descriptor, so they concern the very file that was opened.
        const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st { };
        if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        // A running recording holds its lock.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            // The probing lock goes when the descriptor closes at the end of this pass. As flock
            // belongs to the open file, a recording within this same process is skipped too.
            found.push_back(path);
        }
    }
    return found;
}

QString RecordingTemporaryFile::makeFileName(const QDateTime& startTime)
{
    const QString unique
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().replace(QLatin1Char('/'), QLatin1Char('-'));
    // The C locale keeps the digits plain whatever the user's language, and the UUID separates
    // recordings started in the same second.
    return namePrefix + QLocale::c().toString(startTime, QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') + unique
        + QStringLiteral(".mp4");
}

std::optional<RecordingTemporaryFile> RecordingTemporaryFile::create(const QString& folder, const QDateTime& startTime)
{
    const QString name = makeFileName(startTime);
    const int fd = PrivateRuntimeFolder::createFile(folder, name);
    if (fd < 0) {
        return std::nullopt;
    }
    // Held until the descriptor closes, by the program's end at the latest.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return RecordingTemporaryFile(folder + QLatin1Char('/') + name, fd);
}

RecordingTemporaryFile::RecordingTemporaryFile(QString path, int fd)
    : path_(std::move(path))
    , fd_(fd)
{
}

void RecordingTemporaryFile::remove()
{
    // Closing the descriptor gives up the lock; the unlink works by path and does not need it.
    fd_.reset();
    if (!path_.isEmpty()) {
        ::unlink(FileNameBytes::encode(path_).constData());
    }
}
