/*
 * Encodes a stream of pictures into a GIF while it is still arriving. takesFrameAt() picks the
 * frames by time; addFrame() cuts each down to what changed and hands it to a worker for
 * quantising. writeReady() takes the results from the front of the queue, so they reach the file
 * in order, and holds one back because its delay is known only when the next frame starts.
 * finish() drains the queue and writes the held frame. Workers touch no encoder state, and giflib
 * is called only from the caller's thread, so there is no lock.
 */
#include "Recording/Engine/GIFEncoder.h"
#include "Platform/FileNameBytes.h"

#include <QFile>
#include <QThread>

extern "C" {
#include <gif_lib.h>
#include <libimagequant.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaxTargetFPS = 15;
// The longest delay one frame can carry (two bytes of centiseconds).
constexpr int kMaxDelayCs = 65535;
// libimagequant's fastest setting; screen content keeps its look without dithering.
constexpr int kQuantizeSpeed = 10;
constexpr float kDitheringLevel = 0.0f;
// Fewer colours where they suffice: smaller files, no visible loss.
constexpr int kQualityTarget = 75;
constexpr int kMaxWorkers = 4;
// Summed over the three channels.
constexpr int kStillNoise = 6;

// One deleter for the three libimagequant handles; the overload is chosen by the pointer type.
struct QuantizerOptions {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// Whether two RGBA pixels look alike: the video codec leaves a little noise
// in still areas, which is not worth writing again.
bool alike(quint32 a, quint32 b)
{
    int difference = 0;
    // Three bytes are compared and the top one, alpha on little-endian machines, is left out.
    // Differences of 2, 2 and 2 sum to 6 and are alike; 3, 2 and 2 are not.
    for (int shift = 0; shift < 24; shift += 8) {
        difference += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    }
    return difference <= kStillNoise;
}

bool rowAlike(const quint32* a, const quint32* b, int width)
{
    for (int x = 0; x < width; ++x) {
        if (a[x] != b[x] && !alike(a[x], b[x])) {
            return false;
        }
    }
    return true;
}

// The bounding rectangle of the pixels that changed visibly since the frame
// shown; empty when none did.
QRect changedRect(const QImage& shown, const QImage& current)
{
    // Both images must have the same size and 32-bit pixels; addFrame() makes sure of that.
    const int width = current.width();
    const int height = current.height();
    const auto row
        = [](const QImage& image, int y) { return reinterpret_cast<const quint32*>(image.constScanLine(y)); };
    int top = 0;
    while (top < height && rowAlike(row(shown, top), row(current, top), width)) {
        ++top;
    }
    if (top == height) {
        return {};
    }
    int bottom = height - 1;
    while (bottom > top && rowAlike(row(shown, bottom), row(current, bottom), width)) {
        --bottom;
    }
    int left = width;
    int right = -1;
    // Each row is searched only outside the columns already known to have changed. Once left is
    // 10, later rows look at columns 0 to 9 only, so the rectangle can only grow.
    for (int y = top; y <= bottom; ++y) {
        const quint32* a = row(shown, y);
        const quint32* b = row(current, y);
        int x = 0;
        while (x < left && (a[x] == b[x] || alike(a[x], b[x]))) {
            ++x;
        }
        left = std::min(left, x);
        int r = width - 1;
        while (r > right && (a[r] == b[r] || alike(a[r], b[r]))) {
            --r;
        }
        right = std::max(right, r);
    }
    // Both corners are inclusive: left 10 and right 19 make a width of 10. The top row is known to
    // differ, so left and right are set by now.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// A quantised rectangle: one palette index per pixel, row after row without padding.
struct GIFEncoder::Quantized {
    QRect rect;
    std::vector<GifColorType> palette;
    std::vector<GifPixelType> indices;
};

// The initialisers build on each other, so the members must stay declared in this order. The
// division rounds down: 15 fps from a 60 fps source keeps every 4th frame, but from 50 fps every
// 3rd, which gives about 16.7 fps.
GIFEncoder::GIFEncoder(const QString& path, int fps, int sourceFPS)
    : targetFPS_(std::clamp(fps, 1, kMaxTargetFPS))
    , sourceEstimatedFPS_(std::max(sourceFPS, targetFPS_))
    , keepEvery_(sourceEstimatedFPS_ / targetFPS_)
{
    workers_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers));
    const int fd
        = ::open(FileNameBytes::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed_ = true;
        return;
    }
    int error = 0;
    gif_ = EGifOpenFileHandle(fd, &error); // owns the descriptor from here on
    if (!gif_) {
        ::close(fd);
        failed_ = true;
        return;
    }
    // Delays and looping are GIF89a extensions. The version has to be set before the screen
    // descriptor, since the file header is written with it.
    EGifSetGifVersion(gif_, true);
}

// Without a finish() before, the file is closed with the frames written so far; queued and held
// ones are lost.
GIFEncoder::~GIFEncoder()
{
    workers_.waitForDone();
    closeFile();
}

bool GIFEncoder::takesFrameAt(double presentationTimeS)
{
    if (!firstTimeS_) {
        firstTimeS_ = presentationTimeS;
    }
    // Half a source frame of slack keeps a frame that arrives a little early
    // in its slot (timestamps are rounded to the file's time base).
    const double interval = frameIntervalS();
    const double slack = 0.5 / sourceEstimatedFPS_;
    // With a 30 fps source and a target of 15, a slot lasts 66.7 ms and the slack is 16.7 ms. A
    // frame at 33 ms falls in slot 0 and is refused; one at 66 ms already falls in slot 1. After a
    // gap the slot number jumps ahead, and the slots passed over are not filled later.
    const auto slot = static_cast<long long>(std::floor((presentationTimeS - *firstTimeS_ + slack) / interval));
    if (lastSlot_ && slot <= *lastSlot_) {
        return false;
    }
    lastSlot_ = slot;
    return true;
}

// Expects takesFrameAt() to have accepted this time first, as that call sets the start from which
// delays are counted. Null frames, other formats and sizes unlike the first frame's are dropped
// without failing the encoder.
void GIFEncoder::addFrame(const QImage& frame, double presentationTimeS)
{
    if (failed_ || finished_ || frame.isNull() || frame.format() != QImage::Format_RGBA8888) {
        return;
    }
    if (size_.isEmpty()) {
        size_ = frame.size();
        if (EGifPutScreenDesc(gif_, size_.width(), size_.height(), 8, 0, nullptr) == GIF_ERROR) {
            failed_ = true;
            return;
        }
        // NETSCAPE2.0 with a loop count of 0: repeat forever.
        static const GifByteType application[] = "NETSCAPE2.0";
        static const GifByteType loop[] = { 1, 0, 0 };
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
            || EGifPutExtensionBlock(gif_, 11, application) == GIF_ERROR
            || EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
            failed_ = true;
            return;
        }
    } else if (frame.size() != size_) {
        return;
    }
    ++keptFrames_;
    if (shown_.isNull()) {
        shown_ = frame.copy();
    }
    // The first frame was just copied into shown_, so a comparison would find no change; it is
    // written whole instead.
    const QRect rect = keptFrames_ == 1 ? frame.rect() : changedRect(shown_, frame);
    if (rect.isEmpty()) {
        return; // the frame before simply stays longer
    }
    // What the viewer shows from now on; comparing with it keeps small
    // changes from adding up unseen.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // Only the rectangle is copied, since the GIF still shows the old pixels outside it. A
        // pixel that drifts by 3 per frame is 3, then 6, then 9 away from the shown one, and so is
        // written at the third step.
        std::memcpy(shown_.scanLine(y) + size_t(rect.x()) * 4, frame.constScanLine(y) + size_t(rect.x()) * 4,
            size_t(rect.width()) * 4);
    }
    Pending pending;
    pending.presentationTimeS = presentationTimeS;
    // A packaged_task can only be moved, while the pool needs a copyable callable, hence the
    // shared pointer. The frame is captured by value because the caller's reference may be gone
    // when the worker runs.
    auto task = std::make_shared<std::packaged_task<std::shared_ptr<Quantized>()>>(
        [frame, rect] { return quantize(frame, rect); });
    pending.pixels = task->get_future().share();
    workers_.start([task] { (*task)(); });
    pending_.push_back(std::move(pending));
    writeReady(false);
}

