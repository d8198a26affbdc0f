/*
 * Lays out a caption and a percent slider in a 36-high bar, from left to right, and then sets the
 * bar's width from where the slider ends. The constructor does all the work, so a translated
 * caption of any length pushes the slider along.
 */
#include "Editor/Window/SpotlightSubToolbar.h"

#include "Editor/Controls/HUDSlider.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

SpotlightSubToolbar::SpotlightSubToolbar(double brightness, QWidget* parent)
    : FloatingBarView(QRect(0, 0, 1, 36), parent)
{
    const QString text = Localizer::string(QStringLiteral("spotlightBackgroundBrightness"));
    caption_ = new QLabel(this);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setText(text);
    caption_->setFont(ChromeText::systemFont(12, QFont::Normal));
    QPalette palette = caption_->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, secondary);
    caption_->setPalette(palette);
    // The label must have its text and font by now, since its measured size places everything
    // after it.
    caption_->adjustSize();
    caption_->move(12, static_cast<int>(std::floor((36 - caption_->height()) / 2.0)));
    // QRect::right() is one less than the real edge, hence the + 1. A caption 100 wide ends at
    // 112, so the slider starts at 122 and the bar becomes 284 wide.
    const int sliderX = caption_->geometry().right() + 1 + 10;
    slider_ = new HUDSlider(QRect(sliderX, 6, 150, 24), std::min(100.0, std::max(0.0, brightness)), 0, 100, this);
    slider_->setContinuous(true);
    slider_->setValueSuffix(QStringLiteral("%"));
    slider_->setToolTip(text);
    slider_->setAccessibleName(text);
    resize(slider_->geometry().right() + 1 + 12, 36);
}
