#pragma once

#include <QColorSpace>
#include <QImage>

#include <functional>
#include <optional>

class QObject;

// The reduced copy an image pin draws while its size changes: at most 1280 px
// on the longer side, drawn with low interpolation on one serial queue.
namespace PinInteractivePreviewRenderer {

inline constexpr int largestSide = 1280;

// The pixel size of the preview of a bitmap of that size.
QSize previewSize(QSize bitmapSize);

// Delivers the preview on the main thread while the context lives: a small
// bitmap itself, at once and before returning; a large one later, from the
// queue "vistel.pin.interactive-preview". Nothing when drawing failed.
void makePreview(const QImage& bitmap, QObject* context, std::function<void(std::optional<QImage>)> completion);

// The colour space of an 8-bit preview: the bitmap's own RGB space, Display
// P3 or sRGB in place of a wide-range one, none (device RGB) otherwise.
QColorSpace previewColorSpace(const QImage& bitmap);

} // namespace PinInteractivePreviewRenderer
