// Recognised text over an image pin: recognised once per image and provider,
// laid over the pin for line selection, copied as the user selects.
#include "Pins/PinContentView.h"

#include "Pins/PinToolbarView.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Platform/CancellationError.h"
#include "Platform/Pasteboard.h"
#include "Translation/OCRConfigStore.h"
#include "Translation/OCRProviderError.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

// The X11 core state's Lock bit: Caps Lock, which Qt does not report as a modifier.
constexpr quint32 x11LockMask = 0x2;

void toast(const char* key, double durationS)
{
    ToastWindow::show(Localizer::string(QString::fromLatin1(key)), nullptr, durationS);
}

} // namespace

// Keeps the flag and the toolbar button together but leaves the overlay alone, so callers follow
// up with refreshOCROverlayVisibility.
void PinContentView::setOCRSelectionEnabled(bool enabled)
{
    isOCRSelectionEnabled_ = enabled;
    toolbar_->setOCRActive(enabled);
}

void PinContentView::toggleOCRSelection()
{
    if (!image_) {
        return;
    }
    // A provider changed in the settings discards the stored result.
    const OCRProviderKind current = Defaults::ocrProviderKind();
    // The reset also switches the selection off. A press after a change of provider therefore
    // starts a new recognition instead of merely turning the old selection off.
    if (!ocrProviderKind_ || *ocrProviderKind_ != current) {
        resetOCRSelection();
        ocrProviderKind_ = current;
    }
    if (isOCRSelectionEnabled_) {
        setOCRSelectionEnabled(false);
        refreshOCROverlayVisibility();
        return;
    }
    // An earlier run already found nothing, so the user is told so without another recognition.
    if (hasOCRResult_ && ocrOverlay_->lines().isEmpty()) {
        toast("ocrNoText", 0.9);
        return;
    }
    // Key events go to the focused widget, and handleOCRKeyEquivalent needs them for Ctrl+A and
    // Ctrl+C.
    setFocus(Qt::OtherFocusReason);
    setOCRSelectionEnabled(true);
    refreshOCROverlayVisibility();
    startOCRRecognitionIfNeeded();
}

void PinContentView::startOCRRecognitionIfNeeded()
{
    // A run in progress is kept: switching the selection off and on again while it works does not
    // start a second one.
    if (hasOCRResult_ || ocrRecognitionTask_ || !image_) {
        return;
    }
    const auto& recognize = PinWindowManager::shared().handOffs().recognizeText;
    if (!recognize) {
        return;
    }
    toast("ocrRecognizing", 0.8);
    ocrRunID_ = QUuid::createUuid();
    // Captured by value, so the callback can tell its own run from one started later.
    const QUuid runID = ocrRunID_;
    // QImage::copy makes a deep copy, so the background task works on pixels of its own even if
    // the pin's image is replaced meanwhile.
    const PointImage copy(image_->pixels.copy(), image_->pointSize);
    const OCRProviderKind kind = Defaults::ocrProviderKind();
    // The key comes from the keyring, which may be slow to answer.
    auto task = BackgroundTask<OCRResult>::start([recognize, copy, kind](const CancellationToken& token) {
        return recognize(copy, kind, OCRConfigStore::loadForRecognition(kind), token);
    });
    ocrRecognitionTask_ = task;
    task.onFinished(this, [this, runID, copy](const BackgroundTask<OCRResult>& finished) {
        // A stale run must stop here, before the reset below, or it would drop the task of the run
        // that replaced it.
        if (finished.isCancelled() || runID != ocrRunID_) {
            return;
        }
        // Cleared before the result is read, because value() may throw and a failed run must not
        // block the next attempt.
        ocrRecognitionTask_.reset();
        // A cancellation ends silently. Provider errors show their own description and other
        // standard exceptions their what() text.
        try {
            applyOCRResult(finished.value(), copy);
        } catch (const CancellationError&) {
        } catch (const OCRProviderError& error) {
            failOCR(error.errorDescription());
        } catch (const std::exception& error) {
            failOCR(QString::fromUtf8(error.what()));
        }
    });
}

