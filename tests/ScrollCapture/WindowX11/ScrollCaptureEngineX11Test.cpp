/*
 * Scrolls a real list window with synthetic wheel clicks and checks that the stitched capture
 * equals the list drawn in one piece. AutoScroller sets the pace: at each step it calls a lambda
 * that has ScrollCapturer take a frame and translates the outcome into the result the scroller
 * goes on. The capturer has to report its start before scrolling begins, and stitching is
 * requested only once the scroller has given its finish reason.
 */
#include "Capture/Screen/CaptureScreen.h"
#include "Platform/ScreenCaptureBackendFactory.h"
#include "Platform/SyntheticInput.h"
#include "ScrollCapture/Drivers/AutoScroller.h"
#include "ScrollCapture/Drivers/ScreenAreaGrabSource.h"
#include "ScrollCapture/Drivers/ScrollCapturer.h"

#include "support/scroll/ScrollingListWindow.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using ScrollCaptureEngineX11Test = TestSupport::X11DesktopTest;

TEST_F(ScrollCaptureEngineX11Test, ScrollingAListByWheelClicksStitchesItRowForRow)
{
    const QRect area(120, 100, 320, 300);
    ScrollingListWindow list(120, area);
    list.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return list.windowHandle() && list.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();

    ScreenCapturer::Environment environment;
    environment.backend = ScreenCaptureBackendFactory::make();
    const CaptureScreen screen = CaptureScreen::from(list.screen(), environment.backend->shareableContent({}));
    ScrollCapturer capturer(std::make_unique<ScreenAreaGrabSource>(
        environment, QRectF(area), screen, std::vector<quint32> { static_cast<quint32>(list.winId()) }));
    // Empty until the callback runs, so the wait can tell a start not yet reported from one that
    // failed.
    std::optional<bool> started;
    capturer.start([&](bool ok) { started = ok; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return started.has_value(); }));
    ASSERT_TRUE(*started);

    const std::unique_ptr<SyntheticInput> input = SyntheticInputFactory::make();
    std::atomic<int> steps { 0 };
    std::atomic<int> stalls { 0 };
    std::optional<AutoScroller::FinishReason> finished;
    // The scroller gets a bare pointer to the input, which is declared earlier and therefore
    // destroyed later.
    AutoScroller scroller(QRectF(area).center(), QRectF(area), 480, 4, nullptr, { input.get(), nullptr, 1 });
    scroller.start(
        [&] {
            ++steps;
            switch (capturer.captureSynchronously(false)) {
            case ScrollCapturer::FrameOutcome::appended:
                // New rows reset the count, so it holds only the stalls since the last appended
                // frame: two stalls, an append and four more stalls give 4, not 6. Revisited and
                // retried frames leave it as it is.
                stalls = 0;
                return AutoScroller::StepResult::progressed;
            case ScrollCapturer::FrameOutcome::revisited:
                return AutoScroller::StepResult::revisited;
            case ScrollCapturer::FrameOutcome::noNewContent:
                ++stalls;
                return AutoScroller::StepResult::stalled;
            case ScrollCapturer::FrameOutcome::retry:
                return AutoScroller::StepResult::retry;
            case ScrollCapturer::FrameOutcome::atFrameLimit:
                return AutoScroller::StepResult::finished;
            }
            // Reached only by a value outside the cases above; it gives the lambda a result on
            // every path.
            return AutoScroller::StepResult::retry;
        },
        [&](AutoScroller::FinishReason reason) { finished = reason; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished.has_value(); }, 120000));
    EXPECT_EQ(*finished, AutoScroller::FinishReason::completed);
    EXPECT_EQ(list.offset(), list.maximumOffset());
    // The end of the list: four steps that scrolled and brought nothing new.
    EXPECT_GE(stalls, 4);
    scroller.stop();

    std::optional<ScrollCapturer::Result> result;
    capturer.stopAndStitch([&](const ScrollCapturer::Result& r) { result = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    // This must stop the test on failure, because the lines below dereference the image.
    ASSERT_TRUE(result->image.has_value());
    EXPECT_FALSE(result->isIncomplete);
    const QImage expected = list.fullRendering();
    EXPECT_EQ(result->image->pixels.size(), expected.size());
    EXPECT_EQ(firstDifferentRow(result->image->pixels, expected), std::nullopt) << steps << " steps";
}