// Runs on a worker thread and uses nothing but its arguments. A null result reports failure, which
// writeReady() turns into a failed encoder.
std::shared_ptr<GIFEncoder::Quantized> GIFEncoder::quantize(const QImage& frame, QRect rect)
{
    auto result = std::make_shared<Quantized>();
    result->rect = rect;
    std::vector<void*> rows(size_t(rect.height()));
    for (int y = 0; y < rect.height(); ++y) {
        // The rows point into the frame itself, shifted to the rectangle's left edge, so no pixels
        // are copied. The array must outlive the libimagequant image, which it does by being
        // declared first.
        rows[size_t(y)] = const_cast<uchar*>(frame.constScanLine(rect.y() + y)) + size_t(rect.x()) * 4;
    }
    std::unique_ptr<liq_attr, QuantizerOptions> attr(liq_attr_create());
    // A minimum quality of 0 keeps pictures that 256 colours render poorly from being refused.
    if (!attr || liq_set_speed(attr.get(), kQuantizeSpeed) != LIQ_OK
        || liq_set_quality(attr.get(), 0, kQualityTarget) != LIQ_OK) {
        return nullptr;
    }
    std::unique_ptr<liq_image, QuantizerOptions> image(
        liq_image_create_rgba_rows(attr.get(), rows.data(), rect.width(), rect.height(), 0));
    if (!image) {
        return nullptr;
    }
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
        return nullptr;
    }
    std::unique_ptr<liq_result, QuantizerOptions> quantized(raw);
    liq_set_dithering_level(quantized.get(), kDitheringLevel);
    result->indices.resize(size_t(rect.width()) * size_t(rect.height()));
    if (liq_write_remapped_image(quantized.get(), image.get(), result->indices.data(), result->indices.size())
        != LIQ_OK) {
        return nullptr;
    }
    // Fetched after the remapping, which may still refine the palette. It belongs to the result
    // handle, so the entries are copied out before that is destroyed.
    const liq_palette* palette = liq_get_palette(quantized.get());
    for (unsigned i = 0; i < palette->count; ++i) {
        result->palette.push_back({ palette->entries[i].r, palette->entries[i].g, palette->entries[i].b });
    }
    return result;
}

