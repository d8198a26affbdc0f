#pragma once

#include "ScrollCapture/Drivers/ScrollCapturer.h"
#include "ScrollCapture/Drivers/ScrollClock.h"
#include "ScrollCapture/Drivers/ScrollGrabSource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Time that passes only when the capturer waits.
class FakeClock final : public ScrollClock {
public:
    double now() const override;
    void sleep(double seconds) override;

private:
    mutable std::mutex lock_;
    double now_ = 100;
};

// Answers grab n (from 0) with script(n); none once ended.
class ScriptedGrabSource final : public ScrollGrabSource {
public:
    using Script = std::function<std::optional<PointImage>(int)>;

    // Each grab takes `grabSeconds` of the clock, and fails when its time
    // limit is shorter.
    ScriptedGrabSource(
        Script script, std::atomic<int>& grabs, std::atomic<bool>& ended, ScrollClock& clock, double grabSeconds);

    std::optional<PointImage> grab(double timeoutSeconds) override;
    void end() override { ended_ = true; }

private:
    Script script_;
    std::atomic<int>& grabs_;
    std::atomic<bool>& ended_;
    ScrollClock& clock_;
    double grabSeconds_;
};

// A capturer over a scripted source on a fake clock, started and stopped as
// its owner does, on the main thread.
struct ScriptedCapture {
    std::atomic<int> grabs { 0 };
    std::atomic<bool> ended { false };
    FakeClock clock;
    std::unique_ptr<ScrollCapturer> capturer;

    explicit ScriptedCapture(ScriptedGrabSource::Script script, double grabSeconds = 0);

    std::optional<bool> start();
    ScrollCapturer::Result stop();
};
