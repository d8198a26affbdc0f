/*
 * Runs delayed and repeating work on QTimer, while the time comes from a separate counter that
 * starts at zero when the clock is built. The returned timer object owns the schedule: dropping it
 * cancels the work, so callers must keep it. Timeouts need a running event loop in the creating
 * thread.
 */
#include "History/Panel/QtHistoryPanelClock.h"

#include <QTimer>

#include <cmath>
#include <optional>

namespace {

int milliseconds(double seconds)
{
    return static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
}

// Safe to destroy from inside its own work: the QTimer goes later, and the
// work runs from a copy.
class QtTimer final : public HistoryPanelClock::Timer {
public:
    QtTimer(double firstDelayS, std::optional<double> intervalS, std::function<void()> work)
        : timer_(new QTimer)
    {
        // Repeating samplers may slip a few milliseconds, so the system can coalesce their wake-ups.
        timer_->setTimerType(intervalS ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer_->setSingleShot(!intervalS);
        const int interval = intervalS ? milliseconds(*intervalS) : 0;
        QObject::connect(timer_, &QTimer::timeout, timer_, [timer = timer_, work = std::move(work), interval] {
            // A repeating timer starts with a delay of 0 so that its first run comes at once. With
            // an interval of 0.5 s, the first timeout finds 0 instead of 500 and switches to 500
            // ms; later ones change nothing.
            if (timer->interval() != interval && !timer->isSingleShot()) {
                timer->setInterval(interval);
            }
            const std::function<void()> copy = work;
            copy();
        });
        timer_->start(milliseconds(firstDelayS));
    }
    ~QtTimer() override
    {
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
};

} // namespace

QtHistoryPanelClock::QtHistoryPanelClock()
{
    elapsed_.start();
}

double QtHistoryPanelClock::now() const
{
    return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9;
}

std::unique_ptr<HistoryPanelClock::Timer> QtHistoryPanelClock::after(double delayS, std::function<void()> work)
{
    return std::make_unique<QtTimer>(delayS, std::nullopt, std::move(work));
}

std::unique_ptr<HistoryPanelClock::Timer> QtHistoryPanelClock::every(double intervalS, std::function<void()> work)
{
    return std::make_unique<QtTimer>(0.0, intervalS, std::move(work));
}

HistoryPanelClock& HistoryPanelClock::system()
{
    static QtHistoryPanelClock clock;
    return clock;
}
