#pragma once

#include <QProcessEnvironment>

// The graphical session the program runs in, told by its environment. Under
// XWayland the program is an X11 client beside native Wayland windows: a grab
// reads only X11 windows (Wayland ones come out black or stale) and grabbed
// keys arrive only while an X11 window has the focus.
namespace DisplaySession {

enum class Kind {
    x11,
    // An X server (DISPLAY) inside a Wayland session (XDG_SESSION_TYPE=wayland
    // or WAYLAND_DISPLAY beside DISPLAY).
    xwayland,
    // Wayland without an X server.
    waylandOnly,
    none,
};

Kind kind(const QProcessEnvironment& environment);
Kind current();

} // namespace DisplaySession
