/*
 * Keeps the state of a browsable, filterable and searchable list of history entries in one widget
 * and acts as the data source for the collection view that draws it. Entries narrow in stages:
 * allEntries_ feeds visibleEntries_, and renderedEntryCount_ tells the collection how many of
 * those exist for it so far. Selection and the keyboard cursor are kept as entry IDs, not
 * positions, so they still name the same entry after the list is reordered or filtered. Reloads,
 * searches, previews and pointer tracking end at different times, so each has its own flag,
 * counter or timer here.
 */
#pragma once

#include "History/Panel/HistoryPanelClock.h"
#include "History/Panel/HistoryPanelCollectionView.h"
#include "History/Panel/HistoryPanelFilter.h"
#include "History/Panel/HistoryPanelPresentation.h"
#include "History/Panel/HistoryPanelServices.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Store/HistoryEntry.h"
#include "History/Store/HistoryFileReferences.h"
#include "Platform/NotificationCenter.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// Forward declarations suffice for types held here through pointers. Code that calls into them, or
// destroys one through a unique_ptr, needs the full header.
class HistoryFileQuickLookWindowController;
class HistoryImagePreviewRequest;
class HistoryPanelActionButton;
class HistoryPanelDeleteButton;
class HistoryPanelFilterButton;
class HistoryPanelFilterScrollView;
class HistoryPanelScrollView;
class HistoryPanelSearchField;
class HistoryPanelShortcutGuideView;
class QLabel;
class QVariantAnimation;
class SerialQueue;

// The body of the history panel, in the dialog and in the notch island:
// filter chips, search, the action buttons and a sideways strip of entry
// tiles that grows page by page. It owns every piece of browsing state.
class HistoryPanelContentView final : public QWidget, private HistoryPanelCollectionDataSource {
public:
    enum class PreviewPrefetchDirection { forward, backward };

    HistoryPanelContentView(HistoryPanelPresentation presentation, std::function<void()> onRequestDismiss,
        std::function<void(bool)> onLockStateChanged, std::function<void(const HistoryEntry&)> onEditEntry,
        HistoryPanelServices services, QWidget* parent = nullptr);
    // Has to be defined where SerialQueue is complete, because entriesQueue_ is a unique_ptr to a
    // type only declared here. An implicit or inline destructor would not compile for users of
    // this header.
    ~HistoryPanelContentView() override;

    // Static, with the favorite test passed in, so the result can be computed without a panel and
    // does not depend on the selected filter or the search text.
    static std::vector<HistoryEntry> filteredEntries(const std::vector<HistoryEntry>& entries,
        HistoryPanelFilter filter, const HistoryPanelFilters::FavoriteTest& isFavorite);
    static std::set<HistoryPanelFilter> availableFilters(
        const std::vector<HistoryEntry>& entries, const HistoryPanelFilters::FavoriteTest& isFavorite);

    HistoryPanelPresentation presentation() const { return presentation_; }
    // Both callbacks are public and can be replaced after construction, while onEditEntry_ is
    // fixed inside the class. Calling an empty std::function throws, so check before calling if
    // one may be unset.
    std::function<void()> onRequestDismiss;
    std::function<void(bool)> onLockStateChanged;

    void setActive(bool active);
    bool isActive() const { return isActive_; }
    void resetTransientState(bool animated);
    void syncHoverStateWithCurrentMouse();
    void historyDidUpdate();
    void refreshLocalization();

    // The filter strip's width in the notch (nothing in the dialog).
    std::optional<double> filterViewportWidth() const { return filterViewportWidth_; }
    void setFilterViewportWidth(double width);

    // Lock.
    bool isLocked() const { return isLocked_; }
    void setLocked(bool locked);
    void updateLockButtonPresentation();
    void toggleLockClicked();

    // Loading, filters and paging.
    void reloadEntries();
    void selectFilter(HistoryPanelFilter filter);
    void cycleFilter(bool forward);
    void applySelectedFilter(bool resetScrollPosition);
    void appendNextPage();
    // An empty optional stands for having no range at all, so callers must test it before reading
    // either index.
    std::optional<std::pair<int, int>> visibleIndexRange() const;
    // Unlike the plain state getters this is not const, so asking may change the panel's state.
    bool isKeyboardNavigationActive();
    void moveEntry(bool forward);
    void revealEntry(int index);

