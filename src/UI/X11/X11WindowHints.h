#pragma once

#include <QtGlobal>

#include <optional>

class QWindow;

// Window-manager hints and server state Qt has no call for.
namespace X11WindowHints {

// Marks the window as kept above others and shown on every desktop
// (_NET_WM_STATE_ABOVE and _NET_WM_STATE_STICKY, _NET_WM_DESKTOP all). Does
// nothing off the xcb platform or before the window has a native handle.
void markAboveAndSticky(QWindow* window);
// Gives a window that ignored input its whole area and its key and pointer
// events again: Qt leaves the empty input region and the reduced event mask
// of a window made transparent for input in place when the flag is cleared.
void acceptPointerInput(QWindow* window);
// Gives the window the keyboard focus now; Qt's request carries the time of
// its last event, which the server ignores once the window manager has moved
// the focus since.
void takeKeyboardFocus(QWindow* window);

// Shows a window the window manager places on every desktop
// (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP all). Call before it is first shown.
void markSticky(QWindow* window);

// Asks a compositing manager to draw, or not to draw, its shadow around the
// window (_COMPTON_SHADOW, which picom and its forerunners honour).
void setCompositorShadow(QWindow* window, bool shadow);

// Whether a compositing manager runs (someone owns _NET_WM_CM_S<screen>), so
// that translucent windows look translucent. Off the xcb platform windows are
// drawn with their alpha, as if one ran.
bool isCompositingManagerRunning();

// Sends what Qt has queued and waits until the server has handled it.
void syncWithServer();
// The same without waiting: a marker request sent after what Qt has queued,
// whose reply shows that the server has handled all of it. Nothing off the
// xcb platform.
std::optional<quint32> sendServerMarker();
// Whether the marker's reply is in (true when the connection is gone); a
// marker that reached the server is used up.
bool serverReachedMarker(quint32 marker);
// Forgets a marker whose reply is no longer wanted.
void dropServerMarker(quint32 marker);

// The window that has the keyboard (0 for none or off the xcb platform), and
// giving it back later (nothing when that window is gone).
quint32 inputFocusWindow();
void setInputFocus(quint32 window);

// The window's top-level window on the screen: the frame a window manager
// put it in, or the window itself when nobody did; 0 while it is not viewable
// there, for a window without a native handle, or off the xcb platform.
quint32 viewableTopLevel(QWindow* window);
// Stacks a window that bypasses the window manager right under another
// top-level window (nothing when that one is gone or is no top-level window).
void stackBelow(QWindow* window, quint32 topLevelSibling);

// Ends a move the window manager began for the window at our request
// (_NET_WM_MOVERESIZE_CANCEL), putting the window back where it was.
void cancelWindowManagerMove(QWindow* window);

// Lets every pointer event through to what lies below the window (an empty
// input shape), or takes them again. Qt's own flag would recreate the window.
void setPassesPointerEvents(QWindow* window, bool passes);

} // namespace X11WindowHints
