/*
 * Checks what a capturer delivers when its grabs come from a script instead of a screen: the first
 * frame, the steps, the stop, the frame limit, and a manual driver that takes the steps by itself.
 * Page frames are windows of 240 rows cut from one generated page, so an expected long image is
 * simply a taller cut of that page. Some scripts follow a variable that the test moves, others
 * move the page on with the grab number n.
 */
#include "ScrollCapture/Drivers/ManualScrollDriver.h"
#include "ScrollCapture/Drivers/ScrollCapturer.h"

#include "ScriptedCapture.h"
#include "support/TestSupport.h"
#include "support/scroll/GeneratedPage.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr int width = 320;
constexpr int frameHeight = 240;

const QImage& page()
{
    static const QImage image = generatedPage(width, 4000, 7);
    return image;
}

PointImage frame(int top)
{
    return PointImage::fromPixels(frameAt(page(), top, frameHeight));
}

using Harness = ScriptedCapture;

bool samePixels(const QImage& a, const QImage& b)
{
    // QImage counts images of different formats as unequal, so both are brought to one format
    // before their pixels are compared.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ScrollCapturerTest, AFailedFirstGrabEndsWithoutImageAndTakesNoFinalGrab)
{
    Harness h([](int) { return std::nullopt; });
    EXPECT_EQ(h.start(), false);
    const ScrollCapturer::Result result = h.stop();
    EXPECT_FALSE(result.image.has_value());
    EXPECT_TRUE(result.isIncomplete);
    EXPECT_FALSE(result.reachedFrameLimit);
    // The failed grab at the start is the only one: stop adds no final grab when there is no first
    // frame.
    EXPECT_EQ(h.grabs, 1);
}

TEST(ScrollCapturerTest, AnEmptyAreaFailsAtStart)
{
    // What the screen grab gives for an area without width or height.
    Harness h([](int) { return std::optional<PointImage>(PointImage(QImage(), QSizeF(0, 10))); });
    EXPECT_EQ(h.start(), false);
    EXPECT_FALSE(h.stop().image.has_value());
}

TEST(ScrollCapturerTest, StoppingRightAfterStartGivesTheFirstFrameAlone)
{
    // The point size is half the pixel size, 160 by 120 for 320 by 240, so a result that mixed up
    // the two would show.
    const PointImage first(frameAt(page(), 0, frameHeight), QSizeF(width / 2.0, frameHeight / 2.0));
    Harness h([&](int) { return first; });
    EXPECT_EQ(h.start(), true);
    const ScrollCapturer::Result result = h.stop();
    ASSERT_TRUE(result.image.has_value());
    EXPECT_TRUE(samePixels(result.image->pixels, first.pixels));
    EXPECT_EQ(result.image->pointSize, first.pointSize);
    EXPECT_FALSE(result.isIncomplete);
    EXPECT_FALSE(result.reachedFrameLimit);
    // The first and the final grab are settled: two grabs at rest each.
    EXPECT_EQ(h.grabs, 4);
}

TEST(ScrollCapturerTest, StoppingTwiceDeliversTheSameResultWithoutGrabbingAgain)
{
    std::atomic<int> top { 0 };
    Harness h([&](int) { return frame(top); });
    ASSERT_EQ(h.start(), true);
    top = 40;
    EXPECT_EQ(h.capturer->captureSynchronously(false), ScrollCapturer::FrameOutcome::appended);
    const ScrollCapturer::Result first = h.stop();
    const int grabsAfterFirst = h.grabs;
    // The content session ends right after the result is handed over.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return h.ended.load(); }));
    const ScrollCapturer::Result second = h.stop();
    EXPECT_EQ(h.grabs, grabsAfterFirst);
    ASSERT_TRUE(first.image && second.image);
    EXPECT_TRUE(samePixels(first.image->pixels, second.image->pixels));
    EXPECT_EQ(first.isIncomplete, second.isIncomplete);
    EXPECT_EQ(first.reachedFrameLimit, second.reachedFrameLimit);
    // Steps after the stop grab nothing.
    EXPECT_EQ(h.capturer->captureSynchronously(false), ScrollCapturer::FrameOutcome::noNewContent);
    EXPECT_EQ(h.grabs, grabsAfterFirst);
}

TEST(ScrollCapturerTest, StepsReportWhatEachGrabDid)
{
    std::atomic<int> top { 0 };
    std::atomic<bool> failing { false };
    Harness h([&](int) -> std::optional<PointImage> {
        if (failing) {
            return std::nullopt;
        }
        return frame(top);
    });
    int previews = 0;
    QSizeF lastPreview;
    h.capturer->onPreviewUpdated = [&](const PointImage& preview) {
        ++previews;
        lastPreview = preview.pointSize;
    };
    ASSERT_EQ(h.start(), true);
    using O = ScrollCapturer::FrameOutcome;
    // From a first frame at row 0 the image grows from 240 to 300 rows at 60, stays so when 60 is
    // grabbed again and when the page goes back to 20, whose rows 20 to 259 it already holds, and
    // reaches 360 rows at 120.
    const auto stepAt = [&](int at) {
        top = at;
        return h.capturer->captureSynchronously(false);
    };
    EXPECT_EQ(stepAt(60), O::appended);
    EXPECT_EQ(stepAt(60), O::noNewContent);
    EXPECT_EQ(stepAt(20), O::revisited);
    EXPECT_EQ(stepAt(120), O::appended);
    failing = true;
    EXPECT_EQ(h.capturer->captureSynchronously(false), O::retry);
    failing = false;
    // Previews can arrive later than the steps that cause them, so the test waits. Three are
    // expected: one for the first frame and one for each of the two appended steps.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return previews == 3; }));
    EXPECT_EQ(lastPreview, QSizeF(width, frameHeight + 120));
    // A failed step marks the image incomplete until a later grab is placed.
    const ScrollCapturer::Result result = h.stop();
    ASSERT_TRUE(result.image.has_value());
    EXPECT_TRUE(samePixels(result.image->pixels, frameAt(page(), 0, frameHeight + 120)));
    EXPECT_FALSE(result.isIncomplete);
}

TEST(ScrollCapturerTest, SettledGrabsOfMovingContentGiveUpAfterTheWait)
{
    // The page creeps by 4 rows on every grab and never comes to rest.
    Harness h([](int n) { return frame(4 * n); });
    double before = h.clock.now();
    ASSERT_EQ(h.start(), true);
    // Grabs at 0, 0.06, … 0.60 s: the newest one is used as it is.
    const int startGrabs = h.grabs;
    EXPECT_EQ(startGrabs, 11);
    EXPECT_GE(h.clock.now() - before, ScrollCapturer::stabilityWaitSeconds);
    before = h.clock.now();
    const ScrollCapturer::Result result = h.stop();
    const double waited = h.clock.now() - before;
    EXPECT_GE(waited, ScrollCapturer::stabilityWaitSeconds);
    // The upper bound shows that the wait ends at the first poll to reach the limit, not one poll
    // later. Grabs cost no fake time here, so only the waits between them count.
    EXPECT_LT(waited, ScrollCapturer::stabilityWaitSeconds + ScrollCapturer::stabilityPollSeconds);
    const int finalGrabs = h.grabs - startGrabs;
    EXPECT_EQ(finalGrabs, 11);
    ASSERT_TRUE(result.image.has_value());
    // Start uses grab 10, at row 40. The eleven final grabs are 11 to 21, the last at row 84, so
    // the image runs from row 40 to row 323: 240 + 4 * 11 = 284 rows.
    EXPECT_TRUE(samePixels(result.image->pixels, frameAt(page(), 4 * (startGrabs - 1), frameHeight + 4 * finalGrabs)));
}

TEST(ScrollCapturerTest, AFirstFrameIsTakenOnceTheAreaHasSettled)
{
    // The window beneath redraws what the overlay uncovered: the first grab
    // still shows something else. Slow grabs (a busy display) that use up
    // the wait, in two grabs, in one, or in more than one, neither make that
    // first grab the settled one nor fail the start.
    const PointImage stale = PointImage::fromPixels(frameAt(generatedPage(width, frameHeight, 99), 0, frameHeight));
    constexpr double wait = ScrollCapturer::stabilityWaitSeconds;
    for (const double grabSeconds : { 0.0, wait / 2, wait - 0.05, wait + 0.1 }) {
        SCOPED_TRACE(grabSeconds);
        Harness h([&](int n) { return n == 0 ? stale : frame(0); }, grabSeconds);
        ASSERT_EQ(h.start(), true);
        std::optional<ScrollCapturer::FrameOutcome> outcome = h.capturer->captureSynchronously(false);
        // This grab shows row 0 again, so finding nothing new means that the start kept the
        // settled page and not the stale frame.
        EXPECT_EQ(outcome, ScrollCapturer::FrameOutcome::noNewContent);
        const ScrollCapturer::Result result = h.stop();
        ASSERT_TRUE(result.image.has_value());
        EXPECT_TRUE(samePixels(result.image->pixels, frame(0).pixels));
        EXPECT_FALSE(result.isIncomplete);
    }
}

TEST(ScrollCapturerTest, TheFrameLimitStopsAppendingAndSkipsTheFinalGrab)
{
    // Every grab moves the page by 20 rows.
    Harness h([](int n) { return frame(20 * n); });
    ASSERT_EQ(h.start(), true);
    using O = ScrollCapturer::FrameOutcome;
    // The first frame counts towards the limit, so the loop starts at 1 and appends maxFrames - 1
    // more.
    for (int i = 1; i < ScrollCapturer::maxFrames; ++i) {
        ASSERT_EQ(h.capturer->captureSynchronously(false), O::appended) << i;
    }
    EXPECT_EQ(h.capturer->captureSynchronously(false), O::atFrameLimit);
    const int grabs = h.grabs;
    const ScrollCapturer::Result result = h.stop();
    EXPECT_EQ(h.grabs, grabs);
    EXPECT_TRUE(result.reachedFrameLimit);
    ASSERT_TRUE(result.image.has_value());
    // Only the moves after the frame kept at the start add rows, 20 for each append, so the number
    // of grabs that the start took does not matter.
    EXPECT_EQ(result.image->pixels.height(), frameHeight + 20 * (ScrollCapturer::maxFrames - 1));
}

TEST(ScrollCapturerTest, NoCallbackArrivesAfterTheCapturerIsGone)
{
    Harness h([](int n) { return frame(30 * n); });
    bool called = false;
    h.capturer->onPreviewUpdated = [&](const PointImage&) { called = true; };
    h.capturer->start([&](bool) { called = true; });
    // The capturer goes before the events are processed below, so a callback already queued for
    // this thread must be dropped, not delivered late.
    h.capturer.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

TEST(ManualScrollDriverTest, StepsUntilTheFrameLimitAndReportsItOnce)
{
    // The user keeps scrolling: every grab shows 20 new rows.
    Harness h([](int n) { return frame(20 * n); });
    ASSERT_EQ(h.start(), true);
    int limits = 0;
    ManualScrollDriver driver(
        *h.capturer, [&] { ++limits; }, 0.01);
    driver.start();
    const int startGrabs = h.grabs;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return limits == 1; }, 60000));
    // The loop must have ended before the counts are read. Processing the events then delivers a
    // second report if one is still queued, which the next check would catch.
    driver.waitForLoop();
    QCoreApplication::processEvents();
    EXPECT_EQ(limits, 1);
    // 99 frames appended, then one refused.
    EXPECT_EQ(h.grabs - startGrabs, ScrollCapturer::maxFrames);
    EXPECT_TRUE(h.stop().reachedFrameLimit);
}

TEST(ManualScrollDriverTest, AStoppedDriverTakesNoMoreSteps)
{
    Harness h([](int n) { return frame(20 * n); });
    ASSERT_EQ(h.start(), true);
    ManualScrollDriver driver(
        *h.capturer, [] {}, 0.01);
    driver.start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return h.grabs >= 3; }));
    driver.stop();
    // A step under way when the driver is stopped may still grab, so the count is read only once
    // the loop has ended.
    driver.waitForLoop();
    const int grabs = h.grabs;
    // A direct step still appends and takes exactly one grab: stopping the driver does not stop
    // the capturer.
    EXPECT_EQ(h.capturer->captureSynchronously(false), ScrollCapturer::FrameOutcome::appended);
    EXPECT_EQ(h.grabs, grabs + 1);
}
