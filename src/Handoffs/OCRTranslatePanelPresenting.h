#pragma once

#include "Utilities/PointImage.h"

#include <QRectF>

class QScreen;

// What the recognition and translation actions need of the floating
// recognition panel. Each call replaces the panel that is open.
class OCRTranslatePanelPresenting {
public:
    virtual ~OCRTranslatePanelPresenting() = default;

    // A panel beside anchorRect (global screen points) that recognises the
    // image's text with the configured provider, made key and front.
    virtual void presentTextRecognition(const PointImage& image, const QRectF& anchorRect, QScreen* screen) = 0;
    // The same, recognising and then translating the text.
    virtual void presentScreenshotTranslation(const PointImage& image, const QRectF& anchorRect, QScreen* screen) = 0;
};
