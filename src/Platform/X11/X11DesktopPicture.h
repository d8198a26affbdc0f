#pragma once

#include "Platform/DesktopPicture.h"

#include <xcb/xcb.h>

// The root window's background pixmap, which desktop setters (feh, nitrogen,
// xsetroot, most desktop environments) publish in _XROOTPMAP_ID.
class X11DesktopPicture final : public DesktopPicture {
public:
    // Opens its own connection to the display (nullptr: $DISPLAY).
    explicit X11DesktopPicture(const char* displayName = nullptr);
    ~X11DesktopPicture() override;
    X11DesktopPicture(const X11DesktopPicture&) = delete;
    X11DesktopPicture& operator=(const X11DesktopPicture&) = delete;

    std::optional<QImage> rootBackground(const QRect& rootRect) override;
    std::optional<QString> configuredPicturePath() override;

private:
    std::optional<xcb_pixmap_t> rootPixmap() const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};
