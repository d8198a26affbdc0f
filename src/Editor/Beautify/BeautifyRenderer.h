#pragma once

#include "Editor/Beautify/BeautifyPreset.h"
#include "Utilities/PointImage.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QPainter;

// The beautified image: the capture with optionally rounded corners and a
// soft multi-layer shadow on a gradient, desktop-picture or transparent
// background, with room for the shadow. The draw functions take a painter
// that maps y-up points onto its device (YUpSurface).
namespace BeautifyRenderer {

// A not finite size becomes 24; others are limited to 6...60.
double clampedShadowSize(double shadowSize);

struct Options {
    std::optional<double> padding; // points on every side; negative counts as 0
    std::optional<PointImage> wallpaperImage;
    bool shadowEnabled = true;
    double shadowSize = 24;
    std::optional<double> innerClipRadius; // points
};

// The framed image, or the inner image unchanged when it cannot be framed.
PointImage render(const PointImage& innerImage, const BeautifyPreset& preset, const Options& options);

// Fills rect with a gradient preset; nothing for wallpaper and transparent.
void drawBackground(QPainter& painter, const QRectF& rect, const BeautifyPreset& preset);
// Fills rect with the picture, aspect-filled and centred, drawn upright.
void drawWallpaperBackground(QPainter& painter, const QRectF& rect, const PointImage& wallpaper);
// A grey checkerboard of square-point cells starting at the rect's minimum corner.
void drawCheckerboard(QPainter& painter, const QRectF& rect, double square);
// The bitmap with its corners cut to the radius (the bitmap itself without
// one); nothing when the size is not positive or no bitmap can be made.
std::optional<QImage> shadowSource(const QImage& bitmap, const QSizeF& imageSize, std::optional<double> cornerRadius);

// Decodes the desktop picture at the path (at most 2560 px on its longer
// side) on the decode queue, once per path; requests for a path being decoded
// join that decode. The completion runs on the main thread, unless `context`
// is gone by then. Finding a screen's desktop picture is the platform's job:
// no path delivers nothing.
void loadWallpaperImage(const std::optional<QString>& desktopPicturePath, QObject* context,
    std::function<void(std::optional<PointImage>)> completion);

// Rounded-corner coverage, rebuilt only when size, radius or pixel density change.
class CornerMask {
public:
    // Cuts what is already on the painter's device to the rounded rectangle
    // rect: antialiased coverage inside, cleared outside.
    void clip(QPainter& painter, const QRectF& rect, double radius);
    int rebuildCount() const { return rebuilds_; }

private:
    QSizeF cachedSize_;
    double cachedRadius_ = -1;
    int cachedPixelWidth_ = 0;
    int cachedPixelHeight_ = 0;
    QImage cachedImage_;
    int rebuilds_ = 0;
};

} // namespace BeautifyRenderer
