#pragma once

#include "Handoffs/OCRTranslatePanelPresenting.h"

class GlobalInputMonitor;

// Opens the recognition panel for the capture session (and every other
// caller that holds the hand-over interface), with the live services.
class OCRTranslatePanelPresenter final : public OCRTranslatePanelPresenting {
public:
    // The monitor tells the panel of clicks in other programs; it must
    // outlive the presenter. Without one only clicks in our own windows close it.
    explicit OCRTranslatePanelPresenter(GlobalInputMonitor* inputMonitor);

    void presentTextRecognition(const PointImage& image, const QRectF& anchorRect, QScreen* screen) override;
    void presentScreenshotTranslation(const PointImage& image, const QRectF& anchorRect, QScreen* screen) override;

private:
    GlobalInputMonitor* inputMonitor_;
};
