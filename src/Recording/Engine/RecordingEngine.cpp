/*
 * Carries a recording from its start to exactly one kind of ending, with the state kept on the
 * main thread. startRecording defers to beginCapture, which prepares the writer and starts the
 * grab in the background; captureStarted then takes the streams over or honours a stop that came
 * first. Stopping leads to finalizeCapture or cancelCapture, and errors lead to fail. The endings
 * share one order: close admission, release the sources, drain recordingQueue_, and only then
 * touch writer_ and output_. Completion is posted, so it reaches the owner after the call that
 * caused it has returned.
 */
#include "Recording/Engine/RecordingEngine.h"

#include "Platform/MediaError.h"
#include "Platform/ScreenCaptureError.h"
#include "Recording/Engine/MicrophoneRecorder.h"
#include "Recording/Engine/RecordingAudioSettings.h"
#include "Recording/Engine/VideoEncodingSettings.h"

#include <QDateTime>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <mutex>

namespace {

// The longest the destructor waits for a background task.
constexpr std::chrono::seconds backgroundWorkLimit(30);

} // namespace

// What the background start of the grab (and of system audio) leaves behind.
struct RecordingEngine::StartedCapture {
    std::shared_ptr<ScreenFrameStream> stream;
    std::shared_ptr<AudioCaptureStream> systemAudio;
    // When set, stream is empty, so captureStarted tests this before it uses the stream.
    std::optional<QString> error;
};

RecordingEngine::RecordingEngine(int fps, Services services, QObject* parent)
    : QObject(parent)
    , fps_(fps)
    , services_(std::move(services))
    , progressTimer_(new QTimer(this))
{
    if (!services_.clock) {
        services_.clock = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    // A write past a file-size limit then fails (EFBIG), which ends the
    // recording and keeps the file, instead of ending the program.
    static std::once_flag fileSizeSignal;
    // The signal setting belongs to the whole process, so once is enough for any number of
    // engines.
    std::call_once(fileSizeSignal, [] { std::signal(SIGXFSZ, SIG_IGN); });
    progressTimer_->setInterval(services_.progressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        ++elapsedSeconds_;
        if (onProgress) {
            onProgress(elapsedSeconds_);
        }
    });
}

RecordingEngine::~RecordingEngine()
{
    closeAdmission();
    // Background work refers to this engine: let it end first.
    if (startTask_ && startTask_->waitFor(backgroundWorkLimit)) {
        // A start task still present here means captureStarted never took the streams over, so
        // they are released from the task's result. The catch keeps an exception from leaving the
        // destructor.
        try {
            if (auto started = startTask_->value()) {
                started->stream.reset();
                started->systemAudio.reset();
            }
        } catch (...) {
        }
    }
    if (finishTask_) {
        finishTask_->waitFor(backgroundWorkLimit);
    }
    releaseCapture();
    // Queued work uses writer_, so it has to finish before the cleanup below destroys the writer.
    recordingQueue_.waitUntilIdle();
    // A recording that never reached its owner leaves no file behind.
    cleanupTemporaryOutput();
}

qint64 RecordingEngine::now() const
{
    return services_.clock();
}

void RecordingEngine::postToMain(std::function<void()> work)
{
    // Queued even when called on the main thread: the work runs on a later turn of the event loop,
    // in the order posted, and is dropped if the engine is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void RecordingEngine::startRecording(const QRectF& rect, const RecordingScreen& screen,
    const std::vector<quint32>& excludeWindowNumbers, const RecordingAudioOptions& audioOptions)
{
    if (state_ != State::idle) {
        return;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        fail(RecordingError(RecordingError::Kind::invalidSelection));
        return;
    }
    state_ = State::recording;
    totalPausedDuration_ = 0;
    pauseStartNs_.reset();
    hasWrittenFrame_ = false;
    writeFailureNoticed_ = false;
    earlyStop_.reset();
    lastSystemAudioEndNs_.reset();
    lastMicrophoneEndNs_.reset();
    lastVideoEndNs_.reset();
    microphoneTrackArmed_ = false;
    microphoneEnabled_.setValue(audioOptions.microphone);
    captureActive_.setValue(true);
    capturePaused_.setValue(false);
    pausedDuration_.setValue(0);
    systemAudioCaptureState_ = { audioOptions.systemAudio, false, false };
    // Stays muted until captureStarted knows whether the system audio stream really runs.
    systemAudioMuted_.setValue(true);
    audioOptions_ = audioOptions;
    // The rectangle in the display's own points, origin at its top left.
    const QRectF& frame = screen.frame;
    // Flips y from bottom-up to top-down: on a display at y 0 and 1080 high, a selection at y 100
    // and 200 high starts 1080 - 300 = 780 from the top.
    sourceRect_ = QRectF(
        rect.x() - frame.x(), (frame.y() + frame.height()) - (rect.y() + rect.height()), rect.width(), rect.height());
    // Set before the deferred call, so a stop or cancel in between leaves the ending to
    // beginCapture.
    startPending_ = true;
    QTimer::singleShot(0, this, [this, screen, excludeWindowNumbers] { beginCapture(screen, excludeWindowNumbers); });
}

