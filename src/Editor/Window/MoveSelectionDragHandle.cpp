/*
 * Turns a left-button drag on an icon widget into start, offset and end callbacks. pressStart_ is
 * the whole drag state: the press sets it, moves measure from it, painting shows the selected fill
 * while it is set, and the release clears it. A move or release without a left press before it is
 * ignored.
 */
#include "Editor/Window/MoveSelectionDragHandle.h"

#include "UI/HoverToolTip.h"
#include "Editor/Window/ToolButton.h"
#include "UI/AdaptiveChrome.h"

#include <QMouseEvent>
#include <QPainter>

MoveSelectionDragHandle::MoveSelectionDragHandle(QWidget* parent)
    : QWidget(parent)
    , icon_(ToolbarItems::iconImage(ToolbarItemID::moveSelection, 18, 2.0))
    , hoverTip_(new HoverToolTip(this))
{
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("Move selection"));
}

void MoveSelectionDragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isPressed()) {
        ToolButton::paintSelectedFill(painter, *this);
    }
    ToolButton::paintIcon(painter, *this, icon_, AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this)));
}

void MoveSelectionDragHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Global coordinates keep the offset right even if this widget moves along with the selection
    // during the drag.
    pressStart_ = event->globalPosition();
    setCursor(Qt::ClosedHandCursor);
    update();
    if (onDragStart) {
        onDragStart();
    }
}

void MoveSelectionDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressStart_) {
        return;
    }
    const QPointF delta = event->globalPosition() - *pressStart_;
    if (onDrag) {
        // Qt's y grows downwards, so it is negated: 10 right and 5 up on screen is a delta of (10,
        // -5) and is sent as (10, 5).
        onDrag(QSizeF(delta.x(), -delta.y()));
    }
}

void MoveSelectionDragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressStart_) {
        return;
    }
    // Cleared before onDragEnd runs, so isPressed() is already false inside the callback.
    pressStart_.reset();
    setCursor(Qt::OpenHandCursor);
    update();
    if (onDragEnd) {
        onDragEnd();
    }
}

const QString& MoveSelectionDragHandle::hoverTip() const
{
    return hoverTip_->text();
}

void MoveSelectionDragHandle::setHoverTip(const QString& text)
{
    hoverTip_->setText(text);
}
