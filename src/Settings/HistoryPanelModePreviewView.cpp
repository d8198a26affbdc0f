/*
 * Paints a small picture of the history panel on a rounded card. paintEvent fills the card, works
 * out the panel's rectangle and outline from mode_, and hands that rectangle to drawToolbarLine
 * and then drawTileRow, which paint on top of it. Both helpers change the painter's brush and do
 * not restore it, and drawTileRow relies on the pen already being off. setMode only stores the
 * value and schedules a repaint.
 */
#include "Settings/HistoryPanelModePreviewView.h"

#include "Settings/SettingsStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using SettingsStyle::white;

HistoryPanelModePreviewView::HistoryPanelModePreviewView(Mode mode, QWidget* parent)
    : PreviewView(136, parent)
    , mode_(mode)
{
}

void HistoryPanelModePreviewView::setMode(Mode mode)
{
    mode_ = mode;
    update();
}

void HistoryPanelModePreviewView::drawToolbarLine(QPainter& painter, const QRectF& surface, double leadingInset) const
{
    // The bar is 10 high and centred 22 below the surface's top, so it covers 17 to 27.
    const double y = surface.top() + 22 - 5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::accentBlue());
    painter.drawRoundedRect(QRectF(surface.left() + leadingInset, y, 46, 10), 5, 5);
    painter.setBrush(white(0.16));
    for (int i = 0; i < 3; ++i) {
        // The first grey pill starts 10 after the 46 wide blue one, at 56. A step of 44 is a 34
        // wide pill and a 10 gap, which gives 56, 100 and 144.
        painter.drawRoundedRect(QRectF(surface.left() + leadingInset + 56 + 44 * i, y, 34, 10), 5, 5);
    }
}

void HistoryPanelModePreviewView::drawTileRow(QPainter& painter, QRectF area, int count) const
{
    // Moves the tiles down to clear the toolbar line, but keeps them at least 28 high where the
    // area allows. An area 74 high moves by 28 and leaves 46; one 54 high moves by only 26 and
    // leaves 28; one below 28 does not move.
    area.setTop(area.top() + std::min(28.0, std::max(0.0, area.height() - 28)));
    // Five tiles in 240 have four gaps of 10, so each is 40 wide. The floor of 34 wins in narrow
    // areas, and the row then runs past the area's right edge.
    const double tileWidth = std::max(34.0, (area.width() - (count - 1) * 10) / count);
    for (int i = 0; i < count; ++i) {
        const QRectF tile(area.left() + i * (tileWidth + 10), area.top(), tileWidth, area.height());
        painter.setBrush(white(0.1));
        painter.drawRoundedRect(tile, 8, 8);
        painter.setBrush(i == 0 ? SettingsStyle::accentBlue() : white(0.24));
        painter.drawRoundedRect(
            QRectF(tile.left() + 8, tile.center().y() - 4, std::max(18.0, tileWidth - 16), 8), 4, 4);
    }
}

void HistoryPanelModePreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the one-pixel border lies on whole pixels and is not
    // cut at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(bounds, 16, 16);
    painter.fillPath(clip, QColor::fromRgbF(0.14f, 0.15f, 0.18f));
    // The clip and the dimmed opacity are for the panel drawing only. They are dropped before the
    // card's border is drawn, which would otherwise lose its outer half and be faded twice.
    painter.save();
    painter.setClipPath(clip);
    painter.setOpacity(isEffectEnabled() ? 1.0 : 0.42);
    const QColor surfaceColor = QColor::fromRgbF(0, 0, 0, 0.92f);
    if (mode_ == Mode::notch) {
        const QRectF area = bounds.adjusted(24, 0, -24, 0);
        const double w = std::min(620.0, 0.88 * area.width());
        const double h = std::min(106.0, 0.78 * area.height());
        const QRectF surface(area.center().x() - w / 2, area.top(), w, h);
        // The limits keep the outline from crossing itself when small. A surface 440 by 106 gets a
        // flare of 14 and a radius of 18; one only 40 wide gets a flare of 10, which leaves a body
        // of 20 and so a radius of 10.
        const double flare = std::max(0.0, std::min({ h, 0.25 * w, 14.0 }));
        const double radius = std::max(0.0, std::min({ h, 18.0, (w - 2 * flare) / 2 }));
        QPainterPath path;
        path.moveTo(surface.topLeft());
        path.lineTo(surface.topRight());
        // The control point lies on the top edge directly above the body's side, so the curve
        // bends inwards and the panel seems to flow out of the edge. The body is narrower than the
        // surface by one flare on each side.
        path.quadTo(surface.right() - flare, surface.top(), surface.right() - flare, surface.top() + flare);
        path.lineTo(surface.right() - flare, surface.bottom() - radius);
        path.quadTo(surface.right() - flare, surface.bottom(), surface.right() - flare - radius, surface.bottom());
        path.lineTo(surface.left() + flare + radius, surface.bottom());
        path.quadTo(surface.left() + flare, surface.bottom(), surface.left() + flare, surface.bottom() - radius);
        path.lineTo(surface.left() + flare, surface.top() + flare);
        path.quadTo(surface.left() + flare, surface.top(), surface.left(), surface.top());
        painter.fillPath(path, surfaceColor);
        painter.setPen(QPen(white(0.14), 1));
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        drawToolbarLine(painter, surface, 36);
        drawTileRow(painter, surface.adjusted(34, 16, -34, -16), 5);
    } else {
        const QRectF area = bounds.adjusted(24, 18, -24, -18);
        const double w = std::min(560.0, 0.82 * area.width());
        const double h = std::min(86.0, area.height() - 14);
        // The height leaves at least 14 spare, 7 above and 7 below. Moving the panel down by 6
        // therefore still keeps it 1 inside the area.
        const QRectF surface(area.center().x() - w / 2, area.center().y() + 6 - h / 2, w, h);
        // The shadow is built from six faint layers, the largest first, reaching from 9 down to
        // 1.5 beyond the panel. They overlap, so it is darkest near the panel and fades outwards.
        // It must come before the panel, which covers its middle.
        for (int i = 6; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.06f));
            painter.drawRoundedRect(
                surface.translated(0, 6).adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5), 18 + i, 18 + i);
        }
        QPainterPath path;
        path.addRoundedRect(surface, 18, 18);
        painter.fillPath(path, surfaceColor);
        painter.setPen(QPen(white(0.14), 1));
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        drawToolbarLine(painter, surface, 18);
        drawTileRow(painter, surface.adjusted(18, 16, -18, -16), 4);
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(isEffectEnabled() ? 0.08 : 0.04), 1));
    painter.drawPath(clip);
}
