/*
 * Runs the panel's content: a header with filter chips, action buttons and a search field, and
 * below it the tile strip, the shortcut guide or a label for an empty list. buildLayout() creates
 * the children once and wires their callbacks to methods here; resizeEvent() and layoutHeader()
 * place them. A history change marks the entries as stale and reloads them at once while the panel
 * is active, otherwise setActive(true) does so if they are still marked. Pointer and keyboard
 * share one active hover tile, and that tile together with the panel's mode decides whether the
 * preview hotkey is held.
 */
#include "History/Panel/HistoryPanelContentView.h"

#include "History/Panel/HistoryPanelActionButton.h"
#include "History/Panel/HistoryPanelCollectionItem.h"
#include "History/Panel/HistoryPanelDeleteButton.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelFilterButton.h"
#include "History/Panel/HistoryPanelFilterScrollView.h"
#include "History/Panel/HistoryPanelPointer.h"
#include "History/Panel/HistoryPanelScrollView.h"
#include "History/Panel/HistoryPanelSearchField.h"
#include "History/Panel/HistoryPanelShortcutGuideView.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Panel/HistoryPanelWidgetEffects.h"
#include "History/Panel/HistoryPreviewHotkey.h"
#include "History/Store/HistoryImagePreviewRequest.h"
#include "Platform/SerialQueue.h"
#include "UI/ChromeText.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QLabel>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace Metrics = HistoryPanelPresentationMetrics;

namespace {

constexpr double headerTop = 12;
constexpr double headerHeight = 34;
constexpr double controlHeight = 28;
constexpr double actionSpacing = 8;
constexpr double searchFieldWidth = 252;

} // namespace

std::vector<HistoryEntry> HistoryPanelContentView::filteredEntries(const std::vector<HistoryEntry>& entries,
    HistoryPanelFilter filter, const HistoryPanelFilters::FavoriteTest& isFavorite)
{
    return HistoryPanelFilters::filteredEntries(entries, filter, isFavorite);
}

std::set<HistoryPanelFilter> HistoryPanelContentView::availableFilters(
    const std::vector<HistoryEntry>& entries, const HistoryPanelFilters::FavoriteTest& isFavorite)
{
    return HistoryPanelFilters::availableFilters(entries, isFavorite);
}

HistoryPanelContentView::HistoryPanelContentView(HistoryPanelPresentation presentation,
    std::function<void()> onRequestDismiss, std::function<void(bool)> onLockStateChanged,
    std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services, QWidget* parent)
    : QWidget(parent)
    , onRequestDismiss(std::move(onRequestDismiss))
    , onLockStateChanged(std::move(onLockStateChanged))
    , presentation_(presentation)
    , onEditEntry_(std::move(onEditEntry))
    , services_(std::move(services))
    , entriesQueue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.historyPanelEntries")))
    , deliveryContext_(std::make_unique<QObject>())
{
    // A missing favourite test is replaced by one that says no, so admitsFavorite() can call it
    // without a check.
    if (!services_.isFavorite) {
        services_.isFavorite = [](const QUrl&) { return false; };
    }
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    buildLayout();
    // The notification center is optional; without it the panel gets no word of history or
    // language changes from here.
    if (services_.center) {
        observers_.push_back(
            services_.center->addObserver(NotificationNames::historyDidUpdate, [this] { historyDidUpdate(); }));
        observers_.push_back(
            services_.center->addObserver(NotificationNames::languageDidChange, [this] { refreshLocalization(); }));
    }
    warmInitialPreviewWindow();
}

HistoryPanelContentView::~HistoryPanelContentView()
{
    closePreviewForTearDown();
    // Observers go early, because their callbacks use members that the following lines take apart.
    observers_.clear();
    stopSearchMouseMovementTracking();
    searchApplyWorkItem_.reset();
    hoverSyncWorkItem_.reset();
    // Requests are cancelled before the map lets go of them, so that prefetching does not go on
    // for a panel that is gone.
    for (auto& [id, request] : previewPrefetchRequests_) {
        request->cancel();
    }
    previewPrefetchRequests_.clear();
    releasePreviewHotkey();
    // Results still on their way back are dropped with the context.
    deliveryContext_.reset();
    entriesQueue_.reset();
}

