/*
 * Lets the user draw, move and resize a selection or click a detected window, and paints the
 * dimming, frame, handles and size label around it. The geometry is y-up: mouse positions are
 * converted on the way in, and rectangles back to widget coordinates for painting. A press picks a
 * drag action, each move computes the rectangle anew from where the drag began, and the release
 * completes or discards it, with the delegate told along the way. The state goes from idle through
 * drawing to selected, while the lock and interaction flags limit what a press may start. The
 * external drag methods apply the same geometry for callers that track the pointer themselves.
 */
#include "Capture/Overlay/SelectionView.h"

#include "Capture/Screen/WindowDetector.h"
#include "UI/AccentGreen.h"
#include "UI/ChromeText.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace YUpGeometry;

namespace {

// A corner handle answers yes to two of these four tests and an edge centre to one, which lets the
// resize code treat each edge separately.
bool movesLeftEdge(SelectionView::HandlePosition h)
{
    using H = SelectionView::HandlePosition;
    return h == H::topLeft || h == H::bottomLeft || h == H::leftCenter;
}
bool movesRightEdge(SelectionView::HandlePosition h)
{
    using H = SelectionView::HandlePosition;
    return h == H::topRight || h == H::bottomRight || h == H::rightCenter;
}
// The top edge is the one with the larger y, as the rectangles are y-up.
bool movesTopEdge(SelectionView::HandlePosition h)
{
    using H = SelectionView::HandlePosition;
    return h == H::topLeft || h == H::topRight || h == H::topCenter;
}
bool movesBottomEdge(SelectionView::HandlePosition h)
{
    using H = SelectionView::HandlePosition;
    return h == H::bottomLeft || h == H::bottomRight || h == H::bottomCenter;
}

// Digits of equal width keep the label steady while a drag changes the numbers, as long as their
// count stays the same.
QFont sizeLabelFont()
{
    return ChromeText::monospacedDigitFont(12, QFont::Medium);
}

} // namespace

SelectionView::SelectionView(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and window hover would
    // not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::CrossCursor);
    firstFrameWatch_ = new FramePresentationWatch(this);
}

SelectionView::~SelectionView() = default;

// --- Geometry ---

std::vector<QPointF> SelectionView::handlePositions(const QRectF& r)
{
    // The order has to match allHandlePositions, because hitTestHandle uses the index found here
    // to look up the handle there.
    return { QPointF(minX(r), maxY(r)), QPointF(maxX(r), maxY(r)), QPointF(minX(r), minY(r)), QPointF(maxX(r), minY(r)),
        QPointF(midX(r), maxY(r)), QPointF(midX(r), minY(r)), QPointF(minX(r), midY(r)), QPointF(maxX(r), midY(r)) };
}

// The first match wins. Corners come before edge centres, so on a selection small enough for the
// hit squares to overlap, the corner is taken.
std::optional<SelectionView::HandlePosition> SelectionView::hitTestHandle(QPointF p, const QRectF& rect, double hitSize)
{
    const std::vector<QPointF> points = handlePositions(rect);
    for (size_t i = 0; i < points.size(); ++i) {
        // With a hit size of 10, a handle at 100 reacts from 95 up to but not including 105.
        const double left = points[i].x() - hitSize / 2;
        const double bottom = points[i].y() - hitSize / 2;
        // Lower and left edges inside, upper and right edges outside.
        if (p.x() >= left && p.x() < left + hitSize && p.y() >= bottom && p.y() < bottom + hitSize) {
            return allHandlePositions[i];
        }
    }
    return std::nullopt;
}

