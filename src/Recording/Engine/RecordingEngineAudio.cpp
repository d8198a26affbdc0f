// The sample paths, from the capture threads through the recording queue into
// the writer, and the live switching of system audio.

#include "Platform/MediaError.h"
#include "Recording/Engine/AudioSampleClock.h"
#include "Recording/Engine/RecordingAudioSettings.h"
#include "Recording/Engine/RecordingEngine.h"

#include <cmath>

// Called with the admission lock held.
std::optional<qint64> RecordingEngine::admittedPausedTimeNs() const
{
    if (!captureActive_.value() || capturePaused_.value()) {
        return std::nullopt;
    }
    const double paused = pausedDuration_.value();
    return paused > 0 ? std::llround(paused * 1e9) : 0;
}

void RecordingEngine::closeAdmission()
{
    const std::lock_guard admission(admissionMutex_);
    captureActive_.setValue(false);
    capturePaused_.setValue(false);
}

// On the grab's thread. The decision is taken here, once: a frame checked
// again on the queue would be lost whenever a stop or pause came while the
// encoder was still busy with something earlier.
void RecordingEngine::admitFrame(const QImage& frame, qint64 presentationTimeNs)
{
    const std::lock_guard admission(admissionMutex_);
    const std::optional<qint64> pausedNs = admittedPausedTimeNs();
    if (!pausedNs) {
        return;
    }
    // The grab never waits for the encoder: with the queue full the frame is dropped.
    if (queuedFrames_.fetch_add(1) >= maximumQueuedFrames) {
        queuedFrames_.fetch_sub(1);
        ++droppedFrames_;
        return;
    }
    recordingQueue_.async([this, frame, timeNs = presentationTimeNs - *pausedNs] {
        handleFrame(frame, timeNs);
        queuedFrames_.fetch_sub(1);
    });
}

// On the audio capture's thread, for a sample its track wants.
void RecordingEngine::admitAudioSample(int track, AudioSampleBuffer sample)
{
    const std::lock_guard admission(admissionMutex_);
    const std::optional<qint64> pausedNs = admittedPausedTimeNs();
    if (!pausedNs) {
        return;
    }
    sample.presentationTimeNs -= *pausedNs;
    recordingQueue_.async([this, track, sample] { handleAudioSample(track, sample); });
}

void RecordingEngine::startSessionIfNeeded(qint64 timeNs)
{
    if (!sessionStarted_ && writer_) {
        writer_->startSession(timeNs);
        referenceAnchorNs_ = timeNs;
        sessionStarted_ = true;
    }
}

void RecordingEngine::handleFrame(const QImage& frame, qint64 timeNs)
{
    if (!writer_) {
        return;
    }
    if (!writer_->isVideoReadyForMoreMediaData()) {
        ++droppedFrames_;
        noteWriteFailure();
        return;
    }
    startSessionIfNeeded(timeNs);
    if (writer_->appendVideoFrame(frame, timeNs)) {
        hasWrittenFrame_ = true;
        ++writtenFrames_;
        lastVideoEndNs_ = timeNs + 1000000000 / std::max(fps_, 1);
    } else {
        noteWriteFailure();
    }
}

// A file that can take no more (the disk full, a file-size limit) ends the
// recording at once: the frames that follow would be lost while the timer
// went on counting.
void RecordingEngine::noteWriteFailure()
{
    const std::optional<QString> reason = writer_ ? writer_->writeError() : std::nullopt;
    if (reason && !writeFailureNoticed_.exchange(true)) {
        postToMain([this, reason] { stopEarly(RecordingError::platform(*reason)); });
    }
}

// A track that got no sound at the end (switched off, muted, or off all
// along) is silent up to the end of the picture: both tracks exist in the file
// and last as long as the video.
void RecordingEngine::fillAudioTracksToTheEnd()
{
    if (!writer_ || !lastVideoEndNs_) {
        return;
    }
    const struct {
        int track;
        int channels;
        std::optional<qint64>& lastEnd;
    } tracks[] = { { RecordingAudioSettings::systemAudioTrack, 2, lastSystemAudioEndNs_ },
        { RecordingAudioSettings::microphoneTrack, 1, lastMicrophoneEndNs_ } };
    for (const auto& t : tracks) {
        AudioSampleBuffer like;
        like.sampleRate = RecordingAudioSettings::sampleRate;
        like.channelCount = t.channels;
        like.data = QByteArray(1024 * like.bytesPerFrame(), '\0');
        const std::optional<qint64> from = t.lastEnd ? t.lastEnd : referenceAnchorNs_;
        if (from && *from < *lastVideoEndNs_) {
            t.lastEnd = appendSilence(*writer_, t.track, like, from, lastVideoEndNs_).filledToNs;
        }
    }
}

void RecordingEngine::handleAudioSample(int track, const AudioSampleBuffer& sample)
{
    if (!writer_) {
        return;
    }
    std::optional<qint64>& lastEndTime
        = track == RecordingAudioSettings::systemAudioTrack ? lastSystemAudioEndNs_ : lastMicrophoneEndNs_;
    qint64 timeNs = sample.presentationTimeNs;
    startSessionIfNeeded(timeNs);
    if (!writer_->isAudioReadyForMoreMediaData(track)) {
        noteWriteFailure();
        return;
    }
    // A new anchor (a resume, another device) never reaches back over what the
    // track already holds.
    if (lastEndTime && timeNs < *lastEndTime) {
        timeNs = *lastEndTime;
    }
    const std::optional<qint64> gapStart = lastEndTime ? lastEndTime : referenceAnchorNs_;
    if (gapStart && *gapStart < timeNs) {
        const SilenceAppendResult filled = appendSilence(*writer_, track, sample, gapStart, timeNs);
        lastEndTime = filled.filledToNs;
        if (!filled.complete) {
            noteWriteFailure();
            return;
        }
    }
    const AudioSampleBuffer stamped = restamp(sample, timeNs);
    if (!writer_->appendAudio(track, stamped)) {
        noteWriteFailure();
        return;
    }
    lastEndTime = sampleEndTime(timeNs, stamped);
}

