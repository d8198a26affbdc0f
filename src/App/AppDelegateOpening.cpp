/*
 * Takes images from files, links and the share hand-off into the editor. A request is resolved to
 * a local file, checked, copied, read and decoded on the serial queue, and presented back on the
 * main thread. Two counters tie these steps together: every asynchronous step takes a new number
 * from openGeneration_, a result with an older number is dropped, and the opening counts as under
 * way until finishedOpenGeneration_ catches up. Failures along the way end in a toast.
 */
#include "App/AppDelegate.h"

#include "App/ShareHandoffFolder.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>

// Local files pass unchanged. A link of the program's own scheme with the host edit names its file
// in the query: file=%2Ftmp%2Fa.png gives /tmp/a.png. The first item called file decides, so an
// empty one yields nothing even if another follows.
std::optional<QUrl> AppDelegate::resolvedImageFileURL(const QUrl& url)
{
    if (url.isLocalFile()) {
        return url;
    }
    if (url.scheme().compare(QLatin1String("vistel"), Qt::CaseInsensitive) != 0
        || url.host().compare(QLatin1String("edit"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    const QUrlQuery query(url);
    // Escapes are decoded here, byte-exact: Qt would turn bytes that are no
    // UTF-8 into U+FFFD.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (name == QLatin1String("file")) {
            if (value.isEmpty()) {
                return std::nullopt;
            }
            return FileNameBytes::fileUrl(FileNameBytes::decode(QByteArray::fromPercentEncoding(value.toLatin1())));
        }
    }
    return std::nullopt;
}

// A quick test of the type, not proof that the file decodes; that shows only in decodeInEditor.
bool AppDelegate::isImageFile(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile()) {
        return false;
    }
    const QString path = FileNameBytes::localPath(fileURL);
    // Only regular files: never a FIFO, a device or a folder from outside.
    if (!QFileInfo(path).isAbsolute() || !UntrustedImageInput::isRegularFile(path)) {
        return false;
    }
    const QMimeDatabase mimes;
    // Content is asked first, so a PNG named notes.txt passes. When the file cannot be opened or
    // its content is not recognised as an image, the extension may still admit it.
    QFile file;
    if (FileNameBytes::openForReading(file, path)
        && mimes.mimeTypeForData(&file).name().startsWith(QLatin1String("image/"))) {
        return true;
    }
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().startsWith(QLatin1String("image/"));
}

// Looks for an image before anything else, so a request without one neither initialises the
// program nor cancels a pending reopen. Before initialisation such a request is refused without a
// toast.
bool AppDelegate::requestOpenImageURLs(const QList<QUrl>& urls)
{
    const bool holdsImage = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) {
        const auto file = resolvedImageFileURL(url);
        return file && isImageFile(*file);
    });
    if (!holdsImage) {
        if (appInitialized_) {
            showToast(QStringLiteral("openImageNoImage"), nullptr, 1.5);
        }
        return false;
    }
    pendingOpenImageURLs_.append(urls);
    cancelPendingReopen();
    if (!appInitialized_) {
        initializeApp();
        if (startupDialogShown_) {
            if (services_.dismissStartupDialogForExternalOpen) {
                services_.dismissStartupDialogForExternalOpen();
            }
            startupDialogShown_ = false;
        }
    }
    // The list is emptied before opening starts, so these URLs are not taken up a second time.
    return openImageURLs(std::exchange(pendingOpenImageURLs_, {}));
}

bool AppDelegate::openImageURLs(const QList<QUrl>& urls)
{
    if (isBusy() || isOpeningImage()) {
        // The caller hears that nothing opened, and the user why.
        showToast(QStringLiteral("openImageBusy"), nullptr, 1.5);
        return false;
    }
    // Opens the first image and ignores the rest. True means that the opening was started; a later
    // failure to copy or decode is told by toast only.
    for (const QUrl& url : urls) {
        const auto file = resolvedImageFileURL(url);
        if (file && isImageFile(*file)) {
            launchImageFile(*file);
            cancelPendingReopen();
            return true;
        }
    }
    showToast(QStringLiteral("openImageNoImage"), nullptr, 1.5);
    return false;
}

