/*
 * Does the blocking work of an update: it downloads the archive, compares its SHA-256, unpacks it,
 * finds the new install inside and hands that to a swap helper. Ownership of the temporary entries
 * moves along with the steps. downloadZip leaves its archive to the caller, install deletes that
 * archive however it ends, and the unpacked folder passes to the helper once it has started. Until
 * such a handover a RemoveOnExit guard deletes the entry, also when an exception is thrown. What a
 * killed process leaves behind is found later by its name prefix in cleanStaleArtifacts.
 */
#include "Update/UpdateInstaller.h"

#include "Platform/CancellationToken.h"
#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"
#include "Platform/HttpSession.h"
#include "Platform/InstallSwap.h"
#include "Platform/NetworkError.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/UniqueFd.h"
#include "Update/InstallLayout.h"
#include "Update/UpdateArchive.h"
#include "Update/UpdateChecker.h"
#include "Update/UpdateInstallError.h"
#include "Utilities/NetworkErrorText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// newEntryPath puts this in front of each name and cleanStaleArtifacts deletes by it, so a changed
// prefix would leave older leftovers lying.
constexpr QLatin1String entryPrefix { "vistel-update-" };

// Throws without a reason, so the kind is the only detail the exception carries.
[[noreturn]] void fail(UpdateInstallError::Kind kind)
{
    throw UpdateInstallError(kind);
}

// A folder is removed with its contents; a link is removed, never followed.
void removeEntry(const QString& path)
{
    const QFileInfo info(path);
    // isDir() follows links and is true for a link to a folder, so isSymLink() has to be asked
    // too, or the target's contents would be deleted.
    if (info.isDir() && !info.isSymLink()) {
        QDir(path).removeRecursively();
    } else {
        QFile::remove(path);
    }
}

// A swap helper locks its work folder for as long as it runs, waiting for
// the program to quit included.
bool isHeldBySwapHelper(const QString& path)
{
    // An archive or a link fails to open with these flags and so counts as not held.
    const UniqueFd folder(
        ::open(FileNameBytes::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // LOCK_NB makes the call return at once, and EWOULDBLOCK means that another open descriptor
    // has the lock. A lock won here is just a probe and ends when the descriptor is closed.
    return folder.isValid() && ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Deletes a path when it goes out of scope, unless released.
class RemoveOnExit {
public:
    explicit RemoveOnExit(QString path)
        : path_(std::move(path))
    {
    }
    ~RemoveOnExit()
    {
        if (!path_.isEmpty()) {
            removeEntry(path_);
        }
    }
    // A copy would delete the path a second time, or while the first guard still needs it.
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void release() { path_.clear(); }

private:
    QString path_;
};

} // namespace

UpdateInstaller::UpdateInstaller(Environment environment)
    : environment_(std::move(environment))
{
}

void UpdateInstaller::cleanStaleArtifacts() const
{
    const QDir root(environment_.workRoot);
    // QDir takes an empty path for the current directory, whose matching entries would then be
    // deleted.
    if (environment_.workRoot.isEmpty()) {
        return;
    }
    // Hidden and System bring in entries a plain listing leaves out, broken links among them.
    const QStringList names = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // The name is tested first, so that foreign entries are neither opened nor locked.
        if (name.startsWith(entryPrefix) && !isHeldBySwapHelper(root.filePath(name))) {
            removeEntry(root.filePath(name));
        }
    }
}

bool UpdateInstaller::hasUnfinishedSwap() const
{
    return InstallSwap::hasJournal(environment_.prefix);
}

QString UpdateInstaller::newEntryPath(const QString& suffix) const
{
    // Only builds a path and creates nothing. An empty suffix names a work folder, ".zip" an
    // archive; the random UUID keeps names from colliding.
    return QDir(environment_.workRoot)
        .filePath(entryPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix);
}

QString UpdateInstaller::downloadZip(
    const QUrl& url, const std::function<void(double)>& progress, const CancellationToken& token) const
{
    // Tested before a file is created, so there is nothing to clean up yet.
    if (url.scheme() != QLatin1String("https") || environment_.workRoot.isEmpty()) {
        fail(UpdateInstallError::Kind::io);
    }
    const QString path = newEntryPath(QStringLiteral(".zip"));
    UniqueFd fd(PrivateRuntimeFolder::createFile(environment_.workRoot, QFileInfo(path).fileName()));
    if (!fd.isValid()) {
        fail(UpdateInstallError::Kind::io);
    }
    // Armed only once the file exists. From here every throw deletes the partial archive.
    RemoveOnExit cleanup(path);
    HttpRequest request;
    request.url = url;
    request.method = "GET";
    request.idleTimeoutMs = downloadIdleTimeoutMs;
    request.totalTimeoutMs = downloadTimeoutMs;
    request.maxResponseBytes = environment_.maxArchiveBytes;
    request.maxRedirects = UpdateChecker::maxRedirects;
    request.setHeader("User-Agent", "vistel");
    int status = 0;
    // -1 stands for a size not known; progress and the length check below are then skipped.
    qint64 expected = -1;
    qint64 written = 0;
    bool writeFailed = false;
    try {
        HttpSession().stream(
            request, token,
            [&](int answered, qint64 expectedBytes) {
                status = answered;
                expected = expectedBytes;
            },
            [&](const QByteArray& data) {
                // Keeps the body of an error answer out of the archive file.
                if (status != 200) {
                    return false;
                }
                written += data.size();
                if (!FileDescriptorIO::writeAll(fd.get(), data)) {
                    writeFailed = true;
                    return false;
                }
                // A size of 0 would divide by zero. With 50 of 200 bytes written the fraction is
                // 0.25; the clamp holds it at 1 if more arrives than was announced.
                if (expected >= 1 && progress) {
                    progress(std::clamp(double(written) / double(expected), 0.0, 1.0));
                }
                return true;
            });
    } catch (const NetworkError& error) {
        // The description travels as the exception's text, since the caller no longer sees the
        // NetworkError and its code.
        throw UpdateInstallError(UpdateInstallError::Kind::io, NetworkErrorText::describe(error.code()).toStdString());
    } catch (const std::exception&) {
        fail(UpdateInstallError::Kind::io);
    }
    // Tested before the lengths, as an error answer has written nothing and would otherwise be
    // reported as io.
    if (status != 200) {
        throw UpdateInstallError(
            UpdateInstallError::Kind::download, "the archive was answered with HTTP " + std::to_string(status));
    }
    // A transfer that ends early is caught by its length: 900 bytes of an announced 1000 fail.
    // fsync reports write errors that surface only when the data goes to disk.
    if (writeFailed || (expected >= 0 && written != expected) || ::fsync(fd.get()) != 0) {
        fail(UpdateInstallError::Kind::io);
    }
    // The archive is now the caller's to delete, which install does.
    cleanup.release();
    return path;
}

std::optional<QByteArray> UpdateInstaller::sha256HexOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end in pieces, so the archive is not held in memory whole; false
    // means that reading failed.
    if (!hash.addData(&file)) {
        return std::nullopt;
    }
    return hash.result().toHex();
}

