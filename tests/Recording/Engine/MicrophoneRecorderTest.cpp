/*
 * Checks how microphone sound is converted to mono at 44,100 Hz, which input the recorder asks for
 * and how it stamps its buffers. A helper builds 16-bit buffers of one constant value, and the
 * fixture connects a recorder to a fake capture and a fake device list. Buffers delivered through
 * the capture reach the recorder, whose callback collects them in one vector that the assertions
 * read. Devices and failures are set before the start that has to meet them.
 */
#include "Platform/Fakes/FakeAudioCapture.h"
#include "Platform/Fakes/FakeAudioDevices.h"
#include "Platform/MediaError.h"
#include "Recording/Engine/MicrophoneRecorder.h"

#include <gtest/gtest.h>

namespace {

using Kind = AudioCaptureSource::Kind;

AudioSampleBuffer buffer(int rate, int channels, int frames, int16_t value = 1000)
{
    AudioSampleBuffer b;
    b.sampleRate = rate;
    b.channelCount = channels;
    // Two bytes per sample; the cast comes first so that the product is computed in qsizetype and
    // not in int.
    b.data.resize(qsizetype(frames) * channels * 2);
    auto* s = reinterpret_cast<int16_t*>(b.data.data());
    for (int i = 0; i < frames * channels; ++i) {
        s[i] = value;
    }
    return b;
}

TEST(MicrophoneRecorderTest, ConvertsToMono44100WithTheTruncatedCapacity)
{
    // 4096 * 44100 / 48000 is 3763.2, and the fraction is cut off rather than rounded.
    EXPECT_EQ(MicrophoneRecorder::convertedCapacity(4096, 48000), 3763u);
    EXPECT_EQ(MicrophoneRecorder::convertedCapacity(4096, 44100), 4096u);
    EXPECT_EQ(MicrophoneRecorder::convertedCapacity(0, 48000), 0u);

    const auto converted = MicrophoneRecorder::convert(buffer(48000, 2, 4096, 1200));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->sampleRate, 44100);
    EXPECT_EQ(converted->channelCount, 1);
    EXPECT_EQ(converted->frameCount(), 3763);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(converted->data.constData())[100], 1200);
    EXPECT_EQ(MicrophoneRecorder::convert(buffer(44100, 1, 0)), std::nullopt);
}

class MicrophoneRecorderFixture : public ::testing::Test {
protected:
    FakeAudioCapture capture;
    FakeAudioDevices devices;
    std::vector<AudioSampleBuffer> samples;

    std::unique_ptr<MicrophoneRecorder> make(std::optional<QString> uid)
    {
        auto recorder = std::make_unique<MicrophoneRecorder>(capture, devices, std::move(uid));
        recorder->onSampleBuffer = [this](const AudioSampleBuffer& sample) { samples.push_back(sample); };
        return recorder;
    }
};

TEST_F(MicrophoneRecorderFixture, RecordsTheChosenDeviceOrTheDefaultWhenItIsGone)
{
    devices.setDevices({ { 4, QStringLiteral("usb-mic"), QStringLiteral("USB") } });
    auto known = make(QStringLiteral("usb-mic"));
    known->start();
    known->stop();
    auto gone = make(QStringLiteral("unplugged-mic"));
    gone->start();
    const auto requests = capture.startRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].source.inputName, QStringLiteral("usb-mic"));
    EXPECT_EQ(requests[1].source.inputName, std::nullopt);
    EXPECT_EQ(requests[1].format.sampleRate, 44100);
    EXPECT_EQ(requests[1].format.channelCount, 1);
}

TEST_F(MicrophoneRecorderFixture, PausedBuffersAreDroppedAndTheResumeTakesANewAnchor)
{
    auto recorder = make(std::nullopt);
    recorder->start();
    constexpr qint64 second = 1000000000;
    capture.deliver(Kind::input, buffer(44100, 1, 44100), 10 * second);
    capture.deliver(Kind::input, buffer(44100, 1, 44100), 11 * second + 5000000);
    recorder->pause();
    EXPECT_TRUE(capture.isPaused(Kind::input));
    // Goes straight to the recorder, past the paused capture, so the recorder's own check must
    // drop it; otherwise four samples would be collected.
    recorder->handle(buffer(44100, 1, 441), 12 * second);
    recorder->resume();
    capture.deliver(Kind::input, buffer(44100, 1, 44100), 20 * second);
    ASSERT_EQ(samples.size(), 3u);
    // The first arrival less the buffer's length is the anchor: 10 s - 1 s = 9 s. After the resume
    // it is taken again: 20 s - 1 s = 19 s.
    EXPECT_EQ(samples[0].presentationTimeNs, 9 * second);
    EXPECT_EQ(samples[1].presentationTimeNs, 10 * second) << "anchor + frames / 44,100, not the arrival";
    EXPECT_EQ(samples[2].presentationTimeNs, 19 * second);
}

TEST_F(MicrophoneRecorderFixture, AFailingStartLeavesNoStream)
{
    capture.setFailure(Kind::input, QStringLiteral("busy"));
    auto recorder = make(std::nullopt);
    EXPECT_THROW(recorder->start(), MediaError);
    EXPECT_FALSE(recorder->isRunning());
    EXPECT_EQ(capture.runningCount(Kind::input), 0);
}

} // namespace
