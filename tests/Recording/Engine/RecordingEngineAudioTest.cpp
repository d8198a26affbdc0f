#include "support/recording/RecordingEngineFixture.h"

#include "Recording/Engine/RecordingAudioSettings.h"

namespace {

constexpr int systemTrack = RecordingAudioSettings::systemAudioTrack;
constexpr int microphoneTrack = RecordingAudioSettings::microphoneTrack;

bool isSilent(const AudioSampleBuffer& buffer)
{
    return std::all_of(buffer.data.begin(), buffer.data.end(), [](char c) { return c == 0; });
}

// Every buffer starts where the one before it ended (within the frame that a
// fill rounds down), the first at the session start.
void expectContinuous(const std::vector<AudioSampleBuffer>& track, qint64 sessionStart)
{
    ASSERT_FALSE(track.empty());
    EXPECT_EQ(track.front().presentationTimeNs, sessionStart);
    for (size_t i = 1; i < track.size(); ++i) {
        const qint64 end = RecordingEngine::sampleEndTime(track[i - 1].presentationTimeNs, track[i - 1]);
        EXPECT_NEAR(double(track[i].presentationTimeNs), double(end), 1e9 / 44100) << "buffer " << i;
    }
}

qint64 silentFrames(const std::vector<AudioSampleBuffer>& track)
{
    qint64 frames = 0;
    for (const auto& buffer : track) {
        frames += isSilent(buffer) ? buffer.frameCount() : 0;
    }
    return frames;
}

class RecordingEngineAudioTest : public RecordingEngineFixture {
public:
    // One second of system audio in 1024-frame buffers arriving with the clock,
    // with a frame of video every 1/30 s.
    void playSecond(bool withVideo = true)
    {
        for (int i = 0; i < 43; ++i) {
            clockNs += 1024 * second / 44100;
            audio->deliver(Kind::systemAudio, sound(2, 1024), clockNs);
            audio->deliver(Kind::input, sound(1, 1024), clockNs);
            if (withVideo && i % 2 == 0) {
                QImage image(16, 16, QImage::Format_RGB32);
                streams->deliverFrame(image, clockNs);
            }
        }
    }
    // Waits until everything delivered so far is written and system audio is
    // on: a marker sample goes through the same queue behind it, again while
    // a switch still mutes it.
    void drain()
    {
        const int16_t marker = ++markers;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const auto w = written();
            if (!w.audio.empty() && !w.audio[systemTrack].empty()
                && reinterpret_cast<const int16_t*>(w.audio[systemTrack].back().data.constData())[0] == marker) {
                return true;
            }
            audio->deliver(Kind::systemAudio, sound(2, 1024, marker), clockNs);
            ++markerDeliveries;
            return false;
        }));
        ++drains;
    }
    // Waits until the engine has written the given number of delivered
    // buffers on both tracks.
    void waitForSound(size_t buffers)
    {
        const auto sounding = [](const std::vector<AudioSampleBuffer>& track) {
            return size_t(std::count_if(track.begin(), track.end(), [](const auto& b) { return !isSilent(b); }));
        };
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const auto w = written();
            return w.audio.size() > size_t(std::max(systemTrack, microphoneTrack))
                && sounding(w.audio[systemTrack]) >= buffers && sounding(w.audio[microphoneTrack]) >= buffers;
        }));
    }
    // Markers beyond the one each drain waited for: a switch still pending
    // mutes them, each adding at most a buffer of silence.
    qint64 mutedMarkerFrames() const { return (markerDeliveries - drains) * 1024; }
    int16_t markers = 12000;
    qint64 markerDeliveries = 0;
    qint64 drains = 0;
};

TEST_F(RecordingEngineAudioTest, SilenceFillsAGapInPiecesNoLargerThanTheNextSample)
{
    auto log = std::make_shared<FakeVideoWriter::Log>();
    FakeVideoWriter writer(log);
    writer.open(-1, {}, { RecordingAudioSettings::systemAudioOutputSettings() });
    writer.startSession(0);
    const SilenceAppendResult result
        = RecordingEngine::appendSilence(writer, 0, sound(2, 1024), second, second + second / 2);
    EXPECT_TRUE(result.complete);
    const auto pieces = log->snapshot().audio[0];
    ASSERT_EQ(pieces.size(), 22u);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(pieces[i].frameCount(), 1024);
        EXPECT_TRUE(isSilent(pieces[i]));
    }
    EXPECT_EQ(pieces[21].frameCount(), 546);
    EXPECT_EQ(result.filledToNs, second + 22050 * second / 44100);

    // A gap that is not a whole number of frames is rounded down.
    const SilenceAppendResult partial = RecordingEngine::appendSilence(writer, 0, sound(2, 1024), 0, 30000);
    EXPECT_EQ(partial.filledToNs, 22675); // one frame of 22,675.7 ns
    EXPECT_EQ(log->snapshot().audio[0].back().frameCount(), 1);
    // Nothing to fill, or no shape to fill it with.
    EXPECT_EQ(RecordingEngine::appendSilence(writer, 0, sound(2, 1024), 5, 5).filledToNs, 5);
    EXPECT_EQ(RecordingEngine::appendSilence(writer, 0, AudioSampleBuffer(), 5, 500000).filledToNs, 5);
}

