// Entry loading, filters, paging, the strip's data source, scrolling, hover
// suspension and preview prefetching of the panel body.
#include "History/Panel/HistoryPanelContentView.h"

#include "History/Panel/HistoryPanelCollectionItem.h"
#include "History/Panel/HistoryPanelDeleteButton.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelFilterButton.h"
#include "History/Panel/HistoryPanelFilterScrollView.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Panel/HistoryPanelScrollView.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Store/HistoryImagePreviewLoader.h"
#include "History/Store/HistoryImagePreviewRequest.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistoryTextContent.h"
#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace Metrics = HistoryPanelPresentationMetrics;

namespace {

// Loads history entries on a queue, filters and searches them, and feeds the strip page by page. A
// reload fills allEntries_, applySelectedFilter narrows that list, and applyEntries installs the
// result as visibleEntries_, of which only the first renderedEntryCount_ are shown. Scrolling
// grows that count and moves the window of prefetched previews. Work that returns from the queue
// carries a generation number and is dropped when a newer request has raised the counter. Keyboard
// cursor and mouse hover share the strip, and the cursor holds until the pointer moves.
constexpr int initialPrefetchCount = 18;
constexpr int scrollPrefetchCount = 9;

} // namespace

HistoryPanelFilterButton* HistoryPanelContentView::filterButton(HistoryPanelFilter filter) const
{
    const auto it = filterButtons_.find(filter);
    return it == filterButtons_.end() ? nullptr : it->second;
}

// While the panel is inactive this only records that a reload is due. Otherwise the queue reads
// the store and works out the offered filters, and the posted block alone writes the members. If
// two reloads overlap, say generations 4 and 5, the result of 4 no longer equals the counter and
// is discarded.
void HistoryPanelContentView::reloadEntries()
{
    if (!isActive_) {
        needsEntriesReload_ = true;
        return;
    }
    const quint64 generation = ++reloadGeneration_;
    needsEntriesReload_ = false;
    isReloading_ = true;
    HistoryManager* store = services_.store;
    auto isFavorite = services_.isFavorite;
    MainThread::Delivery delivery(deliveryContext_.get());
    entriesQueue_->async([this, store, isFavorite, generation, delivery] {
        std::vector<HistoryEntry> ordered = store ? store->displayEntries() : std::vector<HistoryEntry> {};
        std::set<HistoryPanelFilter> filters = HistoryPanelFilters::availableFilters(ordered, isFavorite);
        delivery.post([this, generation, ordered = std::move(ordered), filters = std::move(filters)] {
            if (generation != reloadGeneration_ || !isActive_) {
                return;
            }
            isReloading_ = false;
            hasLoadedEntries_ = true;
            allEntries_ = ordered;
            availableFilters_ = filters;
            // False keeps the scroll position, so a reload under an open panel does not throw the
            // user back to the start.
            applySelectedFilter(false);
        });
    });
}

void HistoryPanelContentView::updateFilterAvailability(const std::set<HistoryPanelFilter>& filters)
{
    for (auto& [filter, button] : filterButtons_) {
        button->setVisible(filters.count(filter) > 0);
    }
    // Showing or hiding buttons changes their places, so both layouts run before
    // updateFilterSelection scrolls the chosen button into view.
    filterScrollView_->layoutDocument();
    layoutHeader();
    updateFilterSelection();
}

void HistoryPanelContentView::updateFilterSelection()
{
    for (auto& [filter, button] : filterButtons_) {
        button->setSelected(filter == selectedFilter_);
    }
    HistoryPanelFilterButton* chosen = filterButton(selectedFilter_);
    // In Qt, isHidden tells whether the button itself was hidden, whereas isVisible is also false
    // while a parent is not shown. The test therefore works before the panel appears.
    if (chosen && !chosen->isHidden()) {
        filterScrollView_->reveal(chosen);
    }
}

