/*
 * Lays filter chips out in a row wider than its viewport and scrolls by moving that row.
 * layoutDocument() places the chips and sizes row_, then passes the current offset through
 * scrollToX(), which clamps it, moves the row and refreshes the edge fade. Scrolling goes through
 * scrollToX(), so offsetX_, the row's position and the mask stay in step.
 */
#include "History/Panel/HistoryPanelFilterScrollView.h"

#include "History/Panel/HistoryPanelFadeEffect.h"
#include "UI/WheelScroll.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double chipSpacing = 8;
constexpr double rowHeight = 28;

} // namespace

HistoryPanelFilterScrollView::HistoryPanelFilterScrollView(QWidget* parent)
    : QWidget(parent)
    , row_(new QWidget(this))
    , fade_(new HistoryPanelFadeEffect(this))
{
    // The effect sits on the viewport, not on row_, so the fade stays at the edges while the chips
    // move beneath it.
    setGraphicsEffect(fade_);
}

void HistoryPanelFilterScrollView::addChip(QWidget* chip)
{
    chip->setParent(row_);
    chips_.push_back(chip);
    layoutDocument();
}

std::vector<QWidget*> HistoryPanelFilterScrollView::visibleChips() const
{
    std::vector<QWidget*> visible;
    // isHidden() rather than isVisible(), which is also false while a parent is not shown yet and
    // would leave the row empty then.
    std::copy_if(
        chips_.begin(), chips_.end(), std::back_inserter(visible), [](QWidget* chip) { return !chip->isHidden(); });
    return visible;
}

double HistoryPanelFilterScrollView::fittingWidth() const
{
    double width = 0;
    for (QWidget* chip : visibleChips()) {
        // Adds spacing only between chips: widths 40, 60 and 50 give 166. In a viewport 100 wide,
        // the maximum offset is then 66.
        width += (width > 0 ? chipSpacing : 0) + chip->sizeHint().width();
    }
    return width;
}

QSize HistoryPanelFilterScrollView::sizeHint() const
{
    return { static_cast<int>(std::ceil(fittingWidth())), static_cast<int>(rowHeight) };
}

double HistoryPanelFilterScrollView::documentWidth() const
{
    return std::max<double>(width(), fittingWidth());
}

double HistoryPanelFilterScrollView::maximumOffset() const
{
    return std::max(0.0, documentWidth() - width());
}

void HistoryPanelFilterScrollView::layoutDocument()
{
    double x = 0;
    for (QWidget* chip : visibleChips()) {
        const QSize hint = chip->sizeHint();
        chip->setGeometry(static_cast<int>(x), 0, hint.width(), static_cast<int>(rowHeight));
        x += hint.width() + chipSpacing;
    }
    const double fh = rowHeight;
    row_->resize(static_cast<int>(std::ceil(documentWidth())), static_cast<int>(fh));
    scrollToX(offsetX_);
}

void HistoryPanelFilterScrollView::scrollToX(double x)
{
    const double target = std::min(maximumOffset(), std::max(0.0, x));
    // Drops a change of up to half a point unless the row's rounded position differs: 10.0 to 10.3
    // keeps the old offset, 10.4 to 10.6 is taken.
    if (std::abs(target - offsetX_) > 0.5 || row_->x() != -static_cast<int>(std::lround(target))) {
        offsetX_ = target;
    }
    const double y = std::max(0.0, (height() - rowHeight) / 2);
    row_->move(-static_cast<int>(std::lround(offsetX_)), static_cast<int>(y));
    updateFadeMask();
}

void HistoryPanelFilterScrollView::reveal(QWidget* chip)
{
    layoutDocument();
    const std::vector<QWidget*> visible = visibleChips();
    const auto it = std::find(visible.begin(), visible.end(), chip);
    // The second and the second-to-last chip snap to the ends so that their outer neighbour shows
    // too. With three chips both would be the middle one, hence the minimum of four.
    if (it != visible.end() && visible.size() >= 4) {
        const auto index = static_cast<size_t>(it - visible.begin());
        if (index == 1) {
            scrollToX(0);
            return;
        }
        if (index == visible.size() - 2) {
            scrollToX(std::numeric_limits<double>::max());
            return;
        }
    }
    const QRectF frame = chip->geometry();
    const double visibleLeft = offsetX_;
    const double visibleRight = offsetX_ + width();
    if (frame.left() < visibleLeft + 4) {
        scrollToX(frame.left() - 4);
    } else if (frame.left() + frame.width() > visibleRight - 24) {
        // Leaves 24 to the right, clear of the 20-wide fade. In a viewport 200 wide, a chip from
        // 180 to 240 asks for offset 64, which scrollToX() may still clamp.
        scrollToX(frame.left() + frame.width() - width() + 24);
    } else {
        scrollToX(offsetX_);
    }
}

void HistoryPanelFilterScrollView::updateFadeMask()
{
    const double w = width();
    if (w <= 0) {
        return;
    }
    const double m = maximumOffset();
    const double o = offsetX_;
    // Expresses a 20-wide fade as a fraction: 0.05 at width 400. The cap of 0.45 keeps f below 1 -
    // f in narrow views, so the stops stay in order.
    const double f = std::min(20.0 / w, 0.45);
    const bool leading = o > 0.5;
    const bool trailing = o < m - 0.5;
    if (leading && trailing) {
        fadeStops_ = { { 0, false }, { f, true }, { 1 - f, true }, { 1, false } };
    } else if (leading) {
        fadeStops_ = { { 0, false }, { f, true }, { 1, true } };
    } else if (trailing) {
        fadeStops_ = { { 0, true }, { 1 - f, true }, { 1, false } };
    } else {
        fadeStops_ = { { 0, true }, { 1, true } };
    }
    std::vector<HistoryPanelFadeEffect::Stop> stops;
    for (const Stop& stop : fadeStops_) {
        stops.push_back({ stop.position, stop.visible ? 1.0 : 0.0 });
    }
    fade_->setStops(std::move(stops));
}

void HistoryPanelFilterScrollView::resizeEvent(QResizeEvent*)
{
    layoutDocument();
}

void HistoryPanelFilterScrollView::wheelEvent(QWheelEvent* event)
{
    scrollToX(offsetX_ + WheelScroll::stripDelta(event, 30));
    // Accepted even at either end of the row, so the wheel does not go on to scroll a parent.
    event->accept();
}
