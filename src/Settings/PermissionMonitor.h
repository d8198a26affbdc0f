#pragma once

#include "Settings/SettingsServices.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class AudioDevices;
class QTimer;
class SerialQueue;

// Asks the desktop what the program may do, on a queue of its own: a probe
// opens an X connection and a sound-server connection, either of which can
// take long or hang. Answers are applied on the main thread, and only while
// nothing has stopped the polling since the probe was asked for.
class PermissionMonitor final : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        PermissionState state;
        bool microphone = false;
    };

    // The probe and the devices are used on the monitor's queue only.
    PermissionMonitor(std::function<PermissionState()> probe, std::shared_ptr<AudioDevices> audioDevices,
        std::chrono::milliseconds interval, QObject* parent = nullptr);
    ~PermissionMonitor() override;

    // Probes once more, after the probe under way if there is one. `then`
    // runs on the main thread right after that answer has been applied; it is
    // dropped when the polling stops before.
    void refresh(std::function<void()> then = {});
    // Probes now and then every interval while on; turning it off drops the
    // answer still on its way.
    void setPolling(bool polling);
    bool isPolling() const;

    // The last applied answer; all false until the first one.
    const Snapshot& latest() const { return latest_; }
    bool hasAnswered() const { return answered_; }

Q_SIGNALS:
    void updated();

private:
    void poll();
    void startProbe();
    void finishProbe(quint64 generation, const Snapshot& snapshot);

    std::function<PermissionState()> probe_;
    std::shared_ptr<AudioDevices> audioDevices_;
    QTimer* timer_;
    std::unique_ptr<SerialQueue> queue_;
    Snapshot latest_;
    bool answered_ = false;
    // Moves on whenever the polling stops: answers of an older generation are stale.
    quint64 generation_ = 0;
    bool probing_ = false;
    bool probeAgain_ = false;
    // Waiting for the probe under way, and for the one after it.
    std::vector<std::function<void()>> answering_;
    std::vector<std::function<void()>> waiting_;
};
