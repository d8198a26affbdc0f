#pragma once

#include "Platform/GlobalInputMonitor.h"
#include "Trigger/DoubleTapCommandSequence.h"
#include "Utilities/CaptureTriggerContext.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Recognises the double tap of Ctrl anywhere on the desktop: plain, it calls
// onTrigger (the screenshot); with Alt held on both taps, onCountdownTrigger.
// Sees only the modifiers and that some key was pressed; stores, logs and
// grabs nothing. Taps are timed by when they happened where the input tells,
// however late they are handled. Callbacks run on a later pass of the main
// loop. Main thread.
class KeyMonitor final : public QObject {
public:
    using Clock = std::function<double()>;

    // Starts watching at once. The clock gives seconds on a monotonic scale
    // (the uptime by default): the time of input that comes without its own,
    // and of each trigger.
    KeyMonitor(GlobalInputMonitor& input, std::function<void(const CaptureTriggerContext&)> onTrigger,
        std::function<void()> onCountdownTrigger, Clock clock = {});
    ~KeyMonitor() override;

    bool isEnabled() const { return isEnabled_; }
    // Off: samples are ignored and the sequence is reset.
    void setEnabled(bool enabled);
    bool isRegularDoubleTapEnabled() const { return isRegularDoubleTapEnabled_; }
    void setRegularDoubleTapEnabled(bool enabled);
    void resetSequence();
    // Another window became active: a tap sequence never spans it. A change
    // stamped (on the input's clock) no later than the first tap came before
    // the gesture and is only heard late; it leaves the gesture alone.
    // serverTimeMs: 0 where unknown.
    void activeWindowChanged(quint32 serverTimeMs = 0);
    const DoubleTapCommandSequence& sequence() const { return sequence_; }

private:
    void handle(const GlobalInputMonitor::Event& event);
    // The input's stamp in seconds on a scale that goes on where the stamps wrap.
    double stampSeconds(quint32 serverTimeMs);

    std::function<void(const CaptureTriggerContext&)> onTrigger_;
    std::function<void()> onCountdownTrigger_;
    Clock clock_;
    bool isEnabled_ = true;
    bool isRegularDoubleTapEnabled_ = true;
    DoubleTapCommandSequence sequence_;
    // Ctrl as the last modifier change left it, also while disabled.
    bool commandHeld_ = false;
    // The sequence's times are the input's stamps, not the clock.
    bool stamped_ = false;
    std::optional<quint32> lastStampMs_;
    qint64 lastStampScaleMs_ = 0;
    std::unique_ptr<GlobalInputMonitor::Subscription> subscription_;
};
