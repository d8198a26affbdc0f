/*
 * Takes unsettled capture steps at a steady pace on its own queue until it is stopped or the frame
 * limit is reached. Both ways out go through stopped_, which is guarded by lock_ and also cuts the
 * wait between steps short.
 */
#include "ScrollCapture/Drivers/ManualScrollDriver.h"

#include "Platform/SerialQueue.h"
#include "ScrollCapture/Drivers/ScrollCapturer.h"

#include <chrono>

ManualScrollDriver::ManualScrollDriver(
    ScrollCapturer& capturer, std::function<void()> onFrameLimit, double intervalSeconds)
    : capturer_(capturer)
    , onFrameLimit_(std::move(onFrameLimit))
    , intervalSeconds_(intervalSeconds)
    , delivery_(this)
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.manual-scroll-capture")))
{
}

ManualScrollDriver::~ManualScrollDriver()
{
    // run() has no other end than the flag or the frame limit, so the flag must be set before the
    // queue goes.
    stop();
    queue_.reset();
}

void ManualScrollDriver::start()
{
    queue_->async([this] { run(); });
}

void ManualScrollDriver::stop()
{
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
    }
    wake_.notify_all();
}

void ManualScrollDriver::waitForLoop()
{
    queue_->waitUntilIdle();
}

void ManualScrollDriver::run()
{
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(intervalSeconds_));
    auto next = std::chrono::steady_clock::now();
    while (true) {
        next += interval;
        {
            std::unique_lock guard(lock_);
            if (wake_.wait_until(guard, next, [this] { return stopped_; })) {
                return;
            }
        }
        // A step that ran long is followed at once by the next.
        next = std::max(next, std::chrono::steady_clock::now() - interval);
        // Called without lock_, so stop() does not have to wait for a grab. Outcomes other than
        // the frame limit, failed grabs included, just lead to the next step.
        if (capturer_.captureSynchronously(false) == ScrollCapturer::FrameOutcome::atFrameLimit) {
            std::lock_guard guard(lock_);
            // A stop that came during the step wins, and the limit is then not reported.
            if (stopped_) {
                return;
            }
            stopped_ = true;
            delivery_.post([this] {
                if (onFrameLimit_) {
                    onFrameLimit_();
                }
            });
            return;
        }
    }
}
