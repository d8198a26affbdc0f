#pragma once

#include "Capture/Overlay/SelectionView.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class SelectionChromeHandle;

// The selection's dashed border, eight handles and size chip, drawn over the
// editor's canvas. The drawing takes no mouse input; only the 12-point squares
// around the handles do, each a small widget of its own, so the canvas keeps
// every other click. A handle drag resizes the host's selection, and its end
// hands the new selection to the capture session.
class SelectionChromeOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double handleSize = 8;
    static constexpr double handleHitSize = 12;
    static constexpr double borderWidth = 2;

    explicit SelectionChromeOverlay(SelectionView* selectionView);
    ~SelectionChromeOverlay() override;

    static const QColor& accentColor();

    const QRectF& selectionRectInView() const { return selectionRectInView_; }
    bool isActiveAndVisible() const { return activeAndVisible_; }
    // Places the handles; redraws only when something changed.
    void present(const QRectF& selectionRectInView, bool activeAndVisible);
    SelectionChromeHandle* handle(SelectionView::HandlePosition position) const;
    std::optional<SelectionView::HandlePosition> dragHandle() const { return dragHandle_; }

    // The handle drag, in the host's y-up points.
    void beginDrag(SelectionView::HandlePosition handle);
    void dragTo(QPointF viewPoint);
    void endDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeHandles();

    QPointer<SelectionView> selectionView_;
    QRectF selectionRectInView_;
    bool activeAndVisible_ = false;
    std::array<SelectionChromeHandle*, 8> handles_ {};
    std::optional<SelectionView::HandlePosition> dragHandle_;
    QRectF dragOriginalRect_;
};

// The invisible press target of one handle.
class SelectionChromeHandle : public QWidget {
    Q_OBJECT
public:
    SelectionChromeHandle(SelectionChromeOverlay* overlay, SelectionView::HandlePosition position, QWidget* parent);

    SelectionView::HandlePosition position() const { return position_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF hostPoint(QMouseEvent* event) const;

    QPointer<SelectionChromeOverlay> overlay_;
    SelectionView::HandlePosition position_;
};
