/*
 * Builds the preview's hand-offs over the process-wide clipboard, clock, recogniser, panels, pins
 * and toasts. The struct and its lambdas hold plain pointers and own nothing behind them, so the
 * store, the pointer and the input monitor must outlive the services and their copies. The
 * recognition panels get a newly made set of live services at each call.
 */
#include "History/Preview/HistoryPreviewServices.h"

#include "History/Panel/HistoryPanelClock.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "Pins/PinLauncher.h"
#include "Platform/Pasteboard.h"
#include "Platform/VideoReaderFactory.h"
#include "Recording/Engine/VideoAssetMetadata.h"
#include "Translation/OCRService.h"
#include "Translation/Panel/OCRTranslatePanel.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"

#include <QScreen>

HistoryPreviewServices HistoryPreviewServices::standard(
    HistoryManager& store, HistoryPanelPointer* pointer, GlobalInputMonitor* inputMonitor)
{
    HistoryPreviewServices services;
    services.store = &store;
    services.pasteboard = &Pasteboard::general();
    services.clock = &HistoryPanelClock::system();
    services.pointer = pointer ? pointer : &HistoryPanelPointer::system();
    services.toast = [](const QString& message, double durationS) { ToastWindow::show(message, nullptr, durationS); };
    services.recognizeText = [](const PointImage& image, const CancellationToken& cancellation) {
        return OCRService::recognizeWithSelectedProvider(image.pixels, cancellation);
    };
    services.presentTextRecognition
        = [inputMonitor](const PointImage& image, const QRectF& anchor, QScreen* screen, const OCRResult& result) {
              OCRTranslatePanel::presentTextRecognition(
                  image, anchor, screen, result, OCRTranslatePanelServices::live(inputMonitor));
          };
    services.presentTextTranslation = [inputMonitor](const QString& text, QScreen* screen) {
        OCRTranslatePanel::presentTextTranslation(text, screen, OCRTranslatePanelServices::live(inputMonitor));
    };
    // A local copy, so that the lambda captures the pointer itself and not the services object,
    // which is returned by value.
    HistoryPanelPointer* qrPointer = services.pointer;
    services.presentQRCode = [qrPointer](const QString& text, QScreen* screen) {
        TextQRCodeWindowController::present(text, screen, qrPointer);
    };
    services.pinImage = [](const PointImage& image) {
        QScreen* screen = PinLauncher::activeScreen();
        // Without an active screen there is nowhere to centre the image, and nothing is pinned.
        if (!screen) {
            return;
        }
        const QSizeF size = PinLauncher::fittedSize(image.pointSize, screen);
        // The origin is worked out after the conversion to y-up coordinates: a visible centre of
        // (960, 540) and a size of 400 x 300 give (760, 390).
        const QRectF visible = YUpGeometry::globalToScreen(QRectF(screen->availableGeometry()));
        const QPointF origin(visible.center().x() - size.width() / 2, visible.center().y() - size.height() / 2);
        PinLauncher::makeWindow(image, size, origin, std::nullopt, false);
    };
    services.videoTrack = [](const QString& path) -> std::optional<VideoTrackInfo> {
        // Making the reader and loading the track are both inside the try, so a std::exception
        // from either becomes an empty result.
        try {
            auto reader = VideoReaderFactory::makeMetadataReader();
            return VideoAssetMetadata::loadFirstVideoTrack(*reader, path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    return services;
}
