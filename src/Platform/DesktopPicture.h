#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

// The picture on the user's desktop, behind the "wallpaper" beautify
// background. Calls may block briefly; make them off the main thread.
class DesktopPicture {
public:
    virtual ~DesktopPicture() = default;

    // The part of the root window's background pixmap (_XROOTPMAP_ID, else
    // ESETROOT_PMAP_ID) under a rectangle of root pixels; nothing when no
    // pixmap is set or it cannot be read.
    virtual std::optional<QImage> rootBackground(const QRect& rootRect) = 0;
    // The picture file the desktop environment shows, when one is configured
    // and is a readable regular file.
    virtual std::optional<QString> configuredPicturePath() = 0;
};

// The desktop picture of the X server of $DISPLAY; without one, a source
// that has no picture. Defined by the X11 platform library.
namespace DesktopPictureFactory {
std::shared_ptr<DesktopPicture> make();
} // namespace DesktopPictureFactory
