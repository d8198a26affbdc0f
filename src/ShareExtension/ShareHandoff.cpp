/*
 * Picks the image among the given arguments, copies it into the hand-off folder under a unique
 * name and builds the link that names the copy. The copy is made from bytes that were read and
 * decoded first, so a file that is no image leaves the folder untouched. Old copies are cleared on
 * the way, recognised by the UUID that `nextHandoffName` puts in front of each name. File names
 * are handled as raw bytes at the system calls, because a name on disk need not be valid UTF-8.
 */
#include "ShareExtension/ShareHandoff.h"

#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ShareHandoff {

namespace {

std::optional<QString> localPath(const QString& argument)
{
    const QUrl url(argument);
    if (url.isValid() && url.scheme().length() > 1) {
        if (!url.isLocalFile()) {
            return std::nullopt;
        }
        return FileNameBytes::localPath(url);
    }
    return FileNameBytes::absolutePath(argument);
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool startsWithUuid(const QString& name)
{
    // A UUID without braces has 32 hex digits and 4 hyphens, hence 36 characters.
    return name.length() >= 36 && !QUuid::fromString(QStringView(name).left(36)).isNull();
}

} // namespace

std::optional<QString> handoffDirectory()
{
    return PrivateRuntimeFolder::subfolder(QStringLiteral("vistel-share-handoff"));
}

std::optional<QString> firstImageCandidate(const QStringList& arguments)
{
    const QMimeDatabase mimes;
    std::optional<QString> firstFile;
    for (const QString& argument : arguments) {
        const auto path = localPath(argument);
        if (!path) {
            continue;
        }
        // Matching by extension does not open the file. Given "notes.txt" and "photo.png" the
        // second wins; with no image name among them, the first local file is tried and its
        // content decides later.
        if (mimes.mimeTypeForFile(*path, QMimeDatabase::MatchExtension).name().startsWith(QLatin1String("image/"))) {
            return path;
        }
        if (!firstFile) {
            firstFile = path;
        }
    }
    return firstFile;
}

QString nextHandoffName(const QString& fileName, const QString& contentExtension)
{
    const QFileInfo info(fileName);
    // Only the last dot splits the name: "a.b.png" gives "a.b" and "png". For ".png" the base is
    // empty and the default base name steps in.
    QString base = info.completeBaseName();
    QString extension = info.suffix();
    if (FileNameBytes::encode(fileName) != fileName.toUtf8()) {
        // The name travels in a link and over the bus: UTF-8 only.
        base.clear();
        extension.clear();
    }
    if (extension.isEmpty()) {
        extension = contentExtension.isEmpty() ? QString::fromLatin1(defaultExtension) : contentExtension;
    }
    if (base.isEmpty()) {
        base = QString::fromLatin1(defaultBaseName);
    }
    return newUuid() + QLatin1Char('-') + base + QLatin1Char('.') + extension;
}

CopyResult copyImageFileToHandoffDirectory(const QString& source, const QString& folder)
{
    CopyResult result;
    const auto bytes = UntrustedImageInput::readRegularFile(source);
    if (!bytes || !UntrustedImageInput::decodeImage(*bytes)) {
        // Neither path nor error is set here, which tells the caller that the source was
        // unsuitable rather than that writing failed.
        return result;
    }
    removeStaleFiles(folder, QDateTime::currentDateTimeUtc());
    const QString contentExtension = QMimeDatabase().mimeTypeForData(*bytes).preferredSuffix();
    const QString name = nextHandoffName(QFileInfo(source).fileName(), contentExtension);
    UniqueFd fd(PrivateRuntimeFolder::createFile(folder, name));
    if (!fd.isValid()) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    const QString destination = QDir(folder).filePath(name);
    if (!FileDescriptorIO::writeAll(fd.get(), *bytes) || ::fsync(fd.get()) != 0) {
        // The error text is taken before closing and unlinking, since both may change `errno`.
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        fd.reset();
        // Never leave half a copy behind.
        ::unlink(FileNameBytes::encode(destination).constData());
        return result;
    }
    result.path = destination;
    return result;
}

void removeStaleFiles(const QString& folder, const QDateTime& now)
{
    const QByteArray folderBytes = FileNameBytes::encode(folder);
    // The checks and deletions below are relative to this descriptor, so they stay in the opened
    // folder even if its path comes to name another one. A folder path that is itself a link is
    // refused.
    const UniqueFd dir(::open(folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isValid()) {
        return;
    }
    // At second 1000000 the cutoff is 1000000 - 86400 = 913600; a file modified exactly then is
    // kept, one from 913599 goes.
    const qint64 cutoff = now.toSecsSinceEpoch() - staleAfterSeconds;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (!startsWithUuid(name)) {
            continue;
        }
        const QByteArray nameBytes = FileNameBytes::encode(name);
        struct stat info { };
        // Links are not followed, so a link is judged by its own age and its target is never
        // touched.
        if (::fstatat(dir.get(), nameBytes.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if ((S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) && info.st_mtim.tv_sec < cutoff) {
            ::unlinkat(dir.get(), nameBytes.constData(), 0);
        }
    }
}

QUrl handoffURL(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("vistel"));
    url.setHost(QStringLiteral("edit"));
    QUrlQuery query;
    // Encoded here, so that "&", "=", "+" and "%" in a name stay part of it.
    query.addQueryItem(QStringLiteral("file"), QString::fromLatin1(FileNameBytes::encode(path).toPercentEncoding()));
    url.setQuery(query);
    return url;
}

} // namespace ShareHandoff
