/*
 * Finds out by trying whether the X server allows input control and screen reading. The
 * constructor opens a short-lived connection, asks for two extensions and reads one pixel, then
 * records a text key for each thing that failed.
 */
#include "Platform/X11/X11Permissions.h"

#include "Platform/X11/X11Reply.h"

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace {

bool hasExtension(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_query_extension(connection, uint16_t(strlen(name)), name);
    const X11Reply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(connection, cookie, nullptr));
    return reply && reply->present;
}

} // namespace

X11Permissions::X11Permissions()
{
    const QByteArray display = qgetenv("DISPLAY");
    // On an early return both grants stay false and one key tells why.
    if (display.isEmpty()) {
        explanationKeys_ << (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QStringLiteral("permissionNoDisplay")
                                                                            : QStringLiteral("permissionWaylandOnly"));
        return;
    }
    // xcb_connect returns a connection object even on failure, which still has to be disconnected;
    // hence the owner comes before the error test.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.constData(), nullptr), &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get())) {
        explanationKeys_ << QStringLiteral("permissionNoDisplay");
        return;
    }
    xcb_connection_t* c = connection.get();
    // Both extensions are needed; XTEST alone leaves the grant false.
    accessibility_ = hasExtension(c, "XTEST") && hasExtension(c, "XInputExtension");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen) {
        // A single pixel of the root window is enough, as a refused read gives a null reply.
        const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u);
        const X11Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(c, cookie, nullptr));
        screenCapture_ = image != nullptr;
    }
    if (!accessibility_) {
        explanationKeys_ << QStringLiteral("permissionNoInputExtensions");
    }
    if (!screenCapture_) {
        explanationKeys_ << QStringLiteral("permissionScreenUnreadable");
    }
}

namespace PermissionsFactory {

std::unique_ptr<Permissions> make()
{
    return std::make_unique<X11Permissions>();
}

} // namespace PermissionsFactory
