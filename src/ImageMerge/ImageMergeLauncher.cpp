/*
 * Routes a request for image merge into the visible window or a new one, and holds the controller
 * of the latest window. Without a visible window, images are loaded asynchronously and the
 * callback ends in openLoaded, which checks visibility again because a window may have opened
 * meanwhile. New windows are made in present, which replaces the held controller. pendingLoads_
 * goes up before a load starts and comes down first thing in its callback, so isLoading covers the
 * wait before there is a window.
 */
#include "ImageMerge/ImageMergeLauncher.h"

#include "Clipboard/ClipboardImageSource.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeWindowController.h"

#include <QPointer>

void ImageMergeLauncher::DeleteLater::operator()(ImageMergeWindowController* controller) const
{
    // A controller is released from inside its own window's close.
    controller->deleteLater();
}

ImageMergeLauncher::ImageMergeLauncher(ImageMergeServices services)
    : services_(std::move(services))
{
}

ImageMergeLauncher::~ImageMergeLauncher() = default;

ImageMergeLauncher& ImageMergeLauncher::shared()
{
    // Allocated once and never deleted, so no launcher destructor runs at process exit.
    static ImageMergeLauncher* launcher = new ImageMergeLauncher(ImageMergeServices::standard());
    return *launcher;
}

bool ImageMergeLauncher::isWindowVisible() const
{
    return windowController_ && windowController_->isWindowVisible();
}

void ImageMergeLauncher::openEmpty()
{
    if (isWindowVisible()) {
        windowController_->show();
        return;
    }
    present(std::make_shared<ImageMergeDocument>());
}

void ImageMergeLauncher::openFromShortcutSources()
{
    if (isWindowVisible()) {
        windowController_->show();
        return;
    }
    // The copied image files (the file manager's selection), else the
    // clipboard's image: read without waiting for the program that copied.
    ++pendingLoads_;
    // Up to two waits follow each other here, reading the clipboard and then decoding its image,
    // and each is counted on its own. The callback gives back its count before going on, since
    // open and the second load add their own; otherwise isLoading would stay true for good.
    ClipboardImageSource::readImages(*services_.pasteboard, ClipboardImageSource::Reading::filesAndData, this,
        [this](const ClipboardImageSource::Images& images) {
            --pendingLoads_;
            if (!images.files.isEmpty()) {
                open(images.files);
                return;
            }
            if (images.pending.isEmpty()) {
                openEmpty();
                return;
            }
            ++pendingLoads_;
            ImageMergeDocument::loadClipboardImageAsync(
                images.pending, this, [this](ImageMergeDocument::LoadedItems loaded) {
                    --pendingLoads_;
                    openLoaded(std::move(loaded));
                });
        });
}

bool ImageMergeLauncher::isLoading() const
{
    return pendingLoads_ > 0 || (windowController_ && windowController_->isLoading());
}

void ImageMergeLauncher::open(const QList<QUrl>& urls)
{
    if (isWindowVisible()) {
        windowController_->appendImages(urls);
        windowController_->show();
        return;
    }
    ++pendingLoads_;
    ImageMergeDocument::loadItemsAsync(urls, this, [this](ImageMergeDocument::LoadedItems loaded) {
        --pendingLoads_;
        openLoaded(std::move(loaded));
    });
}

void ImageMergeLauncher::openLoaded(ImageMergeDocument::LoadedItems loaded)
{
    // A window shown meanwhile takes the images.
    if (isWindowVisible()) {
        windowController_->appendItems(std::move(loaded));
        return;
    }
    // Must be taken before the next line moves the items out of loaded.
    const QString problem = ImageMergeWindowController::loadProblem(loaded);
    present(std::make_shared<ImageMergeDocument>(std::move(loaded.items)));
    if (!problem.isEmpty() && services_.showToast) {
        services_.showToast(problem);
    }
}

void ImageMergeLauncher::present(std::shared_ptr<ImageMergeDocument> document)
{
    // The callbacks belong to the window and may run after the launcher is gone; the guarded
    // pointer then reads as null.
    QPointer<ImageMergeLauncher> self(this);
    // Without a receiver the window closes and the image goes nowhere.
    auto onContinue = [self](const PointImage& image) {
        return !self || !self->onContinueEditing || self->onContinueEditing(image);
    };
    // Only the controller that is still current may clear the reference.
    auto closing = std::make_shared<QPointer<ImageMergeWindowController>>();
    // The holder is filled only after construction, because this callback has to exist before the
    // controller it compares with. When a newer window has replaced the controller, the old one's
    // close finds a different pointer and leaves the new reference alone.
    auto onClose = [self, closing] {
        if (self && *closing && self->windowController_.get() == closing->data()) {
            self->windowController_.reset();
        }
    };
    windowController_.reset(
        new ImageMergeWindowController(std::move(document), std::move(onContinue), std::move(onClose), services_));
    *closing = windowController_.get();
    windowController_->show();
}
