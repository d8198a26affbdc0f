/*
 * Paints the editor canvas and flattens it into an image. A repaint goes through drawCanvas, which
 * stacks the base image, the committed annotations, hover and selection marks, and previews of the
 * gesture in progress, in that order. The scaled base image and two annotation layers are kept in
 * members between repaints and rebuilt when the source, size or geometry they were made for
 * changes. compositeImage takes a separate path without those caches or marks: it draws the
 * annotations at the resolution of the base image, then turns the result and optionally frames it.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MarkerAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Annotations/YUpSurface.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Editor/Canvas/SelectionChrome.h"
#include "Graphics/LargeImage.h"
#include "Graphics/WindowEffects.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

constexpr double checkerboardSquare = 14;
// In canvas units. It is lower than the radius finishToolGesture asks for, so a lens dragged out
// to between 6 and 16 is previewed but not added on release.
constexpr double magnifierPreviewRadius = 6;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor systemRed()
{
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
}

// Reads the pixels as 32-bit ARGB values, so callers must convert other formats first. An image
// without rows counts as opaque.
bool isFullyOpaque(const QImage& image)
{
    // A row at a time, without a branch per pixel: a new base image is
    // scanned on every step of a selection drag.
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // ANDing a whole row keeps the alpha byte at 255 only if every pixel has it at 255: a
        // single 254 turns the result into 254 and the row fails the test below.
        QRgb all = 0xffffffffu;
        for (int x = 0; x < width; ++x) {
            all &= row[x];
        }
        if (qAlpha(all) != 255) {
            return false;
        }
    }
    return true;
}

// Spotlights matter to the layer code because their dimming covers annotations drawn before it, so
// such a list can't be split up or drawn in instalments.
bool hasSpotlight(std::span<const AnnotationPtr> list)
{
    return std::ranges::any_of(
        list, [](const AnnotationPtr& a) { return dynamic_cast<const SpotlightAnnotation*>(a.get()) != nullptr; });
}

// Tells which annotations are highlighted by redrawing them in the hover color. A filled shape
// would turn into a solid block of that color, so it gets the frame from drawHoverFrame, as do the
// kinds not listed here.
bool drawsHoverBody(const Annotation& a)
{
    if (const auto* rect = dynamic_cast<const RectAnnotation*>(&a)) {
        return rect->fillMode == ShapeFillMode::none;
    }
    if (const auto* ellipse = dynamic_cast<const EllipseAnnotation*>(&a)) {
        return ellipse->fillMode == ShapeFillMode::none;
    }
    return dynamic_cast<const PenAnnotation*>(&a) || dynamic_cast<const MarkerAnnotation*>(&a)
        || dynamic_cast<const ArrowAnnotation*>(&a) || dynamic_cast<const LineAnnotation*>(&a)
        || dynamic_cast<const NumberAnnotation*>(&a) || dynamic_cast<const MagnifierAnnotation*>(&a);
}

void drawHoverFrame(const Annotation& a, QPainter& painter)
{
    const QRectF box = a.boundingRect();
    const QRectF grown = box.adjusted(-5, -5, 5, 5);
    // Written as negated comparisons so that NaN sizes are rejected too. An annotation with an
    // empty box still passes, since the margin makes it 10 by 10.
    if (!(grown.width() > 0) || !(grown.height() > 0)) {
        return;
    }
    painter.save();
    if (a.supportsRotation() && a.rotation() != 0) {
        // The frame turns about the center of the ungrown box. rotation() is in radians and
        // QPainter::rotate takes degrees, so a quarter turn of about 1.571 becomes 90.
        const QPointF c = box.center();
        painter.translate(c);
        painter.rotate(a.rotation() * 180.0 / M_PI);
        painter.translate(-c);
    }
    // The corner radius follows the shorter side within limits: a side of 30 gives 5.4, a side of
    // 10 is raised from 1.8 to 3, and a side of 100 is cut from 18 to 7.
    const double radius = std::clamp(std::min(grown.width(), grown.height()) * 0.18, 3.0, 7.0);
    QPainterPath path;
    path.addRoundedRect(grown, radius, radius);
    painter.fillPath(path, withAlpha(EditCanvasView::hoverColor(), 0.1));
    // A wide faint stroke under the line stands in for the soft glow.
    QPen glow(withAlpha(EditCanvasView::hoverColor(), 0.18), 7);
    glow.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, glow);
    QPen pen(EditCanvasView::hoverColor(), 3);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
    painter.restore();
}

void drawDashedRect(QPainter& painter, const QRectF& rect, const QColor& color, double width)
{
    QPen pen(color, width);
    // QPen measures dashes in pen widths, so dividing by the width keeps them 6 long and 4 apart
    // for every pen. At width 3 the pattern is 2 and 1.33. The width must not be zero.
    pen.setDashPattern({ 6 / width, 4 / width });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

} // namespace

void EditCanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Without a corner radius a single pass of drawCanvas fills the widget. With one, the same
    // transform is used again for the straight part and for each corner, so that the pieces meet
    // without a shift.
    const QTransform toWidget = canvasTransform().toWidget();
    if (!beautifyCornerRadius_) {
        painter.setTransform(toWidget);
        drawCanvas(painter);
        return;
    }
    // The rounded corners clip what the canvas draws, never what lies below
    // it. Only the four corner squares need that: each is drawn into a small
    // layer that is cut to the corner; the rest is drawn straight.
    const qreal ratio = devicePixelRatioF();
    const std::array<QRect, 4> corners = roundedCornerSquares();
    QRegion straight(rect());
    for (const QRect& corner : corners) {
        straight -= corner;
    }
    painter.save();
    // The region is in widget coordinates, so it must be set while the painter still has no
    // transform; set afterwards, it would be scaled along with the canvas.
    painter.setClipRegion(straight);
    painter.setTransform(toWidget);
    drawCanvas(painter);
    painter.restore();
    for (const QRect& corner : corners) {
        if (corner.isEmpty()) {
            continue;
        }
        // Sized in device pixels and then given the widget's ratio, so its painter can work in
        // widget units. A corner of 20 at ratio 1.5 becomes a layer of 30 pixels.
        QImage layer(
            qRound(corner.width() * ratio), qRound(corner.height() * ratio), QImage::Format_ARGB32_Premultiplied);
        // If the layer can't be allocated, this corner is left unpainted and the others still go
        // ahead.
        if (layer.isNull()) {
            continue;
        }
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before its image is drawn onto the widget.
            QPainter layerPainter(&layer);
            layerPainter.setRenderHints(painter.renderHints());
            // The shift is applied after the canvas transform, so it is in widget units and puts
            // the corner's top left at the origin of the layer.
            layerPainter.setTransform(toWidget * QTransform::fromTranslate(-corner.x(), -corner.y()));
            drawCanvas(layerPainter);
            // Must follow drawCanvas, since it cuts pixels that are already in the layer. It runs
            // under the canvas transform, so the bounds and radius are passed in canvas units.
            beautifyCornerMask_.clip(layerPainter, bounds(), *beautifyCornerRadius_);
        }
        painter.drawImage(corner.topLeft(), layer);
    }
}

// Gives the squares in widget coordinates. Without a radius they are four empty rectangles, which
// leave a region unchanged when subtracted, so opaqueRegion needs no case of its own.
std::array<QRect, 4> EditCanvasView::roundedCornerSquares() const
{
    if (!beautifyCornerRadius_) {
        return {};
    }
    const QTransform toWidget = canvasTransform().toWidget();
    // The length of the transformed x axis gives the scale even when the canvas is turned: after a
    // quarter turn m11 is 0 and m12 holds the whole scale.
    const double scale = std::hypot(toWidget.m11(), toWidget.m12());
    // Rounded up with two units to spare, and capped at half the widget so that the squares can't
    // overlap. A radius of 12 at scale 1.5 gives 18 + 2 = 20, but in a widget 30 wide the side is
    // 15.
    const int side
        = std::min({ static_cast<int>(std::ceil(*beautifyCornerRadius_ * scale)) + 2, width() / 2, height() / 2 });
    return { QRect(0, 0, side, side), QRect(width() - side, 0, side, side), QRect(0, height() - side, side, side),
        QRect(width() - side, height() - side, side, side) };
}

// Names the part of the widget that the base image covers without letting anything through. The
// corner squares are taken out because rounding leaves transparent pixels there. An absent or
// partly transparent image gives an empty region.
QRegion EditCanvasView::opaqueRegion() const
{
    if (!showsOpaqueImage()) {
        return {};
    }
    QRegion region(rect());
    for (const QRect& corner : roundedCornerSquares()) {
        region -= corner;
    }
    return region;
}

// With rounded corners this runs up to five times per repaint, on painters with different offsets.
// The caches must therefore not depend on where the canvas lands.
void EditCanvasView::drawCanvas(QPainter& painter)
{
    drawBaseImage(painter);
    std::optional<QRectF> draggedSpotlight;
    // A spotlight still being dragged is not in the annotation list yet. It is handed down so that
    // its opening is cut into the same dimming as those of the committed spotlights.
    if (activeTool_ == EditTool::spotlight && shapeStart_ && shapeCurrent_) {
        const QRectF r = spannedRect(*shapeStart_, *shapeCurrent_);
        if (r.width() > 0 && r.height() > 0) {
            draggedSpotlight = r;
        }
    }
    drawCommittedLayer(painter, draggedSpotlight);
    drawActiveTextCalloutBackground(painter);
    // The stored index can outlive a removal from the list, hence the range check. A selected
    // annotation has its own marks and gets no highlight on top.
    if (hoveredAnnotationIndex_ && *hoveredAnnotationIndex_ < static_cast<int>(annotations_.size())
        && !selectedIndexes_.contains(*hoveredAnnotationIndex_)) {
        drawHoverHighlight(*annotations_[*hoveredAnnotationIndex_], painter);
    }
    drawSelection(painter);
    drawGesturePreviews(painter);
    drawMarkerPreview(painter);
}

// The order of the list is the priority. The first image that is set decides, even if its pixels
// are null: the result is then nullptr and the later ones are not tried. The pointer refers to a
// member and is good only until that member changes.
const PointImage* EditCanvasView::shownBaseImage() const
{
    for (const auto* candidate : { &previewImage_, &externalBaseImage_, &overrideBaseImage_, &windowBaseImage_ }) {
        if (*candidate) {
            return (*candidate)->pixels.isNull() ? nullptr : &**candidate;
        }
    }
    return nullptr;
}

bool EditCanvasView::showsOpaqueImage() const
{
    const PointImage* base = shownBaseImage();
    if (!base) {
        return false;
    }
    if (!base->pixels.hasAlphaChannel()) {
        return true;
    }
    // A format with an alpha channel may still hold nothing but opaque pixels, which takes a full
    // scan to find out. The answer is kept under the image's cache key, which Qt changes when the
    // pixels do.
    const qint64 key = base->pixels.cacheKey();
    if (!baseOpacity_ || baseOpacity_->first != key) {
        const QImage& pixels = base->pixels;
        const bool argb
            = pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_ARGB32_Premultiplied;
        baseOpacity_ = std::pair(key, isFullyOpaque(argb ? pixels : pixels.convertToFormat(QImage::Format_ARGB32)));
    }
    return baseOpacity_->second;
}

void EditCanvasView::drawBaseImage(QPainter& painter)
{
    const PointImage* base = shownBaseImage();
    if (!base) {
        return;
    }
    // Has to go down before the image, whose transparent parts let it show. It is drawn anew on
    // every repaint and is not part of the cached image.
    if (drawsTransparencyBackdrop_ && base->pixels.hasAlphaChannel()) {
        BeautifyRenderer::drawCheckerboard(painter, bounds(), checkerboardSquare);
    }
    // The image is scaled to the device once per size, not on every repaint.
    const QTransform logical = painter.combinedTransform();
    const QRectF target = logical.mapRect(bounds());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixelSize(qRound(target.width() * ratio), qRound(target.height() * ratio));
    // The rotation is part of the key because a turn can leave both the source image and the
    // target size as they were while calling for different pixels. A half turn does just that.
    const qint64 key = base->pixels.cacheKey() ^ (qint64(pixelSize.width()) << 40) ^ (qint64(pixelSize.height()) << 20)
        ^ qint64(ImageRotations::rawValue(imageRotation_));
    if (scaledBaseCache_.isNull() || scaledBaseCacheKey_ != key || scaledBaseCache_.size() != pixelSize) {
        QImage scaled(pixelSize, QImage::Format_ARGB32_Premultiplied);
        if (scaled.isNull()) {
            return;
        }
        scaled.setDevicePixelRatio(ratio);
        scaled.fill(Qt::transparent);
        QPainter scaler(&scaled);
        scaler.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Moves the target's top left to the origin, so the cached pixels hold for any position
        // and the corner layers can use them too.
        scaler.setTransform(logical * QTransform::fromTranslate(-target.x(), -target.y()));
        // The canvas has y pointing up while image rows run downwards. Without this flip over the
        // canvas height the image would come out upside down.
        YUpSurface::flipLocally(scaler, QPointF(0, boundsSize_.height()));
        scaler.drawImage(QRectF(QPointF(0, 0), boundsSize_), base->pixels);
        scaler.end();
        // Most captures are opaque: drawn as such, every repaint is a plain copy.
        if (isFullyOpaque(scaled)) {
            scaled.convertTo(QImage::Format_RGB32);
        }
        scaledBaseCache_ = std::move(scaled);
        scaledBaseCacheKey_ = key;
    }
    painter.save();
    // The cached pixels already contain the canvas transform, so it has to be off here or it would
    // be applied twice.
    painter.resetTransform();
    painter.drawImage(target.topLeft(), scaledBaseCache_);
    painter.restore();
}

void EditCanvasView::drawCommittedLayer(QPainter& painter, std::optional<QRectF> draggedSpotlight)
{
    // Hover, selection and previews change far more often than the drawing
    // itself: committed annotations are kept as device-sized layers until
    // their list, the dimming or the geometry changes. The selected ones,
    // which drags, nudges and style changes replace, are drawn live between
    // a layer of those below and a layer of those above them.
    if (draggedSpotlight || annotations_.empty()) {
        // A spotlight being dragged changes the dimming with each move, so there is nothing worth
        // keeping. The layers are emptied, which lets go of their pixels, and the list is drawn
        // directly.
        lowerLayer_ = {};
        upperLayer_ = {};
        drawAnnotations(painter, bounds(), annotations_, draggedSpotlight);
        return;
    }
    const std::span<const AnnotationPtr> all(annotations_);
    // With both ends at the end of the list nothing is live: the lower layer takes all annotations
    // and the upper one is empty.
    std::size_t liveBegin = all.size();
    std::size_t liveEnd = all.size();
    const std::set<int> selected = validSelectedIndexes();
    // Dimming covers everything drawn before it: with spotlights, one layer.
    if (!selected.empty() && !hasSpotlight(all)) {
        // The live range runs from the lowest to the highest selected index and includes
        // unselected annotations in between, or the stacking would change. With ten annotations
        // and 2 and 5 selected, the lower layer holds 0 to 1, 2 to 5 are live and the upper layer
        // holds 6 to 9.
        liveBegin = static_cast<std::size_t>(*selected.begin());
        liveEnd = static_cast<std::size_t>(*selected.rbegin()) + 1;
    }
    drawAnnotationLayer(lowerLayer_, all.first(liveBegin), painter);
    for (const AnnotationPtr& annotation : all.subspan(liveBegin, liveEnd - liveBegin)) {
        annotation->drawApplyingTransforms(painter, bounds());
    }
    drawAnnotationLayer(upperLayer_, all.subspan(liveEnd), painter);
}

// Draws the list through the layer in one of three ways: copy it as it is, add annotations to it,
// or rebuild it. Annotations are compared by pointer, so an edit must put a new object into the
// list; changing one in place would leave its old look on screen.
void EditCanvasView::drawAnnotationLayer(AnnotationLayer& layer, std::span<const AnnotationPtr> list, QPainter& painter)
{
    const QTransform logical = painter.combinedTransform();
    const QRectF target = logical.mapRect(bounds());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixelSize(qRound(target.width() * ratio), qRound(target.height() * ratio));
    // An empty list needs no pixels, so the layer gives its own up.
    if (list.empty() || pixelSize.isEmpty()) {
        layer = {};
        drawAnnotations(painter, bounds(), list, std::nullopt);
        return;
    }
    // Where the layer lands does not matter: the corners of a rounded frame
    // draw it at other offsets.
    const QTransform toLayer = logical * QTransform::fromTranslate(-target.x(), -target.y());
    // The size alone does not settle it, since different transforms can give the same size. The
    // brightness counts because the dimming is painted into the layer.
    const bool sameFrame = !layer.image.isNull() && layer.image.size() == pixelSize
        && layer.brightness == spotlightBackgroundBrightness_ && layer.transform == toLayer;
    const bool same = sameFrame && std::ranges::equal(list, layer.annotations);
    // A list that only grew at its end (a new annotation, a selection let go)
    // gets just the new ones drawn on it, unless dimming lies over the old ones.
    const std::size_t kept = layer.annotations.size();
    // If the layer holds A and B and the list is now A, B, C, only C is drawn on top. A list of A,
    // C has lost something that can't be wiped from the pixels, so it takes a rebuild.
    const bool grew = sameFrame && !same && list.size() > kept
        && std::ranges::equal(list.first(kept), layer.annotations) && !hasSpotlight(list);
    if (!same) {
        if (!grew) {
            // Reused while the size holds: a rebuild redraws into the same pixels.
            if (layer.image.size() != pixelSize) {
                layer.image = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
            }
            if (layer.image.isNull()) {
                // Without memory for the layer the annotations are drawn directly. Clearing it
                // makes the next repaint try again instead of matching a half-filled record.
                layer = {};
                drawAnnotations(painter, bounds(), list, std::nullopt);
                return;
            }
            layer.image.setDevicePixelRatio(ratio);
            layer.image.fill(Qt::transparent);
        }
        QPainter layerPainter(&layer.image);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setTransform(toLayer);
        drawAnnotations(layerPainter, bounds(), grew ? list.subspan(kept) : list, std::nullopt);
        layerPainter.end();
        // Records what the pixels now show; the next call decides from this whether it can reuse
        // them.
        layer.annotations.assign(list.begin(), list.end());
        layer.brightness = spotlightBackgroundBrightness_;
        layer.transform = toLayer;
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(target.topLeft(), layer.image);
    painter.restore();
}

// Goes around the layers, which hold pixels for the size on screen, so that compositeImage can
// draw at the image's own resolution.
void EditCanvasView::drawCommittedAnnotations(
    QPainter& painter, const QRectF& surfaceBounds, std::optional<QRectF> additionalSpotlightRect) const
{
    drawAnnotations(painter, surfaceBounds, annotations_, additionalSpotlightRect);
}

// Draws the list in order but holds spotlights back, then lays one dimming overlay with all their
// openings over the result. Dimming thus covers the other annotations wherever a spotlight stands
// in the list, and one spotlight does not darken the opening of another.
void EditCanvasView::drawAnnotations(QPainter& painter, const QRectF& surfaceBounds,
    std::span<const AnnotationPtr> list, std::optional<QRectF> additionalSpotlightRect) const
{
    QList<QRectF> spotlights;
    for (const auto& annotation : list) {
        if (const auto* spotlight = dynamic_cast<const SpotlightAnnotation*>(annotation.get())) {
            spotlights.append(spotlight->rect);
            continue;
        }
        annotation->drawApplyingTransforms(painter, surfaceBounds);
    }
    if (additionalSpotlightRect) {
        spotlights.append(*additionalSpotlightRect);
    }
    // The brightness is a percentage and the overlay takes an opacity: 40 gives 0.6, and 100 gives
    // no dimming.
    SpotlightAnnotation::drawDimmingOverlay(
        spotlights, painter, surfaceBounds, 1.0 - spotlightBackgroundBrightness_ / 100.0);
}

void EditCanvasView::drawHoverHighlight(const Annotation& annotation, QPainter& painter) const
{
    if (!drawsHoverBody(annotation)) {
        drawHoverFrame(annotation, painter);
        return;
    }
    painter.save();
    painter.setOpacity(0.96);
    // Works on a recolored copy; the committed annotation stays as it is.
    annotation.withColor(hoverColor())->drawApplyingTransforms(painter, bounds());
    painter.restore();
}

void EditCanvasView::drawSelection(QPainter& painter) const
{
    const std::set<int> valid = validSelectedIndexes();
    // Handles belong to a single selection. While a marquee is open even a lone match gets just an
    // outline, so handles wait until the marquee ends.
    if (valid.size() == 1 && !marqueeSelection_) {
        SelectionChrome::drawHandles(*annotations_[*valid.begin()], painter);
        return;
    }
    for (const int index : valid) {
        SelectionChrome::drawOutline(*annotations_[index], painter);
    }
}

// Builds short-lived annotations from the state of the gesture and draws them with the current
// style settings, so a preview looks like what release will add. They never enter the annotation
// list, and the cached layers are not touched.
void EditCanvasView::drawGesturePreviews(QPainter& painter) const
{
    if (currentPenPoints_ && !currentPenPoints_->empty()) {
        PenAnnotation(ShapeDrawing::smoothedPath(*currentPenPoints_), currentColor_, currentLineWidth_)
            .draw(painter, bounds());
    }
    if (currentMarkerPoints_ && !currentMarkerPoints_->empty()) {
        MarkerAnnotation(
            ShapeDrawing::smoothedPath(*currentMarkerPoints_), currentMarkerColor_, currentMarkerLineWidth_)
            .draw(painter, bounds());
    }
    if (shapeStart_ && shapeCurrent_) {
        const QPointF start = *shapeStart_;
        // The stored end point is the raw one, so Shift is read from the keyboard at paint time.
        // The release handler applies the same constraint with the modifiers of its own event.
        const QPointF end = constrainedShapeEnd(
            start, *shapeCurrent_, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        const QRectF rect = spannedRect(start, end);
        switch (activeTool_) {
        // Stands in for the pixelated region, which is computed once, on release.
        case EditTool::mosaic:
            painter.fillRect(rect, withAlpha(Qt::gray, 0.5));
            break;
        case EditTool::magnifier: {
            const double radius = std::hypot(end.x() - start.x(), end.y() - start.y());
            if (radius > magnifierPreviewRadius && magnifierBaseImage_) {
                MagnifierAnnotation(start, radius, currentColor_, currentLineWidth_, 2.0, *magnifierBaseImage_)
                    .draw(painter, bounds());
            }
            break;
        }
        case EditTool::rectangle:
            // The rough style comes from the seed picked at press, so the outline does not jump
            // from repaint to repaint and the finished shape keeps it.
            RectAnnotation(rect, currentColor_, currentLineWidth_, currentShapeFillMode_, currentShapeStrokeStyle_,
                previewRoughStyle(rect))
                .draw(painter, bounds());
            break;
        case EditTool::ellipse:
            EllipseAnnotation(rect, currentColor_, currentLineWidth_, currentShapeFillMode_, currentShapeStrokeStyle_,
                previewRoughStyle(rect))
                .draw(painter, bounds());
            break;
        case EditTool::arrow:
            ArrowAnnotation(start, end, currentColor_, currentLineWidth_, currentArrowStyle_).draw(painter, bounds());
            break;
        case EditTool::line:
            LineAnnotation(start, end, currentColor_, currentLineWidth_).draw(painter, bounds());
            break;
        default:
            break;
        }
    }
    if (eraserSelection_) {
        const QRectF rect = spannedRect(eraserSelection_->start, eraserSelection_->current);
        // One side is enough, so a perfectly straight eraser drag shows up as well.
        if (rect.width() > 0 || rect.height() > 0) {
            painter.save();
            painter.fillRect(rect, withAlpha(systemRed(), 0.13));
            // Each outline is inset by half its pen width, 1.5 for 3 and 0.75 for 1.5, so both
            // have their outer edge on the rectangle. The wider white one goes first and remains
            // visible beside the red.
            drawDashedRect(painter, rect.adjusted(1.5, 1.5, -1.5, -1.5), withAlpha(Qt::white, 0.85), 3);
            drawDashedRect(painter, rect.adjusted(0.75, 0.75, -0.75, -0.75), withAlpha(systemRed(), 0.9), 1.5);
            painter.restore();
        }
    }
    if (marqueeSelection_ && marqueeSelection_->didDrag) {
        const QRectF rect = spannedRect(marqueeSelection_->start, marqueeSelection_->current);
        const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
        painter.save();
        painter.fillRect(rect, withAlpha(accent, 0.15));
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        painter.restore();
    }
    if (pendingNumberCreate_) {
        const PendingNumberCreate& pending = *pendingNumberCreate_;
        // The preview shows a tip as soon as the pointer has moved; createNumberBadge keeps it
        // only from a minimum distance on.
        const std::optional<QPointF> tip
            = pending.current != pending.start ? std::optional<QPointF>(pending.current) : std::nullopt;
        NumberAnnotation(
            pending.start, tip, std::nullopt, numberCounter_, currentColor_, std::clamp(currentNumberSize_, 1.0, 25.0))
            .draw(painter, bounds());
    }
    if (pendingTextCreate_ && currentTextCallout_) {
        const PendingTextCreate& pending = *pendingTextCreate_;
        const QFont font = TextAnnotation::textFont(currentFontSize_, currentFontName_);
        // The press marks the top of the text line and the annotation is placed by its bottom
        // left. With y pointing up, a press at y 100 and a line height of 20 put it at 80.
        TextAnnotation bubble(QString(),
            QPointF(pending.start.x(), pending.start.y() - TextAnnotation::lineHeight(font)), currentColor_,
            currentFontSize_, currentFontName_);
        bubble.hasStroke = currentTextStroke_;
        bubble.hasCallout = true;
        if (pending.current != pending.start) {
            bubble.calloutTip = pending.current;
        }
        bubble.draw(painter, bounds());
    }
    if (activeTool_ == EditTool::emoji && currentEmoji_ && emojiPreviewPoint_) {
        // A 44 by 44 square around the pointer: at (100, 100) it spans 78 to 122 both ways before
        // clampedInsertionRect has its say.
        const QRectF rect = clampedInsertionRect(QRectF(*emojiPreviewPoint_ - QPointF(22, 22), QSizeF(44, 44)));
        painter.save();
        painter.setOpacity(0.45);
        EmojiAnnotation(*currentEmoji_, rect).draw(painter, bounds());
        painter.restore();
    }
}

void EditCanvasView::drawActiveTextCalloutBackground(QPainter& painter) const
{
    if (!activeTextField_ || !activeTextField_->hasCallout()) {
        return;
    }
    // Made from the field's current text and frame on every repaint, so the bubble keeps up with
    // typing.
    const TextAnnotation bubble = textAnnotationFromField(*activeTextField_, activeTextField_->currentText());
    painter.save();
    QPainterPath path = bubble.calloutBackgroundPath(activeTextField_->canvasFrame());
    // Parts of the path that overlap stay filled. Under the default odd-even rule an overlap could
    // turn into a hole.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, activeTextField_->annotationColor());
    painter.restore();
}

// --- Flattening ---

QImage EditCanvasView::makeCompositeBitmap(const PointImage& base)
{
    if (base.pixels.isNull()) {
        return QImage();
    }
    // Huge pages: a fresh 5K bitmap otherwise faults in page by page.
    return allocateLargeImage(base.pixels.size(), QImage::Format_ARGB32_Premultiplied);
}

// A preview image takes precedence over the one passed in. The result is empty without a usable
// base or if the rotation fails; if the bitmaps for drawing can't be had, the base goes on without
// annotations.
std::optional<PointImage> EditCanvasView::compositeImage(
    const std::optional<PointImage>& fallbackBaseImage, const CompositeOptions& options) const
{
    const std::optional<PointImage> base = previewImage_ ? previewImage_ : fallbackBaseImage;
    if (!base || base->isNull()) {
        return std::nullopt;
    }
    PointImage composed = *base;
    if (!annotations_.empty()) {
        QImage bitmap = makeCompositeBitmap(*base);
        // The annotations get a bitmap of their own so that the clip mask can cut them and leave
        // the base image whole.
        QImage drawing = makeCompositeBitmap(*base);
        if (!bitmap.isNull() && !drawing.isNull()) {
            drawing.fill(Qt::transparent);
            QPainter painter;
            if (YUpSurface::begin(painter, drawing, base->scale())) {
                const QRectF imageRect(QPointF(0, 0), base->pointSize);
                if (boundsSize_.width() > 0 && boundsSize_.height() > 0) {
                    // Converts canvas units to image points: a canvas 800 wide over a base of 1600
                    // points draws at twice the size.
                    painter.scale(
                        base->pointSize.width() / boundsSize_.width(), base->pointSize.height() / boundsSize_.height());
                }
                drawCommittedAnnotations(painter, bounds());
                if (options.annotationClipMask) {
                    // The mask is laid out in image points, so the canvas scale set above has to
                    // go before it is applied.
                    painter.resetTransform();
                    painter.setTransform(YUpSurface::transform(base->pointSize.height(), base->scale()));
                    WindowEffects::clip(painter, *options.annotationClipMask, imageRect);
                }
                painter.end();
                bitmap.fill(Qt::transparent);
                QPainter compose(&bitmap);
                // Source copies the base with its alpha unchanged. The annotations are then
                // blended over it with SourceOver, which leaves the base visible where they are
                // transparent.
                compose.setCompositionMode(QPainter::CompositionMode_Source);
                compose.drawImage(QRect(QPoint(0, 0), bitmap.size()), base->pixels);
                compose.setCompositionMode(QPainter::CompositionMode_SourceOver);
                compose.drawImage(QPoint(0, 0), drawing);
                compose.end();
                composed = PointImage(std::move(bitmap), base->pointSize);
            }
        }
    }
    // Comes after the annotations, whose coordinates refer to the unturned canvas, and before the
    // frame, so that its wallpaper and shadow are not turned along.
    auto turned = ImageRotations::render(imageRotation_, composed);
    if (!turned) {
        return std::nullopt;
    }
    if (!options.beautifyPreset) {
        return turned;
    }
    BeautifyRenderer::Options frame;
    frame.wallpaperImage = options.wallpaperImage;
    frame.shadowEnabled = true;
    frame.shadowSize = options.beautifyShadowSize;
    frame.innerClipRadius = options.beautifyInnerClipRadius;
    return BeautifyRenderer::render(*turned, *options.beautifyPreset, frame);
}
