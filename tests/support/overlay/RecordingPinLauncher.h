#pragma once

#include "Handoffs/PinLaunching.h"

#include <vector>

namespace TestSupport {

// Records the pins a session makes; pins on the primary screen at the
// image's own size.
class RecordingPinLauncher final : public PinLaunching {
public:
    struct Pin {
        PointImage image;
        QSizeF size;
        QPointF origin;
        bool saveToHistory = false;
    };

    QScreen* activeScreen() const override;
    QSizeF fittedSize(QSizeF imageSize, QScreen* screen) const override;
    void makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory) override;

    std::vector<Pin> pins;
};

} // namespace TestSupport
