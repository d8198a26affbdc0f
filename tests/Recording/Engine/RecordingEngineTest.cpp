/*
 * Follows recordings from start to completion and checks the engine's state, the file left behind,
 * the frame times and the reported error. A test starts the engine against fake streams, audio and
 * writer, delivers frames by hand, ends the recording in some way and then reads the completion
 * together with what the fake writer logged. Gates on the stream start and a hold on the first
 * append freeze the engine at a chosen moment, so that stops and pauses can be placed exactly
 * there. Tests that go through several cases build a new scenario for each, so no completion, file
 * or setting carries over.
 */
#include "support/recording/RecordingEngineFixture.h"

#include "Recording/Engine/RecordingAudioSettings.h"

#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <thread>
#include <sys/stat.h>

namespace {

using State = RecordingEngine::State;

TEST_F(RecordingEngineFixture, AnEmptyRectangleFailsAndStaysIdle)
{
    engine().startRecording(QRectF(10, 10, 100, 0), screen, {}, {});
    // The state is idle as soon as the call returns, while the error itself arrives later through
    // the completion.
    EXPECT_EQ(engine().state(), State::idle);
    ASSERT_TRUE(waitForCompletion());
    ASSERT_TRUE(completions[0].error);
    EXPECT_EQ(completions[0].error->message(), QStringLiteral("The selected recording area is empty"));
    EXPECT_EQ(completions[0].path, std::nullopt);
    EXPECT_TRUE(streams->configurations().empty());
}

TEST_F(RecordingEngineFixture, RecordsTheRectangleAtAnEvenPixelSizeIntoAPrivateFile)
{
    screen.backingScaleFactor = 2;
    // y-up: 51 points tall with its top 100 points below the top of the display.
    ASSERT_TRUE(start({}, QRectF(300, 1080 - 100 - 51, 101.5, 51)));
    const auto configuration = streams->configurations().front();
    EXPECT_EQ(configuration.displayID, 7u);
    // The rectangle is flipped to y-down: its top edge is at 929 + 51 = 980, which is 1080 - 980 =
    // 100 below the top of the display.
    EXPECT_EQ(configuration.sourceRect, QRectF(300, 100, 101.5, 51));
    // At scale 2 the width is 101.5 * 2 = 203 pixels, raised to the even 204; the height of 51 * 2
    // = 102 is even already.
    EXPECT_EQ(configuration.outputSize, QSize(204, 102));
    EXPECT_EQ(configuration.fps, 30);
    EXPECT_EQ(configuration.excludedWindowIDs, std::vector<quint32> { 42 }) << "43 is not on screen";

    for (int i = 0; i < 5; ++i) {
        frame();
    }
    ASSERT_TRUE(waitForFrames(5));
    // A second start while recording is ignored.
    engine().startRecording(QRectF(0, 0, 50, 50), screen, {}, {});
    engine().stopRecording();
    ASSERT_TRUE(waitForCompletion());
    // Still one configuration, so the second start never reached the streams.
    EXPECT_EQ(streams->configurations().size(), 1u);
    EXPECT_EQ(engine().state(), State::idle);

    ASSERT_TRUE(completions[0].path);
    EXPECT_EQ(completions[0].error, std::nullopt);
    const QString path = *completions[0].path;
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/vistel-recording-\\d{8}-\\d{6}-[0-9A-F-]+\\.mp4$")).match(path).hasMatch())
        << path.toStdString();
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may read or write the recording.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto w = written();
    EXPECT_TRUE(w.finished);
    EXPECT_EQ(w.video.width, 204);
    EXPECT_EQ(w.video.height, 102);
    EXPECT_EQ(w.video.averageBitRate, 3000000);
    ASSERT_EQ(w.audioTracks.size(), 2u) << "both audio tracks, with both options off";
    EXPECT_EQ(w.audioTracks[0].channelCount, 2);
    EXPECT_EQ(w.audioTracks[1].channelCount, 1);
    EXPECT_EQ(w.audioTracks[0].sampleRate, 44100);
    // With no sound delivered, the first frame sets the start of the session.
    EXPECT_EQ(w.sessionStartNs, w.videoTimesNs.front());
}

TEST_F(RecordingEngineFixture, AScreenWithoutAMatchingDisplayRecordsTheFirstDisplay)
{
    // No display in the content has this id, so the engine has to fall back to the first one, 7.
    screen.displayID = 999;
    ASSERT_TRUE(start());
    EXPECT_EQ(streams->configurations().front().displayID, 7u);
}

TEST_F(RecordingEngineFixture, APauseLeavesNoGapAndProgressCountsOnAfterTheResume)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(progress.front(), 0);
    frame();
    frame();
    // Waits for the ticks 0, 1 and 2, so the pause falls into a count that is already under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return progress.size() >= 3; }));
    ASSERT_TRUE(waitForFrames(2));
    engine().pauseRecording();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pauseChanges == std::vector<bool> { true }; }));
    EXPECT_FALSE(engine().isProgressTimerRunning());
    const size_t ticksAtPause = progress.size();
    clockNs += 5 * second;
    deliverFrame(); // grabbed while paused: dropped
    engine().resumeRecording();
    frame();
    frame();
    ASSERT_TRUE(waitForFrames(4));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return progress.size() >= ticksAtPause + 2; }));
    EXPECT_EQ(pauseChanges, (std::vector<bool> { true, false }));
    for (size_t i = 0; i < progress.size(); ++i) {
        // Each value equals its index, so the count neither starts over, repeats nor skips a
        // number across the pause.
        EXPECT_EQ(progress[i], int(i));
    }
    const auto times = written().videoTimesNs;
    ASSERT_EQ(times.size(), 4u);
    // The frame after the resume follows the last one before the pause: the
    // paused time is cut out.
    EXPECT_EQ(times[2] - times[1], frameTime);
    EXPECT_EQ(times[3] - times[2], frameTime);
}

