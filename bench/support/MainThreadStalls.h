#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace MainThreadStalls {

// The processor time the calling thread has used, in milliseconds.
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A heartbeat every 2 ms on the thread that makes it: the longest gap between
// two beats, less the beat, is the longest time that thread could not respond.
// Its processor time over the same gap tells a busy stretch from one where a
// loaded machine merely ran something else.
class Watch {
public:
    Watch()
    {
        sinceBeat_.start();
        cpuAtBeat_ = threadCpuMs();
        heartbeat_.setTimerType(Qt::PreciseTimer);
        heartbeat_.setInterval(2);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] { beat(); });
        heartbeat_.start();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The stretch since the last beat counts too.
    void stop()
    {
        if (heartbeat_.isActive()) {
            beat();
            heartbeat_.stop();
        }
    }
    double longestMs() const { return longestMs_; }
    double longestCpuMs() const { return longestCpuMs_; }

private:
    void beat()
    {
        const double cpu = threadCpuMs();
        longestMs_ = std::max(longestMs_, static_cast<double>(sinceBeat_.nsecsElapsed()) / 1e6 - 2);
        longestCpuMs_ = std::max(longestCpuMs_, cpu - cpuAtBeat_);
        sinceBeat_.restart();
        cpuAtBeat_ = cpu;
    }

    QTimer heartbeat_;
    QElapsedTimer sinceBeat_;
    double cpuAtBeat_ = 0;
    double longestMs_ = 0;
    double longestCpuMs_ = 0;
};

} // namespace MainThreadStalls
