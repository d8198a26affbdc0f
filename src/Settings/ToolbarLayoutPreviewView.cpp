#include "Settings/ToolbarLayoutPreviewView.h"

#include "Settings/ToolbarItemTile.h"
#include "UI/AccentGreen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double kMiniButton = 15;
constexpr double kMiniGap = 3;
constexpr double kMiniPad = 6;
constexpr double kStripThickness = kMiniButton + 2 * kMiniPad;
constexpr int kMinimumHeight = 188;
constexpr double kMinimumSelectionHeight = 116;
constexpr int kMaximumSidePreviewItems = 7;

QColor miniIconColor(ToolbarItemID item)
{
    if (item == ToolbarItemID::confirm) {
        return accentGreen();
    }
    return item == ToolbarItemID::close ? ToolbarItems::toolbarDangerRed() : QColor(Qt::white);
}

} // namespace

ToolbarLayoutPreviewView::ToolbarLayoutPreviewView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(preferredHeight(layout_));
}

double ToolbarLayoutPreviewView::stripLength(int count)
{
    return count <= 0 ? 0 : count * kMiniButton + (count - 1) * kMiniGap + 2 * kMiniPad;
}

int ToolbarLayoutPreviewView::preferredHeight(const ToolbarLayout& layout)
{
    const double selection = std::max(
        kMinimumSelectionHeight, std::min(stripLength(int(layout.side.size())), stripLength(kMaximumSidePreviewItems)));
    return std::max(kMinimumHeight, int(selection) + (layout.primary.empty() ? 42 : 65));
}

QRectF ToolbarLayoutPreviewView::selectionRect(QSizeF bounds, const ToolbarLayout& layout)
{
    const double below = layout.primary.empty() ? 20 : 43;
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
    update();
}

void ToolbarLayoutPreviewView::drawStrip(
    QPainter& painter, const QRectF& frame, const ToolbarLayout::Items& items, Qt::Orientation axis)
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(frame, 7, 7);
    painter.setClipPath(clip);
    painter.fillPath(clip, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.95f));
    const double ratio = devicePixelRatioF();
    for (size_t i = 0; i < items.size(); ++i) {
        const double step = kMiniPad + double(i) * (kMiniButton + kMiniGap);
        const QRectF cell = axis == Qt::Horizontal
            ? QRectF(frame.left() + step, frame.top() + kMiniPad, kMiniButton, kMiniButton)
            : QRectF(frame.left() + kMiniPad, frame.top() + step, kMiniButton, kMiniButton);
        const QImage icon = tintedToolbarIcon(items[i], 9, miniIconColor(items[i]), ratio);
        if (icon.isNull()) {
            continue;
        }
        const QSizeF size = QSizeF(icon.size()) / ratio;
        painter.drawImage(QRectF(cell.center() - QPointF(size.width() / 2, size.height() / 2), size), icon);
    }
    painter.restore();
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
    // y-up selection to widget coordinates.
    const QRectF up = selectionRect(size(), layout_);
    const QRectF selection(up.left(), height() - up.bottom(), up.width(), up.height());
    if (selection.width() > 20 && selection.height() > 20) {
        QPen dashed(accentGreen(), 1.5, Qt::CustomDashLine);
        dashed.setDashPattern({ 5 / 1.5, 3 / 1.5 });
        painter.setPen(dashed);
        painter.drawRect(selection);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentGreen());
        for (const double fx : { 0.0, 0.5, 1.0 }) {
            for (const double fy : { 0.0, 0.5, 1.0 }) {
                if (fx != 0.5 || fy != 0.5) {
                    const QPointF centre(
                        selection.left() + fx * selection.width(), selection.top() + fy * selection.height());
                    painter.drawEllipse(centre, 2.5, 2.5);
                }
            }
        }
    }
    if (!layout_.primary.empty()) {
        const double w = std::min(stripLength(int(layout_.primary.size())), std::max(kStripThickness, width() - 28.0));
        const double x = std::max(14.0, std::min(selection.right() - w, width() - 14.0 - w));
        drawStrip(painter, QRectF(x, selection.bottom() + 10, w, kStripThickness), layout_.primary, Qt::Horizontal);
    }
    if (!layout_.side.empty()) {
        const double h = std::min(std::max(kStripThickness, selection.height()), stripLength(int(layout_.side.size())));
        drawStrip(painter, QRectF(selection.right() + 10, selection.bottom() - h, kStripThickness, h), layout_.side,
            Qt::Vertical);
    }
}
