/*
 * Talks to one X display through xcb and records the windows, monitor names and first screen size
 * it changes, so that the destructor can put them back. Methods that change the server end with a
 * round trip when they succeed, so other connections, such as Qt's, find the change in place once
 * they return. Apart from isConnected and connection, the public methods use the connection or the
 * screen unchecked, so a caller makes sure that isConnected is true first.
 */
#include "support/x11/X11TestServer.h"

#include <QByteArray>

#include <xcb/composite.h>

#include <xcb/xcbext.h>

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace TestSupport {

X11TestServer::X11TestServer()
{
    // xcb_connect returns an object even when it fails, and that one has to be disconnected too.
    // connection_ then stays null, which the destructor and isConnected rely on.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    // This points into setup data owned by the connection, so it is valid until the disconnect. It
    // is not updated: its width and height stay those of the moment of connecting.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

X11TestServer::~X11TestServer()
{
    if (!connection_) {
        return;
    }
    destroyWindows();
    if (firstScreenSize_) {
        setScreenSize(*firstScreenSize_);
    }
    for (xcb_atom_t name : monitors_) {
        xcb_randr_delete_monitor(connection_, root(), name);
    }
    xcb_delete_property(connection_, root(), atom("_NET_CLIENT_LIST_STACKING"));
    xcb_delete_property(connection_, root(), atom("_NET_ACTIVE_WINDOW"));
    // xcb_disconnect does not flush, so without this round trip the deletions still in the buffer
    // would be lost.
    sync();
    xcb_disconnect(connection_);
}

xcb_atom_t X11TestServer::atom(const char* name) const
{
    // The 0 makes the server create a name it does not know, so XCB_ATOM_NONE comes back only when
    // the request fails. Nothing is cached: each call costs a round trip.
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void X11TestServer::sync() const
{
    // The server handles the requests of one connection in order, so a reply to this one shows
    // that all earlier ones were handled. The reply's content does not matter.
    XcbReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_randr_output_t X11TestServer::firstOutput() const
{
    XcbReply<xcb_randr_get_screen_resources_reply_t> resources(xcb_randr_get_screen_resources_reply(
        connection_, xcb_randr_get_screen_resources(connection_, root()), nullptr));
    if (!resources || resources->num_outputs == 0) {
        // For setMonitor 0 means a monitor without an output, so setUpTwoMonitors still goes ahead
        // on a server that has none.
        return 0;
    }
    return xcb_randr_get_screen_resources_outputs(resources.get())[0];
}

bool X11TestServer::setMonitor(const char* name, bool primary, QRect r, xcb_randr_output_t output)
{
    struct {
        xcb_randr_set_monitor_request_t request;
        xcb_randr_monitor_info_t info;
        xcb_randr_output_t outputs[1];
    } buffer {};
    const int outputs = output ? 1 : 0;
    // The optional output comes last so that it can be cut off: 8 + 24 + 4 = 36 bytes with it, a
    // length of 9 units, and 32 bytes or 8 units without.
    const size_t size = sizeof buffer.request + sizeof buffer.info + size_t(outputs) * 4;
    const xcb_atom_t nameAtom = atom(name);
    buffer.request.length = uint16_t(size / 4);
    buffer.request.window = root();
    buffer.info.name = nameAtom;
    buffer.info.primary = primary;
    buffer.info.nOutput = uint16_t(outputs);
    buffer.info.x = int16_t(r.x());
    buffer.info.y = int16_t(r.y());
    buffer.info.width = uint16_t(r.width());
    buffer.info.height = uint16_t(r.height());
    buffer.info.width_in_millimeters = 508;
    buffer.info.height_in_millimeters = 286;
    buffer.outputs[0] = output;
    // xcb_send_request may use the two entries before the pointer it is given, so the request
    // starts at index 2 and the first two stay free.
    iovec parts[4] {};
    parts[2].iov_base = &buffer;
    parts[2].iov_len = size;
    // Two parts are sent, the request and an empty one. The last 1 says that no reply comes, and
    // the checked flag keeps an error for xcb_request_check instead of the event queue.
    xcb_protocol_request_t request { 2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1 };
    xcb_void_cookie_t cookie { xcb_send_request(connection_, XCB_REQUEST_CHECKED, parts + 2, &request) };
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
    if (error) {
        return false;
    }
    monitors_.push_back(nameAtom);
    sync();
    return true;
}

bool X11TestServer::setUpTwoMonitors()
{
    // The halves cover x from 0 to 1919 and from 1920 to 3839. If the second fails, the first
    // stays until the destructor deletes it.
    return setMonitor("VistelPrimary", true, QRect(1920, 0, 1920, 1080), firstOutput())
        && setMonitor("VistelLeft", false, QRect(0, 0, 1920, 1080), 0);
}

std::vector<QRect> X11TestServer::monitorRects() const
{
    std::vector<QRect> rects;
    // The 1 asks for active monitors only. A failed request gives an empty list, just like a
    // server without any.
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root(), 1), nullptr));
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            rects.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
        }
    }
    return rects;
}

