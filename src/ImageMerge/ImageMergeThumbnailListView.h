#pragma once

#include <QHash>
#include <QPoint>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ImageMergeDocument;
class QScrollArea;
class QTimer;
struct ImageMergeItem;

// The sidebar's list of the merge's images, one drawn row per image: select
// by click, reorder by dragging (scrolling by itself near the visible edges),
// remove with the close button or Delete. Changes go straight into the
// document; the owner hears of them through the callbacks.
//
// Row geometry is kept in y-up view points (the first row at the top), so the
// drop-slot and auto-scroll arithmetic works on the same numbers as the
// drawing; events and painting convert at the edge.
class ImageMergeThumbnailListView : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowHeight = 58;
    static constexpr double rowCardHeight = 52;
    static constexpr double dragActivationDistance = 3;
    static constexpr double draggedRowScale = 0.965;
    static constexpr double autoScrollEdgeInset = 28;
    static constexpr double maxAutoScrollStep = 12;

    explicit ImageMergeThumbnailListView(QWidget* parent = nullptr);
    ~ImageMergeThumbnailListView() override;

    void setDocument(std::shared_ptr<ImageMergeDocument> document);
    const std::shared_ptr<ImageMergeDocument>& document() const { return document_; }

    std::function<void()> onReorder;
    std::function<void()> onSelect;
    std::function<void()> onDelete;

    // The height the list takes for the document's item count.
    static double heightFor(int itemCount);
    // The slot a drop at the dragged row's place would take (y-up pointer).
    int dropIndex(double currentY, double grabOffsetY, int itemCount) const;
    // Points per tick, positive towards the top; 0 outside the edge zones.
    double autoScrollDelta() const;
    bool isDragging() const { return dragState_ && dragState_->isActive; }
    bool isAutoScrolling() const { return autoScrollTimer_ != nullptr; }
    // "1920 x 1080" for the item's original size.
    static QString itemSizeText(const ImageMergeItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct RowDragState {
        QUuid id;
        int sourceIndex = 0;
        double startY = 0;
        double grabOffsetY = 0;
        double currentY = 0;
        int dropIndex = 0;
        bool isActive = false;
    };
    struct RowStyle {
        bool selected = false;
        double alpha = 1;
        bool showsCloseButton = true;
    };

    QRectF slotRect(int slot) const;
    QRectF toWidget(const QRectF& viewRect) const;
    double viewY(double widgetY) const;
    void drawRow(QPainter& painter, const ImageMergeItem& item, int index, const QRectF& rect, RowStyle style);
    void drawDraggingRows(QPainter& painter);
    void drawDraggedRow(QPainter& painter, const ImageMergeItem& item, int index, const QRectF& rect);
    void updateHeight();
    void dropDragState();
    void updateAutoScrollState();
    void performAutoScrollTick();
    void stopAutoScroll();
    QScrollArea* enclosingScrollArea() const;
    QRectF visibleViewRect() const;
    double pointerViewY() const;

    std::shared_ptr<ImageMergeDocument> document_;
    QHash<QUuid, QRectF> rowRects_;
    QHash<QUuid, QRectF> closeRects_;
    std::optional<RowDragState> dragState_;
    std::optional<QPointF> pointerGlobal_;
    QTimer* autoScrollTimer_ = nullptr;
};