void AppDelegate::launchImageFile(const QUrl& fileURL)
{
    openFileInEditor(FileNameBytes::localPath(fileURL),
        editorOpening(CaptureSession::PresetSource::finder, QStringLiteral("openImageNoImage")));
}

// Must run at the request: copying and decoding take time, and by then another window may be
// active.
AppDelegate::EditorOpening AppDelegate::editorOpening(CaptureSession::PresetSource source, const QString& failureKey)
{
    EditorOpening opening { source, failureKey, {} };
    if (services_.captureFrontmostApplication) {
        opening.restoreFocus = services_.captureFrontmostApplication();
    }
    return opening;
}

void AppDelegate::openFileInEditor(const QString& path, EditorOpening opening)
{
    if (!services_.copyToEditTemp) {
        showToast(opening.failureKey, nullptr, 1.5);
        return;
    }
    // Numbers trace one opening: from 0 and 0, this makes openGeneration_ 1, and decodeInEditor
    // makes it 2. A failed copy sets the finished number to 1, a finished decode to 2; in between
    // the two differ, so isOpeningImage stays true.
    const quint64 generation = ++openGeneration_;
    // The editor works on a private copy, never on the opened file.
    services_.copyToEditTemp(
        path, this, [this, generation, opening = std::move(opening)](std::optional<QString> copy) mutable {
            // A newer opening has taken over and will set the finished number itself, so this one
            // leaves quietly.
            if (generation != openGeneration_) {
                return;
            }
            if (!copy) {
                finishedOpenGeneration_ = generation;
                showToast(opening.failureKey, nullptr, 1.5);
                return;
            }
            // A file from outside may be slow to read or huge to decode: capped.
            decodeInEditor(
                [path = *copy]() -> std::optional<PointImage> {
                    if (const auto bytes = UntrustedImageInput::readRegularFile(path)) {
                        return UntrustedImageInput::decodeImage(*bytes);
                    }
                    return std::nullopt;
                },
                std::move(opening));
        });
}

void AppDelegate::decodeInEditor(std::function<std::optional<PointImage>()> decode, EditorOpening opening)
{
    const quint64 generation = ++openGeneration_;
    const MainThread::Delivery delivery(this);
    // The queue's thread only runs decode; members are touched in the posted block, on the main
    // thread. A superseded decode still runs to its end, but its result is dropped.
    openQueue_->async([this, decode = std::move(decode), opening = std::move(opening), delivery, generation] {
        std::optional<PointImage> image = decode();
        delivery.post([this, image = std::move(image), opening, generation] {
            if (generation != openGeneration_) {
                return;
            }
            // Set before the outcome is known to be good, so that a failed decode does not block
            // later openings.
            finishedOpenGeneration_ = generation;
            if (!image) {
                showToast(opening.failureKey, nullptr, 1.5);
                return;
            }
            presentInEditor(*image, opening);
        });
    });
}

// Returns false after a toast for a null image, a missing session factory, a busy editor or a
// session that could not be made; in each case the current state stays untouched.
bool AppDelegate::presentInEditor(const PointImage& image, const EditorOpening& opening)
{
    if (image.isNull() || !services_.sessions) {
        showToast(opening.failureKey, nullptr, 1.5);
        return false;
    }
    if (isBusy()) {
        // A capture started while the image was read: one session at a time.
        showToast(QStringLiteral("openImageBusy"), nullptr, 1.5);
        return false;
    }
    auto session = services_.sessions->present(image, opening.source, false,
        sessionCallbacks(true, FocusReturn::toFrontmostApplication, opening.restoreFocus));
    if (!session) {
        showToast(opening.failureKey, nullptr, 1.5);
        return false;
    }
    cancelPendingReopen();
    // The session must be in place before the hot keys are applied, since the double tap depends
    // on it.
    setSession(std::move(session));
    applyHotkeyState();
    return true;
}

// An empty path is ignored entirely. Any other path cancels a pending reopen, even one that is
// then refused without a toast; an accepted one takes the same way as files opened from outside,
// initialisation included.
void AppDelegate::handleShareHandoff(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    cancelPendingReopen();
    // Only images the share program left in its own private folder.
    if (!ShareHandoffFolder::contains(path)) {
        return;
    }
    requestOpenImageURLs({ QUrl::fromLocalFile(path) });
}