void HistoryPanelContentView::buildLayout()
{
    header_ = new QWidget(this);
    filterScrollView_ = new HistoryPanelFilterScrollView(header_);
    // Chips are added in the order of allCases, and each callback keeps its own copy of the filter
    // it selects.
    for (HistoryPanelFilter filter : HistoryPanelFilters::allCases) {
        auto* button = new HistoryPanelFilterButton(filter);
        button->onAction = [this, filter] { selectFilter(filter); };
        filterButtons_[filter] = button;
        filterScrollView_->addChip(button);
    }
    // No entries are loaded yet, so the panel starts with the filter that shows everything.
    updateFilterAvailability({ HistoryPanelFilter::all });

    actionButtonsContainer_ = new QWidget(header_);
    deleteButton_ = new HistoryPanelDeleteButton(actionButtonsContainer_);
    infoButton_ = new HistoryPanelActionButton(QStringLiteral("info.circle"),
        Localizer::string(QStringLiteral("historyPanelShortcutGuide")), actionButtonsContainer_);
    finderButton_ = new HistoryPanelActionButton(
        QStringLiteral("folder"), Localizer::string(QStringLiteral("historyShowInFinder")), actionButtonsContainer_);
    lockButton_ = new HistoryPanelActionButton(
        QStringLiteral("lock"), Localizer::string(QStringLiteral("historyPanelLock")), actionButtonsContainer_);
    settingsButton_ = new HistoryPanelActionButton(
        QStringLiteral("gearshape"), Localizer::string(QStringLiteral("settings")), actionButtonsContainer_);
    deleteButton_->onAction = [this] { deleteHistoryClicked(); };
    infoButton_->onAction = [this] {
        // Opening or closing the guide also ends a pending delete confirmation, so the two are not
        // on screen together by this button.
        setDeleteConfirmation(false, true);
        setShortcutGuideVisible(!isShowingShortcutGuide_);
    };
    finderButton_->onAction = [this] { showHistoryInFinderClicked(); };
    lockButton_->onAction = [this] { toggleLockClicked(); };
    settingsButton_->onAction = [this] { openSettingsClicked(); };

    searchField_ = new HistoryPanelSearchField(header_);
    // The header starts with the buttons in view and the search field both hidden and transparent.
    searchField_->hide();
    HistoryPanelWidgetEffects::setOpacity(searchField_, 0);
    HistoryPanelWidgetEffects::setOpacity(actionButtonsContainer_, 1);
    searchField_->onTextChanged = [this](const QString& text) { searchTextDidChange(text); };
    searchField_->onClear = [this] { clearSearchText(); };
    searchField_->onEditingStateChanged = [this](bool editing) { setSearchInputActive(editing); };

    scrollView_ = new HistoryPanelScrollView(this);
    // The panel is the strip's data source. Setting size, spacing and inset causes no calls back
    // into it, because the item count stays 0 until reloadData() or insertItems() asks for it.
    collectionView_ = new HistoryPanelCollectionView(*this);
    collectionView_->setItemSize(Metrics::tileSize(presentation_));
    collectionView_->setSpacing(Metrics::itemSpacing);
    collectionView_->setSectionInset(Metrics::sectionInset(presentation_));
    scrollView_->setDocumentView(collectionView_);
    scrollView_->onBoundsChanged = [this] { scrollBoundsDidChange(); };

    shortcutGuideView_ = new HistoryPanelShortcutGuideView(presentation_, this);
    shortcutGuideView_->hide();

    emptyLabel_ = new QLabel(this);
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setFont(ChromeText::systemFont(13, QFont::Medium));
    emptyLabel_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 122);"));
    emptyLabel_->hide();

    deleteWidthAnimation_ = new QVariantAnimation(this);
    deleteWidthAnimation_->setDuration(220);
    deleteWidthAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step lays out the whole header, so the filter strip gives way while the delete button
    // grows.
    QObject::connect(deleteWidthAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        deleteButtonWidth_ = value.toDouble();
        layoutHeader();
    });
    searchAnimation_ = new QVariantAnimation(this);
    searchAnimation_->setDuration(260);
    searchAnimation_->setEasingCurve(QEasingCurve::InOutQuad);

    // Must come after all children are created, as it sets texts on the chips, buttons, guide,
    // search field and empty label without checking for null.
    updateLocalizedCopy();
    // The panel's local monitor: events of its own window, seen once each, at the window.
    QCoreApplication::instance()->installEventFilter(this);
}