void UpdateInstaller::install(const QString& zipPath, const std::optional<QString>& expectedSHA256,
    const std::function<void(UpdateState::InstallPhase)>& phase) const
{
    // Comes before every check, so that a missing or wrong digest also deletes the archive.
    RemoveOnExit archive(zipPath);
    phase(UpdateState::InstallPhase::verifying);
    if (!expectedSHA256) {
        fail(UpdateInstallError::Kind::checksumMismatch);
    }
    const auto digest = sha256HexOfFile(zipPath);
    if (!digest) {
        fail(UpdateInstallError::Kind::io);
    }
    // toHex() gives lower-case digits, so a digest published as "AB12..." must be lowered before
    // it can match "ab12...".
    if (QString::fromLatin1(*digest) != expectedSHA256->toLower()) {
        fail(UpdateInstallError::Kind::checksumMismatch);
    }

    phase(UpdateState::InstallPhase::unzipping);
    const QString work = newEntryPath(QString());
    const auto folder = PrivateRuntimeFolder::childIn(environment_.workRoot, QFileInfo(work).fileName());
    if (!folder) {
        fail(UpdateInstallError::Kind::io);
    }
    // Guards the folder before anything is unpacked, so a half-extracted tree is removed too.
    RemoveOnExit workFolder(*folder);
    UpdateArchive::extractZip(zipPath, *folder);

    phase(UpdateState::InstallPhase::installing);
    // The first folder in listing order that holds the program.
    std::optional<QString> newRoot;
    // Filled anew for each candidate. The loop stops at the first list that is not empty, so it
    // belongs to newRoot and serves both the write check and the helper.
    QStringList files;
    for (const QString& name :
        QDir(*folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted)) {
        const QString candidate = QDir(*folder).filePath(name);
        files = InstallLayout::filesIn(candidate);
        if (!files.isEmpty()) {
            newRoot = candidate;
            break;
        }
    }
    if (!newRoot) {
        fail(UpdateInstallError::Kind::bundleNotFound);
    }
    // Every folder a file goes into, not just bin/, or the swap would stop
    // half-way.
    if (!environment_.canSelfUpdate || !InstallLayout::unwritableFolder(environment_.prefix, files).isEmpty()) {
        fail(UpdateInstallError::Kind::notWritable);
    }
    // Done on the unpacked copy before the helper starts, so the swap moves files that already
    // name the final prefix and not the temporary folder.
    if (!InstallLayout::pointDesktopEntriesAt(*newRoot, environment_.prefix)) {
        fail(UpdateInstallError::Kind::io);
    }
    // A missing spawn function counts as a failed start. In both cases the guards remove the
    // archive and the unpacked folder.
    if (!environment_.spawnSwapHelper
        || !environment_.spawnSwapHelper(
            *newRoot, environment_.prefix, environment_.processId, files, environment_.exitProbes)) {
        fail(UpdateInstallError::Kind::helperNotStarted);
    }
    // From here on the work folder belongs to the helper.
    workFolder.release();
}
