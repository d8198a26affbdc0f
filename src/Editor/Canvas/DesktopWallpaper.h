#pragma once

#include "Utilities/PointImage.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class DesktopPicture;
class QObject;

// The desktop picture behind a screen for the "wallpaper" beautify
// background: the root window's background under the screen, else the
// picture the desktop environment is configured with, else nothing (the
// frame then stays clear).
namespace DesktopWallpaper {

// rootRect: the screen in root pixels; scale: its pixels per point. Works off
// the main thread; the completion runs on the main thread unless the context
// is gone by then.
void load(std::shared_ptr<DesktopPicture> source, const QRect& rootRect, double scale, QObject* context,
    std::function<void(std::optional<PointImage>)> completion);

} // namespace DesktopWallpaper
