#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdint>

// A window's own pixels through Composite, independent of what covers it.
// When nobody redirects the window (no compositing manager runs), it is
// redirected for the grab only, on a connection of its own that is closed
// afterwards, so the redirect never outlives the grab.
namespace X11WindowPixmapGrab {

struct Result {
    QImage image;
    // The grabbed window (the window manager's frame when there is one) in
    // root pixels, border included.
    QRect rootFrame;
};

// Throws ScreenCaptureError: no display, no Composite, the window is gone or
// not shown, a covered part was not repainted before the deadline.
Result grab(const QByteArray& displayName, uint32_t windowID, std::chrono::milliseconds repaintDeadline);

} // namespace X11WindowPixmapGrab
