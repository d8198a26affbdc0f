/*
 * Turns a merge document into rectangles on a canvas, then paints them either fitted into a view
 * or at full size into a bitmap. The template gives each item a slot and a base size, layout()
 * applies the item's scale and offset and shifts everything to start at the margin, and both
 * drawPreview and render work from that result. Preview and output therefore share their placement
 * and differ in scale, image source and background. Items are painted in document order, so later
 * ones cover earlier ones.
 */
#include "ImageMerge/ImageMergeRenderer.h"

#include "Graphics/LargeImage.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergePreviewCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The cell an item gets from the template and the image's size at scale 1. The two differ in a
// grid, where the cell has the row's height and the image may be lower.
struct BaseSlot {
    QRectF rect;
    QSizeF baseSize;
};

// Whole-pixel canvas sides; a sum that misses a whole number by rounding noise
// does not gain a pixel.
double roundedUp(double value)
{
    // For example, 100.0000004 stays 100 while 100.01 becomes 101.
    return std::ceil(value - 1e-6);
}

double aspect(const QSizeF& size)
{
    // Height per unit of width; the lower limit keeps extremely flat images from getting a height
    // of almost nothing.
    return std::max(size.height() / size.width(), 0.0001);
}

double widestItem(const ImageMergeDocument& document)
{
    // Starts at 1 so that cells keep a positive width even if the items report none.
    double widest = 1;
    for (const ImageMergeItem& item : document.items) {
        widest = std::max(widest, item.originalSize.width());
    }
    return widest;
}

std::vector<BaseSlot> makeGridSlots(const ImageMergeDocument& document)
{
    const int count = static_cast<int>(document.items.size());
    // The smallest square that holds the items sets the column count: 5 items give ceil(2.24) = 3
    // columns, so rows of 3 and 2. The last row stays left-aligned.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    const double cellWidth = widestItem(document);
    const double s = document.spacing;
    std::vector<BaseSlot> baseSlots;
    baseSlots.reserve(document.items.size());
    double y = 0;
    for (int rowStart = 0; rowStart < count; rowStart += columns) {
        const int rowEnd = std::min(count, rowStart + columns);
        double rowHeight = 0;
        for (int i = rowStart; i < rowEnd; ++i) {
            // Images are brought to the common cell width first, and the tallest result sets the
            // row height. With a 400-wide cell, a 200 x 100 image counts as 400 x 200.
            rowHeight = std::max(rowHeight, cellWidth * aspect(document.items[static_cast<size_t>(i)].originalSize));
        }
        for (int i = rowStart; i < rowEnd; ++i) {
            const double column = i - rowStart;
            const QSizeF base(cellWidth, cellWidth * aspect(document.items[static_cast<size_t>(i)].originalSize));
            baseSlots.push_back({ QRectF(column * (cellWidth + s), y, cellWidth, rowHeight), base });
        }
        y += rowHeight + s;
    }
    return baseSlots;
}

// Stacks the images from top to bottom, each scaled to the width of the widest one, so the strip
// has straight sides. Slot and base size are equal here.
std::vector<BaseSlot> makeLongStitchSlots(const ImageMergeDocument& document)
{
    const double width = widestItem(document);
    std::vector<BaseSlot> baseSlots;
    baseSlots.reserve(document.items.size());
    double y = 0;
    for (const ImageMergeItem& item : document.items) {
        const QSizeF base(width, width * aspect(item.originalSize));
        baseSlots.push_back({ QRectF(QPointF(0, y), base), base });
        y += base.height() + document.spacing;
    }
    return baseSlots;
}

std::vector<BaseSlot> makeBaseSlots(const ImageMergeDocument& document)
{
    switch (document.layoutTemplate) {
    case ImageMergeTemplate::grid:
        return makeGridSlots(document);
    case ImageMergeTemplate::longStitch:
        return makeLongStitchSlots(document);
    case ImageMergeTemplate::horizontal:
    case ImageMergeTemplate::vertical:
        break;
    }
    // The two remaining templates keep the images at their original size and line them up along
    // the top or left edge. With widths 300 and 200 and a spacing of 10, a row places them at x =
    // 0 and x = 310.
    const bool row = document.layoutTemplate == ImageMergeTemplate::horizontal;
    std::vector<BaseSlot> baseSlots;
    baseSlots.reserve(document.items.size());
    double running = 0;
    for (const ImageMergeItem& item : document.items) {
        const QSizeF size = item.originalSize;
        const QPointF origin = row ? QPointF(running, 0) : QPointF(0, running);
        baseSlots.push_back({ QRectF(origin, size), size });
        running += (row ? size.width() : size.height()) + document.spacing;
    }
    return baseSlots;
}

double cornerRadiusFor(const QRectF& rect, double cornerRadius)
{
    // A radius beyond half the shorter side cannot be drawn as a round corner: 30 on a 100 x 40
    // rectangle becomes 20. Negative radii count as 0.
    return std::min(std::min(rect.width(), rect.height()) / 2, std::max(0.0, cornerRadius));
}

