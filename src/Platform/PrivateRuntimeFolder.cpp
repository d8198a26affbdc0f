#include "Platform/PrivateRuntimeFolder.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateRuntimeFolder {

namespace {

const char folderName[] = "vistel";

bool ownedByUs(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

} // namespace

std::optional<QString> pathIn(const QString& base)
{
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) {
        return std::nullopt;
    }
    struct stat st { };
    bool ok = ::fstat(baseFd, &st) == 0 && ownedByUs(st);
    if (ok && ::mkdirat(baseFd, folderName, 0700) != 0 && errno != EEXIST) {
        ok = false;
    }
    int fd = -1;
    if (ok) {
        fd = ::openat(baseFd, folderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && ownedByUs(st);
        if (ok && (st.st_mode & 077) != 0) {
            ok = ::fchmod(fd, 0700) == 0;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    ::close(baseFd);
    if (!ok) {
        return std::nullopt;
    }
    return base + QLatin1Char('/') + QLatin1String(folderName);
}

std::optional<QString> path()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return pathIn(base);
}

int createFile(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        errno = EINVAL;
        return -1;
    }
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        return -1;
    }
    const int fd = ::openat(
        dirFd, QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int savedErrno = errno;
    ::close(dirFd);
    errno = savedErrno;
    return fd;
}

} // namespace PrivateRuntimeFolder
