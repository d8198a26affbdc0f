#pragma once

#include "Handoffs/EditWindowControlling.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// An in-place editor that records what the session asks of it. Its state
// flags are set by the test; confirm() completes with `result`.
class RecordingEditWindowController final : public EditWindowControlling {
public:
    // What every editor of one test has been through, in order; shared by
    // the factory and its editors, and kept after they are gone.
    struct Log {
        std::vector<EditWindowControllerSetup> setups;
        std::vector<std::string> calls;
        std::vector<std::shared_ptr<const EditWindowRestorableState>> restoredStates;
        RecordingEditWindowController* current = nullptr;
    };

    RecordingEditWindowController(EditWindowControllerSetup setup, std::shared_ptr<Log> log);
    ~RecordingEditWindowController() override;

    // A factory whose editors all write into the log.
    static EditWindowControllerFactory factory(std::shared_ptr<Log> log);

    const EditWindowControllerSetup& setup() const { return setup_; }

    void show() override;
    void updateLayout(const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect) override;
    void moveToDisplay(QScreen* screen, const QRectF& selectionRect, const QRectF& selectionViewRect,
        const QRectF& captureRect) override;
    void tearDown() override;
    bool isWindowCapture() const override { return windowCapture; }
    void setIsWindowCapture(bool value) override { windowCapture = value; }
    bool isScrollCapturing() const override { return scrollCapturing; }
    bool isScrollCaptureFinalizing() const override { return scrollCaptureFinalizing; }
    bool isCropping() const override { return cropping; }
    bool isShowingWindowCaptureWait() const override { return windowCaptureWait; }
    void cancelWindowCaptureWait() override;
    bool hasCanvas() const override { return shown && !tornDown; }
    bool hasActiveTextField() const override { return activeTextField; }
    void attachWindowCapturePreparation(std::shared_ptr<WindowCapturePreparation> preparation) override;
    bool handleScrollCaptureKeyEvent(const QKeyEvent& event) override;
    bool handleWindowCaptureWaitKeyDown(const QKeyEvent& event) override;
    bool undoFromKeyboard(const QKeyEvent& event) override;
    bool redoFromKeyboard(const QKeyEvent& event) override;
    bool handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent& event) override;
    bool nudgeSelectedAnnotationFromKeyboard(const QKeyEvent& event) override;
    bool deleteSelectedAnnotation() override;
    bool handleEditorShortcutFromKeyboard(const QKeyEvent& event) override;
    bool handleCanvasConfirmDoubleClick(const QMouseEvent& event) override;
    void stopScrollCapture(bool incomplete) override;
    void confirmCrop() override;
    void confirm() override;
    void save() override;
    void pin() override;
    std::shared_ptr<const EditWindowRestorableState> restorableState() const override;
    void restoreState(const EditWindowRestorableState& state) override;

    // State the test sets.
    bool windowCapture = false;
    bool scrollCapturing = false;
    bool scrollCaptureFinalizing = false;
    bool cropping = false;
    bool windowCaptureWait = false;
    bool activeTextField = false;
    bool hasSelectedAnnotation = false;
    bool confirmsOnDoubleClick = false;
    // A marker that travels through restorableState() and restoreState().
    int annotationCount = 0;
    std::optional<PointImage> result;

    bool shown = false;
    bool tornDown = false;
    std::shared_ptr<WindowCapturePreparation> preparation;

private:
    void record(const char* call);

    EditWindowControllerSetup setup_;
    std::shared_ptr<Log> log_;
};

// The restorable state the recording editor hands out.
struct RecordingEditorState final : EditWindowRestorableState {
    int annotationCount = 0;
};

} // namespace TestSupport