TEST_F(RecordingEngineFixture, CancellingReportsNothingAndLeavesNoFile)
{
    ASSERT_TRUE(start());
    frame();
    ASSERT_TRUE(waitForFrames(1));
    engine().cancelRecording();
    ASSERT_TRUE(waitForCompletion());
    // A cancel still completes, but with neither a path nor an error; that pair is how a caller
    // tells it from a recording that was kept or one that failed.
    EXPECT_EQ(completions[0].path, std::nullopt);
    EXPECT_EQ(completions[0].error, std::nullopt);
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(written().cancelled);
    EXPECT_EQ(streams->runningCount(), 0);
}

TEST_F(RecordingEngineFixture, FailuresReportTheirErrorAndDeleteTheFile)
{
    struct Case {
        const char* name;
        // Runs on the new scenario before the start, because the failure has to be in place when
        // the engine gets to that step.
        std::function<void(RecordingEngineFixture&)> arrange;
        QString message;
    };
    const Case cases[] = {
        { "no frame", [](RecordingEngineFixture&) {}, QStringLiteral("No video frames were recorded") },
        { "writer open", [](RecordingEngineFixture& f) { f.behaviour.openFailure = QStringLiteral("encoder missing"); },
            QStringLiteral("encoder missing") },
        { "finishing", [](RecordingEngineFixture& f) { f.behaviour.finishFailure = QStringLiteral("disk full"); },
            QStringLiteral("disk full") },
        { "grab", [](RecordingEngineFixture& f) { f.streams->setStartFailure(QStringLiteral("no X server")); },
            QStringLiteral("no X server") },
        { "no display", [](RecordingEngineFixture& f) { f.backend->setContent({}); },
            QStringLiteral("Could not find the selected display") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngineScenario f;
        c.arrange(f);
        f.engine().startRecording(QRectF(0, 0, 100, 100), f.screen, {}, {});
        // Stopped once the start has completed (a stop before it cancels).
        TestSupport::waitUntil([&] { return !f.progress.empty() || !f.completions.empty(); });
        // No frame is delivered in any of these cases. The finishing case therefore also shows
        // that the writer's own error is reported ahead of the one about missing frames.
        f.engine().stopRecording();
        ASSERT_TRUE(f.waitForCompletion());
        ASSERT_TRUE(f.completions[0].error);
        EXPECT_EQ(f.completions[0].error->message(), c.message);
        EXPECT_EQ(f.completions[0].path, std::nullopt);
        // With nothing recorded the file goes. A failure after frames were written keeps it, as
        // the next two tests check.
        EXPECT_TRUE(f.filesLeft().isEmpty());
        EXPECT_EQ(f.engine().state(), State::idle);
    }
}

TEST_F(RecordingEngineFixture, AFileThatTakesNoMoreEndsTheRecordingAtOnceAndIsKept)
{
    // The writer takes three frames and refuses the fourth, which is delivered after the loop.
    behaviour.fullAfterFrames = 3;
    ASSERT_TRUE(start());
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    // The next frame finds the file full: the recording ends by itself.
    deliverFrame();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(engine().state(), State::idle);
    EXPECT_EQ(streams->runningCount(), 0);
    // Path and error come together here: the file is usable up to the third frame, and the error
    // tells why the recording ended. A caller must not take an error to mean that there is no
    // file.
    ASSERT_TRUE(completions[0].path);
    ASSERT_TRUE(completions[0].error);
    EXPECT_EQ(completions[0].error->message(), behaviour.writeErrorText);
    EXPECT_TRUE(QFile::exists(*completions[0].path));
    EXPECT_EQ(filesLeft().size(), 1);
    EXPECT_TRUE(written().finished);
    EXPECT_FALSE(written().cancelled);
    EXPECT_EQ(written().videoTimesNs.size(), 3u);
}

TEST_F(RecordingEngineFixture, AFinishThatFailsAfterFramesKeepsTheFile)
{
    // The same kind of failure as the finishing case above, but with a frame recorded first, which
    // is what makes the engine keep the file.
    behaviour.finishFailure = QStringLiteral("trailer not written");
    ASSERT_TRUE(start());
    frame();
    engine().stopRecording();
    ASSERT_TRUE(waitForCompletion());
    ASSERT_TRUE(completions[0].path);
    ASSERT_TRUE(completions[0].error);
    EXPECT_EQ(completions[0].error->message(), QStringLiteral("trailer not written"));
    EXPECT_TRUE(QFile::exists(*completions[0].path));
}

// Its display went, say: what reached the file is kept and the completion
// says why the recording ended; without a frame, it fails with that reason.
TEST_F(RecordingEngineFixture, AnEarlyStopKeepsWhatWasWrittenAndGivesItsReason)
{
    const RecordingError reason(RecordingError::Kind::displayDisconnected);
    // Two frames give a file along with the reason; none gives the reason alone and leaves no
    // file.
    for (const int frames : { 2, 0 }) {
        SCOPED_TRACE(frames);
        RecordingEngineScenario f;
        ASSERT_TRUE(f.start());
        for (int i = 0; i < frames; ++i) {
            f.frame();
        }
        // Called without waiting for the frames to be written, so any still queued have to be
        // dealt with by the engine.
        f.engine().stopEarly(reason);
        ASSERT_TRUE(f.waitForCompletion());
        ASSERT_EQ(f.completions.size(), 1u);
        ASSERT_TRUE(f.completions[0].error);
        EXPECT_EQ(f.completions[0].error->kind(), RecordingError::Kind::displayDisconnected);
        EXPECT_EQ(f.completions[0].error->message(), QStringLiteral("The recorded display was disconnected"));
        EXPECT_EQ(f.completions[0].path.has_value(), frames > 0);
        EXPECT_EQ(f.filesLeft().size(), frames > 0 ? 1 : 0);
        EXPECT_EQ(f.engine().state(), State::idle);
    }
}

TEST_F(RecordingEngineFixture, AStreamThatStopsByItselfFinishesTheRecording)
{
    ASSERT_TRUE(start());
    frame();
    ASSERT_TRUE(waitForFrames(1));
    streams->stopByItself();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_TRUE(completions[0].path);
    // Unlike an early stop with a reason, a stream that ends on its own counts as a normal finish.
    EXPECT_EQ(completions[0].error, std::nullopt);
}

TEST_F(RecordingEngineFixture, AStopDuringAPendingStartWins)
{
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancel" : "stop");
        RecordingEngineScenario f;
        f.streams->closeStartGate();
        f.engine().startRecording(QRectF(0, 0, 100, 100), f.screen, {}, { true, true, std::nullopt });
        // Ensures that the start is really pending: the grab has been asked for and hangs at the
        // gate when the stop or cancel comes.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return f.streams->startCount() == 1; }));
        cancel ? f.engine().cancelRecording() : f.engine().stopRecording();
        f.streams->openStartGate();
        ASSERT_TRUE(f.waitForCompletion());
        EXPECT_EQ(f.completions[0].path, std::nullopt);
        EXPECT_EQ(f.completions[0].error, std::nullopt) << "ends as cancelled";
        EXPECT_EQ(f.streams->runningCount(), 0) << "the late grab is stopped";
        EXPECT_EQ(f.audio->runningCount(Kind::input), 0) << "no microphone";
        EXPECT_EQ(f.audio->runningCount(Kind::systemAudio), 0);
        // Not even the first 0 is reported, because the start never counts as completed.
        EXPECT_TRUE(f.progress.empty());
        EXPECT_FALSE(f.engine().isProgressTimerRunning());
        EXPECT_TRUE(f.filesLeft().isEmpty());
    }
}

