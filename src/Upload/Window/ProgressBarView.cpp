/*
 * Draws a pill-shaped track over the whole widget and a green pill on its left part, whose width
 * follows the stored fraction; setting a new fraction schedules a repaint.
 */
#include "Upload/Window/ProgressBarView.h"

#include "UI/AdaptiveChrome.h"

#include <QPainter>

#include <algorithm>

ProgressBarView::ProgressBarView(QWidget* parent)
    : QWidget(parent)
{
}

void ProgressBarView::setProgress(double progress)
{
    progress_ = std::clamp(progress, 0.0, 1.0);
    update();
}

void ProgressBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bounds = rect();
    const double radius = bounds.height() / 2;
    painter.setBrush(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, palette()));
    painter.drawRoundedRect(bounds, radius, radius);
    const double filled = bounds.width() * progress_;
    // At zero only the track is drawn; a 200 wide bar at 0.25 gets 50 of green.
    if (filled > 0) {
        painter.setBrush(QColor::fromRgbF(0.36f, 0.78f, 0.5f, 1.0f));
        painter.drawRoundedRect(QRectF(0, 0, filled, bounds.height()), radius, radius);
    }
}