void HistoryPanelContentView::selectFilter(HistoryPanelFilter filter)
{
    dropKeyboardCursor();
    setShortcutGuideVisible(false);
    // Search ends while selectedFilter_ still holds the old filter, and the new one is applied
    // further down.
    if (HistoryPanelFilters::isMediaFilter(filter) && isSearchMode_) {
        endSearchMode(true, false);
    }
    selectedFilter_ = filter;
    setDeleteConfirmation(false, true);
    updateSearchPlaceholder();
    if (hasLoadedEntries_) {
        applySelectedFilter(true);
    } else {
        // Nothing is loaded yet, so only the buttons can be updated. The reload applies
        // selectedFilter_ when its entries arrive.
        updateFilterSelection();
        reloadEntries();
    }
}

// Steps through the filters currently on offer, in the order of allCases, and wraps at both ends.
// With 4 offered, forward from index 3 gives (3 + 1) % 4 = 0, and backward from 0 gives (0 + 4 -
// 1) % 4 = 3; adding n keeps the left side from going negative. Fewer than two offered, or a
// selected filter not among them, changes nothing.
void HistoryPanelContentView::cycleFilter(bool forward)
{
    std::vector<HistoryPanelFilter> offered;
    for (HistoryPanelFilter filter : HistoryPanelFilters::allCases) {
        if (availableFilters_.count(filter)) {
            offered.push_back(filter);
        }
    }
    const auto n = static_cast<int>(offered.size());
    const auto it = std::find(offered.begin(), offered.end(), selectedFilter_);
    if (n < 2 || it == offered.end()) {
        return;
    }
    const auto i = static_cast<int>(it - offered.begin());
    selectFilter(offered[static_cast<size_t>(forward ? (i + 1) % n : (i + n - 1) % n)]);
}

void HistoryPanelContentView::scrollToStart()
{
    scrollView_->scrollToX(0);
}

// Rebuilds the visible list from allEntries_ without reading the store. A query with a search
// scope is matched on the queue and applied later; without one the list is applied before this
// returns. Both paths raise searchGeneration_, so an older match still under way cannot overwrite
// the newer list.
void HistoryPanelContentView::applySelectedFilter(bool resetScrollPosition)
{
    searchApplyWorkItem_.reset();
    const quint64 generation = ++searchGeneration_;
    // The chosen filter may have lost its last entry since it was picked; falling back to all
    // keeps the selection on a filter that is not tied to one kind.
    if (!availableFilters_.count(selectedFilter_)) {
        selectedFilter_ = HistoryPanelFilter::all;
    }
    updateFilterAvailability(availableFilters_);
    updateSearchPlaceholder();
    std::vector<HistoryEntry> filtered = filteredEntries(allEntries_, selectedFilter_, services_.isFavorite);
    const QString query = trimmedQuery();
    // Taken from the unfiltered list, so a filter or query without matches does not disable the
    // delete button while history remains.
    const bool hasAnyEntries = !allEntries_.empty();
    const std::optional<HistorySearchScope> scope = HistoryPanelFilters::searchScope(selectedFilter_);
    if (isSearchMode_ && !query.isEmpty() && scope) {
        const HistoryPanelFilter filter = selectedFilter_;
        ++searchPassCount_;
        MainThread::Delivery delivery(deliveryContext_.get());
        entriesQueue_->async([this, filtered = std::move(filtered), query, scope = *scope, filter, generation,
                                 hasAnyEntries, resetScrollPosition, delivery] {
            std::vector<HistoryEntry> matched;
            std::copy_if(filtered.begin(), filtered.end(), std::back_inserter(matched),
                [&](const HistoryEntry& entry) { return HistorySearchMatcher::matches(entry, query, scope); });
            delivery.post(
                [this, matched = std::move(matched), query, filter, generation, hasAnyEntries, resetScrollPosition] {
                    // Filter and query are compared as well as the generation, because the user
                    // may have changed either while the match ran, before a new pass was started.
                    if (!isActive_ || !isSearchMode_ || generation != searchGeneration_ || filter != selectedFilter_
                        || trimmedQuery() != query) {
                        return;
                    }
                    applyEntries(matched, hasAnyEntries);
                    if (resetScrollPosition) {
                        scrollToStart();
                    }
                });
        });
        return;
    }
    applyEntries(filtered, hasAnyEntries);
    if (resetScrollPosition) {
        scrollToStart();
    }
}

