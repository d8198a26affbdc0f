/*
 * Maps a y-up screen point to a snapshot pixel, reads that pixel's colour and picks the loupe's
 * background. pixelCoordinate() clamps its result into the image, so for an image that is not
 * empty sample() can read it directly.
 */
#include "Capture/Overlay/MagnifierLensPanelSampler.h"

#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"

#include <algorithm>
#include <cmath>

namespace MagnifierLensPanelSampler {

// On a 1920 x 1080 screen at the origin with a 3840 x 2160 snapshot, the point (100, 1000) gives x
// = 100 * 2 = 200 and y = (1080 - 1000) * 2 = 160.
QPointF pixelCoordinate(QPointF point, const QRectF& screen, QSizeF snapshotSize)
{
    const double sx = snapshotSize.width() / std::max(screen.width(), 1.0);
    const double sy = snapshotSize.height() / std::max(screen.height(), 1.0);
    // std::round rounds halves away from zero.
    double px = std::round((point.x() - YUpGeometry::minX(screen)) * sx);
    double py = std::round((YUpGeometry::maxY(screen) - point.y()) * sy);
    // The right edge itself, 1920 * 2 = 3840, is one past the last column and becomes 3839.
    px = std::clamp(px, 0.0, std::max(0.0, snapshotSize.width() - 1));
    py = std::clamp(py, 0.0, std::max(0.0, snapshotSize.height() - 1));
    return QPointF(px, py);
}

std::optional<MagnifierSample> sample(const QImage& image, QPointF pixel)
{
    const double x = pixel.x();
    const double y = pixel.y();
    // Written as a negated range test so that a NaN coordinate is refused too.
    if (image.isNull() || !(x >= 0 && x < image.width() && y >= 0 && y < image.height())) {
        return std::nullopt;
    }
    // Premultiplied, like a one-pixel bitmap the image is drawn into.
    const QRgb p = qPremultiply(image.pixel(int(x), int(y)));
    return MagnifierSample { qRed(p), qGreen(p), qBlue(p) };
}

QColor backgroundColor(bool darkAppearance)
{
    // With following switched off, the dark colours are used even in a light appearance.
    if (!Defaults::magnifierLensPanelFollowSystemAppearance() || darkAppearance) {
        return QColor::fromRgbF(float(Defaults::magnifierLensPanelDarkBackgroundRed()),
            float(Defaults::magnifierLensPanelDarkBackgroundGreen()),
            float(Defaults::magnifierLensPanelDarkBackgroundBlue()),
            float(Defaults::magnifierLensPanelDarkBackgroundAlpha()));
    }
    return QColor::fromRgbF(float(Defaults::magnifierLensPanelLightBackgroundRed()),
        float(Defaults::magnifierLensPanelLightBackgroundGreen()),
        float(Defaults::magnifierLensPanelLightBackgroundBlue()),
        float(Defaults::magnifierLensPanelLightBackgroundAlpha()));
}

} // namespace MagnifierLensPanelSampler
