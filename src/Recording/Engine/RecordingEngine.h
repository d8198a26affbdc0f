#pragma once

#include "Recording/Engine/Locked.h"
#include "Recording/Engine/RecordingAudioOptions.h"
#include "Recording/Engine/RecordingError.h"
#include "Recording/Engine/RecordingScreen.h"
#include "Recording/Engine/RecordingSystemAudioCaptureState.h"
#include "Recording/Engine/RecordingTemporaryFile.h"
#include "Recording/Engine/SilenceAppendResult.h"
#include "Platform/AudioCapture.h"
#include "Platform/BackgroundTask.h"
#include "Platform/AudioDevices.h"
#include "Platform/ScreenCaptureBackend.h"
#include "Platform/ScreenFrameStream.h"
#include "Platform/SerialQueue.h"
#include "Platform/VideoWriter.h"

#include <QObject>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class MicrophoneRecorder;
class QTimer;

// Records one rectangle of one display into a temporary MP4 with an H.264
// track and two AAC tracks (system audio, microphone). Driven from the main
// thread; frames and samples are written on the serial queue
// "vistel.recording". Every callback runs on the main thread.
class RecordingEngine final : public QObject {
    Q_OBJECT
public:
    enum class State { idle, recording, paused, stopping };

    // What the engine records with; tests hand in fakes and a fixed clock.
    struct Services {
        std::shared_ptr<ScreenCaptureBackend> captureBackend;
        std::shared_ptr<ScreenFrameStreamFactory> streams;
        std::function<std::unique_ptr<VideoWriter>()> makeWriter;
        std::shared_ptr<AudioCapture> audioCapture;
        std::shared_ptr<AudioDevices> audioDevices;
        // The folder of the temporary file; RecordingTemporaryFile::folder()
        // without a destination when unset.
        std::function<std::optional<QString>()> temporaryFolder;
        // Monotonic nanoseconds, the clock frames and samples are stamped on;
        // the steady clock when unset.
        std::function<qint64()> clock;
        int progressIntervalMs = 1000;
    };

    // Success: (the temporary file, none); failure: (none, the error);
    // cancellation: (none, none). A recording that ended early on an error
    // after frames reached the file: (the file, the error); it plays up to
    // its last complete fragment and is the owner's like a finished one.
    using CompletionHandler
        = std::function<void(const std::optional<QString>& path, const std::optional<RecordingError>& error)>;

    RecordingEngine(int fps, Services services, QObject* parent = nullptr);
    ~RecordingEngine() override;

    State state() const { return state_; }
    int fps() const { return fps_; }
    const RecordingAudioOptions& audioOptions() const { return audioOptions_; }
    // Frames the grab delivered that found the queue to the encoder full.
    quint64 droppedFrameCount() const { return droppedFrames_; }
    quint64 writtenFrameCount() const { return writtenFrames_; }
    bool isProgressTimerRunning() const;

    // rect: global screen coordinates (y up); ignored unless idle.
    void startRecording(const QRectF& rect, const RecordingScreen& screen,
        const std::vector<quint32>& excludeWindowNumbers, const RecordingAudioOptions& audioOptions);
    void stopRecording();
    // Stops as stopRecording does and keeps what was written; the completion
    // carries the reason with the file.
    void stopEarly(const RecordingError& reason);
    void cancelRecording();
    void pauseRecording();
    void resumeRecording();
    void setSystemAudioEnabled(bool enabled);
    void setMicrophoneEnabled(bool enabled);
    void setMicrophoneDeviceUID(const std::optional<QString>& uid);

    std::function<void(int)> onProgress;
    CompletionHandler onCompletion;
    std::function<void(bool)> onPauseChanged;
    std::function<void(bool)> onSystemAudioConfigurationFailed;
    std::function<void()> onMicrophoneCaptureFailed;

    // The recording queue's audio helpers.
    static SilenceAppendResult appendSilence(VideoWriter& writer, int track, const AudioSampleBuffer& like,
        std::optional<qint64> fromNs, std::optional<qint64> toNs);
    static AudioSampleBuffer restamp(const AudioSampleBuffer& sample, qint64 timeNs);
    static qint64 sampleEndTime(qint64 presentationTimeNs, const AudioSampleBuffer& sample);

    // At most this many frames wait for the encoder (enough to ride out the
    // encoder's occasional slow frame at 60 fps); the grab drops the rest.
    static constexpr int maximumQueuedFrames = 8;

private:
    struct StartedCapture;

