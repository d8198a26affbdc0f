/*
 * Stands in for the in-place editor and answers from plain flags instead of editing anything.
 * Calls that change its state or ask for an action are appended by name to a log shared with the
 * factory, while most key handlers just report the key as not handled. The geometry it is given is
 * kept in its setup, from which restorableState() builds a snapshot. confirm() hands the preset
 * result to the session's completion callback.
 */
#include "support/overlay/RecordingEditWindowController.h"

#include <QKeyEvent>

namespace TestSupport {

// windowCapture is declared before setup_, so it is initialised first and reads the setup before
// it is moved away.
RecordingEditWindowController::RecordingEditWindowController(EditWindowControllerSetup setup, std::shared_ptr<Log> log)
    : windowCapture(setup.isWindowCapture)
    , setup_(std::move(setup))
    , log_(std::move(log))
{
    // The log keeps a copy of the setup as it was at creation; later layout changes alter only
    // setup_.
    log_->setups.push_back(setup_);
    log_->current = this;
}

RecordingEditWindowController::~RecordingEditWindowController()
{
    // A newer editor may already be the current one, and its pointer must stay when an older
    // editor goes.
    if (log_->current == this) {
        log_->current = nullptr;
    }
}

EditWindowControllerFactory RecordingEditWindowController::factory(std::shared_ptr<Log> log)
{
    // The lambda shares ownership of the log, so the log lives at least as long as the factory.
    return [log](EditWindowControllerSetup setup) {
        return std::make_unique<RecordingEditWindowController>(std::move(setup), log);
    };
}

void RecordingEditWindowController::record(const char* call)
{
    log_->calls.emplace_back(call);
}

void RecordingEditWindowController::show()
{
    shown = true;
    record("show");
}

void RecordingEditWindowController::updateLayout(
    const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect)
{
    // Overwrites the geometry from creation, so a later restorableState() returns the latest
    // rectangles.
    setup_.selectionRect = selectionRect;
    setup_.selectionViewRect = selectionViewRect;
    setup_.captureRect = captureRect;
    record("updateLayout");
}

void RecordingEditWindowController::moveToDisplay(
    QScreen* screen, const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect)
{
    setup_.screen = screen;
    setup_.selectionRect = selectionRect;
    setup_.selectionViewRect = selectionViewRect;
    setup_.captureRect = captureRect;
    record("moveToDisplay");
}

void RecordingEditWindowController::tearDown()
{
    tornDown = true;
    record("tearDown");
}

void RecordingEditWindowController::cancelWindowCaptureWait()
{
    windowCaptureWait = false;
    record("cancelWindowCaptureWait");
}

void RecordingEditWindowController::attachWindowCapturePreparation(std::shared_ptr<WindowCapturePreparation> value)
{
    preparation = std::move(value);
    record("attachWindowCapturePreparation");
}

bool RecordingEditWindowController::handleScrollCaptureKeyEvent(const QKeyEvent&)
{
    return false;
}

bool RecordingEditWindowController::handleWindowCaptureWaitKeyDown(const QKeyEvent& event)
{
    // During the wait every key counts as handled, but only Escape ends it. Outside the wait the
    // key is left to the caller.
    if (!windowCaptureWait) {
        return false;
    }
    if (event.key() == Qt::Key_Escape) {
        cancelWindowCaptureWait();
    }
    return true;
}

bool RecordingEditWindowController::undoFromKeyboard(const QKeyEvent& event)
{
    // The modifiers must be exactly Ctrl: Ctrl+Shift+Z is neither recorded nor handled.
    if (event.key() == Qt::Key_Z && event.modifiers() == Qt::ControlModifier) {
        record("undo");
        return true;
    }
    return false;
}

bool RecordingEditWindowController::redoFromKeyboard(const QKeyEvent&)
{
    return false;
}

bool RecordingEditWindowController::handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent&)
{
    return false;
}

bool RecordingEditWindowController::nudgeSelectedAnnotationFromKeyboard(const QKeyEvent&)
{
    return false;
}

bool RecordingEditWindowController::deleteSelectedAnnotation()
{
    // Without a selection nothing is recorded. A successful call clears the flag, so a second one
    // returns false until the test sets it again.
    if (!hasSelectedAnnotation) {
        return false;
    }
    hasSelectedAnnotation = false;
    record("deleteSelectedAnnotation");
    return true;
}

bool RecordingEditWindowController::handleEditorShortcutFromKeyboard(const QKeyEvent&)
{
    return false;
}

bool RecordingEditWindowController::handleCanvasConfirmDoubleClick(const QMouseEvent&)
{
    // Answers with the test's flag and leaves no entry in the log.
    return confirmsOnDoubleClick;
}

void RecordingEditWindowController::stopScrollCapture(bool incomplete)
{
    scrollCapturing = false;
    // The argument shows only in the recorded name, so a test can tell the two ways of stopping
    // apart.
    record(incomplete ? "stopScrollCapture(incomplete)" : "stopScrollCapture");
}

void RecordingEditWindowController::confirmCrop()
{
    cropping = false;
    record("confirmCrop");
}

void RecordingEditWindowController::confirm()
{
    // Recorded before the callback, because this object may be gone once it has run.
    record("confirm");
    if (setup_.onComplete) {
        // The session tears itself down in here and may release this editor.
        const auto onComplete = setup_.onComplete;
        onComplete(result);
    }
}

void RecordingEditWindowController::save()
{
    record("save");
}

void RecordingEditWindowController::pin()
{
    record("pin");
}

std::shared_ptr<const EditWindowRestorableState> RecordingEditWindowController::restorableState() const
{
    // There is state to restore only between show() and tearDown().
    if (!hasCanvas()) {
        return nullptr;
    }
    auto state = std::make_shared<RecordingEditorState>();
    state->captureRect = setup_.captureRect;
    state->selectionRect = setup_.selectionRect;
    state->selectionViewRect = setup_.selectionViewRect;
    state->overrideBaseImage = setup_.overrideBaseImage;
    state->annotationCount = annotationCount;
    return state;
}

void RecordingEditWindowController::restoreState(const EditWindowRestorableState& state)
{
    // A state of another type leaves the count as it was, but the call is still recorded.
    if (const auto* own = dynamic_cast<const RecordingEditorState*>(&state)) {
        annotationCount = own->annotationCount;
    }
    record("restoreState");
}

} // namespace TestSupport
