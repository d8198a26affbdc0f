#pragma once

#include "History/Panel/HistoryNotchGeometry.h"
#include "History/Panel/HistoryPanelClock.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Panel/HistoryPanelServices.h"
#include "History/Store/HistoryEntry.h"

#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class HistoryFloatingPanel;
class HistoryNotchRootView;
class QObject;

// The notch presentation: a borderless window pinned to the top centre of
// the screen with the camera housing. Collapsed it shows only the island and
// lets every click through; hovering (or clicking) the island grows it into
// the panel, and it shrinks back once the pointer has left its surroundings.
class HistoryNotchWindowController {
public:
    static constexpr double expandDelay = 0.03;
    static constexpr double collapseDelay = 0.35;
    static constexpr double collapseAnimationDuration = 0.36;
    static constexpr double sampleInterval = 0.035;
    static constexpr double postExpandGrace = 0.5;

    HistoryNotchWindowController(std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services);
    ~HistoryNotchWindowController();
    HistoryNotchWindowController(const HistoryNotchWindowController&) = delete;
    HistoryNotchWindowController& operator=(const HistoryNotchWindowController&) = delete;

    // The screen the island belongs on: the first with a camera housing, else
    // the pointer's, else the primary, else the first; nothing without screens.
    static std::optional<HistoryNotchGeometry::Screen> anchorScreen(QPointF pointer);
    // The window's frame for a geometry on a screen (y-up screen points).
    static QRectF windowFrame(const HistoryNotchGeometry& geometry, const std::optional<QRectF>& screenFrame);

    void toggleFromUserRequest(bool holdOpenUntilMouseEnters);
    void expand(bool holdOpenUntilMouseEnters);
    void collapse();
    void lockStateDidChange(bool locked);
    void screenDidChange();
    void close();

    // The sampler's step, also run by tests.
    void handleMouseMove();
    void handleNotchClick();
    QRectF collapsedHitRect() const;
    QRectF hoverRegion() const;

    HistoryNotchRootView* rootView() const { return rootView_; }
    HistoryFloatingPanel* window() const { return window_.get(); }
    bool isExpanded() const;
    bool isCollapsing() const { return isCollapsing_; }
    bool isLocked() const { return isLocked_; }
    bool passesPointerEvents() const { return passesPointerEvents_; }
    bool hasPendingExpand() const { return expandWorkItem_ != nullptr; }
    bool hasPendingCollapse() const { return collapseWorkItem_ != nullptr; }
    bool isSampling() const { return hoverSampler_ != nullptr; }

private:
    void startMouseMonitoring();
    void stopMouseMonitoring();
    void scheduleExpand();
    void scheduleCollapse();
    void setPassesPointerEvents(bool passes);
    void updateCollapsedHitRect();
    std::optional<QRectF> anchorFrame() const;

    HistoryPanelServices services_;
    std::unique_ptr<HistoryFloatingPanel> window_;
    HistoryNotchRootView* rootView_ = nullptr;
    std::unique_ptr<HistoryPanelClock::Timer> hoverSampler_;
    std::unique_ptr<HistoryPanelPointer::Monitor> clickMonitor_;
    std::unique_ptr<HistoryPanelClock::Timer> expandWorkItem_;
    std::unique_ptr<HistoryPanelClock::Timer> collapseWorkItem_;
    std::unique_ptr<HistoryPanelClock::Timer> collapseCompletion_;
    bool isCollapsing_ = false;
    std::optional<double> suppressCollapseUntil_;
    bool holdsOpenUntilMouseEntersHoverRegion_ = false;
    bool commandOpenedMouseHasEnteredHoverRegion_ = false;
    bool isLocked_ = false;
    bool passesPointerEvents_ = true;
    QRectF collapsedHitRect_;
    std::unique_ptr<QObject> context_;
};
