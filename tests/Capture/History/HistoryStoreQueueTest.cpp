/*
 * Stopping the queue drops work that has not begun, yet lets running work finish; promises and
 * atomics fix the interleaving so that neither test depends on timing.
 */
#include "Capture/History/HistoryStoreQueue.h"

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
    // Without this wait the stop could overtake the first job, and ran would stay 0.
    entered.get_future().wait();
    // This has to return while the first job is still blocked, because release is only set
    // afterwards.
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
    // Set before the stop, which waits for the spinning job; the other order would hang.
    stopping = true;
    queue->stop();
    // Checked before the join, which would hide a stop that returned early.
    EXPECT_TRUE(finished);
    other.join();

    bool ranAfterStop = false;
    queue->whileAlive([&] { ranAfterStop = true; })();
    EXPECT_FALSE(ranAfterStop);
}
