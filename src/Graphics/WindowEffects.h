#pragma once

#include "Utilities/PointImage.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

// Turns a rectangular window capture back into a window-shaped image (rounded
// corners or the live capture's own outline) and casts the soft three-layer
// drop shadow of window captures. No state; callable from any thread.
// Geometry in points with y growing upward, as the callers hold it.
class WindowEffects {
public:
    struct ShadowLayer {
        double blur = 0; // points
        double opacity = 0; // alpha of the black shadow colour
        QSizeF offset; // points, y upward (negative height: below the window)
        bool operator==(const ShadowLayer&) const = default;
    };

    struct Outsets {
        double left = 0;
        double right = 0;
        double top = 0;
        double bottom = 0;
        bool operator==(const Outsets&) const = default;
    };

    struct EdgeInsets {
        double top = 0;
        double left = 0;
        double bottom = 0;
        double right = 0;
        bool operator==(const EdgeInsets&) const = default;
    };

    struct AlphaMaskAnalysis {
        QImage mask; // Format_Grayscale8, grey value = source alpha
        std::optional<QRect> visibleBounds; // pixels from the top-left, alpha >= 4
    };

    static std::vector<ShadowLayer> layers(double shadowSize);
    static Outsets shadowOutsets(const std::vector<ShadowLayer>& layers);
    static EdgeInsets shadowPadding(double size);

    // The image enlarged by shadowPadding(size) with the shadow drawn around it.
    static PointImage withShadow(const PointImage& image, double size);
    // Continuous rounded corners; the input itself on any failure.
    static PointImage roundedCorners(const PointImage& image, double radiusPoints);
    static bool shouldBorrowDirectWindowAlpha(const QRectF& captureRect, const QRectF& displayBounds);
    // The target's pixels with the source's alpha, or nothing when the source
    // has no alpha channel or its outline is not trustworthy.
    static std::optional<PointImage> applyingAlphaMask(const PointImage& source, const PointImage& target);
    // Cuts what is already on the painter's device (a layer holding what
    // should be clipped) to the alpha of the image drawn over rect; everything
    // outside rect is cleared. False, and nothing changed, without a usable mask.
    static bool clip(QPainter& painter, const PointImage& image, const QRectF& rect);

    // Casts the layers' shadow of `window`, which sits at imageRectPx on the
    // canvas, onto the canvas (pixels, y down). Scales are pixels per point.
    // The shadow is erased where the window itself is opaque.
    static void castShadow(QImage& canvas, const QImage& window, const QRect& imageRectPx,
        const std::vector<ShadowLayer>& layers, double scaleX, double scaleY);

    // Internal steps, public for tests.
    static std::optional<QImage> continuousCornerMask(
        int pixelWidth, int pixelHeight, const QSizeF& pointSize, double radiusPoints);
    static PointImage applyMask(const QImage& mask, const PointImage& image);
    static std::optional<AlphaMaskAnalysis> alphaMaskAnalysis(const QImage& image, int width, int height);
    static bool isReliableWindowAlphaMask(const AlphaMaskAnalysis& analysis);
};