// Installs a new list and resets what referred to the old one: warm-up results, keyboard cursor,
// hover, paging and vanished selections. The selection is pruned before tiles are refreshed, so
// their order numbers count only surviving entries.
void HistoryPanelContentView::applyEntries(const std::vector<HistoryEntry>& entries, bool hasAnyEntries)
{
    ++previewWarmGeneration_;
    dropKeyboardCursor();
    clearHoveredTile();
    visibleEntries_ = entries;
    pruneSelection(entries);
    // Must be set together with visibleEntries_ before reloadData, because configureItem checks an
    // index against both and hides the tile if either is too short.
    renderedEntryCount_ = std::min(static_cast<int>(visibleEntries_.size()), Metrics::pageSize);
    isAppendingPage_ = false;
    lastScrollOriginX_ = scrollView_->originX();
    collectionView_->reloadData();
    // A shorter list may leave the old origin past the end.
    scrollView_->scrollToX(scrollView_->originX());
    refreshTileSelectionStates();
    deleteButton_->setButtonEnabled(hasAnyEntries);
    if (!hasAnyEntries) {
        setDeleteConfirmation(false, true);
    }
    updateEmptyLabel();
    updateContentVisibility();
    // Paging, hover and preview loading depend on the strip's new geometry, so they are posted
    // rather than run in the middle of the replacement.
    MainThread::post(deliveryContext_.get(), [this] {
        loadNextPageIfNeeded();
        syncHoverStateWithCurrentMouse();
        updatePreviewLoading(true, PreviewPrefetchDirection::forward);
    });
}

// Drops selected IDs that are absent from the new list, so a later delete cannot reach entries the
// user no longer sees. A lost anchor moves to the last ID still selected, or to none. If anything
// was dropped, a pending confirmation is withdrawn, since it was given for a different selection.
void HistoryPanelContentView::pruneSelection(const std::vector<HistoryEntry>& entries)
{
    std::set<QString> ids;
    for (const HistoryEntry& entry : entries) {
        ids.insert(historyPanelEntryID(entry));
    }
    const size_t before = selectedEntryIDs_.size();
    std::erase_if(selectedEntryIDs_, [&](const QString& id) { return !ids.count(id); });
    if (lastSelectionAnchorID_ && !ids.count(*lastSelectionAnchorID_)) {
        lastSelectionAnchorID_ = selectedEntryIDs_.empty() ? std::nullopt : std::optional(selectedEntryIDs_.back());
    }
    if (selectedEntryIDs_.size() != before) {
        setDeleteConfirmation(false, true);
    }
}

void HistoryPanelContentView::refreshTileSelectionStates()
{
    for (HistoryPanelTileView* tile : visibleTiles()) {
        const auto it = std::find(selectedEntryIDs_.begin(), selectedEntryIDs_.end(), tile->entryID());
        // The number is the one-based position in selection order, not in the strip. With A, B and
        // C selected, losing B turns C from 3 into 2, which is why all visible tiles are
        // renumbered.
        const std::optional<int> order = it == selectedEntryIDs_.end()
            ? std::nullopt
            : std::optional(static_cast<int>(it - selectedEntryIDs_.begin()) + 1);
        tile->setSelectionState(order, !selectedEntryIDs_.empty());
    }
    updateDeleteButtonPresentation();
}

// Extends the shown part by at most one page. Were the page size 20, a list of 50 would grow from
// 20 to 40 to 50, after which start equals end and nothing happens.
void HistoryPanelContentView::appendNextPage()
{
    const int start = renderedEntryCount_;
    const int end = std::min(static_cast<int>(visibleEntries_.size()), start + Metrics::pageSize);
    if (start >= end) {
        return;
    }
    // Set before the insertion, so that scroll notifications raised by it cannot make
    // loadNextPageIfNeeded start another page. The posted block clears it.
    isAppendingPage_ = true;
    renderedEntryCount_ = end;
    collectionView_->insertItems();
    MainThread::post(deliveryContext_.get(), [this] {
        isAppendingPage_ = false;
        // The content is wider now, so a keyboard target on the new page is revealed again; an
        // earlier attempt may have been clamped to the old width.
        if (isKeyboardNavigationActive()) {
            const auto it = std::find_if(visibleEntries_.begin(), visibleEntries_.end(),
                [&](const HistoryEntry& entry) { return historyPanelEntryID(entry) == *keyboardEntryID_; });
            if (it != visibleEntries_.end()) {
                revealEntry(static_cast<int>(it - visibleEntries_.begin()));
            }
        }
        syncHoverStateWithCurrentMouse();
    });
}