bool X11TestServer::setScreenSize(QSize size)
{
    XcbReply<xcb_randr_get_screen_resources_reply_t> resources(xcb_randr_get_screen_resources_reply(
        connection_, xcb_randr_get_screen_resources(connection_, root()), nullptr));
    if (!resources || resources->num_outputs == 0 || resources->num_crtcs == 0) {
        return false;
    }
    xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(resources.get())[0];
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(resources.get())[0];
    // Stored once only, so after several changes the destructor still goes back to the size at
    // connecting, not to the one before the last call.
    if (!firstScreenSize_) {
        firstScreenSize_ = QSize(screen_->width_in_pixels, screen_->height_in_pixels);
    }
    // The output's own mode, else one of that size made for it.
    xcb_randr_mode_t mode = 0;
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(resources.get());
    // The resources are fetched anew on each call, so a mode made by an earlier call can be found
    // here and reused. Of several that fit, the last one wins.
    for (int i = 0; i < resources->num_modes; ++i) {
        if (modes[i].width == size.width() && modes[i].height == size.height()) {
            mode = modes[i].id;
        }
    }
    if (!mode) {
        const QByteArray name
            = QByteArray("vistel-") + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        // The timings keep the order a mode needs: visible size, sync start, sync end, total. For
        // 1920x1080 they are 1928, 1936, 1952 across and 1081, 1082, 1090 down, which at this
        // clock gives about 70 Hz.
        xcb_randr_mode_info_t info {};
        info.width = uint16_t(size.width());
        info.height = uint16_t(size.height());
        info.dot_clock = 148500000;
        info.hsync_start = info.width + 8;
        info.hsync_end = info.width + 16;
        info.htotal = info.width + 32;
        info.vsync_start = info.height + 1;
        info.vsync_end = info.height + 2;
        info.vtotal = info.height + 10;
        info.name_len = uint16_t(name.size());
        XcbReply<xcb_randr_create_mode_reply_t> made(xcb_randr_create_mode_reply(connection_,
            xcb_randr_create_mode(connection_, root(), info, uint32_t(name.size()), name.constData()), nullptr));
        if (!made) {
            return false;
        }
        mode = made->mode;
        // A new mode belongs to no output until it is added to one. The result is dropped here
        // because the configuration request below fails if the output lacks the mode.
        XcbReply<xcb_generic_error_t>(
            xcb_request_check(connection_, xcb_randr_add_output_mode_checked(connection_, output, mode)));
    }
    // The present size has to come from the root window, since screen_ still holds the one from
    // connecting.
    XcbReply<xcb_get_geometry_reply_t> rootNow(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root()), nullptr));
    if (!rootNow) {
        return false;
    }
    // The output's mode always lies within the screen: a larger screen comes
    // before its mode, a smaller one after.
    const auto resizeScreen = [&] {
        // At 96 dots per inch.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_,
            xcb_randr_set_screen_size_checked(connection_, root(), uint16_t(size.width()), uint16_t(size.height()),
                uint32_t(size.width() * 254 / 960), uint32_t(size.height() * 254 / 960))));
        return !error;
    };
    // Going from 1920x1080 to 3840x1080 resizes the screen first; the way back sets the mode first
    // and then shrinks the screen.
    const bool grows = size.width() > rootNow->width || size.height() > rootNow->height;
    if (grows && !resizeScreen()) {
        return false;
    }
    XcbReply<xcb_randr_set_crtc_config_reply_t> set(xcb_randr_set_crtc_config_reply(connection_,
        xcb_randr_set_crtc_config(connection_, crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, mode,
            XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
        nullptr));
    // The server can refuse with a status in a normal reply as well as with an error, so both are
    // tested.
    if (!set || set->status != XCB_RANDR_SET_CONFIG_SUCCESS || (!grows && !resizeScreen())) {
        return false;
    }
    sync();
    return true;
}

