#pragma once

#include <pulse/pulseaudio.h>

#include <QByteArray>

#include <functional>

// A client connection with its own event thread; included only by this
// folder's .cpp files. Every use of the context takes the lock.
class PulseAudioConnection {
public:
    // Throws MediaError when no server answers.
    explicit PulseAudioConnection(const QByteArray& clientName);
    ~PulseAudioConnection();
    PulseAudioConnection(const PulseAudioConnection&) = delete;
    PulseAudioConnection& operator=(const PulseAudioConnection&) = delete;

    pa_threaded_mainloop* mainloop() const { return mainloop_; }
    pa_context* context() const { return context_; }
    QByteArray lastError() const;

    // Holds the event thread's lock for its lifetime.
    class Lock {
    public:
        explicit Lock(const PulseAudioConnection& connection)
            : mainloop_(connection.mainloop_)
        {
            pa_threaded_mainloop_lock(mainloop_);
        }
        ~Lock() { pa_threaded_mainloop_unlock(mainloop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    // With the lock held: waits until the operation has completed, woken by
    // signal() from its callback. Takes ownership of the operation.
    bool waitFor(pa_operation* operation) const;
    // With the lock held: waits until the condition holds, woken by signal().
    void waitUntil(const std::function<bool()>& condition) const;
    // From a callback on the event thread.
    void signal() const { pa_threaded_mainloop_signal(mainloop_, 0); }

private:
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
};
