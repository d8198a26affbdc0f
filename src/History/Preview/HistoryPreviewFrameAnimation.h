#pragma once

#include "History/Panel/HistoryPanelClock.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

// Takes a window from its frame to a new one in small steps, so that browsing
// to an entry of another size is seen as the window growing or shrinking
// about its centre rather than a jump.
class HistoryPreviewFrameAnimation {
public:
    static constexpr double durationS = 0.2;
    static constexpr double tickS = 1.0 / 60;
    // However late the ticks come, each one moves at most this part of the way.
    static constexpr double largestStep = 0.25;

    // Without a clock every change is at once.
    HistoryPreviewFrameAnimation(QWidget* window, HistoryPanelClock* clock);

    // Replaces any running animation, starting from the frame the window has now.
    void setFrame(const QRect& frame, bool animated);
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    // Where the window is going: the running animation's end, else its frame.
    QRect targetFrame() const;

    // The frame a part u (0 to 1) of the way: a smooth start and end.
    static QRect frameAt(const QRect& start, const QRect& target, double u);

private:
    void tick();

    QPointer<QWidget> window_;
    HistoryPanelClock* clock_;
    std::unique_ptr<HistoryPanelClock::Timer> timer_;
    QRect start_;
    QRect target_;
    double startedAt_ = 0;
    double progress_ = 0;
};
