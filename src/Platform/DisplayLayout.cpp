/*
 * Converts between root pixels and points for a set of displays. The constructor puts the primary
 * first and fixes the origin that is subtracted from point coordinates; displayFor then picks the
 * display whose corner and scale a conversion from pixels uses.
 */
#include "Platform/DisplayLayout.h"

#include <algorithm>

DisplayLayout::DisplayLayout(std::vector<NativeDisplay> displays)
    : native_(std::move(displays))
{
    // Without a display marked primary, the first one given supplies the origin.
    std::stable_partition(native_.begin(), native_.end(), [](const NativeDisplay& d) { return d.isPrimary; });
    if (!native_.empty()) {
        primaryOrigin_ = native_.front().rootFrame.topLeft();
    }
    for (const NativeDisplay& d : native_) {
        const double s = d.scale > 0 ? d.scale : 1.0;
        const QPointF origin(d.rootFrame.topLeft() - primaryOrigin_);
        // Only the size is divided: a 3840x2160 display at scale 2, right of an equal primary,
        // becomes 1920x1080 points but still starts at x = 3840.
        displays_.push_back({ d.displayID, QRectF(origin, QSizeF(d.rootFrame.width() / s, d.rootFrame.height() / s)),
            d.name, d.isPrimary, s });
    }
}

// The pointer refers into native_, so it must not outlive this layout.
const DisplayLayout::NativeDisplay* DisplayLayout::native(quint32 displayID) const
{
    for (const NativeDisplay& d : native_) {
        if (d.displayID == displayID) {
            return &d;
        }
    }
    return nullptr;
}

const DisplayLayout::NativeDisplay* DisplayLayout::displayFor(const QRect& rootRect) const
{
    if (native_.empty()) {
        return nullptr;
    }
    for (const NativeDisplay& d : native_) {
        if (d.rootFrame.contains(rootRect.center())) {
            return &d;
        }
    }
    const NativeDisplay* best = &native_.front();
    // Starting at 0 with a strict comparison leaves the primary chosen when nothing overlaps, and
    // the earlier display on a tie.
    qint64 bestArea = 0;
    for (const NativeDisplay& d : native_) {
        const QRect overlap = d.rootFrame.intersected(rootRect);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &d;
        }
    }
    return best;
}

QPointF DisplayLayout::pointsFromRoot(QPoint rootPoint) const
{
    // With the primary at (0, 0) and a scale 2 display at (3840, 0), pixel (4040, 100) becomes
    // (3940, 50).
    const NativeDisplay* d = displayFor(QRect(rootPoint, QSize(1, 1)));
    if (!d) {
        return QPointF(rootPoint);
    }
    const double s = d->scale > 0 ? d->scale : 1.0;
    const QPointF corner(d->rootFrame.topLeft());
    return corner + (QPointF(rootPoint) - corner) / s - QPointF(primaryOrigin_);
}

QRectF DisplayLayout::pointsFromRoot(const QRect& rootRect) const
{
    // One display's scale serves the whole rectangle, even where it reaches onto another display.
    const NativeDisplay* d = displayFor(rootRect);
    if (!d) {
        return QRectF(rootRect);
    }
    const double s = d->scale > 0 ? d->scale : 1.0;
    const QPointF corner(d->rootFrame.topLeft());
    const QPointF topLeft = corner + (QPointF(rootRect.topLeft()) - corner) / s - QPointF(primaryOrigin_);
    return QRectF(topLeft, QSizeF(rootRect.width() / s, rootRect.height() / s));
}

QRectF DisplayLayout::rootFromDisplayPoints(const NativeDisplay& display, const QRectF& local) const
{
    const double s = display.scale > 0 ? display.scale : 1.0;
    return QRectF(display.rootFrame.x() + local.x() * s, display.rootFrame.y() + local.y() * s, local.width() * s,
        local.height() * s);
}
