/*
 * Shows a long image scaled to fit, lets the user drag its top and bottom crop lines, and cuts the
 * chosen rows from the full-size pixels. Layout places the image in imageFrame_, and the crop
 * lines are kept in the same view coordinates, so hit tests, dragging and painting compare them
 * directly. They are turned into fractions of the frame when the view is resized or the image is
 * cut. While a line is dragged, a magnified strip beside the image shows the rows around it.
 */
#include "ScrollCapture/Window/ScrollCropView.h"

#include "UI/AccentGreen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// At least 1 by 1 point, because the layout and the crop divide by these values.
QSizeF imagePointSize(const PointImage& image)
{
    return QSizeF(std::max(image.pointSize.width(), 1.0), std::max(image.pointSize.height(), 1.0));
}

} // namespace

ScrollCropView::ScrollCropView(const QRectF& frame, PointImage image, QWidget* parent)
    : QWidget(parent)
    , image_(std::move(image))
{
    // The widget promises to paint all its pixels itself, which paintEvent() keeps by filling the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves with no button held would not arrive and the cursor could not change
    // over a crop line.
    setMouseTracking(true);
    setGeometry(frame.toRect());
    recomputeLayout(true);
}

void ScrollCropView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    recomputeLayout(false);
}

// Fits the image into the view and puts the crop lines back at the same relative places, or at the
// image's ends when resetCrop is set.
void ScrollCropView::recomputeLayout(bool resetCrop)
{
    const QSizeF bounds = size();
    std::optional<std::pair<double, double>> fractions;
    if (resetCrop) {
        lastLaidOutSize_ = bounds;
    } else {
        if (bounds == lastLaidOutSize_) {
            return;
        }
        lastLaidOutSize_ = bounds;
        // Must be read before imageFrame_ is replaced below, since the crop lines are still
        // relative to the old frame.
        fractions = currentCropFractions();
    }
    const double previewWidth = edgePreviewSize(std::nullopt).width();
    const double fullWidth = std::max(bounds.width() - 2 * outerMargin, 1.0);
    const double besideWidth = bounds.width() - minimumImageInset - edgePreviewInset - edgePreviewGap - previewWidth;
    // Leaves room for the edge preview on the right where possible; a view too narrow for that
    // uses the full width.
    const double availableWidth = besideWidth > 0 && besideWidth < fullWidth ? besideWidth : fullWidth;
    const double availableHeight = bounds.height() - 2 * outerMargin;
    const QSizeF imageSize = imagePointSize(image_);
    // The image is shrunk if needed but never enlarged. A 400 by 4000 point image in a space of
    // 1000 by 800 gets the scale 0.2 and is shown at 80 by 800.
    const double scale = std::min({ 1.0, std::max(availableHeight, 1.0) / imageSize.height(),
        std::max(availableWidth, 1.0) / imageSize.width() });
    const QSizeF shown(imageSize.width() * scale, imageSize.height() * scale);
    const double centred = std::round((bounds.width() - shown.width()) / 2);
    const double leftOfPreview
        = std::round(bounds.width() - edgePreviewInset - edgePreviewGap - previewWidth - shown.width());
    // Centred unless that would cover the preview's place; then it moves left, but not past the
    // minimum inset.
    const double x = std::max(std::min(centred, leftOfPreview), minimumImageInset);
    const double y = std::round((bounds.height() - shown.height()) / 2);
    imageFrame_ = QRectF(QPointF(x, y), shown);
    if (fractions) {
        // Fractions of 0.25 and 0.5 in a frame 400 tall that starts at 50 put the lines at 150 and
        // 250.
        cropTop_ = imageFrame_.top() + fractions->first * imageFrame_.height();
        cropBottom_ = imageFrame_.top() + fractions->second * imageFrame_.height();
    } else {
        cropTop_ = imageFrame_.top();
        cropBottom_ = imageFrame_.bottom();
    }
    // Made once per layout, so that a drag never resamples the long image.
    const QSize target(static_cast<int>(shown.width()), static_cast<int>(shown.height()));
    scaledImage_ = target.width() >= 1 && target.height() >= 1 && !image_.pixels.isNull()
        ? image_.pixels.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : QImage();
    update();
}

std::optional<std::pair<double, double>> ScrollCropView::currentCropFractions() const
{
    // Written as a negation so that a NaN height is refused as well.
    if (!(imageFrame_.height() > 0)) {
        return std::nullopt;
    }
    const double t = (cropTop_ - imageFrame_.top()) / imageFrame_.height();
    const double b = (cropBottom_ - imageFrame_.top()) / imageFrame_.height();
    return std::make_pair(std::min(t, b), std::max(t, b));
}

