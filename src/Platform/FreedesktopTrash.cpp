#include "Platform/FreedesktopTrash.h"

#include "Platform/FileDescriptorIO.h"
#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool makePrivateFolder(const QString& path)
{
    const QByteArray native = FileNameBytes::encode(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        return true;
    }
    struct stat st { };
    return errno == EEXIST && ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of this user that is no link, created when missing.
bool makeOwnFolder(const QString& path)
{
    struct stat st { };
    return makePrivateFolder(path) && ::lstat(FileNameBytes::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid();
}

// The device of the path or, when it does not exist yet, of its closest
// existing parent.
std::optional<dev_t> deviceOf(QString path)
{
    for (;;) {
        struct stat st { };
        if (::stat(FileNameBytes::encode(path).constData(), &st) == 0) {
            return st.st_dev;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) {
            return std::nullopt;
        }
        path = parent;
    }
}

// The top folder of the file system that holds the folder: the highest of
// its parents still on the same device.
QString mountPointOf(const QString& folder, dev_t device)
{
    QString top = QFileInfo(folder).canonicalFilePath();
    while (top != QLatin1String("/")) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat st { };
        if (::lstat(FileNameBytes::encode(parent).constData(), &st) != 0 || st.st_dev != device) {
            break;
        }
        top = parent;
    }
    return top;
}

// The trash folders of a volume, in the order they are tried.
QStringList volumeTrashes(const QString& topdir)
{
    const QString uid = QString::number(::geteuid());
    const QString base = topdir == QLatin1String("/") ? QString() : topdir;
    QStringList result;
    // An administrator's shared .Trash counts only as a real folder with the sticky bit.
    struct stat st { };
    const QString shared = base + QStringLiteral("/.Trash");
    if (::lstat(FileNameBytes::encode(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        result << shared + QLatin1Char('/') + uid;
    }
    result << base + QStringLiteral("/.Trash-") + uid;
    return result;
}

} // namespace

FreedesktopTrash::FreedesktopTrash(QString trashRoot, std::function<QDateTime()> clock)
    : root_(std::move(trashRoot))
    , clock_(std::move(clock))
{
}

QString FreedesktopTrash::defaultTrashRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

bool FreedesktopTrash::moveToTrash(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray source = FileNameBytes::encode(absolute);
    struct stat st { };
    if (::lstat(source.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (deviceOf(root_) == st.st_dev) {
        return QDir().mkpath(QFileInfo(root_).absolutePath()) && makePrivateFolder(root_)
            && moveInto(root_, source, absolute);
    }
    // Another volume: its own trash, recording the path from its top folder.
    const QString topdir = mountPointOf(QFileInfo(absolute).absolutePath(), st.st_dev);
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    const QString relative = topdir == QLatin1String("/") ? canonical.mid(1) : canonical.mid(topdir.size() + 1);
    for (const QString& trash : volumeTrashes(topdir)) {
        if (makeOwnFolder(trash) && moveInto(trash, source, relative)) {
            return true;
        }
    }
    return false;
}

bool FreedesktopTrash::moveInto(const QString& trash, const QByteArray& source, const QString& originalPath) const
{
    const QString filesDir = trash + QStringLiteral("/files");
    const QString infoDir = trash + QStringLiteral("/info");
    if (!makePrivateFolder(filesDir) || !makePrivateFolder(infoDir)) {
        return false;
    }

    const QFileInfo info(FileNameBytes::decode(source));
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QByteArray contents = QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(originalPath, "/")
        + QByteArrayLiteral("\nDeletionDate=") + clock_().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8()
        + QByteArrayLiteral("\n");

    // The info file is the reservation of a name: created exclusively first.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name
            = attempt == 0 ? info.fileName() : QStringLiteral("%1.%2%3").arg(base).arg(attempt + 1).arg(suffix);
        const QByteArray infoPath
            = FileNameBytes::encode(infoDir + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        const QByteArray target = FileNameBytes::encode(filesDir + QLatin1Char('/') + name);
        UniqueFd fd(::open(infoPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.isValid()) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const bool written = FileDescriptorIO::writeAll(fd.get(), contents);
        const bool closed = fd.close();
        struct stat existing { };
        if (!written || !closed || ::lstat(target.constData(), &existing) == 0) {
            ::unlink(infoPath.constData());
            if (written && closed) {
                continue; // a stray file without info holds the name
            }
            return false;
        }
        if (::rename(source.constData(), target.constData()) != 0) {
            // Another file system (EXDEV) or no permission: the file stays where it is.
            ::unlink(infoPath.constData());
            return false;
        }
        return true;
    }
    return false;
}
