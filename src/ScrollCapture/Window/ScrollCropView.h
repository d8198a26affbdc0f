#pragma once

#include "Utilities/PointImage.h"

#include <QImage>
#include <QWidget>

#include <optional>

// Trims a stitched long screenshot: the whole image scaled down to fit on a
// dark backdrop, two crop lines with grips, what lies outside them dimmed,
// and while a line is dragged a magnified strip of the full-resolution image
// around it. Widget coordinates (y grows downwards), in points.
class ScrollCropView final : public QWidget {
    Q_OBJECT
public:
    enum class Edge { top, bottom };

    static constexpr double outerMargin = 80;
    static constexpr double minimumImageInset = 24;
    static constexpr double minimumCropHeight = 12;
    static constexpr double edgeHitInset = 16;
    static constexpr double edgeHitSideSlack = 36;
    static constexpr double edgePreviewGap = 44;
    static constexpr double edgePreviewInset = 16;
    static constexpr double edgePreviewHeight = 190;
    static constexpr double edgePreviewMaxWidth = 720;
    static constexpr double edgePreviewMaxWidthFraction = 0.54;

    ScrollCropView(const QRectF& frame, PointImage image, QWidget* parent = nullptr);

    // The band between the crop lines, cut from the full-resolution pixels,
    // at the image's pixel density.
    PointImage croppedImage() const;

    const QRectF& imageFrame() const { return imageFrame_; }
    double cropTop() const { return cropTop_; }
    double cropBottom() const { return cropBottom_; }
    std::optional<Edge> activeEdge() const { return activeEdge_; }
    // The crop line a press at the point would drag.
    std::optional<Edge> edgeAt(QPointF point) const;
    // Where the magnified strip goes for a line at y.
    QRectF edgePreviewFrame(double lineY) const;
    QSizeF edgePreviewSize(std::optional<double> widthLimit) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void recomputeLayout(bool resetCrop);
    std::optional<std::pair<double, double>> currentCropFractions() const;
    void dragActiveEdge(double y);
    void drawHandle(QPainter& painter, double y) const;
    void drawEdgePreview(QPainter& painter, Edge edge) const;

    PointImage image_;
    QRectF imageFrame_;
    double cropTop_ = 0;
    double cropBottom_ = 0;
    QImage scaledImage_;
    QSizeF lastLaidOutSize_;
    std::optional<Edge> activeEdge_;
};
