/*
 * Finds or creates private folders and creates new files in them. path, cachePath, subfolder and
 * childIn all end in privateChild, which checks ownership on open descriptors rather than on
 * paths, so the folder checked is the folder opened.
 */
#include "Platform/PrivateRuntimeFolder.h"

#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace PrivateRuntimeFolder {

namespace {

const char folderName[] = "vistel";

bool ownedByUs(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

// The folder `name` in `base`, made 0700 when needed; both must be ours and
// the folder is reached without following a symlink.
std::optional<QString> privateChild(const QString& base, const char* name)
{
    // A relative base would depend on the working directory.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const UniqueFd baseFd(::open(FileNameBytes::encode(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!baseFd.isValid()) {
        return std::nullopt;
    }
    struct stat st { };
    bool ok = ::fstat(baseFd.get(), &st) == 0 && ownedByUs(st);
    // An existing entry is no failure yet; the checks below decide whether it can be used.
    if (ok && ::mkdirat(baseFd.get(), name, 0700) != 0 && errno != EEXIST) {
        ok = false;
    }
    if (ok) {
        // Opened relative to baseFd, so a change to the base's path in between has no effect.
        // O_NOFOLLOW refuses a symlink in the folder's place.
        const UniqueFd fd(::openat(baseFd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ok = fd.isValid() && ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode) && ownedByUs(st);
        // Any group or other bit counts: 0755 & 077 is 055, so the folder is set back to 0700.
        if (ok && (st.st_mode & 077) != 0) {
            ok = ::fchmod(fd.get(), 0700) == 0;
        }
    }
    if (!ok) {
        return std::nullopt;
    }
    return base + QLatin1Char('/') + QString::fromUtf8(name);
}

} // namespace

std::optional<QString> pathIn(const QString& base)
{
    return privateChild(base, folderName);
}

std::optional<QString> path()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Only an unset or empty variable falls back to Qt's location; a set but unusable one makes
    // path() return none.
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return pathIn(base);
}

std::optional<QString> cachePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The cache folder may not exist yet, and privateChild creates only the last level.
    if (base.isEmpty() || !QDir().mkpath(base)) {
        return std::nullopt;
    }
    return pathIn(base);
}

bool isMemoryBacked(const QString& folder)
{
    struct statfs fs { };
    // A folder that cannot be examined counts as not memory-backed.
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) {
        return false;
    }
    return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

std::optional<QString> subfolder(const QString& name)
{
    const auto parent = path();
    return parent ? childIn(*parent, name) : std::nullopt;
}

std::optional<QString> childIn(const QString& parent, const QString& name)
{
    // A slash would reach beyond one level, and the leading dot rules out "." and ".." along with
    // hidden names.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        return std::nullopt;
    }
    return privateChild(parent, FileNameBytes::encode(name).constData());
}

int createFile(const QString& folder, const QString& name)
{
    // Unlike childIn, this accepts a leading dot.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    int savedErrno = 0;
    {
        const UniqueFd dirFd(
            ::open(FileNameBytes::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dirFd.isValid()) {
            return -1;
        }
        // O_EXCL makes an existing name fail with EEXIST instead of opening that file.
        fd = ::openat(dirFd.get(), FileNameBytes::encode(name).constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        savedErrno = errno;
    }
    // The folder's close must not hide why the file could not be made.
    errno = savedErrno;
    return fd;
}

} // namespace PrivateRuntimeFolder
