/*
 * Pins down how the queue shuts down while work is running, waiting or arriving late. Work that
 * has started is allowed to finish, and work still waiting or queued afterwards is dropped.
 * Promises and atomics force each interleaving, so the tests do not depend on sleeps.
 */
#include "History/Store/HistoryStoreQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

TEST(HistoryStoreQueueTest, WorkWaitingWhenTheStoreStopsNeverRuns)
{
    HistoryStoreQueue queue(QStringLiteral("vistel.history-test"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    std::atomic<int> ran { 0 };
    queue.async([released, &entered, &ran] {
        entered.set_value();
        released.wait();
        ++ran;
    });
    queue.async([&ran] { ran += 10; });
    // The first job must be running before stop(), or it would be dropped as well. It is released
    // only after stop(), so the second job is still waiting then. The three jobs add 1, 10 and
    // 100, so the sum shows which ran.
    entered.get_future().wait();
    queue.stop();
    release.set_value();
    queue.waitUntilIdle();
    queue.async([&ran] { ran += 100; });
    queue.waitUntilIdle();
    // Only the work that had started before the stop finished.
    EXPECT_EQ(ran, 1);
}

TEST(HistoryStoreQueueTest, StoppingWaitsForWorkThatHoldsTheStoreAlive)
{
    auto queue = std::make_unique<HistoryStoreQueue>(QStringLiteral("vistel.history-test"));
    std::promise<void> entered;
    std::atomic<bool> stopping { false };
    std::atomic<bool> finished { false };
    std::thread other(queue->whileAlive([&] {
        entered.set_value();
        while (!stopping) {
            std::this_thread::yield();
        }
        finished = true;
    }));
    entered.get_future().wait();
    // Must come before stop(), which waits for the callable; the other order would hang.
    stopping = true;
    queue->stop();
    EXPECT_TRUE(finished);
    other.join();

    bool ranAfterStop = false;
    queue->whileAlive([&] { ranAfterStop = true; })();
    EXPECT_FALSE(ranAfterStop);
}

TEST(HistoryStoreQueueTest, WorkInFlightStillReachesTheQueueWhileTheStoreGoes)
{
    auto queue = std::make_unique<HistoryStoreQueue>(QStringLiteral("vistel.history-test"));
    // reset() empties the unique_ptr before it deletes the queue, so the running job needs its own
    // pointer.
    HistoryStoreQueue* store = queue.get();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    std::atomic<bool> queuedLater { false };
    std::atomic<bool> finished { false };
    store->async([&, released] {
        entered.set_value();
        released.wait();
        store->check("in flight");
        store->async([&] { queuedLater = true; });
        finished = true;
    });
    entered.get_future().wait();
    std::thread destroying([&] { queue.reset(); });
    // The destructor has begun once work held alive no longer runs.
    bool stillAlive = true;
    // Releasing the job earlier could let its async() reach a queue that still accepts work, and
    // queuedLater would become true.
    while (stillAlive) {
        stillAlive = false;
        store->whileAlive([&] { stillAlive = true; })();
    }
    release.set_value();
    destroying.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedLater) << "work queued while the store goes never runs";
}
