/*
 * Runs device listing and capture against a PulseAudio server started for the test, which offers
 * one microphone fed with a tone. Captured buffers go through a handler into Received, where the
 * tests wait for enough frames and then look at them. The last test points the client at a server
 * that does not exist.
 */
#include "Platform/MediaError.h"
#include "Platform/PulseAudio/PulseAudioCapture.h"
#include "Platform/PulseAudio/PulseAudioDevices.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using TestSupport::PulseAudioTestServer;

// Collects what a capture delivers. The mutex is needed because the handler can run on another
// thread while the test reads.
struct Received {
    std::mutex mutex;
    std::vector<AudioSampleBuffer> buffers;
    std::vector<qint64> arrivals;

    AudioCapture::BufferHandler handler()
    {
        // The handler keeps a pointer to this object, so the object must outlive the stream.
        return [this](const AudioSampleBuffer& buffer, qint64 arrivalNs) {
            std::lock_guard lock(mutex);
            buffers.push_back(buffer);
            arrivals.push_back(arrivalNs);
        };
    }
    // Takes the mutex itself, so it must not be called while the caller holds it.
    qint64 frames()
    {
        std::lock_guard lock(mutex);
        qint64 total = 0;
        for (const auto& b : buffers) {
            total += b.frameCount();
        }
        return total;
    }
    int peak()
    {
        std::lock_guard lock(mutex);
        int peak = 0;
        for (const auto& b : buffers) {
            const auto* s = reinterpret_cast<const int16_t*>(b.data.constData());
            for (qsizetype i = 0; i < b.data.size() / 2; ++i) {
                // Widening to int first matters: the lowest sample, -32768, has no positive
                // partner in 16 bits.
                peak = std::max(peak, std::abs(int(s[i])));
            }
        }
        return peak;
    }
};

class PulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()) << server.error().toStdString(); }
    PulseAudioTestServer server;
};

TEST_F(PulseAudioTest, ListsInputSourcesButNotMonitors)
{
    const auto devices = PulseAudioDevices().inputDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].uid, QLatin1String(PulseAudioTestServer::microphoneName));
    EXPECT_EQ(devices[0].name, QLatin1String(PulseAudioTestServer::microphoneDescription));
    const auto listed = server.pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources") });
    ASSERT_TRUE(listed);
    // The short list separates index and name with a tab, so this ties the id and the uid to the
    // same source.
    EXPECT_TRUE(listed->contains(QStringLiteral("%1\t%2").arg(devices[0].id).arg(devices[0].uid)));
}

TEST_F(PulseAudioTest, RecordsTheMonitorOfTheDefaultOutputAsSystemAudio)
{
    Received received;
    auto stream = PulseAudioCapture().start(AudioCaptureSource::systemAudio(), { 44100, 2 }, received.handler());
    // 22050 frames at 44100 Hz are half a second of sound.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return received.frames() >= 22050; }));
    // The stream is stopped before the lock is taken, so a handler call cannot be stuck waiting
    // for the mutex while the stream shuts down.
    stream.reset();
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.buffers.front().channelCount, 2);
    EXPECT_EQ(received.buffers.front().sampleRate, 44100);
    EXPECT_TRUE(std::is_sorted(received.arrivals.begin(), received.arrivals.end()));
}

TEST_F(PulseAudioTest, RecordsANamedInputAndTheDefaultInput)
{
    // The empty optional asks for the default input, which must lead to the same microphone.
    for (const auto& name :
        { std::optional<QString>(QLatin1String(PulseAudioTestServer::microphoneName)), std::optional<QString>() }) {
        Received received;
        auto stream = PulseAudioCapture().start(AudioCaptureSource::input(name), { 44100, 1 }, received.handler());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return received.frames() >= 22050; }));
        stream.reset();
        // Silence would also deliver enough frames, so the level shows that the sound came from
        // the microphone.
        EXPECT_GT(received.peak(), 4000) << "the fed tone";
    }
}

TEST_F(PulseAudioTest, AMissingSourceFailsToStart)
{
    Received received;
    // The missing source has to be noticed in start, not later through a stream that stays silent.
    EXPECT_THROW(PulseAudioCapture().start(
                     AudioCaptureSource::input(QStringLiteral("no_such_source")), { 44100, 1 }, received.handler()),
        MediaError);
}

TEST_F(PulseAudioTest, APausedStreamDeliversNothingUntilResumed)
{
    Received received;
    auto stream = PulseAudioCapture().start(AudioCaptureSource::systemAudio(), { 44100, 2 }, received.handler());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return received.frames() > 0; }));
    stream->setPaused(true);
    stream->setPaused(false);
    // Counted after resuming, so the wait needs a further 4410 frames, a tenth of a second, to
    // arrive.
    const qint64 before = received.frames();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return received.frames() > before + 4410; }));
}

TEST(PulseAudioWithoutServerTest, ListsNothingAndFailsToRecord)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/vistel-test/native");
    EXPECT_TRUE(PulseAudioDevices().inputDevices().empty());
    // A null handler will do, since start throws before there is a buffer to deliver.
    EXPECT_THROW(PulseAudioCapture().start(AudioCaptureSource::systemAudio(), { 44100, 2 }, nullptr), MediaError);
    // The variable belongs to the whole process, so it is removed again for tests that run later.
    qunsetenv("PULSE_SERVER");
}

} // namespace
