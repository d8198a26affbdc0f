/*
 * Checks when the engine starts, replaces and gives up the microphone, and how the microphone
 * track is stamped. The tests drive the engine through the shared fixture, deliver sound through
 * its fake capture and read back the start requests or the written track. Starts and writes finish
 * asynchronously, so a test waits for a running count or a number of written buffers before it
 * takes the next step.
 */
#include "support/recording/RecordingEngineFixture.h"

#include "Recording/Engine/RecordingAudioSettings.h"

namespace {

constexpr int microphoneTrack = RecordingAudioSettings::microphoneTrack;

TEST_F(RecordingEngineFixture, TheMicrophoneStartsOnlyOnceTheGrabRuns)
{
    streams->closeStartGate();
    engine().startRecording(QRectF(0, 0, 100, 100), screen, {}, { false, true, QStringLiteral("desk-mic") });
    // The grab's start has been entered but is held at the gate, so an empty request list here
    // shows the microphone waiting for it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return streams->startCount() == 1; }));
    EXPECT_TRUE(audio->startRequests().empty());
    streams->openStartGate();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return audio->runningCount(Kind::input) == 1; }));
    EXPECT_EQ(audio->startRequests().front().source.inputName, QStringLiteral("desk-mic"));
}

TEST_F(RecordingEngineFixture, AnUnknownDeviceRecordsTheDefaultInput)
{
    ASSERT_TRUE(start({ false, true, QStringLiteral("unplugged") }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return audio->runningCount(Kind::input) == 1; }));
    EXPECT_EQ(audio->startRequests().front().source.inputName, std::nullopt);
    EXPECT_EQ(microphoneFailures, 0);
}

TEST_F(RecordingEngineFixture, AFailingMicrophoneIsSwitchedOffOnceAndTheVideoGoesOn)
{
    audio->setFailure(Kind::input, QStringLiteral("busy"));
    ASSERT_TRUE(start({ false, true, std::nullopt }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return microphoneFailures > 0; }));
    // Frames written after the failure prove that the video goes on and give a second failure
    // report time to show up.
    frame();
    frame();
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_EQ(microphoneFailures, 1);
    EXPECT_FALSE(engine().audioOptions().microphone);
    engine().stopRecording();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_TRUE(completions[0].path);
}

TEST_F(RecordingEngineFixture, ADeviceChangeWhilePausedStartsTheNewDeviceAtTheResume)
{
    ASSERT_TRUE(start({ false, true, QStringLiteral("usb-mic") }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return audio->runningCount(Kind::input) == 1; }));
    engine().pauseRecording();
    engine().setMicrophoneDeviceUID(QStringLiteral("desk-mic"));
    EXPECT_EQ(audio->runningCount(Kind::input), 0) << "the old recorder stops at once";
    engine().resumeRecording();
    // Checked without a wait: the resume itself has to start the new recorder before it returns.
    EXPECT_EQ(audio->runningCount(Kind::input), 1);
    const auto requests = audio->startRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].source.inputName, QStringLiteral("desk-mic"));
    // The same uid again changes nothing.
    engine().setMicrophoneDeviceUID(QStringLiteral("desk-mic"));
    EXPECT_EQ(audio->startRequests().size(), 2u);
}

TEST_F(RecordingEngineFixture, MicrophoneTimesFollowTheFramesAndNeverGoBack)
{
    ASSERT_TRUE(start({ false, true, std::nullopt }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return audio->runningCount(Kind::input) == 1; }));
    const auto deliver = [&](int buffers) {
        for (int i = 0; i < buffers; ++i) {
            clockNs += 1024 * second / 44100;
            // Arrivals are late by 0, 3 and 6 ms in turn, far more than the 2 ns the stamps may
            // deviate below.
            audio->deliver(Kind::input, sound(1, 1024), clockNs + (i % 3) * 3000000); // arrival jitter
        }
    };
    // Buffers of sound written (fills of silence not counted).
    const auto soundBuffers = [&] {
        const auto track = written().audio[microphoneTrack];
        return std::count_if(track.begin(), track.end(), [](const AudioSampleBuffer& b) {
            return std::any_of(b.data.begin(), b.data.end(), [](char c) { return c != 0; });
        });
    };
    deliver(20);
    engine().pauseRecording();
    clockNs += 3 * second;
    engine().resumeRecording();
    deliver(20);
    // All written before the device changes.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return soundBuffers() == 40; }));
    // A new device anchors anew; its first buffer claims a time inside what was written.
    engine().setMicrophoneDeviceUID(QStringLiteral("desk-mic"));
    // 4096 frames last about 93 ms and the arrival is set back by another 23 ms, so the buffer
    // claims to begin about 116 ms before the clock, inside sound already on the track.
    audio->deliver(Kind::input, sound(1, 4096), clockNs - 1024 * second / 44100);
    deliver(5);
    // 20 before the pause, 20 after it, the one overlapping buffer and 5 more make 46.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return soundBuffers() == 46; }));
    const auto track = written().audio[microphoneTrack];
    for (size_t i = 1; i < track.size(); ++i) {
        const qint64 end = RecordingEngine::sampleEndTime(track[i - 1].presentationTimeNs, track[i - 1]);
        // One nanosecond is allowed because frame counts do not convert to whole nanoseconds.
        EXPECT_GE(track[i].presentationTimeNs, end - 1) << "buffer " << i << " overlaps the one before";
    }
    // Jitter does not leak into the stamps: the first twenty run back to back.
    for (size_t i = 1; i < 20; ++i) {
        EXPECT_NEAR(
            double(track[i].presentationTimeNs - track[i - 1].presentationTimeNs), 1024.0 * second / 44100, 2.0);
    }
}

} // namespace
