/*
 * Painting fills two tables of row and close-button rectangles keyed by item id, and a mouse press
 * is tested against those tables, so it answers to what was last drawn. A press on a row selects
 * it and records a pending drag; enough vertical movement makes the drag active, later moves and
 * auto-scroll ticks recompute the drop slot, and release passes the reorder to the document.
 * Removing an image ends the drag and adjusts the height before onDelete runs. Rows are measured
 * down from height(), so the widget's fixed height has to follow the item count.
 */
#include "ImageMerge/ImageMergeThumbnailListView.h"

#include "ImageMerge/ImageMergeDeleteKey.h"
#include "ImageMerge/ImageMergeDocument.h"
#include "UI/AdaptiveChrome.h"
#include "UI/YUpGeometry.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

using YUpGeometry::maxX;
using YUpGeometry::maxY;
using YUpGeometry::midX;
using YUpGeometry::midY;
using YUpGeometry::minX;
using YUpGeometry::minY;

namespace {

// Replaces the colour's own alpha instead of multiplying it, with the value clamped to 0..1.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The parts of a row, in y-up view points, all derived from the row rectangle.
struct RowParts {
    QRectF card;
    QRectF handle;
    QRectF thumbnailBox;
    QRectF thumbnailArea;
    QRectF close;
    QRectF title;
    QRectF size;

    explicit RowParts(const QRectF& r)
    {
        // The inset of 1 keeps the border inside the row: the widest pen, 1.5, reaches 0.75 beyond
        // the card's edge.
        card = r.adjusted(1, 1, -1, -1);
        handle = QRectF(minX(r) + 8, midY(r) - 14, 14, 28);
        thumbnailBox = QRectF(maxX(handle) + 8, midY(r) - 22, 44, 44);
        thumbnailArea = thumbnailBox.adjusted(3, 3, -3, -3);
        close = QRectF(maxX(r) - 34, midY(r) - 11, 22, 22);
        // The 18 is a gap of 8 before the text and 10 after it. In a row 240 wide the box ends at
        // 74 and the close button starts at 206, leaving 206 - 74 - 18 = 114. Very narrow rows
        // still get 20, which may then run under the button.
        const double textWidth = std::max(20.0, minX(close) - maxX(thumbnailBox) - 18);
        // With y up, the larger offset is the higher line, so the title sits above the size.
        title = QRectF(maxX(thumbnailBox) + 8, midY(r) + 3, textWidth, 16);
        size = QRectF(title.x(), midY(r) - 13, textWidth, 14);
    }
};

} // namespace

ImageMergeThumbnailListView::ImageMergeThumbnailListView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    updateHeight();
}

ImageMergeThumbnailListView::~ImageMergeThumbnailListView() = default;

double ImageMergeThumbnailListView::heightFor(int itemCount)
{
    // Never less than two rows: 0 or 1 items give 116, 3 items give 174.
    return std::max(itemCount, 2) * rowHeight;
}

QString ImageMergeThumbnailListView::itemSizeText(const ImageMergeItem& item)
{
    return QStringLiteral("%1 x %2")
        .arg(static_cast<qint64>(std::round(item.originalSize.width())))
        .arg(static_cast<qint64>(std::round(item.originalSize.height())));
}

void ImageMergeThumbnailListView::setDocument(std::shared_ptr<ImageMergeDocument> document)
{
    document_ = std::move(document);
    // A drag outlives the change only if the new document still holds the dragged item; otherwise
    // its id would point at nothing.
    if (dragState_ && (!document_ || document_->indexOf(dragState_->id) < 0)) {
        dropDragState();
    }
    updateHeight();
    update();
}

// Must run after every change of the item count, because slotRect, dropIndex and the y flip all
// work from height(). Without a document the list takes the two-row minimum.
void ImageMergeThumbnailListView::updateHeight()
{
    setFixedHeight(static_cast<int>(heightFor(document_ ? static_cast<int>(document_->items.size()) : 0)));
}

void ImageMergeThumbnailListView::dropDragState()
{
    dragState_.reset();
    stopAutoScroll();
}

