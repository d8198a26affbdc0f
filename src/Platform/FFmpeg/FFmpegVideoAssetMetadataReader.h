#pragma once

#include "Platform/VideoAssetMetadataReader.h"

// Track facts from the container through libavformat: the coded size and the
// display matrix of the first video stream.
class FFmpegVideoAssetMetadataReader final : public VideoAssetMetadataReader {
public:
    std::optional<VideoTrackInfo> firstVideoTrack(const QString& path) override;
};