// Gives the first and last rendered index in view, both inclusive, or nothing if no rendered item
// lies there. With an inset of 20, a stride of 110 and a view from 130 to 460, first is floor(110
// / 110) = 1 and last is floor(439 / 110) = 3. Without the subtracted 1, last would be 4, a tile
// that only begins at the right edge.
std::optional<std::pair<int, int>> HistoryPanelContentView::visibleIndexRange() const
{
    if (renderedEntryCount_ <= 0) {
        return std::nullopt;
    }
    const QRectF r = scrollView_->documentVisibleRect();
    const double stride = Metrics::itemSpacing + Metrics::tileSize(presentation_).width();
    const double left = Metrics::sectionInset(presentation_);
    const int first = std::max(0, static_cast<int>(std::floor((r.left() - left) / stride)));
    const int last = static_cast<int>(std::floor((r.left() + r.width() - left - 1) / stride));
    if (renderedEntryCount_ - 1 < first) {
        return std::nullopt;
    }
    return std::pair { first, std::min(std::max(last, first), renderedEntryCount_ - 1) };
}

// Asking has a side effect: once the pointer is 0.5 or more away from where it was at the last
// arrow key, the keyboard cursor is dropped and hover takes over. Smaller jitter leaves the cursor
// in place.
bool HistoryPanelContentView::isKeyboardNavigationActive()
{
    if (!keyboardEntryID_ || !keyboardMouseOrigin_) {
        return false;
    }
    if (QLineF(services_.pointer->location(), *keyboardMouseOrigin_).length() < 0.5) {
        return true;
    }
    dropKeyboardCursor();
    return false;
}

// Moves one entry from the keyboard cursor, or else from the hovered tile. With neither, the first
// press picks the first entry in view, whichever arrow was used. The ends clamp and do not wrap.
void HistoryPanelContentView::moveEntry(bool forward)
{
    if (visibleEntries_.empty()) {
        return;
    }
    std::optional<QString> current;
    if (isKeyboardNavigationActive()) {
        current = keyboardEntryID_;
    } else if (HistoryPanelTileView* hovered = activeHoverTile()) {
        current = hovered->entryID();
    }
    const auto count = static_cast<int>(visibleEntries_.size());
    const auto it = current ? std::find_if(visibleEntries_.begin(), visibleEntries_.end(),
                        [&](const HistoryEntry& entry) { return historyPanelEntryID(entry) == *current; })
                            : visibleEntries_.end();
    int target = 0;
    if (it == visibleEntries_.end()) {
        const auto range = visibleIndexRange();
        target = range ? range->first : 0;
    } else {
        const auto index = static_cast<int>(it - visibleEntries_.begin());
        target = std::clamp(index + (forward ? 1 : -1), 0, count - 1);
    }
    setDeleteConfirmation(false, true);
    // The dropped work item is what would have cleared isScrollingContent_, so the flag is cleared
    // by hand here.
    hoverSyncWorkItem_.reset();
    isScrollingContent_ = false;
    // Cursor and pointer origin are stored before the reveal, because the scrolling it causes asks
    // isKeyboardNavigationActive whether to suspend hover.
    keyboardEntryID_ = historyPanelEntryID(visibleEntries_[static_cast<size_t>(target)]);
    keyboardMouseOrigin_ = services_.pointer->location();
    // One step can land just past the last rendered entry, and revealEntry ignores indexes that
    // are not rendered, so the page comes first.
    if (target >= renderedEntryCount_) {
        appendNextPage();
    }
    revealEntry(target);
    syncHoverStateWithCurrentMouse();
}

