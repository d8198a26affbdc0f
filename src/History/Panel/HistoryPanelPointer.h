#pragma once

#include <QPointF>

#include <functional>
#include <memory>

// The mouse pointer as the panel sees it, in global y-up screen points: where
// it is, moving it, and presses of its left and right buttons anywhere (in
// our windows and in other clients).
class HistoryPanelPointer {
public:
    enum class Button { left, right };
    // Keeps a press monitor installed for as long as it lives.
    class Monitor {
    public:
        virtual ~Monitor() = default;
    };
    using PressHandler = std::function<void(Button button, QPointF screenPoint)>;

    virtual ~HistoryPanelPointer() = default;
    virtual QPointF location() const = 0;
    // False when the pointer could not be moved.
    virtual bool warp(QPointF screenPoint) = 0;
    // Button presses only (never keys, motion or releases), delivered on the
    // main thread. Nothing when no monitor can be installed.
    [[nodiscard]] virtual std::unique_ptr<Monitor> monitorPresses(PressHandler handler) = 0;

    // The pointer of this process's display.
    static HistoryPanelPointer& system();
};
