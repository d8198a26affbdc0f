// Search mode of the panel body: the header swap, the debounced query and
// handing the keyboard between the search field and the tiles.
#include "History/Panel/HistoryPanelContentView.h"

#include "History/Panel/HistoryPanelDeleteButton.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Panel/HistoryPanelSearchField.h"
#include "History/Panel/HistoryPanelWidgetEffects.h"
#include "Platform/MainThread.h"
#include "UI/YUpGeometry.h"

#include <QLineF>
#include <QVariantAnimation>

namespace {

// A query runs 80 ms after the last change of the text, as each further change starts the wait
// again.
constexpr double searchDebounceS = 0.08;
constexpr double mousePollIntervalS = 1.0 / 60.0;
// Distance in screen points below which the pointer counts as still.
constexpr double searchMouseSlop = 0.5;

} // namespace

// A call while search mode is already on keeps the query and only gives the keyboard back to the
// field.
void HistoryPanelContentView::beginSearchMode()
{
    if (!isActive_) {
        return;
    }
    setShortcutGuideVisible(false);
    if (HistoryPanelFilters::isMediaFilter(selectedFilter_)) {
        selectedFilter_ = HistoryPanelFilter::all;
        updateFilterSelection();
    }
    setDeleteConfirmation(false, false);
    if (!selectedEntryIDs_.empty()) {
        clearSelection();
    }
    updateSearchPlaceholder();
    if (isSearchMode_) {
        setSearchInputActive(true);
        searchField_->focusTextField();
        return;
    }
    // The flag comes before setSearchInputActive(true), which turns its request into false outside
    // search mode.
    isSearchMode_ = true;
    searchQuery_.clear();
    searchField_->setText({});
    updateSearchPresentation(true, true);
    setSearchInputActive(true);
    applySelectedFilter(false);
    // The focus is asked for again on a later pass of the event loop. Search mode may have ended
    // by then, so the flag is read again; if the input is still active, setSearchInputActive
    // returns early and the pointer is not moved twice.
    MainThread::post(deliveryContext_.get(), [this] {
        if (isSearchMode_) {
            setSearchInputActive(true);
            searchField_->focusTextField();
        }
    });
}

// Leaves search mode and drops the query. With updateResults false the tiles keep their filtered
// content, and the caller has to apply the filter itself.
void HistoryPanelContentView::endSearchMode(bool animated, bool updateResults)
{
    if (!isSearchMode_) {
        return;
    }
    // Cleared first, so that a text change reported while the field is emptied below is ignored by
    // searchTextDidChange.
    isSearchMode_ = false;
    setSearchInputActive(false);
    searchField_->resignFocus();
    updateHistoryPreviewHotkey();
    searchApplyWorkItem_.reset();
    // A delayed query that still fires holds an older generation and does nothing.
    ++searchGeneration_;
    searchQuery_.clear();
    searchField_->setText({});
    updateSearchPresentation(false, animated);
    updateEmptyLabel();
    if (updateResults && hasLoadedEntries_) {
        applySelectedFilter(false);
    }
}

void HistoryPanelContentView::searchTextDidChange(const QString& text)
{
    if (!isSearchMode_) {
        return;
    }
    searchQuery_ = text;
    // The query and the empty label follow the text at once; only the filtering waits.
    updateEmptyLabel();
    // Each change gets its own number. With "a" as 1 and "ab" as 2 inside the 80 ms, a callback
    // for 1 finds 2 and leaves the filter alone.
    const quint64 generation = ++searchGeneration_;
    searchApplyWorkItem_ = services_.clock->after(searchDebounceS, [this, generation] {
        if (isSearchMode_ && generation == searchGeneration_) {
            searchApplyWorkItem_.reset();
            applySelectedFilter(true);
        }
    });
}

// Empties the query but stays in search mode, with the keyboard in the field. The full result is
// applied at once, without the delay that typing has.
void HistoryPanelContentView::clearSearchText()
{
    if (!isSearchMode_) {
        return;
    }
    searchField_->setText({});
    setSearchInputActive(true);
    searchField_->focusTextField();
    searchQuery_.clear();
    // Comes after setText, so that a delayed query started by that change is let go as well.
    searchApplyWorkItem_.reset();
    updateEmptyLabel();
    applySelectedFilter(true);
}

// The one switch for who has the keyboard, the field or the tiles. Input can be active only in
// search mode, and a call that changes nothing returns early, so repeated calls neither warp the
// pointer nor restart the tracking.
void HistoryPanelContentView::setSearchInputActive(bool active)
{
    const bool value = active && isSearchMode_;
    if (value == isSearchInputActive_) {
        return;
    }
    isSearchInputActive_ = value;
    if (value) {
        dropKeyboardCursor();
        clearHoveredTile();
        // The warp runs first: the point it returns is the origin that later movement is measured
        // from.
        startSearchMouseMovementTracking(moveCursorToSearchField());
    } else {
        stopSearchMouseMovementTracking();
    }
    updateHistoryPreviewHotkey();
}

