#pragma once

#include "Platform/InMemoryUserDefaults.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace TestSupport {

// Installs a fresh in-memory database as the process-wide one for the
// lifetime of the object and hands it out.
class ScopedDefaults {
public:
    ScopedDefaults()
    {
        auto db = std::make_unique<InMemoryUserDefaults>();
        db_ = db.get();
        UserDefaults::setStandard(std::move(db));
    }
    ~ScopedDefaults() { UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>()); }
    InMemoryUserDefaults& db() { return *db_; }

private:
    InMemoryUserDefaults* db_;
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
