/*
 * Paints a rounded plate and one number whose opacity is animated. A single animation serves both
 * halves of a digit change: setDigit runs it down to 0 with the new digit waiting in
 * pendingDigit_, and the finished handler swaps that digit in and runs it up to 1. An empty
 * pendingDigit_ marks the second half, where the chain ends.
 */
#include "UI/CountdownPlateView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <utility>

namespace {

constexpr double kCornerRadius = 28;
constexpr int kFadeOutMs = 120;
constexpr int kFadeInMs = 180;

} // namespace

CountdownPlateView::CountdownPlateView(QWidget* parent)
    : QWidget(parent)
    , fade_(new QVariantAnimation(this))
{
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        digitOpacity_ = value.toDouble();
        update();
    });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (!pendingDigit_) {
            return;
        }
        digit_ = *std::exchange(pendingDigit_, std::nullopt);
        fade_->setDuration(kFadeInMs);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->start();
    });
}

void CountdownPlateView::setDigit(int digit, bool animated)
{
    // An animation stopped short of its end does not emit finished, so an interrupted fade does
    // not swap in its digit.
    fade_->stop();
    if (!animated) {
        // digit() prefers the pending value and would go on reporting it if it stayed set.
        pendingDigit_.reset();
        digit_ = digit;
        digitOpacity_ = 1;
        update();
        return;
    }
    pendingDigit_ = digit;
    fade_->setDuration(kFadeOutMs);
    // Taken from digitOpacity_ rather than fixed at 1, because this call may interrupt a fade that
    // is already under way.
    fade_->setStartValue(digitOpacity_);
    fade_->setEndValue(0.0);
    fade_->start();
}

void CountdownPlateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AdaptiveChrome::Appearance appearance = AdaptiveChrome::appearance(*this);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(plate, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));
    painter.drawPath(plate);

    QFont font = ChromeText::systemFont(120, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    // Set only after the plate is drawn, so the fade touches the digit alone.
    painter.setOpacity(digitOpacity_);
    painter.setPen(AdaptiveChrome::labelColor(appearance));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(digit_));
}

void CountdownPlateView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The colours are looked up in paintEvent, so a repaint is all it takes to follow the new
        // palette.
        update();
    }
}
