#include "Translation/Panel/FrameBudgetQueue.h"

#include <QElapsedTimer>

#include <algorithm>

FrameBudgetQueue::FrameBudgetQueue(std::chrono::milliseconds budget, QObject* parent)
    : QObject(parent)
    , budget_(budget)
{
    // A timer rather than a posted event, which would hold timers back while
    // passes follow each other; and a budget apart, so that the layout and
    // paint of one pass's changes run between passes rather than with the next.
    nextPass_.setSingleShot(true);
    nextPass_.setTimerType(Qt::PreciseTimer);
    nextPass_.setInterval(budget);
    connect(&nextPass_, &QTimer::timeout, this, [this] { runPass(); });
}

void FrameBudgetQueue::run(QObject* owner, std::function<void()> job)
{
    cancel(owner);
    if (nextPass_.isActive() || running_) {
        waiting_.push_back({ owner, std::move(job) });
        return;
    }
    running_ = true;
    job();
    running_ = false;
    // Until the next pass, whatever else falls due waits.
    schedulePass();
}

void FrameBudgetQueue::cancel(const QObject* owner)
{
    std::erase_if(waiting_, [owner](const Job& job) { return job.owner == owner; });
}

bool FrameBudgetQueue::isWaiting(const QObject* owner) const
{
    return std::any_of(waiting_.begin(), waiting_.end(), [owner](const Job& job) { return job.owner == owner; });
}

void FrameBudgetQueue::schedulePass()
{
    if (!nextPass_.isActive()) {
        nextPass_.start();
    }
}

void FrameBudgetQueue::runPass()
{
    QElapsedTimer clock;
    clock.start();
    bool ranAny = false;
    qint64 lastJobNs = 0;
    running_ = true;
    // A further job runs only when one more like the last still fits.
    while (!waiting_.empty() && (!ranAny || clock.nsecsElapsed() + lastJobNs <= budget_.count())) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        if (job.owner) {
            const qint64 start = clock.nsecsElapsed();
            job.work();
            lastJobNs = clock.nsecsElapsed() - start;
            ranAny = true;
        }
    }
    running_ = false;
    if (ranAny || !waiting_.empty()) {
        schedulePass();
    }
}
