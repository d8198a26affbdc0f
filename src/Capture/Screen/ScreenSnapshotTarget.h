#pragma once

#include <QRectF>

// One display to snapshot: bounds in global display coordinates (points) and
// the scale of its screen in pixels per point.
struct ScreenSnapshotTarget {
    quint32 displayID = 0;
    QRectF bounds;
    double scale = 1.0;
};
