#pragma once

#include "History/Panel/HistoryPanelClock.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <optional>

// A clock that moves only when the test advances it; due work runs in time
// order inside advance().
class FakeHistoryPanelClock final : public HistoryPanelClock {
public:
    FakeHistoryPanelClock();
    ~FakeHistoryPanelClock() override;

    double now() const override { return state_->now; }
    std::unique_ptr<Timer> after(double delayS, std::function<void()> work) override;
    std::unique_ptr<Timer> every(double intervalS, std::function<void()> work) override;

    // Moves time forward, running everything that falls due on the way.
    void advance(double seconds);
    // Work waiting to run.
    int pendingCount() const { return static_cast<int>(state_->entries.size()); }

private:
    struct Entry {
        double due = 0;
        std::optional<double> interval;
        std::function<void()> work;
    };
    struct State {
        double now = 100.0;
        quint64 nextID = 1;
        std::map<quint64, Entry> entries;
    };
    std::unique_ptr<Timer> schedule(double firstDelayS, std::optional<double> interval, std::function<void()> work);

    std::shared_ptr<State> state_;
};
