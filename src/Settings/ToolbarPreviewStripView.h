#pragma once

#include "Editor/Toolbar/ToolbarLayout.h"

#include <QWidget>

// One strip of mini toolbar items in the layout preview, as long as its items
// need; the scroll view around it shows what fits.
class ToolbarPreviewStripView final : public QWidget {
public:
    explicit ToolbarPreviewStripView(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }
    const ToolbarLayout::Items& items() const { return items_; }
    void setItems(const ToolbarLayout::Items& items);
    // Where item i lies in the strip.
    QRectF cell(size_t index) const;

    static constexpr double miniButton = 15;
    static constexpr double miniGap = 3;
    static constexpr double miniPad = 6;
    static constexpr int thickness = int(miniButton + 2 * miniPad);
    // The length along the axis of a strip of n items.
    static double length(int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    ToolbarLayout::Items items_;
};