    qint64 now() const;
    void beginCapture(const RecordingScreen& screen, const std::vector<quint32>& excludeWindowNumbers);
    void prepareWriter(int width, int height);
    void captureStarted(const std::shared_ptr<StartedCapture>& started);
    void stopCapture(bool discard);
    void finalizeCapture();
    void cancelCapture();
    void releaseCapture();
    void succeed(const std::optional<RecordingError>& endedEarly = std::nullopt);
    void fail(const RecordingError& error);
    void cleanupTemporaryOutput();
    void startProgressTimer();
    void stopProgressTimer();
    void postToMain(std::function<void()> work);

    // Admission, on the threads that capture: what is captured while the
    // recording runs and is not paused goes onto the recording queue, stamped
    // on the file's timeline. Stopping and pausing change the state under the
    // same lock, so whatever was admitted before them is on the queue ahead
    // of the stop's drain and is written.
    std::optional<qint64> admittedPausedTimeNs() const;
    void closeAdmission();
    void admitFrame(const QImage& frame, qint64 presentationTimeNs);
    void admitAudioSample(int track, AudioSampleBuffer sample);

    // Recording queue; times are on the file's timeline.
    void handleFrame(const QImage& frame, qint64 timeNs);
    void handleAudioSample(int track, const AudioSampleBuffer& sample);
    void fillAudioTracksToTheEnd();
    void startSessionIfNeeded(qint64 timeNs);
    void noteWriteFailure();

    // System audio.
    std::shared_ptr<AudioCaptureStream> startSystemAudioStream();
    void scheduleSystemAudioConfigurationUpdate();
    void invalidateSystemAudioConfigurationUpdates();

    // Microphone.
    void startMicrophoneRecording();
    void stopMicrophoneRecording();
    void handleMicrophoneStartFailure();
    void pauseMicrophone();
    void resumeMicrophone();

    const int fps_;
    Services services_;
    State state_ = State::idle;
    SerialQueue recordingQueue_ { QStringLiteral("vistel.recording") };
    QRectF sourceRect_;
    double scale_ = 1.0;

    std::shared_ptr<ScreenFrameStream> stream_;
    std::shared_ptr<AudioCaptureStream> systemAudioStream_;
    bool startPending_ = false;
    bool stopDuringStartDiscards_ = false;
    std::optional<BackgroundTask<std::shared_ptr<StartedCapture>>> startTask_;
    std::optional<BackgroundTask<std::optional<RecordingError>>> finishTask_;
    std::optional<RecordingTemporaryFile> output_;

    // Written on the recording queue while the capture runs; the main thread
    // touches them only before the start or after draining the queue.
    std::unique_ptr<VideoWriter> writer_;
    bool sessionStarted_ = false;
    std::optional<qint64> referenceAnchorNs_;
    std::optional<qint64> lastSystemAudioEndNs_;
    std::optional<qint64> lastMicrophoneEndNs_;
    std::optional<qint64> lastVideoEndNs_;
    std::atomic<bool> hasWrittenFrame_ { false };
    std::atomic<bool> writeFailureNoticed_ { false };
    // Main thread: why the recording ended before it was stopped, once it did.
    std::optional<RecordingError> earlyStop_;

    RecordingAudioOptions audioOptions_;
    std::unique_ptr<MicrophoneRecorder> microphoneRecorder_;
    bool microphoneTrackArmed_ = false;
    LockedFlag microphoneEnabled_;
    LockedInteger microphoneGeneration_;
    LockedFlag systemAudioMuted_;
    // Held while a frame or sample is admitted, and while the main thread
    // changes what admission looks at.
    mutable std::mutex admissionMutex_;
    LockedFlag captureActive_;
    LockedFlag capturePaused_;
    LockedTimeInterval pausedDuration_;
    RecordingSystemAudioCaptureState systemAudioCaptureState_;
    qint64 streamConfigurationGeneration_ = 0;

    QTimer* progressTimer_ = nullptr;
    int elapsedSeconds_ = 0;
    std::optional<qint64> pauseStartNs_;
    double totalPausedDuration_ = 0;

    std::atomic<int> queuedFrames_ { 0 };
    std::atomic<quint64> droppedFrames_ { 0 };
    std::atomic<quint64> writtenFrames_ { 0 };
};
