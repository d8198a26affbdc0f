#pragma once

#include "Platform/VideoFrameReader.h"

#include <memory>

// Decodes with FFmpeg's libraries, all threads of the decoder busy.
class FFmpegVideoFrameReader final : public VideoFrameReader {
public:
    FFmpegVideoFrameReader();
    ~FFmpegVideoFrameReader() override;

    std::optional<Track> open(const QString& path) override;
    std::optional<FrameTiming> nextFrame() override;
    QImage currentImage() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};
