/*
 * Runs the loupe that follows the pointer and copies the colour beneath it. Colours come from the
 * display snapshots the session holds, not from the live screen, so the loupe is blank on a
 * display without one. A null magnifierLensPanel_ stands for no loupe, and setup, refresh and
 * dismissal all test it first, which lets them be called at any time. The chosen format is kept in
 * the controller and pushed to the view on refresh.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/MagnifierLensPanelSampler.h"
#include "Capture/Overlay/OverlayScreens.h"
#include "Clipboard/ClipboardManager.h"
#include "Platform/Pasteboard.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QScreen>

void OverlayWindowController::setupMagnifierLensPanel()
{
    if (magnifierLensPanel_) {
        return;
    }
    magnifierLensPanel_ = new MagnifierLensPanelWindow();
    magnifierLensPanelFormat_ = MagnifierLensPanelWindow::Format::hex;
    magnifierLensPanel_->lensView()->format = magnifierLensPanelFormat_;
    magnifierLensPanel_->updatePosition();
    if (!magnifierLensPanel_->isTracking()) {
        magnifierLensPanel_->startTracking();
    }
    refreshMagnifierLensPanelContent();
}

void OverlayWindowController::dismissMagnifierLensPanel()
{
    if (!magnifierLensPanel_) {
        return;
    }
    magnifierLensPanel_->stopTracking();
    magnifierLensPanel_->hide();
    // Deleted from the event loop because a dismissal can come from inside event handling. The
    // pointer is cleared at once, so a mouse move before then finds no loupe.
    magnifierLensPanel_->deleteLater();
    magnifierLensPanel_ = nullptr;
}

void OverlayWindowController::refreshMagnifierLensPanelContent()
{
    if (!magnifierLensPanel_) {
        return;
    }
    MagnifierLensPanelView* view = magnifierLensPanel_->lensView();
    const QPointF pointer = YUpGeometry::pointerLocation();
    QScreen* screen = OverlayScreens::screenUnderPointer(OverlayScreens::Edges::inclusive);
    const std::optional<quint32> id = displayIDOf(screen);
    const auto snapshot = id ? screenSnapshots_.find(*id) : screenSnapshots_.end();
    const auto frame = id ? screenFramesByDisplayID_.find(*id) : screenFramesByDisplayID_.end();
    if (snapshot == screenSnapshots_.end() || frame == screenFramesByDisplayID_.end()) {
        // With the sample cleared, the copy key in handleKeyEvent no longer belongs to the loupe
        // and goes on to the later rows.
        view->currentSample.reset();
        view->snapshot = QImage();
        view->update();
        return;
    }
    const QImage& image = snapshot->second.pixels;
    const QPointF pixel
        = MagnifierLensPanelSampler::pixelCoordinate(pointer, frame->second, QSizeF(image.width(), image.height()));
    // When the sampler returns nothing, a default sample is used, so the view has a sample
    // whenever there is a snapshot.
    view->currentSample = MagnifierLensPanelSampler::sample(image, pixel).value_or(MagnifierSample {});
    view->currentPixelPoint = pixel;
    view->mouseLocation = pointer;
    view->snapshot = image;
    view->screenFrame = frame->second;
    view->format = magnifierLensPanelFormat_;
    view->update();
    magnifierLensPanel_->updatePosition();
}

void OverlayWindowController::copyMagnifierLensPanelColor(const MagnifierSample& sample)
{
    // Two digits for each channel: 255, 128, 0 becomes #FF8000.
    const QString hex = QString::asprintf("#%02X%02X%02X", sample.r, sample.g, sample.b);
    const QString rgb
        = Localizer::string(QStringLiteral("magnifierLensPanelRgbString")).arg(sample.r).arg(sample.g).arg(sample.b);
    Pasteboard& pasteboard = services_.pasteboard ? *services_.pasteboard : Pasteboard::general();
    QString copied;
    if (magnifierLensPanelFormat_ == MagnifierLensPanelWindow::Format::rgb) {
        ClipboardManager::copyTextSkippingHistory(rgb, pasteboard);
        copied = rgb;
    } else {
        ClipboardManager::copyColorToClipboard(hex, pasteboard);
        copied = hex;
    }
    // The history gets the hex form even if the RGB text was copied.
    if (Defaults::historyCacheEnabled()) {
        if (services_.addColorToHistory) {
            services_.addColorToHistory(hex);
        }
        Defaults::setLastPickedColorHex(hex);
    }
    QScreen* screen = screenForMouseLocation();
    ToastWindow::show(Localizer::string(QStringLiteral("colorCopied")).arg(copied), screen, 1.5);
}
