#pragma once

#include "Editor/Beautify/BeautifyPreset.h"
#include "Editor/Window/ImageRotation.h"
#include "Utilities/PointImage.h"

#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

// The one flatten behind every final action of the editor: the base image,
// the committed annotations drawn at the base's pixel size, the rotation,
// then either the beautify frame or a window capture's shape and shadow.
namespace EditorComposite {

// Draws the canvas's committed annotations (spotlight dimming included) on a
// painter that maps the canvas's y-up points onto the image.
using AnnotationPainter = std::function<void(QPainter& painter, const QRectF& canvasBounds)>;

struct Input {
    // The resolved base; ignored while a preview image is shown.
    std::optional<PointImage> base;
    // The scrolling capture's growing image, drawn on instead of the base.
    std::optional<PointImage> previewImage;
    bool isWindowCapture = false;
    std::optional<PointImage> windowBaseImage;

    bool hasAnnotations = false;
    QRectF canvasBounds;
    AnnotationPainter drawAnnotations;

    ImageRotation rotation = ImageRotation::none;

    // Beautify is on exactly when a preset is given.
    std::optional<BeautifyPreset> beautifyPreset;
    double beautifyShadowSize = 24;
    std::optional<PointImage> wallpaperImage;

    bool windowShadowEnabled = false;
    double windowShadowSize = 0;
};

inline constexpr double windowCornerRadius = 16;
inline constexpr double beautifyInnerClipRadius = 12;

// The first base that exists: the cropped override image, the override image,
// the window image of a window capture, the crop of the frozen snapshot.
// There is no live grab: without any of them there is no base.
std::optional<PointImage> resolveBase(const std::optional<PointImage>& croppedOverrideBaseImage,
    const std::optional<PointImage>& overrideBaseImage, const std::optional<PointImage>& windowBaseImage,
    bool isWindowCapture, const std::optional<PointImage>& snapshotCrop);

// A window capture without preview keeps its own outline: the direct window
// image when there is one, else the image with rounded corners.
std::optional<PointImage> windowShapedBaseImage(const std::optional<PointImage>& image, bool isWindowCapture,
    bool previewShown, const std::optional<PointImage>& windowBaseImage);

// Nothing without a base or preview, or when the rotation cannot be rendered.
// A base without annotations, rotation or frame comes back as it is.
std::optional<PointImage> flatten(const Input& input);

} // namespace EditorComposite
