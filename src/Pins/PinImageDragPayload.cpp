/*
 * Prepares a pinned image for dragging out: make encodes the PNG once and uses the same bytes for
 * the file on disk and for the in-memory entry. The list of offered types starts with the file's
 * URI, then PNG, then TIFF if it can be made. Files are meant to be short-lived:
 * removeTemporaryFile deletes one after a delay, and sweepLeftovers, run when the default folder
 * is first asked for, clears what was left behind.
 */
#include "Pins/PinImageDragPayload.h"

#include "ImageOutput/ImageHelpers.h"
#include "Platform/PrivateFileWriter.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/UniqueFd.h"
#include "Platform/FileNameBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isOurFileName(const QString& name)
{
    return name.startsWith(QLatin1String("vistel-pin-")) && name.endsWith(QLatin1String(".png"));
}

} // namespace

std::optional<QString> PinImageDragPayload::defaultTemporaryDirectory()
{
    // The static initialiser runs once per process, so the sweep finishes before any caller
    // receives the path. Sweeping again on later calls would delete files that a drag still
    // offers.
    static const std::optional<QString> directory = [] {
        auto path = PrivateRuntimeFolder::subfolder(directoryName);
        if (path) {
            sweepLeftovers(*path);
        }
        return path;
    }();
    return directory;
}

QString PinImageDragPayload::temporaryFileName()
{
    return QStringLiteral("vistel-pin-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".png");
}

std::optional<PinImageDragPayload> PinImageDragPayload::make(const PointImage& image, const QString& directory)
{
    const auto png = ImageHelpers::pngDataPreservingBacking(image);
    if (!png) {
        return std::nullopt;
    }
    const auto path = PrivateFileWriter::writeNew(directory, 0600, *png, [](int) { return temporaryFileName(); });
    if (!path) {
        return std::nullopt;
    }
    PinImageDragPayload payload;
    payload.temporaryFilePath = *path;
    // Each line of a URI list ends in CRLF, including a single one.
    payload.pasteboardItem.emplace_back(PasteboardType::uriList, FileNameBytes::fileUrl(*path).toEncoded() + "\r\n");
    payload.pasteboardItem.emplace_back(PasteboardType::png, *png);
    // TIFF is an extra: if either step fails, the payload still goes out with the file and PNG.
    if (const auto representation = ImageHelpers::bitmapImageRepPreservingBacking(image)) {
        if (const auto tiff = ImageHelpers::tiffRepresentation(*representation)) {
            payload.pasteboardItem.emplace_back(PasteboardType::tiff, *tiff);
        }
    }
    return payload;
}

void PinImageDragPayload::removeTemporaryFile(const QString& path, int delayMs)
{
    // The encoded path is copied into the timer's closure, so the payload may be gone by the time
    // it fires.
    QTimer::singleShot(
        delayMs, QCoreApplication::instance(), [bytes = FileNameBytes::encode(path)] { ::unlink(bytes.constData()); });
}

int PinImageDragPayload::sweepLeftovers(const QString& directory)
{
    // With O_NOFOLLOW a folder that is itself a symbolic link fails to open, and nothing is
    // removed.
    const UniqueFd dirFd(
        ::open(FileNameBytes::encode(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.isValid()) {
        return 0;
    }
    // fdopendir takes over its descriptor and closedir closes it; the duplicate keeps dirFd usable
    // for fstatat and unlinkat during the loop.
    const int listFd = ::dup(dirFd.get());
    if (listFd < 0) {
        return 0;
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = FileNameBytes::decode(entry->d_name);
        struct stat st { };
        if (!isOurFileName(name) || ::fstatat(dirFd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlinkat(dirFd.get(), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
