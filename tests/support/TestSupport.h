#pragma once

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <time.h>

namespace TestSupport {

// Empties the process-wide in-memory database (the test main installs it,
// once) for the lifetime of the object and hands it out.
class ScopedDefaults {
public:
    ScopedDefaults()
        : db_(dynamic_cast<InMemoryUserDefaults&>(UserDefaults::standard()))
    {
        clear();
    }
    ~ScopedDefaults() { clear(); }
    ScopedDefaults(const ScopedDefaults&) = delete;
    ScopedDefaults& operator=(const ScopedDefaults&) = delete;
    InMemoryUserDefaults& db() { return db_; }

private:
    void clear()
    {
        for (const QString& key : db_.keys()) {
            db_.remove(key);
        }
    }

    InMemoryUserDefaults& db_;
};

// Runs the event loop until the condition holds or the time runs out. The
// loop sleeps while it has nothing to do and looks again at least every 10 ms
// (also for what another thread changes without an event): a waiting test
// leaves the processor to the program it waits for.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(10);
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The processor time the calling thread has used, in milliseconds. Unlike
// the time on the clock, a busy machine hardly moves it: a thread that waits
// for a core uses none.
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The processor time the work takes on the calling thread, in milliseconds.
inline double threadCpuMsOf(const std::function<void()>& work)
{
    const double before = threadCpuMs();
    work();
    return threadCpuMs() - before;
}

// The longest time between two turns of the event loop while it is watched,
// by a timer that asks for a turn every ten milliseconds.
class EventLoopGapWatch {
public:
    EventLoopGapWatch()
    {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, sinceTurn_.restart());
            ++turns_;
        });
        sinceTurn_.start();
        tick_.start(10);
    }
    // The gap still open counts too.
    qint64 longestMs() const { return std::max(longestMs_, sinceTurn_.elapsed()); }
    int turns() const { return turns_; }

private:
    QTimer tick_;
    QElapsedTimer sinceTurn_;
    qint64 longestMs_ = 0;
    int turns_ = 0;
};

} // namespace TestSupport
