#include "ScrollCapture/Drivers/ScrollCapturer.h"

#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"

#include <algorithm>
#include <cmath>

namespace {

ScrollCapturer::FrameOutcome outcomeOf(ScrollStitcher::Outcome outcome)
{
    switch (outcome) {
    case ScrollStitcher::Outcome::appended:
        return ScrollCapturer::FrameOutcome::appended;
    case ScrollStitcher::Outcome::unchanged:
        return ScrollCapturer::FrameOutcome::noNewContent;
    case ScrollStitcher::Outcome::revisited:
        return ScrollCapturer::FrameOutcome::revisited;
    case ScrollStitcher::Outcome::rejected:
        return ScrollCapturer::FrameOutcome::retry;
    case ScrollStitcher::Outcome::frameLimit:
        return ScrollCapturer::FrameOutcome::atFrameLimit;
    }
    return ScrollCapturer::FrameOutcome::retry;
}

bool isAtRest(const QImage& previous, const QImage& current)
{
    const ScrollFrameMatcher::Match match = ScrollFrameMatcher::match(previous, current, std::nullopt, true);
    switch (match.kind) {
    case ScrollFrameMatcher::Match::Kind::identical:
        return true;
    case ScrollFrameMatcher::Match::Kind::shift:
        return std::abs(match.shift) <= 1;
    case ScrollFrameMatcher::Match::Kind::unknown:
        break;
    }
    const auto estimate = ScrollOffsetEstimator::exactOverlap(current, previous);
    return estimate && std::abs(estimate->offset) <= 1;
}

} // namespace

ScrollCapturer::ScrollCapturer(std::unique_ptr<ScrollGrabSource> source, ScrollClock& clock)
    : source_(std::move(source))
    , clock_(clock)
    , stitcher_(std::make_unique<ScrollOffsetEstimator>(), maxFrames)
    , delivery_(this)
    , captureQueue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.scroll-capture")))
{
}

ScrollCapturer::~ScrollCapturer()
{
    // Queued grabs finish before the stitcher and the source go.
    captureQueue_.reset();
}

void ScrollCapturer::start(std::function<void(bool)> completion)
{
    MainThread::check("ScrollCapturer::start");
    captureQueue_->async([this, delivery = delivery_, completion = std::move(completion)] {
        // Settled: the windows beneath may still be redrawing what our
        // overlay uncovered, and a first frame taken before they are done
        // matches none of the frames after it.
        hasInitialFrame_ = step(true) == FrameOutcome::appended;
        delivery.post([completion, appended = hasInitialFrame_] {
            if (completion) {
                completion(appended);
            }
        });
    });
}

ScrollCapturer::FrameOutcome ScrollCapturer::captureSynchronously(bool waitForStability)
{
    FrameOutcome outcome = FrameOutcome::noNewContent;
    captureQueue_->sync([&] {
        if (!isFinishing_) {
            outcome = step(waitForStability);
        }
    });
    return outcome;
}

void ScrollCapturer::stopAndStitch(std::function<void(const Result&)> completion)
{
    MainThread::check("ScrollCapturer::stopAndStitch");
    captureQueue_->async([this, delivery = delivery_, completion = std::move(completion)] {
        const auto deliver = [&](const Result& result) {
            delivery.post([completion, result] {
                if (completion) {
                    completion(result);
                }
            });
        };
        if (finalResult_) {
            deliver(*finalResult_);
            return;
        }
        isFinishing_ = true;
        if (hasInitialFrame_ && !stitcher_.reachedFrameLimit()) {
            if (const auto image = captureImage(true)) {
                if (stitcher_.add(*image) == ScrollStitcher::Outcome::appended) {
                    emitPreview();
                }
            } else {
                stitcher_.setIncomplete(true);
            }
        }
        Result result;
        result.image = stitcher_.takeImage();
        result.isIncomplete = stitcher_.isIncomplete();
        result.reachedFrameLimit = stitcher_.reachedFrameLimit();
        finalResult_ = result;
        deliver(result);
        source_->end();
    });
}

ScrollCapturer::FrameOutcome ScrollCapturer::step(bool waitForStability)
{
    const auto image = captureImage(waitForStability);
    if (!image) {
        stitcher_.setIncomplete(true);
        return FrameOutcome::retry;
    }
    const FrameOutcome outcome = outcomeOf(stitcher_.add(*image));
    if (outcome == FrameOutcome::appended) {
        emitPreview();
    }
    return outcome;
}

std::optional<PointImage> ScrollCapturer::captureImage(bool waitForStability)
{
    if (!waitForStability) {
        return source_->grab(stepGrabTimeoutSeconds);
    }
    return settledImage();
}

// Grabs until two grabs in a row show the content at rest, within the wait;
// when it never settles, the newest grab is used. A grab is used only once it
// was compared with an earlier one: when a slow grab used up the wait on its
// own, it may still show what was there before (our panels, a window not yet
// redrawn), so one more grab is taken past the wait. A slow display fails
// neither of the first two grabs for want of time.
std::optional<PointImage> ScrollCapturer::settledImage()
{
    const double deadline = clock_.now() + stabilityWaitSeconds;
    std::optional<PointImage> previous;
    for (int grabs = 0;; ++grabs) {
        const double left = deadline - clock_.now();
        // The two grabs that make a comparison get the time of any grab.
        auto grabbed = source_->grab(grabs < 2 ? std::max(left, stepGrabTimeoutSeconds) : left);
        if (!grabbed || grabbed->pixels.isNull()) {
            return previous;
        }
        if (previous && isAtRest(previous->pixels, grabbed->pixels)) {
            return grabbed;
        }
        const double remaining = deadline - clock_.now();
        const double pause = previous ? std::min(stabilityPollSeconds, remaining) : stabilityPollSeconds;
        if (pause > 0) {
            clock_.sleep(pause);
        }
        if (previous && deadline - clock_.now() <= 0) {
            return grabbed;
        }
        previous = std::move(grabbed);
    }
}

void ScrollCapturer::emitPreview()
{
    auto thumbnail = stitcher_.thumbnail();
    if (!thumbnail) {
        return;
    }
    delivery_.post([this, preview = std::move(*thumbnail)] {
        if (onPreviewUpdated) {
            onPreviewUpdated(preview);
        }
    });
}