// Scrolls only as far as needed to show the item with one spacing of margin. With spacing 10, a
// view from 0 to 300 and an item from 220 to 320, the right edge passes 290, so left becomes 320 -
// 300 + 10 = 30. An item already inside the margins leaves the position as it is.
void HistoryPanelContentView::revealEntry(int index)
{
    if (index < 0 || index >= renderedEntryCount_) {
        return;
    }
    const QRectF v = scrollView_->documentVisibleRect();
    const double sp = Metrics::itemSpacing;
    const QRectF f = collectionView_->itemFrame(index);
    double left = v.left();
    if (f.left() < v.left() + sp) {
        left = f.left() - sp;
    } else if (f.right() > v.right() - sp) {
        left = f.right() - v.width() + sp;
    }
    // The inner max keeps the upper bound from falling below 0 when the content is narrower than
    // the view; std::clamp requires ordered bounds.
    left = std::clamp(left, 0.0, std::max(0.0, collectionView_->contentWidth() - v.width()));
    scrollView_->scrollToX(left);
}

// Fills a strip item for an index, reusing its tile if it has one. An index beyond the rendered
// part can arrive while the list shrinks; its tile is hidden and its load cancelled, so it shows
// no stale entry.
void HistoryPanelContentView::configureItem(HistoryPanelCollectionItem& item, int index)
{
    HistoryPanelTileView* tile = item.tileView();
    if (index >= renderedEntryCount_ || index >= static_cast<int>(visibleEntries_.size())) {
        if (tile) {
            tile->cancelPendingPreviewLoad();
            tile->hide();
        }
        return;
    }
    const HistoryEntry& entry = visibleEntries_[static_cast<size_t>(index)];
    if (tile) {
        tile->reconfigure(entry);
        tile->show();
    } else {
        tile = new HistoryPanelTileView(entry, presentation_, *services_.previews, tileCallbacks());
        item.setTileView(tile);
    }
    const auto it = std::find(selectedEntryIDs_.begin(), selectedEntryIDs_.end(), tile->entryID());
    tile->setSelectionState(it == selectedEntryIDs_.end()
            ? std::nullopt
            : std::optional(static_cast<int>(it - selectedEntryIDs_.begin()) + 1),
        !selectedEntryIDs_.empty());
    // The cache is tried only for an idle tile. On a miss the state becomes loading before the
    // load starts, which keeps startVisibleTilePreviews from starting a second one.
    if (tile->previewLoadState() == HistoryPanelTileView::PreviewLoadState::idle
        && !tile->applyCachedPreviewIfAvailable()) {
        tile->setPreviewLoadState(HistoryPanelTileView::PreviewLoadState::loading);
        tile->loadEntryPreview(tile->advancePreviewLoadGeneration());
    }
}

void HistoryPanelContentView::didEndDisplaying(HistoryPanelCollectionItem& item, int)
{
    HistoryPanelTileView* tile = item.tileView();
    if (!tile) {
        return;
    }
    tile->cancelPendingPreviewLoad();
    // A tile that has left the strip must not stay the hover target, since the space key previews
    // that target's entry.
    if (activeHoverTile_.data() == tile) {
        clearHoveredTile();
    }
}

// Adds a page when the content left beyond the view is no more than the look-ahead. With a content
// width of 2000, a view 1000 wide and its right edge at 1300, 700 remain and the look-ahead is at
// least 750, so a page is added.
void HistoryPanelContentView::loadNextPageIfNeeded()
{
    if (!isActive_ || isAppendingPage_ || renderedEntryCount_ >= static_cast<int>(visibleEntries_.size())) {
        return;
    }
    const QRectF visible = scrollView_->documentVisibleRect();
    const double remaining = collectionView_->contentWidth() - visible.right();
    const double lookAhead = std::max(0.75 * scrollView_->width(), Metrics::lookAheadDistance(presentation_));
    if (lookAhead >= remaining) {
        appendNextPage();
    }
}

