#pragma once

#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"
#include "ScrollCapture/Drivers/ScrollClock.h"
#include "ScrollCapture/Drivers/ScrollGrabSource.h"
#include "ScrollCapture/Stitching/ScrollStitcher.h"
#include "Utilities/PointImage.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The engine of one scrolling capture: grabs its area again and again while
// the content scrolls, stitches every grab onto one long image, publishes a
// preview after each grab that added rows, and at the end takes one last,
// settled grab and hands over the long image. Grabbing and stitching run on
// the serial queue "vistel.scroll-capture"; every callback comes back on the
// main thread, and none arrives once the capturer is destroyed. Used for one
// capture only.
class ScrollCapturer final : public QObject {
    Q_OBJECT
public:
    struct Result {
        // None when no frame was ever appended.
        std::optional<PointImage> image;
        // The last grab could not be placed (or failed).
        bool isIncomplete = false;
        bool reachedFrameLimit = false;

        bool operator==(const Result&) const = default;
    };

    enum class FrameOutcome {
        // Added rows at the bottom, or was the first frame.
        appended,
        // Placed wholly inside the rows already captured, at a new position.
        revisited,
        // Placed where the previous grab was; also every step once finishing.
        noNewContent,
        // The grab failed or could not be placed.
        retry,
        // Would have added rows, but the frame limit is reached.
        atFrameLimit,
    };

    static constexpr int maxFrames = 100;
    // A step's grab gives up after this long.
    static constexpr double stepGrabTimeoutSeconds = 3.0;
    // A settled grab waits this long for the content to come to rest; past it,
    // only a grab never compared with another is followed by one more. Its
    // first two grabs have the step grab's time limit.
    static constexpr double stabilityWaitSeconds = 0.65;
    static constexpr double stabilityPollSeconds = 0.06;

    explicit ScrollCapturer(std::unique_ptr<ScrollGrabSource> source, ScrollClock& clock = ScrollClock::system());
    ~ScrollCapturer() override;

    // Main thread; called with each new preview.
    std::function<void(const PointImage&)> onPreviewUpdated;

    // Queues the first grab, settled like the final one; the completion says
    // whether it was appended.
    void start(std::function<void(bool)> completion);
    // One grab, run on the capture queue while the caller waits. Never call it
    // from the capture queue.
    FrameOutcome captureSynchronously(bool waitForStability);
    // Queues the final grab and the assembly; every call delivers the same
    // result, and only the first grabs.
    void stopAndStitch(std::function<void(const Result&)> completion);

private:
    std::optional<PointImage> captureImage(bool waitForStability);
    std::optional<PointImage> settledImage();
    FrameOutcome step(bool waitForStability);
    void emitPreview();

    std::unique_ptr<ScrollGrabSource> source_;
    ScrollClock& clock_;
    ScrollStitcher stitcher_;
    // Touched on the capture queue only.
    bool isFinishing_ = false;
    bool hasInitialFrame_ = false;
    std::optional<Result> finalResult_;
    // Taken on the main thread; posts for this capturer.
    MainThread::Delivery delivery_;
    // Last, so that it stops (and runs what is queued) before the rest goes.
    std::unique_ptr<SerialQueue> captureQueue_;
};
