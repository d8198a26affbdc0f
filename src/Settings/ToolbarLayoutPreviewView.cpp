/*
 * Lays out and paints a small picture of the editor for a given toolbar layout. setToolbarLayout
 * stores the layout, derives the widget's height from it and places the two scrolling strips
 * around the mock selection; a resize places them again. The selection is computed in y-up
 * coordinates and flipped once in selectionInWidget, and both the strips and paintEvent use that
 * result, so they stay aligned.
 */
#include "Settings/ToolbarLayoutPreviewView.h"

#include "Settings/ToolbarPreviewScrollView.h"
#include "Settings/ToolbarPreviewStripView.h"
#include "UI/AccentGreen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinimumHeight = 188;
constexpr double kMinimumSelectionHeight = 116;
constexpr int kMaximumSidePreviewItems = 7;
constexpr double kPreviewMargin = 14;

QRect pixelRect(double x, double y, double width, double height)
{
    return QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(width)), int(std::lround(height)));
}

} // namespace

ToolbarLayoutPreviewView::ToolbarLayoutPreviewView(QWidget* parent)
    : QWidget(parent)
    , primaryScroll_(new ToolbarPreviewScrollView(Qt::Horizontal, this))
    , sideScroll_(new ToolbarPreviewScrollView(Qt::Vertical, this))
{
    setFixedHeight(preferredHeight(layout_));
    placeStrips();
}

double ToolbarLayoutPreviewView::stripLength(int count)
{
    return ToolbarPreviewStripView::length(count);
}

// The selection grows with the side strip up to seven items; beyond that the strip scrolls. Seven
// items are 135 long, so with main items the height is 135 + 65 = 200, while three items (63) fall
// back to 116 and the minimum of 188. The 42 and 65 are the space selectionRect leaves below plus
// 22 above, so they must change together.
int ToolbarLayoutPreviewView::preferredHeight(const ToolbarLayout& layout)
{
    const double selection = std::max(
        kMinimumSelectionHeight, std::min(stripLength(int(layout.side.size())), stripLength(kMaximumSidePreviewItems)));
    return std::max(kMinimumHeight, int(selection) + (layout.primary.empty() ? 42 : 65));
}

QRectF ToolbarLayoutPreviewView::selectionRect(QSizeF bounds, const ToolbarLayout& layout)
{
    const double below = layout.primary.empty() ? 20 : 43;
    // Leaves 44 on the left, 70 on the right for the side strip, and 22 above. A 400 by 188
    // preview with main items gives x 44, y 43, width 286 and height 123.
    return QRectF(44, below, bounds.width() - 114, bounds.height() - below - 22);
}

QSize ToolbarLayoutPreviewView::sizeHint() const
{
    return { 400, preferredHeight(layout_) };
}

void ToolbarLayoutPreviewView::setToolbarLayout(const ToolbarLayout& layout)
{
    layout_ = layout;
    setFixedHeight(preferredHeight(layout_));
    // Called directly because an unchanged height causes no resize event, and the items may still
    // differ.
    placeStrips();
    update();
}

void ToolbarLayoutPreviewView::resizeEvent(QResizeEvent*)
{
    placeStrips();
}

QRectF ToolbarLayoutPreviewView::selectionInWidget() const
{
    const QRectF up = selectionRect(size(), layout_);
    // With y pointing up, bottom() is the upper edge. At a height of 188 it is 43 + 123 = 166, so
    // the flipped rectangle starts at y = 22.
    return QRectF(up.left(), height() - up.bottom(), up.width(), up.height());
}

void ToolbarLayoutPreviewView::placeStrips()
{
    // The items are handed over before the size check, so the strips hold them even while the
    // preview has no area.
    primaryScroll_->strip()->setItems(layout_.primary);
    sideScroll_->strip()->setItems(layout_.side);
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const QRectF selection = selectionInWidget();
    placePrimaryStrip(selection);
    placeSideStrip(selection);
}

void ToolbarLayoutPreviewView::placePrimaryStrip(const QRectF& selection)
{
    const int count = int(layout_.primary.size());
    primaryScroll_->setVisible(count > 0);
    if (count == 0) {
        return;
    }
    const double thickness = ToolbarPreviewStripView::thickness;
    const double length = stripLength(count);
    const double w = std::min(length, std::max(thickness, width() - 2 * kPreviewMargin));
    // Lines the strip up with the selection's right edge, then keeps it within the margins. At a
    // width of 400, ten items (189) start at 330 - 189 = 141; thirty items (549) are cut to 372
    // and start at 14.
    const double x = std::max(kPreviewMargin, std::min(selection.right() - w, width() - kPreviewMargin - w));
    primaryScroll_->setGeometry(pixelRect(x, selection.bottom() + 10, w, thickness));
    // The strip keeps its full length while the view shows w of it. Both sizes must be set before
    // the offset is clamped, as its limit is their difference.
    primaryScroll_->strip()->resize(pixelRect(0, 0, length, thickness).size());
    primaryScroll_->clampScrollOffset();
}

void ToolbarLayoutPreviewView::placeSideStrip(const QRectF& selection)
{
    const int count = int(layout_.side.size());
    sideScroll_->setVisible(count > 0);
    if (count == 0) {
        return;
    }
    const double thickness = ToolbarPreviewStripView::thickness;
    const double length = stripLength(count);
    // A short strip keeps its own length and ends level with the selection's bottom; a long one is
    // cut to the selection's height and scrolls.
    const double h = std::min(std::max(thickness, selection.height()), length);
    sideScroll_->setGeometry(pixelRect(selection.right() + 10, selection.bottom() - h, thickness, h));
    sideScroll_->strip()->resize(pixelRect(0, 0, thickness, length).size());
    sideScroll_->clampScrollOffset();
}

void ToolbarLayoutPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bounds;
    bounds.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(bounds);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.17f, 0.33f, 0.50f));
    gradient.setColorAt(1, QColor::fromRgbF(0.13f, 0.42f, 0.45f));
    painter.fillRect(rect(), gradient);
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const QRectF selection = selectionInWidget();
    if (selection.width() <= 20 || selection.height() <= 20) {
        return;
    }
    QPen dashed(accentGreen(), 1.5, Qt::CustomDashLine);
    // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 5 and gaps of 3.
    dashed.setDashPattern({ 5 / 1.5, 3 / 1.5 });
    painter.setPen(dashed);
    painter.drawRect(selection);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentGreen());
    for (const double fx : { 0.0, 0.5, 1.0 }) {
        for (const double fy : { 0.0, 0.5, 1.0 }) {
            // Skips the middle of the 3 by 3 raster, leaving eight handles on the corners and
            // edges.
            if (fx != 0.5 || fy != 0.5) {
                const QPointF centre(
                    selection.left() + fx * selection.width(), selection.top() + fy * selection.height());
                painter.drawEllipse(centre, 2.5, 2.5);
            }
        }
    }
}