void HistoryPanelContentView::resizeEvent(QResizeEvent*)
{
    const double headerInset = Metrics::headerInset(presentation_);
    const double gridInset = Metrics::gridInset(presentation_);
    header_->setGeometry(
        QRectF(headerInset, headerTop, std::max(0.0, width() - 2 * headerInset), headerHeight).toAlignedRect());
    // The grid starts at 12 + 34 + 12 = 58, one gap below the header. The sizes below are held at
    // 0 or more, so a very small panel gives empty rectangles instead of negative ones.
    const double gridTop = headerTop + headerHeight + 12;
    const QRectF grid(
        gridInset, gridTop, std::max(0.0, width() - 2 * gridInset), std::max(0.0, height() - gridTop - gridInset));
    scrollView_->setGeometry(grid.toAlignedRect());
    // The guide starts right under the header at 46, without the grid's gap, and reaches down to
    // the panel's bottom edge.
    shortcutGuideView_->setGeometry(
        QRectF(grid.left(), headerTop + headerHeight, grid.width(), std::max(0.0, height() - headerTop - headerHeight))
            .toAlignedRect());
    const double labelWidth = std::max(0.0, grid.width() - 40);
    emptyLabel_->setGeometry(
        QRectF(grid.center().x() - labelWidth / 2, grid.center().y() - 12, labelWidth, 24).toAlignedRect());
    // Setting the size resizes the strip and places its cells again, so it is skipped when nothing
    // changed.
    if (collectionView_->itemSize() != Metrics::tileSize(presentation_)) {
        collectionView_->setItemSize(Metrics::tileSize(presentation_));
    }
    layoutHeader();
    // Comes last because the visible part depends on the geometry just given to the scroll view;
    // this decides which cells exist.
    collectionView_->setVisibleRect(scrollView_->documentVisibleRect());
}

// Places the header from the right: first the action buttons, then the search field, and the
// filter strip takes what is left. The animated delete width and the two trailing offsets come in
// here, so a change to one of them needs a new call.
void HistoryPanelContentView::layoutHeader()
{
    if (!searchField_) {
        return; // still being built
    }
    const double headerWidth = header_->width();
    const double y = (headerHeight - controlHeight) / 2;
    // The delete button plus four buttons of 28, each with a gap of 8 before it: with the delete
    // button at 28 this is 28 + 144 = 172.
    const double containerWidth = deleteButtonWidth_ + 4 * (controlHeight + actionSpacing);
    // The offset is added to the right edge, so a positive value pushes the buttons beyond the
    // header and a negative one pulls them in.
    const double containerRight = headerWidth + actionButtonsTrailing_;
    actionButtonsContainer_->setGeometry(
        QRectF(containerRight - containerWidth, y, containerWidth, controlHeight).toAlignedRect());
    deleteButton_->setGeometry(QRectF(0, 0, deleteButtonWidth_, controlHeight).toAlignedRect());
    // With the delete button at 28 the others start at 36, 72, 108 and 144, and the last ends at
    // 172, the container's width.
    double x = deleteButtonWidth_ + actionSpacing;
    for (QWidget* button : { static_cast<QWidget*>(infoButton_), static_cast<QWidget*>(finderButton_),
             static_cast<QWidget*>(lockButton_), static_cast<QWidget*>(settingsButton_) }) {
        button->move(static_cast<int>(std::lround(x)), 0);
        x += controlHeight + actionSpacing;
    }
    const double searchRight = headerWidth + searchFieldTrailing_;
    searchField_->setGeometry(
        QRectF(searchRight - searchFieldWidth, y, searchFieldWidth, controlHeight).toAlignedRect());
    // The strip is no wider than its chips and stays 12 clear of both the buttons and the search
    // field. With a header of 700, offsets of 0 and a delete width of 28, the buttons leave 516
    // and the field 436, so 436 is the limit.
    double stripWidth = std::min({ filterScrollView_->fittingWidth(), containerRight - containerWidth - 12,
        searchRight - searchFieldWidth - 12 });
    // A given viewport width can narrow the strip further but not widen it. It also keeps a strip
    // of 1 when the header has no room: for a viewport of 120 and a remainder of -30, the result
    // is 1.
    if (filterViewportWidth_) {
        stripWidth = std::min(stripWidth, *filterViewportWidth_);
        stripWidth = std::max(stripWidth, std::min(*filterViewportWidth_, 1.0));
    }
    filterScrollView_->setGeometry(QRectF(0, y, std::max(0.0, stripWidth), controlHeight).toAlignedRect());
    filterScrollView_->layoutDocument();
}

