/*
 * Paints a rounded panel from a Look given at construction: a gradient from the top left to the
 * bottom right corner, then a thin border along the same path.
 */
#include "Settings/GradientPanel.h"

#include "Settings/SettingsStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientPanel::Look GradientPanel::sidebar()
{
    return { 22, 0.10, QColor::fromRgbF(0.11f, 0.17f, 0.25f), QColor::fromRgbF(0.08f, 0.12f, 0.18f) };
}

GradientPanel::Look GradientPanel::detail()
{
    return { 24, 0.06, QColor::fromRgbF(0.13f, 0.14f, 0.17f), QColor::fromRgbF(0.10f, 0.11f, 0.13f) };
}

GradientPanel::GradientPanel(Look look, QWidget* parent)
    : QWidget(parent)
    , look_(look)
{
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-wide border inside the widget: at a width of 100 the path
    // runs from 0.5 to 99.5, so the stroke covers 0 to 100.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(bounds, look_.cornerRadius, look_.cornerRadius);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, look_.topLeft);
    gradient.setColorAt(1, look_.bottomRight);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(SettingsStyle::white(look_.borderAlpha), 1));
    painter.drawPath(path);
}
