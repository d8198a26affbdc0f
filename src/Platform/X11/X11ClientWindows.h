#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

// The application windows of an X screen, front to back: the window
// manager's stacking list when an EWMH window manager publishes one, else the
// ICCCM client windows (those with WM_STATE) found under the root's children
// in stacking order; override-redirect windows (menus, tooltips) either way.
// Process identifiers come from _NET_WM_PID, else from the X-Resource
// extension when the server has it.
class X11ClientWindows {
public:
    struct Client {
        xcb_window_t window = 0;
        // The child of the root that holds it; 0 when not looked up.
        xcb_window_t topLevel = 0;
        bool overrideRedirect = false;
    };
    struct List {
        enum class Status { ok, unavailable, invalidPayload };
        Status status = Status::unavailable;
        std::vector<Client> frontToBack;
    };

    X11ClientWindows(xcb_connection_t* connection, xcb_window_t root);

    List list() const;
    // One process identifier per window (0 when neither source knows it).
    std::vector<qint64> processIdentifiers(const std::vector<xcb_window_t>& windows) const;
    // The client window that holds a window (itself, or the WM_STATE window
    // among its ancestors' descendants), for the input focus.
    std::optional<xcb_window_t> clientOf(xcb_window_t window) const;

private:
    // For each top-level, its WM_STATE window (searched a few levels down), or 0.
    std::vector<xcb_window_t> clientsUnder(const std::vector<xcb_window_t>& topLevels) const;

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t stackingAtom_ = XCB_ATOM_NONE;
    xcb_atom_t wmStateAtom_ = XCB_ATOM_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    bool hasResourceExtension_ = false;
};