// The grab runs and frames are written before the start's completion reaches
// the main thread; a stop pressed then keeps them, a cancel does not.
TEST_F(RecordingEngineFixture, AStopBeforeTheStartCompletesKeepsWhatTheGrabDelivered)
{
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancel" : "stop");
        RecordingEngineScenario f;
        f.streams->closeStartGate();
        f.engine().startRecording(QRectF(0, 0, 100, 100), f.screen, {}, {});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return f.streams->startCount() == 1; }));
        // No events are processed from here on, so the completion stays queued.
        f.streams->openStartGate();
        // One deadline covers both waits below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Sleeps between checks and runs no event loop, since handling events would deliver the
        // queued completion and end the situation under test.
        auto waitWithoutEvents = [&](const std::function<bool()>& condition) {
            while (!condition() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Checks once more, so a condition that comes true during the last sleep still counts.
            return condition();
        };
        ASSERT_TRUE(waitWithoutEvents([&] { return f.streams->runningCount() == 1; }));
        f.deliverFrame();
        ASSERT_TRUE(waitWithoutEvents([&] { return f.written().videoTimesNs.size() == 1; }));
        cancel ? f.engine().cancelRecording() : f.engine().stopRecording();
        ASSERT_TRUE(f.waitForCompletion());
        EXPECT_EQ(f.completions[0].error, std::nullopt);
        EXPECT_EQ(f.completions[0].path.has_value(), !cancel);
        EXPECT_EQ(f.streams->runningCount(), 0);
        EXPECT_TRUE(f.progress.empty());
        EXPECT_FALSE(f.engine().isProgressTimerRunning());
        EXPECT_EQ(f.filesLeft().size(), cancel ? 0 : 1);
    }
}

