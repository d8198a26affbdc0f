#pragma once

#include "Editor/Window/FloatingBarView.h"

class HUDSlider;
class QLabel;

// The spotlight tool's bar: a caption and the dimming slider in percent. It
// sizes itself after its caption; the owner moves it and wires the slider.
class SpotlightSubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    explicit SpotlightSubToolbar(double brightness, QWidget* parent = nullptr);

    HUDSlider* slider() const { return slider_; }
    QLabel* caption() const { return caption_; }

private:
    QLabel* caption_;
    HUDSlider* slider_;
};
