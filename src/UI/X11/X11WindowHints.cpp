/*
 * Sends window hints and server queries over Qt's own xcb connection. Because the connection is
 * shared, the server handles these requests in order with Qt's, which the sync and marker
 * functions depend on. The functions that take a QWindow check handle() before winId(), since
 * winId() would otherwise create the native window. Requests without a reply sit in xcb's buffer,
 * so they end in a flush or a checked wait. Functions that read a reply block until the server
 * answers, except for the marker functions.
 */
#include "UI/X11/X11WindowHints.h"

#include "Platform/X11/X11Reply.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

xcb_connection_t* connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Every atom of the list, or nothing when one cannot be had.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, std::initializer_list<const char*> names)
{
    // All requests go out before the first reply is awaited, so three names cost about one round
    // trip instead of three.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names) {
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(strlen(name)), name));
    }
    std::vector<xcb_atom_t> atoms;
    for (const auto cookie : cookies) {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        if (!reply) {
            return {};
        }
        atoms.push_back(reply->atom);
    }
    return atoms;
}

// Does not flush what it writes; both callers do that afterwards.
void showOnAllDesktops(xcb_connection_t* c, xcb_window_t id)
{
    const auto desktop = internAtoms(c, { "_NET_WM_DESKTOP" });
    if (desktop.empty()) {
        return;
    }
    const uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop[0], XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
}

} // namespace

namespace X11WindowHints {

void acceptPointerInput(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    // No mask: the input region goes back to the window's default shape.
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    // Qt also keeps the reduced event mask: without the key bits the server
    // sends our own key presses to nobody (the pointer comes by XInput 2).
    const uint32_t inputEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
        | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_KEY_PRESS
        | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW
        | XCB_EVENT_MASK_POINTER_MOTION;
    // This replaces the connection's whole event mask on the window, so the list must hold
    // everything Qt needs from it, exposure and structure events included, and not just the input
    // bits.
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &inputEvents);
    xcb_flush(c);
}

void takeKeyboardFocus(QWindow* window)
{
    xcb_connection_t* c = connection();
    // Visibility is checked too because the server answers a focus request for an unviewable
    // window with an error.
    if (!c || !window || !window->handle() || !window->isVisible()) {
        return;
    }
    // The current time keeps the request from being dropped as older than the last focus change.
    // If the window later becomes unviewable, the focus passes to its closest viewable ancestor.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

void markAboveAndSticky(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto atoms = internAtoms(c, { "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY" });
    if (atoms.empty()) {
        return;
    }
    const xcb_window_t id = xcb_window_t(window->winId());
    // The atoms come back in the order of the names: the first is the property, the other two are
    // its values.
    const xcb_atom_t state[] = { atoms[1], atoms[2] };
    // Replaces the whole state list, so any other state set on the window before is lost.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms[0], XCB_ATOM_ATOM, 32, 2, state);
    showOnAllDesktops(c, id);
    xcb_flush(c);
}

void markSticky(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto atoms = internAtoms(c, { "_NET_WM_STATE", "_NET_WM_STATE_STICKY" });
    if (atoms.empty()) {
        return;
    }
    const xcb_window_t id = xcb_window_t(window->winId());
    // Appends, unlike markAboveAndSticky(), so states already on the window are kept.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atoms[0], XCB_ATOM_ATOM, 32, 1, &atoms[1]);
    showOnAllDesktops(c, id);
    xcb_flush(c);
}

void cancelWindowManagerMove(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto atoms = internAtoms(c, { "_NET_WM_MOVERESIZE" });
    if (atoms.empty()) {
        return;
    }
    constexpr uint32_t cancel = 11;
    constexpr uint32_t normalApplication = 1;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atoms[0];
    // The message carries x, y and button in slots 0, 1 and 3. They stay zero from the
    // initialiser; only the action and the source of the request are filled in.
    message.data.data32[2] = cancel;
    message.data.data32[4] = normalApplication;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Sent to the root with the substructure masks because that is where a window manager listens;
    // message.window tells it which window is meant.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

void setCompositorShadow(QWindow* window, bool shadow)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto atoms = internAtoms(c, { "_COMPTON_SHADOW" });
    if (atoms.empty()) {
        return;
    }
    const uint32_t value = shadow ? 1 : 0;
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atoms[0], XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(c);
}

bool isCompositingManagerRunning()
{
    xcb_connection_t* c = connection();
    if (!c) {
        return true;
    }
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb read DISPLAY: ":0.1" gives screen 1 and so the selection
    // _NET_WM_CM_S1. When it cannot be parsed, screen 0 is assumed.
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) {
        screen = 0;
    }
    std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    X11Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom) {
        return false;
    }
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    // A selection loses its owner when the owning client quits, so this answer holds only for the
    // moment of the call.
    return owner && owner->owner != XCB_NONE;
}