Qt::CursorShape SelectionView::cursorForHandle(HandlePosition handle)
{
    switch (handle) {
    case HandlePosition::topLeft:
    case HandlePosition::bottomRight:
        return Qt::SizeFDiagCursor;
    case HandlePosition::topRight:
    case HandlePosition::bottomLeft:
        return Qt::SizeBDiagCursor;
    case HandlePosition::topCenter:
    case HandlePosition::bottomCenter:
        return Qt::SizeVerCursor;
    case HandlePosition::leftCenter:
    case HandlePosition::rightCenter:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

// Shifts the rectangle back inside the limits without resizing it. With limits from 0 to 1000, a
// width of 300 moved to x 850 ends at 700. A rectangle larger than the limits is aligned with
// their lower edge, since the outer max decides.
QRectF SelectionView::moveClamped(const QRectF& m, const QRectF& l)
{
    const double x = std::max(minX(l), std::min(minX(m), maxX(l) - m.width()));
    const double y = std::max(minY(l), std::min(minY(m), maxY(l) - m.height()));
    return QRectF(x, y, m.width(), m.height());
}

// Confines the pointer to the limits, then moves only the edges that belong to the handle. The
// opposite edge stays fixed and the minimum size is kept against it, so a selection cannot turn
// inside out: if the left edge of a span from 100 to 300 is dragged to 500, it stops at 300 less
// the minimum. The minimum is applied last and therefore wins over the limits.
QRectF SelectionView::freeResized(const QRectF& o, HandlePosition h, QPointF p, const QRectF& l)
{
    const double cx = std::max(minX(l), std::min(p.x(), maxX(l)));
    const double cy = std::max(minY(l), std::min(p.y(), maxY(l)));
    double x0 = minX(o), x1 = maxX(o), y0 = minY(o), y1 = maxY(o);
    if (movesLeftEdge(h)) {
        x0 = std::min(cx, maxX(o) - minimumSelectionSize);
    }
    if (movesRightEdge(h)) {
        x1 = std::max(cx, minX(o) + minimumSelectionSize);
    }
    if (movesTopEdge(h)) {
        y1 = std::max(cy, minY(o) + minimumSelectionSize);
    }
    if (movesBottomEdge(h)) {
        y0 = std::min(cy, maxY(o) - minimumSelectionSize);
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Here r is width divided by height. The larger of the two possible widths is used, so the
// rectangle reaches the pointer on both axes: with r 2, a drag of 200 across and 150 up asks for
// 300 x 150. The origin stays a corner whichever way the drag goes.
QRectF SelectionView::aspectLockedDrawing(QPointF o, QPointF p, double r, const QRectF& b)
{
    const double dx = p.x() - o.x();
    const double dy = p.y() - o.y();
    const double w0 = std::max(std::abs(dx), std::abs(dy) * r);
    const double roomX = dx >= 0 ? maxX(b) - o.x() : o.x() - minX(b);
    const double roomY = dy >= 0 ? maxY(b) - o.y() : o.y() - minY(b);
    // Both limits are expressed as a width, so hitting either one shrinks the two sides together.
    // With only 100 points of height left and r 2, the width stops at 200.
    const double w = std::min({ w0, std::max(0.0, roomX), std::max(0.0, roomY) * r });
    const double h = w / r;
    return QRectF(dx < 0 ? o.x() - w : o.x(), dy < 0 ? o.y() - h : o.y(), w, h);
}

// Keeps zero, negative, infinite and NaN ratios away from the divisions by r; with these, or with
// no ratio, the selection is free.
bool SelectionView::ratioLocks(std::optional<double> ratio)
{
    return ratio && std::isfinite(*ratio) && *ratio > 0;
}

// Turns the freely resized f into a rectangle of ratio r. It first picks a width from the side or
// sides the handle controls, then limits it to the room in b, and last anchors the result to the
// edge, corner or centre line of o that has to stay put.
QRectF SelectionView::aspectLockedRect(
    const QRectF& f, const QRectF& o, HandlePosition handle, double r, double m, const QRectF& b)
{
    using H = HandlePosition;
    double w0 = 0;
    switch (handle) {
    case H::topLeft:
    case H::topRight:
    case H::bottomLeft:
    case H::bottomRight:
        // A corner takes the size that covers f on both axes: 300 x 100 with r 1.5 becomes 300 x
        // 200.
        w0 = std::max(m, std::max(f.width(), f.height() * r));
        // The width may meet the minimum while the height does not. With m 10 and r 4, a width of
        // 20 would be 5 high, so it is raised to 40.
        if (w0 / r < m) {
            w0 = r * m;
        }
        break;
    case H::topCenter:
    case H::bottomCenter:
        // The top and bottom handles change only the height, so the width follows from it.
        w0 = std::max(m, r * std::max(f.height(), m));
        break;
    case H::leftCenter:
    case H::rightCenter:
        w0 = std::max(f.width(), m);
        if (w0 / r < m) {
            w0 = r * m;
        }
        break;
    }
    double roomX = 0;
    if (movesLeftEdge(handle)) {
        roomX = maxX(o) - minX(b);
    } else if (movesRightEdge(handle)) {
        roomX = maxX(b) - minX(o);
    } else {
        // On an axis the handle does not move, the rectangle grows both ways from its centre, so
        // the nearer border counts twice: a centre at 200 between 0 and 1000 leaves 400.
        roomX = 2 * std::max(0.0, std::min(maxX(b) - midX(o), midX(o) - minX(b)));
    }
    double roomY = 0;
    if (movesTopEdge(handle)) {
        roomY = maxY(b) - minY(o);
    } else if (movesBottomEdge(handle)) {
        roomY = maxY(o) - minY(b);
    } else {
        roomY = 2 * std::max(0.0, std::min(maxY(b) - midY(o), midY(o) - minY(b)));
    }
    // The room is applied after the minimum, so close to a border the result can be smaller than
    // m.
    const double w = std::min({ w0, std::max(0.0, roomX), std::max(0.0, roomY) * r });
    const double h = w / r;
    double x = minX(o);
    double y = minY(o);
    // Places the result so that what lies opposite the handle does not move. A top handle keeps
    // minY and a bottom handle keeps maxY; side handles stay centred vertically, and top and
    // bottom centres horizontally.
    switch (handle) {
    case H::topLeft:
        x = maxX(o) - w, y = minY(o);
        break;
    case H::topRight:
        x = minX(o), y = minY(o);
        break;
    case H::bottomLeft:
        x = maxX(o) - w, y = maxY(o) - h;
        break;
    case H::bottomRight:
        x = minX(o), y = maxY(o) - h;
        break;
    case H::topCenter:
        x = midX(o) - w / 2, y = minY(o);
        break;
    case H::bottomCenter:
        x = midX(o) - w / 2, y = maxY(o) - h;
        break;
    case H::leftCenter:
        x = maxX(o) - w, y = midY(o) - h / 2;
        break;
    case H::rightCenter:
        x = minX(o), y = midY(o) - h / 2;
        break;
    }
    return QRectF(x, y, w, h);
}

QString SelectionView::sizeLabelText(const QRectF& rect, const std::optional<QString>& text)
{
    if (text) {
        return *text;
    }
    // Fractions are cut, not rounded: a width of 199.9 reads 199.
    return QStringLiteral("%1 x %2").arg(qint64(std::trunc(rect.width()))).arg(qint64(std::trunc(rect.height())));
}

// The chip sits 4 points above the selection's top edge and leaves 8 points of width and 4 of
// height for padding.
QRectF SelectionView::sizeLabelChipRect(const QRectF& rect, const std::optional<QString>& text)
{
    const QSizeF t = ChromeText::measure(sizeLabelText(rect, text), sizeLabelFont());
    return QRectF(minX(rect), maxY(rect) + 4, t.width() + 8, t.height() + 4);
}

void SelectionView::drawSizeLabel(
    QPainter& painter, const QRectF& rect, const std::optional<QString>& text, double viewHeight)
{
    const QString label = sizeLabelText(rect, text);
    const QFont font = sizeLabelFont();
    const QSizeF t = ChromeText::measure(label, font);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(viewToWidget(sizeLabelChipRect(rect, text), viewHeight), 3, 3);
    painter.fillPath(chip, QColor(0, 0, 0, 153));
    painter.setPen(Qt::white);
    painter.setFont(font);
    // Half of the chip's padding on each side: 4 across, and 2 above the chip's own offset of 4.
    // It has to change together with sizeLabelChipRect.
    const QRectF textBox = viewToWidget(QRectF(minX(rect) + 4, maxY(rect) + 6, t.width(), t.height()), viewHeight);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    painter.restore();
}

// --- Properties ---

void SelectionView::setSelectionLocked(bool value)
{
    // Painting does not depend on the lock, so only the cursor is refreshed; the interaction
    // setter below also repaints, because handles and label depend on it.
    if (selectionLocked_ != value) {
        selectionLocked_ = value;
        refreshCursorRects();
    }
}

void SelectionView::setSelectionInteractionEnabled(bool value)
{
    if (selectionInteractionEnabled_ != value) {
        selectionInteractionEnabled_ = value;
        refreshCursorRects();
        update();
    }
}

void SelectionView::setSelectionSizeLabelOverride(std::optional<QString> value)
{
    selectionSizeLabelOverride_ = std::move(value);
    update();
}

void SelectionView::setBackgroundSnapshot(const PointImage& snapshot)
{
    backgroundSnapshot_ = snapshot;
    update();
}

void SelectionView::setBackgroundSnapshot(const QImage& image, QSizeF pointSize)
{
    setBackgroundSnapshot(PointImage(image, pointSize));
}

// A later paint can still start the watch, so the callbacks are cleared too; without them nothing
// is reported.
void SelectionView::cancelFirstFramePresentationTracking()
{
    firstFrameWatch_->cancel();
    onFirstDrawCompleted = nullptr;
    onFirstFramePresented = nullptr;
}

// --- Operations ---

QPointF SelectionView::viewPoint(QPointF widgetPoint) const
{
    return widgetToView(widgetPoint, height());
}

QPointF SelectionView::widgetPoint(QPointF viewPoint) const
{
    return viewToWidget(viewPoint, height());
}

QPointF SelectionView::screenPoint(QPointF widgetPoint) const
{
    return globalToScreen(QPointF(mapToGlobal(widgetPoint)));
}

// Moves and resizes stay within the adjustment bounds if there are any, otherwise within the view.
// Drawing a new region uses the view bounds directly.
QRectF SelectionView::limits() const
{
    return selectionAdjustmentBounds_.value_or(viewBounds());
}

void SelectionView::refreshHoverAtCurrentMouseLocation()
{
    if (state_ == State::idle && !selectionLocked_) {
        updateWindowHover(pointerLocation());
    }
}

// Takes the rectangle as given, without clamping, and does not tell the delegate. The state is set
// before the cursor refresh because the cursor depends on it.
void SelectionView::updateSelectionRect(const QRectF& rect)
{
    selectionRect_ = rect;
    state_ = State::selected;
    update();
    refreshCursorRects();
}

// The delta counts from originalRect, not from the last position. What the clamp cuts off is thus
// not lost: when the pointer comes back from beyond the border, the selection lines up with it
// again.
void SelectionView::moveByExternalDrag(QSizeF delta, const QRectF& originalRect)
{
    selectionRect_ = moveClamped(originalRect.translated(delta.width(), delta.height()), limits());
    state_ = State::selected;
    if (delegate_) {
        delegate_->selectionDidChange(*selectionRect_, this);
    }
    update();
}

// Ends a move or a resize alike, and reports a plain region, not a window.
void SelectionView::finalizeExternalDrag()
{
    if (selectionRect_ && delegate_) {
        delegate_->selectionDidComplete(*selectionRect_, this, false, std::nullopt);
    }
}

void SelectionView::resizeByExternalDrag(HandlePosition handle, const QRectF& originalRect, QPointF currentPoint)
{
    QRectF result = freeResized(originalRect, handle, currentPoint, limits());
    if (ratioLocks(aspectRatio_)) {
        result = aspectLockedRect(result, originalRect, handle, *aspectRatio_, minimumSelectionSize, limits());
    }
    selectionRect_ = result;
    state_ = State::selected;
    if (delegate_) {
        delegate_->selectionDidChange(result, this);
    }
    update();
}

void SelectionView::finalizeExternalResize()
{
    finalizeExternalDrag();
}

void SelectionView::refreshCursorRects()
{
    // Qt has no cursor rectangles: choose the cursor for where the pointer is now.
    const QPointF local = mapFromGlobal(QCursor::pos());
    if (rect().contains(local.toPoint())) {
        updateCursor(viewPoint(local));
    } else if (state_ == State::idle) {
        setCursor(selectionLocked_ ? Qt::ArrowCursor : Qt::CrossCursor);
    }
}

// Returns whether the point was on a handle and the cursor was set. The point is in the
// coordinates of from, or in this widget's own when from is null.
bool SelectionView::setResizeCursorIfNeeded(QPointF point, QWidget* from)
{
    if (state_ != State::selected || !selectionInteractionEnabled_ || !selectionRect_) {
        return false;
    }
    const QPointF local = from ? QPointF(mapFrom(from, point)) : point;
    if (const auto handle = hitTestHandle(viewPoint(local), *selectionRect_, handleHitSize)) {
        setCursor(cursorForHandle(*handle));
        return true;
    }
    return false;
}

void SelectionView::updateCursor(QPointF p)
{
    if (!selectionInteractionEnabled_) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    switch (state_) {
    case State::selected:
        if (selectionRect_) {
            if (const auto handle = hitTestHandle(p, *selectionRect_, handleHitSize)) {
                setCursor(cursorForHandle(*handle));
                return;
            }
        }
        setCursor(Qt::ArrowCursor);
        return;
    case State::drawing:
        setCursor(Qt::CrossCursor);
        return;
    case State::idle:
        setCursor(selectionLocked_ ? Qt::ArrowCursor : Qt::CrossCursor);
        return;
    }
}

void SelectionView::updateWindowHover(QPointF sp)
{
    const QScreen* viewScreen = window() ? window()->screen() : nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!windowDetector_ || !viewScreen || screens.isEmpty()) {
        clearHover();
        return;
    }
    const double primaryHeight = screens.first()->geometry().height();
    // The detector counts y downwards from the top of the first screen, the view code upwards.
    // With a height of 900, a pointer at y 200 is looked up at 700.
    const auto detected = windowDetector_->windowAt(QPointF(sp.x(), primaryHeight - sp.y()));
    if (!detected) {
        clearHover();
        return;
    }
    const QRectF screenFrameRect = screenFrame(viewScreen);
    const QRectF& f = detected->frame;
    // Turns the window's frame back to y-up and makes it relative to this screen. A window at y
    // 100 and 300 high on a 900 high screen has its lower edge at 500.
    const QRectF full(f.x() - minX(screenFrameRect), (primaryHeight - f.y() - f.height()) - minY(screenFrameRect),
        f.width(), f.height());
    const QRectF visible = full.intersected(viewBounds());
    // A window that shows a point or less on this screen is not worth highlighting.
    if (visible.isEmpty() || visible.width() <= 1 || visible.height() <= 1) {
        clearHover();
        return;
    }
    // The pointer moving within one window causes no repaint and no further delegate call.
    if (hoverWindowRect_ == visible && hoverWindowFullRect_ == full && hoverWindowID_ == detected->windowID) {
        return;
    }
    // Two rectangles are kept: the visible part for painting, and the full frame for the selection
    // when the window is clicked.
    hoverWindowRect_ = visible;
    hoverWindowFullRect_ = full;
    hoverWindowID_ = detected->windowID;
    if (delegate_) {
        delegate_->selectionDidHoverWindow(detected);
    }
    update();
}

void SelectionView::clearHover()
{
    // Leaves early when nothing was hovered, so the delegate hears of the end of a hover once and
    // not at every move.
    if (!hoverWindowRect_) {
        return;
    }
    hoverWindowRect_.reset();
    hoverWindowFullRect_.reset();
    hoverWindowID_.reset();
    if (delegate_) {
        delegate_->selectionDidHoverWindow(std::nullopt);
    }
    update();
}

// --- Mouse ---

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        press(viewPoint(event->position()), 1);
    }
}

// Qt sends the second press of a double click here instead of to mousePressEvent.
void SelectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        press(viewPoint(event->position()), 2);
    }
}

