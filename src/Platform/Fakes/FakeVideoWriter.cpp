/*
 * Stands in for a real writer by noting each call in a Record, kept in a Log that several writers
 * and the test may share. Methods that touch the record hold the log's mutex. open must succeed
 * and startSession must supply a start time before either append is accepted; until then appends
 * return false. Behaviour decides which calls fail or report busy.
 */
#include "Platform/Fakes/FakeVideoWriter.h"

#include "Platform/MediaError.h"

FakeVideoWriter::FakeVideoWriter(std::shared_ptr<Log> log)
    : log_(std::move(log))
{
}

FakeVideoWriter::FakeVideoWriter(std::shared_ptr<Log> log, Behaviour behaviour)
    : log_(std::move(log))
    , behaviour_(std::move(behaviour))
{
}

void FakeVideoWriter::open(int, const VideoOutputSettings& video, const std::vector<AudioTrackSettings>& audioTracks)
{
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    if (behaviour_.openFailure) {
        // Thrown before the record is touched, so a failed open leaves opened as it was.
        throw MediaError(*behaviour_.openFailure);
    }
    record.opened = true;
    record.video = video;
    record.audioTracks = audioTracks;
    // One empty list per track; its size later bounds the track index, so two tracks admit 0 and
    // 1.
    record.audio.assign(audioTracks.size(), {});
}

void FakeVideoWriter::startSession(qint64 sourceTimeNs)
{
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    // The first start time stays; later calls change nothing.
    if (!record.sessionStartNs) {
        record.sessionStartNs = sourceTimeNs;
    }
}

bool FakeVideoWriter::isVideoReadyForMoreMediaData() const
{
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    return record.opened && behaviour_.videoReady;
}

bool FakeVideoWriter::appendVideoFrame(const QImage& frame, qint64 timeNs)
{
    // Called before locking because the mutex is not recursive: a hook that calls record() would
    // otherwise deadlock.
    if (behaviour_.beforeAppend) {
        behaviour_.beforeAppend();
    }
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    if (!record.opened || !record.sessionStartNs || isFull(record)) {
        return false;
    }
    // Both lists grow under one lock, so the same index describes the same frame.
    record.videoTimesNs.push_back(timeNs);
    record.videoSizes.push_back(frame.size());
    return true;
}

bool FakeVideoWriter::isAudioReadyForMoreMediaData(int track) const
{
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    return record.opened && behaviour_.audioReady && track >= 0 && size_t(track) < record.audio.size();
}

bool FakeVideoWriter::appendAudio(int track, const AudioSampleBuffer& sample)
{
    if (behaviour_.beforeAppend) {
        behaviour_.beforeAppend();
    }
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    if (!record.opened || !record.sessionStartNs || track < 0 || size_t(track) >= record.audio.size()) {
        return false;
    }
    record.audio[size_t(track)].push_back(sample);
    return true;
}

// The caller must hold the log's mutex. With a limit of 2, frames are taken at counts 0 and 1, and
// the third is refused; without a limit the result is false.
bool FakeVideoWriter::isFull(const Record& record) const
{
    return behaviour_.fullAfterFrames && record.videoTimesNs.size() >= *behaviour_.fullAfterFrames;
}

std::optional<QString> FakeVideoWriter::writeError() const
{
    std::lock_guard lock(log_->mutex);
    return isFull(log_->record) ? std::optional<QString>(behaviour_.writeErrorText) : std::nullopt;
}

std::optional<QString> FakeVideoWriter::finishWriting()
{
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    record.finished = true;
    // A full file takes precedence over finishFailure, and finished is set in either case.
    if (isFull(record)) {
        return behaviour_.writeErrorText;
    }
    return behaviour_.finishFailure;
}

void FakeVideoWriter::cancelWriting()
{
    std::lock_guard lock(log_->mutex);
    Record& record = log_->record;
    record.cancelled = true;
}
