#pragma once

#include "Platform/GlobalInputMonitor.h"
#include "Trigger/DoubleTapCommandSequence.h"
#include "Utilities/CaptureTriggerContext.h"

#include <QObject>

#include <functional>
#include <memory>

// Recognises the double tap of Ctrl anywhere on the desktop: plain, it calls
// onTrigger (the screenshot); with Alt held on both taps, onCountdownTrigger.
// Sees only the modifiers and that some key was pressed; stores, logs and
// grabs nothing. Callbacks run on a later pass of the main loop. Main thread.
class KeyMonitor final : public QObject {
public:
    using Clock = std::function<double()>;

    // Starts watching at once. The clock gives seconds on a monotonic scale
    // (the uptime by default).
    KeyMonitor(GlobalInputMonitor& input, std::function<void(const CaptureTriggerContext&)> onTrigger,
        std::function<void()> onCountdownTrigger, Clock clock = {});
    ~KeyMonitor() override;

    bool isEnabled() const { return isEnabled_; }
    // Off: samples are ignored and the sequence is reset.
    void setEnabled(bool enabled);
    bool isRegularDoubleTapEnabled() const { return isRegularDoubleTapEnabled_; }
    void setRegularDoubleTapEnabled(bool enabled);
    void resetSequence() { sequence_.reset(); }
    // Another window became active: a tap sequence never spans it.
    void activeWindowChanged() { sequence_.reset(); }
    const DoubleTapCommandSequence& sequence() const { return sequence_; }

private:
    void handle(const GlobalInputMonitor::Event& event);

    std::function<void(const CaptureTriggerContext&)> onTrigger_;
    std::function<void()> onCountdownTrigger_;
    Clock clock_;
    bool isEnabled_ = true;
    bool isRegularDoubleTapEnabled_ = true;
    DoubleTapCommandSequence sequence_;
    std::unique_ptr<GlobalInputMonitor::Subscription> subscription_;
};