// Decides what a press starts, in this order: double clicks on a locked selection, a hovered
// window, a handle, the inside of the selection, and last a new region.
void SelectionView::press(QPointF p, int clickCount)
{
    updateCursor(p);
    const bool regionHit = selectionRect_ && selectionRect_->contains(p);
    // Comes before the interaction check, so that a double click on the mask works even when
    // interaction is off. Inside the selection it needs interaction, and otherwise falls through
    // to that check.
    if (clickCount >= 2 && state_ == State::selected && selectionLocked_ && selectionRect_) {
        dragAction_ = {};
        if (regionHit && selectionInteractionEnabled_) {
            if (delegate_) {
                delegate_->selectionDidDoubleClickInsideSelection(this);
            }
            return;
        }
        if (!regionHit) {
            if (delegate_) {
                delegate_->selectionMaskDidDoubleClick(this);
            }
            return;
        }
    }
    if (!selectionInteractionEnabled_) {
        dragAction_ = {};
        return;
    }
    if (state_ == State::idle && hoverWindowRect_) {
        // Whether this is a click or a drag is not known yet, so the window is held as pending
        // while a new region begins at the same point.
        pendingWindowRect_ = hoverWindowFullRect_ ? hoverWindowFullRect_ : hoverWindowRect_;
        pendingWindowID_ = hoverWindowID_;
        // Reset here rather than through clearHover, which would report an empty hover and make
        // the controller cancel the prefetch that a click is about to use.
        hoverWindowRect_.reset();
        hoverWindowFullRect_.reset();
        hoverWindowID_.reset();
        selectionOrigin_ = dragStart_ = p;
    } else if (state_ == State::selected && selectionRect_) {
        // Handles are tested first, because their hit squares reach into the selection and would
        // otherwise start a move.
        if (const auto handle = hitTestHandle(p, *selectionRect_, handleHitSize)) {
            dragAction_ = { DragKind::resize, *handle };
            dragStart_ = p;
            dragOriginalRect_ = *selectionRect_;
            setCursor(cursorForHandle(*handle));
            if (delegate_) {
                delegate_->selectionDidStart(SelectionStartReason::adjustment);
            }
            return;
        }
        if (regionHit) {
            // With an annotation tool active, a press inside must not drag the selection along.
            if (annotationToolActive_) {
                return;
            }
            dragAction_ = { DragKind::move, HandlePosition::topLeft };
            dragStart_ = p;
            dragOriginalRect_ = *selectionRect_;
            setCursor(Qt::ArrowCursor);
            if (delegate_) {
                delegate_->selectionDidStart(SelectionStartReason::adjustment);
            }
            return;
        }
        // A locked selection is not replaced by drawing a new one outside it.
        if (selectionLocked_) {
            dragAction_ = {};
            return;
        }
        selectionOrigin_ = p;
    } else {
        selectionOrigin_ = p;
    }
    selectionRect_ = QRectF(p, QSizeF(0, 0));
    state_ = State::drawing;
    dragAction_ = { DragKind::drawNew, HandlePosition::topLeft };
    if (delegate_) {
        delegate_->selectionDidStart(SelectionStartReason::newSelection);
    }
    update();
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = viewPoint(event->position());
    if (event->buttons() & Qt::LeftButton) {
        dragged(p);
        return;
    }
    if (!selectionInteractionEnabled_) {
        return;
    }
    if (state_ == State::idle && !selectionLocked_) {
        if (mayActivateAppForCursor_ && QGuiApplication::applicationState() != Qt::ApplicationActive && window()) {
            window()->activateWindow();
        }
        setCursor(Qt::CrossCursor);
        if (!window()) {
            clearHover();
        } else {
            // The detector looks across all displays, so it gets a screen point and not a view
            // point.
            updateWindowHover(screenPoint(event->position()));
        }
        return;
    }
    updateCursor(p);
}

