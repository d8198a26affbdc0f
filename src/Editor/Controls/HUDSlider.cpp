/*
 * Maps pointer positions and arrow keys to a value in a range and draws it as a number inside a
 * knob on a tapered track. Changes to the value after construction end in setValue, which clamps,
 * repaints and, if asked, calls action. User input is wrapped in onEditingBegan and
 * onEditingEnded, so an owner can treat a whole drag as one edit; the programmatic setters stay
 * silent. Painting and hit testing both take their geometry from trackRect, which depends on the
 * knob's width.
 */
#include "Editor/Controls/HUDSlider.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDisabledAlpha = 0.35;

// The chrome's translucent fills keep their own alpha; a disabled control scales it.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

} // namespace

// std::clamp requires its lower bound not to exceed the upper. Raising the upper to at least
// minValue keeps that true for a reversed range, which then collapses to minValue.
HUDSlider::HUDSlider(const QRect& frame, double value, double minValue, double maxValue, QWidget* parent)
    : QWidget(parent)
    , minValue_(minValue)
    , maxValue_(maxValue)
    , value_(std::clamp(value, minValue, std::max(minValue, maxValue)))
{
    setGeometry(frame);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QString());
}

QFont HUDSlider::valueFont()
{
    return ChromeText::monospacedDigitFont(10, QFont::DemiBold);
}

// Re-clamps the current value to the new limit without calling action. When both limits change,
// the value is clamped after the first call already, so the order of the calls can alter it.
void HUDSlider::setMinValue(double value)
{
    minValue_ = value;
    setValue(value_, false);
}

void HUDSlider::setMaxValue(double value)
{
    maxValue_ = value;
    setValue(value_, false);
}

void HUDSlider::setDoubleValue(double value)
{
    setValue(value, false);
}

void HUDSlider::setValueSuffix(const QString& suffix)
{
    valueSuffix_ = suffix;
    update();
}

// The value is stored before action runs, so the callback can read it from the slider. Action is
// called even if clamping left the value unchanged.
void HUDSlider::setValue(double value, bool notify)
{
    value_ = std::clamp(value, minValue_, std::max(minValue_, maxValue_));
    update();
    if (notify && action) {
        action(*this);
    }
}

QString HUDSlider::valueText(double value) const
{
    // Halves away from zero.
    return QString::number(static_cast<long long>(std::round(value))) + valueSuffix_;
}

// Measures the text at both limits as well as the current one, so the knob keeps its width, and
// the track its place, while the number gains or loses digits during a drag.
double HUDSlider::knobWidth() const
{
    const QFontMetricsF metrics(valueFont());
    double widest = 0;
    for (const double v : { minValue_, maxValue_, value_ }) {
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(valueText(v))));
    }
    return std::max(knobMinWidth, widest + knobHorizontalPadding);
}

// Inset by half a knob at both ends so that the knob stays inside the widget at either limit: a
// width of 120 with a knob of 30 gives a track from 15 to 105. The minimum width of 1 keeps
// valueAt from dividing by zero.
QRectF HUDSlider::trackRect() const
{
    const double knob = knobWidth();
    return QRectF(knob / 2, height() / 2.0 - 7, std::max(1.0, width() - knob), 14);
}

// Positions beyond the track give the limits. On a track from 15 to 105 with a range of 0 to 100,
// x = 60 gives 50.
double HUDSlider::valueAt(double x) const
{
    const QRectF track = trackRect();
    const double fraction = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    return minValue_ + (maxValue_ - minValue_) * fraction;
}

