/*
 * Ties a window to a desktop by watching _NET_CURRENT_DESKTOP on the root window and mapping or
 * unmapping the window directly through xcb. The constructor records the desktop, writes it on the
 * window and subscribes to root property changes; nativeEventFilter() then rereads the current
 * desktop and follow() acts on it. Qt's isVisible() keeps saying what the application wants, while
 * unmapped_ says what was done here, so the two must not be confused.
 */
#include "UI/X11/X11DesktopPlacement.h"

#include "Platform/X11/X11Reply.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstring>

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;

xcb_connection_t* connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create an unknown name, so NONE comes back only when the request
    // itself fails.
    const X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<quint32> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    const X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    const auto values = x11PropertyValues32(reply.get());
    // No value must stay distinct from 0, which is the number of the first desktop.
    return values.empty() ? std::nullopt : std::optional<quint32>(values.front());
}

} // namespace

X11DesktopPlacement::X11DesktopPlacement(QWindow* window, Desktops desktops)
    : window_(window)
{
    xcb_connection_t* c = connection();
    if (c == nullptr || window == nullptr) {
        return;
    }
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t wmDesktop = atom(c, "_NET_WM_DESKTOP");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    currentDesktopAtom_ = atom(c, "_NET_CURRENT_DESKTOP");
    // If the current desktop cannot be read, desktop_ stays empty and the window is treated as
    // belonging to every desktop.
    if (desktops == Desktops::current && currentDesktopAtom_ != XCB_ATOM_NONE) {
        desktop_ = cardinal(c, root_, currentDesktopAtom_);
    }
    if (wmDesktop != XCB_ATOM_NONE) {
        const uint32_t value = desktop_.value_or(kAllDesktops);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    if (currentDesktopAtom_ != XCB_ATOM_NONE) {
        // Setting an event mask replaces the one this connection had on the root, so the present
        // mask is read first.
        const X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr));
        // Our connection's other selections on the root must stay.
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    xcb_flush(c);
}

X11DesktopPlacement::~X11DesktopPlacement()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
    // Whoever shows the window next finds it as they left it.
    if (unmapped_) {
        setMapped(true);
    }
}

bool X11DesktopPlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; it is masked off so the type compares equal
    // either way.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == root_ && notify->atom == currentDesktopAtom_) {
        if (xcb_connection_t* c = connection()) {
            // The event names the changed property but not its value, so the value is fetched from
            // the server.
            if (const auto shown = cardinal(c, root_, currentDesktopAtom_)) {
                follow(*shown);
            }
        }
    }
    // Qt watches root properties too.
    return false;
}

void X11DesktopPlacement::follow(quint32 shownDesktop)
{
    // A window the application has hidden must not be mapped by a desktop switch.
    if (window_ == nullptr || !window_->isVisible()) {
        return;
    }
    // Placed on desktop 2, the window is unmapped when 3 shows and mapped again when 2 returns.
    // Without a desktop it always belongs, so it is never unmapped, but the callback below still
    // runs at each switch.
    const bool belongs = !desktop_ || shownDesktop == *desktop_;
    if (!belongs) {
        if (!unmapped_) {
            setMapped(false);
        }
        return;
    }
    if (unmapped_) {
        setMapped(true);
    }
    if (onShownOnDesktop) {
        onShownOnDesktop();
    }
}

void X11DesktopPlacement::setMapped(bool mapped)
{
    xcb_connection_t* c = connection();
    unmapped_ = !mapped;
    if (c == nullptr || window_ == nullptr || !window_->isVisible()) {
        return;
    }
    const xcb_window_t id = xcb_window_t(window_->winId());
    if (mapped) {
        xcb_map_window(c, id);
    } else {
        xcb_unmap_window(c, id);
    }
    xcb_flush(c);
}
