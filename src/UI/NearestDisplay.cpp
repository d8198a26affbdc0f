/*
 * Picks the display a window belongs to and moves the window after the layout changed, by
 * rectangle arithmetic. follow first traces the window's old display by name and falls back on
 * indexAmong, the ranking that screenFor applies to Qt's screens. Since follow sees only its
 * arguments, the caller has to hold a layout from before the change.
 */
#include "UI/NearestDisplay.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace NearestDisplay {

namespace {

qint64 sharedArea(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Squared distance between the closest points of the two rectangles.
qint64 gap(const QRect& a, const QRect& b)
{
    // x + width is the edge just past the last pixel, so touching rectangles have gap 0, as
    // overlapping ones do. Offsets of 30 and 40 give 2500.
    const qint64 dx = std::max({ 0, b.x() - (a.x() + a.width()), a.x() - (b.x() + b.width()) });
    const qint64 dy = std::max({ 0, b.y() - (a.y() + a.height()), a.y() - (b.y() + b.height()) });
    return dx * dx + dy * dy;
}

const Display* holding(const Layout& layout, QPoint point)
{
    const auto found = std::find_if(
        layout.begin(), layout.end(), [point](const Display& display) { return display.frame.contains(point); });
    return found == layout.end() ? nullptr : &*found;
}

QRect keptWithin(const QRect& window, const QRect& area)
{
    // min runs before max, so the top left wins when the window is too large: width 1200 in an
    // area from 0 to 1000 gives at most -200, then 0.
    const int x = std::max(area.x(), std::min(window.x(), area.x() + area.width() - window.width()));
    const int y = std::max(area.y(), std::min(window.y(), area.y() + area.height() - window.height()));
    return QRect(QPoint(x, y), window.size());
}

} // namespace

std::optional<size_t> indexAmong(const QRect& area, const std::vector<QRect>& frames)
{
    std::optional<size_t> best;
    qint64 bestArea = 0;
    qint64 bestGap = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const qint64 shared = sharedArea(area, frames[i]);
        const qint64 distance = gap(area, frames[i]);
        // Any overlap beats any distance: gaps are compared only while nothing shares area. Strict
        // comparisons keep the earlier frame on a tie.
        const bool better = !best || shared > bestArea || (shared == 0 && bestArea == 0 && distance < bestGap);
        if (better) {
            best = i;
            bestArea = shared;
            bestGap = distance;
        }
    }
    return best;
}

QScreen* screenFor(const QRect& area)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> frames;
    for (const QScreen* screen : screens) {
        frames.push_back(screen->geometry());
    }
    const std::optional<size_t> index = indexAmong(area, frames);
    return index ? screens.at(qsizetype(*index)) : nullptr;
}

bool sameArrangement(const Layout& a, const Layout& b)
{
    // Compared pair by pair, so the same displays in another order count as changed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const Display& x, const Display& y) { return x.name == y.name && x.frame == y.frame; });
}

QRect follow(const QRect& window, const Layout& before, const Layout& after)
{
    const QPoint middle = window.center();
    if (const Display* old = holding(before, middle); old && !old->name.isEmpty()) {
        const auto now = std::find_if(
            after.begin(), after.end(), [old](const Display& display) { return display.name == old->name; });
        // A display moved from x 0 to 1920 takes a window at 100 to 2020, before it is fitted into
        // the usable part.
        if (now != after.end() && now->frame != old->frame) {
            return keptWithin(window.translated(now->frame.topLeft() - old->frame.topLeft()), now->available);
        }
    }
    // Whichever display holds the middle now will do, whatever its name, and the window is not
    // fitted into its usable part.
    if (holding(after, middle)) {
        return window;
    }
    std::vector<QRect> frames;
    for (const Display& display : after) {
        frames.push_back(display.frame);
    }
    const std::optional<size_t> nearest = indexAmong(window, frames);
    return nearest ? keptWithin(window, after[*nearest].available) : window;
}

Layout currentLayout()
{
    Layout layout;
    for (QScreen* screen : QGuiApplication::screens()) {
        layout.push_back({ screen->name(), screen->geometry(), screen->availableGeometry() });
    }
    return layout;
}

} // namespace NearestDisplay
