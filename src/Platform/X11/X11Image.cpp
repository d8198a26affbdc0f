#include "Platform/X11/X11Image.h"

#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11Reply.h"

#include <cstring>

namespace X11Image {

QImage fromZPixmap(
    const xcb_setup_t* setup, const uint8_t* data, size_t length, QSize size, int depth, const ImageAllocator& allocate)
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
    const size_t stride = size_t(size.width()) * 4;
    if (length < stride * size_t(size.height())) {
        throw ScreenCaptureError(QStringLiteral("Short image from the X server"));
    }
    const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image = allocate ? allocate(size, format) : QImage(size, format);
    if (image.isNull()) {
        throw ScreenCaptureError(
            QStringLiteral("Out of memory for a %1x%2 image").arg(size.width()).arg(size.height()));
    }
    const bool opaque = depth == 24;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        std::memcpy(row, data + stride * size_t(y), stride);
        if (opaque) {
            // The server leaves the pad byte of a depth-24 pixel at 0, but Qt
            // reads RGB32 as 0xffRRGGBB: drawn with the source mode onto a
            // bitmap with alpha, such pixels would come out transparent.
            for (int x = 0; x < size.width(); ++x) {
                row[x] |= 0xff000000U;
            }
        }
    }
    return image;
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