// Without a limit this gives the width the layout should set aside. A limit below 1 gives an empty
// size, which edgePreviewFrame() takes as no room; otherwise the width is a whole number and no
// wider than the image in points.
QSizeF ScrollCropView::edgePreviewSize(std::optional<double> widthLimit) const
{
    const double fraction = width() * edgePreviewMaxWidthFraction;
    const double base = fraction < 1 ? 1.0 : std::min(fraction, edgePreviewMaxWidth);
    const double limit = widthLimit.value_or(base);
    if (limit < 1) {
        return QSizeF(0, 0);
    }
    const double w = std::max(1.0, std::floor(std::min({ limit, base, image_.pointSize.width() })));
    return QSizeF(w, edgePreviewHeight);
}

// Tries the right side of the image first, then the left. With no room on either side the result
// has zero width.
QRectF ScrollCropView::edgePreviewFrame(double lineY) const
{
    QSizeF preview;
    double x = 0;
    const double roomRight = (width() - edgePreviewInset) - (imageFrame_.right() + edgePreviewGap);
    if (roomRight >= 1) {
        preview = edgePreviewSize(roomRight);
        x = imageFrame_.right() + edgePreviewGap;
    }
    if (preview.width() < 1) {
        const double roomLeft = imageFrame_.left() - edgePreviewGap - edgePreviewInset;
        if (roomLeft >= 1) {
            preview = edgePreviewSize(roomLeft);
            x = imageFrame_.left() - edgePreviewGap - preview.width();
        }
    }
    if (preview.width() < 1) {
        return QRectF(width(), lineY, 0, edgePreviewHeight);
    }
    const double top = edgePreviewInset;
    const double lowest = height() - edgePreviewInset - preview.height();
    double py = top;
    // The strip follows the line but stays within the insets. In a view too short for it, it stays
    // at the top inset.
    if (lowest > top) {
        py = std::max(top, std::min(lineY - preview.height() / 2, lowest));
    }
    return QRectF(std::round(x), std::round(py), preview.width(), preview.height());
}

std::optional<ScrollCropView::Edge> ScrollCropView::edgeAt(QPointF point) const
{
    if (point.x() < imageFrame_.left() - edgeHitSideSlack || point.x() > imageFrame_.right() + edgeHitSideSlack) {
        return std::nullopt;
    }
    const double dTop = std::abs(point.y() - cropTop_);
    const double dBottom = std::abs(point.y() - cropBottom_);
    // If both lines are in reach the nearer one wins, and a tie goes to the top line.
    if (dTop <= edgeHitInset && dTop <= dBottom) {
        return Edge::top;
    }
    if (dBottom <= edgeHitInset) {
        return Edge::bottom;
    }
    return std::nullopt;
}

// Moves the grabbed line while keeping the minimum crop height and the image's limits. If the
// image is shorter than that minimum, a dragged bottom line lands below the image and a dragged
// top line stays at the image's top; croppedImage() limits the range again.
void ScrollCropView::dragActiveEdge(double y)
{
    if (activeEdge_ == Edge::bottom) {
        const double lower = cropTop_ + minimumCropHeight;
        cropBottom_ = imageFrame_.bottom() > lower ? std::max(lower, std::min(y, imageFrame_.bottom())) : lower;
    } else if (activeEdge_ == Edge::top) {
        const double upper = cropBottom_ - minimumCropHeight;
        cropTop_ = imageFrame_.top() < upper ? std::max(imageFrame_.top(), std::min(y, upper)) : imageFrame_.top();
    }
}

void ScrollCropView::mousePressEvent(QMouseEvent* event)
{
    activeEdge_ = edgeAt(event->position());
    if (activeEdge_) {
        // Repaints at once so that the preview appears on the press, before the first move.
        update();
    }
}

