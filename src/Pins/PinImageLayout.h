#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Pure geometry of an image pin, in y-up points (origin bottom-left).
namespace PinImageLayout {

// The bounding box of the image's opaque body in unit coordinates (origin
// bottom-left): rows and columns with at least half of their pixels at alpha
// 250 or more. The unit rectangle for an image without alpha or without a
// solid row or column. Works on a copy of at most 1024 px on the longer side.
QRectF normalizedContentRect(const QImage& image);

// The unit rectangle n mapped into r; r itself when n (clipped to the unit
// square) is empty.
QRectF contentRect(const QRectF& r, const QRectF& n);

// The toolbar's frame at the top-left corner of r, inset where room allows.
QRectF toolbarFrame(const QRectF& r, QSizeF preferredSize, double inset);

// A frame of the new size: without a focus the top-left corner stays; with a
// unit focus point that point of the frame stays in place.
QRectF resizedFrame(const QRectF& frame, QSizeF size, std::optional<QPointF> focus);

} // namespace PinImageLayout
