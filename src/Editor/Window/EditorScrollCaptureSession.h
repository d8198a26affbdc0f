#pragma once

#include "Platform/GlobalInputMonitor.h"
#include "ScrollCapture/Window/ScrollCaptureHintWindow.h"
#include "ScrollCapture/Window/ScrollCaptureKeyState.h"
#include "ScrollCapture/Window/ScrollControlPanel.h"
#include "ScrollCapture/Window/ScrollCropView.h"
#include "ScrollCapture/Window/ScrollPreviewWindow.h"
#include "Utilities/PointImage.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

class AutoScroller;
class EditWindowController;
class KeyboardGrab;
class ManualScrollDriver;
class QKeyEvent;
class ScrollCapturer;
struct ScrollCaptureServices;

// The editor's scrolling capture: from the mode menu through capturing and
// stitching to the crop of the long screenshot, which then becomes the
// canvas's picture. Part of the editor, on the main thread.
class EditorScrollCaptureSession final : public QObject {
    Q_OBJECT
public:
    enum class Mode { automatic, manual };

    static constexpr int stallThreshold = 4;
    static constexpr double infoToastSeconds = 1.5;
    static constexpr double noticeToastSeconds = 5;

    EditorScrollCaptureSession(EditWindowController& editor, std::shared_ptr<const ScrollCaptureServices> services);
    ~EditorScrollCaptureSession() override;

    bool isScrollCapturing() const { return isScrollCapturing_; }
    bool isScrollCaptureFinalizing() const { return isScrollCaptureFinalizing_; }
    bool isCropping() const { return isCropping_; }
    // A live selection with a recording callback, no window image, no long
    // screenshot loaded yet, and not stitching.
    bool isAvailable() const;

    void toggleScrollCapture();
    void showScrollCaptureModeMenu();
    void startScrollCapture(Mode mode);
    bool handleScrollCaptureKeyEvent(const QKeyEvent& event);
    void stopScrollCapture(bool incomplete);
    void confirmCrop();
    // Ends any state without stitching or loading anything.
    void tearDown();

    ScrollCaptureHintWindow* hintWindow() const { return hintWindow_; }
    ScrollPreviewWindow* previewWindow() const { return previewWindow_; }
    ScrollCaptureControlWindow* controlWindow() const { return controlWindow_; }
    ScrollCropControlWindow* cropControlWindow() const { return cropControlWindow_; }
    ScrollCropView* cropView() const { return cropView_; }
    QMenu* modeMenu() const { return modeMenu_; }
    AutoScroller* autoScroller() const { return autoScroller_.get(); }
    bool holdsKeyboard() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Capturing
    void startAutoScroll(ScrollCapturer* capturer);
    void startManualScrollCapture(ScrollCapturer* capturer);
    void stopManualScrollCapture();
    void finishScrollCapture(std::optional<PointImage> stitchedImage, bool isIncomplete);
    void handleGlobalInput(const GlobalInputMonitor::Event& event);
    void showScrollCaptureControl();
    void closeCapturePanels();
    void stopWatchingKeys();
    std::vector<quint32> excludedWindowNumbers() const;
    // Clicks and the wheel reach the windows beneath the overlay.
    void setHostIgnoresMouse(bool ignores);
    // The selection shows the live windows beneath, for the grabs: the
    // overlay gets a hole there until the stitched image is back.
    void setSelectionHole(bool open);
    // Crop mode
    void enterCropMode(const PointImage& image, bool isIncomplete);
    void exitCropMode();
    void finishCropFallback(const PointImage& image);
    void loadScrollCaptureImageIntoEditor(const PointImage& image);
    void showCropControl();
    // The editor's chrome
    void clearDrawingTools();
    void setToolbarsVisible(bool visible);
    void setScrollCaptureButtonSelected(bool selected);
    void showToast(const char* key, double durationS) const;
    bool accessibilityGranted() const;

    EditWindowController& editor_;
    std::shared_ptr<const ScrollCaptureServices> services_;

    std::unique_ptr<ScrollCapturer> capturer_;
    // Kept from the stop until its stitched image is back.
    std::unique_ptr<ScrollCapturer> finishingCapturer_;
    std::optional<QUuid> sessionID_;
    bool isScrollCapturing_ = false;
    bool isScrollCaptureFinalizing_ = false;
    bool isCropping_ = false;
    bool hostIgnoresMouse_ = false;
    bool hasSelectionHole_ = false;
    std::unique_ptr<AutoScroller> autoScroller_;
    std::unique_ptr<KeyboardGrab> keyboardGrab_;
    std::unique_ptr<ManualScrollDriver> manualDriver_;
    std::unique_ptr<GlobalInputMonitor::Subscription> keyWatch_;
    ScrollCaptureKeyState keyState_;

    QPointer<ScrollCaptureHintWindow> hintWindow_;
    QPointer<ScrollPreviewWindow> previewWindow_;
    QPointer<ScrollCaptureControlWindow> controlWindow_;
    QPointer<ScrollCropControlWindow> cropControlWindow_;
    QPointer<ScrollCropView> cropView_;
    QPointer<QMenu> modeMenu_;
};
