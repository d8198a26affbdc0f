#include "App/AppDelegate.h"

#include "App/ShareHandoffFolder.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>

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
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("file")) {
            if (value.isEmpty()) {
                return std::nullopt;
            }
            return QUrl::fromLocalFile(value);
        }
    }
    return std::nullopt;
}

bool AppDelegate::isImageFile(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile()) {
        return false;
    }
    const QString path = fileURL.toLocalFile();
    // Only regular files: never a FIFO, a device or a folder from outside.
    if (!QFileInfo(path).isAbsolute() || !UntrustedImageInput::isRegularFile(path)) {
        return false;
    }
    const QMimeDatabase mimes;
    if (mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent).name().startsWith(QLatin1String("image/"))) {
        return true;
    }
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().startsWith(QLatin1String("image/"));
}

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
    openImageURLs(std::exchange(pendingOpenImageURLs_, {}));
    return true;
}

bool AppDelegate::openImageURLs(const QList<QUrl>& urls)
{
    if (isBusy() || isOpeningImage()) {
        return false;
    }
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
    if (!services_.copyToEditTemp) {
        showToast(QStringLiteral("openImageNoImage"), nullptr, 1.5);
        return;
    }
    const quint64 generation = ++openGeneration_;
    // The editor works on a private copy, never on the opened file.
    services_.copyToEditTemp(fileURL.toLocalFile(), this, [this, generation](std::optional<QString> copy) {
        if (generation != openGeneration_) {
            return;
        }
        if (!copy) {
            finishedOpenGeneration_ = generation;
            showToast(QStringLiteral("openImageNoImage"), nullptr, 1.5);
            return;
        }
        const MainThread::Delivery delivery(this);
        // Decoding an outside file may be slow or huge: off the main thread, capped.
        openQueue_->async([this, path = *copy, delivery, generation] {
            std::optional<PointImage> image;
            if (const auto bytes = UntrustedImageInput::readRegularFile(path)) {
                image = UntrustedImageInput::decodeImage(*bytes);
            }
            delivery.post([this, image = std::move(image), generation]() mutable {
                if (generation != openGeneration_) {
                    return;
                }
                finishedOpenGeneration_ = generation;
                presentDecodedImage(std::move(image));
            });
        });
    });
}

void AppDelegate::presentDecodedImage(std::optional<PointImage> image)
{
    if (!image || image->isNull() || !services_.sessions) {
        showToast(QStringLiteral("openImageNoImage"), nullptr, 1.5);
        return;
    }
    if (isBusy()) {
        // A capture started while the file was read: one session at a time.
        return;
    }
    auto session
        = services_.sessions->present(*image, CaptureSession::PresetSource::finder, false, sessionCallbacks(true));
    if (!session) {
        showToast(QStringLiteral("openImageNoImage"), nullptr, 1.5);
        return;
    }
    cancelPendingReopen();
    setSession(std::move(session));
    applyHotkeyState();
}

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
