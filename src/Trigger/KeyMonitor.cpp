/*
 * Feeds modifier changes and key presses from the global input monitor into a double-tap sequence
 * and schedules the matching callback when a gesture completes. Times come from the input's stamps
 * where present and otherwise from the clock. The state of Ctrl is tracked apart from the
 * sequence, so a reset or a disabled spell does not lose it.
 */
#include "Trigger/KeyMonitor.h"

#include "Platform/UserDefaults.h"
#include "Utilities/MainRunLoopScheduler.h"

#include <QPointer>

namespace {

// The longest time between the two taps; absent, zero or negative: 0.3 s.
double doubleTapIntervalS()
{
    const double stored = UserDefaults::standard().doubleForKey(QStringLiteral("doubleTapInterval"));
    return stored > 0 ? stored : 0.3;
}

} // namespace

KeyMonitor::KeyMonitor(GlobalInputMonitor& input, std::function<void(const CaptureTriggerContext&)> onTrigger,
    std::function<void()> onCountdownTrigger, Clock clock)
    : onTrigger_(std::move(onTrigger))
    , onCountdownTrigger_(std::move(onCountdownTrigger))
    , clock_(clock ? std::move(clock) : Clock(&CaptureTriggerContext::currentUptimeSeconds))
{
    // Subscribes last, when the callbacks and the clock that handle() relies on are in place.
    subscription_ = input.addMonitor([this](const GlobalInputMonitor::Event& event) { handle(event); });
}

KeyMonitor::~KeyMonitor() = default;

void KeyMonitor::setEnabled(bool enabled)
{
    isEnabled_ = enabled;
    if (!enabled) {
        resetSequence();
    } else {
        // Ctrl may have gone up or down while samples were ignored.
        sequence_.commandIsDown = commandHeld_;
    }
}

// Switches off only the plain gesture; the double tap with Alt still triggers.
void KeyMonitor::setRegularDoubleTapEnabled(bool enabled)
{
    isRegularDoubleTapEnabled_ = enabled;
    if (!enabled) {
        resetSequence();
    }
}

void KeyMonitor::resetSequence()
{
    sequence_.reset();
    // The gesture is forgotten, not the keyboard: with Ctrl still held in a
    // chord, letting go of Shift is no new press of Ctrl.
    sequence_.commandIsDown = commandHeld_;
}

void KeyMonitor::activeWindowChanged(quint32 serverTimeMs)
{
    // Stamps can be compared only if the sequence was timed by stamps too. With the last press at
    // 5.0 s, a change stamped 4990 ms is ignored, while one at 5100 ms resets.
    if (serverTimeMs != 0 && stamped_ && sequence_.lastPressTime > 0
        && stampSeconds(serverTimeMs) <= sequence_.lastPressTime) {
        return;
    }
    resetSequence();
}

// The signed difference carries the scale over the 32-bit wrap: after 4294967290, a stamp of 10
// adds 16 ms and gives 4294967.306 s. A late stamp gives a negative step.
double KeyMonitor::stampSeconds(quint32 serverTimeMs)
{
    // Neighbouring stamps lie less than 2^31 ms apart, also across the wrap
    // and for a change heard after later input.
    lastStampScaleMs_
        = lastStampMs_ ? lastStampScaleMs_ + static_cast<qint32>(serverTimeMs - *lastStampMs_) : serverTimeMs;
    lastStampMs_ = serverTimeMs;
    return static_cast<double>(lastStampScaleMs_) / 1000.0;
}

void KeyMonitor::handle(const GlobalInputMonitor::Event& event)
{
    using Kind = GlobalInputMonitor::Event::Kind;
    if (event.kind == Kind::keyDown) {
        sequence_.noteOtherKey();
        return;
    }
    if (event.kind != Kind::modifiersChanged) {
        return;
    }
    // Updated before the enabled check, because setEnabled restores the sequence from it.
    commandHeld_ = (event.modifiers & GlobalInputMonitor::command) != 0;
    if (!isEnabled_) {
        return;
    }
    DoubleTapCommandSequence::ModifierSample sample;
    sample.command = (event.modifiers & GlobalInputMonitor::command) != 0;
    sample.option = (event.modifiers & GlobalInputMonitor::option) != 0;
    sample.shiftOrControl = (event.modifiers & (GlobalInputMonitor::shift | GlobalInputMonitor::control)) != 0;
    stamped_ = event.serverTimeMs != 0;
    sample.timeS = stamped_ ? stampSeconds(event.serverTimeMs) : clock_();
    // The interval is read for each sample, so a changed setting applies at once.
    const auto gesture = sequence_.handle(sample, doubleTapIntervalS());
    // The callbacks run later, when the monitor may be gone; the QPointer is then null and the
    // call is skipped.
    QPointer<KeyMonitor> self(this);
    if (gesture == DoubleTapCommandSequence::Gesture::doubleTapWithOption) {
        MainRunLoopScheduler::perform([self] {
            if (self && self->onCountdownTrigger_) {
                self->onCountdownTrigger_();
            }
        });
    } else if (gesture == DoubleTapCommandSequence::Gesture::doubleTap && isRegularDoubleTapEnabled_) {
        // Uses the clock even for stamped input, since the stamps are on a scale of their own.
        const CaptureTriggerContext context
            = CaptureTriggerContext::make(CaptureTriggerContext::Source::doubleTapCommand, clock_());
        MainRunLoopScheduler::perform([self, context] {
            if (self && self->onTrigger_) {
                self->onTrigger_(context);
            }
        });
    }
}
