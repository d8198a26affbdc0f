/*
 * Maps a double range onto the whole-number positions of a QSlider, ten to a unit, and back.
 */
#include "ImageMerge/ImageMergeSlider.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

ImageMergeSlider::ImageMergeSlider(double value, double minValue, double maxValue, QWidget* parent)
    : QWidget(parent)
    , minValue_(minValue)
    , maxValue_(maxValue)
    , slider_(new QSlider(Qt::Horizontal, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider_);
    slider_->setRange(
        static_cast<int>(std::lround(minValue * stepsPerUnit)), static_cast<int>(std::lround(maxValue * stepsPerUnit)));
    // One arrow key press moves a whole unit and a page step five, while dragging reaches the
    // tenths between.
    slider_->setSingleStep(stepsPerUnit);
    slider_->setPageStep(5 * stepsPerUnit);
    slider_->setTracking(true);
    setFocusProxy(slider_);
    setDoubleValue(value);
    connect(slider_, &QSlider::valueChanged, this, &ImageMergeSlider::userChanged);
}

double ImageMergeSlider::value() const
{
    return static_cast<double>(slider_->value()) / stepsPerUnit;
}

void ImageMergeSlider::setDoubleValue(double value)
{
    // Blocking the inner slider keeps valueChanged, and with it userChanged, from firing for
    // changes made by code.
    const QSignalBlocker blocker(slider_);
    // NaN would pass through the clamp, so it becomes the minimum. Values are rounded to tenths:
    // 2.34 is stored as 23 and read back as 2.3.
    const double clamped = std::isnan(value) ? minValue_ : std::clamp(value, minValue_, maxValue_);
    slider_->setValue(static_cast<int>(std::lround(clamped * stepsPerUnit)));
}