void syncWithServer()
{
    if (xcb_connection_t* c = connection()) {
        // The focus itself is not wanted. This is a cheap request that has a reply, and since the
        // server works in order, its arrival proves that everything sent earlier has been handled.
        X11Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

std::optional<quint32> sendServerMarker()
{
    xcb_connection_t* c = connection();
    if (!c) {
        return std::nullopt;
    }
    // Only the sequence number is kept; it is what xcb needs to find the reply later.
    const quint32 marker = xcb_get_input_focus(c).sequence;
    // Nothing waits for the reply here, so without the flush the marker could stay in the buffer
    // and never be answered.
    xcb_flush(c);
    return marker;
}

bool serverReachedMarker(quint32 marker)
{
    xcb_connection_t* c = connection();
    // A broken connection will never deliver the reply, so false would keep a polling caller
    // waiting for good.
    if (!c || xcb_connection_has_error(c)) {
        return true;
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Zero means no answer yet. Otherwise a reply or an error has arrived, and either shows that
    // the server got this far. Both are handed over to be freed here, and the marker must not be
    // polled again.
    if (!xcb_poll_for_reply(c, marker, &reply, &error)) {
        return false;
    }
    std::free(reply);
    std::free(error);
    return true;
}

void dropServerMarker(quint32 marker)
{
    if (xcb_connection_t* c = connection()) {
        // Tells xcb to throw the reply away whenever it comes, instead of holding it for a caller.
        xcb_discard_reply(c, marker);
    }
}

quint32 inputFocusWindow()
{
    xcb_connection_t* c = connection();
    if (!c) {
        return 0;
    }
    X11Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Pointer root is a mode in which the keyboard follows the pointer, not a window that could be
    // given the focus back.
    if (!reply || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT || reply->focus == XCB_NONE) {
        return 0;
    }
    return reply->focus;
}

void setInputFocus(quint32 window)
{
    xcb_connection_t* c = connection();
    // Zero is what inputFocusWindow() returns for no window, so its result can be passed back
    // unchecked.
    if (!c || window == 0) {
        return;
    }
    // A window that has gone away makes the request fail; that error is expected and dropped.
    const xcb_void_cookie_t cookie
        = xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    // Waiting for the check also sends the request, so no flush is needed, and it collects the
    // error here before it can reach Qt's event handling.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, cookie), &std::free);
}

quint32 viewableTopLevel(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return 0;
    }
    auto id = xcb_window_t(window->winId());
    // Climbs until the parent is the root. For window 10 inside frame 20, the first pass moves to
    // 20, the second finds the root above it and stops, and 20 is the result. Each level costs a
    // round trip.
    for (;;) {
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
        // No reply means that the window went away during the climb.
        if (!tree) {
            return 0;
        }
        if (tree->parent == tree->root) {
            break;
        }
        id = tree->parent;
    }
    X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    // Viewable is stricter than mapped: an ancestor that is unmapped rules it out as well.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE ? id : 0;
}

void stackBelow(QWindow* window, quint32 topLevelSibling)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle() || topLevelSibling == 0) {
        return;
    }
    // The protocol reads the values in the order of their mask bits, so the sibling must come
    // before the stack mode.
    const uint32_t values[] = { topLevelSibling, XCB_STACK_MODE_BELOW };
    // Checked: a sibling the window manager destroyed meanwhile is no fault.
    X11Reply<xcb_generic_error_t> error(xcb_request_check(c,
        xcb_configure_window_checked(
            c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values)));
}

void setPassesPointerEvents(QWindow* window, bool passes)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) {
        return;
    }
    const xcb_window_t id = xcb_window_t(window->winId());
    if (passes) {
        // Zero rectangles make an empty input region. Only the input shape changes, so the window
        // is still drawn in full.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
    } else {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    }
    xcb_flush(c);
}

} // namespace X11WindowHints
