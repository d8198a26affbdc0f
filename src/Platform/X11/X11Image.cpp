#include "Platform/X11/X11Image.h"

#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11Reply.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

QImage::Format zPixmapFormat(const xcb_setup_t* setup, int depth)
{
    bool bpp32 = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth && formats.data->bits_per_pixel == 32) {
            bpp32 = true;
        }
    }
    if (!bpp32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32)) {
        throw ScreenCaptureError(QStringLiteral("Unsupported X pixel format (depth %1)").arg(depth));
    }
    return depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

void makeOpaque(uint32_t* pixels, size_t count)
{
    // The server leaves the pad byte of a depth-24 pixel at 0, but Qt reads
    // RGB32 as 0xffRRGGBB: drawn with the source mode onto a bitmap with
    // alpha, such pixels would come out transparent.
    for (size_t i = 0; i < count; ++i) {
        pixels[i] |= 0xff000000U;
    }
}

// Every page of a grab is touched for the first time here, which costs a
// fault per 4 KiB: on some virtual machines more than the grab itself. A few
// threads take the faults side by side, each mapping its range in one call
// before it walks it.
void prepareInPlace(uint8_t* data, size_t bytes, bool opaque)
{
    constexpr size_t pageBytes = 4096;
    constexpr size_t minChunkBytes = size_t(4) << 20;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::clamp<size_t>(bytes / minChunkBytes, 1, std::min<size_t>(4, cores));
    const size_t chunk = (bytes / threads + pageBytes - 1) / pageBytes * pageBytes;
    auto prepare = [=](size_t k) {
        const size_t begin = std::min(bytes, k * chunk);
        const size_t length = std::min(chunk, bytes - begin);
        if (length == 0) {
            return;
        }
        if (reinterpret_cast<uintptr_t>(data) % pageBytes == 0) {
            (void)madvise(data + begin, length, opaque ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
        }
        if (opaque) {
            makeOpaque(reinterpret_cast<uint32_t*>(data + begin), length / 4);
        }
    };
    std::vector<std::jthread> helpers;
    for (size_t k = 1; k < threads; ++k) {
        helpers.emplace_back(prepare, k);
    }
    prepare(0);
}

void requireLength(size_t length, QSize size)
{
    if (length < size_t(size.width()) * 4 * size_t(size.height())) {
        throw ScreenCaptureError(QStringLiteral("Short image from the X server"));
    }
}

QImage allocated(QImage image)
{
    if (image.isNull()) {
        throw ScreenCaptureError(
            QStringLiteral("Out of memory for a %1x%2 image").arg(image.width()).arg(image.height()));
    }
    return image;
}

void copyRows(QImage& image, int firstRow, const uint8_t* data, int rows, bool opaque)
{
    const size_t stride = size_t(image.width()) * 4;
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(firstRow + y));
        std::memcpy(row, data + stride * size_t(y), stride);
        if (opaque) {
            makeOpaque(row, size_t(image.width()));
        }
    }
}

// A fresh buffer of tens of megabytes would take a page fault per 4 KiB as it
// is filled, which on some virtual machines costs more than the copy: large
// images ask for huge pages and are mapped in one call before the copy.
QImage freshImage(QSize size, QImage::Format format)
{
    constexpr size_t hugePageBytes = size_t(2) << 20;
    const size_t bytes = size_t(size.width()) * 4 * size_t(size.height());
    if (bytes < hugePageBytes) {
        return allocated(QImage(size, format));
    }
    void* data = nullptr;
    if (posix_memalign(&data, hugePageBytes, bytes) != 0) {
        return allocated(QImage(size, format));
    }
    // Only advice: without huge pages or the call the memory works as any other.
    (void)madvise(data, bytes / hugePageBytes * hugePageBytes, MADV_HUGEPAGE);
    (void)madvise(data, (bytes + 4095) / 4096 * 4096, MADV_POPULATE_WRITE);
    QImage image(
        static_cast<uchar*>(data), size.width(), size.height(), qsizetype(size.width()) * 4, format, std::free, data);
    if (image.isNull()) {
        std::free(data);
    }
    return allocated(std::move(image));
}

