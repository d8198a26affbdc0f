// Opening the large preview or the file-list preview from the panel body.
#include "History/Panel/HistoryPanelContentView.h"

#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryPreviewHotkey.h"
#include "History/Panel/HistoryPreviewPresenter.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookPanel.h"
#include "History/Preview/QuickLook/HistoryFileQuickLookWindowController.h"
#include "History/Store/HistoryFileReferences.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

// Opens an entry in one of two previews: file entries get a separate window listing files, while
// text, images and video go to the shared presenter. Opening one closes the other, so the two do
// not compete. The preview hotkey is given up before a preview opens and reconsidered after
// opening and after closing. Close and edit callbacks hold the view through a QPointer, because a
// preview or its callback can outlast the panel.
QString standardizedPath(const QString& path)
{
    return QUrl::fromLocalFile(path).adjusted(QUrl::NormalizePathSegments).toLocalFile();
}

} // namespace

void HistoryPanelContentView::releasePreviewHotkey()
{
    // The flag limits this to a registration the view itself holds, so repeated calls unregister
    // once.
    if (previewHotkeyHeld_ && services_.previewHotkey) {
        services_.previewHotkey->unregisterHistoryPreview();
        previewHotkeyHeld_ = false;
    }
}

HistoryFileQuickLookWindowController* HistoryPanelContentView::filePreviewController() const
{
    return filePreviewController_.data();
}

// Asks for the current file window whoever opened it, whereas closeFilePreview acts only on the
// one this view opened.
bool HistoryPanelContentView::isFilePreviewVisible() const
{
    const HistoryFileQuickLookWindowController* current = HistoryFileQuickLookWindowController::current();
    return current && current->window() && current->window()->isVisible();
}

void HistoryPanelContentView::closeFilePreview()
{
    if (HistoryFileQuickLookWindowController* controller = filePreviewController_.data()) {
        controller->close();
    }
}

void HistoryPanelContentView::closePreviews()
{
    if (services_.previewPresenter && services_.previewPresenter->isOpen()) {
        services_.previewPresenter->close();
    }
    closeFilePreview();
}

void HistoryPanelContentView::closePreviewForTearDown()
{
    // A preview opened here would edit through this view: it goes with it,
    // and its callbacks find the view gone.
    isTearingDown_ = true;
    // isPreviewOpen_ records that this view opened the preview. The presenter is shared, so
    // without the flag a preview opened elsewhere would be closed too.
    if (isPreviewOpen_ && services_.previewPresenter && services_.previewPresenter->isOpen()) {
        services_.previewPresenter->close();
    }
}

void HistoryPanelContentView::previewDidClose()
{
    syncHoverStateWithCurrentMouse();
    updateHistoryPreviewHotkey();
    // The window manager hands the keyboard to one of its own windows.
    if (auto* panel = dynamic_cast<HistoryFloatingPanel*>(window())) {
        panel->makeKey();
    }
}

void HistoryPanelContentView::presentPreview(const HistoryEntry& start)
{
    using Type = HistoryEntryKind::Type;
    if (start.kind.type == Type::files) {
        presentFilePreview(start);
        return;
    }
    HistoryPreviewPresenter* presenter = services_.previewPresenter;
    if (start.kind.type == Type::color || !presenter) {
        return;
    }
    closeFilePreview();
    std::vector<HistoryEntry> browse;
    // The preview browses only entries of the same kind, in strip order, so opening an image steps
    // through the images of the current filter or search.
    std::copy_if(visibleEntries_.begin(), visibleEntries_.end(), std::back_inserter(browse),
        [&](const HistoryEntry& entry) { return entry.kind.type == start.kind.type; });
    if (browse.empty()) {
        return;
    }
    // Space now belongs to the preview.
    releasePreviewHotkey();
    QPointer<HistoryPanelContentView> self(this);
    HistoryPreviewPresenter::Callbacks callbacks;
    callbacks.onEdit = [self](const HistoryEntry& entry) {
        if (!self || self->isTearingDown_) {
            return;
        }
        // Cleared before the dismissal, so a teardown that follows from it does not try to close
        // the preview again.
        self->isPreviewOpen_ = false;
        // Kept apart: the panel may go with the dismissal.
        const std::function<void(const HistoryEntry&)> edit = self->onEditEntry_;
        if (self->onRequestDismiss) {
            self->onRequestDismiss();
        }
        if (edit) {
            edit(entry);
        }
    };
    callbacks.onClose = [self] {
        if (self && !self->isTearingDown_) {
            self->isPreviewOpen_ = false;
            self->previewDidClose();
        }
    };
    presenter->present(browse, start, window() ? window()->screen() : nullptr, std::move(callbacks));
    // Read back from the presenter rather than set to true: present may not open anything, and
    // closing an earlier preview may have run its onClose, which sets the flag to false.
    isPreviewOpen_ = presenter->isOpen();
    // Closing the previous preview may have brought the key back.
    updateHistoryPreviewHotkey();
}

