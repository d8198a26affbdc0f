#pragma once

#include "Platform/MainThread.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ScrollCapturer;
class SerialQueue;

// Drives a scrolling capture while the user scrolls: one step every 0.25 s
// on "vistel.manual-scroll-capture". There is no stall detection; only the
// frame limit ends it by itself.
class ManualScrollDriver final : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultIntervalSeconds = 0.25;

    // onFrameLimit runs on the main thread, once, unless stopped first.
    ManualScrollDriver(
        ScrollCapturer& capturer, std::function<void()> onFrameLimit, double intervalSeconds = defaultIntervalSeconds);
    ~ManualScrollDriver() override;

    void start();
    // No step starts after this; a running one completes.
    void stop();
    void waitForLoop();

private:
    void run();

    ScrollCapturer& capturer_;
    std::function<void()> onFrameLimit_;
    double intervalSeconds_;
    MainThread::Delivery delivery_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::unique_ptr<SerialQueue> queue_;
};