    // Search.
    void beginSearchMode();
    // The two flags are independent: leaving search with updateResults false lets a caller that
    // refreshes the list itself avoid a second pass.
    void endSearchMode(bool animated, bool updateResults);
    void searchTextDidChange(const QString& text);
    void clearSearchText();
    void setSearchInputActive(bool active);

    // Selection and clicks on tiles.
    std::vector<HistoryEntry> selectedEntries() const;
    // Returns copies, so the result stays valid if the panel reloads or the selection changes
    // while the caller works on it.
    std::vector<HistoryEntry> selectedImageEntries() const;
    void toggleSelection(const HistoryEntry& entry);
    void selectRange(const QString& anchorID, const QString& targetID);
    void selectAll();
    void handleSelectionToggle(HistoryPanelTileView& tile, Qt::KeyboardModifiers modifiers);
    void handlePrimaryClick(HistoryPanelTileView& tile, Qt::KeyboardModifiers modifiers);
    std::vector<HistoryEntry> dragEntries(const HistoryPanelTileView& tile) const;
    void handleFavoriteToggle(HistoryPanelTileView& tile);
    const std::optional<QString>& lastSelectionAnchorID() const { return lastSelectionAnchorID_; }

    // Delete and the other header buttons.
    void deleteHistoryClicked();
    void setDeleteConfirmation(bool confirming, bool animated);
    void showHistoryInFinderClicked();
    void openSettingsClicked();
    void setShortcutGuideVisible(bool visible);

    // The toast after a removal (empty when there is nothing to say).
    static QString removalToastText(bool clearAll, int removed, int keptFavorites);

    // A key pressed in the panel's window; true when the panel used it.
    bool handleKeyPress(QKeyEvent* event);
    // Opens the preview on the entry, browsing the shown entries of its kind;
    // a file list opens the files of every shown list.
    void presentPreview(const HistoryEntry& start);
    void presentFilePreview(const HistoryEntry& start);
    HistoryFileQuickLookWindowController* filePreviewController() const;

    // State, for the owner and for tests.
    HistoryPanelFilter selectedFilter() const { return selectedFilter_; }
    const std::set<HistoryPanelFilter>& offeredFilters() const { return availableFilters_; }
    // This and the other getters that return references expose the live members. Copy the data
    // before calling anything that may reload, filter or change the selection, or the reference
    // will show the new contents and iterators into it may dangle.
    const std::vector<HistoryEntry>& allEntries() const { return allEntries_; }
    const std::vector<HistoryEntry>& visibleEntries() const { return visibleEntries_; }
    int renderedEntryCount() const { return renderedEntryCount_; }
    bool hasLoadedEntries() const { return hasLoadedEntries_; }
    bool needsEntriesReload() const { return needsEntriesReload_; }
    bool isSearchMode() const { return isSearchMode_; }
    bool isSearchInputActive() const { return isSearchInputActive_; }
    const QString& searchQuery() const { return searchQuery_; }
    bool isConfirmingDelete() const { return isConfirmingDelete_; }
    bool isShowingShortcutGuide() const { return isShowingShortcutGuide_; }
    const std::vector<QString>& selectedEntryIDs() const { return selectedEntryIDs_; }
    HistoryPanelTileView* activeHoverTile() const;
    const std::optional<QString>& keyboardEntryID() const { return keyboardEntryID_; }
    std::vector<QString> prefetchedEntryIDs() const;
    int searchPassCount() const { return searchPassCount_; }

