/*
 * Turns a screen's frame and top insets into the notch's place and the island's collapsed and
 * expanded sizes, with a 1200 by 800 frame standing in when there is no screen.
 */
#include "History/Panel/HistoryNotchGeometry.h"

#include <algorithm>
#include <cmath>

HistoryNotchGeometry HistoryNotchGeometry::geometry(const std::optional<Screen>& screen)
{
    const QRectF frame = screen ? screen->frame : QRectF(0, 0, 1200, 800);
    const double topInset = screen ? screen->insets.safeAreaTopInset : 0.0;
    HistoryNotchGeometry g;
    g.notchWidth = 200;
    g.notchLeadingX = (frame.width() - 200) / 2;
    if (screen && topInset > 0) {
        const double left = screen->insets.auxiliaryTopLeftArea.width();
        const double right = screen->insets.auxiliaryTopRightArea.width();
        if (left > 0 && right > 0) {
            g.notchWidth = std::max(frame.width() - left - right, 120.0);
            g.notchLeadingX = left;
        }
    }
    g.notchHeight = topInset > 0 ? topInset : 24;
    g.screenWidth = frame.width();
    return g;
}

QSizeF HistoryNotchGeometry::expandedSize() const
{
    // A 1200-point screen gives min(1176, 888) = 888 and an 800-point one min(776, 860) = 776;
    // below 344 points the floor of 320 wins.
    const double width
        = std::min(std::max(320.0, screenWidth - expandedHorizontalMargin), std::max(0.74 * screenWidth, 860.0));
    return { width, expandedBottomInset + contentHeight };
}

double HistoryNotchGeometry::filterViewportWidth(double headerInset) const
{
    // On the default 1200-point screen with an inset of 30 this is 500 - 156 - 30 = 314.
    const double width = expandedSize().width();
    return std::max(1.0, std::floor(notchLeadingX - (screenWidth - width) / 2 - headerInset));
}