void HistoryPanelContentView::setFilterViewportWidth(double width)
{
    filterViewportWidth_ = width;
    layoutHeader();
}

void HistoryPanelContentView::refreshLocalization()
{
    updateLocalizedCopy();
}

// Sets the texts again for the current language and for the current state, such as an open guide
// or a locked panel, so it serves both the first build and a later language change.
void HistoryPanelContentView::updateLocalizedCopy()
{
    for (auto& [filter, button] : filterButtons_) {
        button->setTitle(HistoryPanelFilters::title(filter));
    }
    filterScrollView_->layoutDocument();
    for (HistoryPanelTileView* tile : visibleTiles()) {
        tile->refreshFavoriteState();
    }
    updateDeleteButtonPresentation();
    infoButton_->setLabel(Localizer::string(isShowingShortcutGuide_ ? QStringLiteral("historyPanelShortcutGuideHide")
                                                                    : QStringLiteral("historyPanelShortcutGuide")));
    finderButton_->setLabel(Localizer::string(QStringLiteral("historyShowInFinder")));
    shortcutGuideView_->reload();
    updateLockButtonPresentation();
    settingsButton_->setLabel(Localizer::string(QStringLiteral("settings")));
    searchField_->setClearAccessibilityLabel(Localizer::string(QStringLiteral("historyPanelClearSearch")));
    updateSearchPlaceholder();
    updateEmptyLabel();
    // New chip titles change the strip's fitting width, so the header is placed again once the
    // texts are in.
    layoutHeader();
}

// The label depends on the selection: no selected entry offers to delete everything, one entry has
// its own wording, and more show their count.
void HistoryPanelContentView::updateDeleteButtonPresentation()
{
    const auto count = static_cast<int>(selectedEntryIDs_.size());
    QString text;
    if (count == 0) {
        text = Localizer::string(QStringLiteral("historyPanelDeleteAll"));
    } else if (count == 1) {
        text = Localizer::string(QStringLiteral("historyPanelDeleteSelectedOne")).arg(1);
    } else {
        text = Localizer::string(QStringLiteral("historyPanelDeleteSelected")).arg(count);
    }
    deleteButton_->setLabelText(text);
    // A collapsed button keeps its width whatever the text. While confirming it has to fit the new
    // text at once, for instance when the count goes from 9 to 10.
    if (isConfirmingDelete_) {
        deleteButtonWidth_ = deleteButton_->expandedWidth();
        layoutHeader();
    }
}

void HistoryPanelContentView::updateLockButtonPresentation()
{
    lockButton_->setSelected(isLocked_);
    lockButton_->setLabel(
        Localizer::string(isLocked_ ? QStringLiteral("historyPanelUnlock") : QStringLiteral("historyPanelLock")));
    lockButton_->updateSymbol(isLocked_ ? QStringLiteral("lock.fill") : QStringLiteral("lock"));
}

void HistoryPanelContentView::updateSearchPlaceholder()
{
    const std::optional<QString> placeholder = HistoryPanelFilters::searchPlaceholder(selectedFilter_);
    // A filter without its own placeholder, or with an empty one, gets the general search text.
    searchField_->placeholder = placeholder && !placeholder->isEmpty()
        ? *placeholder
        : Localizer::string(QStringLiteral("historyPanelSearchColorsAndText"));
    searchField_->updatePlaceholder();
}

