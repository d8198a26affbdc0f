// The selection of the panel body and what a click on a tile does.
#include "History/Panel/HistoryPanelContentView.h"

#include "History/Panel/HistoryPanelEntryActions.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

#include <QPointer>

#include <algorithm>
#include <map>

namespace {

constexpr double toastDurationS = 1.5;

HistoryPanelEntryActions::Environment actionsEnvironment(const HistoryPanelServices& services)
{
    HistoryPanelEntryActions::Environment environment;
    environment.pasteboard = services.pasteboard;
    environment.store = services.store;
    environment.toast = [](const QString& message) { ToastWindow::show(message, nullptr, toastDurationS); };
    return environment;
}

// The kinds that may join a drag of several entries; dragEntries filters the selection with it.
bool isDraggableKind(const HistoryEntry& entry)
{
    const auto type = entry.kind.type;
    return type == HistoryEntryKind::Type::files || type == HistoryEntryKind::Type::image
        || type == HistoryEntryKind::Type::video;
}

} // namespace

HistoryPanelTileView::Callbacks HistoryPanelContentView::tileCallbacks()
{
    // The tiles die with the view: their callbacks may use it directly.
    HistoryPanelTileView::Callbacks callbacks;
    callbacks.onRequestDismiss = [this] {
        if (onRequestDismiss) {
            onRequestDismiss();
        }
    };
    callbacks.onHoverChanged
        = [this](HistoryPanelTileView& tile, bool hovered) { updateActiveHoverTile(tile, hovered, false); };
    callbacks.onSelectionToggle = [this](HistoryPanelTileView& tile, Qt::KeyboardModifiers modifiers) {
        handleSelectionToggle(tile, modifiers);
    };
    callbacks.onPrimaryClick
        = [this](HistoryPanelTileView& tile, Qt::KeyboardModifiers modifiers) { handlePrimaryClick(tile, modifiers); };
    callbacks.onFavoriteToggle = [this](HistoryPanelTileView& tile) { handleFavoriteToggle(tile); };
    // The panel closes only if the entry has a link and the link was copied; otherwise it stays
    // open.
    callbacks.onCloudAction = [this](HistoryPanelTileView& tile, HistoryPanelTileView::CloudAction action) {
        const std::optional<QUrl> link = tile.entry().cloudURL;
        if (link
            && HistoryPanelEntryActions::copyCloudURL(
                *link, action == HistoryPanelTileView::CloudAction::markdown, actionsEnvironment(services_))
            && onRequestDismiss) {
            onRequestDismiss();
        }
    };
    callbacks.dragEntriesProvider = [this](const HistoryPanelTileView& tile) { return dragEntries(tile); };
    callbacks.toast = [](const QString& message) { ToastWindow::show(message, nullptr, toastDurationS); };
    callbacks.isFavorite = services_.isFavorite;
    return callbacks;
}

// Acts on the whole selection if it holds two or more visible entries, even when the clicked tile
// is not among them, and on the clicked tile alone otherwise.
void HistoryPanelContentView::handleFavoriteToggle(HistoryPanelTileView& tile)
{
    window()->activateWindow();
    setDeleteConfirmation(false, true);
    std::vector<HistoryEntry> targets = selectedEntries();
    if (targets.size() < 2) {
        targets = { tile.entry() };
    }
    // One direction holds for all targets: if any is not yet a favourite, all become favourites,
    // else all stop being one. With one favourite among three, the other two are written and the
    // third is skipped below.
    const bool makeFavorite = std::any_of(targets.begin(), targets.end(),
        [&](const HistoryEntry& entry) { return !services_.isFavorite(entry.fileURL); });
    bool anySucceeded = false;
    bool anyFailed = false;
    for (const HistoryEntry& entry : targets) {
        if (services_.isFavorite(entry.fileURL) == makeFavorite) {
            continue;
        }
        // A missing setFavorite counts as a failed write, so the user still gets a message.
        const bool written = services_.setFavorite && services_.setFavorite(makeFavorite, entry.fileURL);
        anySucceeded = anySucceeded || written;
        anyFailed = anyFailed || !written;
    }
    QString message;
    // One failure decides the message, even if other entries were written.
    if (anyFailed) {
        message = Localizer::string(QStringLiteral("historyPanelFavoriteFailed"));
    } else if (anySucceeded) {
        message = Localizer::string(
            makeFavorite ? QStringLiteral("historyPanelItemFavorited") : QStringLiteral("historyPanelItemUnfavorited"));
    }
    if (!message.isEmpty()) {
        ToastWindow::show(message, nullptr, toastDurationS);
    }
    // Favourites feed into the available filters, so these are worked out again before the filter
    // is applied below.
    availableFilters_ = availableFilters(allEntries_, services_.isFavorite);
    for (HistoryPanelTileView* shown : visibleTiles()) {
        shown->refreshFavoriteState();
    }
    applySelectedFilter(false);
}

