#pragma once

#include "Handoffs/EditWindowControllerSetup.h"
#include "Handoffs/EditWindowRestorableState.h"

#include <functional>
#include <memory>

class QKeyEvent;
class QMouseEvent;
class QScreen;
class WindowCapturePreparation;

// What a capture session needs of the in-place editor it builds over a
// finished selection. The editor window implements it; the session owns the
// editor and tears it down before it lets it go.
class EditWindowControlling {
public:
    virtual ~EditWindowControlling() = default;

    // Builds the editor inside the host selection view and makes it visible
    // and active over the overlay. Nothing shows before.
    virtual void show() = 0;
    // The selection was moved or resized: lay the editor out again.
    virtual void updateLayout(const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect)
        = 0;
    // The host view now covers another display (the editor's went away) and
    // the selection stands there: lay the editor out at it. Once the selection
    // is no longer where it was captured, the picture stops following the
    // screen behind it and keeps what it shows.
    virtual void moveToDisplay(
        QScreen* screen, const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect)
        = 0;
    // Removes the editor's chrome from the host view, ends any window-capture
    // wait, scroll capture or crop and leaves the editor inert; never calls
    // the completion.
    virtual void tearDown() = 0;

    // True while the base image is a window image; the session clears it when
    // the selection is moved or resized.
    virtual bool isWindowCapture() const = 0;
    virtual void setIsWindowCapture(bool value) = 0;
    virtual bool isScrollCapturing() const = 0;
    virtual bool isScrollCaptureFinalizing() const = 0;
    virtual bool isCropping() const = 0;
    // The sheet shown while an action waits for a window capture.
    virtual bool isShowingWindowCaptureWait() const = 0;
    // Clears the parked action and ends the wait sheet as cancelled.
    virtual void cancelWindowCaptureWait() = 0;
    // The canvas exists (shown and not torn down).
    virtual bool hasCanvas() const = 0;
    // A text annotation is being edited in the canvas.
    virtual bool hasActiveTextField() const = 0;

    // Makes the preparation the current one and applies its image once there.
    virtual void attachWindowCapturePreparation(std::shared_ptr<WindowCapturePreparation> preparation) = 0;

    // Keyboard entries of the overlay's key table; each says whether it took
    // the event.
    virtual bool handleScrollCaptureKeyEvent(const QKeyEvent& event) = 0;
    virtual bool handleWindowCaptureWaitKeyDown(const QKeyEvent& event) = 0;
    virtual bool undoFromKeyboard(const QKeyEvent& event) = 0;
    virtual bool redoFromKeyboard(const QKeyEvent& event) = 0;
    // The canvas's annotation copy, cut, paste and select-all shortcuts.
    virtual bool handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent& event) = 0;
    virtual bool nudgeSelectedAnnotationFromKeyboard(const QKeyEvent& event) = 0;
    // The canvas deletes its selected annotations; false when none was selected.
    virtual bool deleteSelectedAnnotation() = 0;
    virtual bool handleEditorShortcutFromKeyboard(const QKeyEvent& event) = 0;
    // A double click inside the locked selection that confirms the edit.
    virtual bool handleCanvasConfirmDoubleClick(const QMouseEvent& event) = 0;

    virtual void stopScrollCapture(bool incomplete) = 0;
    virtual void confirmCrop() = 0;
    // The flattened image goes to the completion, and focus is returned.
    virtual void confirm() = 0;
    virtual void save() = 0;
    virtual void pin() = 0;

    // Nothing when the editor has no canvas.
    virtual std::shared_ptr<const EditWindowRestorableState> restorableState() const = 0;
    virtual void restoreState(const EditWindowRestorableState& state) = 0;
};

// Makes the editor for a finished selection; it shows nothing until show().
using EditWindowControllerFactory = std::function<std::unique_ptr<EditWindowControlling>(EditWindowControllerSetup)>;
