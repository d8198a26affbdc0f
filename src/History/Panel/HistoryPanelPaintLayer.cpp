/*
 * Renders a drawing into a pixmap once and copies it on later paints, until it is marked stale or
 * its pixel size changes.
 */
#include "History/Panel/HistoryPanelPaintLayer.h"

#include <QPainter>

void HistoryPanelCachedPicture::draw(QWidget& widget, QPainter& target, const Painter& paint)
{
    const double dpr = widget.devicePixelRatioF();
    // Physical pixels: 180 by 146 points at scale 1.5 need 270 by 219.
    const QSize pixels = (QSizeF(widget.size()) * dpr).toSize();
    if (isStale_ || image_.size() != pixels) {
        image_ = QPixmap(pixels);
        image_.setDevicePixelRatio(dpr);
        // A new QPixmap starts with undefined content, which would show wherever the painter
        // leaves gaps.
        image_.fill(Qt::transparent);
        QPainter painter(&image_);
        paint(painter);
        isStale_ = false;
    }
    target.drawPixmap(0, 0, image_);
}

HistoryPanelPaintLayer::HistoryPanelPaintLayer(HistoryPanelCachedPicture::Painter paint, QWidget* parent)
    : QWidget(parent)
    , paint_(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void HistoryPanelPaintLayer::invalidate()
{
    picture_.invalidate();
    update();
}

void HistoryPanelPaintLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    picture_.draw(*this, painter, paint_);
}
