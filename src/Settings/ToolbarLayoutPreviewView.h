#pragma once

#include "Editor/Toolbar/ToolbarLayout.h"

#include <QRectF>
#include <QWidget>

class ToolbarPreviewScrollView;

// A miniature of the editor: a mock selection with the main items as a strip
// under it and the side items as a strip beside it; a strip longer than the
// room it gets scrolls. It only shows.
class ToolbarLayoutPreviewView final : public QWidget {
public:
    explicit ToolbarLayoutPreviewView(QWidget* parent = nullptr);

    const ToolbarLayout& toolbarLayout() const { return layout_; }
    void setToolbarLayout(const ToolbarLayout& layout);

    // A strip of n mini items: its length along its axis.
    static double stripLength(int count);
    static int preferredHeight(const ToolbarLayout& layout);
    // The mock selection in y-up coordinates of a preview of that size.
    static QRectF selectionRect(QSizeF bounds, const ToolbarLayout& layout);
    QSize sizeHint() const override;

    ToolbarPreviewScrollView* primaryScrollView() const { return primaryScroll_; }
    ToolbarPreviewScrollView* sideScrollView() const { return sideScroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The selection in widget coordinates.
    QRectF selectionInWidget() const;
    void placeStrips();
    void placePrimaryStrip(const QRectF& selection);
    void placeSideStrip(const QRectF& selection);

    ToolbarLayout layout_ = ToolbarLayout::defaultLayout();
    ToolbarPreviewScrollView* primaryScroll_;
    ToolbarPreviewScrollView* sideScroll_;
};
