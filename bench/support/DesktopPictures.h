#pragma once

#include <QImage>

// Deterministic desktop pictures for the benchmarks, the same on every
// machine. Both are opaque RGB32 images.
namespace DesktopPictures {

// A window of flat UI panels, gradients, rows of text, thin rules, cards and
// a noisy photo region.
QImage windowsAndText(int width, int height);

// A photograph filling the whole screen: a smooth colour field with sensor
// noise, which compresses like a real photo rather than like flat UI.
QImage photo(int width, int height);

// A 5120 x 2880 premultiplied capture: a light ground with 400 coloured
// blocks scattered over it, for the editor's benchmarks.
QImage scatteredBlocks();

// A 1920 x 1080 screenshot of two columns of dark words on a light ground, for
// the text recognition benchmarks.
QImage textColumns();

} // namespace DesktopPictures
