#pragma once

#include "Platform/VideoAssetMetadataReader.h"
#include "Translation/RecognizedText.h"
#include "Utilities/PointImage.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class CancellationToken;
class GlobalInputMonitor;
class HistoryManager;
class HistoryPanelClock;
class HistoryPanelPointer;
class Pasteboard;
class QScreen;

// What the preview window works with, handed in so that tests can replace
// each piece. A missing hand-off makes its action do nothing.
struct HistoryPreviewServices {
    HistoryManager* store = nullptr; // publishes saved texts, promotes copies
    Pasteboard* pasteboard = nullptr;
    HistoryPanelClock* clock = nullptr; // the hover poll
    HistoryPanelPointer* pointer = nullptr; // where the mouse is (y-up screen points)

    std::function<void(const QString& message, double durationS)> toast;
    // Recognises the image's text with the configured provider; blocks its
    // background thread, throws the provider's error or CancellationError.
    std::function<OCRResult(const PointImage& image, const CancellationToken& cancellation)> recognizeText;
    // Text without line positions goes to the recognition panel beside the
    // anchor (Qt global coordinates).
    std::function<void(const PointImage& image, const QRectF& anchor, QScreen* screen, const OCRResult& result)>
        presentTextRecognition;
    std::function<void(const QString& text, QScreen* screen)> presentTextTranslation;
    std::function<void(const QString& text, QScreen* screen)> presentQRCode;
    // Pins the image centred on the screen under the mouse, without adding it to the history.
    std::function<void(const PointImage& image)> pinImage;
    // Uploads the image, reporting progress on the screen.
    std::function<void(const PointImage& image, QScreen* screen)> uploadImage;
    // The first video track of a recording (its size and the turn it is shown
    // with); blocking, off the main thread. Nothing for an unreadable file.
    std::function<std::optional<VideoTrackInfo>(const QString& path)> videoTrack;

    // The process's clipboard, recogniser, recognition panel, pins, QR window
    // and toasts over the given store. Upload stays empty until the program
    // hands one in. Without a pointer, the one that sees presses in our own
    // windows only; without an input monitor, the recognition panels it opens
    // see no clicks in other programs (the monitor outlives the panels).
    static HistoryPreviewServices standard(
        HistoryManager& store, HistoryPanelPointer* pointer, GlobalInputMonitor* inputMonitor);
};