void RecordingEngine::beginCapture(const RecordingScreen& screen, const std::vector<quint32>& excludeWindowNumbers)
{
    // Nothing has been captured yet, so even a plain stop ends here as a cancellation, with
    // neither file nor error.
    if (!captureActive_.value()) {
        cancelCapture();
        return;
    }
    ShareableContent content;
    try {
        if (!services_.captureBackend) {
            throw ScreenCaptureError(QStringLiteral("No screen capture"));
        }
        content = services_.captureBackend->shareableContent({ false, true });
    } catch (const ScreenCaptureError& error) {
        fail(RecordingError::platform(error.message()));
        return;
    }
    const CaptureDisplay* display = screen.displayID ? content.display(*screen.displayID) : nullptr;
    // An unknown or missing display id falls back to the first display; only an empty list is an
    // error.
    if (!display && !content.displays.empty()) {
        display = &content.displays.front();
    }
    if (!display) {
        fail(RecordingError(RecordingError::Kind::noDisplay));
        return;
    }
    std::vector<quint32> excluded;
    for (quint32 number : excludeWindowNumbers) {
        // Window numbers that the current content does not list are left out of the configuration.
        if (content.window(number)) {
            excluded.push_back(number);
        }
    }
    scale_ = std::max(1.0, screen.backingScaleFactor);
    const auto [width, height]
        = VideoEncodingSettings::evenDimensions(sourceRect_.width() * scale_, sourceRect_.height() * scale_);
    ScreenFrameStreamConfiguration configuration;
    configuration.displayID = display->displayID;
    configuration.sourceRect = sourceRect_;
    configuration.scale = scale_;
    configuration.outputSize = QSize(width, height);
    configuration.fps = fps_;
    configuration.showsCursor = true;
    configuration.excludedWindowIDs = excluded;
    try {
        // The writer has to be in place before the stream starts, because frames can arrive before
        // captureStarted has run.
        prepareWriter(width, height);
    } catch (const RecordingError& error) {
        fail(error);
        return;
    }
    if (!captureActive_.value() || !services_.streams) {
        // A stop that has already arrived wins over the missing stream factory and is reported as
        // a cancellation.
        if (captureActive_.value()) {
            fail(RecordingError::platform(QStringLiteral("No screen capture")));
        } else {
            cancelCapture();
        }
        return;
    }

    std::shared_ptr<ScreenFrameStream> stream = services_.streams->makeStream(configuration);
    const bool systemAudio = audioOptions_.systemAudio;
    auto onFrame = [this](const QImage& frame, qint64 timeNs) { admitFrame(frame, timeNs); };
    // A stream that ends by itself ends the recording as a stop does.
    auto onStopped = [this] { postToMain([this] { stopRecording(); }); };
    // Starting in the background leaves the main thread free to take a pause or stop meanwhile.
    // The task works on this engine, which is why the destructor waits for it.
    startTask_ = BackgroundTask<std::shared_ptr<StartedCapture>>::start(
        [this, stream, systemAudio, onFrame, onStopped](const CancellationToken&) {
            auto started = std::make_shared<StartedCapture>();
            try {
                stream->start(onFrame, onStopped);
            } catch (const ScreenCaptureError& error) {
                started->error = error.message();
                return started;
            }
            started->stream = stream;
            if (systemAudio) {
                try {
                    started->systemAudio = startSystemAudioStream();
                } catch (const MediaError&) {
                    // Left to the reconciliation, which tries again and reports.
                }
            }
            return started;
        });
    startTask_->onFinished(this, [this](const BackgroundTask<std::shared_ptr<StartedCapture>>& task) {
        startTask_.reset();
        captureStarted(task.value());
    });
}

void RecordingEngine::prepareWriter(int width, int height)
{
    const std::optional<QString> folder
        = services_.temporaryFolder ? services_.temporaryFolder() : RecordingTemporaryFile::folder(QString());
    if (folder) {
        output_ = RecordingTemporaryFile::create(*folder, QDateTime::currentDateTime());
    }
    if (!output_ || !services_.makeWriter) {
        throw RecordingError(RecordingError::Kind::writerSetupFailed);
    }
    std::unique_ptr<VideoWriter> writer = services_.makeWriter();
    try {
        // The order of the audio settings has to match systemAudioTrack (0) and microphoneTrack
        // (1). The writer works on output_'s descriptor, so every ending lets go of writer_ before
        // it closes output_.
        writer->open(output_->fd(), VideoEncodingSettings::outputSettings(width, height, fps_),
            { RecordingAudioSettings::systemAudioOutputSettings(),
                RecordingAudioSettings::microphoneOutputSettings() });
    } catch (const MediaError& error) {
        throw RecordingError::platform(error.message());
    }
    // Assigned only after open succeeded; after a failed open the cleanup finds no writer and just
    // removes the file.
    writer_ = std::move(writer);
    sessionStarted_ = false;
    referenceAnchorNs_.reset();
}