// GetImage of a large area in strips of about this many bytes: one reply for
// the whole area would be a fresh buffer of its size, faulted in page by page;
// strips reuse the same few. Two are in flight, so that the server fills the
// next while one is copied.
constexpr size_t kStripBytes = size_t(256) << 10;
constexpr int kStripsInFlight = 2;

// The strip requests of one area: their replies in order; the server grabbed
// while there is more than one, so that all show the same moment. Replies not
// taken are dropped and the server let go when it ends.
class StripRequests {
public:
    StripRequests(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& rect)
        : connection_(connection)
        , drawable_(drawable)
        , rect_(rect)
        , stripRows_(int(std::clamp<size_t>(kStripBytes / (size_t(rect.width()) * 4), 1, size_t(rect.height()))))
        , strips_((rect.height() + stripRows_ - 1) / stripRows_)
    {
        if (strips_ > 1) {
            xcb_grab_server(connection_);
        }
    }
    ~StripRequests()
    {
        for (const xcb_get_image_cookie_t& cookie : pending_) {
            xcb_discard_reply(connection_, cookie.sequence);
        }
        if (strips_ > 1) {
            xcb_ungrab_server(connection_);
            xcb_flush(connection_);
        }
    }
    StripRequests(const StripRequests&) = delete;
    StripRequests& operator=(const StripRequests&) = delete;

    int count() const { return strips_; }
    int firstRow(int strip) const { return strip * stripRows_; }
    int rows(int strip) const { return std::min(stripRows_, rect_.height() - firstRow(strip)); }

    // The reply of the next strip. Throws ScreenCaptureError.
    X11Reply<xcb_get_image_reply_t> next()
    {
        while (sent_ < strips_ && sent_ < taken_ + kStripsInFlight) {
            pending_.push_back(xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable_, int16_t(rect_.x()),
                int16_t(rect_.y() + firstRow(sent_)), uint16_t(rect_.width()), uint16_t(rows(sent_)), ~0u));
            ++sent_;
        }
        xcb_generic_error_t* rawError = nullptr;
        X11Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection_, pending_.front(), &rawError));
        pending_.pop_front();
        X11Reply<xcb_generic_error_t> error(rawError);
        if (!reply) {
            throw ScreenCaptureError(
                QStringLiteral("GetImage failed (X error %1)").arg(error ? int(error->error_code) : -1));
        }
        ++taken_;
        return reply;
    }

private:
    xcb_connection_t* const connection_;
    const xcb_drawable_t drawable_;
    const QRect rect_;
    const int stripRows_;
    const int strips_;
    int sent_ = 0;
    int taken_ = 0;
    std::deque<xcb_get_image_cookie_t> pending_;
};

} // namespace

namespace X11Image {

QImage fromZPixmap(
    const xcb_setup_t* setup, const uint8_t* data, size_t length, QSize size, int depth, const ImageAllocator& allocate)
{
    const QImage::Format format = zPixmapFormat(setup, depth);
    requireLength(length, size);
    QImage image = allocated(allocate ? allocate(size, format) : QImage(size, format));
    copyRows(image, 0, data, size.height(), format == QImage::Format_RGB32);
    return image;
}

QImage::Format inPlace(const xcb_setup_t* setup, uint8_t* data, size_t length, QSize size, int depth)
{
    const QImage::Format format = zPixmapFormat(setup, depth);
    requireLength(length, size);
    prepareInPlace(data, size_t(size.width()) * 4 * size_t(size.height()), format == QImage::Format_RGB32);
    return format;
}

QImage get(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& rect, int depth)
{
    if (rect.isEmpty()) {
        throw ScreenCaptureError(QStringLiteral("GetImage of an empty area"));
    }
    StripRequests strips(connection, drawable, rect);
    QImage image;
    for (int k = 0; k < strips.count(); ++k) {
        const X11Reply<xcb_get_image_reply_t> reply = strips.next();
        if (image.isNull()) {
            image = freshImage(rect.size(), zPixmapFormat(xcb_get_setup(connection), depth ? depth : reply->depth));
        }
        const QSize strip(rect.width(), strips.rows(k));
        requireLength(size_t(xcb_get_image_data_length(reply.get())), strip);
        copyRows(image, strips.firstRow(k), xcb_get_image_data(reply.get()), strip.height(),
            image.format() == QImage::Format_RGB32);
    }
    return image;
}

} // namespace X11Image