void HistoryPanelContentView::scrollBoundsDidChange()
{
    const double origin = scrollView_->originX();
    const double old = lastScrollOriginX_;
    // Stored before the calls below, which can move the strip and bring control back here; the
    // local copy still gives this step's direction.
    lastScrollOriginX_ = origin;
    if (origin != old || std::isnan(origin)) {
        suspendHoverUpdatesDuringScrolling();
    }
    loadNextPageIfNeeded();
    startVisibleTilePreviews();
    updatePreviewLoading(false, origin < old ? PreviewPrefetchDirection::backward : PreviewPrefetchDirection::forward);
}

// Clears hover at the first scroll step and brings it back after a pause of 0.08. Later steps
// replace the stored work item without clearing again. Scrolling caused by the keyboard cursor is
// exempt, as the cursor decides the active tile then.
void HistoryPanelContentView::suspendHoverUpdatesDuringScrolling()
{
    if (!isActive_ || isKeyboardNavigationActive()) {
        return;
    }
    if (!isScrollingContent_) {
        isScrollingContent_ = true;
        clearHoveredTile();
    }
    hoverSyncWorkItem_ = services_.clock->after(0.08, [this] {
        if (!isActive_) {
            return;
        }
        hoverSyncWorkItem_.reset();
        isScrollingContent_ = false;
        syncHoverStateWithCurrentMouse();
    });
}

// Starts previews for shown tiles that are still idle. Inside the switch, continue means the tile
// is finished, while break leads to the load at the bottom: text already in memory and cached
// images are set at once, anything else is loaded.
void HistoryPanelContentView::startVisibleTilePreviews()
{
    const int pixelSize = Metrics::previewPixelSize(presentation_);
    for (HistoryPanelTileView* tile : visibleTiles()) {
        if (!tile->isVisible() || tile->previewLoadState() != HistoryPanelTileView::PreviewLoadState::idle) {
            continue;
        }
        const HistoryEntry& entry = tile->entry();
        switch (entry.kind.type) {
        case HistoryEntryKind::Type::color:
            continue;
        case HistoryEntryKind::Type::text:
            if (const auto text = entry.kind.text ? entry.kind.text->loadedValue() : std::nullopt) {
                tile->configureTextPreview(*text);
                continue;
            }
            break;
        case HistoryEntryKind::Type::image:
        case HistoryEntryKind::Type::video: {
            const bool video = entry.kind.type == HistoryEntryKind::Type::video;
            const auto cached = services_.previews->cachedPreview(HistoryImagePreviewLoader::cacheKey(
                video ? QStringLiteral("video") : QStringLiteral("image"), entry.fileURL, pixelSize));
            if (cached) {
                const QSize size(cached->pixelWidth, cached->pixelHeight);
                video ? tile->configureVideoPreview(cached->image, size)
                      : tile->configureImagePreview(cached->image, size);
                continue;
            }
            break;
        }
        case HistoryEntryKind::Type::files:
            break;
        }
        tile->setPreviewLoadState(HistoryPanelTileView::PreviewLoadState::loading);
        tile->loadEntryPreview(tile->advancePreviewLoadGeneration());
    }
}

// Picks the entries to prefetch, with end exclusive. For 40 entries with 5 to 8 in view, the
// initial window is 5 to 22, backward is 0 to 4 and forward is 9 to 17. Scroll windows leave out
// what is in view, as those tiles load their own previews. The limit is the whole list, so entries
// of a page not yet rendered can be included.
void HistoryPanelContentView::updatePreviewLoading(bool initial, PreviewPrefetchDirection direction)
{
    if (!isActive_ || visibleEntries_.empty()) {
        return;
    }
    const auto count = static_cast<int>(visibleEntries_.size());
    const auto range = visibleIndexRange();
    int begin = 0;
    int end = 0;
    if (initial) {
        startVisibleTilePreviews();
        begin = range ? range->first : 0;
        end = std::min(count, begin + initialPrefetchCount);
    } else if (!range) {
        end = std::min(count, initialPrefetchCount);
    } else if (direction == PreviewPrefetchDirection::backward) {
        begin = std::max(0, range->first - scrollPrefetchCount);
        end = range->first;
    } else {
        begin = range->second + 1;
        end = std::min(count, range->second + 1 + scrollPrefetchCount);
    }
    std::vector<HistoryEntry> window;
    for (int i = begin; i < end; ++i) {
        window.push_back(visibleEntries_[static_cast<size_t>(i)]);
    }
    prefetchPreviews(window);
}

