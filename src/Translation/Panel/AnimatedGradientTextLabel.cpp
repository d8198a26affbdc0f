/*
 * Paints a single line of text through a five-stop horizontal gradient. The stop positions are the
 * shared state: starting an animation moves them from the sweep's start to its end in a loop,
 * stopping puts them back to rest, and painting reads whatever they hold at that moment. Text and
 * font changes ask for both a new layout and a repaint, while the animation asks only for
 * repaints.
 */
#include "Translation/Panel/AnimatedGradientTextLabel.h"

#include "Translation/Panel/PanelHelpers.h"
#include "UI/ChromeText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

AnimatedGradientTextLabel::AnimatedGradientTextLabel(QWidget* parent)
    : QWidget(parent)
    , font_(ChromeText::systemFont(12, QFont::DemiBold))
{
    // The hint is the widest the label gets, but a layout may squeeze it; painting then shortens
    // the text with an ellipsis.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

AnimatedGradientTextLabel::~AnimatedGradientTextLabel() = default;

void AnimatedGradientTextLabel::setStringValue(const QString& text)
{
    stringValue_ = text;
    updateGeometry();
    update();
}

void AnimatedGradientTextLabel::setLabelFont(const QFont& font)
{
    font_ = font;
    updateGeometry();
    update();
}

bool AnimatedGradientTextLabel::isAnimating() const
{
    return sweep_ != nullptr;
}

void AnimatedGradientTextLabel::startAnimating()
{
    // A second call leaves the running sweep alone instead of starting it over.
    if (sweep_) {
        return;
    }
    locations_ = sweepStartLocations;
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(sweepDurationMs);
    sweep_->setLoopCount(-1);
    sweep_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        for (size_t i = 0; i < locations_.size(); ++i) {
            // Each stop moves linearly in the already eased t. Halfway, at t = 0.5, the first stop
            // is at -0.42 + 0.96 * 0.5 = 0.06 and the last at 0.46 + 0.96 * 0.5 = 0.94.
            locations_[i] = sweepStartLocations[i] + (sweepEndLocations[i] - sweepStartLocations[i]) * t;
        }
        update();
    });
    sweep_->start();
}

void AnimatedGradientTextLabel::stopAnimating()
{
    // Deleting the animation also ends its callbacks, so none can move the stops after they return
    // to rest. Without a sweep the delete does nothing, which makes repeated calls harmless.
    delete sweep_;
    sweep_ = nullptr;
    locations_ = restingLocations;
    update();
}

QSize AnimatedGradientTextLabel::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    // Rounded up so that a fraction of a point does not cause an ellipsis: an advance of 83.2
    // gives 84. Empty text still asks for a width of 1.
    const int width = qMax(1, int(std::ceil(metrics.horizontalAdvance(stringValue_))));
    const int height = qMax(16, int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading())) + 2);
    return { width, height };
}

QSize AnimatedGradientTextLabel::minimumSizeHint() const
{
    return { 1, sizeHint().height() };
}

bool AnimatedGradientTextLabel::event(QEvent* event)
{
    // Taken out of its window: back to rest.
    if (event->type() == QEvent::ParentChange && !parentWidget()) {
        stopAnimating();
    }
    return QWidget::event(event);
}

void AnimatedGradientTextLabel::paintEvent(QPaintEvent*)
{
    if (stringValue_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    const double span = locations_[4] - locations_[0];
    QLinearGradient gradient(QPointF(locations_[0] * w, 0), QPointF(locations_[4] * w, 0));
    const QColor label = PanelColors::label(*this);
    auto tinted = [](QColor color, double alpha) {
        color.setAlphaF(float(alpha));
        return color;
    };
    const std::array<QColor, 5> colors { tinted(label, 0.82), QColor::fromRgbF(0.35f, 0.78f, 0.98f, 0.98f),
        QColor::fromRgbF(1.0f, 0.18f, 0.33f, 0.98f), QColor::fromRgbF(1.0f, 0.8f, 0.0f, 0.96f), tinted(label, 0.86) };
    for (size_t i = 0; i < colors.size(); ++i) {
        // QGradient takes positions from 0 to 1, so the stops are rescaled to the span between the
        // first and the last. At the sweep's start the second stop becomes (-0.18 + 0.42) / 0.88,
        // about 0.27. Text outside the span gets the nearest end colour.
        gradient.setColorAt(span > 0 ? (locations_[i] - locations_[0]) / span : 0, colors[i]);
    }
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.setFont(font_);
    const QString text = QFontMetricsF(font_).elidedText(stringValue_, Qt::ElideRight, w);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
