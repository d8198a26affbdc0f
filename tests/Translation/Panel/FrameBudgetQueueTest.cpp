/*
 * Checks when a queue with a time budget runs its jobs, by letting jobs leave marks in a local
 * list and comparing that list afterwards. A queue that has just run a job makes later ones wait,
 * so some tests first spend the immediate run on an empty job and then queue what they want to
 * study. Waiting jobs need the event loop, which waitUntil() turns, and they capture locals by
 * reference, so those locals must live until the wait is over.
 */
#include "Translation/Panel/FrameBudgetQueue.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Spins instead of returning to the event loop, so no timer can tick while a job is using up its
// time. A span of 0 ms returns at once.
void busyFor(std::chrono::milliseconds span)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < std::chrono::nanoseconds(span).count()) { }
}

// Counts the turns timers get: two jobs that saw the same count ran without
// the event loop running anything in between.
struct LoopTurns {
    LoopTurns()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        // A zero interval lets the timer fire again each time the loop comes round, so count can
        // stand for loop turns.
        timer.start(0);
    }
    QTimer timer;
    int count = 0;
};

TEST(FrameBudgetQueueTest, AnIdleQueueRunsAtOnceAndLaterJobsWaitForTheNextPass)
{
    FrameBudgetQueue queue(20ms);
    QObject a;
    QObject b;
    std::vector<char> ran;
    queue.run(&a, [&] { ran.push_back('a'); });
    EXPECT_EQ(ran, std::vector<char>({ 'a' }));
    queue.run(&b, [&] { ran.push_back('b'); });
    EXPECT_TRUE(queue.isWaiting(&b));
    EXPECT_FALSE(queue.isWaiting(&a));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ran.size() == 2; }));
    EXPECT_FALSE(queue.isWaiting(&b));
}

// Asks a busy queue for that many jobs of that length at once; answers the
// loop turn each job saw.
std::vector<int> turnsOfJobsDueTogether(std::chrono::milliseconds budget, std::chrono::milliseconds jobLength, int jobs)
{
    FrameBudgetQueue queue(budget);
    LoopTurns turns;
    QObject starter;
    // Uses up the idle queue's immediate run; without it the first job of the loop below would run
    // inside run() and not wait with the others.
    queue.run(&starter, [] {});
    std::vector<std::unique_ptr<QObject>> owners;
    std::vector<int> seen;
    for (int i = 0; i < jobs; ++i) {
        // The queue is given raw pointers, so each owner lives on the heap, where it keeps its
        // address when the vector grows.
        owners.push_back(std::make_unique<QObject>());
        queue.run(owners.back().get(), [&] {
            seen.push_back(turns.count);
            busyFor(jobLength);
        });
    }
    EXPECT_TRUE(TestSupport::waitUntil([&] { return int(seen.size()) == jobs; }));
    return seen;
}

TEST(FrameBudgetQueueTest, JobsDueTogetherAreSpreadOverPassesByTheirTime)
{
    // Jobs of 4 ms against a budget of 6: one per pass, since a second
    // would run over.
    const std::vector<int> heavy = turnsOfJobsDueTogether(6ms, 4ms, 4);
    ASSERT_EQ(heavy.size(), 4u);
    for (size_t i = 1; i < heavy.size(); ++i) {
        EXPECT_LT(heavy[i - 1], heavy[i]) << "jobs " << i - 1 << " and " << i << " shared a pass";
    }
    // Cheap jobs share one.
    const std::vector<int> cheap = turnsOfJobsDueTogether(500ms, 0ms, 4);
    ASSERT_EQ(cheap.size(), 4u);
    // Jobs append in the order they run and count never falls, so equal ends mean that the jobs
    // between them saw the same turn too.
    EXPECT_EQ(cheap.front(), cheap.back());
}

TEST(FrameBudgetQueueTest, AnOwnersNewerJobReplacesItsWaitingOneAndGoneOwnersRunNothing)
{
    FrameBudgetQueue queue(20ms);
    QObject starter;
    queue.run(&starter, [] {});
    QObject card;
    auto gone = std::make_unique<QObject>();
    QObject cancelled;
    std::vector<QString> ran;
    queue.run(&card, [&] { ran.push_back("flush"); });
    queue.run(&card, [&] { ran.push_back("end"); });
    queue.run(gone.get(), [&] { ran.push_back("gone"); });
    queue.run(&cancelled, [&] { ran.push_back("cancelled"); });
    // Destroys the owner while its job is still waiting, which must drop the job.
    gone.reset();
    queue.cancel(&cancelled);
    EXPECT_FALSE(queue.isWaiting(&cancelled));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !queue.isWaiting(&card); }));
    // Let any straggler run before looking.
    QObject last;
    queue.run(&last, [&] { ran.push_back("last"); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ran.empty() && ran.back() == "last"; }));
    // The exact list rules out three jobs at once: the replaced "flush", the one whose owner is
    // gone and the cancelled one.
    EXPECT_EQ(ran, std::vector<QString>({ "end", "last" }));
}

TEST(FrameBudgetQueueTest, AJobAskingForAnotherLetsItWait)
{
    FrameBudgetQueue queue(20ms);
    QObject outer;
    QObject inner;
    std::vector<char> ran;
    // The inner request arrives while the outer job is still running. Were it run on the spot, 'i'
    // would come before 'o'.
    queue.run(&outer, [&] {
        queue.run(&inner, [&] { ran.push_back('i'); });
        ran.push_back('o');
    });
    EXPECT_EQ(ran, std::vector<char>({ 'o' }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.back(), 'i');
}

} // namespace
