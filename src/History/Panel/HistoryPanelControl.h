#pragma once

#include <QWidget>

#include <functional>

// Base of the panel's own buttons: the action fires on mouse-down, without
// tracking or highlighting; a disabled control ignores presses.
class HistoryPanelControl : public QWidget {
public:
    explicit HistoryPanelControl(QWidget* parent = nullptr);

    std::function<void()> onAction;

    // What a press does (tests and the keyboard call it too).
    void performAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
