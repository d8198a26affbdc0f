/*
 * Places a window so that it stays out of an area of the screen by at least kClearance.
 * frameOutside and centredOutside try positions on the displays in the order given, and return
 * nothing when none fits; draggedFrame corrects a single move without looking at displays. isClear
 * is the test they all share.
 */
#include "UI/OutsideAreaPlacement.h"

#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace OutsideAreaPlacement {

namespace {

constexpr double kDisplayInset = 4;

// The frame moved the least to lie inside the display, when it can.
std::optional<QRectF> pushedInside(const QRectF& frame, const QRectF& display)
{
    using namespace YUpGeometry;
    // The size check must come first, since std::clamp needs its lower bound not to exceed the
    // upper. On a display from 0 to 1000, a frame 200 wide at x 900 ends at 796.
    const QRectF room = display.adjusted(kDisplayInset, kDisplayInset, -kDisplayInset, -kDisplayInset);
    if (frame.width() > room.width() || frame.height() > room.height()) {
        return std::nullopt;
    }
    const double x = std::clamp(minX(frame), minX(room), maxX(room) - frame.width());
    const double y = std::clamp(minY(frame), minY(room), maxY(room) - frame.height());
    return QRectF(QPointF(x, y), frame.size());
}

// The order is the preference: beside the area first, then the display's corners, then its middle.
// Positions may lie partly off the display, which pushedInside corrects later.
std::vector<QRectF> candidatesOn(QSizeF size, const QRectF& area, const QRectF& display)
{
    using namespace YUpGeometry;
    const double w = size.width();
    const double h = size.height();
    const QRectF kept = area.adjusted(-kClearance, -kClearance, kClearance, kClearance);
    const QRectF room = display.adjusted(kDisplayInset, kDisplayInset, -kDisplayInset, -kDisplayInset);
    return {
        QRectF(maxX(area) - w, maxY(kept), w, h),
        QRectF(maxX(area) - w, minY(kept) - h, w, h),
        QRectF(minX(kept) - w, maxY(area) - h, w, h),
        QRectF(maxX(kept), maxY(area) - h, w, h),
        QRectF(maxX(room) - w, maxY(room) - h, w, h),
        QRectF(maxX(room) - w, minY(room), w, h),
        QRectF(minX(room), maxY(room) - h, w, h),
        QRectF(minX(room), minY(room), w, h),
        QRectF(midX(room) - w / 2, midY(room) - h / 2, w, h),
    };
}

} // namespace

bool isClear(const QRectF& frame, const QRectF& area)
{
    const QRectF kept = area.adjusted(-kClearance, -kClearance, kClearance, kClearance);
    // Frames that only touch the widened area do not intersect it, so one placed exactly at its
    // edge counts as clear.
    return !frame.intersects(kept);
}

QRectF draggedFrame(const QRectF& from, const QRectF& to, const QRectF& area)
{
    using namespace YUpGeometry;
    if (isClear(to, area)) {
        return to;
    }
    const QRectF kept = area.adjusted(-kClearance, -kClearance, kClearance, kClearance);
    struct Side {
        bool fromWasBeyond;
        QPointF shift;
    };
    // Each shift brings the new frame just against one edge. With the kept area starting at x 100,
    // a window that came from the left and now ends at 130 is moved by -30.
    const Side sides[] = {
        { maxX(from) <= minX(kept), QPointF(minX(kept) - maxX(to), 0) },
        { minX(from) >= maxX(kept), QPointF(maxX(kept) - minX(to), 0) },
        { maxY(from) <= minY(kept), QPointF(0, minY(kept) - maxY(to)) },
        { minY(from) >= maxY(kept), QPointF(0, maxY(kept) - minY(to)) },
    };
    // A window that was not clear either leaves by the nearest edge of all.
    const bool fromClear = isClear(from, area);
    std::optional<QPointF> best;
    for (const Side& side : sides) {
        if ((side.fromWasBeyond || !fromClear) && (!best || side.shift.manhattanLength() < best->manhattanLength())) {
            best = side.shift;
        }
    }
    // best has a value as long as the old frame is not empty: a clear one was beyond at least one
    // edge, and for one that was not clear all four sides qualify.
    return to.translated(*best);
}

std::optional<QRectF> frameOutside(
    QSizeF size, const QRectF& area, const QRectF& preferred, const std::vector<QRectF>& displays)
{
    const bool preferredOnADisplay = std::any_of(
        displays.begin(), displays.end(), [&](const QRectF& display) { return display.contains(preferred); });
    if (preferredOnADisplay && isClear(preferred, area)) {
        return preferred;
    }
    for (const QRectF& display : displays) {
        for (const QRectF& candidate : candidatesOn(size, area, display)) {
            // Pushing a candidate inside can move it back over the area, so clearance is tested
            // afterwards.
            const std::optional<QRectF> inside = pushedInside(candidate, display);
            if (inside && isClear(*inside, area)) {
                return inside;
            }
        }
    }
    return std::nullopt;
}

std::optional<QRectF> centredOutside(QSizeF size, const QRectF& area, const std::vector<QRectF>& displays)
{
    const auto middleOf = [&](const QRectF& display) {
        return QRectF(
            QPointF(YUpGeometry::midX(display) - size.width() / 2, YUpGeometry::midY(display) - size.height() / 2),
            size);
    };
    // A free middle on a later display wins over a place beside the area on the first.
    for (const QRectF& display : displays) {
        const QRectF middle = middleOf(display);
        if (display.contains(middle) && isClear(middle, area)) {
            return middle;
        }
    }
    if (displays.empty()) {
        return std::nullopt;
    }
    return frameOutside(size, area, middleOf(displays.front()), displays);
}

std::vector<QRectF> visibleFrames(const QScreen* first)
{
    std::vector<QRectF> frames;
    // With a null first the list is simply in Qt's order.
    if (first != nullptr) {
        frames.push_back(YUpGeometry::visibleFrame(first));
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != first) {
            frames.push_back(YUpGeometry::visibleFrame(screen));
        }
    }
    return frames;
}

} // namespace OutsideAreaPlacement