// The whole image into the rectangle, rounded when the radius is above 0.
void drawItemImage(QPainter& painter, const QImage& image, const QRectF& rect, double radius)
{
    // The comparisons are negated so that a NaN side is refused as well.
    if (!(rect.width() > 0) || !(rect.height() > 0) || image.isNull()) {
        return;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    if (radius > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        // Filling the path with the image as a texture gives antialiased corners, which a clip
        // path would not on a raster painter. The transform stretches image pixels onto the
        // rectangle: a 400-pixel image in a 200-wide rectangle is scaled by 0.5 and then moved to
        // its corner.
        QBrush texture(image);
        texture.setTransform(QTransform::fromTranslate(rect.x(), rect.y())
                                 .scale(rect.width() / image.width(), rect.height() / image.height()));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, texture);
    } else {
        painter.drawImage(rect, image);
    }
    painter.restore();
}

void drawCheckerboard(QPainter& painter, const QRectF& rect)
{
    constexpr int square = 14;
    // One tile of two by two squares, repeated from the bottom-left corner
    // upwards and rightwards; the last ones are cut at the top and right.
    static const QImage tile = [] {
        QImage image(2 * square, 2 * square, QImage::Format_RGB32);
        const QColor light = QColor::fromRgbF(0.88, 0.88, 0.88);
        const QColor dark = QColor::fromRgbF(0.72, 0.72, 0.72);
        image.fill(light);
        QPainter tilePainter(&image);
        // Rows count from the bottom, so the tile's lower-right and upper-left squares are dark.
        tilePainter.fillRect(QRect(square, square, square, square), dark);
        tilePainter.fillRect(QRect(0, 0, square, square), dark);
        return image;
    }();
    QBrush brush(tile);
    // The pattern is anchored to the rectangle, not the widget, so it moves along with the output.
    brush.setTransform(QTransform::fromTranslate(rect.left(), rect.bottom()));
    painter.save();
    // The caller has antialiasing on, which would blur the edges of the squares.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, brush);
    painter.restore();
}

void drawSelection(QPainter& painter, const QRectF& rect)
{
    const QColor blue = ImageMergeRenderer::selectionBlue();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(blue, 2));
    painter.drawRoundedRect(rect.adjusted(-2, -2, 2, 2), 6, 6);
    // The handle is centred on the bottom-right corner: for a corner at (300, 200) it covers 292
    // to 308 by 192 to 208. Its size is in view units, so it does not change with the zoom.
    const QRectF handle(rect.right() - 8, rect.bottom() - 8, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawRoundedRect(handle, 4, 4);
    QColor white(Qt::white);
    white.setAlphaF(0.9f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white, 1));
    painter.drawRoundedRect(handle.adjusted(2, 2, -2, -2), 3, 3);
    painter.restore();
}

} // namespace

QColor ImageMergeRenderer::selectionBlue()
{
    return QColor(0, 122, 255);
}

ImageMergeLayout ImageMergeRenderer::layout(const ImageMergeDocument& document)
{
    ImageMergeLayout result;
    // An empty document still gets a canvas with positive size, so previewGeometry succeeds and
    // the preview shows an empty area.
    if (document.items.empty()) {
        result.canvasSize = QSizeF(720, 420);
        return result;
    }
    const std::vector<BaseSlot> baseSlots = makeBaseSlots(document);
    QRectF bounds;
    result.itemLayouts.reserve(baseSlots.size());
    for (size_t i = 0; i < baseSlots.size(); ++i) {
        // Slots are matched to items by index, which relies on each template function producing
        // exactly one slot per item in document order.
        const ImageMergeItem& item = document.items[i];
        const QSizeF size = baseSlots[i].baseSize * ImageMergeDocument::clampedScale(item.scale);
        QRectF imageRect(QPointF(), size);
        // Scaling happens around the slot's centre, and the offset then moves the image away from
        // it in canvas units.
        imageRect.moveCenter(baseSlots[i].rect.center() + item.offset);
        // Bounds take in slots as well as images, so shrinking an image does not shrink the
        // canvas, while dragging one out of its slot enlarges it. The first slot seeds the bounds,
        // because a default rectangle means nothing has been added yet.
        bounds = (bounds.isNull() ? baseSlots[i].rect : bounds).united(baseSlots[i].rect).united(imageRect);
        result.itemLayouts.push_back({ item.id, baseSlots[i].rect, imageRect, item.image, item.preview });
    }
    const double m = std::max(0.0, document.margin);
    // Moves the top-left of the bounds to the margin. If a slot covers x = 0 to 100 and its image
    // is dragged to -30, a margin of 10 gives a shift of 40: the image starts at 10, the slot at
    // 40, and the canvas is 130 + 20 = 150 wide.
    const QPointF shift(m - bounds.left(), m - bounds.top());
    for (ImageMergeItemLayout& itemLayout : result.itemLayouts) {
        itemLayout.slotRect.translate(shift);
        itemLayout.imageRect.translate(shift);
    }
    result.canvasSize = QSizeF(roundedUp(bounds.width() + 2 * m), roundedUp(bounds.height() + 2 * m));
    return result;
}

