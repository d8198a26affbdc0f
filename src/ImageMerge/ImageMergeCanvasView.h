#pragma once

#include "ImageMerge/ImageMergePreviewCache.h"
#include "ImageMerge/ImageMergeSnapping.h"

#include <QList>
#include <QPointF>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ImageMergeDocument;
struct ImageMergePreviewGeometry;

// The merge window's large preview: draws the document, selects, moves (with
// snapping) and scales single images, deletes the selected one from the
// keyboard and takes dropped files. Geometry is recomputed at every event.
class ImageMergeCanvasView : public QWidget {
    Q_OBJECT
public:
    // Inset of the preview inside the view, in points.
    static constexpr double previewInset = 28;
    // Side of the square on an image's bottom-right corner that scales it.
    static constexpr double resizeZone = 20;

    explicit ImageMergeCanvasView(QWidget* parent = nullptr);

    void setDocument(std::shared_ptr<ImageMergeDocument> document);
    const std::shared_ptr<ImageMergeDocument>& document() const { return document_; }

    std::function<void(const QList<QUrl>&)> onImportURLs;
    std::function<void()> onDocumentChanged;

    const std::vector<ImageMergeSnapping::SnapGuide>& activeGuides() const { return activeGuides_; }
    QRectF previewRect() const;
    std::optional<ImageMergePreviewGeometry> previewGeometry() const;
    // Whether a large image is still being scaled for the preview.
    bool isScalingPreviews() const { return previewCache_.isScaling(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct DragMode {
        enum class Kind { move, resize } kind;
        QUuid id;
        QPointF startPoint; // canvas units
        QPointF startOffset; // move
        double startScale = 1; // resize
        QPointF center; // resize: the image's centre at the press, canvas units
    };

    void updateSnappedMove(const QUuid& id, QPointF proposedOffset);
    void drawEmptyState(QPainter& painter);
    void drawCanvasSizeLabel(QPainter& painter, const QSizeF& canvasSize, const QRectF& outputRect);
    void notifyChanged();

    std::shared_ptr<ImageMergeDocument> document_;
    std::optional<DragMode> dragMode_;
    std::vector<ImageMergeSnapping::SnapGuide> activeGuides_;
    ImageMergePreviewCache previewCache_;
};
