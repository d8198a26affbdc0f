/*
 * Runs a probe on a serial queue and applies its answer on the main thread, one probe at a time.
 * refresh(), the timer and setPolling(true) lead to startProbe(), which hands the current
 * generation to the task. finishProbe() compares it with the generation of that moment and
 * discards an answer asked for before the polling stopped.
 */
#include "Settings/PermissionMonitor.h"

#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"
#include "Recording/Engine/AudioInputDevices.h"

#include <QTimer>

PermissionMonitor::PermissionMonitor(std::function<PermissionState()> probe, std::shared_ptr<AudioDevices> audioDevices,
    std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , probe_(std::move(probe))
    , audioDevices_(std::move(audioDevices))
    , timer_(new QTimer(this))
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.permissions")))
{
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
}

// The queue finishes the probe it runs (a hung one holds the quit); its
// answer is dropped with the monitor.
PermissionMonitor::~PermissionMonitor() = default;

void PermissionMonitor::refresh(std::function<void()> then)
{
    if (then) {
        waiting_.push_back(std::move(then));
    }
    // However many calls come in during a probe, one more probe serves them all.
    if (probing_) {
        probeAgain_ = true;
        return;
    }
    startProbe();
}

// A tick while a probe hangs adds nothing behind it.
void PermissionMonitor::poll()
{
    if (!probing_) {
        startProbe();
    }
}

void PermissionMonitor::setPolling(bool polling)
{
    if (polling == timer_->isActive()) {
        return;
    }
    if (polling) {
        timer_->start();
        refresh();
        return;
    }
    timer_->stop();
    // probing_ stays set: the task is still on the queue, and its finishProbe() clears the flag.
    ++generation_;
    probeAgain_ = false;
    answering_.clear();
    waiting_.clear();
}

bool PermissionMonitor::isPolling() const
{
    return timer_->isActive();
}

void PermissionMonitor::startProbe()
{
    probing_ = true;
    probeAgain_ = false;
    answering_ = std::move(waiting_);
    waiting_.clear();
    const MainThread::Delivery delivery(this);
    // The task works on copies of the probe and the devices; it uses the monitor itself only
    // inside the posted call.
    queue_->async([this, delivery, generation = generation_, probe = probe_, devices = audioDevices_] {
        Snapshot snapshot;
        if (probe) {
            snapshot.state = probe();
        }
        snapshot.microphone = devices && !AudioInputDevices::available(*devices).empty();
        // Runs only while the monitor still exists.
        delivery.post([this, generation, snapshot] { finishProbe(generation, snapshot); });
    });
}

void PermissionMonitor::finishProbe(quint64 generation, const Snapshot& snapshot)
{
    probing_ = false;
    // Moved out before anyone is called: a listener or callback may call refresh(), which starts a
    // probe and refills answering_.
    const std::vector<std::function<void()>> answered = std::move(answering_);
    answering_.clear();
    const bool stale = generation != generation_;
    if (!stale) {
        latest_ = snapshot;
        answered_ = true;
        Q_EMIT updated();
        for (const std::function<void()>& then : answered) {
            then();
        }
    }
    // A callback may have started a probe already, hence the second look at probing_.
    if (!probing_ && (probeAgain_ || (stale && timer_->isActive()))) {
        startProbe();
    }
}
