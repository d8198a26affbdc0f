#pragma once

#include "Utilities/ImageRotation.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a turned image goes on its screen, in the host view's y-up points:
// scaled to at most 70 % of the usable width, only its height limited (a taller
// image scrolls), centred where the selection was and kept on the screen.
namespace RotatedImageLayout {

struct Result {
    double scale = 1;
    QRectF selectionViewRect;
};

// bounds: the canvas's unturned size; visible: the usable area of the screen.
std::optional<Result> layout(QSizeF bounds, ImageRotation rotation, const QRectF& visible, const QRectF& oldSelection);

// The part of the host the whole turned image covers, for moving and
// resizing the selection over an image: the crop turned into the image's
// new orientation and scaled to the selection.
std::optional<QRectF> adjustmentBounds(QSizeF imageSize, const QRectF& crop, ImageRotation rotation,
    const QRectF& selectionViewRect, const QRectF& visible);

} // namespace RotatedImageLayout
