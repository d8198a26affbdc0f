/*
 * Maps pointer positions and arrow keys to a value in a range, and paints the track, knob and
 * ticks from that value. Both kinds of input end in setValue(), which clamps, snaps, repaints and
 * may send `changed`; the handlers add `committed` when the gesture is over. Painting and pointer
 * input share one geometry: the knob's centre travels from half a knob inside the left edge to
 * half a knob inside the right edge.
 */
#include "Settings/SettingsTickSlider.h"

#include "Settings/SettingsStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

SettingsTickSlider::SettingsTickSlider(Range range, double initialValue, QColor accentColor, QWidget* parent)
    : QWidget(parent)
    , range_(range)
    , accentColor_(accentColor)
{
    setMinimumHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setValue(initialValue, false);
}

void SettingsTickSlider::setValue(double value, bool notify)
{
    // The upper bound is never below the lower one, because std::clamp is undefined for reversed
    // bounds; a reversed range collapses to minValue.
    double v = std::clamp(value, range_.minValue, std::max(range_.minValue, range_.maxValue));
    if (range_.stepValue > 0) {
        // std::round rounds halves away from zero.
        v = range_.minValue + std::round((v - range_.minValue) / range_.stepValue) * range_.stepValue;
        // Snapping can overshoot when the range is no multiple of the step: with 0 to 10 and step
        // 4, 10 rounds to 12 and is brought back to 10.
        v = std::clamp(v, range_.minValue, std::max(range_.minValue, range_.maxValue));
    }
    value_ = v;
    update();
    if (notify) {
        Q_EMIT changed();
    }
}

double SettingsTickSlider::knobCenterX() const
{
    // At width 209 the travel is 200, so a value halfway through the range puts the centre at 4.5
    // + 100 = 104.5.
    const double travel = std::max(width() - knobWidth, 1.0);
    double fraction = 0;
    if (range_.maxValue > range_.minValue) {
        fraction = (value_ - range_.minValue) / (range_.maxValue - range_.minValue);
    }
    return knobWidth / 2 + travel * fraction;
}

void SettingsTickSlider::updateValue(double x, bool notify)
{
    if (width() <= knobWidth) {
        return;
    }
    // The inverse of knobCenterX(): at width 209, x = 54.5 gives 50 / 200 = 0.25. A pointer
    // dragged past either end holds the end value.
    const double fraction = std::clamp((x - knobWidth / 2) / std::max(width() - knobWidth, 1.0), 0.0, 1.0);
    setValue(range_.minValue + (range_.maxValue - range_.minValue) * fraction, notify);
}

void SettingsTickSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!isEnabled() || width() <= knobWidth) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Set before the value changes, so a `changed` handler already sees isDragging() as true.
    dragging_ = true;
    update();
    updateValue(event->position().x(), true);
}

void SettingsTickSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (isEnabled() && dragging_) {
        updateValue(event->position().x(), true);
    }
}

void SettingsTickSlider::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = dragging_;
    if (isEnabled() && wasDragging) {
        updateValue(event->position().x(), true);
    }
    // Cleared after the last `changed` but before `committed`, so a `committed` handler sees the
    // drag as finished.
    dragging_ = false;
    update();
    if (isEnabled() && wasDragging) {
        Q_EMIT committed();
    }
}

void SettingsTickSlider::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // Without snapping, a key press moves a tenth of the range.
    const double step = range_.stepValue > 0 ? range_.stepValue : (range_.maxValue - range_.minValue) / 10;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        setValue(value_ + step, true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        setValue(value_ - step, true);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Sent even when the value was already at its end; keys not handled above return before this.
    Q_EMIT committed();
}

void SettingsTickSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // Disabling in mid-drag drops the gesture, so the later release sends no `committed`.
            dragging_ = false;
        }
        setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
        update();
    }
    QWidget::changeEvent(event);
}

void SettingsTickSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double a = isEnabled() ? 1.0 : 0.35;
    const double trackTop = std::floor(height() / 2.0 - trackHeight / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::white(0.15 * a));
    painter.drawRoundedRect(QRectF(0, trackTop, width(), trackHeight), trackHeight / 2, trackHeight / 2);

    const double x = knobCenterX();
    QColor accent = accentColor_;
    accent.setAlphaF(float(accent.alphaF() * a));
    painter.setBrush(accent);
    // The coloured part ends at the knob's centre, where the knob drawn afterwards covers its
    // edge.
    painter.drawRoundedRect(QRectF(0, trackTop, x, trackHeight), trackHeight / 2, trackHeight / 2);

    const QRectF knob(x - knobWidth / 2, height() / 2.0 - knobHeight / 2, knobWidth, knobHeight);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.18 * a)));
    painter.drawRoundedRect(knob.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75), 5, 5);
    const double level = dragging_ ? 0.88 : 0.78;
    painter.setBrush(QColor::fromRgbF(float(level), float(level), float(level), float(a)));
    painter.setPen(QPen(SettingsStyle::white(0.18 * a), 0.5));
    painter.drawRoundedRect(knob, knobWidth / 2, knobWidth / 2);

    const int n = range_.numberOfTickMarks;
    // Fewer than two ticks draw nothing, which also keeps n - 1 from being zero below.
    if (n >= 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SettingsStyle::white(0.24 * a));
        const double travel = std::max(width() - knobWidth, 1.0);
        const double tickTop = trackTop + trackHeight + tickGap;
        for (int i = 0; i < n; ++i) {
            // The same travel as the knob's, so dots and knob centres line up: five ticks at width
            // 209 fall at 4.5, 54.5, 104.5, 154.5 and 204.5.
            const double cx = knobWidth / 2 + travel * i / (n - 1);
            painter.drawEllipse(QRectF(cx - tickDiameter / 2, tickTop, tickDiameter, tickDiameter));
        }
    }
}
