/*
 * Checks that a queue runs its work in order on one thread of its own, and that destroying it
 * finishes what was queued.
 */
#include "Platform/SerialQueue.h"

#include <QThread>

#include <gtest/gtest.h>

#include <vector>

TEST(SerialQueue, RunsWorkInOrderOnItsOwnThread)
{
    SerialQueue queue(QStringLiteral("vistel.test-queue"));
    std::vector<int> order;
    QThread* worker = nullptr;
    for (int i = 0; i < 100; ++i) {
        queue.async([&order, i, &worker, &queue] {
            order.push_back(i);
            worker = QThread::currentThread();
            EXPECT_TRUE(queue.isCurrent());
        });
    }
    // The worker writes order and worker without a lock, so they may be read only after this wait.
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DestructionRunsWhatWasQueued)
{
    int ran = 0;
    {
        SerialQueue queue(QStringLiteral("vistel.test-queue"));
        for (int i = 0; i < 10; ++i) {
            queue.async([&ran] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 10);
}
