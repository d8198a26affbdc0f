#pragma once

#include "Utilities/ImageRotation.h"

#include <QSizeF>
#include <QTransform>

// The one mapping between canvas points (y up, unrotated, unscaled) and the
// canvas widget's pixels: scaled by the presentation scale, turned by the
// image rotation, flipped to Qt's y-down space. Painting and events both use it.
class CanvasTransform {
public:
    CanvasTransform(QSizeF boundsSize, double scale, ImageRotation rotation);

    // Canvas points -> widget points.
    const QTransform& toWidget() const { return toWidget_; }
    const QTransform& toCanvas() const { return toCanvas_; }
    // The widget's size: bounds scaled and, for a quarter turn, swapped.
    QSizeF widgetSize() const { return widgetSize_; }

private:
    QTransform toWidget_;
    QTransform toCanvas_;
    QSizeF widgetSize_;
};
