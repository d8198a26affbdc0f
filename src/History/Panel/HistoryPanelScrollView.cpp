/*
 * Keeps one horizontal offset and derives from it both the document's position and the rectangle
 * that decides which items exist. Wheel steps go through the same clamped scroll as callers'
 * requests.
 */
#include "History/Panel/HistoryPanelScrollView.h"

#include "History/Panel/HistoryPanelCollectionView.h"
#include "UI/WheelScroll.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

HistoryPanelScrollView::HistoryPanelScrollView(QWidget* parent)
    : QWidget(parent)
{
}

void HistoryPanelScrollView::setDocumentView(HistoryPanelCollectionView* document)
{
    document_ = document;
    document_->setParent(this);
    syncDocument();
}

QRectF HistoryPanelScrollView::documentVisibleRect() const
{
    return { originX_, 0, static_cast<double>(width()), static_cast<double>(height()) };
}

void HistoryPanelScrollView::scrollToX(double x)
{
    const double contentWidth = document_ ? document_->contentWidth() : 0.0;
    // 1000 points of content in a 400-point view scroll from 0 to 600; content that fits gives 0
    // and stays put.
    const double maximum = std::max(0.0, contentWidth - width());
    const double target = std::clamp(x, 0.0, maximum);
    if (target == originX_) {
        return;
    }
    originX_ = target;
    // Synced before the callback, so a listener already finds the items of the new position.
    syncDocument();
    if (onBoundsChanged) {
        onBoundsChanged();
    }
}

void HistoryPanelScrollView::syncDocument()
{
    if (!document_) {
        return;
    }
    // Widgets sit on whole points, while originX_ keeps its fraction so that small wheel steps add
    // up.
    document_->move(-static_cast<int>(std::lround(originX_)), 0);
    document_->setVisibleRect(documentVisibleRect());
}

void HistoryPanelScrollView::resizeEvent(QResizeEvent*)
{
    syncDocument();
}

void HistoryPanelScrollView::wheelEvent(QWheelEvent* event)
{
    scrollToX(originX_ + WheelScroll::stripDelta(event, 60));
    event->accept();
}