// Gathers the files of all visible file entries into one list without repeats and sets
// initialIndex to the first file of start. For entries holding a, b and then b, c, with the second
// as start, the list is a, b, c and the index is 1. If start has no files or is not listed, the
// index stays 0.
std::vector<HistoryFileReferences::Reference> HistoryPanelContentView::filePreviewReferences(
    const HistoryEntry& start, int* initialIndex) const
{
    std::vector<HistoryFileReferences::Reference> references;
    std::vector<QString> paths;
    for (const HistoryEntry& entry : visibleEntries_) {
        if (entry.kind.type != HistoryEntryKind::Type::files || !entry.kind.files) {
            continue;
        }
        for (const HistoryFileReferences::Reference& reference : entry.kind.files->references()) {
            // Paths are compared in normalized form, so /a/x/../b and /a/b count as one file. The
            // vectors paths and references grow together, which makes an index found in one valid
            // for the other.
            const QString path = standardizedPath(reference.path);
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
                paths.push_back(path);
                references.push_back(reference);
            }
        }
    }
    *initialIndex = 0;
    if (start.kind.files && !start.kind.files->references().empty()) {
        const QString first = standardizedPath(start.kind.files->references().front().path);
        const auto found = std::find(paths.begin(), paths.end(), first);
        if (found != paths.end()) {
            *initialIndex = int(found - paths.begin());
        }
    }
    return references;
}

void HistoryPanelContentView::presentFilePreview(const HistoryEntry& start)
{
    if (start.kind.type != HistoryEntryKind::Type::files) {
        return;
    }
    int initialIndex = 0;
    std::vector<HistoryFileReferences::Reference> references = filePreviewReferences(start, &initialIndex);
    // Checked before the hotkey is released or another preview closed, so an entry without files
    // leaves the present state alone.
    if (references.empty()) {
        return;
    }
    releasePreviewHotkey();
    if (services_.previewPresenter && services_.previewPresenter->isOpen()) {
        services_.previewPresenter->close();
    }
    closeFilePreview();

    // The window lives until it closes, whether or not the panel does.
    auto* controller = new HistoryFileQuickLookWindowController(std::move(references), initialIndex);
    QPointer<HistoryPanelContentView> self(this);
    QPointer<HistoryFileQuickLookWindowController> closing(controller);
    controller->onClose = [self, closing] {
        if (closing) {
            // Deletion is deferred because this callback belongs to the controller being closed.
            // It also keeps closing valid for the comparison below.
            closing->deleteLater();
        }
        // Only the window the view currently tracks may clear the pointer and return the keyboard;
        // an older one that closes late must not disturb its successor.
        if (self && self->filePreviewController_ == closing) {
            self->filePreviewController_.clear();
            self->previewDidClose();
        }
    };
    filePreviewController_ = controller;
    controller->show(window() ? window()->screen() : nullptr);
    // Closing an earlier preview above can run previewDidClose, which updates the hotkey for a
    // moment with no preview open, so it is settled again now that the new window is shown.
    updateHistoryPreviewHotkey();
}
