/*
 * Draws one preset as a circle and reports left presses through onTap. The constructor copies the
 * preset and sets up its name as tip and accessible name; the two setters store state and schedule
 * a repaint. Painting fills the clipped circle according to the preset's kind, then adds the
 * border and, when selected, the accent ring.
 */
#include "Editor/Window/BeautifySwatchView.h"

#include "Editor/Beautify/BeautifyRenderer.h"
#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/HoverToolTip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

BeautifySwatchView::BeautifySwatchView(const BeautifyPreset& preset, int itemIndex, const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , preset_(preset)
    , itemIndex_(itemIndex)
    , hoverTip_(new HoverToolTip(this))
{
    setGeometry(frame);
    setCursor(Qt::PointingHandCursor);
    hoverTip_->setText(preset.displayName);
    setAccessibleName(preset.displayName);
}

void BeautifySwatchView::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void BeautifySwatchView::setWallpaperThumbnail(std::optional<PointImage> image)
{
    wallpaperThumbnail_ = std::move(image);
    update();
}

void BeautifySwatchView::mousePressEvent(QMouseEvent* event)
{
    // Acts on the press, not the release, and passes the swatch itself so that the receiver can
    // read its index.
    if (event->button() == Qt::LeftButton && onTap) {
        onTap(*this);
    }
}

void BeautifySwatchView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    // A selected circle grows to meet the ring: in a 24-wide swatch its diameter is 22 instead of
    // 20.
    const double inset = selected_ ? 1 : 2;
    const QRectF circle = bounds.adjusted(inset, inset, -inset, -inset);
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip rounds off the rectangular fills below; the matching restore lifts it so the
    // outlines are not cut.
    painter.save();
    painter.setClipPath(clip);
    if (preset_.isTransparent) {
        // The renderer draws with y up.
        painter.save();
        painter.translate(0, height());
        painter.scale(1, -1);
        // Under the flip, y becomes height minus y, so the circle's bottom edge supplies the
        // rectangle's origin.
        BeautifyRenderer::drawCheckerboard(
            painter, QRectF(circle.x(), height() - circle.bottom(), circle.width(), circle.height()), 4);
        painter.restore();
    } else if (preset_.isWallpaper) {
        if (wallpaperThumbnail_) {
            painter.drawImage(circle, wallpaperThumbnail_->pixels);
        } else {
            // Green fills the whole circle first, then blue covers the upper half as sky.
            painter.fillRect(circle, QColor::fromRgbF(0.4f, 0.65f, 0.45f));
            painter.fillRect(QRectF(circle.x(), circle.y(), circle.width(), circle.height() / 2),
                QColor::fromRgbF(0.55f, 0.75f, 0.92f));
        }
    } else {
        // The angle is counter-clockwise from the right with y up.
        const double radians = preset_.angleDegrees * M_PI / 180.0;
        const QPointF c = circle.center();
        const double r = circle.width() / 2;
        // The sine is negated because widget y runs down. At 90 degrees d is (0, -r), so the start
        // colour is at the bottom and the end colour at the top.
        const QPointF d(std::cos(radians) * r, -std::sin(radians) * r);
        QLinearGradient gradient(c - d, c + d);
        gradient.setColorAt(0, preset_.startColor);
        gradient.setColorAt(1, preset_.endColor);
        painter.fillRect(circle, gradient);
    }
    painter.restore();
    const auto appearance = AdaptiveChrome::appearance(*this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 0.5));
    painter.drawEllipse(circle);
    if (selected_) {
        painter.setPen(QPen(accentGreen(), 2));
        // The 2-wide pen is centred 1 inside the edge, so the ring fills the outermost 2 and
        // covers the thin border beneath it.
        painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
    }
}
