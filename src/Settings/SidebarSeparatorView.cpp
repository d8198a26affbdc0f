/*
 * Paints a thin horizontal line whose position is rounded to whole device pixels, so that it stays
 * sharp on scaled screens.
 */
#include "Settings/SidebarSeparatorView.h"

#include "Settings/SettingsStyle.h"

#include <QLinearGradient>
#include <QPainter>

SidebarSeparatorView::SidebarSeparatorView(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(height);
}

void SidebarSeparatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double scale = devicePixelRatioF();
    const double lineHeight = 1.0 / scale;
    // At height 15 and scale 2 this gives 7.5, a whole device pixel; at scale 1 it rounds to 8.
    const double y = std::round(height() / 2.0 * scale) / scale;
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, SettingsStyle::white(0));
    gradient.setColorAt(0.5, SettingsStyle::white(0.18));
    gradient.setColorAt(1, SettingsStyle::white(0));
    painter.fillRect(QRectF(0, y, width(), lineHeight), gradient);
}