// Puts the pointer on the search field and returns where it should now be. That is its present
// place if the window is hidden, the pointer is already on the field or the warp fails, and the
// centre of the field otherwise.
QPointF HistoryPanelContentView::moveCursorToSearchField()
{
    const QPointF pointer = services_.pointer->location();
    if (!window()->isVisible()) {
        return pointer;
    }
    // Where the field ends up once the header has slid into search mode.
    const QRectF settled = QRectF(searchField_->geometry()).translated(-searchFieldTrailing_, 0);
    // geometry() is relative to the parent, so the parent does the mapping. A field now at x 300
    // with a trailing offset of 272 is taken at x 28, its place after the slide.
    const QRectF global(searchField_->parentWidget()->mapToGlobal(settled.topLeft()), settled.size());
    // A pointer already on the field (it was clicked) stays where it is.
    if (global.contains(YUpGeometry::screenToGlobal(pointer))) {
        return pointer;
    }
    // The pointer works in y-up screen points, while Qt's global coordinates run downwards.
    const QPointF target = YUpGeometry::globalToScreen(global.center());
    if (!services_.pointer->warp(target)) {
        return services_.pointer->location();
    }
    return target;
}

// With the origin at (100, 100), a pointer at (100.3, 100.3) is about 0.42 away and counts as
// still, while (101, 100) counts as movement. Without an origin every point does.
bool HistoryPanelContentView::isSearchMouseMovement(QPointF screenPoint) const
{
    // The warp onto the field reports a motion of its own, at the origin.
    return !searchMouseOrigin_ || QLineF(screenPoint, *searchMouseOrigin_).length() >= searchMouseSlop;
}

void HistoryPanelContentView::startSearchMouseMovementTracking(QPointF origin)
{
    // Stopping first leaves one timer at most. It also clears the origin, so the new one has to be
    // set after it.
    stopSearchMouseMovementTracking();
    searchMouseOrigin_ = origin;
    searchMouseMonitorInstalled_ = true;
    searchMouseTrackingTimer_ = services_.clock->every(mousePollIntervalS, [this] {
        if (!isSearchMode_ || !isSearchInputActive_ || !searchMouseOrigin_) {
            return;
        }
        if (isSearchMouseMovement(services_.pointer->location())) {
            endSearchInputFromMouse();
        }
    });
}

void HistoryPanelContentView::stopSearchMouseMovementTracking()
{
    searchMouseMonitorInstalled_ = false;
    searchMouseTrackingTimer_.reset();
    searchMouseOrigin_.reset();
}

// Real pointer movement hands the keyboard to the tiles. Search mode and the query stay, so the
// filtered result remains on screen.
void HistoryPanelContentView::endSearchInputFromMouse()
{
    if (!isSearchMode_ || !isSearchInputActive_) {
        return;
    }
    setFocus(Qt::OtherFocusReason);
    setSearchInputActive(false);
    // The hover was cleared when the input became active, so the tile under the pointer has to be
    // looked up again.
    syncHoverStateWithCurrentMouse();
}

// Slides and fades between the action buttons and the search field. Both are shown for the whole
// change, and finish then hides the one that has left.
void HistoryPanelContentView::updateSearchPresentation(bool searching, bool animated)
{
    const quint64 generation = ++searchAnimationGeneration_;
    searchField_->show();
    actionButtonsContainer_->show();
    // Starting from the present offsets lets a change of direction midway go on from there: a
    // field at 136 heads back to 272 without a jump in position.
    const double fromActions = actionButtonsTrailing_;
    const double fromSearch = searchFieldTrailing_;
    const double toActions = searching ? 188 : 0;
    const double toSearch = searching ? 0 : 272;
    auto finish = [this, searching] {
        actionButtonsContainer_->setVisible(!searching);
        searchField_->setVisible(searching);
    };
    searchAnimation_->stop();
    // The animation object is reused. Connections left from the last run would keep moving the
    // header towards the old targets beside the new ones.
    QObject::disconnect(searchAnimation_, nullptr, this, nullptr);
    if (!animated) {
        actionButtonsTrailing_ = toActions;
        searchFieldTrailing_ = toSearch;
        HistoryPanelWidgetEffects::setOpacity(actionButtonsContainer_, searching ? 0 : 1);
        HistoryPanelWidgetEffects::setOpacity(searchField_, searching ? 1 : 0);
        layoutHeader();
        finish();
        return;
    }
    searchAnimation_->setStartValue(0.0);
    searchAnimation_->setEndValue(1.0);
    QObject::connect(searchAnimation_, &QVariantAnimation::valueChanged, this,
        [this, fromActions, fromSearch, toActions, toSearch, searching](const QVariant& value) {
            const double t = value.toDouble();
            // Halfway into opening from rest, t is 0.5: the buttons stand at 94 of 188 and the
            // field at 136 on its way from 272 to 0.
            actionButtonsTrailing_ = fromActions + (toActions - fromActions) * t;
            searchFieldTrailing_ = fromSearch + (toSearch - fromSearch) * t;
            HistoryPanelWidgetEffects::setOpacity(actionButtonsContainer_, searching ? 1 - t : t);
            HistoryPanelWidgetEffects::setOpacity(searchField_, searching ? t : 1 - t);
            layoutHeader();
        });
    QObject::connect(searchAnimation_, &QVariantAnimation::finished, this, [this, generation, finish] {
        // Only the latest run may hide a part; an older one could hide the part that is now
        // wanted.
        if (generation == searchAnimationGeneration_) {
            finish();
        }
    });
    searchAnimation_->start();
}
