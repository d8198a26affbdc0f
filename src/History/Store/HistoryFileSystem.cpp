/*
 * Does the history's file work on plain paths and reports failure through an empty result or
 * false. The operations that publish a file first ask isLinkedFolder, then either link an existing
 * file or let PrivateFileWriter fill one and give it its name at the end. Listing and removal
 * instead open the folder and work relative to that descriptor, so what was examined and what is
 * touched lie in the same folder. No state is kept between calls. Device and inode numbers serve
 * as a file's identity, which hard links share.
 */
#include "History/Store/HistoryFileSystem.h"

#include "Platform/FileNameBytes.h"
#include "Platform/PrivateFileWriter.h"
#include "Platform/UniqueDir.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HistoryFileSystem {

namespace {

constexpr int maximumNameAttempts = 1000;
constexpr mode_t privateFileMode = 0600;

HistoryDate dateFromTimespec(const timespec& ts)
{
    return HistoryDate(std::chrono::duration_cast<HistoryClock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

// The folder itself, never through a symbolic link in its place.
UniqueFd openRealFolder(const QString& folder)
{
    return UniqueFd(::open(FileNameBytes::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

// Cleaning the path matters because it drops a trailing slash: lstat on "/a/link/" would follow
// the link and describe the folder behind it. A folder that does not exist gives false, leaving
// the failure to the call that comes next.
bool isLinkedFolder(const QString& folder)
{
    struct stat st { };
    return ::lstat(FileNameBytes::encode(standardizedPath(folder)).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<ListedFile> listFolder(const QString& folder)
{
    std::vector<ListedFile> result;
    UniqueFd folderFd = openRealFolder(folder);
    if (!folderFd.isValid()) {
        return result;
    }
    // fdopendir takes the descriptor over only when it succeeds. Until then folderFd still closes
    // it on the early return; afterwards it must be released, or it would be closed twice.
    const UniqueDir dir(::fdopendir(folderFd.get()));
    if (!dir.isValid()) {
        return result;
    }
    folderFd.release(); // the listing owns it now
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* item = ::readdir(dir.get())) {
        if (item->d_name[0] == '.') {
            continue; // hidden, and "." and ".."
        }
        ListedFile file;
        file.name = FileNameBytes::decode(item->d_name);
        file.path = folder + QLatin1Char('/') + file.name;
        struct stat st { };
        // Asking by the raw name relative to the open folder avoids a decoding round trip and a
        // different folder put under the same path. If the file has just vanished, it stays in the
        // list with attributesKnown false and default values.
        if (::fstatat(dirFd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            file.attributesKnown = true;
            file.isRegular = S_ISREG(st.st_mode);
            file.size = st.st_size;
            file.modificationDate = dateFromTimespec(st.st_mtim);
            file.device = st.st_dev;
            file.inode = st.st_ino;
            file.changeTimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        }
        result.push_back(std::move(file));
    }
    return result;
}

QString standardizedPath(const QString& path)
{
    if (path.isEmpty()) {
        return path;
    }
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString standardizedPath(const QUrl& url)
{
    return standardizedPath(url.toLocalFile());
}

bool makePrivateFolder(const QString& path)
{
    const QString clean = standardizedPath(path);
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = FileNameBytes::encode(current);
        // Parents are made from the top down: for "/a/b" first "/a", then "/a/b". EEXIST is
        // accepted whatever stands there; a plain file in the middle makes the next mkdir fail,
        // and one at the end is caught by the check below.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    const QByteArray native = FileNameBytes::encode(clean);
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    // Only a group or other permission bit triggers the change: 0755 & 077 is 055, while 0700
    // gives 0. Another user's folder is left as it is and still accepted.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
        ::chmod(native.constData(), 0700);
    }
    return true;
}

std::optional<QString> writeNewFile(
    const QString& folder, const QByteArray& bytes, const std::function<QString(int)>& nameForAttempt)
{
    if (isLinkedFolder(folder)) {
        return std::nullopt;
    }
    return PrivateFileWriter::writeNew(folder, privateFileMode, bytes, nameForAttempt);
}

std::optional<QString> linkNewFile(
    const QString& source, const QString& folder, const std::function<QString(int)>& nameForAttempt)
{
    if (isLinkedFolder(folder)) {
        return std::nullopt;
    }
    const QByteArray src = FileNameBytes::encode(source);
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        const QString target = folder + QLatin1Char('/') + nameForAttempt(attempt);
        // linkat without AT_SYMLINK_FOLLOW links the name itself, never a link's target.
        if (::linkat(AT_FDCWD, src.constData(), AT_FDCWD, FileNameBytes::encode(target).constData(), 0) == 0) {
            return target;
        }
        // Only a taken name is worth another attempt. Other errors, such as EXDEV for a folder on
        // another file system, would come back whatever the name.
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> copyNewFile(
    const QString& source, const QString& folder, const std::function<QString(int)>& nameForAttempt)
{
    if (isLinkedFolder(folder)) {
        return std::nullopt;
    }
    const UniqueFd in(::open(FileNameBytes::encode(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st { };
    // The type is read from the open descriptor, so the file that was checked is the one copied,
    // even if the name changes hands in between.
    if (!in.isValid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    PrivateFileWriter writer(folder, privateFileMode);
    if (!writer.writeFrom(in.get())) {
        return std::nullopt;
    }
    return writer.publishNew(nameForAttempt);
}

bool replaceFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    if (isLinkedFolder(folder)) {
        return false;
    }
    PrivateFileWriter writer(folder, privateFileMode);
    return writer.write(bytes) && writer.publishReplacing(name);
}

bool removeRegularFile(const QString& path)
{
    const QFileInfo info(path);
    // The check and the unlink share this descriptor, so both act in the same folder even if the
    // path is redirected between them.
    const UniqueFd folder = openRealFolder(info.path());
    if (!folder.isValid()) {
        return false;
    }
    const QByteArray name = FileNameBytes::encode(info.fileName());
    struct stat st { };
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // unlinkat never follows a link and refuses folders, should the name change meanwhile.
    return ::unlinkat(folder.get(), name.constData(), 0) == 0;
}

bool isRegularFile(const QString& path)
{
    struct stat st { };
    return ::lstat(FileNameBytes::encode(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool setModificationDate(const QString& path, HistoryDate date)
{
    const auto since = date.time_since_epoch();
    // floor also rounds down before 1970: -0.25 s splits into -1 s and 750000000 ns. Truncating
    // would give 0 s and a negative nanosecond part, which utimensat refuses.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds.count();
    times[1].tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    return ::utimensat(AT_FDCWD, FileNameBytes::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QString fileIdentity(const QString& path)
{
    const QString standardized = standardizedPath(path);
    struct stat st { };
    if (::lstat(FileNameBytes::encode(standardized).constData(), &st) == 0) {
        return QStringLiteral("file:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    }
    return QStringLiteral("path:") + standardized;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file;
    if (!isRegularFile(path) || !FileNameBytes::openForReading(file, path)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so this check keeps partial content from
    // passing as the whole. An empty file is a success with empty bytes.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

QString timestamp(HistoryDate date)
{
    const auto since = date.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count());
    const time_t t = time_t(seconds.count());
    tm local {};
    ::localtime_r(&t, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return QString::fromLatin1(buffer);
}

} // namespace HistoryFileSystem
