#pragma once

#include "Platform/ScreenCaptureBackend.h"

#include <QRectF>

#include <optional>

class QScreen;

// What a capture needs of one screen: its display identifier (none for a
// screen that matches no display), the display's bounds in global display
// coordinates and its scale in pixels per point.
struct CaptureScreen {
    std::optional<quint32> displayID;
    QRectF displayBounds;
    double backingScaleFactor = 1.0;

    // Matches a Qt screen with a listed display by geometry.
    static CaptureScreen from(const QScreen* screen, const ShareableContent& content);
};
