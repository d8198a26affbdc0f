#pragma once

#include "Platform/MainThread.h"
#include "ScrollCapture/Drivers/AutoScrollMotion.h"
#include "ScrollCapture/Drivers/AutoScrollStepPolicy.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class KeyboardGrab;
class SerialQueue;
class SyntheticInput;

// Scrolls the content under a scrolling capture's area by itself: wheel
// clicks at the area's centre from a 60 Hz motion on "vistel.auto-scroll-motion",
// and every 0.2 s one capture step on "vistel.auto-scroll", whose results
// decide when to scroll on, hold still or end. While it runs the keyboard is
// grabbed and any key press becomes a request to stop. Clicks inside the area
// cannot be held back on X11.
class AutoScroller final : public QObject {
    Q_OBJECT
public:
    using StepResult = AutoScrollStepPolicy::StepResult;
    enum class FinishReason { completed, failed };

    // The travel of one wheel click. Applications scroll their own amount per
    // click (about three lines); the motion is counted in points and sent as
    // whole clicks of this many points.
    static constexpr int pointsPerWheelClick = 48;
    static constexpr double captureIntervalSeconds = 0.2;
    static constexpr double tickSeconds = 1.0 / 60.0;

    struct Devices {
        SyntheticInput* input = nullptr;
        // None: the scroller runs without holding the keyboard.
        KeyboardGrab* keyboard = nullptr;
        // Root-window pixels per point.
        double pixelsPerPoint = 1;
    };

    // Main thread. `onKeyPressed` runs on the main thread, once, for the first
    // key press.
    AutoScroller(QPointF centerPoint, QRectF blockingRect, double speedPointsPerSecond, int stallThreshold,
        std::function<void()> onKeyPressed, Devices devices);
    ~AutoScroller() override;

    // Main thread. Grabs the keyboard, starts the motion and the capture loop.
    // `captureStep` runs on the scroller's queue and may block; `onFinished`
    // runs on the main thread unless the scroller was stopped first.
    void start(std::function<StepResult()> captureStep, std::function<void(FinishReason)> onFinished);
    // Ends motion and loop (a running step still completes) and lets the
    // keyboard go. No onFinished after this.
    void stop();
    void removeInputBlockerOnMain();

    // Waits until the motion and the capture loop have returned.
    void waitForLoops();

    AutoScrollMotion motion() const;
    int postedWheelClicks() const;
    bool isStopped() const;

private:
    void installInputBlocker();
    void removeInputBlocker();
    void handleKeyDown();
    void runMotion();
    void tick(double now);
    void runLoop(const std::function<StepResult()>& captureStep, const std::function<void(FinishReason)>& onFinished);
    // Sleeps until the time or a stop; false once stopped.
    bool waitUntil(double time);

    QPointF location_;
    QRectF blockingRect_;
    int stallThreshold_;
    std::function<void()> onKeyPressed_;
    Devices devices_;
    MainThread::Delivery delivery_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool cancelledFlag_ = false;
    bool motionEnded_ = false;
    AutoScrollMotion motion_;
    double lastTick_ = 0;
    // Points scrolled but not yet sent as a whole click.
    int unsentTravel_ = 0;
    int postedClicks_ = 0;
    bool blockerInstalled_ = false;

    std::unique_ptr<SerialQueue> motionQueue_;
    std::unique_ptr<SerialQueue> queue_;
};
