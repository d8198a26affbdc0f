/*
 * Works out the size a video is shown at from its first track's natural size and transform. The
 * overload taking a path fetches the track from the reader and hands it to the one that does the
 * arithmetic.
 */
#include "Recording/Engine/VideoAssetMetadata.h"

#include <cmath>

namespace VideoAssetMetadata {

std::optional<VideoTrackInfo> loadFirstVideoTrack(VideoAssetMetadataReader& reader, const QString& path)
{
    return reader.firstVideoTrack(path);
}

std::optional<QSizeF> pixelSize(const VideoTrackInfo& track)
{
    // The size as a vector through the transform: translation plays no part.
    const QTransform& t = track.preferredTransform;
    const double w = track.naturalSize.width();
    const double h = track.naturalSize.height();
    // A quarter turn (m11 = m22 = 0, m12 = 1, m21 = -1) makes 1920 x 1080 into -1080 x 1920, hence
    // the abs below.
    const double width = t.m11() * w + t.m21() * h;
    const double height = t.m12() * w + t.m22() * h;
    if (width == 0 || height == 0 || std::isnan(width) || std::isnan(height)) {
        return std::nullopt;
    }
    return QSizeF(std::abs(width), std::abs(height));
}

std::optional<QSizeF> pixelSize(VideoAssetMetadataReader& reader, const QString& path)
{
    const auto track = loadFirstVideoTrack(reader, path);
    return track ? pixelSize(*track) : std::nullopt;
}

} // namespace VideoAssetMetadata
