/*
 * Keeps a floating window at the top of the chosen screen and decides when its island opens and
 * closes. The window has the expanded size in both states; while collapsed it lets pointer events
 * through, so hovering is found by sampling the pointer and clicks by a press monitor. Hover
 * samples arm delayed expand and collapse work, which later samples can cancel, while clicks and
 * user requests expand directly. The lock, the grace period and the hold-open flags each keep the
 * panel from closing too soon. The services must supply a pointer and a clock, which are used
 * unchecked.
 */
#include "History/Panel/HistoryNotchWindowController.h"

#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryNotchRootView.h"
#include "History/Panel/HistoryNotchShellView.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "Platform/MainThread.h"
#include "UI/FloatingWindowStack.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/DisplayCapabilities.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>

namespace {

bool isHoverMode()
{
    return Defaults::historyNotchTriggerMode() == Defaults::HistoryNotchTriggerMode::hover;
}

struct ScreenRecord {
    QScreen* screen;
    HistoryNotchGeometry::Screen measures;
};

std::vector<ScreenRecord> screenRecords()
{
    std::vector<ScreenRecord> records;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const std::vector<DisplayCapabilities::ScreenInsets> insets = DisplayCapabilities::currentScreens();
    // Screens and insets are matched by index, which relies on both lists having the same order. A
    // screen beyond the end of the insets keeps default ones.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        HistoryNotchGeometry::Screen measures { YUpGeometry::screenFrame(screens[i]), {} };
        if (static_cast<size_t>(i) < insets.size()) {
            measures.insets = insets[static_cast<size_t>(i)];
        }
        records.push_back({ screens[i], measures });
    }
    return records;
}

// Positive amounts grow the rectangle outwards on all four sides.
QRectF inset(const QRectF& r, double dx, double dy)
{
    return r.adjusted(-dx, -dy, dx, dy);
}

} // namespace

// A screen with a top safe area wins wherever the pointer is. After that come the screen under the
// pointer, the primary screen and the first in the list; nothing is returned when there are no
// screens.
std::optional<HistoryNotchGeometry::Screen> HistoryNotchWindowController::anchorScreen(QPointF pointer)
{
    const std::vector<ScreenRecord> records = screenRecords();
    for (const ScreenRecord& record : records) {
        if (record.measures.insets.safeAreaTopInset > 0) {
            return record.measures;
        }
    }
    for (const ScreenRecord& record : records) {
        if (record.measures.frame.contains(pointer)) {
            return record.measures;
        }
    }
    for (const ScreenRecord& record : records) {
        if (record.screen == QGuiApplication::primaryScreen()) {
            return record.measures;
        }
    }
    if (!records.empty()) {
        return records.front().measures;
    }
    return std::nullopt;
}

// Centres the expanded size against the top edge: on a 1200 by 800 screen at the origin an 888 by
// 208 panel is placed at (156, 592).
QRectF HistoryNotchWindowController::windowFrame(
    const HistoryNotchGeometry& geometry, const std::optional<QRectF>& screenFrame)
{
    const QRectF frame = screenFrame.value_or(QRectF(0, 0, 1200, 800));
    const QSizeF size = geometry.expandedSize();
    return { frame.center().x() - size.width() / 2, YUpGeometry::maxY(frame) - size.height(), size.width(),
        size.height() };
}

HistoryNotchWindowController::HistoryNotchWindowController(
    std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services)
    : services_(std::move(services))
    , context_(std::make_unique<QObject>())
{
    window_ = std::make_unique<HistoryFloatingPanel>(
        HistoryFloatingPanel::Options { FloatingWindowLevel::historyNotch, 0 });
    rootView_ = new HistoryNotchRootView(std::move(onEditEntry), services_, window_.get());
    const std::optional<HistoryNotchGeometry::Screen> anchor = anchorScreen(services_.pointer->location());
    rootView_->updateGeometry(anchor);
    window_->setScreenFrame(windowFrame(rootView_->geometry(), anchor ? std::optional(anchor->frame) : std::nullopt));
    rootView_->setGeometry(window_->rect());
    rootView_->setOnRequestDismiss([this] {
        if (!isLocked_) {
            // The request may come from inside the view; collapse after it returns.
            MainThread::post(context_.get(), [this] { collapse(); });
        }
    });
    rootView_->setOnLockStateChanged([this](bool locked) { lockStateDidChange(locked); });
    rootView_->shellView()->onOutlineChanged = [this](const QPainterPath& path) {
        // The window is cut to the island: that clips the body to the outline
        // (a mask on a child widget would misplace its children's effects) and
        // keeps the expanded window from covering anything outside the island.
        if (window_) {
            window_->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    };
    // Run after the outline callback is attached, so that the window gets its first mask before it
    // is shown.
    rootView_->layoutShell(false);
    updateCollapsedHitRect();
    window_->orderFrontWithoutKey();
    setPassesPointerEvents(true);
    startMouseMonitoring();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::screenAdded, context_.get(), [this] { screenDidChange(); });
        QObject::connect(app, &QGuiApplication::screenRemoved, context_.get(), [this] { screenDidChange(); });
    }
}

