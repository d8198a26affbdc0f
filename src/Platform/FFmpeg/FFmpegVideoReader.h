#pragma once

#include "Platform/VideoReader.h"

// Decodes with FFmpeg's libraries; stateless, so one reader serves any thread.
class FFmpegVideoReader final : public VideoReader {
public:
    Frame firstFrame(const QString& path, int maxPixelSize, std::chrono::milliseconds timeLimit,
        const std::function<bool()>& cancelled) override;
};
