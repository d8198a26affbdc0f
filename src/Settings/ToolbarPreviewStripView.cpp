/*
 * Paints a row or column of mini icons on a dark rounded background. length and cell share the
 * same button, gap and padding sizes, so the last icon ends one padding before the strip's end.
 * The strip may be longer than its parent, and paintEvent rounds just the part that shows.
 */
#include "Settings/ToolbarPreviewStripView.h"

#include "Settings/ToolbarItemTile.h"
#include "UI/AccentGreen.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor miniIconColor(ToolbarItemID item)
{
    if (item == ToolbarItemID::confirm) {
        return accentGreen();
    }
    return item == ToolbarItemID::close ? ToolbarItems::toolbarDangerRed() : QColor(Qt::white);
}

} // namespace

ToolbarPreviewStripView::ToolbarPreviewStripView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation)
{
}

double ToolbarPreviewStripView::length(int count)
{
    // Three items need 45 + 6 + 12 = 63. Zero is handled apart, as the formula would give 9 for
    // it.
    return count <= 0 ? 0 : count * miniButton + (count - 1) * miniGap + 2 * miniPad;
}

void ToolbarPreviewStripView::setItems(const ToolbarLayout::Items& items)
{
    items_ = items;
    update();
}

QRectF ToolbarPreviewStripView::cell(size_t index) const
{
    // Item 2 starts at 6 + 2 * 18 = 42 and ends at 57, which leaves the padding of 6 in a strip of
    // 63.
    const double step = miniPad + double(index) * (miniButton + miniGap);
    return orientation_ == Qt::Horizontal ? QRectF(step, miniPad, miniButton, miniButton)
                                          : QRectF(miniPad, step, miniButton, miniButton);
}

void ToolbarPreviewStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded where the scroll view cuts it, not only at the strip's own ends.
    QRectF visible = rect();
    if (const QWidget* viewport = parentWidget()) {
        // The strip's position is negative when scrolled, so -pos() is the view's origin in strip
        // coordinates: scrolled by 40 in a view 100 wide, 40 to 140 shows.
        visible = visible.intersected(QRectF(-pos(), QSizeF(viewport->size())));
    }
    QPainterPath clip;
    clip.addRoundedRect(visible, 7, 7);
    painter.setClipPath(clip);
    painter.fillPath(clip, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.95f));
    const double ratio = devicePixelRatioF();
    for (size_t i = 0; i < items_.size(); ++i) {
        const QImage icon = tintedToolbarIcon(items_[i], 9, miniIconColor(items_[i]), ratio);
        // A missing icon leaves its cell empty; the others keep their places.
        if (icon.isNull()) {
            continue;
        }
        const QSizeF size = QSizeF(icon.size()) / ratio;
        painter.drawImage(QRectF(cell(i).center() - QPointF(size.width() / 2, size.height() / 2), size), icon);
    }
}
