/*
 * Cuts window captures to shape and draws a layered black shadow around them. withShadow turns a
 * size into layers and padding, makes a larger canvas, lets castShadow blur the window's alpha
 * onto it and then paints the window on top. Cutting works through alpha: continuousCornerMask
 * feeds applyMask, while alphaMaskAnalysis serves applyingAlphaMask and clip, and DestinationIn
 * scales what is already drawn by the mask's alpha. Sizes and offsets stay in points until a scale
 * turns them into pixels. Rows run downward in pixels, so vertical offsets change sign there.
 */
#include "Graphics/WindowEffects.h"

#include "Graphics/GaussianBlur.h"
#include "Graphics/LargeImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Pixels fainter than this do not widen the visible bounds, but their alpha still goes into the
// mask.
constexpr int visibleAlpha = 4;

// Rounds halves away from zero.
int roundPixels(double v)
{
    return static_cast<int>(std::lround(v));
}

// An image already in this format comes back sharing its pixels, so only other formats cost a
// conversion.
QImage premultiplied(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// One corner of a continuous (curvature-smooth) rounded rectangle. The corner
// sits at c; e1 points along the edge the outline arrives on, away from the
// corner, e2 along the edge it leaves on. Coordinates in units of the radius.
void addContinuousCorner(QPainterPath& path, QPointF c, QPointF e1, QPointF e2, double r, bool first)
{
    // Maps corner units to path coordinates. With c = (100, 0), e1 = (-1, 0) and r = 10,
    // p(1.52866483, 0) is about (84.7, 0).
    auto p = [&](double a, double b) { return c + e1 * (a * r) + e2 * (b * r); };
    if (first) {
        path.moveTo(p(1.52866483, 0));
    } else {
        // For the later corners this line is also the straight edge coming from the previous
        // corner.
        path.lineTo(p(1.52866483, 0));
    }
    // The second half repeats the first with a and b swapped, which keeps the corner symmetric
    // about its diagonal.
    path.cubicTo(p(1.08849329, 0), p(0.86840689, 0), p(0.66993427, 0.06549600));
    path.lineTo(p(0.63149399, 0.07491100));
    path.cubicTo(p(0.37282392, 0.16905899), p(0.16905899, 0.37282392), p(0.07491100, 0.63149399));
    path.lineTo(p(0.06549600, 0.66993427));
    path.cubicTo(p(0, 0.86840689), p(0, 1.08849329), p(0, 1.52866483));
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    // Each corner uses up 1.52866483 radii of both its edges, so two corners share a side only if
    // that is at most half of it. For a 100 by 40 rectangle, radius 13 needs 19.9 of 20 and fits,
    // while radius 14 needs 21.4 and does not.
    if (radius * 1.52866483 > std::min(rect.width(), rect.height()) / 2.0) {
        // Too tight for the continuous curve: a plain circular corner.
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    const double l = rect.left();
    const double r = rect.right();
    const double t = rect.top();
    const double b = rect.bottom();
    // The corners must follow the outline in turn: each one leaves along the edge on which the
    // next arrives. closeSubpath then adds the top edge, from the last corner back to the first.
    addContinuousCorner(path, { r, t }, { -1, 0 }, { 0, 1 }, radius, true);
    addContinuousCorner(path, { r, b }, { 0, -1 }, { -1, 0 }, radius, false);
    addContinuousCorner(path, { l, b }, { 1, 0 }, { 0, -1 }, radius, false);
    addContinuousCorner(path, { l, t }, { 0, 1 }, { 1, 0 }, radius, false);
    path.closeSubpath();
    return path;
}

} // namespace

// Blurs and drops grow with s, except that the third layer keeps at least 2 points of blur and 1
// point of drop. For s = 20 the blurs are 9, 10.4 and 2.4 points and the drops 0, 4.8 and 1.4.
std::vector<WindowEffects::ShadowLayer> WindowEffects::layers(double s)
{
    // Written as a negation so that NaN gives no layers either.
    if (!(s > 0)) {
        return {};
    }
    const double contactDrop = 0.07 * s <= 1.0 ? 1.0 : 0.07 * s;
    return {
        { 0.45 * s, 0.20, QSizeF(0, 0) },
        { 0.52 * s, 0.56, QSizeF(0, -0.24 * s) },
        { std::max(2.0, 0.12 * s), 0.24, QSizeF(0, -contactDrop) },
    };
}

// Takes the farthest reach per side over all layers; without layers every side stays 0. For
// layers(20) that is 17.48 left, right and top, and 22.28 at the bottom, where the second layer's
// 4.8 drop is added.
WindowEffects::Outsets WindowEffects::shadowOutsets(const std::vector<ShadowLayer>& layers)
{
    Outsets o;
    for (const ShadowLayer& layer : layers) {
        // The blur's sigma is half of layer.blur, so this reaches 2.4 sigma plus 5 points.
        // castShadow uses the same formula for its clip; change both together, or the shadow is
        // cut off at the canvas edge or the padding is wasted.
        const double e = layer.blur * 1.2 + 5.0;
        const double dx = layer.offset.width();
        const double dy = layer.offset.height();
        // An offset adds reach only on the side it points to. The clamp at 0 keeps it from
        // shrinking the opposite side.
        o.left = std::max(o.left, e + std::max(0.0, -dx));
        o.right = std::max(o.right, e + std::max(0.0, dx));
        o.top = std::max(o.top, e + std::max(0.0, dy));
        o.bottom = std::max(o.bottom, e + std::max(0.0, -dy));
    }
    return o;
}

WindowEffects::EdgeInsets WindowEffects::shadowPadding(double size)
{
    const Outsets o = shadowOutsets(layers(size));
    // Rounding up gives whole points without falling short of a layer: size 20 pads 18 at the top,
    // left and right and 23 at the bottom.
    return { std::ceil(o.top), std::ceil(o.left), std::ceil(o.bottom), std::ceil(o.right) };
}

namespace {

// The window's alpha bytes of one row (32-bit pixels in, bytes out).
void alphaOfRow(const QRgb* src, std::uint8_t* dst, int n)
{
    // QRgb holds alpha in its top byte, so 0x80FF0000 gives 128. The source rows must therefore be
    // in a 32-bit ARGB format.
    for (int x = 0; x < n; ++x) {
        dst[x] = static_cast<std::uint8_t>(src[x] >> 24);
    }
}

// Per row of the window's alpha, the columns where it is fully opaque, as one run: there the
// shadow is erased anyway, so it need not be blurred or drawn. Rows whose
// opaque pixels do not form one run get an empty span.
std::vector<GaussianBlur::Span> opaqueRuns(const QImage& alpha)
{
    std::vector<GaussianBlur::Span> runs(static_cast<size_t>(alpha.height()));
    const int w = alpha.width();
    for (int y = 0; y < alpha.height(); ++y) {
        const std::uint8_t* row = alpha.constScanLine(y);
        // Closes in from both ends, then checks that nothing between is less than 255. A row 0 255
        // 255 255 80 gives {1, 4}; 255 0 255 fails the check.
        int begin = 0;
        while (begin < w && row[begin] != 255) {
            ++begin;
        }
        int end = w;
        while (end > begin && row[end - 1] != 255) {
            --end;
        }
        bool solid = true;
        for (int x = begin; x < end && solid; ++x) {
            solid = row[x] == 255;
        }
        // In a row without opaque pixels both ends meet at w and solid stays true, so the length
        // has to be tested too.
        if (solid && end > begin) {
            runs[static_cast<size_t>(y)] = { begin, end };
        }
    }
    return runs;
}

} // namespace

void WindowEffects::castShadow(QImage& canvas, const QImage& window, const QRect& imageRectPx,
    const std::vector<ShadowLayer>& layers, double scaleX, double scaleY)
{
    if (canvas.isNull() || window.isNull() || imageRectPx.isEmpty() || layers.empty()) {
        return;
    }
    if (canvas.format() != QImage::Format_ARGB32_Premultiplied) {
        // The blending below reads and writes the rows as premultiplied 32-bit pixels.
        canvas.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    QImage win = premultiplied(window);
    if (win.size() != imageRectPx.size()) {
        // Once the sizes agree, one alpha pixel stands for one canvas pixel, and the index
        // arithmetic below needs only offsets.
        win = win.scaled(imageRectPx.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The window's alpha, read once for all layers.
    QImage alpha = allocateLargeImage(win.size(), QImage::Format_Grayscale8);
    if (alpha.isNull()) {
        return;
    }
    for (int y = 0; y < win.height(); ++y) {
        alphaOfRow(reinterpret_cast<const QRgb*>(win.constScanLine(y)), alpha.scanLine(y), win.width());
    }
    const std::vector<GaussianBlur::Span> opaque = opaqueRuns(alpha);
    // One plane for all layers, big enough for the largest.
    auto clipOf = [&](const ShadowLayer& layer) {
        // Uses the larger offset on all four sides, which may be more than a side needs; the
        // intersection with the canvas trims the rest. Blur 10.4 with a drop of 4.8 reaches 22.28
        // points, or 45 pixels at scale 2.
        const double e
            = layer.blur * 1.2 + 5.0 + std::max(std::abs(layer.offset.width()), std::abs(layer.offset.height()));
        const int ex = static_cast<int>(std::ceil(e * scaleX));
        const int ey = static_cast<int>(std::ceil(e * scaleY));
        return imageRectPx.adjusted(-ex, -ey, ex, ey).intersected(canvas.rect());
    };
    QSize largest;
    for (const ShadowLayer& layer : layers) {
        // Widest and tallest are taken separately, so any layer's w * h bytes fit when packed
        // without row padding.
        largest = largest.expandedTo(clipOf(layer).size());
    }
    QImage planeBuffer = allocateLargeImage(largest, QImage::Format_Grayscale8);
    if (planeBuffer.isNull()) {
        return;
    }
    std::vector<GaussianBlur::Span> unneeded;

    for (const ShadowLayer& layer : layers) {
        const double dx = layer.offset.width();
        const double dy = layer.offset.height();
        const QRect clip = clipOf(layer);
        if (clip.isEmpty()) {
            continue;
        }
        // The window's alpha, moved by the offset (y flips to the canvas's rows).
        const int ox = roundPixels(dx * scaleX);
        // A height of -4.8 at scale 2 becomes 10 rows further down.
        const int oy = roundPixels(-dy * scaleY);
        const int w = clip.width();
        const int h = clip.height();
        // The buffer's bytes as a plane of rows w bytes long.
        std::uint8_t* plane = planeBuffer.bits();
        // The buffer still holds the previous layer's blurred plane. The cast makes the product
        // size_t, so it cannot overflow int.
        std::memset(plane, 0, static_cast<size_t>(w) * h);
        // Clipping keeps the copy inside the plane. Without overlap the result is a null rectangle
        // whose bottom lies above its top, so the loop does not run.
        const QRect shifted = imageRectPx.translated(ox, oy).intersected(clip);
        for (int y = shifted.top(); y <= shifted.bottom(); ++y) {
            // Undoes the offset to find the source pixel: with the window at row 36 and oy = 10,
            // canvas row 46 reads alpha row 0.
            std::memcpy(&plane[static_cast<size_t>(y - clip.y()) * w + (shifted.left() - clip.x())],
                alpha.constScanLine(y - oy - imageRectPx.y()) + (shifted.left() - ox - imageRectPx.x()),
                static_cast<size_t>(shifted.width()));
        }
        // Where the window is opaque the shadow is erased: not needed there.
        unneeded.assign(static_cast<size_t>(h), GaussianBlur::Span {});
        for (int y = 0; y < h; ++y) {
            const int wy = clip.y() + y - imageRectPx.y();
            if (wy >= 0 && wy < win.height()) {
                // The spans follow the window where it stands, not the shifted shadow, because it
                // is the window itself that erases. Only the columns move, from window to plane
                // coordinates, so an empty run stays empty.
                const GaussianBlur::Span run = opaque[static_cast<size_t>(wy)];
                unneeded[static_cast<size_t>(y)]
                    = { run.begin + imageRectPx.x() - clip.x(), run.end + imageRectPx.x() - clip.x() };
            }
        }
        // A shadow blur of b behaves like a Gaussian of standard deviation b / 2.
        const double sigma = layer.blur * std::max(scaleX, scaleY) / 2.0;
        // The blending loop skips the same spans, so whatever the plane holds there afterwards is
        // never read.
        GaussianBlur::blurPlane(plane, w, h, w, sigma, sigma, GaussianBlur::EdgeMode::zero, unneeded);

        // Brings the opacity to 0..255 for integer arithmetic; 0.56 becomes 143.
        const std::uint32_t opacity
            = static_cast<std::uint32_t>(std::lround(std::clamp(layer.opacity, 0.0, 1.0) * 255));
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(canvas.scanLine(clip.y() + y)) + clip.x();
            const std::uint8_t* shadow = &plane[static_cast<size_t>(y) * w];
            // The window's alpha under this row of the clip, 0 outside the window.
            const int wy = clip.y() + y - imageRectPx.y();
            const std::uint8_t* windowRow = wy >= 0 && wy < alpha.height() ? alpha.constScanLine(wy) : nullptr;
            const int windowLeft = imageRectPx.x() - clip.x();
            auto windowAlpha = [&](int x) -> std::uint32_t {
                const int wx = x - windowLeft;
                return windowRow && wx >= 0 && wx < alpha.width() ? windowRow[wx] : 0;
            };
            const GaussianBlur::Span skip = unneeded[static_cast<size_t>(y)];
            for (int x = 0; x < w; ++x) {
                if (x >= skip.begin && x < skip.end) {
                    // The loop's own increment then lands on skip.end.
                    x = skip.end - 1; // the window covers these completely
                    continue;
                }
                // Adding 127 before dividing by 255 rounds to the nearest value: shadow 200 at
                // opacity 143 gives 112.
                std::uint32_t a = (shadow[x] * opacity + 127) / 255;
                if (a == 0) {
                    continue;
                }
                // Partly covered edge pixels keep only the share the window leaves open: 112 under
                // window alpha 128 becomes 56.
                a = (a * (255 - windowAlpha(x)) + 127) / 255;
                if (a == 0) {
                    continue;
                }
                const QRgb p = row[x];
                // Source-over with black: the colour channels only fade, and a is added to the
                // alpha alone. The faded alpha is at most inv, so the sum cannot pass 255.
                const std::uint32_t inv = 255 - a;
                const std::uint32_t r = (qRed(p) * inv + 127) / 255;
                const std::uint32_t g = (qGreen(p) * inv + 127) / 255;
                const std::uint32_t b = (qBlue(p) * inv + 127) / 255;
                const std::uint32_t al = (qAlpha(p) * inv + 127) / 255 + a;
                row[x] = qRgba(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(al));
            }
        }
    }
}

PointImage WindowEffects::withShadow(const PointImage& image, double size)
{
    if (!(size > 0) || image.pixels.isNull()) {
        return image;
    }
    // Pixels per point come from the width alone and serve both axes. The floor of 1 avoids
    // dividing by zero when the point size is empty.
    const double scale = image.pixels.width() / std::max(1.0, image.pointSize.width());
    const EdgeInsets p = shadowPadding(size);
    // A 400 by 200 pixel image of 200 by 100 points with size 20 becomes 236 by 141 points, a 472
    // by 282 canvas with the image at (36, 36).
    const QSizeF outSize(image.pointSize.width() + p.left + p.right, image.pointSize.height() + p.top + p.bottom);
    const int outW = roundPixels(outSize.width() * scale);
    const int outH = roundPixels(outSize.height() * scale);
    if (outW <= 0 || outH <= 0) {
        return image;
    }
    QImage canvas = allocateLargeImage(QSize(outW, outH), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return image;
    }
    // castShadow blends with what the canvas already holds, so it has to start out transparent.
    canvas.fill(Qt::transparent);
    const QRect imageRect(roundPixels(p.left * scale), roundPixels(p.top * scale),
        roundPixels(image.pointSize.width() * scale), roundPixels(image.pointSize.height() * scale));
    castShadow(canvas, image.pixels, imageRect, layers(size), scale, scale);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect, image.pixels);
    painter.end();
    return PointImage(canvas, outSize);
}

std::optional<QImage> WindowEffects::continuousCornerMask(
    int pixelWidth, int pixelHeight, const QSizeF& pointSize, double radiusPoints)
{
    const double pw = pointSize.width();
    const double ph = pointSize.height();
    if (!(pw > 0) || !(ph > 0) || pixelWidth <= 0 || pixelHeight <= 0) {
        return std::nullopt;
    }
    QImage mask(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) {
        return std::nullopt;
    }
    // Limits the radius to half the shorter side and lifts negative values to 0. A radius of 0
    // gives an all-white mask, which keeps every pixel.
    const double radius = std::max(0.0, std::min(0.5 * std::min(pw, ph), radiusPoints));
    if (!(radius > 0)) {
        mask.fill(Qt::white);
        return mask;
    }
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lets the path be built in points while filling the whole pixel mask, even if the two axes
    // scale differently.
    painter.scale(pixelWidth / pw, pixelHeight / ph);
    painter.fillPath(continuousRoundedRect(QRectF(0, 0, pw, ph), radius), Qt::white);
    painter.end();
    return mask;
}

PointImage WindowEffects::applyMask(const QImage& mask, const PointImage& image)
{
    if (image.pixels.isNull() || image.pixels.width() < 1 || image.pixels.height() < 1 || mask.isNull()) {
        return image;
    }
    QImage out = image.pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return image;
    }
    // Painting detaches out from the pixels it may still share with the input, so the caller's
    // image stays as it was.
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(out.rect(), mask);
    painter.end();
    return PointImage(out, image.pointSize);
}

PointImage WindowEffects::roundedCorners(const PointImage& image, double radiusPoints)
{
    const int w = image.pixels.width();
    const int h = image.pixels.height();
    if (image.pixels.isNull() || w <= 0 || h <= 0) {
        return image;
    }
    // The mask has the image's own pixel size, so applyMask draws it without resampling. An empty
    // point size gives no mask, and the image returns unchanged.
    const auto mask = continuousCornerMask(w, h, image.pointSize, radiusPoints);
    if (!mask) {
        return image;
    }
    return applyMask(*mask, image);
}

// False only when the capture reaches both sides of the display within 1 point and overlaps at
// least 90% of its height. On a 1440 by 900 display a full-width capture 820 high gives false, one
// 800 high gives true. Unusable or disjoint rectangles give true.
bool WindowEffects::shouldBorrowDirectWindowAlpha(const QRectF& captureRect, const QRectF& displayBounds)
{
    const QRectF capture = captureRect.normalized();
    const QRectF display = displayBounds.normalized();
    auto unusable = [](const QRectF& r) {
        // The negated comparisons also catch NaN sizes, which a plain <= 0 would let through.
        return !(r.width() > 0) || !(r.height() > 0) || !std::isfinite(r.x()) || !std::isfinite(r.y())
            || !std::isfinite(r.width()) || !std::isfinite(r.height());
    };
    if (unusable(capture) || unusable(display)) {
        return true;
    }
    const bool spansWidth = capture.left() <= display.left() + 1 && capture.right() >= display.right() - 1;
    const QRectF overlap = capture.intersected(display);
    if (overlap.isEmpty()) {
        return true;
    }
    return !(spansWidth && overlap.height() >= 0.9 * display.height());
}

std::optional<WindowEffects::AlphaMaskAnalysis> WindowEffects::alphaMaskAnalysis(
    const QImage& image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.isNull()) {
        return std::nullopt;
    }
    QImage rgba = premultiplied(image);
    if (rgba.size() != QSize(width, height)) {
        rgba = rgba.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage mask(width, height, QImage::Format_Grayscale8);
    if (rgba.isNull() || mask.isNull()) {
        return std::nullopt;
    }
    // Starts inverted, so the first visible pixel sets all four limits; maxX still at -1
    // afterwards means none was found.
    int minX = width;
    int minY = height;
    int maxX = -1;
    int maxY = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgba.constScanLine(y));
        std::uint8_t* dst = mask.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int a = qAlpha(src[x]);
            dst[x] = static_cast<std::uint8_t>(a);
            if (a >= visibleAlpha) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    AlphaMaskAnalysis analysis { mask, std::nullopt };
    if (maxX >= 0) {
        // The limits are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
        analysis.visibleBounds = QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
    }
    return analysis;
}