HistoryNotchWindowController::~HistoryNotchWindowController()
{
    close();
}

bool HistoryNotchWindowController::isExpanded() const
{
    return rootView_ && rootView_->isExpanded();
}

std::optional<QRectF> HistoryNotchWindowController::anchorFrame() const
{
    const auto anchor = anchorScreen(services_.pointer->location());
    return anchor ? std::optional(anchor->frame) : std::nullopt;
}

void HistoryNotchWindowController::setPassesPointerEvents(bool passes)
{
    passesPointerEvents_ = passes;
    if (window_) {
        X11WindowHints::setPassesPointerEvents(window_->windowHandle(), passes);
    }
}

// collapse() does not look at the lock itself, so a locked panel is unlocked first and the lock
// does not carry over to the next opening.
void HistoryNotchWindowController::toggleFromUserRequest(bool holdOpenUntilMouseEnters)
{
    if (!isExpanded()) {
        expand(holdOpenUntilMouseEnters);
        return;
    }
    if (rootView_->contentView()->isLocked()) {
        rootView_->contentView()->setLocked(false);
    }
    collapse();
}

// Dropping the pending completion matters when a collapse is reversed: it would otherwise switch
// the open panel back to letting pointer events through. With holdOpenUntilMouseEnters, a panel
// opened away from the pointer stays until the pointer has been inside once.
void HistoryNotchWindowController::expand(bool holdOpenUntilMouseEnters)
{
    if (!window_ || isExpanded()) {
        return;
    }
    isCollapsing_ = false;
    collapseWorkItem_.reset();
    collapseCompletion_.reset();
    holdsOpenUntilMouseEntersHoverRegion_ = holdOpenUntilMouseEnters;
    commandOpenedMouseHasEnteredHoverRegion_ = false;
    setPassesPointerEvents(false);
    window_->orderFrontAndMakeKey();
    rootView_->setExpanded(true, true);
}

void HistoryNotchWindowController::collapse()
{
    if (!isExpanded()) {
        return;
    }
    expandWorkItem_.reset();
    holdsOpenUntilMouseEntersHoverRegion_ = false;
    commandOpenedMouseHasEnteredHoverRegion_ = false;
    rootView_->setExpanded(false, true);
    // The window keeps taking pointer events until the closing animation is over. While this flag
    // is set, hovering reopens the panel at once, without the expand delay.
    isCollapsing_ = true;
    collapseCompletion_ = services_.clock->after(collapseAnimationDuration, [this] {
        if (isCollapsing_) {
            isCollapsing_ = false;
            setPassesPointerEvents(true);
        }
    });
}

void HistoryNotchWindowController::startMouseMonitoring()
{
    // The returned handles keep the sampler and the monitor going; stopMouseMonitoring() ends them
    // by resetting them.
    hoverSampler_ = services_.clock->every(sampleInterval, [this] { handleMouseMove(); });
    clickMonitor_ = services_.pointer->monitorPresses([this](HistoryPanelPointer::Button button, QPointF) {
        if (button == HistoryPanelPointer::Button::left) {
            handleNotchClick();
        }
    });
}

void HistoryNotchWindowController::stopMouseMonitoring()
{
    clickMonitor_.reset();
    hoverSampler_.reset();
    expandWorkItem_.reset();
    collapseWorkItem_.reset();
}

QRectF HistoryNotchWindowController::collapsedHitRect() const
{
    return collapsedHitRect_;
}

// On a 1200 by 800 screen without a safe area the island is (500, 770, 200, 30), and the grown
// target runs from (486, 762) to (714, 808). Reaching past the top edge keeps a pointer pushed
// against it inside.
void HistoryNotchWindowController::updateCollapsedHitRect()
{
    // Measured when the screens change, not on every sample.
    const auto anchor = anchorScreen(services_.pointer->location());
    const QRectF frame = anchor ? anchor->frame : QRectF();
    const double top = anchor && anchor->insets.safeAreaTopInset > 0 ? anchor->insets.safeAreaTopInset : 24.0;
    const double width = rootView_->geometry().notchWidth;
    const QRectF island(frame.center().x() - width / 2, YUpGeometry::maxY(frame) - (top + 6), width, top + 6);
    collapsedHitRect_ = island.adjusted(-14, -8, 14, 8);
}

// The full window width at the height of the current state, plus a margin. An 888 by 208 panel at
// (156, 592) gives a region from (126, 577) to (1074, 823), so slight overshoots do not close it.
QRectF HistoryNotchWindowController::hoverRegion() const
{
    const QRectF frame = window_->screenFrame();
    const double h = rootView_->currentSize().height() > 0 ? rootView_->currentSize().height() : frame.height();
    const QRectF top(frame.x(), YUpGeometry::maxY(frame) - h, frame.width(), h);
    return inset(top, 30, 15);
}

