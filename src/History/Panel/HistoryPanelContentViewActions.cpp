// The header's buttons (delete, Finder, lock, settings) and the keys of the
// panel body.
#include "History/Panel/HistoryPanelContentView.h"

#include "History/Panel/HistoryPanelDeleteButton.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelKeys.h"
#include "History/Panel/HistoryPanelTileView.h"
#include "History/Panel/HistoryPreviewHotkey.h"
#include "History/Store/HistoryManager.h"
#include "Platform/KeyMapping.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

namespace {

// Turns header clicks and key presses into changes of panel state or calls on the services.
// Deleting takes two clicks: the first only arms isConfirmingDelete_, the second acts, and the
// lock, Finder and settings handlers disarm it first. Removal runs through the store, which
// reports counts to a toast callback. Key presses are tested from the widest shortcut to the
// narrowest mode, so the order of the tests decides which meaning a key has.
constexpr double toastDurationS = 1.5;

} // namespace

void HistoryPanelContentView::toggleLockClicked()
{
    setDeleteConfirmation(false, true);
    setLocked(!isLocked_);
}

void HistoryPanelContentView::setLocked(bool locked)
{
    if (locked == isLocked_) {
        return;
    }
    // The flag changes before the callback runs, so a listener that reads the view or calls
    // setLocked again with the same value meets the early return above and does not loop.
    isLocked_ = locked;
    updateLockButtonPresentation();
    if (onLockStateChanged) {
        onLockStateChanged(locked);
    }
}

void HistoryPanelContentView::showHistoryInFinderClicked()
{
    setDeleteConfirmation(false, true);
    if (!services_.store) {
        return;
    }
    // Opened through the desktop's file manager, never through a shell.
    QDesktopServices::openUrl(QUrl::fromLocalFile(services_.store->directoryPath()));
    if (onRequestDismiss) {
        onRequestDismiss();
    }
}

void HistoryPanelContentView::openSettingsClicked()
{
    setDeleteConfirmation(false, true);
    if (services_.openSettings) {
        services_.openSettings();
    }
    if (onRequestDismiss) {
        onRequestDismiss();
    }
}

// With entries selected, the confirmed click removes those; with none, it clears the whole
// history. The selection is copied into entries first because clearSelection empties the IDs the
// lookup needs.
void HistoryPanelContentView::deleteHistoryClicked()
{
    if (!deleteButton_->isEnabled()) {
        return;
    }
    if (!isConfirmingDelete_) {
        setDeleteConfirmation(true, true);
        return;
    }
    const bool hadSelection = !selectedEntryIDs_.empty();
    std::vector<HistoryEntry> selected;
    for (const QString& id : selectedEntryIDs_) {
        const auto it = std::find_if(visibleEntries_.begin(), visibleEntries_.end(),
            [&](const HistoryEntry& entry) { return historyPanelEntryID(entry) == id; });
        if (it != visibleEntries_.end()) {
            selected.push_back(*it);
        }
    }
    setDeleteConfirmation(false, false);
    if (!services_.store) {
        return;
    }
    // Captures only the mode, not the view, so the report does not depend on the panel that is
    // dismissed below.
    auto toast = [clearAll = !hadSelection](int removed, int keptFavorites, int notRemoved) {
        showRemovalToast(clearAll, removed, keptFavorites, notRemoved);
    };
    if (hadSelection) {
        clearSelection();
        // A selection whose IDs match no listed entry ends here. It must not fall through to
        // clearAll, which is meant only for a click made with nothing selected.
        if (selected.empty()) {
            return;
        }
        services_.store->remove(selected, toast);
    } else {
        services_.store->clearAll(toast);
    }
    if (onRequestDismiss) {
        onRequestDismiss();
    }
}

