#pragma once

#include "Capture/HistoryPanel/HistoryPanelPointer.h"

// The pointer through Qt: presses in this program's own windows come from an
// application event filter.
class QtHistoryPanelPointer final : public HistoryPanelPointer {
public:
    QPointF location() const override;
    bool warp(QPointF screenPoint) override;
    std::unique_ptr<Monitor> monitorPresses(PressHandler handler) override;
};
