#pragma once

#include "History/Panel/HistoryPanelPointer.h"

class GlobalInputMonitor;

// The pointer through Qt. Presses come from the desktop-wide input monitor
// when one is given and available (they reach us for every client's windows);
// otherwise from an application event filter, which sees only our own windows.
class QtHistoryPanelPointer final : public HistoryPanelPointer {
public:
    explicit QtHistoryPanelPointer(GlobalInputMonitor* desktopInput = nullptr);

    QPointF location() const override;
    bool warp(QPointF screenPoint) override;
    std::unique_ptr<Monitor> monitorPresses(PressHandler handler) override;

private:
    GlobalInputMonitor* desktopInput_;
};
