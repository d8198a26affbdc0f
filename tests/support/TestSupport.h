#pragma once

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

} // namespace TestSupport
