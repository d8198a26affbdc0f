/*
 * Paints a mock window whose shadow follows the chosen size. geometry() works out all positions
 * from the widget size, the shadow size and the enabled flag without painting, and paintEvent
 * draws its result from back to front: backdrop, shadow, body, title strip with dots, outline.
 * setShadowSize only stores the value and asks for a repaint.
 */
#include "Settings/ShadowPreviewView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWindowHeight = 64;
constexpr double kCornerRadius = 9;

} // namespace

// With bounds of 400 by 120 and size 22, the width is capped at 210, x is 95 and the lift 2.2. yUp
// rounds 30.2 to 30, so the top is 120 - 30 - 64 = 26, two above the centred 28. The lift stops
// growing at size 60, while blur and offset do not.
ShadowPreviewView::Geometry ShadowPreviewView::geometry(QSizeF bounds, double shadowSize, bool effectEnabled)
{
    Geometry result;
    const double width = std::min(bounds.width() * 0.56, 210.0);
    result.lift = effectEnabled ? std::min(shadowSize, 60.0) * 0.1 : 0;
    const double x = std::round((bounds.width() - width) / 2);
    // Raised means up: smaller y in widget coordinates.
    const double yUp = std::round((bounds.height() - kWindowHeight) / 2 + result.lift);
    result.window = QRectF(x, bounds.height() - yUp - kWindowHeight, width, kWindowHeight);
    result.drawsShadow = effectEnabled && shadowSize > 0;
    if (result.drawsShadow) {
        result.blurRadius = shadowSize * 0.62;
        result.offset = shadowSize * 0.3;
    }
    return result;
}

ShadowPreviewView::ShadowPreviewView(QWidget* parent)
    : PreviewView(120, parent)
{
}

void ShadowPreviewView::setShadowSize(double size)
{
    shadowSize_ = size;
    update();
}

void ShadowPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0, QColor::fromRgbF(0.74f, 0.78f, 0.85f));
    backdrop.setColorAt(1, QColor::fromRgbF(0.6f, 0.64f, 0.72f));
    painter.fillRect(rect(), backdrop);

    const Geometry g = geometry(size(), shadowSize_, isEffectEnabled());
    painter.setPen(Qt::NoPen);
    if (g.drawsShadow) {
        const QRectF shadow = g.window.translated(0, g.offset);
        // Stacked translucent outlines, one per point of blur, stand in for
        // the Gaussian shadow.
        const int layers = std::clamp(int(g.blurRadius), 6, 40);
        // Goes from the widest outline inwards, so the overlaps add up and darken towards the
        // window. Dividing the opacity by the count keeps the total similar: a blur of 13.64 gives
        // 13 layers of about 0.07 each.
        for (int i = layers; i >= 1; --i) {
            const double spread = g.blurRadius * i / layers;
            painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.42 * 2.2 / layers)));
            painter.drawRoundedRect(shadow.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                kCornerRadius + spread / 2, kCornerRadius + spread / 2);
        }
    }
    QPainterPath body;
    body.addRoundedRect(g.window, kCornerRadius, kCornerRadius);
    painter.fillPath(body, Qt::white);
    painter.save();
    // Intersecting keeps the rounded backdrop clip in force while the strip is cut to the body's
    // corners; restore() brings the former clip back for the outline.
    painter.setClipPath(body, Qt::IntersectClip);
    painter.fillRect(
        QRectF(g.window.left(), g.window.top(), g.window.width(), 16), QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    const QColor lights[] = { QColor::fromRgbF(1, 0.37f, 0.35f), QColor::fromRgbF(1, 0.74f, 0.18f),
        QColor::fromRgbF(0.31f, 0.79f, 0.31f) };
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(lights[i]);
        painter.drawEllipse(QRectF(g.window.left() + 9 + 12 * i, g.window.top() + 4.5, 7, 7));
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08f), 1));
    painter.drawPath(body);
}
