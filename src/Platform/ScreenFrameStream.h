#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

// A stream of frames of one rectangle of one display.
struct ScreenFrameStreamConfiguration {
    quint32 displayID = 0;
    // Points relative to the display's top-left corner.
    QRectF sourceRect;
    // Pixels per point of the display.
    double scale = 1.0;
    // Every frame has exactly this size.
    QSize outputSize;
    // At most this many frames per second.
    int fps = 30;
    bool showsCursor = true;
    // Windows to leave out; the X server cannot, so the recording keeps its
    // own windows outside the rectangle and the list is kept for the record.
    std::vector<quint32> excludedWindowIDs;
};

// Frames are grabbed on the stream's own thread, which never waits for the
// receiver. Destroying the stream stops it.
class ScreenFrameStream {
public:
    // A 32-bit RGB frame and the monotonic time (ns) it was grabbed at.
    using FrameHandler = std::function<void(const QImage& frame, qint64 timeNs)>;
    // The stream ended by itself (for example the display went away).
    using StopHandler = std::function<void()>;

    virtual ~ScreenFrameStream() = default;
    // Throws ScreenCaptureError when the display or the grab is not available.
    virtual void start(FrameHandler onFrame, StopHandler onStopped) = 0;
    virtual void stop() = 0;
};

// Makes streams for a configuration; shared by every recording.
class ScreenFrameStreamFactory {
public:
    virtual ~ScreenFrameStreamFactory() = default;
    virtual std::unique_ptr<ScreenFrameStream> makeStream(const ScreenFrameStreamConfiguration& configuration) = 0;
};