void ScrollCropView::mouseMoveEvent(QMouseEvent* event)
{
    // Without the left button this is hovering, and only the cursor changes.
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(edgeAt(event->position()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    if (!activeEdge_) {
        return;
    }
    dragActiveEdge(event->position().y());
    update();
}

void ScrollCropView::mouseReleaseEvent(QMouseEvent*)
{
    activeEdge_.reset();
    update();
}

PointImage ScrollCropView::croppedImage() const
{
    const QImage& pixels = image_.pixels;
    if (!(imageFrame_.height() > 0) || pixels.isNull()) {
        return image_;
    }
    const double t = std::max(0.0, (cropTop_ - imageFrame_.top()) / imageFrame_.height());
    const double b = std::min(1.0, (cropBottom_ - imageFrame_.top()) / imageFrame_.height());
    const int h = pixels.height();
    const int w = pixels.width();
    const int top = static_cast<int>(std::round(t * h));
    const int bottom = static_cast<int>(std::round(b * h));
    // Lines that round to the same row still give one row. At the very bottom that row would lie
    // outside the image, which the next check catches.
    const int rows = std::max(bottom - top, 1);
    if (top < 0 || top + rows > h) {
        return image_;
    }
    QImage cut = pixels.copy(0, top, w, rows);
    if (cut.isNull()) {
        return image_;
    }
    const QSizeF imageSize = imagePointSize(image_);
    // Keeps the pixels per point of the source: if 10000 rows measure 5000 points, a cut of 2500
    // rows measures 1250.
    const QSizeF pointSize(w / (w / imageSize.width()), rows / (h / imageSize.height()));
    return PointImage(std::move(cut), pointSize);
}

// Paints from back to front: background, image, dimmed parts, crop outline, handles and, during a
// drag, the preview over everything else.
void ScrollCropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    if (!(imageFrame_.width() > 0)) {
        return;
    }
    if (!scaledImage_.isNull()) {
        painter.drawImage(imageFrame_, scaledImage_);
    }
    const QColor dim(0, 0, 0, qRound(0.62 * 255));
    painter.fillRect(
        QRectF(imageFrame_.left(), imageFrame_.top(), imageFrame_.width(), cropTop_ - imageFrame_.top()), dim);
    painter.fillRect(
        QRectF(imageFrame_.left(), cropBottom_, imageFrame_.width(), imageFrame_.bottom() - cropBottom_), dim);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentGreen(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(imageFrame_.left(), cropTop_, imageFrame_.width(), cropBottom_ - cropTop_));
    drawHandle(painter, cropTop_);
    drawHandle(painter, cropBottom_);
    if (activeEdge_) {
        drawEdgePreview(painter, *activeEdge_);
    }
}

void ScrollCropView::drawHandle(QPainter& painter, double y) const
{
    painter.setPen(QPen(accentGreen(), 2));
    painter.drawLine(QPointF(imageFrame_.left(), y), QPointF(imageFrame_.right(), y));
    const QRectF pill(imageFrame_.center().x() - 24, y - 7, 48, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentGreen());
    painter.drawRoundedRect(pill, 7, 7);
    painter.setBrush(Qt::white);
    for (const double dx : { -7.0, 0.0, 7.0 }) {
        painter.drawEllipse(QPointF(pill.center().x() + dx, pill.center().y()), 1.5, 1.5);
    }
    painter.setBrush(Qt::NoBrush);
}

// Draws the rows around the grabbed line straight from the unscaled image, with a marker at the
// row where the cut would fall.
void ScrollCropView::drawEdgePreview(QPainter& painter, Edge edge) const
{
    const QImage& pixels = image_.pixels;
    if (pixels.isNull()) {
        return;
    }
    const double y = edge == Edge::top ? cropTop_ : cropBottom_;
    const double h = pixels.height();
    // The line's place as a fraction of the image, limited to 0 to 1 because the line can lie
    // outside the frame.
    const double f = std::clamp((y - imageFrame_.top()) / std::max(imageFrame_.height(), 1.0), 0.0, 1.0);
    const QRectF strip = edgePreviewFrame(y);
    const double zoom = strip.width() / std::max(1.0, image_.pointSize.width());
    const double pixelsPerPoint = h / std::max(1.0, image_.pointSize.height());
    // Takes as many rows as fill the strip at the zoom set by its width, so proportions are kept.
    // For an image 800 points wide with 2 pixel rows per point, a strip of 200 by 100 has zoom
    // 0.25 and shows 100 / 0.25 * 2 = 800 rows.
    const double sourceHeight = std::min(h, strip.height() / std::max(0.01, zoom) * pixelsPerPoint);
    const double lineRow = h * f;
    double sourceTop = 0;
    if (h - sourceHeight > 0) {
        // Centres the line in the strip except near the image's ends, where the source window
        // stops at the edge.
        sourceTop = std::clamp(lineRow - sourceHeight / 2, 0.0, h - sourceHeight);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.96f));
    painter.drawRoundedRect(strip.adjusted(-10, -10, 10, 10), 12, 12);
    // The clip is for the image only; restoring the painter lets the border below be drawn at its
    // full width.
    painter.save();
    painter.setClipRect(strip);
    painter.fillRect(strip, Qt::black);
    // Only the rows of the strip are read from the long image.
    painter.drawImage(strip, pixels, QRectF(0, sourceTop, pixels.width(), sourceHeight));
    painter.restore();
    // The marker leaves the middle when the window was stopped at an end: row 100 in a window of
    // 800 rows starting at 0 is drawn at 0.125 of the strip's height.
    const double marker = sourceHeight > 0 ? (lineRow - sourceTop) / sourceHeight : 0.5;
    const double markerY = strip.top() + marker * strip.height();
    painter.setPen(QPen(QColor(255, 59, 48), 2));
    painter.drawLine(QPointF(strip.left(), markerY), QPointF(strip.right(), markerY));
    painter.setPen(QPen(accentGreen(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(strip);
}
