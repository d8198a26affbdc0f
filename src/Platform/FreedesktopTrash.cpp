#include "Platform/FreedesktopTrash.h"

#include "Platform/FileDescriptorIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        return true;
    }
    struct stat st { };
    return errno == EEXIST && ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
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
    const QByteArray source = QFile::encodeName(absolute);
    struct stat st { };
    if (::lstat(source.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const QString filesDir = root_ + QStringLiteral("/files");
    const QString infoDir = root_ + QStringLiteral("/info");
    if (!QDir().mkpath(QFileInfo(root_).absolutePath()) || !makePrivateFolder(root_) || !makePrivateFolder(filesDir)
        || !makePrivateFolder(infoDir)) {
        return false;
    }

    const QFileInfo info(absolute);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QByteArray contents = QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(absolute, "/")
        + QByteArrayLiteral("\nDeletionDate=") + clock_().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8()
        + QByteArrayLiteral("\n");

    // The info file is the reservation of a name: created exclusively first.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name
            = attempt == 0 ? info.fileName() : QStringLiteral("%1.%2%3").arg(base).arg(attempt + 1).arg(suffix);
        const QByteArray infoPath = QFile::encodeName(infoDir + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        const QByteArray target = QFile::encodeName(filesDir + QLatin1Char('/') + name);
        const int fd = ::open(infoPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const bool written = FileDescriptorIO::writeAll(fd, contents);
        const bool closed = ::close(fd) == 0;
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
