/*
 * Paints the control bar's background and turns mouse input on its right end into moves of the
 * whole window. A press in the grip notes where in the window the pointer is, each move hands the
 * panel a new top-left corner, and the release ends the drag. The panel decides where it really
 * goes.
 */
#include "Recording/Session/RecordingHUDContainerView.h"

#include "Recording/Session/RecordingHUDPanel.h"
#include "UI/AdaptiveChrome.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kCornerRadius = 10;
constexpr double kBorderWidth = 0.5;

} // namespace

RecordingHUDContainerView::RecordingHUDContainerView(RecordingHUDPanel* panel)
    : QWidget(panel)
    , panel_(panel)
{
    // Without tracking, moves arrive only while a button is held, and the open hand would not show
    // on hovering.
    setMouseTracking(true);
}

bool RecordingHUDContainerView::isInDragZone(QPointF widgetPoint) const
{
    return widgetPoint.x() >= width() - dragZoneWidth;
}

void RecordingHUDContainerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AdaptiveChrome::Appearance appearance = AdaptiveChrome::appearance(*this);
    QPainterPath path;
    // A stroke lies half on each side of its path; moving the path in by half the width keeps the
    // border from being clipped.
    const double inset = kBorderWidth / 2;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
    painter.fillPath(path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.strokePath(
        path, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), kBorderWidth));
}

void RecordingHUDContainerView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

void RecordingHUDContainerView::mousePressEvent(QMouseEvent* event)
{
    // Outside the grip a press does nothing at all.
    if (event->button() != Qt::LeftButton || !isInDragZone(event->position())) {
        // Accepted so that the press does not travel on to the panel.
        event->accept();
        return;
    }
    isDragging_ = true;
    // Global coordinates, because the widget moves along with the pointer. Pressed at (510, 310)
    // with the panel at (500, 300) the offset is (10, 10); a move to (530, 320) then asks for
    // (520, 310).
    dragOffset_ = event->globalPosition() - (panel_ ? QPointF(panel_->pos()) : QPointF());
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void RecordingHUDContainerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!isDragging_) {
        updateCursor(event->position());
        return;
    }
    if (!panel_) {
        return;
    }
    panel_->dragTo(event->globalPosition() - dragOffset_);
}

void RecordingHUDContainerView::mouseReleaseEvent(QMouseEvent* event)
{
    isDragging_ = false;
    updateCursor(event->position());
}

void RecordingHUDContainerView::updateCursor(QPointF widgetPoint)
{
    setCursor(isInDragZone(widgetPoint) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
