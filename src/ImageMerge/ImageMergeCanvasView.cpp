/*
 * Draws the merged image scaled into the widget and turns mouse, key and drop events into edits of
 * the shared document. A press selects an image and records a drag, moves apply the pointer's
 * travel since that press, and a release ends it. Painting, presses and moves derive the geometry
 * afresh, because an edit changes the layout that maps view points to canvas points. Edits end in
 * notifyChanged(), so the owner of the callback decides what else to refresh. Snap guides outlive
 * the move that found them, so that the next paint can show them.
 */
#include "ImageMerge/ImageMergeCanvasView.h"

#include "ImageMerge/ImageMergeDeleteKey.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeRenderer.h"
#include "UI/AdaptiveChrome.h"
#include "Utilities/Localizer.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Null data and data without local files both give an empty list, so callers need a single check;
// remote URLs are dropped and the order of the rest is kept.
QList<QUrl> draggedFileURLs(const QMimeData* data)
{
    QList<QUrl> urls;
    if (data == nullptr) {
        return urls;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            urls.append(url);
        }
    }
    return urls;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

// The preview cache receives a callback that schedules a repaint of this view.
ImageMergeCanvasView::ImageMergeCanvasView(QWidget* parent)
    : QWidget(parent)
    , previewCache_(this, [this] { update(); })
{
    setAcceptDrops(true);
    // Key presses arrive only with focus, which the widget takes on a click but not through Tab.
    setFocusPolicy(Qt::ClickFocus);
}

// A null document is allowed: painting then stops after the window background.
void ImageMergeCanvasView::setDocument(std::shared_ptr<ImageMergeDocument> document)
{
    document_ = std::move(document);
    update();
}

// A 656 x 456 view leaves a 600 x 400 rectangle at (28, 28). Drawing and hit testing must both use
// it, or clicks would miss the images on screen.
QRectF ImageMergeCanvasView::previewRect() const
{
    return QRectF(rect()).adjusted(previewInset, previewInset, -previewInset, -previewInset);
}

std::optional<ImageMergePreviewGeometry> ImageMergeCanvasView::previewGeometry() const
{
    if (!document_) {
        return std::nullopt;
    }
    return ImageMergeRenderer::previewGeometry(*document_, previewRect());
}

void ImageMergeCanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!document_) {
        return;
    }
    if (document_->items.empty()) {
        drawEmptyState(painter);
        return;
    }
    // Drawing goes first and may use the cache; only afterwards is the cache told which layouts
    // are still current.
    ImageMergeRenderer::drawPreview(painter, *document_, previewRect(), document_->selectedItemID, &previewCache_);
    if (const auto geometry = previewGeometry()) {
        previewCache_.retainOnly(geometry->layout.itemLayouts);
        drawCanvasSizeLabel(painter, geometry->layout.canvasSize, geometry->outputRect);
        // Drawn last so that the guides lie over the images and the size label.
        if (!activeGuides_.empty()) {
            ImageMergeSnapping::drawGuides(painter, activeGuides_, geometry->outputRect, geometry->scale);
        }
    }
}

void ImageMergeCanvasView::drawEmptyState(QPainter& painter)
{
    const QPointF centre = QRectF(rect()).center();
    const QColor label = palette().color(QPalette::WindowText);
    QFont titleFont = font();
    titleFont.setPointSizeF(22);
    titleFont.setWeight(QFont::DemiBold);
    QFont bodyFont = font();
    bodyFont.setPointSizeF(14);
    const QString title = Localizer::string(QStringLiteral("imageMergeEmptyTitle"));
    const QString body = Localizer::string(QStringLiteral("imageMergeEmptyBody"));
    painter.save();
    // The title's text sits 18 points above the centre, the body's 12 below it.
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(label);
    // drawText() takes a baseline, so the descent is subtracted to place the text's lower edge.
    // With the centre at y 200 and a descent of 5, the baseline is 177 and the lower edge 182, 18
    // above the centre.
    painter.drawText(
        QPointF(centre.x() - titleMetrics.horizontalAdvance(title) / 2, centre.y() - 18 - titleMetrics.descent()),
        title);
    const QFontMetricsF bodyMetrics(bodyFont);
    painter.setFont(bodyFont);
    painter.setPen(withAlpha(label, 0.6));
    painter.drawText(
        QPointF(centre.x() - bodyMetrics.horizontalAdvance(body) / 2, centre.y() + 12 - bodyMetrics.descent()), body);
    painter.restore();
}

