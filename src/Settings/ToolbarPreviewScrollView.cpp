#include "Settings/ToolbarPreviewScrollView.h"

#include "Settings/ToolbarPreviewStripView.h"
#include "UI/WheelScroll.h"

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ToolbarPreviewScrollView::ToolbarPreviewScrollView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation)
    , strip_(new ToolbarPreviewStripView(orientation, this))
{
}

int ToolbarPreviewScrollView::maximumOffset() const
{
    const int extent = orientation_ == Qt::Horizontal ? strip_->width() - width() : strip_->height() - height();
    return std::max(0, extent);
}

void ToolbarPreviewScrollView::scrollTo(int offset)
{
    offset_ = std::clamp(offset, 0, maximumOffset());
    strip_->move(orientation_ == Qt::Horizontal ? QPoint(-offset_, 0) : QPoint(0, -offset_));
    // The strip rounds the corners of the part that shows.
    strip_->update();
}

void ToolbarPreviewScrollView::clampScrollOffset()
{
    scrollTo(offset_);
}

void ToolbarPreviewScrollView::wheelEvent(QWheelEvent* event)
{
    // A notch moves as many items as the desktop scrolls lines.
    const double notch
        = QApplication::wheelScrollLines() * (ToolbarPreviewStripView::miniButton + ToolbarPreviewStripView::miniGap);
    const int before = offset_;
    scrollTo(offset_ + int(std::lround(WheelScroll::stripDelta(event, notch))));
    // At either end the page around the preview scrolls instead.
    event->setAccepted(offset_ != before);
}