QString HistoryPanelContentView::trimmedQuery() const
{
    return searchQuery_.trimmed();
}

void HistoryPanelContentView::updateEmptyLabel()
{
    // A query of blanks does not count as a search, so the label then speaks of an empty history
    // and not of missing results.
    const bool searching = isSearchMode_ && !trimmedQuery().isEmpty();
    emptyLabel_->setText(Localizer::string(
        searching ? QStringLiteral("historyPanelSearchNoResults") : QStringLiteral("historyPanelEmpty")));
}

// The guide takes the place of the strip, and the empty label appears just when the strip would be
// showing without entries.
void HistoryPanelContentView::updateContentVisibility()
{
    scrollView_->setVisible(!isShowingShortcutGuide_);
    shortcutGuideView_->setVisible(isShowingShortcutGuide_);
    emptyLabel_->setVisible(!isShowingShortcutGuide_ && visibleEntries_.empty());
    // The label lies over the scroll view's area and would be covered if it were lower in the
    // stack.
    emptyLabel_->raise();
}

void HistoryPanelContentView::setShortcutGuideVisible(bool visible)
{
    if (visible == isShowingShortcutGuide_) {
        return;
    }
    isShowingShortcutGuide_ = visible;
    if (visible) {
        // The guide hides the tiles, so the keyboard cursor, the highlight and open previews that
        // refer to them are dropped first.
        dropKeyboardCursor();
        clearHoveredTile();
        closePreviews();
    }
    infoButton_->setSelected(visible);
    infoButton_->setLabel(Localizer::string(
        visible ? QStringLiteral("historyPanelShortcutGuideHide") : QStringLiteral("historyPanelShortcutGuide")));
    updateContentVisibility();
}

void HistoryPanelContentView::setDeleteConfirmation(bool confirming, bool animated)
{
    if (confirming == isConfirmingDelete_) {
        return;
    }
    isConfirmingDelete_ = confirming;
    const double target = confirming ? deleteButton_->expandedWidth() : 28.0;
    // A running animation would go on writing deleteButtonWidth_ and undo the width set below.
    deleteWidthAnimation_->stop();
    if (!animated) {
        deleteButtonWidth_ = target;
        deleteButton_->setConfirming(confirming, false);
        layoutHeader();
        return;
    }
    deleteButton_->setConfirming(confirming, true);
    // Starts from the width reached so far, so that a change of mind halfway turns around without
    // a jump.
    deleteWidthAnimation_->setStartValue(deleteButtonWidth_);
    deleteWidthAnimation_->setEndValue(target);
    deleteWidthAnimation_->start();
}

// Holds the hotkey just while a press could open something: the panel is active, no guide, search
// input or preview is in the way, and the hovered entry is not a colour. Whoever changes one of
// these conditions has to call this again.
void HistoryPanelContentView::updateHistoryPreviewHotkey()
{
    HistoryPanelTileView* hovered = activeHoverTile();
    const bool wanted = isActive_ && !isShowingShortcutGuide_ && !isSearchInputActive_ && !isPreviewOpen_
        && !isFilePreviewVisible() && hovered && hovered->entry().kind.type != HistoryEntryKind::Type::color;
    if (!services_.previewHotkey) {
        return;
    }
    // Moving from one tile to another keeps the existing registration, because the callback looks
    // up the hovered tile when the key is pressed.
    if (wanted && !previewHotkeyHeld_) {
        // The guarded pointer turns null when the panel is destroyed, so a late press finds no
        // panel and does nothing.
        QPointer<HistoryPanelContentView> self(this);
        previewHotkeyHeld_ = services_.previewHotkey->registerHistoryPreview([self] {
            // The conditions are checked again here, since the state may have changed between
            // registration and key press.
            HistoryPanelTileView* tile = self ? self->activeHoverTile() : nullptr;
            if (!self || !self->isActive_ || self->isSearchInputActive_ || !tile
                || tile->entry().kind.type == HistoryEntryKind::Type::color) {
                return;
            }
            self->presentPreview(tile->entry());
        });
    } else if (!wanted) {
        releasePreviewHotkey();
    }
}

