#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct GifFileType;

// Writes an animated GIF that loops forever, from frames offered in
// presentation order. Frames are picked on a grid of keepEvery / sourceFPS
// seconds anchored at the first frame, and each written frame is shown until
// the next one starts, in centiseconds that carry their rounding remainder, so
// the animation lasts as long as the recording also when its frames came
// unevenly. Only the rectangle that visibly changed since the picture shown
// is written, with its own palette; unchanged frames lengthen the one before.
// Frames are quantised on a few worker threads and written in order.
class GIFEncoder {
public:
    // The file is created new (never replacing one); when it cannot be, the
    // encoder writes nothing and finish() returns false.
    GIFEncoder(const QString& path, int fps, int sourceFPS);
    ~GIFEncoder();
    GIFEncoder(const GIFEncoder&) = delete;
    GIFEncoder& operator=(const GIFEncoder&) = delete;

    int targetFPS() const { return targetFPS_; }
    int sourceEstimatedFPS() const { return sourceEstimatedFPS_; }
    int keepEvery() const { return keepEvery_; }
    double frameIntervalS() const { return double(keepEvery_) / sourceEstimatedFPS_; }

    // Whether a frame presented at this time opens a new slot of the grid; a
    // true answer takes the slot, so decide before converting the frame.
    bool takesFrameAt(double presentationTimeS);
    // A frame that took its slot, as opaque RGBA8888 of one size throughout.
    void addFrame(const QImage& frame, double presentationTimeS);
    // Ends the last frame at endTimeS and closes the file; true when it holds
    // at least one frame and was written completely. A second call returns false.
    bool finish(double endTimeS);

    // Frames that took a slot and had pixels.
    int keptFrameCount() const { return keptFrames_; }

private:
    struct Quantized;
    struct Pending {
        std::shared_future<std::shared_ptr<Quantized>> pixels;
        double presentationTimeS = 0;
    };

    static std::shared_ptr<Quantized> quantize(const QImage& frame, QRect rect);
    void writeReady(bool all);
    void writeFrame(const Quantized& frame, double untilS);
    void writeDelay(int centiseconds, const Quantized& frame);
    void putImage(const Quantized& frame, int delayCs);
    void closeFile();

    int targetFPS_;
    int sourceEstimatedFPS_;
    int keepEvery_;
    GifFileType* gif_ = nullptr;
    bool failed_ = false;
    bool finished_ = false;
    QSize size_;
    // The picture the GIF shows after the frames added so far.
    QImage shown_;
    std::optional<double> firstTimeS_;
    std::optional<long long> lastSlot_;
    int keptFrames_ = 0;
    int writtenFrames_ = 0;
    // Centiseconds written so far, from the first frame's start.
    long long writtenCs_ = 0;
    std::deque<Pending> pending_;
    // The frame written last, waiting for its delay.
    std::optional<Pending> held_;
    QThreadPool workers_;
};
