/*
 * Maps a window's type and flags to one level by testing them in a fixed order, where the first
 * match wins.
 */
#include "Platform/X11/EwmhWindowLevel.h"

#include "Platform/ScreenCaptureBackend.h"

namespace EwmhWindowLevel {

std::optional<int> level(const EwmhWindow& window)
{
    using Type = EwmhWindow::Type;
    switch (window.type) {
    case Type::desktop:
        return std::nullopt;
    case Type::menu:
    case Type::tooltip:
    case Type::dragAndDrop:
        return WindowLevel::popUpMenu;
    // These wait for the override-redirect test, so a dock that sets that flag gets popUpMenu and
    // not dock.
    case Type::notification:
    case Type::dock:
    case Type::other:
        break;
    }
    // Nothing the window manager places is above a window it does not manage.
    if (window.overrideRedirect) {
        return WindowLevel::popUpMenu;
    }
    if (window.type == Type::notification) {
        return WindowLevel::status;
    }
    if (window.type == Type::dock) {
        return WindowLevel::dock;
    }
    // Tested before above: a window with both flags gets modalPanel, not floating.
    if (window.modal) {
        return WindowLevel::modalPanel;
    }
    return window.above ? WindowLevel::floating : WindowLevel::normal;
}

} // namespace EwmhWindowLevel
