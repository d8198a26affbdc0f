#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

// Reads the frames of a video file's first video track in presentation order.
// One reader reads one file on one thread.
class VideoFrameReader {
public:
    struct Track {
        // Frames per second as the file states it; 0 when it states none.
        double nominalFrameRate = 0;
        int width = 0;
        int height = 0;
    };
    struct FrameTiming {
        double presentationTimeS = 0;
        // How long the frame is shown; 0 when the file does not say.
        double durationS = 0;
    };

    virtual ~VideoFrameReader() = default;

    // Regular files only. None when the file has no video track; throws
    // MediaError when it cannot be read.
    virtual std::optional<Track> open(const QString& path) = 0;
    // Decodes the next frame; none at the end. Throws MediaError when reading
    // or decoding fails part-way.
    virtual std::optional<FrameTiming> nextFrame() = 0;
    // The frame last decoded as opaque 8-bit RGBA (QImage::Format_RGBA8888),
    // converted only when asked, so that skipped frames cost no conversion;
    // a null image when the conversion fails.
    virtual QImage currentImage() = 0;
};

// The one place that decides which frame reader runs (FFmpeg). Defined by the
// FFmpeg platform library, which the executables link.
namespace VideoFrameReaderFactory {
std::unique_ptr<VideoFrameReader> make();
} // namespace VideoFrameReaderFactory