// Returns copies in the order of selection, not of display. IDs whose entries the current filter
// hides are left out, so the result can be shorter than selectedEntryIDs_ and even empty.
std::vector<HistoryEntry> HistoryPanelContentView::selectedEntries() const
{
    std::map<QString, const HistoryEntry*> byID;
    for (const HistoryEntry& entry : visibleEntries_) {
        // The map points into visibleEntries_, which must not change while it is in use. For a
        // repeated ID, emplace keeps the first entry.
        byID.emplace(historyPanelEntryID(entry), &entry);
    }
    std::vector<HistoryEntry> selected;
    for (const QString& id : selectedEntryIDs_) {
        if (const auto it = byID.find(id); it != byID.end()) {
            selected.push_back(*it->second);
        }
    }
    return selected;
}

std::vector<HistoryEntry> HistoryPanelContentView::selectedImageEntries() const
{
    std::vector<HistoryEntry> images = selectedEntries();
    std::erase_if(images, [](const HistoryEntry& entry) { return entry.kind.type != HistoryEntryKind::Type::image; });
    return images;
}

// Changes the IDs only; the caller has to refresh the tiles afterwards.
void HistoryPanelContentView::toggleSelection(const HistoryEntry& entry)
{
    const QString id = historyPanelEntryID(entry);
    const auto it = std::find(selectedEntryIDs_.begin(), selectedEntryIDs_.end(), id);
    if (it != selectedEntryIDs_.end()) {
        selectedEntryIDs_.erase(it);
    } else {
        selectedEntryIDs_.push_back(id);
    }
    // Without a selection there is no anchor for a range to start from. On its plain path
    // handleSelectionToggle sets one again right after this call.
    if (selectedEntryIDs_.empty()) {
        lastSelectionAnchorID_.reset();
    }
}

// Adds every entry between the two, ends included, and takes none away when both are visible. The
// ends may come in either order: anchor 5 and target 2 add the entries 2 to 5.
void HistoryPanelContentView::selectRange(const QString& anchorID, const QString& targetID)
{
    const auto indexOf = [&](const QString& id) {
        const auto it = std::find_if(visibleEntries_.begin(), visibleEntries_.end(),
            [&](const HistoryEntry& entry) { return historyPanelEntryID(entry) == id; });
        return it == visibleEntries_.end() ? -1 : static_cast<int>(it - visibleEntries_.begin());
    };
    const int anchor = indexOf(anchorID);
    const int target = indexOf(targetID);
    // The filter may have hidden the anchor since it was set; the target is then toggled like a
    // single tile. If the target itself is not visible, nothing changes.
    if (anchor < 0 || target < 0) {
        if (target >= 0) {
            toggleSelection(visibleEntries_[static_cast<size_t>(target)]);
        }
        return;
    }
    for (int i = std::min(anchor, target); i <= std::max(anchor, target); ++i) {
        const QString id = historyPanelEntryID(visibleEntries_[static_cast<size_t>(i)]);
        // Entries already selected keep their place in the order, and no ID is added twice.
        if (std::find(selectedEntryIDs_.begin(), selectedEntryIDs_.end(), id) == selectedEntryIDs_.end()) {
            selectedEntryIDs_.push_back(id);
        }
    }
}

