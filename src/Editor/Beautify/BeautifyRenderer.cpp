/*
 * Composes a capture, its shadow and a background into one image, and supplies the drawing steps
 * so that a live view can use them too. Rendering first cuts the corners, since the cut bitmap
 * both casts the shadow and is drawn on top, then sizes the canvas in whole pixels and paints
 * background, shadow and image in that order. Desktop pictures come from a process-wide cache
 * filled by a decode queue, with one lock guarding the finished images and the waiting requests.
 */
#include "Editor/Beautify/BeautifyRenderer.h"

#include "Editor/Annotations/YUpSurface.h"
#include "Graphics/LargeImage.h"
#include "Graphics/WindowEffects.h"
#include "ImageOutput/ScaledImageReader.h"
#include "Platform/FileNameBytes.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

#include <QFile>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <vector>

namespace BeautifyRenderer {
namespace {

constexpr int wallpaperMaxPixels = 2560;
// Decoding a huge file is refused rather than risked.
constexpr int wallpaperAllocationLimitMb = 512;

// Halves round away from zero, so 2.5 becomes 3.
int roundPixels(double v)
{
    return static_cast<int>(std::lround(v));
}

// Draws an image upright into a rect of a y-up painter.
void drawUpright(QPainter& painter, const QRectF& rect, const QImage& image)
{
    painter.save();
    // In y-up space the visual top edge is top() + height(), so the anchor is the upper left
    // corner and the image then runs downward from it.
    YUpSurface::flipLocally(painter, QPointF(rect.left(), rect.top() + rect.height()));
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    painter.restore();
}

// The lock guards both maps. A path has an entry in `waiting` only while its decode is queued or
// running, and an entry in `images` once a decode has succeeded. Entries in `images` are not
// evicted, so a picture that changes under the same path keeps its first decoded form.
struct WallpaperCache {
    QMutex lock;
    std::map<QString, PointImage> images;
    std::map<QString, std::vector<std::pair<MainThread::Delivery, std::function<void(std::optional<PointImage>)>>>>
        waiting;
    SerialQueue decodeQueue { QStringLiteral("vistel.beautify.wallpaper.decode") };
};

// Lives for the process and is never destroyed: a queue torn down after
// the application object could no longer stop its thread.
WallpaperCache& wallpaperCache()
{
    static WallpaperCache* cache = new WallpaperCache;
    return *cache;
}

// Called on the decode queue without the cache lock, so a slow file does not hold up callers that
// ask for a cached picture.
std::optional<PointImage> downscaledWallpaper(const QString& path)
{
    QFile file;
    if (!FileNameBytes::openForReading(file, path)) {
        return std::nullopt;
    }
    QImage image
        = ScaledImageReader::read(file, QSize(wallpaperMaxPixels, wallpaperMaxPixels), wallpaperAllocationLimitMb)
              .image;
    if (image.isNull()) {
        return std::nullopt;
    }
    return PointImage::fromPixels(std::move(image));
}

// Completion and image move into the posted closure, which therefore owns all it needs when it
// runs later.
void deliver(const MainThread::Delivery& delivery, std::function<void(std::optional<PointImage>)> completion,
    std::optional<PointImage> image)
{
    delivery.post([completion = std::move(completion), image = std::move(image)] { completion(image); });
}

} // namespace

double clampedShadowSize(double shadowSize)
{
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // not bring it into the range.
    if (!std::isfinite(shadowSize)) {
        return 24;
    }
    return std::clamp(shadowSize, 6.0, 60.0);
}

void drawBackground(QPainter& painter, const QRectF& rect, const BeautifyPreset& preset)
{
    if (preset.isWallpaper || preset.isTransparent || rect.isEmpty()) {
        return;
    }
    // The axis runs through the centre at the angle, long enough that the end
    // colours sit at the corners; counter-clockwise in the painter's y-up space.
    const double radians = preset.angleDegrees * M_PI / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    // Half the rect's extent projected on the axis. For 200 x 100 at 135 degrees it is (141.4 +
    // 70.7) / 2 = 106.1, so the axis runs from (175, -25) to (25, 125). The start colour thus
    // meets the lower right corner and the end colour the upper left.
    const double half = (std::abs(rect.width() * direction.x()) + std::abs(rect.height() * direction.y())) / 2.0;
    QLinearGradient gradient(rect.center() - direction * half, rect.center() + direction * half);
    gradient.setColorAt(0, preset.startColor);
    gradient.setColorAt(1, preset.endColor);
    painter.fillRect(rect, gradient);
}

void drawWallpaperBackground(QPainter& painter, const QRectF& rect, const PointImage& wallpaper)
{
    const QSizeF size = wallpaper.pointSize;
    // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes, before
    // the divisions below.
    if (!(size.width() > 0) || !(size.height() > 0) || wallpaper.pixels.isNull()) {
        return;
    }
    // The larger ratio fills both sides. A 1600 x 1000 picture in a 400 x 400 rect takes 0.4, not
    // 0.25, and is drawn 640 x 400 with 120 hanging over left and right. Nothing here clips that
    // overhang; the device edge or the painter's clip has to.
    const double scale = std::max(rect.width() / size.width(), rect.height() / size.height());
    const QSizeF drawn(size.width() * scale, size.height() * scale);
    const QRectF target(
        rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawUpright(painter, target, wallpaper.pixels);
    painter.restore();
}

void drawCheckerboard(QPainter& painter, const QRectF& rect, double square)
{
    if (!(square > 0) || !(rect.width() > 0) || !(rect.height() > 0)) {
        return;
    }
    const QColor light = QColor::fromRgbF(0.88f, 0.88f, 0.88f);
    const QColor dark = QColor::fromRgbF(0.72f, 0.72f, 0.72f);
    // A tile needs whole-pixel cells, so fractional sizes go to the loop below. The upper bound
    // keeps the tile at 512 x 512 pixels or less.
    if (square == std::floor(square) && square <= 256) {
        // One tile of four cells repeated: a full screen has some 100 000 cells.
        const int side = static_cast<int>(square);
        QImage tile(2 * side, 2 * side, QImage::Format_RGB32);
        tile.fill(light);
        QPainter tilePainter(&tile);
        tilePainter.fillRect(side, 0, side, side, dark);
        tilePainter.fillRect(0, side, side, side, dark);
        tilePainter.end();
        QBrush brush(tile);
        // A texture brush repeats from the painter's origin, so it is shifted to make the first
        // light cell start at the rect's corner, as in the loop.
        brush.setTransform(QTransform::fromTranslate(rect.left(), rect.top()));
        painter.fillRect(rect, brush);
        return;
    }
    int row = 0;
    for (double y = rect.top(); y < rect.top() + rect.height(); y += square, ++row) {
        int column = 0;
        for (double x = rect.left(); x < rect.left() + rect.width(); x += square, ++column) {
            // Cells in the last row and column can reach past the rect, so they are cut back to
            // it.
            const QRectF cell = QRectF(x, y, square, square).intersected(rect);
            painter.fillRect(cell, (row + column) % 2 == 0 ? light : dark);
        }
    }
}

std::optional<QImage> shadowSource(const QImage& bitmap, const QSizeF& imageSize, std::optional<double> cornerRadius)
{
    // Without a radius the result shares the caller's pixels. A radius of 0 is different: it goes
    // on and yields a premultiplied image with square corners.
    if (!cornerRadius) {
        return bitmap;
    }
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0) || bitmap.isNull()) {
        return std::nullopt;
    }
    // Cutting corners needs an alpha channel to hold the coverage, so other formats are converted
    // first.
    QImage out = bitmap.format() == QImage::Format_ARGB32_Premultiplied
        ? largeCopy(bitmap)
        : bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return std::nullopt;
    }
    const double sx = out.width() / imageSize.width();
    const double sy = out.height() / imageSize.height();
    // A radius above half the shorter side has no meaning: 100 x 40 points with radius 30 uses 20.
    const double radius = std::max(0.0, std::min(*cornerRadius, std::min(imageSize.width(), imageSize.height()) / 2.0));
    // Only the corners of the mask are below full coverage: cut the four
    // corner squares instead of masking the whole image. When they would
    // meet, or the mask would not map 1:1 onto the pixels, mask it all.
    const int tileW = static_cast<int>(std::ceil(radius * sx)) + 1;
    const int tileH = static_cast<int>(std::ceil(radius * sy)) + 1;
    // CornerMask sizes its mask by the same rounded-up product. When floating-point error lifts
    // that above the real pixel count, the mask is stretched onto the image, and corner tiles
    // drawn 1:1 would not match it.
    const bool exact
        = std::ceil(sx * imageSize.width()) == out.width() && std::ceil(sy * imageSize.height()) == out.height();
    if (!exact || 2 * tileW > out.width() || 2 * tileH > out.height()) {
        QPainter painter(&out);
        // The flip is done in points and the scale to pixels follows, so sx and sy may differ.
        painter.setTransform(YUpSurface::transform(imageSize.height(), 1.0) * QTransform::fromScale(sx, sy));
        CornerMask mask;
        mask.clip(painter, QRectF(QPointF(0, 0), imageSize), radius);
        return out;
    }
    if (!(radius > 0)) {
        return out;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), imageSize), radius, radius);
    QPainter painter(&out);
    // DestinationIn multiplies what is already there by the tile's alpha. Only the pixels under
    // the four tiles are touched; the rest keep full coverage.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    for (const QPoint corner : { QPoint(0, 0), QPoint(out.width() - tileW, 0), QPoint(0, out.height() - tileH),
             QPoint(out.width() - tileW, out.height() - tileH) }) {
        // Drawn as the whole mask is: rows counted from the bottom, then flipped.
        QImage tile(tileW, tileH, QImage::Format_Alpha8);
        tile.fill(0);
        QPainter tilePainter(&tile);
        tilePainter.setRenderHint(QPainter::Antialiasing);
        // Shifts the path so that this corner falls into the tile. In an image 100 pixels high, a
        // 21 pixel tile at the top moves up by 79, taking rows 79 to 99 of the bottom-up mask;
        // mirroring then puts row 99 on top.
        tilePainter.translate(-corner.x(), -(out.height() - corner.y() - tileH));
        tilePainter.scale(sx, sy);
        tilePainter.fillPath(path, Qt::black);
        tilePainter.end();
        painter.drawImage(corner, tile.mirrored(false, true));
    }
    return out;
}