QRectF ImageMergeThumbnailListView::slotRect(int slot) const
{
    // The card fills the lower 52 of a slot's 58 points, which leaves a gap of 6 above it. At
    // height 174, slot 0 starts at y 116 and slot 2 at y 0.
    return QRectF(0, height() - (slot + 1) * rowHeight, width(), rowCardHeight);
}

QRectF ImageMergeThumbnailListView::toWidget(const QRectF& viewRect) const
{
    return YUpGeometry::viewToWidget(viewRect, height());
}

double ImageMergeThumbnailListView::viewY(double widgetY) const
{
    return height() - widgetY;
}

void ImageMergeThumbnailListView::paintEvent(QPaintEvent*)
{
    // Emptied before any early return, so a removed item or a missing document leaves no rectangle
    // that a press could still hit.
    rowRects_.clear();
    closeRects_.clear();
    if (!document_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (dragState_ && dragState_->isActive) {
        drawDraggingRows(painter);
        return;
    }
    // Every row is drawn whatever region needs repainting, since the tables were just cleared and
    // a skipped row would stop reacting to the mouse.
    for (int k = 0; k < static_cast<int>(document_->items.size()); ++k) {
        const ImageMergeItem& item = document_->items[static_cast<size_t>(k)];
        const QRectF rect = slotRect(k);
        drawRow(painter, item, k, rect, { document_->selectedItemID == item.id, 1, true });
        rowRects_.insert(item.id, rect);
    }
}

void ImageMergeThumbnailListView::drawRow(
    QPainter& painter, const ImageMergeItem& item, int index, const QRectF& rect, RowStyle style)
{
    const RowParts parts(rect);
    const QPalette& pal = palette();
    const QColor accent = pal.color(QPalette::Highlight);
    const QColor label = pal.color(QPalette::WindowText);
    const auto appearance = AdaptiveChrome::appearance(*this);
    painter.save();
    // Multiplied into the painter's current opacity, so the ghost's 0.24 fades the whole row,
    // thumbnail and text included.
    painter.setOpacity(painter.opacity() * style.alpha);

    painter.setBrush(style.selected ? withAlpha(accent, 0.16) : pal.color(QPalette::Base));
    painter.setPen(style.selected
            ? QPen(withAlpha(accent, 0.8), 1.5)
            : QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::separator, appearance), 1));
    painter.drawRoundedRect(toWidget(parts.card), 8, 8);
    if (style.showsCloseButton) {
        // Stored in y-up view points, the same space mousePressEvent converts the pointer to. The
        // row rectangle is entered by the callers instead.
        closeRects_.insert(item.id, parts.close);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(style.selected ? withAlpha(accent, 0.82) : withAlpha(label, 0.36));
    for (const double dx : { -3.5, 3.5 }) {
        for (const double dy : { -8.0, 0.0, 8.0 }) {
            const QPointF centre(midX(parts.handle) + dx, midY(parts.handle) + dy);
            painter.drawEllipse(YUpGeometry::viewToWidget(centre, height()), 1.7, 1.7);
        }
    }

    painter.setBrush(withAlpha(QColor::fromRgbF(0.15, 0.15, 0.15), 0.12));
    painter.drawRoundedRect(toWidget(parts.thumbnailBox), 5, 5);
    if (item.image.width() > 0 && item.image.height() > 0) {
        const QRectF area = toWidget(parts.thumbnailArea);
        // The smaller ratio fits the whole image in the 38 by 38 area: 1920 x 1080 gives 38 /
        // 1920, so about 38 by 21. Nothing caps the ratio at 1, so tiny images are enlarged. The
        // full image sets the proportions even when the preview is what gets drawn.
        const double fit = std::min(area.width() / item.image.width(), area.height() / item.image.height());
        QRectF target(QPointF(), QSizeF(item.image.size()) * fit);
        target.moveCenter(area.center());
        // The smaller copy: filtering a full image this small takes seconds for the largest.
        painter.drawImage(target, item.preview.isNull() ? item.image : item.preview);
    }

    QFont titleFont = font();
    titleFont.setPointSizeF(12);
    titleFont.setWeight(QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(label);
    const QRectF title = toWidget(parts.title);
    const QString titleText = QStringLiteral("%1. %2").arg(index + 1).arg(item.displayName);
    // Eliding in the middle keeps both the row number and the end of the name visible.
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(titleFont).elidedText(titleText, Qt::ElideMiddle, title.width()));

    QFont sizeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sizeFont.setPointSizeF(10);
    painter.setFont(sizeFont);
    painter.setPen(withAlpha(label, 0.55));
    const QRectF size = toWidget(parts.size);
    painter.drawText(size, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(sizeFont).elidedText(itemSizeText(item), Qt::ElideRight, size.width()));

    if (style.showsCloseButton) {
        const QRectF close = toWidget(parts.close);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(label, 0.1));
        painter.drawEllipse(close);
        painter.setPen(QPen(withAlpha(label, 0.64), 1.8, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = close.adjusted(6.5, 6.5, -6.5, -6.5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.bottomLeft(), cross.topRight());
    }
    painter.restore();
}

void ImageMergeThumbnailListView::drawDraggingRows(QPainter& painter)
{
    const RowDragState& drag = *dragState_;
    const ImageMergeItem* dragged = document_->item(drag.id);
    if (dragged == nullptr) {
        return;
    }
    // The other rows in document order; they fill the slots around the drop slot. Dragging A of A,
    // B, C, D to slot 2 shows B, C, the ghost of A, then D, each numbered by the slot it is shown
    // in.
    std::vector<const ImageMergeItem*> remaining;
    for (const ImageMergeItem& item : document_->items) {
        if (item.id != drag.id) {
            remaining.push_back(&item);
        }
    }
    const QColor accent = palette().color(QPalette::Highlight);
    auto next = remaining.begin();
    for (int k = 0; k < static_cast<int>(document_->items.size()); ++k) {
        const QRectF slot = slotRect(k);
        if (k == drag.dropIndex) {
            painter.save();
            QPen dashed(withAlpha(accent, 0.35), 1.5, Qt::CustomDashLine);
            // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 6 points with
            // gaps of 4.
            dashed.setDashPattern({ 6 / 1.5, 4 / 1.5 });
            painter.setPen(dashed);
            painter.setBrush(withAlpha(accent, 0.08));
            painter.drawRoundedRect(toWidget(slot.adjusted(1, 1, -1, -1)), 8, 8);
            painter.restore();
            // The ghost has no close button, so it enters neither hit-test table.
            drawRow(painter, *dragged, k, slot, { false, 0.24, false });
            continue;
        }
        // Guards the dereference below: if the drop slot lies outside the loop's range, no slot is
        // given to the ghost and the remaining rows run out one slot early.
        if (next == remaining.end()) {
            continue;
        }
        const ImageMergeItem& item = **next++;
        rowRects_.insert(item.id, slot);
        drawRow(painter, item, k, slot, { document_->selectedItemID == item.id, 1, true });
    }
    // The same clamp as in dropIndex, so the floating row and its ghost agree at both ends of the
    // list. Drawn last, it lies over the other rows.
    const double y = std::clamp(drag.currentY - drag.grabOffsetY, 0.0, std::max(0.0, height() - rowHeight));
    drawDraggedRow(painter, *dragged, drag.dropIndex, QRectF(0, y, width(), rowCardHeight));
}

void ImageMergeThumbnailListView::drawDraggedRow(
    QPainter& painter, const ImageMergeItem& item, int index, const QRectF& rect)
{
    painter.save();
    const QRectF shown = toWidget(rect);
    // A soft shadow a point below the floating row.
    painter.setPen(Qt::NoPen);
    // The rings overlap, from 10 points out to 2, so their faint alphas add up towards the row and
    // fade outwards.
    for (int ring = 5; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(
            shown.adjusted(-ring * 2, -ring * 2 + 1, ring * 2, ring * 2 + 1), 8 + ring * 2, 8 + ring * 2);
    }
    // Scales about the row's centre; without the two translations the row would shrink towards the
    // widget's origin. Only the painting is scaled: the hit-test rectangles keep the full size.
    painter.translate(shown.center());
    painter.scale(draggedRowScale, draggedRowScale);
    painter.translate(-shown.center());
    rowRects_.insert(item.id, rect);
    drawRow(painter, item, index, rect, { true, 1, true });
    painter.restore();
}

void ImageMergeThumbnailListView::mousePressEvent(QMouseEvent* event)
{
    if (!document_) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF point(event->position().x(), viewY(event->position().y()));
    pointerGlobal_ = event->globalPosition();
    // Close buttons are tested before rows because each lies inside its row, and a hit there must
    // not select or start a drag. The return after removal also ends a loop whose container has
    // just changed.
    for (const ImageMergeItem& item : document_->items) {
        if (closeRects_.value(item.id).contains(point)) {
            document_->removeItem(item.id);
            dropDragState();
            updateHeight();
            update();
            if (onDelete) {
                onDelete();
            }
            return;
        }
    }
    for (int i = 0; i < static_cast<int>(document_->items.size()); ++i) {
        const QUuid id = document_->items[static_cast<size_t>(i)].id;
        const auto row = rowRects_.constFind(id);
        if (row == rowRects_.constEnd() || !row->contains(point)) {
            continue;
        }
        document_->selectedItemID = id;
        // The drag starts inactive, with the drop slot equal to the source, so a plain click only
        // selects. The grab offset is the pointer's height above the row's lower edge, which keeps
        // the row from jumping under the pointer.
        dragState_ = RowDragState { id, i, point.y(), point.y() - minY(*row), point.y(), i, false };
        update();
        if (onSelect) {
            onSelect();
        }
        return;
    }
}

void ImageMergeThumbnailListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!document_ || !dragState_) {
        return;
    }
    pointerGlobal_ = event->globalPosition();
    RowDragState& drag = *dragState_;
    drag.currentY = viewY(event->position().y());
    // Only vertical travel counts, and the flag stays set: once 3 points have been crossed, moving
    // back does not turn the drag into a click again.
    if (!drag.isActive && std::abs(drag.currentY - drag.startY) >= dragActivationDistance) {
        drag.isActive = true;
    }
    if (!drag.isActive) {
        return;
    }
    drag.dropIndex = dropIndex(drag.currentY, drag.grabOffsetY, static_cast<int>(document_->items.size()));
    updateAutoScrollState();
    update();
}