TEST_F(RecordingEngineFixture, APauseDuringAPendingStartKeepsTheTimerOffUntilTheResume)
{
    streams->closeStartGate();
    engine().startRecording(QRectF(0, 0, 100, 100), screen, {}, { false, true, std::nullopt });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return streams->startCount() == 1; }));
    engine().pauseRecording();
    streams->openStartGate();
    // The start completes and reports its 0 even though the recording is paused, but it must not
    // set the timer going.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return progress == std::vector<int> { 0 }; }));
    EXPECT_FALSE(engine().isProgressTimerRunning());
    EXPECT_EQ(audio->runningCount(Kind::input), 0) << "the microphone waits for the resume";
    engine().resumeRecording();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return progress.size() >= 2; }));
    EXPECT_EQ(audio->runningCount(Kind::input), 1);
}

TEST_F(RecordingEngineFixture, TheGrabNeverWaitsForASlowEncoder)
{
    holdFirstAppend();
    ASSERT_TRUE(start());
    deliverFrame();
    ASSERT_TRUE(appendHold.waitUntilHeld()); // the encoder holds the first frame
    for (int i = 0; i < 10; ++i) {
        deliverFrame(); // returns at once although the encoder is stuck
    }
    // The frame held by the encoder counts towards the limit. With a limit of 3, two of the ten
    // would still fit and 8 would be dropped: 10 - 3 + 1.
    EXPECT_EQ(engine().droppedFrameCount(), quint64(10 - RecordingEngine::maximumQueuedFrames + 1));
    appendHold.release();
    ASSERT_TRUE(waitForFrames(RecordingEngine::maximumQueuedFrames));
    engine().stopRecording();
    ASSERT_TRUE(waitForCompletion());
    // Nothing beyond the limit gets written: the held frame and those queued behind it.
    EXPECT_EQ(engine().writtenFrameCount(), quint64(RecordingEngine::maximumQueuedFrames));
}

