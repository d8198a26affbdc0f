/*
 * Computes window geometry without any state: one of two rules gives the content size, and
 * centredFrame adds the title row and places the result.
 */
#include "History/Preview/HistoryPreviewWindowSizing.h"

#include <algorithm>
#include <cmath>

namespace HistoryPreviewWindowSizing {

QSizeF textContentSize(const QSizeF& visibleFrame)
{
    // A visible frame of 800 x 600 gives 672 x 504; one of 1920 x 1080 reaches the limit of 720 x
    // 520.
    const double width = std::min(std::max(visibleFrame.width() - 128, 360.0), 720.0);
    const double height = std::min(std::max(visibleFrame.height() - 96, 280.0), 520.0);
    return { width, height };
}

std::optional<QSizeF> pictureContentSize(const QSizeF& pixelSize, const QRectF& visibleFrame, double titleRowHeight)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(pixelSize.width() > 0) || !(pixelSize.height() > 0)) {
        return std::nullopt;
    }
    const double margin = std::max(std::floor(visibleFrame.width() * 0.08), 64.0);
    const QSizeF area(visibleFrame.width() - 2 * margin, visibleFrame.height() - 64);
    const double titleAllowance = std::max(titleRowHeight, 0.0);
    if (area.width() <= 0 || area.height() <= titleAllowance) {
        return std::nullopt;
    }
    const QSizeF maximum(area.width(), area.height() - titleAllowance);
    // On 1920 x 1080 with a 40-point title row the maximum is 1614 x 976, so a 2000 x 1952 picture
    // is halved to 1000 x 976.
    const double scale = std::min({ maximum.width() / pixelSize.width(), maximum.height() / pixelSize.height(), 1.0 });
    double width = std::max(std::floor(scale * pixelSize.width()), 1.0);
    double height = std::max(std::floor(scale * pixelSize.height()), 1.0);
    // The maximum is applied last, so it wins over the minimum on a small screen.
    width = std::min(std::max(width, 360.0), maximum.width());
    height = std::min(std::max(height, 220.0), maximum.height());
    return QSizeF(width, height);
}

QRectF centredFrame(const QSizeF& contentSize, const QRectF& visibleFrame, double titleRowHeight)
{
    const QSizeF frame(contentSize.width(), contentSize.height() + titleRowHeight);
    const QPointF centre = visibleFrame.center();
    return { QPointF(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2), frame };
}

} // namespace HistoryPreviewWindowSizing
