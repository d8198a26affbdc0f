#pragma once

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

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

// Spins the event loop until the condition holds or the time runs out.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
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
