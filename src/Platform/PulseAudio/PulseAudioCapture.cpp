/*
 * Records sound from PulseAudio and passes it on in buffers stamped with a monotonic time. The
 * constructor connects a record stream and waits until it is ready or has failed, so start returns
 * a working stream or throws MediaError. After that, libpulse calls read on its event thread,
 * which copies each fragment to the handler. Calls from other threads take the connection's lock
 * first, since both sides use stream_.
 */
#include "Platform/PulseAudio/PulseAudioCapture.h"

#include "Platform/MediaError.h"
#include "Platform/PulseAudio/PulseAudioConnection.h"

#include <chrono>

namespace {

// About 23 ms of sound per buffer at 44.1 kHz.
constexpr uint32_t framesPerFragment = 1024;

qint64 monotonicNowNs()
{
    // The steady clock does not jump when the system time is set.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The callbacks hold this object's address, so it must stay in place while the stream exists.
class PulseAudioCaptureStream final : public AudioCaptureStream {
public:
    PulseAudioCaptureStream(
        const AudioCaptureSource& source, const AudioCaptureFormat& format, AudioCapture::BufferHandler onBuffer)
        : connection_("vistel")
        , format_(format)
        , onBuffer_(std::move(onBuffer))
    {
        pa_sample_spec spec { PA_SAMPLE_S16LE, uint32_t(format.sampleRate), uint8_t(format.channelCount) };
        if (!pa_sample_spec_valid(&spec)) {
            throw MediaError(QStringLiteral("Unsupported audio format"));
        }
        // System audio is taken from the monitor of the default output. An empty name becomes a
        // null device below, which selects the default input.
        const QByteArray device = source.kind == AudioCaptureSource::Kind::systemAudio
            ? QByteArray("@DEFAULT_MONITOR@")
            : (source.inputName ? source.inputName->toUtf8() : QByteArray());
        PulseAudioConnection::Lock lock(connection_);
        stream_ = pa_stream_new(connection_.context(), "vistel recording", &spec, nullptr);
        if (!stream_) {
            throw MediaError(
                QStringLiteral("Could not create an audio stream: %1").arg(QString::fromUtf8(connection_.lastError())));
        }
        pa_stream_set_state_callback(
            stream_, [](pa_stream*, void* self) { static_cast<PulseAudioCaptureStream*>(self)->connection_.signal(); },
            this);
        pa_stream_set_read_callback(
            stream_, [](pa_stream*, size_t, void* self) { static_cast<PulseAudioCaptureStream*>(self)->read(); }, this);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        // The size is in bytes: 16-bit stereo has 4 bytes a frame, so 1024 frames make 4096. The
        // value uint32_t(-1) leaves a field to the server.
        attributes.fragsize = uint32_t(framesPerFragment * pa_frame_size(&spec));
        attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
        bool ready = pa_stream_connect_record(stream_, device.isEmpty() ? nullptr : device.constData(), &attributes,
                         PA_STREAM_ADJUST_LATENCY)
            >= 0;
        if (ready) {
            connection_.waitUntil([this] {
                const pa_stream_state_t state = pa_stream_get_state(stream_);
                // Also ends the wait on a failed or terminated stream, which would never become
                // ready.
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            });
            ready = pa_stream_get_state(stream_) == PA_STREAM_READY;
        }
        if (!ready) {
            // Read before release(), whose own calls may change the last error.
            const QString error = QString::fromUtf8(connection_.lastError());
            // The destructor does not run when a constructor throws, so the stream has to be given
            // up here.
            release();
            throw MediaError(
                QStringLiteral("Could not record from %1: %2")
                    .arg(device.isEmpty() ? QStringLiteral("the default input") : QString::fromUtf8(device), error));
        }
    }

    ~PulseAudioCaptureStream() override
    {
        // The lock ends with this body, before the members and with them connection_ are
        // destroyed.
        PulseAudioConnection::Lock lock(connection_);
        release();
    }

    void setPaused(bool paused) override
    {
        PulseAudioConnection::Lock lock(connection_);
        if (stream_) {
            if (pa_operation* operation = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr)) {
                // This drops only our reference; the request still goes out. Nothing waits for it,
                // so buffers may still arrive shortly after a pause.
                pa_operation_unref(operation);
            }
        }
    }

private:
    // With the lock held.
    void release()
    {
        if (!stream_) {
            return;
        }
        // The callbacks go first, so that disconnecting cannot call back into an object being
        // destroyed.
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // On the event thread, with the lock held.
    void read()
    {
        // One callback may find several fragments waiting, so it reads until none is left.
        while (stream_ && pa_stream_readable_size(stream_) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            // With zero bytes there is no fragment to drop, so the loop ends without
            // pa_stream_drop.
            if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            if (data) {
                AudioSampleBuffer buffer;
                buffer.sampleRate = format_.sampleRate;
                buffer.channelCount = format_.channelCount;
                // Makes a deep copy, because the fragment's memory is no longer valid after
                // pa_stream_drop.
                buffer.data = QByteArray(static_cast<const char*>(data), qsizetype(bytes));
                // The time is that of delivery, after the sound was recorded. The handler runs
                // with the lock held, so slow work in it holds up the event thread and setPaused.
                onBuffer_(buffer, monotonicNowNs());
            }
            // A hole (no data) is left to the receiver, which fills gaps with silence.
            pa_stream_drop(stream_);
        }
    }

    PulseAudioConnection connection_;
    AudioCaptureFormat format_;
    AudioCapture::BufferHandler onBuffer_;
    pa_stream* stream_ = nullptr;
};

} // namespace

std::unique_ptr<AudioCaptureStream> PulseAudioCapture::start(
    const AudioCaptureSource& source, const AudioCaptureFormat& format, BufferHandler onBuffer)
{
    return std::make_unique<PulseAudioCaptureStream>(source, format, std::move(onBuffer));
}
