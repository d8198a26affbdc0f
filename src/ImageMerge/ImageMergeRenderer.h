#pragma once

#include "ImageMerge/ImageMergeLayout.h"
#include "ImageMerge/ImageMergePreviewGeometry.h"
#include "Utilities/PointImage.h"

#include <QPalette>
#include <QRectF>
#include <QUuid>

#include <optional>

class ImageMergeDocument;
class ImageMergePreviewCache;
class QPainter;

// Lays a merge document out by its template, draws the interactive preview
// and renders the output bitmap. Nothing is cached: every call lays the
// document out afresh.
namespace ImageMergeRenderer {

// Scale 4 and free offsets grow a canvas without bound; past these limits
// nothing is rendered.
inline constexpr qint64 maxCanvasSide = 32767;
inline constexpr qint64 maxCanvasPixels = 16384LL * 16384;

ImageMergeLayout layout(const ImageMergeDocument& document);
// The layout fitted into the view rectangle (enlarged too); nothing for a
// canvas without positive size.
std::optional<ImageMergePreviewGeometry> previewGeometry(const ImageMergeDocument& document, const QRectF& viewRect);
// With a cache, images are drawn from copies scaled to the shown size, on
// whole device pixels.
void drawPreview(QPainter& painter, const ImageMergeDocument& document, const QRectF& viewRect,
    const std::optional<QUuid>& selectedItemID, ImageMergePreviewCache* cache = nullptr);
// Whether a canvas of this size may be rendered.
bool isRenderable(const QSizeF& canvasSize);
// The merged image at one point per pixel; nothing past the size limits or
// when the bitmap cannot be allocated.
std::optional<PointImage> render(const ImageMergeDocument& document);

// The selection colour of the preview and the guides.
QColor selectionBlue();

} // namespace ImageMergeRenderer