// Accepts a mask whose visible bounds come close to all four edges; holes inside them are not
// looked at. The tolerance is 1% of the shorter side but at least 4 pixels: 4 for 300 by 200, 10
// for 1200 by 950.
bool WindowEffects::isReliableWindowAlphaMask(const AlphaMaskAnalysis& analysis)
{
    if (!analysis.visibleBounds) {
        return false;
    }
    const int w = analysis.mask.width();
    const int h = analysis.mask.height();
    const int tolerance = std::max(4, static_cast<int>(std::ceil(0.01 * std::min(w, h))));
    const QRect& b = *analysis.visibleBounds;
    // Right and bottom measured as rectangle edges (min + width), not last pixels.
    return b.x() <= tolerance && b.y() <= tolerance && w - (b.x() + b.width()) <= tolerance
        && h - (b.y() + b.height()) <= tolerance;
}

std::optional<PointImage> WindowEffects::applyingAlphaMask(const PointImage& source, const PointImage& target)
{
    // A source without an alpha channel would count as opaque everywhere and pass the reliability
    // test, yet cut nothing.
    if (source.pixels.isNull() || !source.pixels.hasAlphaChannel()) {
        return std::nullopt;
    }
    const auto analysis = alphaMaskAnalysis(source.pixels, source.pixels.width(), source.pixels.height());
    if (!analysis || !isReliableWindowAlphaMask(*analysis)) {
        return std::nullopt;
    }
    if (target.pixels.isNull()) {
        return std::nullopt;
    }
    if (target.pixels.width() < 1 || target.pixels.height() < 1) {
        return target;
    }
    QImage out = target.pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return std::nullopt;
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // DestinationIn reads only the source's alpha, so none of its colours reach the target. The
    // source is stretched to the target's pixel size.
    painter.drawImage(out.rect(), source.pixels);
    painter.end();
    return PointImage(out, target.pointSize);
}

bool WindowEffects::clip(QPainter& painter, const PointImage& image, const QRectF& rect)
{
    if (image.pixels.isNull()) {
        return false;
    }
    const auto analysis = alphaMaskAnalysis(image.pixels, image.pixels.width(), image.pixels.height());
    if (!analysis) {
        return false;
    }
    // The grey mask's bytes read as coverage.
    const QImage& grey = analysis->mask;
    // Grayscale8 rows are padded to 4 bytes, so the stride is passed along. This constructor only
    // borrows the bytes; the copy below gives coverage its own.
    QImage coverage(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine(), QImage::Format_Alpha8);
    coverage = coverage.copy();

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(rect, coverage);
    // Drawing the mask affects only rect, so the rest of the device is cleared separately. The
    // device's bounds go through the inverse transform because the path is filled in the painter's
    // current coordinates.
    if (QPaintDevice* device = painter.device()) {
        QPainterPath outside;
        const QRectF deviceRect(0, 0, device->width(), device->height());
        outside.addRect(painter.worldTransform().inverted().mapRect(deviceRect));
        QPainterPath inside;
        inside.addRect(rect);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(outside.subtracted(inside), Qt::black);
    }
    // Gives the caller back its composition mode and render hints.
    painter.restore();
    return true;
}
