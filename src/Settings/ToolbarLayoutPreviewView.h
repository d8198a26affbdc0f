#pragma once

#include "Editor/Toolbar/ToolbarLayout.h"

#include <QRectF>
#include <QWidget>

// A miniature of the editor: a mock selection with the main items as a strip
// under it and the side items as a strip beside it. It only shows.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawStrip(QPainter& painter, const QRectF& frame, const ToolbarLayout::Items& items, Qt::Orientation axis);

    ToolbarLayout layout_ = ToolbarLayout::defaultLayout();
};
