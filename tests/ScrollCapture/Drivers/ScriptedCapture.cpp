/*
 * Drives a capturer with scripted frames on simulated time. The capturer asks the source for
 * grabs, the source moves the clock and calls the script, and the harness waits for the callbacks
 * of start and stop to hand them on as return values. The grab counter and the ended flag live in
 * the harness, so tests can read them while the capturer owns the source.
 */
#include "ScriptedCapture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

double FakeClock::now() const
{
    std::lock_guard guard(lock_);
    return now_;
}

void FakeClock::sleep(double seconds)
{
    std::lock_guard guard(lock_);
    now_ += std::max(0.0, seconds);
}

ScriptedGrabSource::ScriptedGrabSource(
    Script script, std::atomic<int>& grabs, std::atomic<bool>& ended, ScrollClock& clock, double grabSeconds)
    : script_(std::move(script))
    , grabs_(grabs)
    , ended_(ended)
    , clock_(clock)
    , grabSeconds_(grabSeconds)
{
}

std::optional<PointImage> ScriptedGrabSource::grab(double timeoutSeconds)
{
    if (ended_) {
        return std::nullopt;
    }
    // A grab too slow for its limit uses up only the limit, and neither calls the script nor
    // counts.
    if (grabSeconds_ > timeoutSeconds) {
        clock_.sleep(timeoutSeconds);
        return std::nullopt;
    }
    clock_.sleep(grabSeconds_);
    return script_(grabs_++);
}

ScriptedCapture::ScriptedCapture(ScriptedGrabSource::Script script, double grabSeconds)
    : capturer(std::make_unique<ScrollCapturer>(
        std::make_unique<ScriptedGrabSource>(std::move(script), grabs, ended, clock, grabSeconds), clock))
{
}

std::optional<bool> ScriptedCapture::start()
{
    std::optional<bool> started;
    capturer->start([&](bool appended) { started = appended; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return started.has_value(); }));
    return started;
}

ScrollCapturer::Result ScriptedCapture::stop()
{
    std::optional<ScrollCapturer::Result> result;
    capturer->stopAndStitch([&](const ScrollCapturer::Result& r) { result = r; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    return result.value_or(ScrollCapturer::Result {});
}