xcb_window_t X11TestServer::createWindow(QRect r, quint32 rgb, WindowOptions options)
{
    const xcb_window_t w = xcb_generate_id(connection_);
    // The values must stand in the order of their mask bits, lowest first: the background pixel,
    // then override-redirect. The colour is used as the pixel value as it is.
    const uint32_t values[] = { rgb, options.overrideRedirect ? 1u : 0u };
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, w, root(), int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
        uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (options.compositeRedirect) {
        // With automatic redirection the server still paints the window to the screen itself, so
        // it shows even without a compositor.
        xcb_composite_redirect_window(connection_, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    // One more than our own id is enough to differ from it; no process needs to have that id.
    const uint32_t pid = uint32_t(getpid()) + (options.ownedByAnotherProcess ? 1 : 0);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(connection_, w);
    windows_.push_back(w);
    sync();
    return w;
}

void X11TestServer::destroyWindows()
{
    for (xcb_window_t w : windows_) {
        xcb_destroy_window(connection_, w);
    }
    windows_.clear();
    // Both properties can name windows that have just gone, so they are removed along with them.
    xcb_delete_property(connection_, root(), atom("_NET_CLIENT_LIST_STACKING"));
    xcb_delete_property(connection_, root(), atom("_NET_ACTIVE_WINDOW"));
    sync();
}

void X11TestServer::setProperty32(
    xcb_window_t window, const char* name, xcb_atom_t type, const std::vector<quint32>& values)
{
    // An empty vector leaves the property set but without values, which property32 reads the same
    // way as an unset one.
    xcb_change_property(
        connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(values.size()), values.data());
    sync();
}

std::vector<quint32> X11TestServer::property32(xcb_window_t window, const char* name) const
{
    // Reads at most 1024 values; what lies beyond is cut off without notice. Any type is accepted,
    // but a format other than 32 gives an empty list.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_ANY, 0, 1024), nullptr));
    std::vector<quint32> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

void X11TestServer::setString(xcb_window_t window, const char* name, const char* type, const QByteArray& value)
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type), 8, uint32_t(value.size()),
        value.constData());
    sync();
}

void X11TestServer::setClientStacking(const std::vector<xcb_window_t>& bottomToTop)
{
    // Only the property changes; the real stacking order of the windows stays as it is.
    setProperty32(root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW,
        std::vector<quint32>(bottomToTop.begin(), bottomToTop.end()));
}

void X11TestServer::warpPointer(int rootX, int rootY)
{
    xcb_warp_pointer(connection_, XCB_NONE, root(), 0, 0, 0, 0, int16_t(rootX), int16_t(rootY));
    sync();
}

bool X11TestServer::keyboardGrabbed() const
{
    // The only way to find out is to try. A missing reply also counts as held, and a grab that
    // succeeds is given back and synced before returning, or the next keys would come to this
    // connection.
    XcbReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(connection_,
        xcb_grab_keyboard(connection_, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        sync();
        return false;
    }
    return true;
}

} // namespace TestSupport
