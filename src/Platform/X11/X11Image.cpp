#include "Platform/X11/X11Image.h"

#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11Reply.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

} // namespace

namespace X11Image {

QImage fromZPixmap(
    const xcb_setup_t* setup, const uint8_t* data, size_t length, QSize size, int depth, const ImageAllocator& allocate)
{
    const QImage::Format format = zPixmapFormat(setup, depth);
    requireLength(length, size);
    QImage image = allocate ? allocate(size, format) : QImage(size, format);
    if (image.isNull()) {
        throw ScreenCaptureError(
            QStringLiteral("Out of memory for a %1x%2 image").arg(size.width()).arg(size.height()));
    }
    const size_t stride = size_t(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::memcpy(row, data + stride * size_t(y), stride);
        if (format == QImage::Format_RGB32) {
            makeOpaque(row, size_t(size.width()));
        }
    }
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
    xcb_generic_error_t* rawError = nullptr;
    X11Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()),
            uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        &rawError));
    X11Reply<xcb_generic_error_t> error(rawError);
    if (!reply) {
        throw ScreenCaptureError(
            QStringLiteral("GetImage failed (X error %1)").arg(error ? int(error->error_code) : -1));
    }
    return fromZPixmap(xcb_get_setup(connection), xcb_get_image_data(reply.get()),
        size_t(xcb_get_image_data_length(reply.get())), rect.size(), depth ? depth : reply->depth);
}

} // namespace X11Image