HistoryPanelTileView* HistoryPanelContentView::activeHoverTile() const
{
    return activeHoverTile_.data();
}

void HistoryPanelContentView::clearHoveredTile()
{
    if (HistoryPanelTileView* tile = activeHoverTile_.data()) {
        tile->setHovered(false);
    }
    // Cleared before the hotkey is updated, which reads this pointer and would otherwise still see
    // a hovered tile.
    activeHoverTile_.clear();
    updateHistoryPreviewHotkey();
}

// The entry and the pointer position belong together and go together. The tile's highlight is left
// as it is, so callers clear it or work out the hover anew.
void HistoryPanelContentView::dropKeyboardCursor()
{
    keyboardEntryID_.reset();
    keyboardMouseOrigin_.reset();
}

// Works out the highlight from scratch: none while the panel is inactive, hidden or showing the
// guide, else the keyboard's tile during keyboard navigation, else the tile under the pointer.
void HistoryPanelContentView::syncHoverStateWithCurrentMouse()
{
    if (!isActive_ || !isVisible() || isShowingShortcutGuide_) {
        clearHoveredTile();
        return;
    }
    if (isKeyboardNavigationActive()) {
        // If the keyboard's entry has no visible tile, for example after scrolling away, the
        // present highlight stays and the pointer is still not consulted.
        for (HistoryPanelTileView* tile : visibleTiles()) {
            if (tile->isVisible() && tile->entryID() == *keyboardEntryID_) {
                updateActiveHoverTile(*tile, true, true);
                break;
            }
        }
        return;
    }
    // The pointer service reports screen points, which are turned into Qt's global coordinates
    // before mapFromGlobal() can use them.
    const QPointF global = YUpGeometry::screenToGlobal(services_.pointer->location());
    const QPointF inView = mapFromGlobal(global);
    const QPointF inScroll = scrollView_->mapFromGlobal(global);
    // A tile can stick out past the scroll view's edge, so the pointer must lie inside the view
    // and the scroll view before tiles are tested.
    if (rect().contains(inView.toPoint()) && scrollView_->rect().contains(inScroll.toPoint())) {
        const std::vector<HistoryPanelTileView*> tiles = visibleTiles();
        for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
            HistoryPanelTileView* tile = *it;
            if (tile->isVisible() && tile->rect().contains(tile->mapFromGlobal(global).toPoint())) {
                updateActiveHoverTile(*tile, true, false);
                return;
            }
        }
    }
    clearHoveredTile();
}

void HistoryPanelContentView::updateActiveHoverTile(HistoryPanelTileView& tile, bool hovered, bool fromKeyboard)
{
    // While the keyboard holds the cursor, hover reports count only once the pointer has really
    // moved. A shift of 0.3 both ways is about 0.42 and is ignored, so a tile that slides under a
    // resting pointer does not steal the highlight; 3 and 4 make 5 and end keyboard navigation.
    if (!fromKeyboard && keyboardEntryID_ && keyboardMouseOrigin_) {
        if (QLineF(services_.pointer->location(), *keyboardMouseOrigin_).length() < 0.5) {
            return;
        }
        dropKeyboardCursor();
    }
    if (hovered) {
        // During scrolling tiles pass under the pointer in quick succession, so none of them is
        // made active.
        if (isScrollingContent_) {
            tile.setHovered(false);
            return;
        }
        if (activeHoverTile_.data() == &tile) {
            tile.setHovered(true);
            return;
        }
        // The old tile loses its highlight before the new one gets it, which keeps a single tile
        // highlighted.
        if (HistoryPanelTileView* previous = activeHoverTile_.data()) {
            previous->setHovered(false);
        }
        activeHoverTile_ = &tile;
        tile.setHovered(true);
        updateHistoryPreviewHotkey();
        return;
    }
    // When the pointer changes tiles, the new one may report its entry before the old one reports
    // the exit. A late exit must then leave the new active tile alone.
    if (activeHoverTile_.data() == &tile) {
        clearHoveredTile();
    } else {
        tile.setHovered(false);
    }
}