// Works in two steps: the mask thins the content inside rect, then everything outside is erased.
// It acts on all the device holds, so the content must be painted before the call and anything
// that should survive outside rect after it.
void CornerMask::clip(QPainter& painter, const QRectF& rect, double radius)
{
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        return;
    }
    const QTransform t = painter.worldTransform();
    // The length of the transformed unit vector is the pixel density along that axis, whatever the
    // flip or rotation: 100 points at scale 2 need 200 mask pixels.
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(std::hypot(t.m11(), t.m12()) * rect.width())));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(std::hypot(t.m21(), t.m22()) * rect.height())));
    const double effective = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2.0));
    // The position of rect is not part of the key: the mask is drawn from (0, 0) and placed later,
    // so moving the rectangle reuses it.
    if (cachedImage_.isNull() || cachedSize_ != rect.size() || cachedRadius_ != effective
        || cachedPixelWidth_ != pixelWidth || cachedPixelHeight_ != pixelHeight) {
        QImage mask(pixelWidth, pixelHeight, QImage::Format_Alpha8);
        // Without memory for a mask nothing is cut, and the cache keeps its former mask and key
        // together.
        if (mask.isNull()) {
            return;
        }
        mask.fill(0);
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(pixelWidth / rect.width(), pixelHeight / rect.height());
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), effective, effective);
        maskPainter.fillPath(path, Qt::black);
        maskPainter.end();
        cachedImage_ = mask;
        cachedSize_ = rect.size();
        cachedRadius_ = effective;
        cachedPixelWidth_ = pixelWidth;
        cachedPixelHeight_ = pixelHeight;
        ++rebuilds_;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The mask is symmetric top to bottom, so its orientation does not matter.
    painter.drawImage(rect, cachedImage_);
    if (QPaintDevice* device = painter.device()) {
        QPainterPath outside;
        // The path is filled through the painter's transform, so the device bounds are mapped back
        // into its coordinates first.
        outside.addRect(t.inverted().mapRect(QRectF(0, 0, device->width(), device->height())));
        QPainterPath inside;
        inside.addRect(rect);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(outside.subtracted(inside), Qt::black);
    }
    painter.restore();
}

