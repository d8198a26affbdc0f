#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <functional>

// Pixels of X drawables as QImages.
namespace X11Image {

// A new image of a size and format, null when the memory cannot be had.
using ImageAllocator = std::function<QImage(QSize, QImage::Format)>;

// A Z-pixmap of the given depth (24 or 32 bits at 32 bits per pixel, least
// significant byte first) as opaque RGB32 or premultiplied ARGB32, in an
// image of the allocator's (a plain one without). Throws ScreenCaptureError
// for another layout or short data.
QImage fromZPixmap(const xcb_setup_t* setup, const uint8_t* data, size_t length, QSize size, int depth,
    const ImageAllocator& allocate = {});

// Makes a Z-pixmap's pixels what fromZPixmap would copy (the pad bytes of
// depth 24 made opaque), in place; returns their image format. Throws as
// fromZPixmap does.
QImage::Format inPlace(const xcb_setup_t* setup, uint8_t* data, size_t length, QSize size, int depth);

// GetImage of a rectangle of a drawable. Throws ScreenCaptureError.
QImage get(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& rect, int depth);

} // namespace X11Image