void ImageMergeThumbnailListView::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragState_) {
        return;
    }
    // Copied because dropDragState clears the original. The state goes first, so onReorder already
    // sees a list that is no longer dragging.
    const RowDragState drag = *dragState_;
    dropDragState();
    if (drag.isActive && drag.dropIndex != drag.sourceIndex && document_) {
        document_->reorderItem(drag.sourceIndex, drag.dropIndex);
        if (onReorder) {
            onReorder();
        }
    }
    update();
}

void ImageMergeThumbnailListView::keyPressEvent(QKeyEvent* event)
{
    // Without a selection the key goes to the base class, which lets the parent handle it; this
    // check also covers the dereference below.
    if (!document_ || !document_->selectedItemID || !ImageMergeDeleteKey::matches(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    document_->removeItem(*document_->selectedItemID);
    dropDragState();
    updateHeight();
    update();
    if (onDelete) {
        onDelete();
    }
    event->accept();
}

void ImageMergeThumbnailListView::hideEvent(QHideEvent* event)
{
    // Only the timer ends here. The drag state stays, and a later move can start scrolling again.
    stopAutoScroll();
    QWidget::hideEvent(event);
}

int ImageMergeThumbnailListView::dropIndex(double currentY, double grabOffsetY, int itemCount) const
{
    if (itemCount <= 0) {
        return 0;
    }
    const double y = std::clamp(currentY - grabOffsetY, 0.0, std::max(0.0, height() - rowHeight));
    const double centre = y + rowCardHeight / 2;
    // A card resting in slot k gives (58k + 3) / 58, which rounds to k. At height 174, a pointer
    // at 100 with grab offset 20 gives y 80, centre 106 and 39 / 58 = 0.67, so slot 1. The cap to
    // the last item matters for a single row, whose list is two rows high.
    const double slot = std::round((height() - centre - 29) / rowHeight);
    return slot <= 0 ? 0 : std::min(static_cast<int>(slot), itemCount - 1);
}

QScrollArea* ImageMergeThumbnailListView::enclosingScrollArea() const
{
    QWidget* viewport = parentWidget();
    // Finds the scroll area only when the list is its direct content widget; with a wrapper in
    // between this is null and auto-scroll stays off.
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

QRectF ImageMergeThumbnailListView::visibleViewRect() const
{
    const QScrollArea* area = enclosingScrollArea();
    // The viewport's origin mapped into the list gives the scrolled offset. In a list 580 high,
    // scrolled by 100 in a viewport of 200, widget y 100 to 300 becomes view y 280 to 480.
    const QRect visible = area ? QRect(mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size()) : rect();
    return YUpGeometry::widgetToView(QRectF(visible), height());
}

// Falls back to the last recorded drag position when there is no pointer or native window to map
// through.
double ImageMergeThumbnailListView::pointerViewY() const
{
    // The pointer stays put while the list scrolls under it.
    if (pointerGlobal_ && window() && window()->windowHandle()) {
        return viewY(mapFromGlobal(*pointerGlobal_).y());
    }
    return dragState_ ? dragState_->currentY : 0;
}

double ImageMergeThumbnailListView::autoScrollDelta() const
{
    if (!dragState_ || !dragState_->isActive || enclosingScrollArea() == nullptr) {
        return 0;
    }
    const double y = pointerViewY();
    const QRectF visible = visibleViewRect();
    const auto step = [](double depth) {
        // Speed grows towards the edge: 14 points inside gives 12 * 0.5 = 6, 27 inside is raised
        // to the minimum of 2, and a pointer past the edge gets the full 12.
        const double t = (autoScrollEdgeInset - std::max(depth, 0.0)) / autoScrollEdgeInset;
        return std::clamp(maxAutoScrollStep * t, 2.0, maxAutoScrollStep);
    };
    if (maxY(visible) - y < autoScrollEdgeInset) {
        return step(maxY(visible) - y);
    }
    if (y - minY(visible) < autoScrollEdgeInset) {
        return -step(y - minY(visible));
    }
    return 0;
}

void ImageMergeThumbnailListView::updateAutoScrollState()
{
    if (!isDragging() || autoScrollDelta() == 0) {
        stopAutoScroll();
        return;
    }
    // A running timer is left alone, since restarting it on each mouse move would keep putting off
    // the next tick.
    if (autoScrollTimer_ == nullptr) {
        autoScrollTimer_ = new QTimer(this);
        autoScrollTimer_->setInterval(1000 / 60);
        connect(autoScrollTimer_, &QTimer::timeout, this, &ImageMergeThumbnailListView::performAutoScrollTick);
        autoScrollTimer_->start();
    }
}

void ImageMergeThumbnailListView::stopAutoScroll()
{
    if (autoScrollTimer_ != nullptr) {
        autoScrollTimer_->stop();
        // Deferred deletion, because this can run inside the timer's own timeout through
        // performAutoScrollTick. The null pointer is what makes isAutoScrolling() false.
        autoScrollTimer_->deleteLater();
        autoScrollTimer_ = nullptr;
    }
}

void ImageMergeThumbnailListView::performAutoScrollTick()
{
    QScrollArea* area = enclosingScrollArea();
    const double step = autoScrollDelta();
    if (!document_ || !isDragging() || area == nullptr || step == 0) {
        stopAutoScroll();
        return;
    }
    // Positive steps go towards the top of the list, where Qt's scroll value is 0.
    QScrollBar* bar = area->verticalScrollBar();
    const int current = bar->value();
    const int next = std::clamp(static_cast<int>(std::lround(current - step)), bar->minimum(), bar->maximum());
    // Steps are at least 2, so rounding cannot hide one; an unchanged value means the bar is at
    // its limit.
    if (next == current) {
        stopAutoScroll();
        return;
    }
    bar->setValue(next);
    RowDragState& drag = *dragState_;
    // Read after the scroll has moved the list, so a still pointer maps to a new y and the drop
    // slot advances with the rows passing under it.
    drag.currentY = pointerViewY();
    drag.dropIndex = dropIndex(drag.currentY, drag.grabOffsetY, static_cast<int>(document_->items.size()));
    update();
}
