/*
 * Builds the final image as a chain in which each step works on the result of the one before.
 * flatten chooses the image to draw on, lets withAnnotations paint over it, rotates the result and
 * ends in either the beautify renderer or the window effects. resolveBase and
 * windowShapedBaseImage settle which picture the chain starts from. No state is kept between
 * calls, and an empty optional stands for having no image.
 */
#include "Editor/Window/EditorComposite.h"

#include "Capture/Effects/WindowEffects.h"
#include "Editor/Annotations/YUpSurface.h"
#include "Editor/Beautify/BeautifyRenderer.h"

#include <QPainter>

namespace EditorComposite {

namespace {

// The annotations drawn on the image at its pixel size; with a mask they
// never paint outside the mask's opaque shape. The image alone when no
// bitmap can be made.
PointImage withAnnotations(const PointImage& image, const Input& input, const std::optional<PointImage>& mask)
{
    const QSize pixels = image.pixelSize();
    // The annotations get a transparent layer of their own, so that the mask can cut them without
    // cutting the image beneath.
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    QImage result = image.pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull() || result.isNull()) {
        return image;
    }
    layer.fill(Qt::transparent);
    // Pixels per point: an image 400 pixels wide that measures 200 points gives 2.
    const double sx = pixels.width() / image.pointSize.width();
    const double sy = pixels.height() / image.pointSize.height();
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Qt applies the left factor first, so the y-up flip happens in points and the scaling to
        // pixels follows. Swapping them would flip about the wrong height.
        painter.setTransform(YUpSurface::transform(image.pointSize.height(), 1.0) * QTransform::fromScale(sx, sy));
        const QRectF bounds = input.canvasBounds;
        if (bounds.width() > 0 && bounds.height() > 0) {
            // Stretches the canvas to the image's point size; a canvas 100 wide on an image of 200
            // points is drawn at twice the size. Empty bounds skip this, which avoids a division
            // by zero.
            painter.scale(image.pointSize.width() / bounds.width(), image.pointSize.height() / bounds.height());
        }
        input.drawAnnotations(painter, QRectF(QPointF(0, 0), bounds.size()));
    }
    if (mask) {
        // A fresh painter starts without the y-up flip, which the mask must not receive.
        QPainter painter(&layer);
        painter.scale(sx, sy);
        WindowEffects::clip(painter, *mask, QRectF(QPointF(0, 0), image.pointSize));
    }
    QPainter painter(&result);
    painter.drawImage(0, 0, layer);
    // The painter has to let go of the image before it is moved out.
    painter.end();
    return PointImage(std::move(result), image.pointSize);
}

} // namespace

std::optional<PointImage> resolveBase(const std::optional<PointImage>& croppedOverrideBaseImage,
    const std::optional<PointImage>& overrideBaseImage, const std::optional<PointImage>& windowBaseImage,
    bool isWindowCapture, const std::optional<PointImage>& snapshotCrop)
{
    if (croppedOverrideBaseImage) {
        return croppedOverrideBaseImage;
    }
    if (overrideBaseImage) {
        return overrideBaseImage;
    }
    if (isWindowCapture && windowBaseImage) {
        return windowBaseImage;
    }
    return snapshotCrop;
}

std::optional<PointImage> windowShapedBaseImage(const std::optional<PointImage>& image, bool isWindowCapture,
    bool previewShown, const std::optional<PointImage>& windowBaseImage)
{
    if (!image || !isWindowCapture || previewShown) {
        return image;
    }
    if (windowBaseImage) {
        return windowBaseImage;
    }
    return WindowEffects::roundedCorners(*image, windowCornerRadius);
}

std::optional<PointImage> flatten(const Input& input)
{
    const bool previewShown = input.previewImage.has_value();
    std::optional<PointImage> base;
    if (!previewShown) {
        base = windowShapedBaseImage(input.base, input.isWindowCapture, false, input.windowBaseImage);
    }
    // Only a window capture without a preview has an outline to respect, and its base already
    // carries that shape.
    const std::optional<PointImage> mask = input.isWindowCapture && !previewShown ? base : std::nullopt;
    const std::optional<PointImage> drawOn = previewShown ? input.previewImage : base;
    if (!drawOn || drawOn->isNull()) {
        return std::nullopt;
    }
    PointImage image = *drawOn;
    if (input.hasAnnotations && input.drawAnnotations) {
        image = withAnnotations(image, input, mask);
    }
    // Rotation follows the drawing, so the annotations turn together with the image.
    const auto rotated = ImageRotations::render(input.rotation, image);
    if (!rotated) {
        return std::nullopt;
    }
    image = *rotated;
    // This branch returns, so a framed image does not also get the window shadow below.
    if (input.beautifyPreset) {
        BeautifyRenderer::Options options;
        options.wallpaperImage = input.wallpaperImage;
        options.shadowEnabled = true;
        options.shadowSize = input.beautifyShadowSize;
        if (!input.isWindowCapture) {
            options.innerClipRadius = beautifyInnerClipRadius;
        }
        return BeautifyRenderer::render(image, *input.beautifyPreset, options);
    }
    if (input.isWindowCapture && !previewShown) {
        // The corners are cut before the shadow is added; the other way round the cut would fall
        // on the shadow's outer edge.
        if (!input.windowBaseImage) {
            image = WindowEffects::roundedCorners(image, windowCornerRadius);
        }
        if (input.windowShadowEnabled) {
            image = WindowEffects::withShadow(image, input.windowShadowSize);
        }
    }
    return image;
}

} // namespace EditorComposite
