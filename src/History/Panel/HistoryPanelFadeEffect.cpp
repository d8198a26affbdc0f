/*
 * Renders the source widget into a pixmap, multiplies its alpha by a horizontal gradient built
 * from the stops, and draws the result. With no stops set, or with all of them opaque, the source
 * is drawn directly.
 */
#include "History/Panel/HistoryPanelFadeEffect.h"

#include <QLinearGradient>
#include <QPainter>

HistoryPanelFadeEffect::HistoryPanelFadeEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void HistoryPanelFadeEffect::setStops(std::vector<Stop> stops)
{
    stops_ = std::move(stops);
    update();
}

void HistoryPanelFadeEffect::draw(QPainter* painter)
{
    const bool opaque = std::all_of(stops_.begin(), stops_.end(), [](const Stop& s) { return s.alpha >= 1.0; });
    if (opaque) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull()) {
        return;
    }
    {
        QPainter mask(&pixmap);
        // DestinationIn keeps the pixmap's colours and scales their alpha by the gradient's, so
        // only the alpha of each stop matters.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const QRectF bounds = boundingRectFor(sourceBoundingRect());
        // Pixmap sizes are in device pixels: 400 at a ratio of 2 covers 200 logical units.
        const double dpr = pixmap.devicePixelRatio();
        const double width = pixmap.width() / dpr;
        // Moves the start into the pixmap's own coordinates, whose origin lies at offset.
        QLinearGradient gradient(bounds.left() - offset.x(), 0, bounds.left() - offset.x() + bounds.width(), 0);
        for (const Stop& stop : stops_) {
            gradient.setColorAt(stop.position, QColor::fromRgbF(0, 0, 0, static_cast<float>(stop.alpha)));
        }
        mask.fillRect(QRectF(0, 0, width, pixmap.height() / dpr), gradient);
    }
    painter->drawPixmap(offset, pixmap);
}