// Each failure on the way returns the inner image as it came, so the caller gets a usable picture
// whenever it passed one in.
PointImage render(const PointImage& innerImage, const BeautifyPreset& preset, const Options& options)
{
    const QSizeF size = innerImage.pointSize;
    if (!(size.width() > 0) || !(size.height() > 0) || innerImage.pixels.isNull()) {
        return innerImage;
    }
    const auto source = shadowSource(innerImage.pixels, size, options.innerClipRadius);
    if (!source) {
        return innerImage;
    }
    const double shadowSize = clampedShadowSize(options.shadowSize);
    WindowEffects::EdgeInsets insets;
    // Explicit padding replaces the room for the shadow, even where it is too small and the shadow
    // runs off the canvas. With neither padding nor shadow the insets stay 0.
    if (options.padding) {
        const double p = std::max(*options.padding, 0.0);
        insets = { p, p, p, p };
    } else if (options.shadowEnabled) {
        insets = WindowEffects::shadowPadding(shadowSize);
    }
    const double sx = source->width() / size.width();
    const double sy = source->height() / size.height();
    const int leftPx = roundPixels(insets.left * sx);
    const int bottomPx = roundPixels(insets.bottom * sy);
    // With padding the rounded margin is doubled, so both sides match: 10.3 points at 1.5 pixels
    // each are 15, and the canvas grows by 30. Rounding the sum, 30.9, would add 31 and leave one
    // side a pixel wider.
    const QSize canvasPx = options.padding ? QSize(source->width() + 2 * leftPx, source->height() + 2 * bottomPx)
                                           : QSize(source->width() + roundPixels((insets.left + insets.right) * sx),
                                               source->height() + roundPixels((insets.top + insets.bottom) * sy));
    QImage canvas = allocateLargeImage(canvasPx, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return innerImage;
    }
    canvas.fill(Qt::transparent);
    const QSizeF canvasPt(canvasPx.width() / sx, canvasPx.height() / sy);
    // In pixels, y down: the image sits bottomPx above the canvas's bottom edge.
    const QRect imageRectPx(leftPx, canvasPx.height() - bottomPx - source->height(), source->width(), source->height());

    {
        // The block ends this painter before castShadow works on the same canvas.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(QTransform(sx, 0, 0, -sy, 0, canvasPx.height()));
        const QRectF all(QPointF(0, 0), canvasPt);
        if (preset.isWallpaper && options.wallpaperImage) {
            drawWallpaperBackground(painter, all, *options.wallpaperImage);
        } else if (!preset.isTransparent) {
            // A wallpaper preset without a picture also lands here, where drawBackground does
            // nothing, so the canvas stays transparent.
            drawBackground(painter, all, preset);
        }
    }
    if (options.shadowEnabled) {
        WindowEffects::castShadow(canvas, *source, imageRectPx, WindowEffects::layers(shadowSize), sx, sy);
    }
    QPainter painter(&canvas);
    // This painter has no transform, so the bitmap is copied pixel for pixel and the capture is
    // not resampled.
    painter.drawImage(imageRectPx.topLeft(), *source);
    painter.end();
    // The point size comes from the rounded pixel size, so the result keeps the density of the
    // capture.
    return PointImage(canvas, canvasPt);
}

