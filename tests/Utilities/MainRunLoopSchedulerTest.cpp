/*
 * Checks that blocks handed over from other threads run on the main thread, and when they run.
 * Blocks given to perform() run even while a menu or modal dialog is open; those given to
 * performInDefaultMode() are held until it has closed. The tests queue blocks from a short-lived
 * thread, join it so that the queueing order is fixed, and then let the main thread's event loop
 * run until the blocks have recorded themselves. The last test repeats this in a fresh process.
 */
#include "Utilities/MainRunLoopScheduler.h"

#include "support/TestSupport.h"

#include <QDialog>
#include <QMenu>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

namespace {

TEST(MainRunLoopSchedulerTest, BlocksFromOtherThreadsRunOnTheMainThreadInOrder)
{
    // Needs no lock: the blocks that change it are expected on the main thread, which is also the
    // thread that reads it.
    std::vector<int> ran;
    bool allOnMain = true;
    QThread* main = QThread::currentThread();
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            // i is captured by value because the block may run after the loop has moved on; the
            // other captures are locals that outlive the wait below.
            MainRunLoopScheduler::perform([&, i] {
                allOnMain = allOnMain && QThread::currentThread() == main;
                ran.push_back(i);
            });
        }
    });
    // The blocks can't run while the main thread is stuck in join(); they run once waitUntil()
    // lets events through.
    worker.join();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ran.size() == 50; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    }
}

TEST(MainRunLoopSchedulerTest, OpenMenuHoldsOnlyDefaultModeBlocks)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    // popup() returns at once, unlike exec(), so the test can go on queueing blocks while the menu
    // is open.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menu.isVisible(); }));

    std::vector<QString> ran;
    MainRunLoopScheduler::performInDefaultMode([&] { ran.push_back(QStringLiteral("default1")); });
    std::thread([&] {
        MainRunLoopScheduler::performInDefaultMode([&] { ran.push_back(QStringLiteral("default2")); });
        // Queued last yet expected first, because the two blocks before it are held by the open
        // menu.
        MainRunLoopScheduler::perform([&] { ran.push_back(QStringLiteral("common")); });
    }).join();

    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ran.empty(); }));
    // Give held blocks every chance to run early.
    TestSupport::waitUntil([] { return false; }, 100);
    EXPECT_EQ(ran, std::vector<QString> { QStringLiteral("common") });

    menu.close();
    // Closing the menu releases the held blocks in the order they were queued, whichever thread
    // queued them: "default1" from the main thread, then "default2" from the worker.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran,
        (std::vector<QString> { QStringLiteral("common"), QStringLiteral("default1"), QStringLiteral("default2") }));
}

TEST(MainRunLoopSchedulerTest, ModalDialogRunsCommonBlocksInItsOwnLoop)
{
    QDialog dialog;
    bool commonRanDuringModal = false;
    bool defaultRanDuringModal = false;
    bool defaultRan = false;
    // A zero timer fires only once an event loop runs, here the one inside exec(), so the blocks
    // are queued while the dialog is already modal.
    QTimer::singleShot(0, &dialog, [&] {
        std::thread([&] {
            MainRunLoopScheduler::performInDefaultMode([&] {
                defaultRan = true;
                defaultRanDuringModal = dialog.isVisible();
            });
            MainRunLoopScheduler::perform([&] {
                commonRanDuringModal = dialog.isVisible();
                // Ends exec() below, so the common block itself closes the dialog and the test can
                // go on.
                dialog.reject();
            });
        }).join();
        // Only reached when the common block never runs inside the modal loop.
        QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); });
    });
    dialog.exec();
    EXPECT_TRUE(commonRanDuringModal);
    // exec() has returned, but the held block must wait for the outer loop, which runs in the
    // waitUntil() below.
    EXPECT_FALSE(defaultRan);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return defaultRan; }));
    EXPECT_FALSE(defaultRanDuringModal);
}

} // namespace

// In a fresh process (the death-test child re-runs this program), so that the
// scheduler's first use really comes from a worker thread.
TEST(MainRunLoopSchedulerDeathTest, TheFirstCallMayComeFromAnyThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's verdict travels as its exit code, 0 for success, so the waits inside don't
    // assert; a block that never ran leaves a wrong size or list and gives 1. The common block's
    // place among the others is left open: a run of 2, 1, 3, 4 is filtered to 1, 3, 4 and passes.
    EXPECT_EXIT(
        {
            QThread* main = QThread::currentThread();
            std::vector<int> ran;
            bool allOnMain = true;
            std::thread([&] {
                // This is the scheduler's first use in the process, made off the main thread, and
                // its block must still land on the main thread.
                MainRunLoopScheduler::performInDefaultMode([&] {
                    allOnMain = allOnMain && QThread::currentThread() == main;
                    ran.push_back(1);
                });
                MainRunLoopScheduler::perform([&] { ran.push_back(2); });
                MainRunLoopScheduler::performInDefaultMode([&] { ran.push_back(3); });
            }).join();
            TestSupport::waitUntil([&] { return ran.size() == 3; });
            // Held while a menu is open, released when it closes.
            QMenu menu;
            menu.addAction(QStringLiteral("Item"));
            menu.popup(QPoint(10, 10));
            TestSupport::waitUntil([&] { return menu.isVisible(); });
            std::thread([&] { MainRunLoopScheduler::performInDefaultMode([&] { ran.push_back(4); }); }).join();
            TestSupport::waitUntil([] { return false; }, 50);
            const bool held = ran.size() == 3;
            menu.close();
            TestSupport::waitUntil([&] { return ran.size() == 4; });
            // Blocks of one kind keep their order.
            std::vector<int> defaultMode;
            std::copy_if(ran.begin(), ran.end(), std::back_inserter(defaultMode), [](int i) { return i != 2; });
            std::exit(allOnMain && held && defaultMode == std::vector<int> { 1, 3, 4 } ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