// Runs on each sample and when the lock is released. Collapsed, it arms or cancels the expansion;
// expanded and locked, it cancels any collapse; otherwise being inside or outside the hover region
// decides.
void HistoryNotchWindowController::handleMouseMove()
{
    if (!window_) {
        return;
    }
    const QPointF m = services_.pointer->location();
    if (!isExpanded()) {
        if (isHoverMode() && collapsedHitRect().contains(m)) {
            collapseWorkItem_.reset();
            if (isCollapsing_) {
                expand(false);
            } else {
                scheduleExpand();
            }
        } else {
            expandWorkItem_.reset();
        }
        return;
    }
    if (isLocked_) {
        collapseWorkItem_.reset();
        rootView_->contentView()->syncHoverStateWithCurrentMouse();
        return;
    }
    if (!hoverRegion().contains(m)) {
        // A panel opened with the hold waits here until the pointer has entered the region; after
        // that, leaving closes it like any other.
        if (!holdsOpenUntilMouseEntersHoverRegion_ || commandOpenedMouseHasEnteredHoverRegion_) {
            scheduleCollapse();
        } else {
            collapseWorkItem_.reset();
        }
        return;
    }
    commandOpenedMouseHasEnteredHoverRegion_ = true;
    collapseWorkItem_.reset();
    rootView_->contentView()->syncHoverStateWithCurrentMouse();
}

void HistoryNotchWindowController::scheduleExpand()
{
    // Pending work is not restarted, so the delay counts from the first sample inside and repeated
    // samples do not push it back.
    if (expandWorkItem_) {
        return;
    }
    expandWorkItem_ = services_.clock->after(expandDelay, [this] {
        expandWorkItem_.reset();
        // The trigger mode is read again because the setting may have changed during the delay.
        if (isHoverMode()) {
            expand(false);
            suppressCollapseUntil_ = services_.clock->now() + postExpandGrace;
        }
    });
}

void HistoryNotchWindowController::scheduleCollapse()
{
    // Nothing is queued during the grace period after a hover or click expansion. The next sample
    // after it tries again, so a pointer that stays outside still closes the panel.
    if (suppressCollapseUntil_ && services_.clock->now() < *suppressCollapseUntil_) {
        return;
    }
    if (collapseWorkItem_) {
        return;
    }
    collapseWorkItem_ = services_.clock->after(collapseDelay, [this] {
        collapseWorkItem_.reset();
        // A lock set during the delay wins over the collapse already queued.
        if (!isLocked_) {
            collapse();
        }
    });
}

// Serves the click mode alone: in hover mode the sampler opens the panel, and presses on an
// expanded one belong to its controls.
void HistoryNotchWindowController::handleNotchClick()
{
    if (isHoverMode() || isExpanded() || !collapsedHitRect().contains(services_.pointer->location())) {
        return;
    }
    // Posted so that expansion starts after the press callback has returned. The conditions are
    // checked again since the window, the mode or the state may have changed by then.
    MainThread::post(context_.get(), [this] {
        if (!window_ || !window_->isVisible() || isHoverMode() || isExpanded()) {
            return;
        }
        expandWorkItem_.reset();
        expand(false);
        suppressCollapseUntil_ = services_.clock->now() + postExpandGrace;
    });
}

void HistoryNotchWindowController::lockStateDidChange(bool locked)
{
    isLocked_ = locked;
    if (!locked) {
        // Judges the pointer's place right away, so unlocking with the pointer outside starts the
        // collapse without waiting for the next sample.
        handleMouseMove();
    } else {
        collapseWorkItem_.reset();
    }
}

void HistoryNotchWindowController::screenDidChange()
{
    const auto anchor = anchorScreen(services_.pointer->location());
    // The measures come first because the window frame takes its size from them. Resizing the root
    // view afterwards lays out the island for the new width.
    rootView_->updateGeometry(anchor);
    updateCollapsedHitRect();
    if (window_) {
        window_->setScreenFrame(
            windowFrame(rootView_->geometry(), anchor ? std::optional(anchor->frame) : std::nullopt));
        rootView_->setGeometry(window_->rect());
    }
}

// Can be called before the destructor, which calls it again; by then the window is gone and that
// part is skipped.
void HistoryNotchWindowController::close()
{
    // Ends the screen observers and any work still posted for this controller.
    context_ = std::make_unique<QObject>();
    stopMouseMonitoring();
    collapseCompletion_.reset();
    if (window_) {
        window_->orderOut();
        // The root view is a child of the window and is deleted with it. Clearing the pointer
        // first makes isExpanded() answer false from here on.
        rootView_ = nullptr;
        window_.reset();
    }
}