// Skipped favorites take precedence over the other wordings: removed 5 and kept 2 gives the
// favorites text with 5 and 2, even for a full clear. A selection that removed nothing and kept no
// favorites yields an empty string, which showRemovalToast treats as nothing to say.
QString HistoryPanelContentView::removalToastText(bool clearAll, int removed, int keptFavorites)
{
    if (keptFavorites > 0) {
        return Localizer::string(QStringLiteral("historyDeletedSkippingFavorites")).arg(removed).arg(keptFavorites);
    }
    if (clearAll) {
        return Localizer::string(QStringLiteral("historyCleared"));
    }
    if (removed == 1) {
        return Localizer::string(QStringLiteral("historyPanelDeletedSelectedOne")).arg(removed);
    }
    if (removed >= 2) {
        return Localizer::string(QStringLiteral("historyPanelDeletedSelected")).arg(removed);
    }
    return {};
}

void HistoryPanelContentView::showRemovalToast(bool clearAll, int removed, int keptFavorites, int notRemoved)
{
    QString text = removalToastText(clearAll, removed, keptFavorites);
    if (notRemoved > 0) {
        // Files the store could neither delete nor put in a trash stay listed; say so.
        const QString kept = Localizer::string(QStringLiteral("historyPanelNotRemoved")).arg(notRemoved);
        text = text.isEmpty() ? kept : text + QStringLiteral(" · ") + kept;
    }
    if (!text.isEmpty()) {
        ToastWindow::show(text, nullptr, toastDurationS);
    }
}

// Returns true when the key was used here and false to leave it to the caller. Escape undoes one
// layer per press, in this order: shortcut guide, search, delete confirmation, selection.
bool HistoryPanelContentView::handleKeyPress(QKeyEvent* event)
{
    using namespace KeyMapping;
    const HistoryPanelKeys::Press press = HistoryPanelKeys::read(*event);
    const quint32 command = cmdKey;
    const quint32 shift = shiftKey;
    const bool arrow = press.keyCode == kVK_LeftArrow || press.keyCode == kVK_RightArrow;
    const bool forward = press.keyCode == kVK_RightArrow;
    const bool isEscape = press.keyCode == kVK_Escape;
    const bool spacePressed = press.keyCode == kVK_Space && press.noFlags;
    const bool previewable = activeHoverTile() && activeHoverTile()->entry().kind.type != HistoryEntryKind::Type::color;

    // Shift is masked out because some keyboard layouts need it to type a slash; the other
    // modifiers must still be exactly Command.
    if (isActive_ && press.character == QLatin1Char('/') && (press.modifiers & ~shift) == command) {
        setDeleteConfirmation(false, true);
        setShortcutGuideVisible(!isShowingShortcutGuide_);
        return true;
    }
    if (isActive_ && press.character == QLatin1Char('k') && press.modifiers == command) {
        if (isSearchMode_) {
            endSearchMode(true, true);
        } else {
            beginSearchMode();
        }
        return true;
    }
    // While the guide shows, keys tested below have no effect here; Command-K still works because
    // it is tested above.
    if (isShowingShortcutGuide_) {
        if (isEscape) {
            setShortcutGuideVisible(false);
            return true;
        }
        return false;
    }
    // Plain arrows are left alone while the search field has input, so they can move its text
    // cursor. Shift with an arrow, tested next, changes the filter even then.
    if (isActive_ && !isSearchInputActive_ && arrow && press.modifiers == 0) {
        moveEntry(forward);
        return true;
    }
    if (isActive_ && arrow && press.modifiers == shift) {
        cycleFilter(forward);
        return true;
    }
    if (isSearchMode_) {
        if (isEscape) {
            endSearchMode(true, true);
            return true;
        }
        if (!isSearchInputActive_ && previewable && spacePressed) {
            presentPreview(activeHoverTile()->entry());
            return true;
        }
        // Search mode stops here, so Command-A and the Escape steps below do not apply until
        // search has ended.
        return false;
    }
    if (previewable && spacePressed) {
        presentPreview(activeHoverTile()->entry());
        return true;
    }
    if (press.character == QLatin1Char('a') && press.modifiers == command) {
        selectAll();
        return true;
    }
    if (isEscape && isConfirmingDelete_) {
        setDeleteConfirmation(false, true);
        return true;
    }
    if (isEscape && !selectedEntryIDs_.empty()) {
        clearSelection();
        return true;
    }
    return false;
}
