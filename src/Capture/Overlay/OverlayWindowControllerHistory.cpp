/*
 * Steps the editor through the images in the capture history and back to the edit the user started
 * from. Each switch saves the state of the editor being left, tears it down, and shows a new one
 * on the image found, restoring any state parked for that image. The shared historyEntryIndex_
 * tells where the user is: unset before the first switch, -1 on the parked current edit, and 0
 * upwards for a place in historyEntries_. The saving step has to run while the old editor still
 * exists, so it comes before anything that can replace it.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/SelectionView.h"
#include "Platform/FileNameBytes.h"
#include "Utilities/Defaults.h"

#include <QGuiApplication>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QScreen>

namespace {

// History images are our own files, still read with a size limit.
std::optional<PointImage> loadHistoryImage(const QUrl& url)
{
    QFile file;
    if (!FileNameBytes::openForReading(file, FileNameBytes::localPath(url))) {
        return std::nullopt;
    }
    QImageReader reader(&file);
    // The limit counts megabytes and is a static setting in Qt, so it applies to image readers
    // across the process. An image that needs more comes back null, and the history walk passes
    // over it like an unreadable file.
    reader.setAllocationLimit(1024);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return PointImage::fromPixels(std::move(image));
}

} // namespace

void OverlayWindowController::retireEditor()
{
    if (!editController_) {
        return;
    }
    // Released once control is back in the event loop, never from under a
    // call of its own.
    retiredEditors_.push_back(std::move(editController_));
    // One queued call frees everything that has piled up, so after two retirements in one turn of
    // the loop the second call finds the list empty.
    QPointer<OverlayWindowController> weak(this);
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (weak) {
                weak->retiredEditors_.clear();
            }
        },
        Qt::QueuedConnection);
}

bool OverlayWindowController::switchHistoryImageFromKeyboard(const QKeyEvent& event)
{
    // editorIsBusy() dereferences editController_, so the null test has to stay ahead of it.
    if (postCaptureAction_ != PostCaptureAction::edit || !editController_
        || editController_->isShowingWindowCaptureWait() || editorIsBusy() || !services_.matchesShortcut) {
        return false;
    }
    if (services_.matchesShortcut(event, OverlayShortcut::previousHistoryImage)) {
        return switchHistoryImage(1);
    }
    if (services_.matchesShortcut(event, OverlayShortcut::nextHistoryImage)) {
        return switchHistoryImage(-1);
    }
    return false;
}

// Returns true when the key is used up, even if nothing moved. With three entries, +1 from an
// unset index opens 0, then 1, then 2; one more gives target 3, which is past the end and changes
// nothing. From 0, -1 leads to the current edit if it was parked.
bool OverlayWindowController::switchHistoryImage(int offset)
{
    if (historyEntries_.empty() && services_.historyImageEntries) {
        historyEntries_ = services_.historyImageEntries();
    }
    if (historyEntries_.empty()) {
        return false;
    }
    if (!historyEntryIndex_) {
        if (offset <= 0) {
            return true;
        }
        captureCurrentEditHistoryDraftIfNeeded();
    } else if (*historyEntryIndex_ == -1 && currentEditHistoryDraft_) {
        // The user is back on the current edit and may have changed it since. The capture method
        // returns early once a draft exists, so only the editor state is refreshed here.
        currentEditHistoryDraft_->editorState = editController_ ? editController_->restorableState() : nullptr;
    } else {
        captureCurrentHistoryEditorDraftIfNeeded();
    }
    const int count = static_cast<int>(historyEntries_.size());
    const int target = historyEntryIndex_ ? *historyEntryIndex_ + offset : 0;
    const bool hasDraft = currentEditHistoryDraft_.has_value();
    if ((hasDraft && target < -1) || (!hasDraft && target < 0) || target >= count) {
        return true;
    }
    if (hasDraft && target == -1) {
        return restoreCurrentEditHistoryDraft(-1);
    }
    // With the history cache turned off only favourites are offered.
    const bool favouritesOnly = !Defaults::historyCacheEnabled();
    // Entries that cannot be used are passed over in the direction of travel: going from 0 to 1
    // with entry 1 unreadable tries 2 next.
    const int step = offset == 0 ? 1 : (offset > 0 ? 1 : -1);
    int index = target;
    std::optional<PointImage> image;
    for (; index >= 0 && index < count; index += step) {
        const HistoryEntry& entry = historyEntries_[index];
        if (favouritesOnly && !(services_.isFavorite && services_.isFavorite(entry.fileURL))) {
            continue;
        }
        if (entry.kind.type != HistoryEntryKind::Type::image) {
            continue;
        }
        image = loadHistoryImage(entry.fileURL);
        if (image) {
            break;
        }
    }
    if (!image) {
        // Walking down past unusable entries can end at -1, which is the parked edit rather than
        // the end of the road.
        if (index == -1 && hasDraft) {
            return restoreCurrentEditHistoryDraft(-1);
        }
        return true;
    }

    QScreen* screen = activeScreen_.data();
    if (!screen && !QGuiApplication::screens().isEmpty()) {
        screen = QGuiApplication::screens().first();
    }
    if (!screen) {
        return false;
    }
    OverlayPanel* panel = panelOn(screen);
    if (!panel) {
        return false;
    }
    auto* view = qobject_cast<SelectionView*>(panel->contentView());
    // The early returns all lie above, so a switch that gives up leaves the running editor as it
    // was.
    editController_->tearDown();
    retireEditor();

    const QRectF rect = showImageSelection(*view, screen, image->pointSize);
    const QRectF screenRectangle = screenRect(rect, view);
    const QRectF captureRectangle = captureRect(screenRectangle);
    activeSelectionView_ = view;
    activeScreen_ = screen;
    historyEntryIndex_ = index;

    const QUrl url = historyEntries_[index].fileURL;
    const auto parked = historyEditorDrafts_.find(url);
    ActiveEditorContext context;
    context.captureRect = captureRectangle;
    context.screen = screen;
    context.selectionRect = screenRectangle;
    context.selectionViewRect = rect;
    context.hostSelectionView = view;
    context.selectionViewState = SelectionViewState::of(*view);
    context.overrideBaseImage = image;
    context.isWindowCapture = false;
    activeEditorContext_ = context;
    showEditor(context);
    // Parked state goes in only after showEditor, since it needs the new editor. The iterator is
    // held across that call, so showEditor must not erase from historyEditorDrafts_.
    if (parked != historyEditorDrafts_.end() && parked->second && editController_) {
        editController_->restoreState(*parked->second);
    }
    return true;
}

void OverlayWindowController::captureCurrentEditHistoryDraftIfNeeded()
{
    if (currentEditHistoryDraft_ || !editController_ || !activeEditorContext_
        || !activeEditorContext_->hostSelectionView) {
        return;
    }
    CurrentEditHistoryDraft draft { *activeEditorContext_, editController_->restorableState() };
    draft.context.selectionViewState = SelectionViewState::of(*activeEditorContext_->hostSelectionView);
    draft.context.isWindowCapture = editController_->isWindowCapture();
    currentEditHistoryDraft_ = std::move(draft);
}

void OverlayWindowController::captureCurrentHistoryEditorDraftIfNeeded()
{
    if (!historyEntryIndex_ || *historyEntryIndex_ < 0
        || *historyEntryIndex_ >= static_cast<int>(historyEntries_.size()) || !editController_) {
        return;
    }
    // A null state leaves an earlier draft for the same file in place.
    if (auto state = editController_->restorableState()) {
        historyEditorDrafts_[historyEntries_[*historyEntryIndex_].fileURL] = std::move(state);
    }
}

bool OverlayWindowController::restoreCurrentEditHistoryDraft(int index)
{
    if (!currentEditHistoryDraft_ || !currentEditHistoryDraft_->context.hostSelectionView) {
        return true;
    }
    if (editController_) {
        editController_->tearDown();
        retireEditor();
    }
    // Works on a copy, so the draft stays stored and can be returned to again.
    const CurrentEditHistoryDraft draft = *currentEditHistoryDraft_;
    SelectionView* view = draft.context.hostSelectionView;
    view->updateSelectionRect(draft.context.selectionViewRect);
    draft.context.selectionViewState.apply(*view);
    activeSelectionView_ = view;
    activeScreen_ = draft.context.screen;
    historyEntryIndex_ = index;
    ActiveEditorContext context = draft.context;
    context.selectionViewState = SelectionViewState::of(*view);
    activeEditorContext_ = context;
    showEditor(context);
    if (draft.editorState && editController_) {
        editController_->restoreState(*draft.editorState);
    }
    return true;
}
