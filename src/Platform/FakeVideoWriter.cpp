/*
 * Stands in for a video writer by noting each call in a Record shared with its creator, while
 * Behaviour decides readiness and failures. One mutex guards the calls, but not reads made
 * directly through the shared pointer. Appends need open and startSession first, as with a real
 * writer.
 */
#include "Platform/FakeVideoWriter.h"

#include "Platform/MediaError.h"

FakeVideoWriter::FakeVideoWriter(std::shared_ptr<Record> record)
    : record_(std::move(record))
{
}

FakeVideoWriter::FakeVideoWriter(std::shared_ptr<Record> record, Behaviour behaviour)
    : record_(std::move(record))
    , behaviour_(std::move(behaviour))
{
}

void FakeVideoWriter::open(int, const VideoOutputSettings& video, const std::vector<AudioTrackSettings>& audioTracks)
{
    std::lock_guard lock(mutex_);
    // Thrown before anything is noted, so the record stays unopened.
    if (behaviour_.openFailure) {
        throw MediaError(*behaviour_.openFailure);
    }
    record_->opened = true;
    record_->video = video;
    record_->audioTracks = audioTracks;
    // One empty list per track; its length is also the range check for track indices.
    record_->audio.assign(audioTracks.size(), {});
}

void FakeVideoWriter::startSession(qint64 sourceTimeNs)
{
    std::lock_guard lock(mutex_);
    if (!record_->sessionStartNs) {
        record_->sessionStartNs = sourceTimeNs;
    }
}

bool FakeVideoWriter::isVideoReadyForMoreMediaData() const
{
    std::lock_guard lock(mutex_);
    return record_->opened && behaviour_.videoReady;
}

bool FakeVideoWriter::appendVideoFrame(const QImage& frame, qint64 timeNs)
{
    std::lock_guard lock(mutex_);
    // Readiness and rising times are not checked here, so frames are noted even while videoReady
    // is false.
    if (!record_->opened || !record_->sessionStartNs) {
        return false;
    }
    record_->videoTimesNs.push_back(timeNs);
    record_->videoSizes.push_back(frame.size());
    return true;
}

bool FakeVideoWriter::isAudioReadyForMoreMediaData(int track) const
{
    std::lock_guard lock(mutex_);
    return record_->opened && behaviour_.audioReady && track >= 0 && size_t(track) < record_->audio.size();
}

bool FakeVideoWriter::appendAudio(int track, const AudioSampleBuffer& sample)
{
    std::lock_guard lock(mutex_);
    if (!record_->opened || !record_->sessionStartNs || track < 0 || size_t(track) >= record_->audio.size()) {
        return false;
    }
    record_->audio[size_t(track)].push_back(sample);
    return true;
}

std::optional<QString> FakeVideoWriter::finishWriting()
{
    std::lock_guard lock(mutex_);
    // Noted even when a failure is returned. opened stays set, so later appends are still
    // recorded.
    record_->finished = true;
    return behaviour_.finishFailure;
}

void FakeVideoWriter::cancelWriting()
{
    std::lock_guard lock(mutex_);
    record_->cancelled = true;
}

FakeVideoWriter::Record FakeVideoWriter::record() const
{
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so it stays consistent while other threads append.
    return *record_;
}
