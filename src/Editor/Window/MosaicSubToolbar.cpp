/*
 * Builds a floating bar with two style buttons and one slider, and keeps the chosen style and a
 * separate strength for each style. The constructor stores the values; setup() then creates the
 * child widgets, and updateControls() pushes the stored state into them. A button click goes
 * through styleChanged() and a slider move through sliderChanged(), and both end in
 * reportSettings(), which sends the style and both strengths. The began and ended callbacks
 * bracket such a change, so a listener can treat it as one step.
 */
#include "Editor/Window/MosaicSubToolbar.h"

#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ToolButton.h"
#include "UI/AdaptiveChrome.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QPointer>
#include <QRadialGradient>

#include <algorithm>

namespace {

// A soft dot: opaque at the centre, clear at the edge.
QImage blurIcon(double devicePixelRatio)
{
    // The image is allocated in device pixels and told its ratio before the painter opens, so the
    // drawing below works in 20 by 20 logical units. At ratio 2 that is 40 by 40 pixels.
    QImage image(QSize(20, 20) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage starts with undefined pixels, which would show through around the dot.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(QPointF(10, 10), 10);
    gradient.setColorAt(0, QColor(0, 0, 0, 255));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(0, 0, 20, 20));
    return image;
}

} // namespace

MosaicSubToolbar::MosaicSubToolbar(
    const QRect& frame, MosaicStyle currentStyle, double currentBlockSize, double currentBlurRadius, QWidget* parent)
    : FloatingBarView(frame, parent)
    , currentStyle_(currentStyle)
    , currentBlockSize_(currentBlockSize)
    , currentBlurRadius_(currentBlurRadius)
{
}

// Call this once: it appends to styleButtons_, and the position there decides which style a button
// stands for.
void MosaicSubToolbar::setup()
{
    const double m = height() / 2.0;
    int x = 12;
    const double ratio = devicePixelRatioF();
    const QImage icons[] = { ToolbarItems::iconImage(ToolbarItemID::mosaic, 14, ratio), blurIcon(ratio) };
    const QString tips[]
        = { Localizer::string(QStringLiteral("tipMosaic")), Localizer::string(QStringLiteral("mosaicBlur")) };
    // The index ties the arrays, the button's place and its style together: 0 is pixelate, 1 is
    // blur, both here and in updateControls().
    for (int index = 0; index < 2; ++index) {
        auto* button = new ToolButton(icons[index], ToolbarIconColor::label, ToolbarIconColor::accentGreen, this);
        button->setGeometry(x, qRound(m - 14), 28, 28);
        button->setHoverTip(tips[index]);
        button->setAccessibleName(tips[index]);
        connect(button, &QAbstractButton::clicked, this, [this, index] { styleChanged(index); });
        styleButtons_.push_back(button);
        x += 28;
    }
    // x is now 12 + 2 * 28 = 68, so the separator sits at 76 and the slider runs from 86 to 240,
    // leaving 12 of the 252 wide bar free on the right.
    auto* separator = new QWidget(this);
    separator->setGeometry(x + 8, qRound(m - 9), 1, 18);
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window,
        AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::separator, AdaptiveChrome::appearance(*this)));
    separator->setPalette(palette);

    // Starts with the pixelate range whatever the style is; the updateControls() call at the end
    // sets the range and value that fit.
    slider_ = new HUDSlider(
        QRect(x + 8 + 10, qRound(m - 12), 154, 24), std::min(48.0, std::max(4.0, currentBlockSize_)), 4, 48, this);
    slider_->setContinuous(true);
    slider_->action = [this](HUDSlider& slider) { sliderChanged(slider); };
    // The editing callbacks hold a guarded pointer, which turns null when the bar is destroyed, so
    // a late call does nothing.
    QPointer<MosaicSubToolbar> bar(this);
    slider_->onEditingBegan = [bar] {
        if (bar && bar->onAdjustmentBegan) {
            bar->onAdjustmentBegan();
        }
    };
    slider_->onEditingEnded = [bar] {
        if (bar && bar->onAdjustmentEnded) {
            bar->onAdjustmentEnded();
        }
    };
    updateControls();
}

// May run before setup(): the button list is then empty and the null slider ends the method early.
void MosaicSubToolbar::updateControls()
{
    const bool blur = currentStyle_ == MosaicStyle::blur;
    for (std::size_t i = 0; i < styleButtons_.size(); ++i) {
        styleButtons_[i]->setSelected(i == 1 ? blur : !blur);
    }
    if (slider_ == nullptr) {
        return;
    }
    // The lower limit depends on the style, so the value is clamped against it again: a stored
    // strength of 2 is shown as 2 for blur but as 4 for pixelate.
    const double minimum = blur ? 1 : 4;
    slider_->setMinValue(minimum);
    slider_->setMaxValue(48);
    slider_->setDoubleValue(std::min(48.0, std::max(minimum, blur ? currentBlurRadius_ : currentBlockSize_)));
    const QString tip
        = Localizer::string(blur ? QStringLiteral("mosaicBlurAmount") : QStringLiteral("mosaicGranularity"));
    slider_->setToolTip(tip);
    slider_->setAccessibleName(tip);
}

void MosaicSubToolbar::styleChanged(int tag)
{
    const MosaicStyle style = tag != 0 ? MosaicStyle::blur : MosaicStyle::pixelate;
    if (style == currentStyle_) {
        return;
    }
    // Called while currentStyle_ still holds the old style, so a listener can record the state
    // before the change.
    if (onAdjustmentBegan) {
        onAdjustmentBegan();
    }
    currentStyle_ = style;
    updateControls();
    reportSettings();
    if (onAdjustmentEnded) {
        onAdjustmentEnded();
    }
}

void MosaicSubToolbar::sliderChanged(const HUDSlider& slider)
{
    // Reads the limits from the slider, which updateControls() set for the current style. The
    // other style's strength stays untouched and returns when the user switches back.
    const double value = std::clamp(slider.doubleValue(), slider.minValue(), slider.maxValue());
    if (currentStyle_ == MosaicStyle::blur) {
        currentBlurRadius_ = value;
    } else {
        currentBlockSize_ = value;
    }
    reportSettings();
}

void MosaicSubToolbar::reportSettings()
{
    if (onSettingsChanged) {
        onSettingsChanged(currentStyle_, currentBlockSize_, currentBlurRadius_);
    }
}