// Follows the strip's index order, so tiles run from left to right; cells without a tile are left
// out.
std::vector<HistoryPanelTileView*> HistoryPanelContentView::visibleTiles() const
{
    std::vector<HistoryPanelTileView*> tiles;
    for (HistoryPanelCollectionItem* item : collectionView_->visibleItems()) {
        if (item->tileView()) {
            tiles.push_back(item->tileView());
        }
    }
    return tiles;
}

void HistoryPanelContentView::historyDidUpdate()
{
    // Set in both cases, so an inactive panel still knows on its next activation that its entries
    // are out of date.
    needsEntriesReload_ = true;
    if (isActive_) {
        reloadEntries();
    } else {
        warmInitialPreviewWindow();
    }
}

void HistoryPanelContentView::setActive(bool active)
{
    if (active == isActive_) {
        return;
    }
    isActive_ = active;
    if (active) {
        // Entries that are loaded and current are kept, and opening the panel again just resumes
        // loading their previews.
        if (hasLoadedEntries_ && !needsEntriesReload_) {
            updatePreviewLoading(true, PreviewPrefetchDirection::forward);
        } else {
            reloadEntries();
        }
        return;
    }
    dropKeyboardCursor();
    endSearchMode(false, true);
    // A reload cut short here has to be made up for next time. This must be noted before
    // isReloading_ is cleared below.
    needsEntriesReload_ = needsEntriesReload_ || isReloading_;
    if (isReloading_) {
        isReloading_ = false;
        // The interrupted run no longer carries the current number, which sets it apart from a
        // later reload.
        ++reloadGeneration_;
    }
    hoverSyncWorkItem_.reset();
    isScrollingContent_ = false;
    // isActive_ is already false at this point, so clearing the hover also lets go of the preview
    // hotkey.
    clearHoveredTile();
}

// Ends passing states such as a confirmation, the guide, the selection and the highlight; animated
// affects just the delete button.
void HistoryPanelContentView::resetTransientState(bool animated)
{
    dropKeyboardCursor();
    setDeleteConfirmation(false, animated);
    setShortcutGuideVisible(false);
    if (!selectedEntryIDs_.empty()) {
        clearSelection();
    }
    clearHoveredTile();
}

// The constructor has put a function in place, so this call does not meet an empty one.
bool HistoryPanelContentView::admitsFavorite(const QUrl& url) const
{
    return services_.isFavorite(url);
}

bool HistoryPanelContentView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of all its objects, so those not sent
    // to this panel's own window are passed on. Child widgets are skipped as well, otherwise one
    // press could be handled several times.
    if (!watched->isWindowType() || watched != window()->windowHandle()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isConfirmingDelete_) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint inView = mapFromGlobal(mouse->globalPosition()).toPoint();
            // The button sits two containers deep, so its corner is mapped into this view before
            // it is compared with the press.
            const QRect deleteFrame(deleteButton_->mapTo(this, QPoint(0, 0)), deleteButton_->size());
            // A press on the button itself is left to its own action; elsewhere in the panel it
            // calls the deletion off. The press is not swallowed and still reaches what was
            // clicked.
            if (rect().contains(inView) && !deleteFrame.contains(inView)) {
                setDeleteConfirmation(false, true);
            }
        }
        // A press also counts as use of the pointer, so it goes on to end keyboard navigation.
        [[fallthrough]];
    case QEvent::MouseMove:
    case QEvent::Wheel:
        if (keyboardEntryID_) {
            // Dropped before the sync, which would otherwise highlight the keyboard's tile again
            // instead of the one under the pointer.
            dropKeyboardCursor();
            syncHoverStateWithCurrentMouse();
        }
        // Moving the mouse ends typing in the search field, but just when isSearchMouseMovement()
        // accepts the new position as a real movement.
        if (event->type() == QEvent::MouseMove && isSearchMode_ && isSearchInputActive_
            && isSearchMouseMovement(YUpGeometry::globalToScreen(static_cast<QMouseEvent*>(event)->globalPosition()))) {
            endSearchInputFromMouse();
        }
        break;
    case QEvent::KeyPress:
        // A handled key stops here and does not reach the focused widget; other keys take their
        // normal way.
        if (handleKeyPress(static_cast<QKeyEvent*>(event))) {
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
