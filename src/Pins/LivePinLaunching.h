#pragma once

#include "Handoffs/PinLaunching.h"

// The capture session's and the editor's pins, made by the pin launcher.
class LivePinLaunching final : public PinLaunching {
public:
    QScreen* activeScreen() const override;
    QSizeF fittedSize(QSizeF imageSize, QScreen* screen) const override;
    void makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory) override;
};
