#pragma once

#include "Platform/VideoWriter.h"

#include <QtGlobal>

#include <utility>

// The size and compression rules of a recording's video track.
namespace VideoEncodingSettings {

// Each side rounded up to the next even whole number, at least 2.
std::pair<int, int> evenDimensions(double width, double height);
// Bits per second for the size and frame rate.
qint64 bitRate(int width, int height, int fps);
// Frames between key frames: one second of video, at least 1.
int maxKeyFrameInterval(int fps);
VideoOutputSettings outputSettings(int width, int height, int fps);

} // namespace VideoEncodingSettings