void RecordingEngine::captureStarted(const std::shared_ptr<StartedCapture>& started)
{
    startPending_ = false;
    if (started->error) {
        if (captureActive_.value()) {
            fail(RecordingError::platform(*started->error));
        } else {
            cancelCapture();
        }
        return;
    }
    if (!captureActive_.value()) {
        // A stop or cancel arrived while the start was pending: it wins. The
        // late grab stops; no microphone, no timer. Frames the grab delivered
        // before a stop are the user's recording and are kept.
        started->stream->stop();
        started->systemAudio.reset();
        // Frames still on the queue may yet set hasWrittenFrame_, so the queue is drained before
        // it is read.
        recordingQueue_.waitUntilIdle();
        if (!stopDuringStartDiscards_ && hasWrittenFrame_) {
            finalizeCapture();
        } else {
            cancelCapture();
        }
        return;
    }
    stream_ = started->stream;
    systemAudioStream_ = started->systemAudio;
    ++streamConfigurationGeneration_;
    systemAudioCaptureState_ = { audioOptions_.systemAudio, systemAudioStream_ != nullptr, false };
    // Muted unless system audio is both wanted and applied; a stream that failed to start
    // therefore stays muted for now.
    systemAudioMuted_.setValue(!(systemAudioCaptureState_.appliedEnabled && systemAudioCaptureState_.desiredEnabled));
    scheduleSystemAudioConfigurationUpdate();
    microphoneTrackArmed_ = true;
    // A recording that was paused during the start does not open the microphone here.
    if (audioOptions_.microphone && state_ == State::recording) {
        startMicrophoneRecording();
    }
    postToMain([this] {
        elapsedSeconds_ = 0;
        if (onProgress) {
            onProgress(0);
        }
        // Paused meanwhile: the resume starts the timer.
        if (state_ == State::recording) {
            startProgressTimer();
        }
    });
}

void RecordingEngine::stopRecording()
{
    stopCapture(false);
}

void RecordingEngine::cancelRecording()
{
    stopCapture(true);
}

void RecordingEngine::stopCapture(bool discard)
{
    // Lets only the first stop or cancel through; repeated ones find the state at stopping and
    // cannot cause a second completion.
    if (state_ != State::recording && state_ != State::paused) {
        return;
    }
    state_ = State::stopping;
    closeAdmission();
    invalidateSystemAudioConfigurationUpdates();
    postToMain([this] { stopProgressTimer(); });
    if (startPending_) {
        // Remembered for captureStarted, which keeps the frames of a stop but not those of a
        // cancel.
        stopDuringStartDiscards_ = discard;
        return; // the pending start's completion ends the recording
    }
    postToMain([this, discard] {
        if (discard) {
            cancelCapture();
        } else {
            finalizeCapture();
        }
    });
}

// Can run more than once for one recording, for example from finalizeCapture and then from fail,
// so it copes with streams that are already gone.
void RecordingEngine::releaseCapture()
{
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    systemAudioStream_.reset();
    stopMicrophoneRecording();
}

void RecordingEngine::finalizeCapture()
{
    releaseCapture();
    // Finishing flushes the encoder, which can take a moment for a large picture.
    finishTask_ = BackgroundTask<std::optional<RecordingError>>::start(
        [this](const CancellationToken&) -> std::optional<RecordingError> {
            // Once admission is closed and the queue has drained, nothing else uses writer_, so
            // this thread may work on it without a lock.
            recordingQueue_.waitUntilIdle();
            if (!writer_) {
                return RecordingError(RecordingError::Kind::writerSetupFailed);
            }
            // Has to come before finishWriting, which closes the file to further samples.
            fillAudioTracksToTheEnd();
            const std::optional<QString> error = writer_->finishWriting();
            writer_.reset();
            if (error) {
                return RecordingError::platform(*error);
            }
            if (!hasWrittenFrame_) {
                return RecordingError(RecordingError::Kind::noFrames);
            }
            return std::nullopt;
        });
    finishTask_->onFinished(this, [this](const BackgroundTask<std::optional<RecordingError>>& task) {
        finishTask_.reset();
        // Three endings: no error gives the file, an error after a written frame gives the file
        // and the reason, and an error without one gives only the reason. The reason from
        // stopEarly outranks the finishing error, since it is what ended the recording.
        const std::optional<RecordingError> error = task.value();
        if (!error) {
            succeed(earlyStop_);
        } else if (hasWrittenFrame_ && output_) {
            // The frames that reached the file play: it is kept, never deleted.
            succeed(earlyStop_ ? *earlyStop_ : *error);
        } else {
            fail(earlyStop_ ? *earlyStop_ : *error);
        }
    });
}

