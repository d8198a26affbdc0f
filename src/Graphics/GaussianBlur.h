#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// A Gaussian-like blur made of three box-blur passes per axis. Large radii are
// blurred on a reduced copy and scaled back up, which a Gaussian of that width
// cannot tell apart from the full computation but is many times faster.
namespace GaussianBlur {

enum class EdgeMode {
    zero, // pixels outside the buffer count as transparent
    clamp, // edge pixels repeat outward
};

// Columns [begin, end) of one row.
struct Span {
    int begin = 0;
    int end = 0;
};

// Blurs a plane of 8-bit values in place. Sigmas are in pixels, per axis.
// Meant for alpha (shadows): it takes a coarser reduced copy than blurImage.
// With one span per row, the values in those spans may be left unblurred:
// for callers that will not read them.
void blurPlane(std::uint8_t* data, int width, int height, qsizetype stride, double sigmaX, double sigmaY,
    EdgeMode edges, const std::vector<Span>& unneeded = {});

// Blurs an image in place; it is converted to premultiplied ARGB32 first so
// colour never bleeds out of transparent pixels. With a keep rectangle only
// the pixels inside it need to come out blurred (the rest may not).
void blurImage(QImage& image, double sigmaX, double sigmaY, EdgeMode edges, const QRect& keep = QRect());

// The keep rectangle of source blurred as blurImage would blur a copy of the
// window around it with clamped edges, but read straight from source's bits
// where it can: no copy of the window is made. Premultiplied ARGB32 result of
// keep's size (cut to the window); null when nothing is left.
QImage blurredArea(const QImage& source, const QRect& window, const QRect& keep, double sigmaX, double sigmaY);

} // namespace GaussianBlur
