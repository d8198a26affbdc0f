#pragma once

#include "History/Panel/HistoryPanelPointer.h"

#include <map>
#include <memory>

// A pointer the test places and clicks itself.
class FakeHistoryPanelPointer final : public HistoryPanelPointer {
public:
    FakeHistoryPanelPointer();
    QPointF location() const override { return state_->location; }
    bool warp(QPointF screenPoint) override;
    std::unique_ptr<Monitor> monitorPresses(PressHandler handler) override;

    void moveTo(QPointF screenPoint) { state_->location = screenPoint; }
    // Reports a press at the point to every monitor (the pointer moves there).
    void press(Button button, QPointF screenPoint);
    int monitorCount() const { return static_cast<int>(state_->handlers.size()); }
    int warpCount() const { return state_->warps; }
    bool failsWarps = false;

private:
    struct State {
        QPointF location { 5000, 5000 };
        int warps = 0;
        quint64 nextID = 1;
        std::map<quint64, PressHandler> handlers;
    };
    std::shared_ptr<State> state_;
};