// The grab and the audio capture hand over what they captured before the
// user stops or pauses, but the encoder may still be busy with something
// earlier: what was handed over is the user's recording and is written, at
// the time it was captured.
TEST_F(RecordingEngineFixture, WhatWasHandedOverBeforeAStopOrAPauseIsWritten)
{
    struct Case {
        const char* name;
        std::function<void(RecordingEngineFixture&)> act;
    };
    const Case cases[] = {
        { "stop", [](RecordingEngineFixture& f) { f.engine().stopRecording(); } },
        { "pause", [](RecordingEngineFixture& f) { f.engine().pauseRecording(); } },
        { "pause and resume",
            [](RecordingEngineFixture& f) {
                f.engine().pauseRecording();
                f.clockNs += 5 * second;
                f.engine().resumeRecording();
            } },
    };
    // Finds a delivered buffer again by its first sample. The test marks its sounds 1, 2 and 3, so
    // a fill of silence cannot pass for one of them.
    const auto sounds = [](const std::vector<AudioSampleBuffer>& track, int16_t value) {
        return std::any_of(track.begin(), track.end(), [value](const AudioSampleBuffer& b) {
            return !b.data.isEmpty() && reinterpret_cast<const int16_t*>(b.data.constData())[0] == value;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngineScenario f;
        f.holdFirstAppend();
        ASSERT_TRUE(f.start({ true, true, std::nullopt }));
        // Both captures must be running first, or a sound delivered below could arrive before
        // there is anyone to take it.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return f.audio->runningCount(Kind::systemAudio) == 1 && f.audio->runningCount(Kind::input) == 1; }));
        // The first sound occupies the encoder; the first frame and the next
        // sound of both tracks wait on the queue behind it.
        f.audio->deliver(Kind::systemAudio, sound(2, 441, 1), f.clockNs);
        ASSERT_TRUE(f.appendHold.waitUntilHeld());
        // Noted before the action, because the resume case moves the clock on by 5 s and the frame
        // has to keep its capture time.
        const qint64 frameAt = f.clockNs;
        f.deliverFrame();
        f.audio->deliver(Kind::systemAudio, sound(2, 441, 2), f.clockNs);
        f.audio->deliver(Kind::input, sound(1, 441, 3), f.clockNs);
        // Acts while the encoder is still held, so the frame and both later sounds are handed over
        // but not yet written.
        c.act(f);
        f.appendHold.release();
        // After a stop the engine is already finishing. The pause cases are still recording, so
        // they wait for the frame and are then stopped here to get a completion.
        if (f.engine().state() != State::stopping) {
            EXPECT_TRUE(f.waitForFrames(1));
            f.engine().stopRecording();
        }
        ASSERT_TRUE(f.waitForCompletion());
        const Completion& done = f.completions[0];
        // The message is only evaluated when the check fails, so an empty error is not
        // dereferenced.
        EXPECT_FALSE(done.error) << done.error->message().toStdString();
        EXPECT_TRUE(done.path);
        const auto w = f.written();
        // Exactly one frame at its original time: it is neither lost nor shifted by the pause that
        // came after it.
        EXPECT_EQ(w.videoTimesNs, std::vector<qint64> { frameAt });
        EXPECT_TRUE(sounds(w.audio[RecordingAudioSettings::systemAudioTrack], 2)) << "system audio";
        EXPECT_TRUE(sounds(w.audio[RecordingAudioSettings::microphoneTrack], 3)) << "microphone";
    }
}

} // namespace
