/*
 * Paints a list whose look depends only on row number and width, and moves it by wheel events. The
 * window and fullRendering share paintRows, so a visible part matches the same rows of the full
 * image as long as the width stays the same. firstDifferentRow then compares two such images.
 */
#include "support/scroll/ScrollingListWindow.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace {

// Scrambles the bits so that neighbouring numbers give unrelated results. Each step can be undone,
// so different inputs never give the same output.
quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

} // namespace

ScrollingListWindow::ScrollingListWindow(int rows, QRect geometry)
    : rows_(rows)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // Qt then does not clear the background, so paintRows has to cover the whole area itself; its
    // white fill does that below the last row.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(geometry);
}

int ScrollingListWindow::maximumOffset() const
{
    return std::max(0, contentHeight() - height());
}

void ScrollingListWindow::paintRows(QPainter& painter, int offset, int width, int height) const
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    // At offset 40 and height 100 this paints rows 1 to 5; row 1 starts at -16 and is cut by the
    // top edge.
    const int first = std::max(0, offset / rowHeight);
    const int last = std::min(rows_ - 1, (offset + height) / rowHeight);
    for (int row = first; row <= last; ++row) {
        const int top = row * rowHeight - offset;
        // Zero would mix to zero, hence the + 1 for row 0.
        const quint32 h = mix(static_cast<quint32>(row) + 1);
        painter.fillRect(QRect(0, top, width, rowHeight), QColor::fromHsv(int(h % 360), 40, 245));
        // Blocks whose places and widths are the row's own.
        for (int block = 0; block < 5; ++block) {
            const quint32 b = mix(h + static_cast<quint32>(block) * 977);
            // Place, width and hue come from different bits of b. At width 400 the blocks start 80
            // apart and reach at most 19 + 49 = 68, so they stay separate.
            const int x = 8 + block * (width / 5) + int(b % 20);
            const int w = 10 + int((b >> 8) % 40);
            painter.fillRect(QRect(x, top + 5, w, rowHeight - 10), QColor::fromHsv(int((b >> 16) % 360), 200, 120));
        }
        painter.fillRect(QRect(0, top + rowHeight - 1, width, 1), QColor(200, 200, 200));
    }
}

QImage ScrollingListWindow::fullRendering() const
{
    QImage image(width(), contentHeight(), QImage::Format_RGB32);
    QPainter painter(&image);
    paintRows(painter, 0, width(), contentHeight());
    return image;
}

void ScrollingListWindow::scrollToTop()
{
    offset_ = 0;
    repaint();
}

void ScrollingListWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRows(painter, offset_, width(), height());
}

void ScrollingListWindow::wheelEvent(QWheelEvent* event)
{
    // A wheel click is 120 units, positive when turned up, so one click down moves offset 0 to 40.
    // Smaller deltas divide to 0 and scroll nothing, and the last step stops at the maximum.
    const int clicks = event->angleDelta().y() / 120;
    offset_ = std::clamp(offset_ - clicks * pixelsPerClick, 0, maximumOffset());
    repaint();
    event->accept();
}

std::optional<int> firstDifferentRow(const QImage& a, const QImage& b)
{
    // Brings both to four bytes per pixel, which the byte count below relies on. The images should
    // be equally wide, as only the first one's width is used.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(left.height(), right.height()); ++y) {
        if (std::memcmp(left.constScanLine(y), right.constScanLine(y), size_t(left.width()) * 4) != 0) {
            return y;
        }
    }
    if (left.height() != right.height()) {
        return std::min(left.height(), right.height());
    }
    return std::nullopt;
}