// With the output's top at 28, 28 - 8 - 20 gives 0, so the box is held at 6 and ends at 26, two
// points above the image.
void ImageMergeCanvasView::drawCanvasSizeLabel(QPainter& painter, const QSizeF& canvasSize, const QRectF& outputRect)
{
    // Sizes are rounded up, so a canvas of 1200.4 x 800 reads "1201 x 800".
    const QString text = QStringLiteral("%1 x %2")
                             .arg(static_cast<qint64>(std::ceil(canvasSize.width())))
                             .arg(static_cast<qint64>(std::ceil(canvasSize.height())));
    QFont labelFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    labelFont.setPointSizeF(11);
    labelFont.setWeight(QFont::Medium);
    const QFontMetricsF metrics(labelFont);
    // The extra 16 points are 8 of padding on each side; the text below starts 8 points in.
    const double width = std::ceil(metrics.horizontalAdvance(text)) + 16;
    // 8 points above the preview, but never closer than 6 points to the view's top.
    const QRectF box(outputRect.left(), std::max(6.0, outputRect.top() - 8 - 20), width, 20);
    const AdaptiveChrome::Appearance appearance = AdaptiveChrome::appearance(*this);
    // Saved and restored so that the label's font, pen and render hint don't reach the guides
    // painted afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette().color(QPalette::Window), 0.92));
    painter.drawRoundedRect(box, 5, 5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(withAlpha(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::separator, appearance), 0.55), 1));
    // A 1-point pen straddles its path; the half-point inset keeps the outline inside the filled
    // box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.setFont(labelFont);
    painter.setPen(withAlpha(palette().color(QPalette::WindowText), 0.86));
    painter.drawText(box.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// Doesn't repaint by itself: after a drag step the view is refreshed only if the callback's owner
// does so.
void ImageMergeCanvasView::notifyChanged()
{
    if (onDocumentChanged) {
        onDocumentChanged();
    }
}

void ImageMergeCanvasView::mousePressEvent(QMouseEvent* event)
{
    activeGuides_.clear();
    const auto geometry = previewGeometry();
    // The repaint removes guides left on screen even when there is nothing to hit.
    if (!document_ || document_->items.empty() || !geometry) {
        update();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // p is in view points for the corner test, c in canvas units for the image test and the drag's
    // start.
    const QPointF p = event->position();
    const QPointF c = geometry->toCanvas(p);
    const auto& layouts = geometry->layout.itemLayouts;
    // The topmost image first; every image has the scaling corner, not only the selected one.
    for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
        const ImageMergeItem* item = document_->item(it->id);
        if (item == nullptr) {
            continue;
        }
        // The zone is centred on the corner in view points, so it stays 20 points wide at any
        // preview scale. A corner at (300, 200) reacts from 290 to 310 and from 190 to 210, partly
        // outside the image.
        const QRectF v = geometry->toView(it->imageRect);
        const QRectF zone(v.right() - resizeZone / 2, v.bottom() - resizeZone / 2, resizeZone, resizeZone);
        // Tested before the image's body, otherwise the part of the zone inside the image would
        // start a move.
        if (zone.contains(p)) {
            document_->selectedItemID = it->id;
            dragMode_ = DragMode { DragMode::Kind::resize, it->id, c, {}, item->scale, it->imageRect.center() };
            notifyChanged();
            return;
        }
        // Both tests run image by image, so an upper image's body wins over the corner of an image
        // beneath it.
        if (it->imageRect.contains(c)) {
            document_->selectedItemID = it->id;
            dragMode_ = DragMode { DragMode::Kind::move, it->id, c, item->offset, 1, {} };
            notifyChanged();
            return;
        }
    }
    // A press that hits no image clears the selection.
    document_->selectedItemID.reset();
    dragMode_.reset();
    notifyChanged();
}

void ImageMergeCanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const auto geometry = previewGeometry();
    if (!document_ || !geometry || !dragMode_) {
        return;
    }
    const QPointF c = geometry->toCanvas(event->position());
    if (dragMode_->kind == DragMode::Kind::resize) {
        activeGuides_.clear();
        // The scale follows the ratio of distances from the centre recorded at the press: pressed
        // 100 units away at scale 1 and dragged to 150, it becomes 1.5. The lower bound of 12 also
        // keeps the divisor above zero.
        const auto distance = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
        // Within 12 units of the centre the pointer counts as 12 units away.
        const double scale = std::max(12.0, distance(c, dragMode_->center)) * dragMode_->startScale
            / std::max(12.0, distance(dragMode_->startPoint, dragMode_->center));
        document_->updateAdjustment(dragMode_->id, std::nullopt, scale);
    } else {
        // Computed from the press, not from the previous step, so snap corrections don't add up. A
        // start offset of (10, 0) with a pointer going from (100, 100) to (130, 90) proposes (40,
        // -10).
        updateSnappedMove(dragMode_->id, dragMode_->startOffset + (c - dragMode_->startPoint));
    }
    notifyChanged();
}

