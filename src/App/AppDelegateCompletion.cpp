/*
 * Ends, parks and resumes edit sessions. A finished edit is handed to the encoder, and the session
 * is cleared without waiting for the result; the clipboard, the history and the toasts follow in
 * the callback. A parked edit lives in one slot, so parking another replaces it. Each change of
 * session is followed by applyHotkeyState, which reads whether a session exists.
 */
#include "App/AppDelegate.h"

#include "Clipboard/ClipboardManager.h"
#include "ImageOutput/ImageOutputEncoder.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Long enough to outlast an encoding: the callback takes the toast down as soon as the result
// arrives, not after these ten minutes.
constexpr double kCompressingToastS = 600;

} // namespace

// Without an image nothing is copied or stored; the session still ends.
void AppDelegate::handleEditCompletion(std::optional<PointImage> image)
{
    if (image) {
        const ScreenshotImageQuality quality = Defaults::screenshotQuality(Defaults::screenshotClipboardQualityKey);
        const bool compressed = quality == ScreenshotImageQuality::compressed;
        const QString compressingText = Localizer::string(QStringLiteral("screenshotQualityCompressingClipboard"));
        if (compressed && services_.showToast) {
            services_.showToast(compressingText, nullptr, kCompressingToastS);
        }
        QPointer<AppDelegate> self(this);
        ImageOutputEncoder::encodeClipboardAsync(*image, quality, this,
            [self, image = *image, compressed, compressingText](
                ImageOutputEncoder::Result<EncodedClipboardImageOutput> result) {
                if (!self) {
                    return;
                }
                // Only this completion's own toast: a newer one stays.
                if (compressed && self->services_.dismissToast) {
                    self->services_.dismissToast(compressingText);
                }
                // The image enters the history even when encoding failed, so the edit is not lost.
                // Encoded bytes go along only for an uncompressed result; otherwise the history
                // gets the image alone.
                const auto addToHistory = [&](const std::optional<QByteArray>& png) {
                    if (self->services_.addToHistory) {
                        self->services_.addToHistory(image, png);
                    }
                };
                const auto* output = std::get_if<EncodedClipboardImageOutput>(&result);
                if (!output) {
                    addToHistory(std::nullopt);
                    self->showToast(QStringLiteral("screenshotCompressionFailed"), nullptr, 3);
                    return;
                }
                if (self->services_.pasteboard) {
                    ClipboardManager::copyToClipboard(*output, *self->services_.pasteboard);
                }
                addToHistory(compressed ? std::nullopt : std::optional<QByteArray>(output->primary.data));
                if (Defaults::showCopyToast()) {
                    self->showToast(QStringLiteral("copiedToClipboard"), nullptr, 1.5);
                }
            });
    }
    clearSession();
    applyHotkeyState();
}

void AppDelegate::handleEditSuspension(CaptureSession::SuspendedEditDraft draft)
{
    suspendedEditDraft_ = std::move(draft);
    clearSession();
    applyHotkeyState();
    // The screen is looked up from the stored draft, since the parameter was moved from above.
    showToast(QStringLiteral("editSuspendedToast"), screen(*suspendedEditDraft_), 3);
}

QScreen* AppDelegate::screen(const CaptureSession::SuspendedEditDraft& draft) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (draft.screenDisplayID && services_.displayID) {
        for (QScreen* candidate : screens) {
            if (services_.displayID(candidate) == draft.screenDisplayID) {
                return candidate;
            }
        }
    }
    // Reached when the draft has no identifier or no connected screen carries it: an identical
    // frame is the next best match, then the primary screen.
    for (QScreen* candidate : screens) {
        if (YUpGeometry::screenFrame(candidate) == draft.screenFrame) {
            return candidate;
        }
    }
    return QGuiApplication::primaryScreen();
}

bool AppDelegate::resumeSuspendedEditIfAvailable()
{
    if (!suspendedEditDraft_ || !services_.sessions) {
        return false;
    }
    // The draft is given up only once a session exists, so a failed resume can be tried again.
    // Passing true lets the resumed edit be parked once more.
    auto session = services_.sessions->resume(*suspendedEditDraft_, sessionCallbacks(true));
    if (!session) {
        return false;
    }
    suspendedEditDraft_.reset();
    setSession(std::move(session));
    overlayController_->activate();
    applyHotkeyState();
    return true;
}
