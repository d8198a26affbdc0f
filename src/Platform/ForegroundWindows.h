#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

// The desktop's active window, as far as giving the focus back needs it.
class ForegroundWindows {
public:
    virtual ~ForegroundWindows() = default;

    // The active window of another program; nothing when there is none or
    // it is one of ours.
    virtual std::optional<quint32> activeForeignWindow() const = 0;
    // Asks the window manager to activate the window, unless it is gone or
    // already active.
    virtual void activate(quint32 window) = 0;
};

// The X server's window manager (EWMH); without an X server, one that knows
// no window. Defined by the X11 platform library.
namespace ForegroundWindowsFactory {
std::unique_ptr<ForegroundWindows> make();
} // namespace ForegroundWindowsFactory