SilenceAppendResult RecordingEngine::appendSilence(VideoWriter& writer, int track, const AudioSampleBuffer& like,
    std::optional<qint64> fromNs, std::optional<qint64> toNs)
{
    if (!fromNs) {
        return { 0, true };
    }
    const qint64 from = *fromNs;
    if (!toNs || from >= *toNs || like.sampleRate <= 0 || like.channelCount < 1) {
        return { from, true };
    }
    const qint64 rate = like.sampleRate;
    const qint64 frames = (*toNs - from) * rate / 1000000000;
    const qint64 pieceSize = std::max(1, like.frameCount());
    qint64 written = 0;
    const auto cursor = [&] { return from + written * 1000000000 / rate; };
    while (written < frames) {
        const qint64 count = std::min(pieceSize, frames - written);
        if (!writer.isAudioReadyForMoreMediaData(track) || like.frameCount() < 1) {
            return { cursor(), false };
        }
        AudioSampleBuffer silence;
        silence.sampleRate = like.sampleRate;
        silence.channelCount = like.channelCount;
        silence.data = QByteArray(qsizetype(count) * like.bytesPerFrame(), '\0');
        silence.presentationTimeNs = cursor();
        if (!writer.appendAudio(track, silence)) {
            return { cursor(), false };
        }
        written += count;
    }
    return { cursor(), true };
}

AudioSampleBuffer RecordingEngine::restamp(const AudioSampleBuffer& sample, qint64 timeNs)
{
    AudioSampleBuffer copy = sample;
    copy.presentationTimeNs = timeNs;
    return copy;
}

qint64 RecordingEngine::sampleEndTime(qint64 presentationTimeNs, const AudioSampleBuffer& sample)
{
    return presentationTimeNs + sample.durationNs();
}

std::shared_ptr<AudioCaptureStream> RecordingEngine::startSystemAudioStream()
{
    if (!services_.audioCapture) {
        throw MediaError(QStringLiteral("No audio capture"));
    }
    auto clock = std::make_shared<AudioSampleClock>(RecordingAudioSettings::sampleRate);
    return services_.audioCapture->start(AudioCaptureSource::systemAudio(), { RecordingAudioSettings::sampleRate, 2 },
        [this, clock](const AudioSampleBuffer& buffer, qint64 arrivalNs) {
            if (buffer.frameCount() < 1) {
                return;
            }
            AudioSampleBuffer sample = buffer;
            sample.presentationTimeNs = clock->stamp(buffer.frameCount(), arrivalNs);
            if (!systemAudioMuted_.value()) {
                admitAudioSample(RecordingAudioSettings::systemAudioTrack, sample);
            }
        });
}

void RecordingEngine::setSystemAudioEnabled(bool enabled)
{
    audioOptions_.systemAudio = enabled;
    auto& state = systemAudioCaptureState_;
    state.desiredEnabled = enabled;
    systemAudioMuted_.setValue(!enabled || !state.appliedEnabled || state.updateInFlight);
    scheduleSystemAudioConfigurationUpdate();
}

void RecordingEngine::scheduleSystemAudioConfigurationUpdate()
{
    auto& state = systemAudioCaptureState_;
    if (!captureActive_.value() || !stream_) {
        systemAudioMuted_.setValue(!state.desiredEnabled || !state.appliedEnabled || state.updateInFlight);
        return;
    }
    if (state.updateInFlight) {
        systemAudioMuted_.setValue(true);
        return; // the pending change reconciles again when it completes
    }
    if (state.desiredEnabled == state.appliedEnabled) {
        systemAudioMuted_.setValue(!(state.desiredEnabled && state.appliedEnabled));
        return;
    }
    state.updateInFlight = true;
    systemAudioMuted_.setValue(true);
    const qint64 generation = streamConfigurationGeneration_;
    const bool requested = state.desiredEnabled;
    const ScreenFrameStream* stream = stream_.get();
    // Switching opens or closes the monitor stream; the answer is applied
    // later, as a reconfiguration of a running capture would be.
    std::shared_ptr<AudioCaptureStream> opened;
    std::optional<QString> failure;
    if (requested) {
        try {
            opened = startSystemAudioStream();
        } catch (const MediaError& error) {
            failure = error.message();
        }
    } else {
        systemAudioStream_.reset();
    }
    postToMain([this, generation, requested, stream, opened, failure] {
        if (generation != streamConfigurationGeneration_ || stream_.get() != stream) {
            return; // stopped meanwhile: the opened stream closes with this block
        }
        auto& current = systemAudioCaptureState_;
        current.updateInFlight = false;
        if (failure) {
            current.desiredEnabled = current.appliedEnabled;
            audioOptions_.systemAudio = current.appliedEnabled;
            systemAudioMuted_.setValue(!current.appliedEnabled);
            if (onSystemAudioConfigurationFailed) {
                onSystemAudioConfigurationFailed(current.appliedEnabled);
            }
            return;
        }
        if (requested) {
            systemAudioStream_ = opened;
        }
        current.appliedEnabled = requested;
        systemAudioMuted_.setValue(!(requested && current.desiredEnabled));
        scheduleSystemAudioConfigurationUpdate();
    });
}

void RecordingEngine::invalidateSystemAudioConfigurationUpdates()
{
    ++streamConfigurationGeneration_;
    systemAudioCaptureState_ = {};
    systemAudioMuted_.setValue(true);
}
