#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>

// Reads still frames of video files.
class VideoReader {
public:
    struct Frame {
        QImage image; // null when no frame came
        // The upright size of the track's frames.
        int pixelWidth = 0;
        int pixelHeight = 0;
    };

    virtual ~VideoReader() = default;

    // The first frame of the file's video track, turned upright by the
    // track's rotation and scaled to at most maxPixelSize pixels on the longer
    // side (0: full size). Regular files only; blocking, but gives up when the
    // time limit has passed or `cancelled` (when set) answers true.
    virtual Frame firstFrame(const QString& path, int maxPixelSize, std::chrono::milliseconds timeLimit,
        const std::function<bool()>& cancelled)
        = 0;
};
