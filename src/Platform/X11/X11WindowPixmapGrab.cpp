#include "Platform/X11/X11WindowPixmapGrab.h"

#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11Image.h"
#include "Platform/X11/X11Reply.h"

#include <QRegion>

#include <xcb/composite.h>
#include <xcb/damage.h>

#include <poll.h>

#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using Cause = ScreenCaptureError::Cause;

// A repaint counts as done once nothing more was drawn for this long: the
// server fills a newly exposed part with the window's background at once,
// and the window draws its content over it when it handles the Expose.
constexpr auto kRepaintQuiet = std::chrono::milliseconds(50);

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

void sync(xcb_connection_t* c)
{
    X11Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The child of the root that holds the window (the window manager's frame).
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    xcb_window_t current = window;
    for (int depth = 0; depth < 64; ++depth) {
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) {
            throw ScreenCaptureError(QStringLiteral("Window %1 is gone").arg(window), Cause::windowGone);
        }
        if (tree->parent == root || tree->parent == XCB_NONE) {
            return current;
        }
        current = tree->parent;
    }
    return current;
}

struct Geometry {
    QRect interior; // root pixels, without the border
    int border = 0;
    int depth = 0;
};

Geometry geometryOf(xcb_connection_t* c, xcb_window_t window)
{
    auto geometryCookie = xcb_get_geometry(c, window);
    auto attributesCookie = xcb_get_window_attributes(c, window);
    X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    if (!geometry || !attributes) {
        throw ScreenCaptureError(QStringLiteral("Window %1 is gone").arg(window), Cause::windowGone);
    }
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        throw ScreenCaptureError(QStringLiteral("Window %1 is not shown").arg(window), Cause::windowNotShown);
    }
    const int b = geometry->border_width;
    return { QRect(geometry->x + b, geometry->y + b, geometry->width, geometry->height), b, geometry->depth };
}

// The window's own pixmap, when someone keeps one for it.
std::optional<QImage> namedPixmapImage(xcb_connection_t* c, xcb_window_t window, const Geometry& g)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    X11Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
    if (error) {
        return std::nullopt; // not redirected
    }
    std::optional<QImage> image;
    try {
        const QRect outer(0, 0, g.interior.width() + 2 * g.border, g.interior.height() + 2 * g.border);
        image = X11Image::get(c, pixmap, outer, g.depth);
    } catch (const ScreenCaptureError&) {
    }
    xcb_free_pixmap(c, pixmap);
    if (image && g.border > 0) {
        image = image->copy(g.border, g.border, g.interior.width(), g.interior.height());
    }
    return image;
}

// The part of a top-level window that its siblings above it or the screen's
// edges hide, in the window's own coordinates. Shaped siblings count as
// their whole rectangle.
QRegion coveredPart(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const Geometry& g, QSize rootSize)
{
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    QRegion visible = QRegion(g.interior).intersected(QRect(QPoint(0, 0), rootSize));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        int index = 0;
        while (index < count && children[index] != window) {
            ++index;
        }
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
        for (int i = index + 1; i < count; ++i) {
            cookies.emplace_back(xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]));
        }
        for (const auto& [attributesCookie, geometryCookie] : cookies) {
            X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
            X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
                const int b = geometry->border_width;
                visible -= QRect(geometry->x, geometry->y, geometry->width + 2 * b, geometry->height + 2 * b);
            }
        }
    }
    return (QRegion(g.interior) - visible).translated(-g.interior.topLeft());
}

// Waits until the damage reported on the window covers the region and then
// goes quiet, or the deadline passes. True when the region was repainted.
bool waitForRepaint(xcb_connection_t* c, xcb_damage_damage_t damage, uint8_t damageEvent, QRegion pending,
    std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    auto lastDamage = Clock::now();
    while (true) {
        while (X11Reply<xcb_generic_event_t> event { xcb_poll_for_event(c) }) {
            if ((event->response_type & 0x7f) == damageEvent) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
                if (notify->damage == damage) {
                    pending -= QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
                    lastDamage = Clock::now();
                }
            }
        }
        if (xcb_connection_has_error(c)) {
            return false;
        }
        const auto now = Clock::now();
        if (pending.isEmpty() && now - lastDamage >= kRepaintQuiet) {
            return true;
        }
        if (now >= end) {
            return pending.isEmpty();
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        if (pending.isEmpty()) {
            wait = std::min(
                wait, std::chrono::duration_cast<std::chrono::milliseconds>(lastDamage + kRepaintQuiet - now));
        }
        pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
        poll(&fd, 1, int(std::max<std::chrono::milliseconds::rep>(1, wait.count())));
    }
}

} // namespace