// The proposed offset is stored first because snapping examines a finished layout, which must
// already show the image there.
void ImageMergeCanvasView::updateSnappedMove(const QUuid& id, QPointF proposedOffset)
{
    document_->updateAdjustment(id, proposedOffset, std::nullopt);
    auto geometry = previewGeometry();
    if (!geometry) {
        activeGuides_.clear();
        return;
    }
    const auto snap
        = ImageMergeSnapping::snapResult(id, geometry->layout, ImageMergeSnapping::threshold(geometry->scale));
    // Corrections this small would not move the image visibly, so they are skipped.
    if (std::abs(snap.delta.x()) > 0.0001 || std::abs(snap.delta.y()) > 0.0001) {
        document_->updateAdjustment(id, proposedOffset + snap.delta, std::nullopt);
    }
    // The guides of the snapped position; a second correction is not applied.
    geometry = previewGeometry();
    activeGuides_ = geometry
        ? ImageMergeSnapping::snapResult(id, geometry->layout, ImageMergeSnapping::threshold(geometry->scale)).guides
        : std::vector<ImageMergeSnapping::SnapGuide> {};
}

// The document already holds the last step's values; only the drag state and the guides have to
// go.
void ImageMergeCanvasView::mouseReleaseEvent(QMouseEvent*)
{
    dragMode_.reset();
    activeGuides_.clear();
    update();
}

void ImageMergeCanvasView::keyPressEvent(QKeyEvent* event)
{
    // Other keys go to the base class, which ignores them so that a parent widget can handle them.
    if (!document_ || !document_->selectedItemID || !ImageMergeDeleteKey::matches(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The argument refers into selectedItemID itself, so removeItem() has to finish reading the id
    // before it changes the selection.
    document_->removeItem(*document_->selectedItemID);
    // The key can arrive in mid-drag, when the drag may still name the removed image.
    dragMode_.reset();
    activeGuides_.clear();
    update();
    notifyChanged();
    event->accept();
}

void ImageMergeCanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!draggedFileURLs(event->mimeData()).isEmpty()) {
        // Forcing a copy keeps the drag's source from treating the drop as a move and deleting its
        // files.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ImageMergeCanvasView::dropEvent(QDropEvent* event)
{
    // Filtered again here: a mixed drag is accepted for its local files, and only those are passed
    // on.
    const QList<QUrl> urls = draggedFileURLs(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onImportURLs) {
        onImportURLs(urls);
    }
}