void loadWallpaperImage(const std::optional<QString>& desktopPicturePath, QObject* context,
    std::function<void(std::optional<PointImage>)> completion)
{
    const MainThread::Delivery receiver(context);
    if (!desktopPicturePath || desktopPicturePath->isEmpty()) {
        deliver(receiver, std::move(completion), std::nullopt);
        return;
    }
    const QString key = *desktopPicturePath;
    WallpaperCache& cache = wallpaperCache();
    {
        QMutexLocker locker(&cache.lock);
        if (auto hit = cache.images.find(key); hit != cache.images.end()) {
            // Copied while the lock is held, since the map may change after it is released; the
            // delivery then runs without the lock.
            const PointImage image = hit->second;
            locker.unlock();
            deliver(receiver, std::move(completion), image);
            return;
        }
        auto& list = cache.waiting[key];
        // The first request for a path makes the list and starts the decode; later ones only join.
        // Look-up and joining share one lock section, so two callers cannot both be first.
        list.emplace_back(receiver, std::move(completion));
        if (list.size() > 1) {
            return; // the decode in flight answers it
        }
    }
    // The reference to the cache stays valid however late the job runs, as the cache is never
    // destroyed.
    cache.decodeQueue.async([key, &cache] {
        const auto image = downscaledWallpaper(key);
        decltype(cache.waiting)::mapped_type waiting;
        {
            // Storing the picture and taking the waiting list happen under one lock, so a new
            // request finds either the list or the picture. A failed decode stores nothing, and
            // the next request for that path tries again.
            QMutexLocker locker(&cache.lock);
            if (image) {
                cache.images[key] = *image;
            }
            if (auto it = cache.waiting.find(key); it != cache.waiting.end()) {
                waiting = std::move(it->second);
                cache.waiting.erase(it);
            }
        }
        for (auto& [waitingReceiver, waitingCompletion] : waiting) {
            deliver(waitingReceiver, std::move(waitingCompletion), image);
        }
    });
}

} // namespace BeautifyRenderer
