/*
 * Paints the pill and trash icon directly and leaves the text to a child label, so the two must
 * agree on geometry. Both take their frames from labelWidth(), which depends on the current width,
 * the text and isConfirming_. Changes of text, state, enablement or width all end in
 * layoutLabel(), which places the label and schedules a repaint. The fade drives only labelAlpha_;
 * the background and icon colours switch at once.
 */
#include "History/Panel/HistoryPanelDeleteButton.h"

#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "History/Panel/HistoryPanelSymbol.h"
#include "History/Panel/HistoryPanelWidgetEffects.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

QFont labelFont()
{
    return ChromeText::systemFont(13, QFont::DemiBold);
}

QColor systemRed(double alpha)
{
    QColor red(255, 59, 48);
    red.setAlphaF(static_cast<float>(alpha));
    return red;
}

double textWidth(const QString& text)
{
    return std::ceil(ChromeText::measure(text, labelFont()).width());
}

} // namespace

HistoryPanelDeleteButton::HistoryPanelDeleteButton(QWidget* parent)
    : HistoryPanelControl(parent)
    , labelFade_(new QVariantAnimation(this))
    , label_(new HistoryPanelCenteredTextView(this))
{
    label_->setFont(labelFont());
    label_->setAlignment(Qt::AlignLeft);
    label_->setHorizontalInset(0);
    label_->setIgnoresHitTesting(true);
    label_->hide();
    resize(28, 28);
    setAccessibleDescription(Localizer::string(QStringLiteral("historyClear")));
    labelFade_->setDuration(180);
    labelFade_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(labelFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        labelAlpha_ = value.toDouble();
        layoutLabel();
    });
}

QColor HistoryPanelDeleteButton::collapsedBackgroundColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.1f);
}

void HistoryPanelDeleteButton::setLabelText(const QString& text)
{
    labelText_ = text;
    label_->setStringValue(text);
    setToolTip(text);
    setAccessibleName(text);
    layoutLabel();
}

// Stopping the fade first lets a reversal start from the current labelAlpha_ instead of jumping.
// The width is left alone, so the caller has to apply expandedWidth() itself.
void HistoryPanelDeleteButton::setConfirming(bool confirming, bool animated)
{
    isConfirming_ = confirming;
    labelFade_->stop();
    const double target = confirming ? 1.0 : 0.0;
    if (animated) {
        labelFade_->setStartValue(labelAlpha_);
        labelFade_->setEndValue(target);
        labelFade_->start();
    } else {
        labelAlpha_ = target;
    }
    layoutLabel();
}

double HistoryPanelDeleteButton::expandedWidth() const
{
    return std::max(96.0, textWidth(labelText_) + 22 + 24);
}

void HistoryPanelDeleteButton::setButtonEnabled(bool enabled)
{
    setEnabled(enabled);
    layoutLabel();
}

void HistoryPanelDeleteButton::resizeEvent(QResizeEvent* event)
{
    layoutLabel();
    QWidget::resizeEvent(event);
}

void HistoryPanelDeleteButton::layoutLabel()
{
    label_->setGeometry(labelFrame().toAlignedRect());
    // Requiring isConfirming_ hides the label as soon as confirmation ends, even while the fade is
    // still running down to 0.
    label_->setVisible(isConfirming_ && labelAlpha_ > 0);
    // The painter's opacity in paintEvent() does not reach a child widget, so the disabled dimming
    // is multiplied in here: 0.35 halfway through a fade gives 0.175.
    HistoryPanelWidgetEffects::setOpacity(label_, displayAlpha() * labelAlpha_);
    update();
}

double HistoryPanelDeleteButton::labelWidth() const
{
    // Subtracts the icon (14), the gap (8) and the side padding (24) from the width. A 60-wide
    // text expands the button to 106, which leaves exactly 60; a narrower button shrinks the
    // label, never below 0.
    return isConfirming_ ? std::min(std::max(0.0, width() - 14.0 - 8 - 24), textWidth(labelText_)) : 0.0;
}

QRectF HistoryPanelDeleteButton::labelFrame() const
{
    const double lw = labelWidth();
    const QRectF icon = iconFrame();
    return { icon.right() + 8, 0, lw, static_cast<double>(height()) };
}

QRectF HistoryPanelDeleteButton::iconFrame() const
{
    const QRectF b = rect();
    const double lw = labelWidth();
    // Centres icon, gap and label as one group: at width 106 with a 60-wide label, half is 41, so
    // the icon starts at 12 and the label at 34. Collapsed, half the icon's own size centres it
    // alone.
    const double half = isConfirming_ ? (22 + lw) / 2 : 7;
    return { std::max(0.0, b.center().x() - half), b.center().y() - 7, 14, 14 };
}

void HistoryPanelDeleteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(displayAlpha());
    painter.setPen(Qt::NoPen);
    painter.setBrush(isConfirming_ ? systemRed(0.86) : collapsedBackgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    // The confirmation text is the label's to draw.
    HistoryPanelSymbol::draw(
        painter, QStringLiteral("trash"), iconFrame(), isConfirming_ ? QColor(Qt::white) : systemRed(0.88));
}