QPainterPath HUDSlider::roundedPolygonPath(const std::vector<QPointF>& points, double radius)
{
    QPainterPath path;
    const std::size_t n = points.size();
    if (n > 2 && radius > 0) {
        bool started = false;
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF vertex = points[i];
            // Adding n before subtracting keeps the unsigned index from wrapping at i = 0.
            const QPointF previous = points[(i + n - 1) % n];
            const QPointF next = points[(i + 1) % n];
            const double toPrevious = std::hypot(previous.x() - vertex.x(), previous.y() - vertex.y());
            const double toNext = std::hypot(next.x() - vertex.x(), next.y() - vertex.y());
            // A point that coincides with a neighbour has no edge direction, and the divisions
            // below would be by zero, so it is skipped.
            if (toPrevious <= 0 || toNext <= 0) {
                continue;
            }
            // Capped at half of either edge so that the curves of adjacent corners can't overlap
            // on short edges, such as those of a barely filled track.
            const double r = std::min({ radius, toPrevious / 2, toNext / 2 });
            const QPointF start = vertex + (previous - vertex) * (r / toPrevious);
            const QPointF end = vertex + (next - vertex) * (r / toNext);
            if (!started) {
                path.moveTo(start);
                started = true;
            } else {
                path.lineTo(start);
            }
            // Both control points lie on the vertex, which pulls the curve close to the corner,
            // tighter than a circular arc.
            path.cubicTo(vertex, vertex, end);
        }
    } else if (n > 0) {
        path.moveTo(points.front());
        for (std::size_t i = 1; i < n; ++i) {
            path.lineTo(points[i]);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath HUDSlider::trapezoidPath(const QRectF& rect, double leftHeight, double rightHeight)
{
    const double mid = rect.center().y();
    return roundedPolygonPath(
        { QPointF(rect.left(), mid - leftHeight / 2), QPointF(rect.right(), mid - rightHeight / 2),
            QPointF(rect.right(), mid + rightHeight / 2), QPointF(rect.left(), mid + leftHeight / 2) },
        trackCornerRadius);
}

void HUDSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    const double a = isEnabled() ? 1.0 : kDisabledAlpha;
    const QColor border = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance);
    const QRectF track = trackRect();
    const QPainterPath trackPath = trapezoidPath(track, trackLeftHeight, trackRightHeight);
    painter.fillPath(
        trackPath, withAlpha(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, appearance), a));

    const double range = maxValue_ - minValue_;
    // An empty or reversed range puts the knob at the left end instead of dividing by zero.
    const double t = range > 0 ? (value_ - minValue_) / range : 0.0;
    const double knobX = track.left() + track.width() * t;
    // At the left end the filled part would have no width and is left out. Otherwise its right
    // side grows with the value, by 4.5 at the halfway point.
    if (knobX > track.left()) {
        const QRectF filled(track.left(), track.top(), knobX - track.left(), track.height());
        painter.fillPath(
            trapezoidPath(filled, trackLeftHeight, trackLeftHeight + 9 * t), withAlpha(accentGreen(), 0.18 * a));
    }
    // Stroked after the fill so that the border lies on top of it.
    painter.strokePath(trackPath, QPen(withAlpha(border, a), 1.5));

    const double knob = knobWidth();
    const QRectF knobRect(knobX - knob / 2, height() / 2.0 - knobHeight / 2, knob, knobHeight);
    QPainterPath knobPath;
    knobPath.addRoundedRect(knobRect, knobHeight / 2, knobHeight / 2);
    // A soft shadow one point below the knob.
    for (int i = 3; i >= 1; --i) {
        // Three outlines, largest first, each at 0.06 opacity when enabled. They overlap most next
        // to the knob, so the shadow fades outward.
        QPainterPath shadow;
        shadow.addRoundedRect(knobRect.translated(0, 1).adjusted(-i * 0.8, -i * 0.8, i * 0.8, i * 0.8),
            knobHeight / 2 + i, knobHeight / 2 + i);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, static_cast<float>(0.24 * a / 4)));
    }
    painter.fillPath(knobPath, withAlpha(palette().color(QPalette::Base), a));
    painter.strokePath(knobPath, QPen(withAlpha(border, a), 0.6));

    painter.setFont(valueFont());
    painter.setPen(withAlpha(AdaptiveChrome::labelColor(appearance), a));
    painter.drawText(knobRect, Qt::AlignCenter, valueText(value_));
}

// onEditingBegan runs before the value changes, so an owner can still capture the old one. The
// press then jumps to the pointer and notifies, even with continuous_ off.
void HUDSlider::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        return;
    }
    tracking_ = true;
    // An owner that keeps the keyboard elsewhere takes the click focus away.
    if (focusPolicy() & Qt::ClickFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    update();
    if (onEditingBegan) {
        onEditingBegan();
    }
    setValue(valueAt(event->position().x()), true);
}

void HUDSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isEnabled() || !tracking_) {
        return;
    }
    // The knob follows the pointer in any case; continuous_ decides only whether action hears of
    // the steps in between.
    setValue(valueAt(event->position().x()), continuous_);
}

void HUDSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!tracking_ || event->button() != Qt::LeftButton) {
        return;
    }
    // Cleared before the enabled test, so a slider disabled during a drag doesn't resume it once
    // enabled again.
    tracking_ = false;
    if (!isEnabled()) {
        update();
        return;
    }
    // Notifies regardless of continuous_, so the final value is reported before onEditingEnded.
    setValue(valueAt(event->position().x()), true);
    if (onEditingEnded) {
        onEditingEnded();
    }
}

void HUDSlider::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    const double range = maxValue_ - minValue_;
    const bool large = (event->modifiers() & Qt::ShiftModifier) != 0;
    // A hundredth of the range, or a twentieth with Shift, but at least 0.1: a range of 200 moves
    // by 2 or 10, a range of 5 by 0.1 or 0.25.
    const double step = std::max(range / (large ? 20 : 100), 0.1);
    double direction = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        direction = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        direction = 1;
        break;
    default:
        // Other keys go to the base class before any editing callback has run.
        QWidget::keyPressEvent(event);
        return;
    }
    // A key press is a complete edit of its own, with the same began, change, ended order as a
    // drag.
    if (onEditingBegan) {
        onEditingBegan();
    }
    setValue(value_ + direction * step, true);
    if (onEditingEnded) {
        onEditingEnded();
    }
}

void HUDSlider::changeEvent(QEvent* event)
{
    // paintEvent fades a disabled slider, so a change of this state needs a repaint.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(event);
}