// Replaces the selection with the visible entries in display order; IDs that the filter hides are
// dropped from it.
void HistoryPanelContentView::selectAll()
{
    setDeleteConfirmation(false, true);
    selectedEntryIDs_.clear();
    for (const HistoryEntry& entry : visibleEntries_) {
        selectedEntryIDs_.push_back(historyPanelEntryID(entry));
    }
    // A later Shift click then ranges from the first entry. An empty list leaves no anchor.
    lastSelectionAnchorID_ = selectedEntryIDs_.empty() ? std::nullopt : std::optional(selectedEntryIDs_.front());
    refreshTileSelectionStates();
}

void HistoryPanelContentView::clearSelection()
{
    selectedEntryIDs_.clear();
    lastSelectionAnchorID_.reset();
    refreshTileSelectionStates();
}

void HistoryPanelContentView::handleSelectionToggle(HistoryPanelTileView& tile, Qt::KeyboardModifiers modifiers)
{
    window()->activateWindow();
    setDeleteConfirmation(false, true);
    // A range leaves the anchor in place, so a second Shift click measures from the same tile.
    // Without an anchor, Shift acts as a plain toggle.
    if (modifiers.testFlag(Qt::ShiftModifier) && lastSelectionAnchorID_) {
        selectRange(*lastSelectionAnchorID_, tile.entryID());
    } else {
        toggleSelection(tile.entry());
        // The tile becomes the anchor even if the toggle has just deselected it.
        lastSelectionAnchorID_ = tile.entryID();
    }
    refreshTileSelectionStates();
}

// A drag that starts on a selected tile takes the draggable part of the selection. From the text
// tile in a selection of two images and a text, it carries the two images. An unselected tile, or
// a selection with nothing draggable, gives the tile's own entry, so the result is never empty.
std::vector<HistoryEntry> HistoryPanelContentView::dragEntries(const HistoryPanelTileView& tile) const
{
    const QString id = tile.entryID();
    if (std::find(selectedEntryIDs_.begin(), selectedEntryIDs_.end(), id) != selectedEntryIDs_.end()) {
        std::vector<HistoryEntry> selected = selectedEntries();
        std::erase_if(selected, [](const HistoryEntry& entry) { return !isDraggableKind(entry); });
        if (!selected.empty()) {
            return selected;
        }
    }
    return { tile.entry() };
}

// With Ctrl or Shift a click only changes the selection. Otherwise it copies, and the panel is
// asked to close only after a copy that succeeded.
void HistoryPanelContentView::handlePrimaryClick(HistoryPanelTileView& tile, Qt::KeyboardModifiers modifiers)
{
    // Ctrl stands for the Command key.
    if (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::ShiftModifier)) {
        handleSelectionToggle(tile, modifiers);
        return;
    }
    const HistoryPanelEntryActions::Environment environment = actionsEnvironment(services_);
    const HistoryEntry entry = tile.entry();
    if (entry.kind.type == HistoryEntryKind::Type::files) {
        // The result arrives through a callback, when the view or the tile may be gone, so both
        // are held by guarded pointers and checked one by one.
        QPointer<HistoryPanelContentView> self(this);
        QPointer<HistoryPanelTileView> clicked(&tile);
        // Uses the same set as a drag, so a click on a selected file also takes the selected
        // images and videos along.
        HistoryPanelEntryActions::copyFiles(
            dragEntries(tile), environment, deliveryContext_.get(), [self, clicked](bool copied) {
                if (clicked) {
                    clicked->refreshFileAvailability();
                }
                if (copied && self && self->onRequestDismiss) {
                    self->onRequestDismiss();
                }
            });
        return;
    }
    // The selected images are copied together only if the clicked tile is one of them. If that
    // copy fails, the code goes on to copy the clicked entry alone.
    const bool clickedSelectedImage = !selectedEntryIDs_.empty()
        && std::find(selectedEntryIDs_.begin(), selectedEntryIDs_.end(), tile.entryID()) != selectedEntryIDs_.end()
        && entry.kind.type == HistoryEntryKind::Type::image;
    if (clickedSelectedImage && HistoryPanelEntryActions::copyImages(selectedImageEntries(), environment)) {
        if (onRequestDismiss) {
            onRequestDismiss();
        }
        return;
    }
    if (HistoryPanelEntryActions::copy(entry, environment) && onRequestDismiss) {
        onRequestDismiss();
    }
}