namespace X11WindowPixmapGrab {

Result grab(const QByteArray& displayName, uint32_t windowID, std::chrono::milliseconds repaintDeadline)
{
    int screenNumber = 0;
    Connection connection(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) {
        throw ScreenCaptureError(QStringLiteral("No X server connection"), Cause::noDisplay);
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    const QSize rootSize(screens.data->width_in_pixels, screens.data->height_in_pixels);

    const bool compositePresent = xcb_get_extension_data(c, &xcb_composite_id)->present;
    const bool damagePresent = xcb_get_extension_data(c, &xcb_damage_id)->present;
    auto compositeCookie = xcb_composite_query_version(c, 0, 4);
    auto damageCookie = xcb_damage_query_version(c, 1, 1);
    X11Reply<xcb_composite_query_version_reply_t> composite(
        xcb_composite_query_version_reply(c, compositeCookie, nullptr));
    X11Reply<xcb_damage_query_version_reply_t> damageVersion(xcb_damage_query_version_reply(c, damageCookie, nullptr));
    if (!compositePresent || !composite || (composite->major_version == 0 && composite->minor_version < 2)) {
        throw ScreenCaptureError(QStringLiteral("The X server has no Composite extension"));
    }

    const xcb_window_t frame = topLevel(c, root, windowID);
    const Geometry g = geometryOf(c, frame);
    const QRect rootFrame = g.interior.adjusted(-g.border, -g.border, g.border, g.border);
    // A compositing manager (or the window's owner) already keeps its pixels.
    if (auto image = namedPixmapImage(c, frame, g)) {
        return { *image, rootFrame };
    }
    if (frame != windowID) {
        const Geometry own = geometryOf(c, windowID);
        if (auto image = namedPixmapImage(c, windowID, own)) {
            return { *image, own.interior.adjusted(-own.border, -own.border, own.border, own.border) };
        }
    }

    // Nobody does: redirect the window for this grab. The server seeds the
    // new pixmap with what is on screen, so the visible part is exact at
    // once; the covered part needs the window's own repaint, which the
    // server asks for with Expose and which Damage reports.
    const QRegion covered = coveredPart(c, root, frame, g, rootSize);
    xcb_damage_damage_t damage = 0;
    // Created before the redirect, so that no repaint goes unseen.
    if (!covered.isEmpty() && damagePresent && damageVersion) {
        damage = xcb_generate_id(c);
        xcb_damage_create(c, damage, frame, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    X11Reply<xcb_generic_error_t> redirectError(
        xcb_request_check(c, xcb_composite_redirect_window_checked(c, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (redirectError) {
        throw ScreenCaptureError(
            QStringLiteral("The X server refused to redirect window %1").arg(frame), Cause::refused);
    }
    bool repainted = covered.isEmpty();
    if (!repainted && damage) {
        const uint8_t damageEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
        repainted = waitForRepaint(c, damage, damageEvent, covered, repaintDeadline);
    }
    std::optional<QImage> image;
    if (repainted) {
        image = namedPixmapImage(c, frame, g);
    }
    // Closing the connection would release both as well; say so explicitly.
    xcb_composite_unredirect_window(c, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    if (damage) {
        xcb_damage_destroy(c, damage);
    }
    sync(c);
    if (!repainted) {
        throw ScreenCaptureError(QStringLiteral("Window %1 did not repaint its covered part in time").arg(windowID),
            Cause::windowNotRepainted);
    }
    if (!image) {
        throw ScreenCaptureError(QStringLiteral("The X server refused the pixels of window %1").arg(frame));
    }
    return { *image, rootFrame };
}

} // namespace X11WindowPixmapGrab
