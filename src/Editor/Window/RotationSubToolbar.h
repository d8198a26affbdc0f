#pragma once

#include "Editor/Window/FloatingBarView.h"

#include <functional>

class ToolButton;

// The rotate item's bar: a quarter turn to the left or to the right.
class RotationSubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    static constexpr int barWidth = 92;
    static constexpr int barHeight = 36;

    explicit RotationSubToolbar(const QRect& frame, QWidget* parent = nullptr);

    ToolButton* leftButton() const { return left_; }
    ToolButton* rightButton() const { return right_; }
    // True for clockwise.
    std::function<void(bool)> onRotate;

private:
    ToolButton* left_;
    ToolButton* right_;
};
