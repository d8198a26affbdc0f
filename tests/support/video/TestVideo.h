#pragma once

#include <QString>

// Writes a short MPEG-4 video whose left half is red and right half blue,
// with a display rotation (clockwise degrees: 0, 90, 180 or 270).
bool writeTestVideo(const QString& path, int width, int height, int clockwiseDegrees);
