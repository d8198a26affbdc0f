/*
 * Runs two loops that share the motion, the click count and the stop flags under one mutex. The
 * motion loop turns elapsed time into travel and travel into wheel clicks. The capture loop runs a
 * step, lets the policy judge it, and then confirms travel or pauses the motion. A stop or a key
 * press sets both flags and wakes both loops, whereas a normal end sets only motionEnded_, which
 * is how the final callback tells them apart.
 */
#include "ScrollCapture/Drivers/AutoScroller.h"

#include "Platform/KeyboardGrab.h"
#include "Platform/SerialQueue.h"
#include "Platform/SyntheticInput.h"

#include <chrono>
#include <cmath>

namespace {

// Shares its time base with lastTick_ and the capture deadlines, so these can be subtracted from
// one another.
double uptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

AutoScroller::AutoScroller(QPointF centerPoint, QRectF blockingRect, double speedPointsPerSecond, int stallThreshold,
    std::function<void()> onKeyPressed, Devices devices)
    : location_(centerPoint)
    , blockingRect_(blockingRect)
    , stallThreshold_(stallThreshold)
    , onKeyPressed_(std::move(onKeyPressed))
    , devices_(devices)
    , delivery_(this)
    , motion_(AutoScrollMotion::make(speedPointsPerSecond, blockingRect.height()))
    , motionQueue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.auto-scroll-motion")))
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.auto-scroll")))
{
}

AutoScroller::~AutoScroller()
{
    // Must come before the queues are torn down, since otherwise the loops would have no reason to
    // return.
    stop();
    // Both loops see the flag at once; a running capture step completes first.
    queue_.reset();
    motionQueue_.reset();
}

void AutoScroller::start(std::function<StepResult()> captureStep, std::function<void(FinishReason)> onFinished)
{
    MainThread::check("AutoScroller::start");
    installInputBlocker();
    {
        std::lock_guard guard(lock_);
        // Set before the motion is queued: from the initial 0, the first tick would take the
        // clock's whole reading as elapsed time.
        lastTick_ = uptime();
    }
    motionQueue_->async([this] { runMotion(); });
    queue_->async([this, captureStep = std::move(captureStep), onFinished = std::move(onFinished)] {
        runLoop(captureStep, onFinished);
    });
}

void AutoScroller::stop()
{
    {
        // The flags change under the lock so that a loop which has just tested them and is about
        // to wait cannot miss the wake-up.
        std::lock_guard guard(lock_);
        cancelledFlag_ = true;
        motionEnded_ = true;
    }
    wake_.notify_all();
    removeInputBlockerOnMain();
}

// blockerInstalled_ has no lock of its own; it is read and written on the main thread alone, so a
// call from another thread is posted there.
void AutoScroller::removeInputBlockerOnMain()
{
    if (MainThread::isCurrent()) {
        removeInputBlocker();
        return;
    }
    delivery_.post([this] { removeInputBlocker(); });
}

void AutoScroller::waitForLoops()
{
    // The capture loop comes first. However it returns, motionEnded_ is set by then, so the wait
    // for the motion loop ends too.
    queue_->waitUntilIdle();
    motionQueue_->waitUntilIdle();
}

AutoScrollMotion AutoScroller::motion() const
{
    std::lock_guard guard(lock_);
    return motion_;
}

int AutoScroller::postedWheelClicks() const
{
    std::lock_guard guard(lock_);
    return postedClicks_;
}

bool AutoScroller::isStopped() const
{
    std::lock_guard guard(lock_);
    return cancelledFlag_;
}

void AutoScroller::installInputBlocker()
{
    if (!devices_.keyboard || blockerInstalled_) {
        return;
    }
    // Without the grab, scrolling and capturing run on; keys then reach the
    // session through the overlay's monitors.
    blockerInstalled_ = devices_.keyboard->grab([this] { handleKeyDown(); });
}

void AutoScroller::removeInputBlocker()
{
    if (!blockerInstalled_) {
        return;
    }
    blockerInstalled_ = false;
    devices_.keyboard->release();
}

// Stops both loops but leaves the keyboard grabbed until the blocker is removed. Only the call
// that sets cancelledFlag_ posts onKeyPressed_, so further keys, or a key after stop(), report
// nothing. A finish still on its way to the main thread is dropped as well.
void AutoScroller::handleKeyDown()
{
    bool wasCancelled = false;
    {
        std::lock_guard guard(lock_);
        wasCancelled = cancelledFlag_;
        cancelledFlag_ = true;
        motionEnded_ = true;
    }
    wake_.notify_all();
    if (!wasCancelled && onKeyPressed_) {
        delivery_.post(onKeyPressed_);
    }
}

void AutoScroller::runMotion()
{
    std::unique_lock guard(lock_);
    auto next = std::chrono::steady_clock::now();
    while (!motionEnded_) {
        // Deadlines advance from the previous deadline and not from the wake-up, so small delays
        // do not add up. The wait releases the lock, and tick() runs with it held again.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(tickSeconds));
        if (wake_.wait_until(guard, next, [this] { return motionEnded_; })) {
            break;
        }
        tick(uptime());
    }
}

// Under the lock.
void AutoScroller::tick(double now)
{
    if (cancelledFlag_) {
        return;
    }
    const int step = motion_.advance(now - lastTick_);
    lastTick_ = now;
    unsentTravel_ += step;
    // Whole clicks go out and the remainder waits: three steps of 20 points make 60, which sends
    // one click and keeps 12.
    int clicks = unsentTravel_ / pointsPerWheelClick;
    unsentTravel_ -= clicks * pointsPerWheelClick;
    // A budget smaller than one click must still scroll: the rest is sent as
    // one more click, or a small area would never move.
    if (clicks == 0 && unsentTravel_ > 0 && motion_.isAtBudget()) {
        clicks = 1;
        unsentTravel_ = 0;
    }
    if (clicks <= 0) {
        return;
    }
    // A click that cannot be sent still counts as scrolled.
    postedClicks_ += clicks;
    if (devices_.input) {
        const double scale = devices_.pixelsPerPoint > 0 ? devices_.pixelsPerPoint : 1.0;
        // The centre is in points while the click needs root-window pixels: at a scale of 2, (100,
        // 50) becomes (200, 100).
        const QPoint pixel(qRound(location_.x() * scale), qRound(location_.y() * scale));
        devices_.input->scrollWheel(pixel, clicks);
    }
}

bool AutoScroller::waitUntil(double time)
{
    std::unique_lock guard(lock_);
    const double seconds = time - uptime();
    if (seconds > 0) {
        wake_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return cancelledFlag_; });
    }
    return !cancelledFlag_;
}

