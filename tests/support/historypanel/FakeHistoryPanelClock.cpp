/*
 * Keeps scheduled work in a table by id and runs it only from advance(), which repeatedly takes
 * the earliest due entry, moves the time to it and calls it. The removal given to a timer handle
 * holds the state weakly, so it does nothing once the clock is gone.
 */
#include "support/historypanel/FakeHistoryPanelClock.h"

#include "support/historypanel/RemovingHandle.h"

#include <limits>

FakeHistoryPanelClock::FakeHistoryPanelClock()
    : state_(std::make_shared<State>())
{
}

FakeHistoryPanelClock::~FakeHistoryPanelClock() = default;

std::unique_ptr<HistoryPanelClock::Timer> FakeHistoryPanelClock::schedule(
    double firstDelayS, std::optional<double> interval, std::function<void()> work)
{
    // Ids start at 1, which leaves 0 free to mean "nothing due" in advance().
    const quint64 id = state_->nextID++;
    state_->entries[id] = Entry { state_->now + firstDelayS, interval, std::move(work) };
    std::weak_ptr<State> state = state_;
    return std::make_unique<RemovingHandle<Timer>>([state, id] {
        if (auto alive = state.lock()) {
            alive->entries.erase(id);
        }
    });
}

std::unique_ptr<HistoryPanelClock::Timer> FakeHistoryPanelClock::after(double delayS, std::function<void()> work)
{
    return schedule(delayS, std::nullopt, std::move(work));
}

std::unique_ptr<HistoryPanelClock::Timer> FakeHistoryPanelClock::every(double intervalS, std::function<void()> work)
{
    // The first run is due at the current time, not one interval later, but still waits for
    // advance().
    return schedule(0, intervalS, std::move(work));
}

void FakeHistoryPanelClock::advance(double seconds)
{
    // The small allowance keeps rounding from pushing work just past the target. With every(0.5)
    // at time 100, advance(1) runs the work at 100, 100.5 and 101.
    const double target = state_->now + seconds + 1e-9;
    for (;;) {
        quint64 nextID = 0;
        double nextDue = std::numeric_limits<double>::max();
        for (const auto& [id, entry] : state_->entries) {
            // Strictly earlier, so entries due at the same time run in the order of their ids.
            if (entry.due <= target && entry.due < nextDue) {
                nextDue = entry.due;
                nextID = id;
            }
        }
        if (nextID == 0) {
            break;
        }
        Entry& entry = state_->entries[nextID];
        state_->now = std::max(state_->now, entry.due);
        // The work may cancel or replace itself; it runs from a copy.
        const std::function<void()> work = entry.work;
        // Updated before the work runs, because the work may erase this entry. An interval has to
        // be above zero, or the loop would never get past it.
        if (entry.interval) {
            entry.due += *entry.interval;
        } else {
            state_->entries.erase(nextID);
        }
        work();
    }
    // The work may call advance() itself and move further than this target; the maximum keeps time
    // from going back.
    state_->now = std::max(state_->now, target - 1e-9);
}