    HistoryPanelFilterScrollView* filterScrollView() const { return filterScrollView_; }
    HistoryPanelFilterButton* filterButton(HistoryPanelFilter filter) const;
    HistoryPanelScrollView* scrollView() const { return scrollView_; }
    HistoryPanelCollectionView* collectionView() const { return collectionView_; }
    HistoryPanelSearchField* searchField() const { return searchField_; }
    HistoryPanelDeleteButton* deleteButton() const { return deleteButton_; }
    HistoryPanelActionButton* lockButton() const { return lockButton_; }
    HistoryPanelActionButton* settingsButton() const { return settingsButton_; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    QWidget* header() const { return header_; }
    HistoryPanelShortcutGuideView* shortcutGuideView() const { return shortcutGuideView_; }
    std::vector<HistoryPanelTileView*> visibleTiles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // HistoryPanelCollectionDataSource
    int numberOfItems() const override { return renderedEntryCount_; }
    // Items are the collection view's, handed over only to be filled for an index below
    // numberOfItems(). The data source base is private, so code outside the class cannot pass this
    // view off as one.
    void configureItem(HistoryPanelCollectionItem& item, int index) override;
    void didEndDisplaying(HistoryPanelCollectionItem& item, int index) override;

    void buildLayout();
    HistoryPanelTileView::Callbacks tileCallbacks();
    void layoutHeader();
    void updateLocalizedCopy();
    void updateDeleteButtonPresentation();
    void updateSearchPlaceholder();
    void updateEmptyLabel();
    void updateContentVisibility();
    void updateHistoryPreviewHotkey();
    void releasePreviewHotkey();
    bool isFilePreviewVisible() const;
    void closeFilePreview();
    void closePreviews();
    void closePreviewForTearDown();
    // A preview the panel opened went away: hover, the Space key and the keyboard come back.
    void previewDidClose();
    // The index counts files, not entries, because one entry can hold several. With lists of 2, 3
    // and 1 files, all kept, the file of the third entry sits at index 5 rather than 2.
    std::vector<HistoryFileReferences::Reference> filePreviewReferences(
        const HistoryEntry& start, int* initialIndex) const;
    void updateFilterAvailability(const std::set<HistoryPanelFilter>& filters);
    void updateFilterSelection();
    void warmInitialPreviewWindow();
    // hasAnyEntries is separate because an empty vector is ambiguous: ten entries of which none
    // match gives an empty list and true, while an empty history gives an empty list and false.
    void applyEntries(const std::vector<HistoryEntry>& entries, bool hasAnyEntries);
    void pruneSelection(const std::vector<HistoryEntry>& entries);
    void refreshTileSelectionStates();
    void loadNextPageIfNeeded();
    void scrollBoundsDidChange();
    void suspendHoverUpdatesDuringScrolling();
    void updateActiveHoverTile(HistoryPanelTileView& tile, bool hovered, bool fromKeyboard);
    void clearHoveredTile();
    void dropKeyboardCursor();
    void startVisibleTilePreviews();
    void updatePreviewLoading(bool initial, PreviewPrefetchDirection direction);
    void prefetchPreviews(const std::vector<HistoryEntry>& entries);
    void scrollToStart();
    void updateSearchPresentation(bool searching, bool animated);
    // Returns a point that can serve as the origin for startSearchMouseMovementTracking. An origin
    // taken before the cursor was moved would make that jump itself count as pointer movement.
    QPointF moveCursorToSearchField();
    void startSearchMouseMovementTracking(QPointF origin);
    void stopSearchMouseMovementTracking();
    void endSearchInputFromMouse();
    // Whether the pointer at this place has moved away from where search input began.
    bool isSearchMouseMovement(QPointF screenPoint) const;
    // Takes one count more than removalToastText, which has no parameter for entries that could
    // not be removed, so that case has to be dealt with here.
    static void showRemovalToast(bool clearAll, int removed, int keptFavorites, int notRemoved);
    void clearSelection();
    bool admitsFavorite(const QUrl& url) const;
    QString trimmedQuery() const;

    HistoryPanelPresentation presentation_;
    std::function<void(const HistoryEntry&)> onEditEntry_;
    HistoryPanelServices services_;

    HistoryPanelFilter selectedFilter_ = HistoryPanelFilter::all;
    std::map<HistoryPanelFilter, HistoryPanelFilterButton*> filterButtons_;
    QWidget* header_ = nullptr;
    HistoryPanelFilterScrollView* filterScrollView_ = nullptr;
    std::unique_ptr<SerialQueue> entriesQueue_;
    HistoryPanelScrollView* scrollView_ = nullptr;
    HistoryPanelCollectionView* collectionView_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    HistoryPanelDeleteButton* deleteButton_ = nullptr;
    HistoryPanelActionButton* infoButton_ = nullptr;
    HistoryPanelActionButton* finderButton_ = nullptr;
    HistoryPanelActionButton* lockButton_ = nullptr;
    HistoryPanelActionButton* settingsButton_ = nullptr;
    QWidget* actionButtonsContainer_ = nullptr;
    HistoryPanelSearchField* searchField_ = nullptr;
    HistoryPanelShortcutGuideView* shortcutGuideView_ = nullptr;
    double deleteButtonWidth_ = 28;
    double actionButtonsTrailing_ = 0;
    double searchFieldTrailing_ = 272;
    // Empty means no width was given, which is different from a width of 0.
    std::optional<double> filterViewportWidth_;
    QVariantAnimation* deleteWidthAnimation_ = nullptr;
    QVariantAnimation* searchAnimation_ = nullptr;

    // A QPointer turns null when the tile is deleted, so a tile that goes away cannot leave a
    // dangling hover target. Test it before each use.
    QPointer<HistoryPanelTileView> activeHoverTile_;
    std::optional<QString> keyboardEntryID_;
    // Optional because (0, 0) is a real screen position and could not mark the absence of one. The
    // same holds for searchMouseOrigin_.
    std::optional<QPointF> keyboardMouseOrigin_;
    std::vector<HistoryEntry> allEntries_;
    std::vector<HistoryEntry> visibleEntries_;
    // Starts with the same value as selectedFilter_, so the initial selection is among the offered
    // filters before anything has loaded.
    std::set<HistoryPanelFilter> availableFilters_ { HistoryPanelFilter::all };
    // Reported to the collection view in place of visibleEntries_.size(). With 200 visible entries
    // and 50 rendered, the collection knows of 50 items. It must not exceed the size of
    // visibleEntries_, since item indexes are drawn from this count.
    int renderedEntryCount_ = 0;
    bool isAppendingPage_ = false;
    // A vector keeps the order in which IDs were added, which a set would lose. It does not reject
    // duplicates by itself, so code that adds an ID must check for it first.
    std::vector<QString> selectedEntryIDs_;
    std::optional<QString> lastSelectionAnchorID_;
    // A number noted when a reload starts can be compared with this one when its result arrives: a
    // reload begun at 4 is out of date once this reads 5. A flag could not tell two overlapping
    // reloads apart.
    quint64 reloadGeneration_ = 0;
    bool isActive_ = false;
    bool isReloading_ = false;
    // Tells a history that has not been loaded from one that loaded and turned out empty; the
    // entry vectors are empty in both cases.
    bool hasLoadedEntries_ = false;
    bool needsEntriesReload_ = true;
    bool isConfirmingDelete_ = false;
    quint64 previewWarmGeneration_ = 0;
    // Shared ownership: erasing an entry drops only the panel's share, and a request lives on
    // while something else still holds it.
    std::map<QString, std::shared_ptr<HistoryImagePreviewRequest>> previewPrefetchRequests_;
    std::set<QString> textPrefetches_;
    double lastScrollOriginX_ = 0;
    std::unique_ptr<HistoryPanelClock::Timer> hoverSyncWorkItem_;
    bool isScrollingContent_ = false;
    bool isShowingShortcutGuide_ = false;
    bool isLocked_ = false;
    // Search mode and active input are separate states, so the mode can stay on while the input is
    // inactive. Code that changes one must decide about the other.
    bool isSearchMode_ = false;
    bool isSearchInputActive_ = false;
    std::unique_ptr<HistoryPanelClock::Timer> searchMouseTrackingTimer_;
    std::optional<QPointF> searchMouseOrigin_;
    bool searchMouseMonitorInstalled_ = false;
    QString searchQuery_;
    // Holds one timer at most: assigning a new one destroys its predecessor, and null means none
    // is held.
    std::unique_ptr<HistoryPanelClock::Timer> searchApplyWorkItem_;
    quint64 searchGeneration_ = 0;
    quint64 searchAnimationGeneration_ = 0;
    int searchPassCount_ = 0;
    bool previewHotkeyHeld_ = false;
    // A preview window is open: Space belongs to it.
    bool isPreviewOpen_ = false;
    bool isTearingDown_ = false;
    QPointer<HistoryFileQuickLookWindowController> filePreviewController_;

    std::vector<std::unique_ptr<NotificationCenter::ObserverToken>> observers_;
    // Lets work coming back from the queue find out whether the view still exists.
    std::unique_ptr<QObject> deliveryContext_;
};