void AutoScroller::runLoop(
    const std::function<StepResult()>& captureStep, const std::function<void(FinishReason)>& onFinished)
{
    AutoScrollStepPolicy policy;
    policy.stallLimit = stallThreshold_;
    double next = uptime();
    int previousClicks = 0;
    {
        std::lock_guard guard(lock_);
        // A stop may have come before the queue got to this loop.
        if (cancelledFlag_) {
            return;
        }
    }
    while (true) {
        next += captureIntervalSeconds;
        if (!waitUntil(next)) {
            return;
        }
        // Restarts the interval from the actual start of the step, so delays are not made up in a
        // burst. After a step of 0.5 s the next one starts at once, and the one after it is again
        // 0.2 s later.
        next = uptime();
        int travelBefore = 0;
        int clicksBefore = 0;
        {
            std::lock_guard guard(lock_);
            // Read before the step, because its grab may miss whatever is scrolled while it runs.
            // Such clicks count as scrolling for the following step, and such travel is not
            // confirmed yet.
            travelBefore = motion_.totalTravel;
            clicksBefore = postedClicks_;
        }
        const StepResult result = captureStep ? captureStep() : StepResult::finished;
        // Held while the policy decides and the motion is updated, so no tick falls in between. It
        // is released on leaving the loop body, also by break, before the lock is taken again
        // below.
        std::lock_guard guard(lock_);
        if (cancelledFlag_) {
            return;
        }
        // Scrolled means clicks were sent: travel still waiting for a whole
        // click has not moved anything.
        const AutoScrollStepPolicy::Action action = policy.accept(result, previousClicks < clicksBefore);
        if (action == AutoScrollStepPolicy::Action::finish) {
            break;
        }
        if (action == AutoScrollStepPolicy::Action::proceed) {
            // Confirmed travel never goes down here, and a hold leaves it unchanged.
            motion_.confirmedTravel = std::max(motion_.confirmedTravel, std::min(travelBefore, motion_.totalTravel));
            motion_.paused = false;
        } else {
            motion_.paused = true;
            motion_.fractionalTravel = 0;
        }
        previousClicks = clicksBefore;
    }
    {
        // Ticks run under the same lock, so no click is sent after this block and the finish is
        // reported with the motion at an end.
        std::lock_guard guard(lock_);
        motion_.paused = true;
        motion_.fractionalTravel = 0;
        motionEnded_ = true;
    }
    wake_.notify_all();
    const FinishReason reason = policy.failed ? FinishReason::failed : FinishReason::completed;
    // The stop is tested again on the main thread, as it may come after the loop ended but before
    // this runs. onFinished is copied because the reference belongs to the queued task.
    delivery_.post([this, onFinished, reason] {
        if (isStopped() || !onFinished) {
            return;
        }
        onFinished(reason);
    });
}
