/*
 * Computes where a turned image and its selection lie on screen, without keeping any state.
 * layout() chooses the scale and the selection rectangle for a newly turned image.
 * adjustmentBounds() goes the other way: from a selection that shows a crop it derives the area of
 * the whole turned image. Both return nothing when the size they would divide by is not positive.
 */
#include "Editor/Window/RotatedImageLayout.h"

#include <algorithm>
#include <cmath>

namespace RotatedImageLayout {

std::optional<Result> layout(QSizeF bounds, ImageRotation rotation, const QRectF& visible, const QRectF& oldSelection)
{
    const bool odd = ImageRotations::swapsAxes(rotation);
    const QSizeF turned = odd ? bounds.transposed() : bounds;
    if (turned.width() <= 0 || turned.height() <= 0) {
        return std::nullopt;
    }
    Result result;
    // 0.7 x 1440 is 1007.999... in binary: nudge before flooring.
    result.scale = std::min(1.0, std::floor(0.7 * visible.width() + 1e-9) / turned.width());
    // Scales the unturned sides, then swaps them for a quarter turn. For 3000 x 2000 turned left
    // in a 1440 x 900 area, the scale is 1008 / 2000 = 0.504, the width 1008 and the height
    // min(1512, 780) = 780.
    const double w = bounds.width() * result.scale;
    const double h = bounds.height() * result.scale;
    const double width = odd ? h : w;
    const double height = std::min(odd ? w : h, std::max(visible.height() - 120, 1.0));
    const QPointF centre = oldSelection.center();
    double x = centre.x() - width / 2;
    double y = centre.y() - height / 2;
    // The max comes last, so a rectangle too large for the area starts at its lower edge.
    x = std::max(visible.x(), std::min(x, visible.x() + visible.width() - width));
    y = std::max(visible.y(), std::min(y, visible.y() + visible.height() - height));
    result.selectionViewRect = QRectF(x, y, width, height);
    return result;
}

std::optional<QRectF> adjustmentBounds(QSizeF imageSize, const QRectF& crop, ImageRotation rotation,
    const QRectF& selectionViewRect, const QRectF& visible)
{
    const double w0 = imageSize.width();
    const double h0 = imageSize.height();
    QPointF a = crop.topLeft();
    QPointF b = crop.bottomRight();
    // Maps a point of the unturned image into the turned one. With an image of 100 x 50, left
    // takes (10, 20) to (50 - 20, 10) = (30, 10).
    const auto turn = [&](QPointF p) {
        switch (rotation) {
        case ImageRotation::left:
            return QPointF(h0 - p.y(), p.x());
        case ImageRotation::upsideDown:
            return QPointF(w0 - p.x(), h0 - p.y());
        case ImageRotation::right:
            return QPointF(p.y(), w0 - p.x());
        case ImageRotation::none:
            break;
        }
        return p;
    };
    // Turning can swap which corner is the smaller one, hence normalized().
    const QRectF turnedCrop = QRectF(turn(a), turn(b)).normalized();
    if (turnedCrop.width() <= 0) {
        return std::nullopt;
    }
    const double k = selectionViewRect.width() / turnedCrop.width();
    const QSizeF turnedImage = ImageRotations::swapsAxes(rotation) ? QSizeF(h0, w0) : QSizeF(w0, h0);
    // Steps back from the selection by the crop's scaled offset: with k = 0.5 and a crop starting
    // at x = 100, the image starts 50 left of the selection.
    const QRectF covered(selectionViewRect.topLeft() - turnedCrop.topLeft() * k, turnedImage * k);
    return covered.intersected(visible);
}

} // namespace RotatedImageLayout
