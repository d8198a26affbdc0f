/*
 * Collects the session's requests for a recognition panel as plain records that a test can read
 * back, without opening a panel.
 */
#pragma once

#include "Handoffs/OCRTranslatePanelPresenting.h"

#include <QString>

#include <vector>

namespace TestSupport {

// Records the recognition panels a session opens.
class RecordingOCRTranslatePanel final : public OCRTranslatePanelPresenting {
public:
    struct Presentation {
        // Either "textRecognition" or "screenshotTranslation", depending on the method called.
        QString mode;
        PointImage image;
        QRectF anchorRect;
        QScreen* screen = nullptr;
    };

    void presentTextRecognition(const PointImage& image, const QRectF& anchorRect, QScreen* screen) override;
    void presentScreenshotTranslation(const PointImage& image, const QRectF& anchorRect, QScreen* screen) override;

    std::vector<Presentation> presentations;
};

} // namespace TestSupport
