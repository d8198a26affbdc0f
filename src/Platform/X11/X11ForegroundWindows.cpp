/*
 * Finds out which window of another process is active and asks the window manager to activate a
 * given one again later. The constructor connects, picks the default screen's root window and
 * interns two atoms; if it gives up on the way, the object stays valid but both public methods do
 * nothing. Each query waits for the server's reply, so answers are current rather than cached.
 */
#include "Platform/X11/X11ForegroundWindows.h"

#include "Platform/X11/X11Reply.h"

#include <xcb/xcb.h>

#include <cstring>
#include <unistd.h>

struct X11ForegroundWindows::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t pid = 0;

    ~Connection()
    {
        if (xcb) {
            xcb_disconnect(xcb);
        }
    }

    // The atom is interned last but one in the constructor, so a zero here also covers a missing
    // screen or a failed intern.
    bool usable() const { return xcb && !xcb_connection_has_error(xcb) && activeWindow != 0; }

    std::optional<quint32> active() const
    {
        const auto cookie = xcb_get_property(xcb, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1);
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, nullptr));
        const std::vector<uint32_t> values = x11PropertyValues32(reply.get());
        // The property may exist and hold 0, which means that no window is active.
        if (values.empty() || values.front() == 0) {
            return std::nullopt;
        }
        return values.front();
    }

    // The process that says it owns the window, when it says so.
    std::optional<quint32> processOf(xcb_window_t window) const
    {
        const auto cookie = xcb_get_property(xcb, 0, window, pid, XCB_ATOM_CARDINAL, 0, 1);
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, nullptr));
        const std::vector<uint32_t> values = x11PropertyValues32(reply.get());
        return values.empty() ? std::nullopt : std::optional<quint32>(values.front());
    }

    bool exists(xcb_window_t window) const
    {
        // Asking for the attributes of a destroyed window gives an error instead of a reply, which
        // shows up here as null.
        X11Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr));
        return reply != nullptr;
    }
};

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // The 0 is only_if_exists: the atom is created if no client has used the name yet, so 0 comes
    // back only when the request fails.
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

} // namespace

X11ForegroundWindows::X11ForegroundWindows()
    : connection_(std::make_unique<Connection>())
{
    int screenNumber = 0;
    connection_->xcb = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_->xcb)) {
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_->xcb));
    // Step to the screen the display name selects: for ":0.1" the number is 1 and the loop
    // advances once.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (!screens.rem) {
        return;
    }
    connection_->root = screens.data->root;
    connection_->activeWindow = internAtom(connection_->xcb, "_NET_ACTIVE_WINDOW");
    connection_->pid = internAtom(connection_->xcb, "_NET_WM_PID");
}

X11ForegroundWindows::~X11ForegroundWindows() = default;

std::optional<quint32> X11ForegroundWindows::activeForeignWindow() const
{
    if (!connection_->usable()) {
        return std::nullopt;
    }
    const std::optional<quint32> window = connection_->active();
    if (!window) {
        return std::nullopt;
    }
    // Never our own window: giving the focus back to ourselves is no return.
    if (connection_->processOf(*window) == static_cast<quint32>(getpid())) {
        return std::nullopt;
    }
    // A window that gives no process id gets here too, since an empty optional is unequal to our
    // own id.
    return window;
}

void X11ForegroundWindows::activate(quint32 window)
{
    // The window may have been closed since the caller noted its id, and one that is already
    // active needs no request.
    if (!connection_->usable() || !connection_->exists(window) || connection_->active() == window) {
        return;
    }
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection_->activeWindow;
    // Source indication 2: a pager acts for the user, so focus stealing
    // prevention lets it through.
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // The event goes to the root window with the substructure masks because the window manager
    // listens there; sent to the window itself it would reach the wrong client.
    xcb_send_event(connection_->xcb, 0, connection_->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    // xcb only queues the request, and nothing after it waits for a reply that would push it out.
    xcb_flush(connection_->xcb);
}

std::unique_ptr<ForegroundWindows> ForegroundWindowsFactory::make()
{
    return std::make_unique<X11ForegroundWindows>();
}
