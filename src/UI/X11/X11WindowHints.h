#pragma once

class QWindow;

// Window-manager hints Qt has no call for.
namespace X11WindowHints {

// Marks the window as kept above others and shown on every desktop
// (_NET_WM_STATE_ABOVE and _NET_WM_STATE_STICKY, _NET_WM_DESKTOP all). Does
// nothing off the xcb platform or before the window has a native handle.
void markAboveAndSticky(QWindow* window);

} // namespace X11WindowHints
