/*
 * Draws the island and animates its outline. The owner sets shapeRect and isExpanded, then calls
 * updateMask(), which either jumps to the target outline or runs a timer whose linear progress is
 * bent by a damped spring. Every new outline goes through present(), which stores it, asks for a
 * repaint and reports the path in widget coordinates. Outlines are kept y-up and flipped in
 * widgetPath().
 */
#include "History/Panel/HistoryNotchShellView.h"

#include "UI/YUpGeometry.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The spring of the outline: response r, mass 1, stiffness (2 pi / r)^2 and
// damping ratio zeta, as a progress curve from 0 to 1 that may overshoot.
struct Spring {
    double response;
    double dampingRatio;

    double omega() const { return 2 * std::numbers::pi / response; }
    double value(double t) const
    {
        const double w = omega();
        const double z = dampingRatio;
        // Damped frequency. The floor keeps it above zero for a ratio of 1 or more, where the
        // division by wd below would fail.
        const double wd = w * std::sqrt(std::max(1e-9, 1 - z * z));
        return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    // Until the envelope is within a thousandth of the end.
    double settlingDuration() const { return -std::log(0.001) / (dampingRatio * omega()); }
    // Never shorter than the response unless that exceeds 0.7 s, the upper limit. The expanded
    // spring runs for about 0.447 s and the collapsed one for about 0.366 s.
    double duration() const { return std::min(0.7, std::max(settlingDuration(), response)); }
};

Spring springFor(bool expanded)
{
    // Damping 1.72 w (expanded) or 1.8 w (collapsed) is a ratio of half that.
    return expanded ? Spring { 0.35, 0.86 } : Spring { 0.3, 0.9 };
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

HistoryNotchShellView::HistoryNotchShellView(QWidget* parent)
    : QWidget(parent)
    , spring_(new QVariantAnimation(this))
{
    spring_->setStartValue(0.0);
    spring_->setEndValue(1.0);
}

// Capping at a quarter of the width leaves at least half of it for the body between the flares: a
// rectangle 8 wide gets a flare of at most 2.
double HistoryNotchShellView::clampedFlare(const QRectF& r, double flareRadius)
{
    return std::max(0.0, std::min({ r.height(), r.width() / 4, flareRadius }));
}

double HistoryNotchShellView::clampedCorner(const QRectF& r, double flareRadius, double bottomCornerRadius)
{
    // Measured on the body inside the flares, so the two bottom corners cannot overlap. A 200 by
    // 24 notch with radii 4 and 10 has a body of 192 and keeps its corner of 10.
    const double f = clampedFlare(r, flareRadius);
    const double body = (r.width() - 2 * f);
    return std::max(0.0, std::min({ r.height(), body / 2, bottomCornerRadius }));
}

// Runs from the top left along the top edge, down the right side, along the bottom and up the
// left. For (344, 184, 200, 24) with flare 4 and corner 10 the top spans x 344 to 544 and the
// walls stand at 348 and 540.
QPainterPath HistoryNotchShellView::islandPath(const QRectF& r, double flareRadius, double bottomCornerRadius)
{
    using namespace YUpGeometry;
    const double f = clampedFlare(r, flareRadius);
    const double c = clampedCorner(r, flareRadius, bottomCornerRadius);
    const double left = minX(r) + f;
    const double right = maxX(r) - f;
    QPainterPath path;
    path.moveTo(minX(r), maxY(r));
    path.lineTo(maxX(r), maxY(r));
    path.cubicTo(QPointF(maxX(r) - f / 2, maxY(r)), QPointF(right, maxY(r) - f / 2), QPointF(right, maxY(r) - f));
    path.lineTo(right, minY(r) + c);
    path.quadTo(QPointF(right, minY(r)), QPointF(right - c, minY(r)));
    path.lineTo(left + c, minY(r));
    path.quadTo(QPointF(left, minY(r)), QPointF(left, minY(r) + c));
    path.lineTo(left, maxY(r) - f);
    path.cubicTo(QPointF(left, maxY(r) - f / 2), QPointF(minX(r) + f / 2, maxY(r)), QPointF(minX(r), maxY(r)));
    path.closeSubpath();
    return path;
}

HistoryNotchShellView::Outline HistoryNotchShellView::targetOutline() const
{
    return isExpanded ? Outline { shapeRect, 14, 20 } : Outline { shapeRect, 4, 10 };
}

bool HistoryNotchShellView::isAnimating() const
{
    return spring_->state() == QAbstractAnimation::Running;
}

void HistoryNotchShellView::updateMask(bool animated, const std::optional<Outline>& from)
{
    // An empty rectangle keeps the outline as it is. This also covers a resize that comes before
    // the owner has set shapeRect.
    if (shapeRect.width() <= 0 || shapeRect.height() <= 0) {
        return;
    }
    const Outline target = targetOutline();
    spring_->stop();
    // The handlers captured the previous start and target, so they must go before new ones are
    // connected.
    QObject::disconnect(spring_, nullptr, this, nullptr);
    if (!animated || !from) {
        present(target);
        return;
    }
    const Outline start = *from;
    const Spring spring = springFor(isExpanded);
    spring_->setDuration(static_cast<int>(std::lround(spring.duration() * 1000)));
    QObject::connect(spring_, &QVariantAnimation::valueChanged, this, [this, start, target, spring](const QVariant& v) {
        // The animated value is the elapsed fraction; times the duration it gives the seconds the
        // spring expects. The result may pass 1, hence the floors at 0 for width and height.
        const double t = spring.value(v.toDouble() * spring.duration());
        const QRectF rect(lerp(start.rect.x(), target.rect.x(), t), lerp(start.rect.y(), target.rect.y(), t),
            std::max(0.0, lerp(start.rect.width(), target.rect.width(), t)),
            std::max(0.0, lerp(start.rect.height(), target.rect.height(), t)));
        present({ rect, lerp(start.flareRadius, target.flareRadius, t),
            lerp(start.bottomCornerRadius, target.bottomCornerRadius, t) });
    });
    // The spring ends within about a thousandth of its goal, so the exact target is set last.
    QObject::connect(spring_, &QVariantAnimation::finished, this, [this, target] { present(target); });
    spring_->start();
}

QPainterPath HistoryNotchShellView::widgetPath(const Outline& outline) const
{
    const QPainterPath yUp = islandPath(outline.rect, outline.flareRadius, outline.bottomCornerRadius);
    // Flip once into Qt's y-down widget space.
    QTransform flip;
    // Maps y to height() - y, so in a view 208 high the top edge at 208 lands on 0.
    flip.translate(0, height());
    flip.scale(1, -1);
    return flip.map(yUp);
}

void HistoryNotchShellView::present(const Outline& outline)
{
    presented_ = outline;
    const QPainterPath path = widgetPath(outline);
    update();
    if (onOutlineChanged) {
        onOutlineChanged(path);
    }
}

void HistoryNotchShellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(widgetPath(presented_), Qt::black);
}

void HistoryNotchShellView::resizeEvent(QResizeEvent*)
{
    // The flip depends on the height, so the path has to be made again; a running spring is cut
    // short.
    updateMask(false, std::nullopt);
}