std::optional<ImageMergePreviewGeometry> ImageMergeRenderer::previewGeometry(
    const ImageMergeDocument& document, const QRectF& viewRect)
{
    ImageMergeLayout mergeLayout = layout(document);
    const QSizeF canvas = mergeLayout.canvasSize;
    if (!(canvas.width() > 0) || !(canvas.height() > 0)) {
        return std::nullopt;
    }
    // The tighter side decides, so the whole canvas fits: 2000 x 1000 in a 500 x 500 view gives
    // min(0.5, 0.25) = 0.25, an output of 500 x 250 centred at y = 125 to 375.
    const double scale = std::min(viewRect.height() / canvas.height(), viewRect.width() / canvas.width());
    QRectF output(QPointF(), canvas * scale);
    output.moveCenter(viewRect.center());
    return ImageMergePreviewGeometry { std::move(mergeLayout), output, scale };
}

void ImageMergeRenderer::drawPreview(QPainter& painter, const ImageMergeDocument& document, const QRectF& viewRect,
    const std::optional<QUuid>& selectedItemID, ImageMergePreviewCache* cache)
{
    const auto geometry = previewGeometry(document, viewRect);
    if (!geometry) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.08, 0.08, 0.08));
    painter.drawRoundedRect(geometry->outputRect.adjusted(-8, -8, 8, 8), 12, 12);
    if (document.background.solidColor) {
        painter.fillRect(geometry->outputRect, *document.background.solidColor);
    } else {
        drawCheckerboard(painter, geometry->outputRect);
    }
    for (const ImageMergeItemLayout& itemLayout : geometry->layout.itemLayouts) {
        const QRectF rect = geometry->toView(itemLayout.imageRect);
        const double radius = document.cornerRadius * geometry->scale;
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The copy is requested in device pixels. A width of 150.3 at a ratio of 2 is 300.6,
        // rounded to 301 pixels, and the rectangle below becomes 150.5 wide to match. Position is
        // rounded the same way, so the copy lands on whole pixels without being filtered again.
        const QSize pixels(qRound(rect.width() * dpr), qRound(rect.height() * dpr));
        if (cache != nullptr && !pixels.isEmpty()) {
            const QRectF shown(
                QPointF(std::round(rect.x() * dpr), std::round(rect.y() * dpr)) / dpr, QSizeF(pixels) / dpr);
            drawItemImage(painter, cache->image(itemLayout, pixels), shown, cornerRadiusFor(shown, radius));
        } else {
            // Sampling a small copy is faster and smoother than sampling the full image sparsely.
            const bool small = !itemLayout.preview.isNull() && rect.width() <= itemLayout.preview.width()
                && rect.height() <= itemLayout.preview.height();
            drawItemImage(painter, small ? itemLayout.preview : itemLayout.image, rect, cornerRadiusFor(rect, radius));
        }
        // Drawn directly after its own item, so images later in the order can cover the selection
        // frame. An empty selection equals no id.
        if (selectedItemID == itemLayout.id) {
            drawSelection(painter, rect);
        }
    }
    painter.restore();
}

bool ImageMergeRenderer::isRenderable(const QSizeF& canvasSize)
{
    const double width = std::max(1.0, std::ceil(canvasSize.width()));
    const double height = std::max(1.0, std::ceil(canvasSize.height()));
    // The sides are checked before the multiplication, which keeps the casts and the product
    // within 64 bits. Both limits matter: 32767 x 8192 passes, while 32767 x 8193 has allowed
    // sides but too many pixels.
    if (!std::isfinite(width) || !std::isfinite(height) || width > maxCanvasSide || height > maxCanvasSide) {
        return false;
    }
    return static_cast<qint64>(width) * static_cast<qint64>(height) <= maxCanvasPixels;
}

std::optional<PointImage> ImageMergeRenderer::render(const ImageMergeDocument& document)
{
    // The limits are tested on the computed canvas before the bitmap is allocated, so an oversized
    // merge costs no memory.
    const ImageMergeLayout mergeLayout = layout(document);
    if (!isRenderable(mergeLayout.canvasSize)) {
        return std::nullopt;
    }
    const int width = std::max(1, static_cast<int>(std::ceil(mergeLayout.canvasSize.width())));
    const int height = std::max(1, static_cast<int>(std::ceil(mergeLayout.canvasSize.height())));
    QImage bitmap = allocateLargeImage(QSize(width, height), QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    // Fresh image memory holds arbitrary bytes. Without a solid background the gaps stay
    // transparent in the output; the checkerboard belongs to the preview alone.
    bitmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the bitmap is moved into the result, as an image
        // must not be handed on while it is being painted.
        QPainter painter(&bitmap);
        if (!painter.isActive()) {
            return std::nullopt;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (document.background.solidColor) {
            painter.fillRect(QRect(0, 0, width, height), *document.background.solidColor);
        }
        for (const ImageMergeItemLayout& itemLayout : mergeLayout.itemLayouts) {
            // The output samples the full image, never the smaller preview copy.
            drawItemImage(painter, itemLayout.image, itemLayout.imageRect,
                cornerRadiusFor(itemLayout.imageRect, document.cornerRadius));
        }
    }
    return PointImage::fromPixels(std::move(bitmap));
}
