#pragma once

#include "Platform/X11/X11Reply.h"

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace TestSupport {

template <class T> using XcbReply = X11Reply<T>;

// A connection to the private Xvfb (3840x1080) for tests that set up
// monitors and windows themselves. Everything it made is removed again when
// it is destroyed.
class X11TestServer {
public:
    X11TestServer();
    ~X11TestServer();
    X11TestServer(const X11TestServer&) = delete;
    X11TestServer& operator=(const X11TestServer&) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_atom_t atom(const char* name) const;
    void sync() const;

    // The server's first output, which a monitor can claim.
    xcb_randr_output_t firstOutput() const;
    // What xrandr --setmonitor sends; the request is built by hand because the
    // generated xcb_randr_set_monitor trips an assertion in this libxcb.
    bool setMonitor(const char* name, bool primary, QRect rootRect, xcb_randr_output_t output = 0);
    // Two 1920x1080 monitors: the primary (with the output) at x=1920 and
    // one without an output left of it.
    bool setUpTwoMonitors();
    // The monitors the server has now, in root coordinates.
    std::vector<QRect> monitorRects() const;
    // Shrinks or grows the screen as xrandr --fb does, once the output's mode
    // is made to fit: the output shows a mode of that size at the top left.
    // The screen gets its first size back when this connection closes.
    bool setScreenSize(QSize size);

    struct WindowOptions {
        bool overrideRedirect = false;
        bool compositeRedirect = false;
        bool ownedByAnotherProcess = true;
    };
    // A plain window filled with one colour at root coordinates, mapped.
    xcb_window_t createWindow(QRect rootRect, quint32 rgb, WindowOptions options);
    xcb_window_t createWindow(QRect rootRect, quint32 rgb) { return createWindow(rootRect, rgb, WindowOptions {}); }
    void destroyWindows();

    void setProperty32(xcb_window_t window, const char* name, xcb_atom_t type, const std::vector<quint32>& values);
    // The values of a 32-bit property; none when it is not set.
    std::vector<quint32> property32(xcb_window_t window, const char* name) const;
    void setString(xcb_window_t window, const char* name, const char* type, const QByteArray& value);
    // Sets _NET_CLIENT_LIST_STACKING (bottom to top), as a window manager would.
    void setClientStacking(const std::vector<xcb_window_t>& bottomToTop);
    void warpPointer(int rootX, int rootY);
    // Whether a client holds the keyboard (an open menu does): a grab of our own fails.
    bool keyboardGrabbed() const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::vector<xcb_atom_t> monitors_;
    // The screen's size before setScreenSize changed it.
    std::optional<QSize> firstScreenSize_;
    std::vector<xcb_window_t> windows_;
};

} // namespace TestSupport
