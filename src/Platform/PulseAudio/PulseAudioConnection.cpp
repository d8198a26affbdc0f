/*
 * Opens a client context on a threaded main loop and turns PulseAudio's callbacks into blocking
 * waits. A caller takes the lock, starts an operation and hands it to waitFor. The wait gives up
 * the lock while it sleeps, so the event thread can run callbacks, whose signal() has the
 * condition tested again.
 */
#include "Platform/PulseAudio/PulseAudioConnection.h"

#include "Platform/MediaError.h"

PulseAudioConnection::PulseAudioConnection(const QByteArray& clientName)
{
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_) {
        throw MediaError(QStringLiteral("Out of memory for the audio connection"));
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), clientName.constData());
    if (!context_) {
        pa_threaded_mainloop_free(mainloop_);
        throw MediaError(QStringLiteral("Out of memory for the audio connection"));
    }
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<PulseAudioConnection*>(self)->signal(); }, this);
    bool ready = false;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0
        && pa_threaded_mainloop_start(mainloop_) >= 0) {
        Lock lock(*this);
        // The state is tested before the first sleep, so a context that became ready or failed
        // before the lock was taken is not missed.
        waitUntil([this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    if (!ready) {
        // Read while the context still exists, since the error number is kept in it.
        const QByteArray error = lastError();
        pa_threaded_mainloop_stop(mainloop_);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_free(mainloop_);
        throw MediaError(QStringLiteral("No audio server: %1").arg(QString::fromUtf8(error)));
    }
}

PulseAudioConnection::~PulseAudioConnection()
{
    {
        // The lock ends with this block: stopping joins the event thread, which needs the lock to
        // finish.
        Lock lock(*this);
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(mainloop_);
}

QByteArray PulseAudioConnection::lastError() const
{
    return QByteArray(pa_strerror(pa_context_errno(context_)));
}

bool PulseAudioConnection::waitFor(pa_operation* operation) const
{
    if (!operation) {
        return false;
    }
    // A lost connection cancels the operation, which ends the wait too and gives false.
    waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

void PulseAudioConnection::waitUntil(const std::function<bool()>& condition) const
{
    while (!condition()) {
        pa_threaded_mainloop_wait(mainloop_);
    }
}
