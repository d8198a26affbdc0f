#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

// Runs heavy updates of the main thread a budget's worth per pass of the
// event loop. A job asked for while the queue is idle runs at once; jobs
// asked for while it has work in this pass or the next wait for later passes,
// each of which runs one job, and more while they seem to fit in the budget.
// Many updates that fall due together (seven answers ending at the same
// moment, each laying out its whole text) then hold the main thread no longer
// than the budget, or one update, at a time. Each owner has at most one job
// waiting: a newer job replaces it, so a job must do everything its owner
// still owes. Main thread only.
class FrameBudgetQueue : public QObject {
    Q_OBJECT
public:
    // A third of a 60 Hz frame leaves the rest of the frame to the layout
    // and paint that follow the updates.
    static constexpr std::chrono::milliseconds defaultBudget { 5 };

    explicit FrameBudgetQueue(std::chrono::milliseconds budget = defaultBudget, QObject* parent = nullptr);

    // A job queued for an owner that has since been destroyed never runs.
    void run(QObject* owner, std::function<void()> job);
    void cancel(const QObject* owner);
    bool isWaiting(const QObject* owner) const;

private:
    struct Job {
        QPointer<QObject> owner;
        std::function<void()> work;
    };

    void schedulePass();
    void runPass();

    std::chrono::nanoseconds budget_;
    std::deque<Job> waiting_;
    QTimer nextPass_;
    bool running_ = false;
};
