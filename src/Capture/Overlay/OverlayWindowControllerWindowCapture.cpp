/*
 * Gets the picture of a single window and passes it on to the editor or the step after capture.
 * Hovering starts a debounced capture early, and confirming the selection takes over that task if
 * window and frame still match, or else starts a new one. For an edit with a snapshot crop the
 * editor opens at once and receives the capture later. Otherwise a background task waits for the
 * image and posts it to the main thread, where it counts only if it still matches the pending
 * capture's ID and generation.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/ScreenCapturer.h"
#include "Graphics/WindowEffects.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"
#include "Utilities/MainRunLoopScheduler.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The window fills its display: side edges within a point, at least 90 % of
// the display's height.
bool fillsDisplay(const QRectF& window, const QRectF& display)
{
    const QRectF w = window.normalized();
    const QRectF d = display.normalized();
    if (w.isEmpty() || d.isEmpty() || !d.contains(w)) {
        return false;
    }
    // On a 1440 x 900 display, a window 1440 wide and 862 high passes, since 810 is enough; one
    // 800 high does not.
    return w.left() <= d.left() + 1 && w.right() >= d.right() - 1 && w.intersected(d).height() >= 0.9 * d.height();
}

} // namespace

// Keeps at most one prefetch: a changed hover cancels the running one before another can start,
// and an empty hover just cancels.
void OverlayWindowController::selectionDidHoverWindow(const std::optional<DetectedWindow>& window)
{
    if (editController_ || pendingWindowCapture_ || sessionEnded_) {
        return;
    }
    if (!window && !prefetchedWindow_) {
        return;
    }
    // The frame is compared as well as the ID, because a window that was moved or resized needs a
    // new capture.
    if (window && prefetchedWindow_ && window->windowID == prefetchedWindow_->windowID
        && window->frame == prefetchedWindow_->frame) {
        return;
    }
    if (windowPrefetchTask_) {
        windowPrefetchTask_->cancel();
        windowPrefetchTask_.reset();
    }
    prefetchedWindow_.reset();
    if (!window || window->layer >= 20 || !services_.windowImageLoader
        || postCaptureAction_ == PostCaptureAction::record) {
        return;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        const std::optional<quint32> id = displayIDOf(screen);
        const std::optional<QRectF> bounds = id ? displayBounds(*id) : std::nullopt;
        // A window that fills a display is not prefetched. Nothing is remembered for it, so the
        // check runs again at the next hover report.
        if (bounds && fillsDisplay(window->frame, *bounds)) {
            return;
        }
    }
    prefetchedWindow_ = window;
    windowPrefetchTask_ = WindowCapturePreparation::capture(window->windowID, window->frame.size(),
        windowCaptureTimeoutS, services_.windowImageLoader, WindowCapturePreparation::Debounce::on);
}

WindowCapturePreparation::CaptureTask OverlayWindowController::takeWindowCaptureTask(
    quint32 windowID, const PendingSelection& request)
{
    if (prefetchedWindow_ && prefetchedWindow_->windowID == windowID && prefetchedWindow_->frame == request.captureRect
        && windowPrefetchTask_) {
        WindowCapturePreparation::CaptureTask task = *windowPrefetchTask_;
        // Clearing the members hands the task over: a later hover change can then no longer cancel
        // a capture that is in use.
        windowPrefetchTask_.reset();
        prefetchedWindow_.reset();
        return task;
    }
    if (windowPrefetchTask_) {
        windowPrefetchTask_->cancel();
        windowPrefetchTask_.reset();
    }
    prefetchedWindow_.reset();
    // The selection is confirmed by now, so the capture starts without the debounce used while
    // hovering.
    return WindowCapturePreparation::capture(windowID, request.rect.size(), windowCaptureTimeoutS,
        services_.windowImageLoader, WindowCapturePreparation::Debounce::off);
}

// Decides whether the window is captured on its own. Without a snapshot there is nothing to crop,
// so it is. With one, windows above layer 19 are not, and the rest are if they reach past the
// display or WindowEffects asks for their alpha.
std::optional<quint32> OverlayWindowController::directWindowCaptureID(
    const PendingSelection& request, const std::optional<PointImage>& preSnapshot) const
{
    if (!request.isWindowSelection || !request.windowID) {
        return std::nullopt;
    }
    if (!preSnapshot) {
        return request.windowID;
    }
    for (const DetectedWindow& window : windowDetector_.windows()) {
        if (window.windowID == *request.windowID && window.layer > 19) {
            return std::nullopt;
        }
    }
    const std::optional<QRectF> bounds = displayBounds(request.displayID);
    // The crop comes from one display. On a display spanning 0 to 1440, a window from 1300 to 1700
    // would lose its right part.
    if (!bounds || !bounds->contains(request.captureRect)) {
        return request.windowID;
    }
    if (WindowEffects::shouldBorrowDirectWindowAlpha(request.captureRect, *bounds)) {
        return request.windowID;
    }
    return std::nullopt;
}

void OverlayWindowController::startWindowCapture(
    quint32 windowID, const PendingSelection& request, const std::optional<PointImage>& preSnapshot)
{
    WindowCapturePreparation::CaptureTask captureTask = takeWindowCaptureTask(windowID, request);
    const std::optional<PointImage> crop = preSnapshotImage(request.captureRect, request.screen, preSnapshot);
    const QRectF bounds = displayBounds(request.displayID).value_or(QRectF());
    // With a crop to show, the editor need not wait; the preparation attached below delivers the
    // window image to it.
    if (postCaptureAction_ == PostCaptureAction::edit && crop) {
        auto preparation = std::make_shared<WindowCapturePreparation>(*crop, request.captureRect, bounds, captureTask);
        if (request.selectionView) {
            request.selectionView->setSelectionInteractionEnabled(true);
        }
        const ActiveEditorContext context = editorContext(request, preSnapshot, crop, true);
        activeEditorContext_ = context;
        showEditor(context);
        if (editController_) {
            editController_->attachWindowCapturePreparation(preparation);
        }
        return;
    }
    if (request.selectionView) {
        // Keeps the selection from being changed while its capture is under way;
        // finishWindowCapture turns interaction on again.
        request.selectionView->setSelectionInteractionEnabled(false);
    }
    ToastWindow::show(
        Localizer::string(QStringLiteral("windowCapturePreparing")), request.screen, std::nullopt, std::nullopt, 60);
    const QUuid captureID = QUuid::createUuid();
    const int generation = presentationGeneration_;
    // Stored before the task starts, because finishWindowCapture drops a result that has no
    // matching record.
    pendingWindowCapture_ = PendingWindowCapture { captureID, generation, request, preSnapshot };
    QPointer<OverlayWindowController> weak(this);
    windowCaptureTask_
        = BackgroundTask<bool>::start([weak, captureTask, crop, bounds, captureRect = request.captureRect, captureID,
                                          generation](const CancellationToken& token) {
              std::optional<PointImage> direct;
              try {
                  direct = captureTask.value(token);
              } catch (...) {
                  // A capture that fails without being cancelled does not end the task: compose
                  // can still work from the crop alone. Without a crop the result stays empty and
                  // leads to the failure path.
                  captureTask.cancel();
                  if (token.isCancelled()) {
                      return false;
                  }
              }
              if (token.isCancelled()) {
                  return false;
              }
              // A picture with practically nothing visible in it counts as no picture.
              if (direct && ScreenCapturer::isEffectivelyTransparent(*direct, 3)) {
                  direct.reset();
              }
              std::optional<PointImage> result;
              if (!crop) {
                  result = direct;
              } else {
                  result = WindowCapturePreparation::compose(*crop, direct, captureRect, bounds);
              }
              if (token.isCancelled()) {
                  return false;
              }
              // The controller may be gone by the time this runs, so the weak pointer is tested
              // there, not here.
              MainRunLoopScheduler::perform([weak, result, captureID, generation] {
                  if (weak) {
                      weak->finishWindowCapture(result, captureID, generation);
                  }
              });
              return true;
          });
}

void OverlayWindowController::finishWindowCapture(
    const std::optional<PointImage>& image, const QUuid& captureID, int generation)
{
    // Drops late results, such as one from an earlier presentation or from a capture that has
    // since been replaced.
    if (generation != presentationGeneration_ || sessionEnded_ || !pendingWindowCapture_
        || pendingWindowCapture_->id != captureID || pendingWindowCapture_->generation != generation) {
        return;
    }
    // Copied, because the member is reset before the request is used.
    const PendingWindowCapture pending = *pendingWindowCapture_;
    windowCaptureTask_.reset();
    pendingWindowCapture_.reset();
    ToastWindow::dismissForCaptureIfNeeded();
    if (pending.request.selectionView) {
        pending.request.selectionView->setSelectionInteractionEnabled(true);
    }
    if (image && !image->isNull()) {
        presentInitialSelection(pending.request, pending.preSnapshot, image);
    } else {
        finishSelectionCaptureFailure();
    }
}

void OverlayWindowController::finishInitialSelection(const PendingSelection& request,
    const std::optional<PointImage>& preSnapshot, const std::optional<PointImage>& directWindowImage)
{
    if (!request.isWindowSelection) {
        presentInitialSelection(request, preSnapshot, std::nullopt);
        return;
    }
    std::optional<PointImage> direct = directWindowImage;
    if (direct && ScreenCapturer::isEffectivelyTransparent(*direct, 3)) {
        direct.reset();
    }
    std::optional<PointImage> windowImage = direct;
    const std::optional<QRectF> bounds = displayBounds(request.displayID);
    // Composing needs both the display bounds and a crop. If either is missing, the direct image
    // is passed on as it is, possibly empty.
    if (bounds) {
        if (const auto crop = preSnapshotImage(request.captureRect, request.screen, preSnapshot)) {
            windowImage = WindowCapturePreparation::compose(*crop, direct, request.captureRect, *bounds);
        }
    }
    presentInitialSelection(request, preSnapshot, windowImage);
}
