/*
 * Exercises handing work from a background queue to the main thread, and the checks that stop a
 * program which mixes the two up. A test body runs on the main thread, so posted work can run just
 * while the body waits in waitUntil, and flags it sets there need no lock. Ordering between two
 * posts serves as proof that an earlier one was dropped.
 */
#include "Platform/MainThread.h"

#include "Platform/Fakes/InMemoryUserDefaults.h"
#include "Platform/SerialQueue.h"
#include "Platform/UsageChecks.h"
#include "support/TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(MainThread, WorkPostedFromAQueueRunsOnTheMainThreadInOrder)
{
    QObject context;
    const MainThread::Delivery delivery(&context);
    SerialQueue queue(QStringLiteral("vistel.test-queue"));
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        queue.async([&, i] {
            delivery.post([&, i] {
                EXPECT_TRUE(MainThread::isCurrent());
                order.push_back(i);
            });
        });
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

TEST(MainThread, WorkIsDroppedOnceItsContextIsGone)
{
    auto context = std::make_unique<QObject>();
    const MainThread::Delivery delivery(context.get());
    SerialQueue queue(QStringLiteral("vistel.test-queue"));
    bool ran = false;
    bool sentinel = false;
    QObject survivor;
    // sync returns after the post has been made, so the work is already pending when the context
    // is destroyed. The main thread has had no chance to run it in between.
    queue.sync([&] { delivery.post([&] { ran = true; }); });
    context.reset();
    // Posted after the dropped work, so it arrives after it would have.
    MainThread::post(&survivor, [&] { sentinel = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sentinel; }));
    EXPECT_FALSE(ran);

    // A post through a delivery whose context is already gone is dropped too.
    delivery.post([&] { ran = true; });
    sentinel = false;
    MainThread::post(&survivor, [&] { sentinel = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sentinel; }));
    EXPECT_FALSE(ran);
}

TEST(MainThread, RunAndWaitReturnsTheMainThreadsResult)
{
    SerialQueue queue(QStringLiteral("vistel.test-queue"));
    bool onMain = false;
    bool finished = false;
    // This must be async. With sync the main thread would block on the queue while runAndWait
    // blocks on the main thread, and neither would go on.
    queue.async([&] {
        onMain = MainThread::runAndWait([] { return MainThread::isCurrent(); });
        finished = true;
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished; }));
    EXPECT_TRUE(onMain);
    // On the main thread itself the call has to run the work directly, since waiting for its own
    // thread would hang.
    EXPECT_EQ(MainThread::runAndWait([] { return 7; }), 7);
}

TEST(UsageChecksDeathTest, MisusesStopTheProgramInCheckedBuilds)
{
    if (!UsageChecks::enabled()) {
        GTEST_SKIP() << "usage checks are off in this build";
    }
    // The threadsafe style runs the test program again for a death test instead of continuing in a
    // bare fork, which would lack the queue's thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SerialQueue queue(QStringLiteral("vistel.test-queue"));
    EXPECT_DEATH(queue.check("Example::onQueue"), "Example::onQueue must run on vistel.test-queue");
    EXPECT_DEATH(
        queue.sync([] { MainThread::check("Example::onMain"); }), "Example::onMain must run on the main thread");
    EXPECT_DEATH(MainThread::Delivery(nullptr), "MainThread::Delivery needs a context object");
    // An installed database that was handed out is never swapped under its users.
    UserDefaults& handedOut = UserDefaults::standard();
    EXPECT_DEATH(UserDefaults::setStandard(std::make_unique<InMemoryUserDefaults>()),
        "after the standard database was handed out");
    // The statement above died in a child process, so here the first database must still be
    // installed.
    EXPECT_EQ(&UserDefaults::standard(), &handedOut);
    queue.sync([&] { queue.check("Example::onQueue"); });
    MainThread::check("Example::onMain");
}
