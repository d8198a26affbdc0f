#pragma once

#include "Utilities/PointImage.h"

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

// The live preview of the long image beside the selection while a scrolling
// capture runs: always 128 × 408 points, hidden until the first preview, and
// transparent for the mouse.
class ScrollPreviewWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxPreviewWidth = 120;
    static constexpr double maxPreviewHeight = 400;
    static constexpr double contentInset = 4;
    static constexpr double panelWidth = maxPreviewWidth + 2 * contentInset;
    static constexpr double panelHeight = maxPreviewHeight + 2 * contentInset;
    static constexpr double gap = 12;

    ScrollPreviewWindow();

    // Rectangles in global screen coordinates (y-up); displays are visible
    // frames, the anchor's own first. Shows the image and places the panel
    // beside the anchor, never over it (every grab reads the anchor): where
    // it has no room on any display it stays hidden.
    void updatePreview(const PointImage& image, const QRectF& anchorRect, const std::vector<QRectF>& displays,
        const std::optional<QRectF>& stopButton = std::nullopt);
    // 12 pt right of the anchor, or left of it when the right side would
    // leave the visible frame or cover the stop button; its top level with
    // the anchor's top.
    static QRectF frameFor(
        const QRectF& anchorRect, const QRectF& visibleFrame, const std::optional<QRectF>& stopButton = std::nullopt);

    const QImage& image() const { return image_; }
    void clearImage();

private:
    class ImageView;

    ImageView* imageView_;
    QImage image_;
};
