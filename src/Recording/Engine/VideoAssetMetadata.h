#pragma once

#include "Platform/VideoAssetMetadataReader.h"

#include <QSizeF>

#include <optional>

// The first video track of a file and the pixel size it is shown at. May run
// on any thread; errors of the reader (MediaError) reach the caller unchanged.
namespace VideoAssetMetadata {

std::optional<VideoTrackInfo> loadFirstVideoTrack(VideoAssetMetadataReader& reader, const QString& path);
// The natural size after the track's transform, signs removed; none when a
// side is 0 or not a number.
std::optional<QSizeF> pixelSize(const VideoTrackInfo& track);
// None for a file without a video track.
std::optional<QSizeF> pixelSize(VideoAssetMetadataReader& reader, const QString& path);

} // namespace VideoAssetMetadata
