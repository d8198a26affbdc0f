#pragma once

#include "History/Panel/HistoryPanelClock.h"

#include <QElapsedTimer>

// The panel's clock over QTimer and a steady clock.
class QtHistoryPanelClock final : public HistoryPanelClock {
public:
    QtHistoryPanelClock();
    double now() const override;
    std::unique_ptr<Timer> after(double delayS, std::function<void()> work) override;
    std::unique_ptr<Timer> every(double intervalS, std::function<void()> work) override;

private:
    QElapsedTimer elapsed_;
};
