#include "Editor/Window/MoveSelectionDragHandle.h"

#include "Editor/Window/HoverToolTip.h"
#include "Editor/Window/ToolButton.h"
#include "UI/AdaptiveChrome.h"

#include <QMouseEvent>
#include <QPainter>

MoveSelectionDragHandle::MoveSelectionDragHandle(QWidget* parent)
    : QWidget(parent)
    , icon_(ToolbarItems::iconImage(ToolbarItemID::moveSelection, 18, 2.0))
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

void MoveSelectionDragHandle::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    HoverToolTip::showFor(*this, hoverTip_);
}

void MoveSelectionDragHandle::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    HoverToolTip::hide();
}

void MoveSelectionDragHandle::mousePressEvent(QMouseEvent* event)
{
    HoverToolTip::hide();
    if (event->button() != Qt::LeftButton) {
        return;
    }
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
        onDrag(QSizeF(delta.x(), -delta.y()));
    }
}

void MoveSelectionDragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressStart_) {
        return;
    }
    pressStart_.reset();
    setCursor(Qt::OpenHandCursor);
    update();
    if (onDragEnd) {
        onDragEnd();
    }
}

void MoveSelectionDragHandle::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    HoverToolTip::hide();
}
