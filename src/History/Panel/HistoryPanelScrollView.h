#pragma once

#include <QWidget>

#include <functional>

class HistoryPanelCollectionView;

// The clip around the tile strip: scrolls its document sideways (wheel and
// trackpad in either direction), shows no scroll bars, and reports every
// change of its visible rectangle.
class HistoryPanelScrollView final : public QWidget {
public:
    explicit HistoryPanelScrollView(QWidget* parent = nullptr);

    void setDocumentView(HistoryPanelCollectionView* document);
    HistoryPanelCollectionView* documentView() const { return document_; }

    double originX() const { return originX_; }
    // Clamped to the document; reports a change of bounds.
    void scrollToX(double x);
    QRectF documentVisibleRect() const;

    std::function<void()> onBoundsChanged;

    // Always false: the strip never shows a horizontal scroll bar.
    bool hasHorizontalScroller() const { return false; }
    void setHasHorizontalScroller(bool) { }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void syncDocument();

    HistoryPanelCollectionView* document_ = nullptr;
    double originX_ = 0;
};
