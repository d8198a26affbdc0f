/*
 * Prepares image files for editing and starts the editor session. copyToTemp() checks the source
 * through an open descriptor, has tempDir() make or verify the private folder, then writes the
 * copy under a fresh name. Its second overload runs the first on a background task and posts the
 * path back. clearTempDir() builds the same folder path but does not create the folder.
 */
#include "Capture/Overlay/ImageEditLauncher.h"

#include "Platform/BackgroundTask.h"
#include "Platform/FileNameBytes.h"
#include "Platform/MainThread.h"
#include "Platform/PrivateFileWriter.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString folderName = QStringLiteral("vistel-edit");

} // namespace

std::optional<QString> ImageEditLauncher::tempDir()
{
    const std::optional<QString> base = PrivateRuntimeFolder::path();
    if (!base) {
        return std::nullopt;
    }
    const QString folder = *base + QLatin1Char('/') + folderName;
    // The result of mkdir is not read: the folder usually exists already, and the checks on the
    // opened descriptor judge whatever is there.
    const QByteArray encoded = FileNameBytes::encode(folder);
    ::mkdir(encoded.constData(), 0700);
    // The folder must be our own directory, reached without a symlink and
    // closed to others.
    const UniqueFd fd(::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status { };
    if (!fd.isValid() || ::fstat(fd.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    // A mode of 0755 leaves 055 under the mask, so the folder is narrowed to 0700. Going through
    // the descriptor changes the very directory just checked, even if the path now leads
    // elsewhere.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> ImageEditLauncher::copyToTemp(const QString& path)
{
    // Non-blocking open: a FIFO in the file's place must not hang us.
    const UniqueFd source(::open(FileNameBytes::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status { };
    if (!source.isValid() || ::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > maximumCopyBytes) {
        return std::nullopt;
    }
    const std::optional<QString> folder = tempDir();
    if (!folder) {
        return std::nullopt;
    }
    // The UUID keeps copies of equally named files apart, while the original name stays readable
    // at the end.
    const QString name
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + QFileInfo(path).fileName();
    PrivateFileWriter writer(*folder, 0600);
    // The size checked above says nothing for a file of /proc, which reports 0.
    if (!writer.isOpen() || !writer.writeFrom(source.get(), maximumCopyBytes)) {
        return std::nullopt;
    }
    const QString fileName = QFileInfo(path).fileName();
    // The first attempt uses the name made above; each later one draws a new UUID, so a name
    // already taken is not tried again.
    return writer.publishNew([&](int attempt) {
        return attempt == 0
            ? name
            : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + fileName;
    });
}

void ImageEditLauncher::copyToTemp(
    const QString& path, QObject* context, std::function<void(std::optional<QString>)> done)
{
    // Built before the task starts, so the background thread uses only the delivery and never the
    // context itself.
    const MainThread::Delivery delivery(context);
    BackgroundTask<bool>::start([path, delivery, done = std::move(done)](const CancellationToken&) {
        std::optional<QString> copy = copyToTemp(path);
        delivery.post([done, copy] { done(copy); });
        return true;
    });
}

void ImageEditLauncher::clearTempDir()
{
    const std::optional<QString> base = PrivateRuntimeFolder::path();
    if (!base) {
        return;
    }
    const QString folder = *base + QLatin1Char('/') + folderName;
    const QFileInfo info(folder);
    // Tested before isDir(), which follows links and would be true for a link to a directory.
    if (info.isSymLink()) {
        // Only the link goes, never what it points to.
        QFile::remove(folder);
        return;
    }
    if (info.isDir()) {
        QDir(folder).removeRecursively();
    }
}

std::unique_ptr<OverlayWindowController> ImageEditLauncher::present(OverlaySessionServices services,
    const PointImage& image, OverlayWindowController::PresetSource source, bool keepsEditorAcrossSpaces,
    OverlayWindowController::Callbacks callbacks)
{
    auto session = std::make_unique<OverlayWindowController>(
        std::move(services), image, source, keepsEditorAcrossSpaces, std::move(callbacks));
    // The session is already active when the caller receives it, so a callback made during
    // activation comes before the caller holds the pointer.
    session->activate();
    return session;
}
