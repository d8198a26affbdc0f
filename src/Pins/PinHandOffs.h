#pragma once

#include "Utilities/PointImage.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

class CancellationToken;
class QScreen;
struct OCRProviderConfig;
struct OCRResult;
enum class OCRProviderKind;

// What pins hand to the rest of the program. The application installs them
// at start-up; a pin whose hand-off is missing simply does not offer it.
struct PinHandOffs {
    // Reopens the image in the editor. Runs beforePresent (which closes the
    // pin) only when it accepts; answers whether it did.
    std::function<bool(const PointImage& image, std::function<void()> beforePresent)> editPinnedImage;
    // Shows a recognised text without line positions in the recognition
    // panel beside the anchor (screen coordinates, y-up).
    std::function<void(const PointImage& image, const QRectF& anchor, QScreen* screen, const OCRResult& result)>
        presentTextRecognition;
    // Recognises the image's text; blocks its background thread, throws the
    // provider's error or CancellationError.
    std::function<OCRResult(const PointImage& image, OCRProviderKind kind, const OCRProviderConfig& config,
        const CancellationToken& cancellation)>
        recognizeText;
    // Adds an image to the capture history (the store decides whether it writes).
    std::function<void(const PointImage& image)> addToHistory;
};