void SelectionView::dragged(QPointF p)
{
    if (!selectionInteractionEnabled_ || dragAction_.kind == DragKind::none) {
        return;
    }
    switch (dragAction_.kind) {
    case DragKind::none:
        return;
    case DragKind::move: {
        setCursor(Qt::ArrowCursor);
        if (!selectionRect_) {
            return;
        }
        // Measured from the press, and applied to the rectangle as it was then, so clamping does
        // not add up over the moves.
        const QPointF delta = p - dragStart_;
        selectionRect_ = moveClamped(dragOriginalRect_.translated(delta), limits());
        if (delegate_) {
            delegate_->selectionDidChange(*selectionRect_, this);
        }
        update();
        return;
    }
    case DragKind::drawNew: {
        setCursor(Qt::CrossCursor);
        if (pendingWindowRect_) {
            // Small movements still count as a click on the window. Once either axis reaches the
            // threshold, the window is dropped and the drag becomes an ordinary region from the
            // press point.
            if (std::abs(p.x() - dragStart_.x()) < windowClickThreshold
                && std::abs(p.y() - dragStart_.y()) < windowClickThreshold) {
                return;
            }
            pendingWindowRect_.reset();
            pendingWindowID_.reset();
        }
        const QRectF bounds = viewBounds();
        if (ratioLocks(aspectRatio_)) {
            selectionRect_ = aspectLockedDrawing(selectionOrigin_, p, *aspectRatio_, bounds);
        } else {
            // A drag onto the next display stops at this one's edge: the
            // region is cut from this display's picture alone.
            const QPointF end(
                std::clamp(p.x(), bounds.left(), bounds.right()), std::clamp(p.y(), bounds.top(), bounds.bottom()));
            selectionRect_ = QRectF(std::min(selectionOrigin_.x(), end.x()), std::min(selectionOrigin_.y(), end.y()),
                std::abs(end.x() - selectionOrigin_.x()), std::abs(end.y() - selectionOrigin_.y()));
        }
        // Unlike a move or resize, drawing reports nothing until the button is released.
        update();
        return;
    }
    case DragKind::resize: {
        // The pointer can leave the handle when the selection stops at a limit, so the cursor is
        // set from the handle being dragged.
        setCursor(cursorForHandle(dragAction_.handle));
        QRectF result = freeResized(dragOriginalRect_, dragAction_.handle, p, limits());
        if (ratioLocks(aspectRatio_)) {
            result = aspectLockedRect(
                result, dragOriginalRect_, dragAction_.handle, *aspectRatio_, minimumSelectionSize, limits());
        }
        selectionRect_ = result;
        if (delegate_) {
            delegate_->selectionDidChange(result, this);
        }
        update();
        return;
    }
    }
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF p = viewPoint(event->position());
    // If interaction was turned off during the drag, the drag ends without a completion report.
    if (!selectionInteractionEnabled_) {
        dragAction_ = {};
        setCursor(Qt::ArrowCursor);
        return;
    }
    const DragKind kind = dragAction_.kind;
    switch (kind) {
    case DragKind::none:
        break;
    case DragKind::drawNew:
        // A window still pending means the pointer hardly moved: the click selects its full frame,
        // which may reach beyond this view, and reports its ID.
        if (pendingWindowRect_) {
            const QRectF frame = *pendingWindowRect_;
            const std::optional<quint32> id = pendingWindowID_;
            selectionRect_ = frame;
            pendingWindowRect_.reset();
            pendingWindowID_.reset();
            state_ = State::selected;
            if (delegate_) {
                delegate_->selectionDidComplete(frame, this, true, id);
            }
        } else if (selectionRect_ && selectionRect_->width() >= minimumSelectionSize
            && selectionRect_->height() >= minimumSelectionSize) {
            state_ = State::selected;
            if (delegate_) {
                delegate_->selectionDidComplete(*selectionRect_, this, false, std::nullopt);
            }
        } else {
            // A region too small on either side is discarded, and the view returns to idle, where
            // window hover works again.
            selectionRect_.reset();
            state_ = State::idle;
        }
        break;
    case DragKind::move:
    case DragKind::resize:
        // Also sent when a handle or the inside was pressed and released without moving.
        if (selectionRect_ && delegate_) {
            delegate_->selectionDidComplete(*selectionRect_, this, false, std::nullopt);
        }
        break;
    }
    if (kind != DragKind::none) {
        update();
    }
    dragAction_ = {};
    updateCursor(p);
}

