// Recognised text over the previewed image: the overlay, the recognition
// panel for text without positions, and copying what the user selects.
#include "History/Preview/HistoryPreviewWindowController.h"

#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewImageView.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "Platform/CancellationError.h"
#include "Translation/OCRProviderError.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "Translation/Panel/OCRPreviewView.h"
#include "UI/WindowFrame.h"
#include "Utilities/Localizer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>

namespace {

constexpr double toastDurationS = 1.5;
constexpr double copiedToastDurationS = 0.9;

} // namespace

// Works as a switch: with an overlay up it removes it, and while a recognition is running the call
// is ignored. Otherwise the picture on show is recognised in the background.
void HistoryPreviewWindowController::recognizeCurrent()
{
    if (contentKind_ != ContentKind::image || ocrTask_) {
        return;
    }
    if (ocrPreviewView_) {
        resetTextRecognition();
        return;
    }
    const QImage shown = imageView_->currentImage();
    if (shown.isNull() || !services_.recognizeText) {
        return;
    }
    const int generation = loadGeneration_;
    // Holds a GIF at the frame being recognised, so that the picture and the found lines belong
    // together.
    imageView_->setAnimates(false);
    updateOCRButton(true);
    const PointImage image = PointImage::fromPixels(shown);
    const auto recognize = services_.recognizeText;
    auto task = BackgroundTask<OCRResult>::start(
        [recognize, image](const CancellationToken& token) { return recognize(image, token); });
    // Stored before the handler is attached, because the handler gives up when ocrTask_ is empty.
    ocrTask_ = task;
    task.onFinished(this, [this, generation, image](const BackgroundTask<OCRResult>& finished) {
        if (finished.isCancelled() || loadGeneration_ != generation || !ocrTask_ || ocrTask_->token().isCancelled()) {
            return;
        }
        // Emptied before the result is used, so isRecognizing is already false on each path below,
        // including the failures.
        ocrTask_.reset();
        try {
            // A cancellation thrown by the recogniser restores the button and the GIF without a
            // message; other errors do the same and show their text.
            applyRecognition(finished.value(), image);
        } catch (const CancellationError&) {
            restartGifAnimation();
            updateOCRButton(false);
        } catch (const OCRProviderError& error) {
            finishRecognitionWithToast(error.errorDescription());
        } catch (const std::exception& error) {
            finishRecognitionWithToast(QString::fromUtf8(error.what()));
        }
    });
}

// Has three outcomes: lines become an overlay on the picture, text without lines goes to the
// recognition panel, and a result with neither ends in a message.
void HistoryPreviewWindowController::applyRecognition(const OCRResult& result, const PointImage& image)
{
    // This platform has no live-text analysis, so only lines make an overlay.
    if (!result.lines.isEmpty() && body_) {
        auto* overlay = new OCRPreviewView(image, OCRPreviewView::Chrome::none, body_);
        overlay->setShowsLineBoxes(true);
        overlay->setLines(result.lines);
        overlay->setLiveTextAnalysis(std::nullopt);
        // The overlay keeps this callback, so a guarded pointer covers the case that the
        // controller is gone when it is called.
        QPointer<HistoryPreviewWindowController> self(this);
        overlay->setOnSelectText([self](const QString&, const QList<int>& lineIndices, bool isFinal) {
            // Copies only when the selection is complete, not at each step while it is still
            // changing.
            if (self && isFinal) {
                self->copyRecognizedSelection(int(lineIndices.size()));
            }
        });
        bodyLayout_->addWidget(overlay);
        overlay->setGeometry(body_->rect());
        overlay->show();
        overlay->raise();
        // Set before updateOCRButton runs, which reads it to give the button its active tint.
        ocrPreviewView_ = overlay;
        // The overlay has its own copy of the picture; resetTextRecognition shows this view again.
        imageView_->hide();
        overlay->setFocus(Qt::OtherFocusReason);
        updateOCRButton(false);
        return;
    }
    QScreen* screen = window_ && window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!result.text.isEmpty() && screen && services_.presentTextRecognition) {
        // No overlay depends on the held frame here, so a GIF may run on.
        restartGifAnimation();
        updateOCRButton(false);
        services_.presentTextRecognition(image, QRectF(WindowFrame::onScreen(*window_)), screen, result);
        return;
    }
    finishRecognitionWithToast(Localizer::string(QStringLiteral("ocrNoText")));
}

void HistoryPreviewWindowController::finishRecognitionWithToast(const QString& message)
{
    restartGifAnimation();
    updateOCRButton(false);
    if (services_.toast) {
        services_.toast(message, toastDurationS);
    }
}

void HistoryPreviewWindowController::restartGifAnimation()
{
    if (contentKind_ == ContentKind::image && imageView_) {
        imageView_->setAnimates(QFileInfo(currentEntry().fileURL.path()).suffix().toLower() == QLatin1String("gif"));
    }
}

// Derives the button's whole look from the flag, hasImage and ocrPreviewView_, so call it after
// those have changed.
void HistoryPreviewWindowController::updateOCRButton(bool isRecognizing)
{
    if (!ocrButton_) {
        return;
    }
    const QString tip = Localizer::string(isRecognizing ? QStringLiteral("ocrRecognizing") : QStringLiteral("tipOCR"));
    ocrButton_->setSymbol(isRecognizing ? QStringLiteral("hourglass") : QStringLiteral("text.viewfinder"));
    ocrButton_->setEnabled(!isRecognizing && imageView_->hasImage());
    ocrButton_->setTint(ocrPreviewView_ ? HistoryPreviewActionButton::activeTint() : QColor());
    ocrButton_->setAccessibleName(tip);
    ocrButton_->hoverTip = isRecognizing ? tip : tip + QStringLiteral(" (O)");
    showTipIfHovered(ocrButton_);
}

// Also works with nothing to undo: it then only sets the GIF and the button to their resting
// state.
void HistoryPreviewWindowController::resetTextRecognition()
{
    if (ocrTask_) {
        ocrTask_->cancel();
        ocrTask_.reset();
    }
    if (ocrPreviewView_) {
        bodyLayout_->removeWidget(ocrPreviewView_);
        ocrPreviewView_->hide();
        // Deletion is deferred because the call may come from an event that the overlay is still
        // handling.
        ocrPreviewView_->deleteLater();
        ocrPreviewView_ = nullptr;
        imageView_->show();
    }
    restartGifAnimation();
    updateOCRButton(false);
}

bool HistoryPreviewWindowController::copyRecognizedSelection(std::optional<int> lineCount)
{
    // The order of the test matters: the copy is tried only when an overlay exists.
    if (!ocrPreviewView_ || !ocrPreviewView_->copySelectedRecognizedText()) {
        return false;
    }
    toast(lineCount && *lineCount == 1 ? QStringLiteral("ocrLineCopied") : QStringLiteral("ocrCopied"),
        copiedToastDurationS);
    return true;
}

// Call only while the overlay is up, as the first branch uses it unchecked. Any character other
// than 'a' copies, so the caller has to filter the keys.
bool HistoryPreviewWindowController::handleOverlayKey(QChar character)
{
    if (character == QLatin1Char('a')) {
        return ocrPreviewView_->selectAllRecognizedText();
    }
    return copyRecognizedSelection(std::nullopt);
}
