#pragma once

#include <optional>

// What the window manager's hints say about another application's window.
struct EwmhWindow {
    // The first _NET_WM_WINDOW_TYPE; `other` for types without a layer of
    // their own (normal, dialog, utility, toolbar, splash) and for none.
    enum class Type { other, desktop, dock, notification, menu, tooltip, dragAndDrop };

    Type type = Type::other;
    bool overrideRedirect = false;
    bool modal = false; // _NET_WM_STATE_MODAL
    bool above = false; // _NET_WM_STATE_ABOVE
};

namespace EwmhWindowLevel {

// The window level that the window filters expect for the window; nothing
// for desktop windows, which are never listed.
std::optional<int> level(const EwmhWindow& window);

} // namespace EwmhWindowLevel