// Chooses between three outcomes: lines go to the overlay, text without lines goes to the
// recognition panel, and an empty result ends in a notice. The recognised copy is passed along so
// that the panel gets the image the text came from.
void PinContentView::applyOCRResult(const OCRResult& result, const PointImage& recognized)
{
    if (!result.lines.isEmpty()) {
        hasOCRResult_ = true;
        ocrOverlay_->setLines(result.lines);
        // Switched off in the meantime: the lines wait for the next press.
        refreshOCROverlayVisibility();
        return;
    }
    QScreen* screen = pinWindow_ ? pinWindow_->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const auto& present = PinWindowManager::shared().handOffs().presentTextRecognition;
    // hasOCRResult_ stays false on this path, so the next press recognises again and can bring the
    // panel back.
    if (!result.text.isEmpty() && pinWindow_ && screen && present) {
        // Text without positions: the recognition panel shows it instead.
        setOCRSelectionEnabled(false);
        refreshOCROverlayVisibility();
        present(recognized, pinWindow_->frameInScreen(), screen, result);
        return;
    }
    // Remembering the empty result lets the next press answer at once from toggleOCRSelection.
    hasOCRResult_ = true;
    ocrOverlay_->setLines({});
    // If the user has already switched the selection off, no notice appears.
    if (isOCRSelectionEnabled_) {
        setOCRSelectionEnabled(false);
        refreshOCROverlayVisibility();
        toast("ocrNoText", 0.9);
    }
}

// No result is recorded, so pressing the button again retries.
void PinContentView::failOCR(const QString& message)
{
    setOCRSelectionEnabled(false);
    refreshOCROverlayVisibility();
    ToastWindow::show(message, nullptr, 2.5);
}

void PinContentView::resetOCRSelection()
{
    // Renewed first, so that a run which has finished but not yet delivered its result no longer
    // matches.
    ocrRunID_ = QUuid::createUuid();
    if (ocrRecognitionTask_) {
        ocrRecognitionTask_->cancel();
        ocrRecognitionTask_.reset();
    }
    hasOCRResult_ = false;
    setOCRSelectionEnabled(false);
    refreshOCROverlayVisibility();
    ocrOverlay_->setLines({});
    // During a resize the refresh above returns before its own clearSelection, so the selection
    // has to be cleared here as well.
    ocrOverlay_->clearSelection();
    refreshOCROverlayVisibility();
}

// Derives the overlay's state from isResizing, the selection flag and the stored lines. Call it
// after changing one of these.
void PinContentView::refreshOCROverlayVisibility()
{
    if (isResizing()) {
        // The selection stays for when the resize is over.
        ocrOverlay_->hide();
        return;
    }
    // The overlay is not resized during a zoom or animation, so it catches up with the view's size
    // here.
    ocrOverlay_->setGeometry(rect());
    ocrOverlay_->update();
    if (isOCRSelectionEnabled_) {
        const bool hasLines = !ocrOverlay_->lines().isEmpty();
        ocrOverlay_->setShowsLineBoxes(hasLines);
        if (hasLines) {
            ocrOverlay_->show();
            // The overlay covers the whole view, so the toolbar has to be kept above it.
            toolbar_->raise();
        } else {
            ocrOverlay_->clearSelection();
            ocrOverlay_->hide();
        }
    } else {
        ocrOverlay_->setShowsLineBoxes(false);
        ocrOverlay_->clearSelection();
        ocrOverlay_->hide();
    }
    ocrOverlay_->update();
}

// Returns true when the key was used. Ctrl+C with nothing copied returns false, which leaves the
// key to the caller.
bool PinContentView::handleOCRKeyEquivalent(QKeyEvent* event)
{
    if (!isOCRSelectionEnabled_) {
        return false;
    }
    // The keypad flag is ignored, but the rest must be exactly Ctrl: Ctrl+Shift+C is refused, and
    // so is Ctrl+C with Caps Lock on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier || (event->nativeModifiers() & x11LockMask) != 0) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_A:
        return ocrOverlay_->selectAllText();
    case Qt::Key_C:
        if (ocrOverlay_->copySelectedTextToClipboard()) {
            toast("ocrCopied", 0.9);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void PinContentView::copyFinishedSelection(const QString& text, const QList<int>& lineIndices, bool finished)
{
    // Calls made while the selection is still changing must not touch the clipboard.
    if (!finished) {
        return;
    }
    const QString trimmed = text.trimmed();
    // A selection of nothing but whitespace leaves the clipboard as it was.
    if (trimmed.isEmpty()) {
        return;
    }
    if (Pasteboard::general().write({ { PasteboardType::plainText, trimmed.toUtf8() } })) {
        toast(lineIndices.size() == 1 ? "ocrLineCopied" : "ocrCopied", 0.9);
    }
}
