/*
 * Checks that AsyncDeadline::run passes on an operation's value or exception, and that it throws
 * by itself when the limit passes or the caller cancels, even while the operation is still
 * running. The slow cases share an operation that reports through flags and loops until its
 * release flag is set, so each test that starts one must set that flag before it ends.
 */
#include "Platform/AsyncDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace {

using namespace std::chrono_literals;

// An operation that ignores cancellation until released, and records it.
struct SlowOperation {
    // The flags are held by shared pointers because the operation can still be reading them after
    // run has thrown and this struct is gone.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> sawCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>>(false);

    std::function<int(const CancellationToken&)> operation() const
    {
        auto r = release, c = sawCancel, e = ended, s = started;
        return [r, c, e, s](const CancellationToken& token) {
            *s = true;
            while (!*r) {
                // Cancellation is only noted and the loop goes on, so a run that waited for its
                // operation would hang here.
                if (token.isCancelled()) {
                    *c = true;
                }
                std::this_thread::sleep_for(1ms);
            }
            *e = true;
            return 7;
        };
    }
};

TEST(AsyncDeadline, ValueOrErrorOfAFastOperation)
{
    EXPECT_EQ(AsyncDeadline::run<int>(5.0, [](const CancellationToken&) { return 42; }), 42);
    EXPECT_THROW(
        AsyncDeadline::run<int>(5.0, [](const CancellationToken&) -> int { throw std::invalid_argument("bad"); }),
        std::invalid_argument);
}

TEST(AsyncDeadline, LimitPassesFirst)
{
    // Zero, negative and NaN limits must time out as well, not wait without end.
    for (double limit : { 0.02, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() }) {
        SlowOperation slow;
        EXPECT_THROW(AsyncDeadline::run<int>(limit, slow.operation()), AsyncDeadline::TimedOut) << limit;
        // The operation is asked to stop but not waited for.
        EXPECT_FALSE(slow.ended->load());
        // The operation may notice the cancellation only after run has thrown, so poll for it,
        // with a bound of 2000 sleeps of 1 ms.
        for (int i = 0; i < 2000 && !slow.sawCancel->load(); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(slow.sawCancel->load());
        *slow.release = true;
    }
}

TEST(AsyncDeadline, CallerCancellation)
{
    // Already cancelled: the operation still starts and is told to stop.
    {
        SlowOperation slow;
        CancellationToken caller;
        caller.cancel();
        EXPECT_THROW(AsyncDeadline::run<int>(10.0, slow.operation(), caller), CancellationError);
        for (int i = 0; i < 2000 && !slow.sawCancel->load(); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(slow.sawCancel->load());
        *slow.release = true;
    }
    // Cancelled while waiting.
    {
        SlowOperation slow;
        CancellationToken caller;
        // Waiting for the started flag makes the cancellation arrive while the operation is
        // running; the captured copy of the token cancels the caller's.
        std::thread canceller([caller, started = slow.started] {
            while (!*started) {
                std::this_thread::sleep_for(1ms);
            }
            caller.cancel();
        });
        EXPECT_THROW(AsyncDeadline::run<int>(10.0, slow.operation(), caller), CancellationError);
        canceller.join();
        *slow.release = true;
    }
}

TEST(AsyncDeadline, ConcurrentCallsGetTheirOwnOutcome)
{
    std::vector<std::thread> threads;
    std::atomic<int> values { 0 }, timeouts { 0 };
    SlowOperation slow;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            if (i % 2 == 0) {
                // The comparison adds 1 for a matching result, so i = 0, 2, 4 and 6 bring the sum
                // to 4.
                values += AsyncDeadline::run<int>(5.0, [i](const CancellationToken&) { return i; }) == i;
            } else {
                try {
                    AsyncDeadline::run<int>(0.03, slow.operation());
                } catch (const AsyncDeadline::TimedOut&) {
                    ++timeouts;
                }
            }
        });
    }
    // Joining before the release proves that the four timeouts came while their operations were
    // still looping.
    for (auto& t : threads) {
        t.join();
    }
    *slow.release = true;
    EXPECT_EQ(values.load(), 4);
    EXPECT_EQ(timeouts.load(), 4);
}

} // namespace
