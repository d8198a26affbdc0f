#pragma once

#include "Platform/VideoWriter.h"

#include <functional>
#include <mutex>

// A writer for tests: keeps what is appended, with failures and a busy input
// on demand. Safe to read from the test while another thread appends.
class FakeVideoWriter final : public VideoWriter {
public:
    struct Record {
        bool opened = false;
        bool finished = false;
        bool cancelled = false;
        VideoOutputSettings video;
        std::vector<AudioTrackSettings> audioTracks;
        std::optional<qint64> sessionStartNs;
        std::vector<qint64> videoTimesNs;
        std::vector<QSize> videoSizes;
        // Per audio track, everything appended in order.
        std::vector<std::vector<AudioSampleBuffer>> audio;
    };
    // What writers sharing it have written, readable from any thread.
    class Log {
    public:
        Record snapshot() const
        {
            std::lock_guard lock(mutex);
            return record;
        }

    private:
        friend class FakeVideoWriter;
        mutable std::mutex mutex;
        Record record;
    };
    struct Behaviour {
        std::optional<QString> openFailure;
        std::optional<QString> finishFailure;
        // The file is full after this many video frames: later appends
        // fail, with this text as the write error.
        std::optional<size_t> fullAfterFrames;
        QString writeErrorText = QStringLiteral("Could not write the recording: No space left on device");
        bool videoReady = true;
        bool audioReady = true;
        // Runs before every video and audio append, outside the lock (a slow
        // encoder, or one the test holds).
        std::function<void()> beforeAppend;
    };

    FakeVideoWriter() = default;
    explicit FakeVideoWriter(std::shared_ptr<Log> log);
    FakeVideoWriter(std::shared_ptr<Log> log, Behaviour behaviour);

    void open(int fd, const VideoOutputSettings& video, const std::vector<AudioTrackSettings>& audioTracks) override;
    void startSession(qint64 sourceTimeNs) override;
    bool isVideoReadyForMoreMediaData() const override;
    bool appendVideoFrame(const QImage& frame, qint64 timeNs) override;
    bool isAudioReadyForMoreMediaData(int track) const override;
    bool appendAudio(int track, const AudioSampleBuffer& sample) override;
    std::optional<QString> writeError() const override;
    std::optional<QString> finishWriting() override;
    void cancelWriting() override;

    // A copy of what has been written so far.
    Record record() const { return log_->snapshot(); }

private:
    bool isFull(const Record& record) const;

    std::shared_ptr<Log> log_ = std::make_shared<Log>();
    Behaviour behaviour_;
};