void GIFEncoder::writeReady(bool all)
{
    // Bounds the frames held in memory while the workers catch up.
    const size_t maxInFlight = size_t(workers_.maxThreadCount()) * 2;
    while (!pending_.empty()) {
        Pending& front = pending_.front();
        // A front frame that is not ready stops the loop even if later ones are done, which keeps
        // the order. With 4 workers the limit is 8: a ninth queued frame makes the get() below
        // wait for the front one. With `all` set, every frame is waited for.
        const bool ready = front.pixels.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (!ready && !all && pending_.size() <= maxInFlight) {
            return;
        }
        // Moved out before the pop, which destroys the element that `front` refers to.
        Pending next = std::move(front);
        pending_.pop_front();
        // The future is shared because its result is read again later, when the frame is held and
        // finally written.
        if (!next.pixels.get()) {
            failed_ = true; // a frame that cannot be quantised would leave a hole
            continue;
        }
        // The start of this frame is the end of the held one, so that one can be written now.
        if (held_) {
            writeFrame(*held_->pixels.get(), next.presentationTimeS);
        }
        held_ = std::move(next);
    }
}

void GIFEncoder::writeFrame(const Quantized& frame, double untilS)
{
    // The end is rounded from the first frame's time, not from the last delay, so errors do not
    // add up. Frames 1/15 s apart end at 7, 13 and 20 centiseconds, giving delays of 7, 6 and 7.
    const long long endCs = std::llround((untilS - firstTimeS_.value_or(0)) * 100.0);
    // An end before what is already written gives a delay of 0, not a negative one.
    const long long delayCs = std::max(0LL, endCs - writtenCs_);
    writtenCs_ += delayCs;
    if (delayCs <= kMaxDelayCs) {
        putImage(frame, int(delayCs));
        return;
    }
    putImage(frame, kMaxDelayCs);
    // Longer stills go on in one-pixel frames that repeat a pixel already shown.
    Quantized still;
    still.rect = QRect(frame.rect.topLeft(), QSize(1, 1));
    // The first index exists because addFrame() queues no empty rectangle.
    still.indices = { frame.indices.front() };
    still.palette = { frame.palette.at(frame.indices.front()) };
    // A still of 700 s is 70000 centiseconds: 65535 on the frame itself and 4465 on one such
    // pixel.
    for (long long left = delayCs - kMaxDelayCs; left > 0; left -= kMaxDelayCs) {
        putImage(still, int(std::min<long long>(left, kMaxDelayCs)));
    }
}