void RecordingEngine::cancelCapture()
{
    startPending_ = false;
    releaseCapture();
    recordingQueue_.waitUntilIdle();
    cleanupTemporaryOutput();
    postToMain([this] {
        stopProgressTimer();
        // Idle is set before the handler is called, so the handler can start the next recording
        // straight away; until this runs, startRecording is ignored.
        state_ = State::idle;
        if (onCompletion) {
            onCompletion(std::nullopt, std::nullopt);
        }
    });
}

void RecordingEngine::succeed(const std::optional<RecordingError>& endedEarly)
{
    // The path is read before output_ is reset. With output_ empty, a later cleanup, including the
    // destructor's, no longer removes the file.
    const QString path = output_ ? output_->path() : QString();
    output_.reset(); // closes the descriptor; the file is the owner's now
    postToMain([this, path, endedEarly] {
        closeAdmission();
        state_ = State::idle;
        if (onCompletion) {
            onCompletion(path, endedEarly);
        }
    });
}

void RecordingEngine::stopEarly(const RecordingError& reason)
{
    if (state_ != State::recording && state_ != State::paused) {
        return;
    }
    // Set only while the recording runs, so the first reason stands and a later one cannot replace
    // it.
    earlyStop_ = reason;
    stopRecording();
}

void RecordingEngine::fail(const RecordingError& error)
{
    startPending_ = false;
    // Failures in beginCapture arrive with admission still open; closing it first means the drain
    // below has a definite end.
    closeAdmission();
    invalidateSystemAudioConfigurationUpdates();
    releaseCapture();
    recordingQueue_.waitUntilIdle();
    cleanupTemporaryOutput();
    postToMain([this, error] {
        stopProgressTimer();
        state_ = State::idle;
        if (onCompletion) {
            onCompletion(std::nullopt, error);
        }
    });
}

void RecordingEngine::cleanupTemporaryOutput()
{
    if (writer_) {
        // The writer is cancelled while its descriptor is still open; the file is removed
        // afterwards.
        writer_->cancelWriting();
        writer_.reset();
    }
    lastSystemAudioEndNs_.reset();
    lastMicrophoneEndNs_.reset();
    if (output_) {
        output_->remove();
        output_.reset();
    }
}

void RecordingEngine::pauseRecording()
{
    if (state_ != State::recording) {
        return;
    }
    state_ = State::paused;
    pauseStartNs_ = now();
    {
        // Under this lock a frame is either admitted entirely before the pause or refused.
        const std::lock_guard admission(admissionMutex_);
        capturePaused_.setValue(true);
    }
    pauseMicrophone();
    postToMain([this] {
        stopProgressTimer();
        if (onPauseChanged) {
            onPauseChanged(true);
        }
    });
}

void RecordingEngine::resumeRecording()
{
    if (state_ != State::paused) {
        return;
    }
    if (pauseStartNs_) {
        // Pauses add up in seconds: one from 12.0 to 15.5 adds 3.5, and a further one of 2 makes
        // 5.5.
        totalPausedDuration_ += double(now() - *pauseStartNs_) / 1e9;
        pauseStartNs_.reset();
    }
    state_ = State::recording;
    {
        // Both values change under one lock, so no frame is admitted with the old paused total,
        // which would place it too late on the file's timeline.
        const std::lock_guard admission(admissionMutex_);
        pausedDuration_.setValue(totalPausedDuration_);
        capturePaused_.setValue(false);
    }
    resumeMicrophone();
    // The state is tested when this runs, not when it is posted: a pause that follows the resume
    // at once keeps the timer off.
    postToMain([this] {
        // While the start is pending, its completion starts the timer.
        if (state_ == State::recording && !startPending_) {
            startProgressTimer();
        }
        if (onPauseChanged) {
            onPauseChanged(false);
        }
    });
}

void RecordingEngine::startProgressTimer()
{
    // Starting begins a full interval anew, and progress counts ticks. At the default 1000 ms, a
    // pause at 3.4 s leaves the count at 3, and it reaches 4 a whole second after the resume.
    progressTimer_->start();
}

bool RecordingEngine::isProgressTimerRunning() const
{
    return progressTimer_->isActive();
}

void RecordingEngine::stopProgressTimer()
{
    progressTimer_->stop();
}
