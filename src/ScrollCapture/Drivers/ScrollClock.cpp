/*
 * Implements the scroll clock on the steady clock and a real thread sleep, as one instance for the
 * process.
 */
#include "ScrollCapture/Drivers/ScrollClock.h"

#include <chrono>
#include <thread>

namespace {

class SteadyScrollClock final : public ScrollClock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void sleep(double seconds) override
    {
        if (seconds > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
    }
};

} // namespace

ScrollClock& ScrollClock::system()
{
    // Built on the first call; the language makes that safe from several threads.
    static SteadyScrollClock clock;
    return clock;
}