void GIFEncoder::putImage(const Quantized& frame, int delayCs)
{
    if (failed_) {
        return;
    }
    GraphicsControlBlock control {};
    // The picture stays in place after its delay, which the partial rectangles drawn over it rely
    // on.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4] = {};
    EGifGCBToExtension(&control, extension);
    // A colour table holds a power of two entries, at least two.
    int bits = 1;
    // 100 colours need 7 bits and so a table of 128 entries. GifMakeMapObject() returns null for a
    // count that is not a power of two.
    while ((1 << bits) < int(frame.palette.size())) {
        ++bits;
    }
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> colors(
        GifMakeMapObject(1 << bits, nullptr), GifFreeMapObject);
    if (!colors) {
        failed_ = true;
        return;
    }
    std::copy(frame.palette.begin(), frame.palette.end(), colors->Colors);
    // giflib masks the line in place, which changes nothing for indices
    // below the table's size.
    auto* line = const_cast<GifPixelType*>(frame.indices.data());
    // The graphics extension applies to the image that follows it, so it has to come first. All
    // rows go out in one call, which works because the indices have no padding.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR
        || EGifPutImageDesc(
               gif_, frame.rect.x(), frame.rect.y(), frame.rect.width(), frame.rect.height(), false, colors.get())
            == GIF_ERROR
        || EGifPutLine(gif_, line, int(frame.indices.size())) == GIF_ERROR) {
        failed_ = true;
        return;
    }
    // Counts the one-pixel continuation images too; finish() only asks whether there are any.
    ++writtenFrames_;
}

bool GIFEncoder::finish(double endTimeS)
{
    if (finished_) {
        return false;
    }
    finished_ = true;
    // Blocks until the workers have delivered every queued frame; after that only the held one is
    // left.
    writeReady(true);
    if (held_ && !failed_) {
        // An end time before the last frame's own start is raised to that start.
        writeFrame(*held_->pixels.get(), std::max(endTimeS, held_->presentationTimeS));
    }
    held_.reset();
    const bool wroteFrames = writtenFrames_ > 0 && !failed_;
    if (!gif_) {
        return false;
    }
    int error = 0;
    const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
    // Cleared whether or not closing succeeded, so the destructor does not close the file a second
    // time.
    gif_ = nullptr;
    return wroteFrames && closed;
}

void GIFEncoder::closeFile()
{
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
        gif_ = nullptr;
    }
}
