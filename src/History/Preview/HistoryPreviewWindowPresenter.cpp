/*
 * Opens preview windows one after another and follows the current one through a pointer that
 * clears itself. present closes the old window, builds a controller, connects its onClose and
 * shows it. On closing, that callback forgets the controller, has it deleted from the event loop
 * and only then tells the caller.
 */
#include "History/Preview/HistoryPreviewWindowPresenter.h"

#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewWindowController.h"

HistoryPreviewWindowPresenter::HistoryPreviewWindowPresenter(HistoryPreviewServices services)
    : services_(std::move(services))
{
}

HistoryPreviewWindowPresenter::~HistoryPreviewWindowPresenter()
{
    delete controller_.data();
}

void HistoryPreviewWindowPresenter::present(
    const std::vector<HistoryEntry>& entries, const HistoryEntry& start, QScreen* screen, Callbacks callbacks)
{
    if (controller_) {
        controller_->close();
        // Still open means that the close was refused, so the new request is dropped and the
        // unsaved text stays on screen.
        if (isOpen()) {
            return;
        }
    }
    auto* controller = new HistoryPreviewWindowController(
        entries, start,
        [onEdit = callbacks.onEdit](const HistoryEntry& entry) {
            if (onEdit) {
                onEdit(entry);
            }
        },
        services_);
    QPointer<HistoryPreviewWindowController> closing(controller);
    controller->onClose = [this, closing, onClose = callbacks.onClose] {
        // Forgets only the controller that is closing, never a newer one that has taken its place.
        if (controller_ == closing) {
            controller_.clear();
        }
        // The controller is in the middle of its own close.
        if (closing) {
            closing->deleteLater();
        }
        if (onClose) {
            onClose();
        }
    };
    controller_ = controller;
    controller->show(screen);
}

bool HistoryPreviewWindowPresenter::isOpen() const
{
    return controller_ && !controller_->isClosed() && controller_->window() && controller_->window()->isVisible();
}

void HistoryPreviewWindowPresenter::close()
{
    if (controller_) {
        controller_->close();
    }
}

HistoryPreviewWindowController* HistoryPreviewWindowPresenter::controller() const
{
    return controller_;
}
