#include "Platform/Fakes/ManualOneShotTimers.h"
#include "Platform/IdleRelease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kIdle = 60s;

// Counts the releases; a test may hold one inside until it lets it go.
struct Releases {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    bool holding = false;
    bool inside = false;
    // What the resource is: present until a release has run to its end.
    std::atomic<bool> loaded { true };

    void release()
    {
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !holding; });
        loaded = false;
        ++count;
        inside = false;
    }
    void letGo()
    {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }
    int released()
    {
        std::lock_guard lock(mutex);
        return count;
    }
};

// Timers whose handler has already started when a cancel comes: the cancel
// changes nothing.
class TimersThatFireRegardless final : public OneShotTimers {
public:
    TimerID schedule(std::chrono::milliseconds delay, std::function<void()> handler) override
    {
        return clock.schedule(delay, std::move(handler));
    }
    void cancel(TimerID) override { }

    ManualOneShotTimers clock;
};

} // namespace

TEST(IdleRelease, LetsGoOnceUnusedForTheIdleTimeAndNotWhileAUseRuns)
{
    ManualOneShotTimers timers;
    Releases releases;
    IdleRelease idle(kIdle, timers, [&] { releases.release(); });

    // Nothing to let go before the first use.
    timers.advance(10 * kIdle);
    EXPECT_EQ(releases.released(), 0);

    {
        const IdleRelease::Use use = idle.begin();
    }
    timers.advance(kIdle - 1ms);
    EXPECT_EQ(releases.released(), 0);
    timers.advance(1ms);
    EXPECT_EQ(releases.released(), 1);

    // A use that lasts longer than the idle time holds it off; the idle time
    // counts from its end.
    releases.loaded = true;
    std::optional<IdleRelease::Use> running = idle.begin();
    timers.advance(10 * kIdle);
    EXPECT_EQ(releases.released(), 1);
    running.reset();
    timers.advance(kIdle - 1ms);
    EXPECT_EQ(releases.released(), 1);
    timers.advance(1ms);
    EXPECT_EQ(releases.released(), 2);
}

// A timer of an earlier idle stretch that fires all the same, while a use
// runs or after a later one, lets nothing go.
TEST(IdleRelease, ATimerThatFiresAfterALaterUseBeganLetsNothingGo)
{
    TimersThatFireRegardless timers;
    Releases releases;
    IdleRelease idle(kIdle, timers, [&] { releases.release(); });
    {
        const IdleRelease::Use use = idle.begin();
    }
    timers.clock.advance(kIdle / 2);
    std::optional<IdleRelease::Use> running = idle.begin();
    timers.clock.advance(kIdle);
    EXPECT_EQ(releases.released(), 0) << "while a use runs";
    running.reset();
    {
        const IdleRelease::Use use = idle.begin();
    }
    timers.clock.advance(kIdle - 1ms);
    EXPECT_EQ(releases.released(), 0) << "before the idle time after the last use";
    timers.clock.advance(1ms);
    EXPECT_EQ(releases.released(), 1);
}

TEST(IdleRelease, UsesInARowKeepWhatTheyUse)
{
    ManualOneShotTimers timers;
    Releases releases;
    IdleRelease idle(kIdle, timers, [&] { releases.release(); });

    // A use every half idle time, then also two at once.
    for (int i = 0; i < 6; ++i) {
        {
            const IdleRelease::Use use = idle.begin();
        }
        timers.advance(kIdle / 2);
    }
    {
        const IdleRelease::Use first = idle.begin();
        const IdleRelease::Use second = idle.begin();
    }
    timers.advance(kIdle - 1ms);
    EXPECT_EQ(releases.released(), 0);
    EXPECT_EQ(timers.pendingCount(), 1);
    timers.advance(1ms);
    EXPECT_EQ(releases.released(), 1);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST(IdleRelease, AUseThatBeginsDuringTheReleaseWaitsForItsEnd)
{
    ManualOneShotTimers timers;
    Releases releases;
    IdleRelease idle(kIdle, timers, [&] { releases.release(); });
    {
        const IdleRelease::Use use = idle.begin();
    }
    releases.holding = true;
    // The timers' thread runs the release.
    std::thread timerThread([&] { timers.advance(kIdle); });
    {
        std::unique_lock lock(releases.mutex);
        ASSERT_TRUE(releases.changed.wait_for(lock, 20s, [&] { return releases.inside; }));
    }

    std::promise<bool> sawLoaded;
    std::future<bool> use = sawLoaded.get_future();
    std::thread user([&] {
        const IdleRelease::Use running = idle.begin();
        sawLoaded.set_value(releases.loaded.load());
    });
    // Still inside the release: the use has not begun.
    EXPECT_EQ(use.wait_for(200ms), std::future_status::timeout);
    releases.letGo();
    ASSERT_EQ(use.wait_for(20s), std::future_status::ready);
    // It found the resource gone, not half gone, and reloads it itself.
    EXPECT_FALSE(use.get());
    user.join();
    timerThread.join();
    EXPECT_EQ(releases.released(), 1);
}

TEST(IdleRelease, NothingIsLetGoOnceItIsDestroyed)
{
    ManualOneShotTimers timers;
    Releases releases;
    {
        IdleRelease idle(kIdle, timers, [&] { releases.release(); });
        {
            const IdleRelease::Use use = idle.begin();
        }
        EXPECT_EQ(timers.pendingCount(), 1);
    }
    EXPECT_EQ(timers.pendingCount(), 0);
    timers.advance(10 * kIdle);
    EXPECT_EQ(releases.released(), 0);
}
