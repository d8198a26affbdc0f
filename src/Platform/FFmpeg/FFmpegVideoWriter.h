#pragma once

#include "Platform/VideoWriter.h"

#include <QByteArray>

#include <memory>

// Fragmented MP4 through libavformat: H.264 through libx264 (4:2:0, converted from RGB
// by libswscale with the BT.709 matrix) and AAC through FFmpeg's own encoder.
// Encoding runs on the appending thread; libx264 spreads a frame over its own
// threads.
class FFmpegVideoWriter final : public VideoWriter {
public:
    struct Options {
        QByteArray preset = defaultPreset;
    };
    // Chosen with bench/Recording/Engine: on 8 loaded cores it records a
    // moving 1920x1080 region at 60 fps without a dropped frame at about 1.6
    // cores, like ffmpeg's own x11grab with the same settings; superfast saves
    // little CPU here for a larger file, and ultrafast would turn CABAC off.
    static constexpr const char* defaultPreset = "veryfast";

    FFmpegVideoWriter();
    explicit FFmpegVideoWriter(const Options& options);
    ~FFmpegVideoWriter() override;

    void open(int fd, const VideoOutputSettings& video, const std::vector<AudioTrackSettings>& audioTracks) override;
    void startSession(qint64 sourceTimeNs) override;
    bool isVideoReadyForMoreMediaData() const override;
    bool appendVideoFrame(const QImage& frame, qint64 timeNs) override;
    bool isAudioReadyForMoreMediaData(int track) const override;
    bool appendAudio(int track, const AudioSampleBuffer& sample) override;
    std::optional<QString> writeError() const override;
    std::optional<QString> finishWriting() override;
    void cancelWriting() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
