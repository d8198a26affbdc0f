/*
 * Reads the desktop background from the pixmap whose id is published in a property of the root
 * window. The constructor opens a connection of its own and finds the root of the default screen;
 * rootBackground() then looks up the pixmap and copies the requested part of it. When any step
 * fails, the result is empty rather than an exception. The configured picture path comes from the
 * desktop environment and needs no connection.
 */
#include "Platform/X11/X11DesktopPicture.h"

#include "Platform/DesktopEnvironmentPicture.h"
#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11Image.h"
#include "Platform/X11/X11Reply.h"

#include <cstring>

X11DesktopPicture::X11DesktopPicture(const char* displayName)
{
    int screenNumber = 0;
    connection_ = xcb_connect(displayName, &screenNumber);
    // xcb_connect returns an object even on failure, and that has to be released too. The null
    // pointer then marks the reader as unconnected.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem) {
        root_ = it.data->root;
    }
}

X11DesktopPicture::~X11DesktopPicture()
{
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

std::optional<xcb_pixmap_t> X11DesktopPicture::rootPixmap() const
{
    const char* names[] = { "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" };
    xcb_intern_atom_cookie_t atomCookies[2];
    for (int i = 0; i < 2; ++i) {
        // Looks the atom up without creating it: when no program has used the name, the reply is
        // NONE and the property is not asked for.
        atomCookies[i] = xcb_intern_atom(connection_, 1, uint16_t(std::strlen(names[i])), names[i]);
    }
    xcb_atom_t atoms[2] = { XCB_ATOM_NONE, XCB_ATOM_NONE };
    for (int i = 0; i < 2; ++i) {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, atomCookies[i], nullptr));
        if (reply) {
            atoms[i] = reply->atom;
        }
    }
    // The first property holding a nonzero id wins, in the order of the names above.
    for (const xcb_atom_t atom : atoms) {
        if (atom == XCB_ATOM_NONE) {
            continue;
        }
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        const auto values = x11PropertyValues32(reply.get());
        if (!values.empty() && values[0] != 0) {
            return xcb_pixmap_t(values[0]);
        }
    }
    return std::nullopt;
}

std::optional<QImage> X11DesktopPicture::rootBackground(const QRect& rootRect)
{
    if (!connection_ || !root_ || rootRect.isEmpty()) {
        return std::nullopt;
    }
    const auto pixmap = rootPixmap();
    if (!pixmap) {
        return std::nullopt;
    }
    // A stale id (the setter exited and its pixmap went with it) fails here.
    X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, *pixmap), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    // A request outside the pixmap would be an error, so only the overlap is fetched. For a pixmap
    // 1920 wide and a rectangle from x 1900 with width 100, that is 20 columns.
    const QRect area = rootRect.intersected(QRect(0, 0, geometry->width, geometry->height));
    if (area.isEmpty()) {
        return std::nullopt;
    }
    try {
        QImage image = X11Image::get(connection_, *pixmap, area, geometry->depth);
        if (area == rootRect) {
            return image;
        }
        // A pixmap smaller than the screen: the uncovered rest stays black, as the desktop shows it.
        QImage full(rootRect.size(), QImage::Format_RGB32);
        full.fill(Qt::black);
        for (int y = 0; y < image.height(); ++y) {
            // Rows are copied at 4 bytes per pixel, shifted by the overlap's offset in the
            // rectangle: a rectangle starting at x -10 puts the first pixel at byte 40.
            std::memcpy(full.scanLine(y + area.y() - rootRect.y()) + 4 * (area.x() - rootRect.x()),
                image.constScanLine(y), size_t(image.width()) * 4);
        }
        return full;
    } catch (const ScreenCaptureError&) {
        return std::nullopt;
    }
}

std::optional<QString> X11DesktopPicture::configuredPicturePath()
{
    return DesktopEnvironmentPicture::configuredPath();
}