void SelectionView::enterEvent(QEnterEvent* event)
{
    if (selectionInteractionEnabled_) {
        updateCursor(viewPoint(event->position()));
    }
}

// --- Drawing ---

void SelectionView::drawHandles(QPainter& painter, const QRectF& rect)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentGreen());
    for (const QPointF& point : handlePositions(rect)) {
        const QPointF c = widgetPoint(point);
        // drawEllipse takes radii, so handleSize is the diameter.
        painter.drawEllipse(c, handleSize / 2, handleSize / 2);
    }
}

void SelectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!painter.isActive()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const QRectF bounds(rect());
    // During scroll capture the still picture is left out, and only the dimming and the frame are
    // drawn.
    if (!backgroundSnapshot_.isNull() && !scrollCaptureActive_) {
        painter.drawImage(bounds, backgroundSnapshot_.pixels);
    }
    const QColor dim(0, 0, 0, int(std::lround(dimmingOverlayAlpha * 255)));
    if (state_ == State::idle && hoverWindowRect_) {
        const QRectF hover = viewToWidget(*hoverWindowRect_, h);
        QPainterPath path;
        // With the odd-even rule the inner rectangle becomes a hole, so the dimming leaves the
        // highlighted area clear.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(bounds);
        path.addRect(hover);
        painter.fillPath(path, dim);
        painter.setPen(QPen(accentGreen(), 3));
        painter.setBrush(Qt::NoBrush);
        // The pen is 3 wide and centred on its path; moved out by 1.5, its inner side touches the
        // window's edge without covering it.
        painter.drawRect(hover.adjusted(-1.5, -1.5, 1.5, 1.5));
        drawSizeLabel(painter, *hoverWindowRect_, std::nullopt, h);
    } else if ((state_ == State::drawing || state_ == State::selected) && selectionRect_
        && (selectionRect_->width() > 0 || selectionRect_->height() > 0)) {
        const QRectF region = viewToWidget(*selectionRect_, h);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(bounds);
        const double dimOutset = scrollCaptureActive_ ? 0.5 : 0;
        path.addRect(region.adjusted(-dimOutset, -dimOutset, dimOutset, dimOutset));
        painter.fillPath(path, dim);
        painter.setBrush(Qt::NoBrush);
        if (scrollCaptureActive_) {
            painter.setPen(QPen(QColor(255, 59, 48), 3));
            // Moved out by 2.5, the 3 point line covers 1 to 4 points outside the region, so
            // neither the frame nor the dimming, which starts half a point out, touches the area
            // itself.
            painter.drawRect(region.adjusted(-2.5, -2.5, 2.5, 2.5));
        } else {
            QPen pen(accentGreen(), borderWidth, Qt::CustomDashLine, Qt::FlatCap);
            // Qt counts dashes in pen widths: 6 and 4 points.
            pen.setDashPattern({ 6 / borderWidth, 4 / borderWidth });
            painter.setPen(pen);
            painter.drawRect(region.adjusted(-1, -1, 1, 1));
        }
        if (state_ == State::selected) {
            // An adjustable selection shows its own current size; the override text appears only
            // while interaction is off.
            if (selectionInteractionEnabled_) {
                drawHandles(painter, *selectionRect_);
                drawSizeLabel(painter, *selectionRect_, std::nullopt, h);
            } else if (selectionSizeLabelOverride_) {
                drawSizeLabel(painter, *selectionRect_, selectionSizeLabelOverride_, h);
            }
        }
    }
    // Ended before the callback below runs, so no painter is active on this widget by then.
    painter.end();
    if (!didReportFirstDraw_) {
        didReportFirstDraw_ = true;
        // The exchange empties the member before the call, so the callback runs once at most and
        // may safely set another.
        if (auto callback = std::exchange(onFirstDrawCompleted, nullptr)) {
            callback();
        }
    }
    startFirstFrameWatch(FramePresentationWatch::From::paint);
}

void SelectionView::firstFrameShownByServer()
{
    startFirstFrameWatch(FramePresentationWatch::From::now);
}

// Both a paint and the server's notice can start the watch. The first to arrive does, and the flag
// turns away the other as well as later paints.
void SelectionView::startFirstFrameWatch(FramePresentationWatch::From from)
{
    if (std::exchange(didScheduleFirstFramePresentation_, true)) {
        return;
    }
    firstFrameWatch_->start(this, from, [this] {
        if (auto callback = std::exchange(onFirstFramePresented, nullptr)) {
            callback();
        }
    });
}
