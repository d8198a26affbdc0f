#pragma once

#include "Editor/Window/FloatingBarView.h"
#include "Utilities/MosaicStyle.h"

#include <functional>
#include <vector>

class HUDSlider;
class ToolButton;

// The mosaic tool's bar: pixelate and blur, and one strength slider whose
// meaning follows the style. Each style keeps its own strength.
class MosaicSubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    static constexpr int barWidth = 252;

    MosaicSubToolbar(const QRect& frame, MosaicStyle currentStyle, double currentBlockSize, double currentBlurRadius,
        QWidget* parent = nullptr);
    void setup();
    void updateControls();

    MosaicStyle currentStyle() const { return currentStyle_; }
    double currentBlockSize() const { return currentBlockSize_; }
    double currentBlurRadius() const { return currentBlurRadius_; }
    HUDSlider* slider() const { return slider_; }
    const std::vector<ToolButton*>& styleButtons() const { return styleButtons_; }

    // A style button's click: index 0 pixelates, any other blurs.
    void styleChanged(int tag);

    std::function<void()> onAdjustmentBegan;
    std::function<void(MosaicStyle, double blockSize, double blurRadius)> onSettingsChanged;
    std::function<void()> onAdjustmentEnded;

private:
    void sliderChanged(const HUDSlider& slider);
    void reportSettings();

    MosaicStyle currentStyle_;
    double currentBlockSize_;
    double currentBlurRadius_;
    HUDSlider* slider_ = nullptr;
    std::vector<ToolButton*> styleButtons_;
};
