/*
 * Wraps the edit canvas in a live preview of the beautify frame: the widget grows by the shadow's
 * padding, the canvas sits inside it, and background and shadow are painted behind. Changes that
 * affect the size go through relayout, others only repaint. The shadow is cached in two stages,
 * the shape that casts it and the finished layer, and the layer is checked against the shape's
 * cache key, so a new shape also renews the layer.
 */
#include "Editor/Canvas/BeautifyContainerView.h"

#include "Editor/Annotations/YUpSurface.h"
#include "Editor/Beautify/BeautifyRenderer.h"
#include "Editor/Canvas/EditCanvasView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double checkerboardSquare = 14;
constexpr double minimumBlurForHalfResolution = 6; // device pixels
// Stands for every opaque base image in the shadow cache (no image has it).
constexpr qint64 opaqueImageKey = -1;

} // namespace

BeautifyContainerView::BeautifyContainerView(EditCanvasView* canvasView, QWidget* parent)
    : QWidget(parent)
    , canvasView_(canvasView)
{
    if (canvasView) {
        // Reparenting hides a QWidget, so the canvas has to be shown again afterwards.
        canvasView->setParent(this);
        canvasView->move(0, 0);
        canvasView->show();
    }
    relayout();
}

BeautifyContainerView::~BeautifyContainerView() = default;

EditCanvasView* BeautifyContainerView::canvasView() const
{
    return canvasView_;
}

void BeautifyContainerView::setBeautify(const std::optional<BeautifyPreset>& preset)
{
    beautifyPreset_ = preset;
    if (!preset) {
        // Both cached images are as large as the view at worst, so they are dropped once there is
        // no frame to draw.
        cachedShadowSource_.reset();
        cachedShadowLayer_ = QImage();
    }
    if (canvasView_) {
        // With a preset the container paints what lies behind the image, so the canvas must leave
        // its own backdrop out or it would cover the frame.
        canvasView_->setDrawsTransparencyBackdrop(!preset.has_value());
    }
    relayout();
    update();
}

void BeautifyContainerView::setWallpaperImage(std::optional<PointImage> image)
{
    wallpaperImage_ = std::move(image);
    // The picture does not affect the padding, so a repaint is enough.
    update();
}

void BeautifyContainerView::applyShadowSize(double size)
{
    // Clamped before the comparison, so a drag from 70 to 80 stays at 60 and costs neither a
    // layout nor a repaint.
    const double clamped = BeautifyRenderer::clampedShadowSize(size);
    if (clamped != shadowSize_) {
        shadowSize_ = clamped;
        relayout();
        update();
    }
}

void BeautifyContainerView::setShadowPreview(bool preview)
{
    if (preview != shadowPreview_) {
        shadowPreview_ = preview;
        update();
    }
}

QSizeF BeautifyContainerView::innerImageSize() const
{
    return canvasView_ ? canvasView_->canvasTransform().widgetSize() : QSizeF(0, 0);
}

WindowEffects::EdgeInsets BeautifyContainerView::contentPadding() const
{
    if (!beautifyPreset_) {
        return {};
    }
    return WindowEffects::shadowPadding(BeautifyRenderer::clampedShadowSize(shadowSize_));
}

void BeautifyContainerView::canvasSizeDidChange()
{
    relayout();
    update();
}

// Sizes the container from the canvas and the insets. With a 300 x 200 canvas and insets of 40 all
// round, it becomes 380 x 280 with the canvas at (40, 40). Without a preset, or with an empty
// canvas, the offset is 0.
void BeautifyContainerView::relayout()
{
    if (!canvasView_) {
        return;
    }
    const QSizeF inner = innerImageSize();
    QSizeF own = inner;
    QPointF offset(0, 0);
    if (beautifyPreset_ && inner.width() > 0 && inner.height() > 0) {
        const auto insets = contentPadding();
        own = QSizeF(inner.width() + insets.left + insets.right, inner.height() + insets.top + insets.bottom);
        // Qt counts from the top: the canvas sits below the top inset.
        offset = QPointF(insets.left, insets.top);
    }
    const QSize ownPixels(qRound(own.width()), qRound(own.height()));
    // Size and position are set only when they differ, which spares needless resize and move
    // events when nothing has changed.
    if (size() != ownPixels) {
        setFixedSize(ownPixels);
    }
    const QPoint origin = offset.toPoint();
    if (canvasView_->pos() != origin) {
        canvasView_->move(origin);
    }
}