// The argument is the complete wanted window, not an addition: requests for entries outside it are
// cancelled. An empty window, as when scrolling forward at the end of the list, therefore cancels
// all of them.
void HistoryPanelContentView::prefetchPreviews(const std::vector<HistoryEntry>& entries)
{
    std::set<QString> ids;
    for (const HistoryEntry& entry : entries) {
        ids.insert(historyPanelEntryID(entry));
    }
    // Texts are read once per stay in the window, not again on every scroll step while the read runs.
    std::erase_if(textPrefetches_, [&](const QString& id) { return !ids.count(id); });
    for (auto it = previewPrefetchRequests_.begin(); it != previewPrefetchRequests_.end();) {
        if (!ids.count(it->first)) {
            it->second->cancel();
            it = previewPrefetchRequests_.erase(it);
        } else {
            ++it;
        }
    }
    const int pixelSize = Metrics::previewPixelSize(presentation_);
    for (const HistoryEntry& entry : entries) {
        const QString id = historyPanelEntryID(entry);
        // A request stays in the map until it finishes or leaves the window, so repeated scroll
        // steps do not ask for the same image twice.
        if (previewPrefetchRequests_.count(id)) {
            continue;
        }
        const bool video = entry.kind.type == HistoryEntryKind::Type::video;
        switch (entry.kind.type) {
        case HistoryEntryKind::Type::text:
            if (entry.kind.text && textPrefetches_.insert(id).second) {
                entry.kind.text->preload();
            }
            break;
        case HistoryEntryKind::Type::image:
        case HistoryEntryKind::Type::video: {
            const QString key = HistoryImagePreviewLoader::cacheKey(
                video ? QStringLiteral("video") : QStringLiteral("image"), entry.fileURL, pixelSize);
            if (services_.previews->cachedPreview(key)) {
                break;
            }
            // Removing the finished request lets a later window ask again if the image is no
            // longer cached.
            auto done = [this, id](const HistoryImagePreview&) { previewPrefetchRequests_.erase(id); };
            previewPrefetchRequests_[id] = video ? services_.previews->loadVideoFrame(entry.fileURL, pixelSize,
                                               HistoryImagePreviewLoadPriority::prefetch, std::move(done))
                                                 : services_.previews->load(entry.fileURL, pixelSize,
                                                     HistoryImagePreviewLoadPriority::prefetch, std::move(done));
            break;
        }
        case HistoryEntryKind::Type::color:
        case HistoryEntryKind::Type::files:
            break;
        }
    }
}

std::vector<QString> HistoryPanelContentView::prefetchedEntryIDs() const
{
    std::vector<QString> ids;
    for (const auto& [id, request] : previewPrefetchRequests_) {
        ids.push_back(id);
    }
    return ids;
}

// Prefetches the first 18 entries of the current filter without needing an active panel or
// touching the visible list. Once applyEntries has installed a list it raises the generation, so a
// late warm-up cannot replace the window chosen for what is on screen.
void HistoryPanelContentView::warmInitialPreviewWindow()
{
    const quint64 generation = ++previewWarmGeneration_;
    HistoryManager* store = services_.store;
    auto isFavorite = services_.isFavorite;
    const HistoryPanelFilter filter = selectedFilter_;
    MainThread::Delivery delivery(deliveryContext_.get());
    entriesQueue_->async([this, store, isFavorite, filter, generation, delivery] {
        std::vector<HistoryEntry> entries = HistoryPanelFilters::filteredEntries(
            store ? store->displayEntries() : std::vector<HistoryEntry> {}, filter, isFavorite);
        if (entries.size() > static_cast<size_t>(initialPrefetchCount)) {
            entries.resize(initialPrefetchCount);
        }
        delivery.post([this, entries = std::move(entries), generation] {
            if (generation == previewWarmGeneration_) {
                prefetchPreviews(entries);
            }
        });
    });
}
