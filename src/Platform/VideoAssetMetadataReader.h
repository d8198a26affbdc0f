#pragma once

#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>

// The first video track of a media file: its stored size and the transform a
// player applies before showing it.
struct VideoTrackInfo {
    int index = 0;
    QSizeF naturalSize;
    QTransform preferredTransform;
};

class VideoAssetMetadataReader {
public:
    virtual ~VideoAssetMetadataReader() = default;
    // None when the file has no video track; throws MediaError when the file
    // cannot be read.
    virtual std::optional<VideoTrackInfo> firstVideoTrack(const QString& path) = 0;
};