std::optional<QImage> BeautifyContainerView::shadowSource(QSize displayPixels)
{
    const EditCanvasView* canvas = canvasView_;
    const PointImage* base = nullptr;
    // The order is the precedence: the first image that is set and not null is used, so a preview
    // image hides the other three.
    for (const auto* candidate : { &canvas->previewImage(), &canvas->externalBaseImage(), &canvas->windowBaseImage(),
             &canvas->overrideBaseImage() }) {
        if (*candidate && !(*candidate)->isNull()) {
            base = &**candidate;
            break;
        }
    }
    if (!base) {
        return std::nullopt;
    }
    // An opaque image casts the shadow of its shape alone, whatever it shows:
    // a selection dragged over the screen keeps its shadow.
    const bool opaque = canvas->showsOpaqueImage();
    const qint64 imageKey = opaque ? opaqueImageKey : base->pixels.cacheKey();
    // Every input of the shape is compared here. Whatever else comes to influence it has to join
    // this test, or an old shape would be reused.
    if (cachedShadowSource_ && cachedShadowImageKey_ == imageKey && cachedShadowRotation_ == canvas->imageRotation()
        && cachedShadowCornerRadius_ == canvas->beautifyCornerRadius() && cachedShadowPixels_ == displayPixels) {
        return cachedShadowSource_;
    }
    const bool turnsAxes = ImageRotations::swapsAxes(canvas->imageRotation());
    // A quarter turn swaps the sides, so the width as shown is the unturned image's height.
    const double pointWidth = turnsAxes ? base->pointSize.height() : base->pointSize.width();
    QImage shown;
    if (opaque) {
        // Only the alpha matters for the shadow, so a plain white rectangle of the right size
        // replaces turning and scaling the capture.
        shown = QImage(displayPixels, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::white);
    } else {
        const auto turned = ImageRotations::render(canvas->imageRotation(), *base);
        if (!turned) {
            return std::nullopt;
        }
        // Made at the size it is shown, so repaints never scale the full capture.
        shown = turned->pixels.scaled(displayPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const std::optional<double> radius = canvas->beautifyCornerRadius();
    // The size below is passed in pixels, so the radius has to be too: an image 300 points wide
    // shown at 600 pixels turns radius 8 into 16.
    const double pixelsPerPoint = pointWidth > 0 ? displayPixels.width() / pointWidth : 1;
    auto source = BeautifyRenderer::shadowSource(
        shown, QSizeF(displayPixels), radius ? std::optional<double>(*radius * pixelsPerPoint) : std::nullopt);
    if (!source) {
        return std::nullopt;
    }
    cachedShadowImageKey_ = imageKey;
    cachedShadowRotation_ = canvas->imageRotation();
    cachedShadowCornerRadius_ = radius;
    cachedShadowPixels_ = displayPixels;
    cachedShadowSource_ = std::move(source);
    return cachedShadowSource_;
}

// Returns a reference to the cached layer, valid until the next call or reset, and a null image
// when there is nothing to cast. It also sets cachedShadowReduction_, which the caller needs to
// draw the layer at its right size.
const QImage& BeautifyContainerView::shadowLayer(const QRect& imageRectPx, qreal ratio)
{
    // A wide blur loses nothing when cast at half resolution and drawn back
    // smoothly, and costs a quarter: slider drags stay fluid at large sizes.
    const auto layers = WindowEffects::layers(shadowSize_);
    double narrowest = std::numeric_limits<double>::infinity();
    for (const auto& layer : layers) {
        narrowest = std::min(narrowest, layer.blur * ratio);
    }
    // The narrowest blur decides, as it would show the loss first. At ratio 2 a blur of 4 points
    // is 8 device pixels and allows half resolution; at ratio 1 it is 4 and does not. A preview
    // takes a quarter regardless.
    const int reduction = shadowPreview_ ? 4 : narrowest >= minimumBlurForHalfResolution ? 2 : 1;
    // Integer division can reach 0 for a tiny image, so the size is held at one pixel or more.
    const QRect sourceRect(imageRectPx.x() / reduction, imageRectPx.y() / reduction,
        std::max(1, imageRectPx.width() / reduction), std::max(1, imageRectPx.height() / reduction));
    const std::optional<QImage> source = shadowSource(sourceRect.size());
    if (!source) {
        cachedShadowLayer_ = QImage();
        return cachedShadowLayer_;
    }
    // Rounded up so that the enlarged layer still covers the last column and row: 501 pixels at
    // reduction 2 need 251.
    const QSize pixels(
        (qRound(width() * ratio) + reduction - 1) / reduction, (qRound(height() * ratio) + reduction - 1) / reduction);
    // Copies of a QImage keep its cache key, so an unchanged shape still matches although
    // shadowSource returns a copy.
    if (!cachedShadowLayer_.isNull() && cachedShadowLayerSourceKey_ == source->cacheKey()
        && cachedShadowLayerSize_ == shadowSize_ && cachedShadowLayerRect_ == sourceRect
        && cachedShadowReduction_ == reduction && cachedShadowLayer_.size() == pixels) {
        return cachedShadowLayer_;
    }
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) {
        cachedShadowLayer_ = QImage();
        return cachedShadowLayer_;
    }
    layer.fill(Qt::transparent);
    // The layer's own pixels per point: ratio 2 at reduction 2 gives 1, so the blur, which is set
    // in points, keeps its apparent width.
    const double scale = ratio / reduction;
    WindowEffects::castShadow(layer, *source, sourceRect, layers, scale, scale);
    cachedShadowLayer_ = std::move(layer);
    cachedShadowLayerSourceKey_ = source->cacheKey();
    cachedShadowLayerSize_ = shadowSize_;
    cachedShadowLayerRect_ = sourceRect;
    cachedShadowReduction_ = reduction;
    return cachedShadowLayer_;
}

void BeautifyContainerView::paintEvent(QPaintEvent*)
{
    if (!beautifyPreset_ || !canvasView_) {
        return;
    }
    const QSizeF inner = innerImageSize();
    if (!(inner.width() > 0) || !(inner.height() > 0)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Nothing of the background or the shadow shows under an opaque image.
    const QRegion covered = canvasView_->opaqueRegion().translated(canvasView_->pos());
    if (!covered.isEmpty()) {
        // The clip is set before save(), so it outlives the restore() below and holds for the
        // shadow as well.
        painter.setClipRegion(QRegion(rect()) - covered);
    }
    painter.save();
    // The background functions expect y-up points. The flip is undone before the shadow is drawn,
    // since that layer already has its rows from the top.
    painter.setTransform(YUpSurface::transform(height()));
    const QRectF background(0, 0, width(), height());
    if (beautifyPreset_->isTransparent) {
        BeautifyRenderer::drawCheckerboard(painter, background, checkerboardSquare);
    } else if (beautifyPreset_->isWallpaper) {
        // Until a picture has been set, the wallpaper preset paints no background, only the
        // shadow.
        if (wallpaperImage_) {
            BeautifyRenderer::drawWallpaperBackground(painter, background, *wallpaperImage_);
        }
    } else {
        BeautifyRenderer::drawBackground(painter, background, *beautifyPreset_);
    }
    painter.restore();

    const qreal ratio = devicePixelRatioF();
    const QRect canvasRect = canvasView_->geometry();
    // Position and size are rounded to whole device pixels, the unit in which the shadow layer and
    // its cache key are computed.
    const QRect imageRectPx(qRound(canvasRect.x() * ratio), qRound(canvasRect.y() * ratio),
        qRound(canvasRect.width() * ratio), qRound(canvasRect.height() * ratio));
    const QImage& shadow = shadowLayer(imageRectPx, ratio);
    if (!shadow.isNull()) {
        // Read only after shadowLayer has run, because that call may change the reduction. At
        // reduction 4 and ratio 2 one layer pixel covers 2 points.
        const double toPoints = cachedShadowReduction_ / ratio;
        painter.drawImage(QRectF(0, 0, shadow.width() * toPoints, shadow.height() * toPoints), shadow);
    }
}
