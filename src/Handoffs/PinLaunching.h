#pragma once

#include "Utilities/PointImage.h"

#include <QPointF>
#include <QSizeF>

class QScreen;

// What the quick-pin action needs of the pinned images.
class PinLaunching {
public:
    virtual ~PinLaunching() = default;

    // The screen under the pointer, else the primary one.
    virtual QScreen* activeScreen() const = 0;
    // The pin window size for an image of that size on that screen.
    virtual QSizeF fittedSize(QSizeF imageSize, QScreen* screen) const = 0;
    // An image pin with its bottom-left corner at origin (global screen
    // points), made key and front; with saveToHistory the image is also added
    // to the history. The overlay's pins come from no outside source.
    virtual void makeWindow(const PointImage& image, QSizeF size, QPointF origin, bool saveToHistory) = 0;
};
