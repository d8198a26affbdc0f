#pragma once

#include <QRectF>

#include <optional>

// The screen a recording's rectangle lies on: its display (none when it
// matches no display), its frame in global screen coordinates (origin at the
// bottom left of the primary display, y up) and its pixels per point.
struct RecordingScreen {
    std::optional<quint32> displayID;
    QRectF frame;
    double backingScaleFactor = 1.0;
};
