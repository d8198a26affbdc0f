#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// One pixel's colour, 0 to 255 per component.
struct MagnifierSample {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const MagnifierSample&) const = default;
};

// The loupe's pixel arithmetic, without state.
namespace MagnifierLensPanelSampler {

// The snapshot pixel under a global screen point (y-up) on a display whose
// frame is given; pixels count from the image's top left.
QPointF pixelCoordinate(QPointF globalPoint, const QRectF& screenFrame, QSizeF snapshotSize);
// Nothing outside the image.
std::optional<MagnifierSample> sample(const QImage& image, QPointF pixel);
// The panel background for a dark or light appearance, from the settings.
QColor backgroundColor(bool darkAppearance);

} // namespace MagnifierLensPanelSampler
