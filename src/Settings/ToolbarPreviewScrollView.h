#pragma once

#include <QWidget>

class ToolbarPreviewStripView;

// Shows the part of a preview strip that fits and scrolls the rest into view
// with the wheel, along its own axis only.
class ToolbarPreviewScrollView final : public QWidget {
public:
    explicit ToolbarPreviewScrollView(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }
    ToolbarPreviewStripView* strip() const { return strip_; }
    // How far the strip is scrolled along the axis.
    int scrollOffset() const { return offset_; }
    int maximumOffset() const;
    void scrollTo(int offset);
    // Keeps the offset within the strip after a change of either size.
    void clampScrollOffset();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    Qt::Orientation orientation_;
    ToolbarPreviewStripView* strip_;
    int offset_ = 0;
};
