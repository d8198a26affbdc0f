/*
 * Moves a window to a target frame on clock ticks. setFrame records both ends and starts the
 * timer; tick advances the progress and places the window by frameAt. The timer's existence is the
 * running state, so dropping it ends the animation where the window stands.
 */
#include "History/Preview/HistoryPreviewFrameAnimation.h"

#include <algorithm>
#include <cmath>

HistoryPreviewFrameAnimation::HistoryPreviewFrameAnimation(QWidget* window, HistoryPanelClock* clock)
    : window_(window)
    , clock_(clock)
{
}

void HistoryPreviewFrameAnimation::setFrame(const QRect& frame, bool animated)
{
    stop();
    if (!window_) {
        return;
    }
    if (!animated || !clock_ || !window_->isVisible() || window_->geometry() == frame) {
        window_->setGeometry(frame);
        return;
    }
    start_ = window_->geometry();
    target_ = frame;
    startedAt_ = clock_->now();
    progress_ = 0;
    timer_ = clock_->every(tickS, [this] { tick(); });
}

void HistoryPreviewFrameAnimation::stop()
{
    timer_.reset();
}

QRect HistoryPreviewFrameAnimation::targetFrame() const
{
    if (isRunning()) {
        return target_;
    }
    return window_ ? window_->geometry() : QRect();
}

QRect HistoryPreviewFrameAnimation::frameAt(const QRect& start, const QRect& target, double u)
{
    u = std::clamp(u, 0.0, 1.0);
    // Smoothstep: at u = 0.25, k = 0.0625 * 2.5 = 0.15625, so a width going from 400 to 800 is
    // 462.5 there, rounded to 463.
    const double k = u * u * (3 - 2 * u);
    const auto between = [k](int from, int to) { return int(std::lround(from + (to - from) * k)); };
    return { between(start.x(), target.x()), between(start.y(), target.y()), between(start.width(), target.width()),
        between(start.height(), target.height()) };
}

void HistoryPreviewFrameAnimation::tick()
{
    if (!window_) {
        stop();
        return;
    }
    // A first tick coming only after 0.15 s gives min(0.75, 0.25) = 0.25, so the way takes at
    // least four ticks.
    progress_ = std::min((clock_->now() - startedAt_) / durationS, progress_ + largestStep);
    if (progress_ >= 1) {
        const QRect target = target_;
        // Stopping first: the timer is this call's own.
        stop();
        window_->setGeometry(target);
        return;
    }
    window_->setGeometry(frameAt(start_, target_, progress_));
}
