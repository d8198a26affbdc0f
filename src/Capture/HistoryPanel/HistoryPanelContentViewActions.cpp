// The header's buttons (delete, Finder, lock, settings) and the keys of the
// panel body.
#include "Capture/HistoryPanel/HistoryPanelContentView.h"

#include "Capture/History/HistoryManager.h"
#include "Capture/HistoryPanel/HistoryPanelDeleteButton.h"
#include "Capture/HistoryPanel/HistoryPanelEntryID.h"
#include "Capture/HistoryPanel/HistoryPanelTileView.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QPointer>
#include <QUrl>

namespace {

constexpr double toastDurationS = 1.5;

} // namespace

// Withdraws a pending delete confirmation first, so a later click on delete has to ask again.
void HistoryPanelContentView::toggleLockClicked()
{
    setDeleteConfirmation(false, true);
    setLocked(!isLocked_);
}

void HistoryPanelContentView::setLocked(bool locked)
{
    // Only a real change gets past here, so a listener that calls back with the value it was just
    // given ends at once instead of looping.
    if (locked == isLocked_) {
        return;
    }
    isLocked_ = locked;
    updateLockButtonPresentation();
    if (onLockStateChanged) {
        onLockStateChanged(locked);
    }
}

void HistoryPanelContentView::showHistoryInFinderClicked()
{
    setDeleteConfirmation(false, true);
    // Without a store there is no folder to show, and the panel stays open.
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

// Works in two clicks: the first only arms the confirmation, the second deletes. With a selection
// it removes those entries; with none it clears the history.
void HistoryPanelContentView::deleteHistoryClicked()
{
    if (!deleteButton_->isEnabled()) {
        return;
    }
    if (!isConfirmingDelete_) {
        setDeleteConfirmation(true, true);
        return;
    }
    // Read before the selection is emptied below, because it decides between remove and clearAll.
    const bool hadSelection = !selectedEntryIDs_.empty();
    std::vector<HistoryEntry> selected;
    for (const QString& id : selectedEntryIDs_) {
        // Ids no longer among the visible entries are dropped: with three selected and one gone,
        // two are passed on.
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
    // Captures just the flag and not the panel, so the store may report back after the panel has
    // been dismissed.
    auto toast = [clearAll = !hadSelection](int removed, int keptFavorites, int notRemoved) {
        showRemovalToast(clearAll, removed, keptFavorites, notRemoved);
    };
    if (hadSelection) {
        selectedEntryIDs_.clear();
        lastSelectionAnchorID_.reset();
        refreshTileSelectionStates();
        // A selection whose entries have all gone ends here and must not turn into clearing
        // everything.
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

QString HistoryPanelContentView::removalToastText(bool clearAll, int removed, int keptFavorites)
{
    // Kept favorites take precedence even over a full clear, so the user learns why entries
    // remain.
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
    // Nothing removed from a selection gives an empty text, which the caller treats as nothing to
    // say.
    return {};
}

void HistoryPanelContentView::showRemovalToast(bool clearAll, int removed, int keptFavorites, int notRemoved)
{
    QString text = removalToastText(clearAll, removed, keptFavorites);
    // With removed 0 and notRemoved 2 on a selection, this sentence stands alone; with removed 1
    // it follows the deletion text after a dot.
    if (notRemoved > 0) {
        // Files the store could neither delete nor put in a trash stay listed; say so.
        const QString kept = Localizer::string(QStringLiteral("historyPanelNotRemoved")).arg(notRemoved);
        text = text.isEmpty() ? kept : text + QStringLiteral(" · ") + kept;
    }
    if (!text.isEmpty()) {
        ToastWindow::show(text, nullptr, toastDurationS);
    }
}

// Returns true when the key was used here. The order of the checks sets which mode gets a key
// first.
bool HistoryPanelContentView::handleKeyPress(QKeyEvent* event)
{
    // Drops other flags such as the keypad one, which some platforms set on arrow keys and which
    // would defeat the exact comparisons below.
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right;
    // Tested ahead of the shortcut guide, so it toggles search even while the guide is showing.
    if (isActive_ && key == Qt::Key_K && modifiers == Qt::ControlModifier) {
        if (isSearchMode_) {
            endSearchMode(true, true);
        } else {
            beginSearchMode();
        }
        return true;
    }
    // While the guide is up, the remaining keys are left unhandled, so arrows cannot move the
    // entry behind it.
    if (isShowingShortcutGuide_) {
        if (key == Qt::Key_Escape) {
            setShortcutGuideVisible(false);
            return true;
        }
        return false;
    }
    // Plain arrows are left alone while the search input is active, where they belong to the text
    // cursor.
    if (isActive_ && !isSearchInputActive_ && arrow && modifiers == Qt::NoModifier) {
        moveEntry(key == Qt::Key_Right);
        return true;
    }
    if (isActive_ && arrow && modifiers == Qt::ShiftModifier) {
        cycleFilter(key == Qt::Key_Right);
        return true;
    }
    if (isSearchMode_) {
        if (key == Qt::Key_Escape) {
            endSearchMode(true, true);
            return true;
        }
        return false;
    }
    // Escape undoes one layer per press: first the confirmation, then the selection, and after
    // that it is reported as unhandled.
    if (key == Qt::Key_Escape && isConfirmingDelete_) {
        setDeleteConfirmation(false, true);
        return true;
    }
    if (key == Qt::Key_Escape && !selectedEntryIDs_.empty()) {
        selectedEntryIDs_.clear();
        lastSelectionAnchorID_.reset();
        refreshTileSelectionStates();
        return true;
    }
    return false;
}