TEST_F(RecordingEngineAudioTest, ABusyInputEndsTheFillAndDropsTheSample)
{
    auto log = std::make_shared<FakeVideoWriter::Log>();
    FakeVideoWriter::Behaviour busy;
    busy.audioReady = false;
    FakeVideoWriter writer(log, busy);
    writer.open(-1, {}, { RecordingAudioSettings::systemAudioOutputSettings() });
    const SilenceAppendResult result = RecordingEngine::appendSilence(writer, 0, sound(2, 1024), 0, second);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.filledToNs, 0);
}

TEST_F(RecordingEngineAudioTest, BothTracksRunWithoutHolesThroughMutedStretches)
{
    ASSERT_TRUE(start({ true, true, std::nullopt }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return audio->runningCount(Kind::systemAudio) == 1; }));
    playSecond();
    waitForSound(43);
    engine().setSystemAudioEnabled(false);
    engine().setMicrophoneEnabled(false);
    for (int s = 0; s < 10; ++s) {
        playSecond();
    }
    engine().setSystemAudioEnabled(true);
    engine().setMicrophoneEnabled(true);
    drain();
    playSecond();
    drain();
    EXPECT_EQ(audio->startRequests().size(), 3u) << "system audio twice, the same microphone recorder throughout";

    const auto w = written();
    expectContinuous(w.audio[systemTrack], *w.sessionStartNs);
    expectContinuous(w.audio[microphoneTrack], *w.sessionStartNs);
    // The switched-off stretch (ten times 43 buffers) became silence, give or
    // take a buffer at each switch and the markers a pending switch muted.
    const double off = 10 * 43 * 1024;
    const double slack = 2 * 1024.0 + double(mutedMarkerFrames());
    EXPECT_NEAR(double(silentFrames(w.audio[systemTrack])), off, slack);
    EXPECT_NEAR(double(silentFrames(w.audio[microphoneTrack])), off, slack);
}

TEST_F(RecordingEngineAudioTest, SystemAudioSwitchedOnLaterStartsWithSilenceFromTheSessionStart)
{
    ASSERT_TRUE(start());
    for (int s = 0; s < 20; ++s) {
        playSecond();
    }
    EXPECT_TRUE(written().audio[systemTrack].empty()) << "off: nothing is written";
    engine().setSystemAudioEnabled(true);
    drain();
    playSecond();
    drain();
    const auto w = written();
    expectContinuous(w.audio[systemTrack], *w.sessionStartNs);
    // Twenty seconds of silence, less the buffer before the first frame and
    // the one the first sample covers; markers the switch still muted add a
    // buffer each.
    const qint64 silence = silentFrames(w.audio[systemTrack]);
    EXPECT_GE(silence, 20 * 43 * 1024 - 2 * 1024 - 2);
    EXPECT_LE(silence, 20 * 43 * 1024 + 4 * 1024 + mutedMarkerFrames());
    EXPECT_TRUE(w.audio[microphoneTrack].empty());
}

TEST_F(RecordingEngineAudioTest, AudioBeforeTheFirstFrameStartsTheSession)
{
    ASSERT_TRUE(start({ true, false, std::nullopt }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return audio->runningCount(Kind::systemAudio) == 1; }));
    const qint64 arrival = clockNs;
    audio->deliver(Kind::systemAudio, sound(2, 441), arrival);
    drain();
    EXPECT_EQ(written().sessionStartNs, arrival - 441 * second / 44100);
}

TEST_F(RecordingEngineAudioTest, ARefusedSwitchReportsTheStateInEffect)
{
    audio->setFailure(Kind::systemAudio, QStringLiteral("no monitor"));
    ASSERT_TRUE(start());
    engine().setSystemAudioEnabled(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !systemAudioFailures.empty(); }));
    EXPECT_EQ(systemAudioFailures, std::vector<bool> { false });
    EXPECT_FALSE(engine().audioOptions().systemAudio);
    frame();
    EXPECT_TRUE(waitForFrames(1)) << "the recording goes on";
}

TEST_F(RecordingEngineAudioTest, ASwitchPendingAtTheStopIsForgotten)
{
    ASSERT_TRUE(start());
    engine().setSystemAudioEnabled(true);
    engine().stopRecording();
    deliverFrame();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(audio->runningCount(Kind::systemAudio), 0);
    EXPECT_TRUE(systemAudioFailures.empty());
}

} // namespace

namespace {

TEST_F(RecordingEngineAudioTest, TracksWithoutSoundAreSilentToTheEndOfThePicture)
{
    ASSERT_TRUE(start());
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    engine().stopRecording();
    ASSERT_TRUE(waitForCompletion());
    const auto w = written();
    const qint64 videoEnd = w.videoTimesNs.back() + frameTime;
    for (int track : { systemTrack, microphoneTrack }) {
        SCOPED_TRACE(track);
        expectContinuous(w.audio[track], *w.sessionStartNs);
        EXPECT_EQ(silentFrames(w.audio[track]), (videoEnd - *w.sessionStartNs) * 44100 / second);
        EXPECT_EQ(w.audio[track].front().channelCount, track == systemTrack ? 2 : 1);
    }
}

} // namespace
