/*
 * Opens the editor on an image that already exists, or on an edit that was set aside, rather than
 * on a region the user has just drawn. Both ways find the panel on the right screen and give its
 * SelectionView a rectangle; the preset way then goes through selectionDidComplete, while the
 * suspended way rebuilds the editor context itself. A double click on the mask runs the reverse:
 * it makes a draft from the live editor and its context, tears both down and hands the draft to a
 * callback. The draft has to be finished before the teardown, since it is read from what the
 * teardown removes.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/SelectionView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// A screen's visible frame in its panel's y-up view coordinates.
QRectF visibleFrameInView(const QScreen* screen)
{
    const QRectF frame = YUpGeometry::screenFrame(screen);
    const QRectF visible = YUpGeometry::globalToScreen(QRectF(screen->availableGeometry()));
    // Both frames are in the same global y-up space, so taking off the panel's minimum corner is
    // enough. On a screen starting at x 1440, a visible frame that also starts at 1440 ends up at
    // 0.
    return visible.translated(-frame.topLeft());
}

} // namespace

// Scales by width alone and never enlarges. Too much height is cut off rather than scaled, so a
// tall image gets a selection shorter than its display size. A visible frame of 1000 x 920 allows
// 700 x 800: an image of 1400 x 4000 scales by 0.5 to a display size of 700 x 2000, with a
// selection of 700 x 800.
OverlayWindowController::PresetDisplayMetrics OverlayWindowController::displayMetrics(
    QSizeF imageSize, const QRectF& visibleFrame)
{
    // An empty size goes back unchanged, which also keeps the division by the width below from
    // meeting zero.
    if (imageSize.width() <= 0 || imageSize.height() <= 0) {
        return { imageSize, imageSize };
    }
    const double maxWidth = std::max(std::floor(visibleFrame.width() * 0.7), 1.0);
    const double maxHeight = std::max(std::floor(visibleFrame.height() - 120), 1.0);
    const double scale = std::min(maxWidth / imageSize.width(), 1.0);
    const QSizeF displaySize(
        std::max(std::floor(imageSize.width() * scale), 1.0), std::max(std::floor(imageSize.height() * scale), 1.0));
    return { QSizeF(displaySize.width(), std::min(maxHeight, displaySize.height())), displaySize };
}

std::optional<QString> OverlayWindowController::scaleLabelText(QSizeF imageSize, QSizeF displaySize)
{
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || displaySize.width() <= 0 || displaySize.height() <= 0) {
        return std::nullopt;
    }
    const long width = std::lround(imageSize.width());
    const long height = std::lround(imageSize.height());
    const double scale = std::min(displaySize.height() / imageSize.height(), displaySize.width() / imageSize.width());
    // displayMetrics rounds sizes down, so an unscaled image of 1000.5 x 1000.5 may be shown at
    // 1000 x 1000. That ratio, 0.9995, stays above the cutoff and gets no percentage.
    if (scale < 0.999) {
        const long percent = std::max(std::lround(scale * 100), 1L);
        return QStringLiteral("%1 x %2 (%3%)").arg(width).arg(height).arg(percent);
    }
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

QRectF OverlayWindowController::showImageSelection(SelectionView& view, QScreen* screen, QSizeF imageSize)
{
    const QRectF visible = visibleFrameInView(screen);
    const PresetDisplayMetrics metrics = displayMetrics(imageSize, visible);
    const QRectF rect(visible.center().x() - metrics.selectionSize.width() / 2,
        visible.center().y() - metrics.selectionSize.height() / 2, metrics.selectionSize.width(),
        metrics.selectionSize.height());
    view.updateSelectionRect(rect);
    // Uses the display size, not the selection size, whose cut height would distort the
    // percentage: 1400 x 4000 shown at 700 x 2000 is 50%, but its 800 point selection height would
    // give 20%.
    view.setSelectionSizeLabelOverride(scaleLabelText(imageSize, metrics.displaySize));
    view.setSelectionLocked(true);
    view.setSelectionInteractionEnabled(true);
    // The bounds equal the selection itself, so at first it has no room to move and can only be
    // made smaller. Once smaller, it can move within the image's original rectangle.
    view.setSelectionAdjustmentBounds(rect);
    return rect;
}

// Accepts a panel only if its content is a SelectionView, which is why callers use the cast result
// without a null check.
OverlayPanel* OverlayWindowController::panelOn(const QScreen* screen) const
{
    for (const auto& panel : windows_) {
        if (panel && panel->screen() == screen && qobject_cast<SelectionView*>(panel->contentView())) {
            return panel;
        }
    }
    return nullptr;
}

void OverlayWindowController::enterPresetSelection()
{
    if (!presetImage_) {
        return;
    }
    QScreen* screen = screenForMouseLocation();
    if (!screen && !QGuiApplication::screens().isEmpty()) {
        screen = QGuiApplication::screens().first();
    }
    OverlayPanel* panel = screen ? panelOn(screen) : nullptr;
    if (!panel) {
        return;
    }
    auto* view = qobject_cast<SelectionView*>(panel->contentView());
    const QRectF rect = showImageSelection(*view, screen, presetImage_->pointSize);
    // Reported like a hand-drawn region: false and no window ID keep it off the window capture
    // path.
    selectionDidComplete(rect, view, false, std::nullopt);

    QString key;
    switch (presetSource_.value_or(PresetSource::finder)) {
    case PresetSource::finder:
        key = QStringLiteral("finderEditExitHint");
        break;
    case PresetSource::clipboard:
        key = QStringLiteral("clipboardEditExitHint");
        break;
    case PresetSource::pin:
        key = QStringLiteral("pinEditExitHint");
        break;
    case PresetSource::merge:
        key = QStringLiteral("mergeEditExitHint");
        break;
    case PresetSource::fullScreen:
        key = QStringLiteral("fullScreenEditExitHint");
        break;
    }
    ToastWindow::show(Localizer::string(key), screen, std::nullopt, screenRect(rect, view).center(), 3);
}

void OverlayWindowController::enterSuspendedSelection()
{
    if (!suspendedDraft_) {
        return;
    }
    const SuspendedEditDraft& draft = *suspendedDraft_;
    QScreen* screen = screenForSuspendedDraft(draft, services_.displayID);
    OverlayPanel* panel = screen ? panelOn(screen) : nullptr;
    if (!panel) {
        return;
    }
    // The draft belongs to one screen, so the panels on the other screens are taken off display.
    for (const auto& other : windows_) {
        if (other && other != panel) {
            FloatingWindowStack::shared().orderOut(other);
        }
    }
    auto* view = qobject_cast<SelectionView*>(panel->contentView());
    view->updateSelectionRect(draft.selectionViewRect);
    const SelectionViewState state { draft.selectionSizeLabelOverride, draft.selectionLocked,
        draft.selectionInteractionEnabled, draft.selectionAdjustmentBounds };
    state.apply(*view);
    activeSelectionView_ = view;
    activeScreen_ = screen;

    ActiveEditorContext context;
    context.captureRect = draft.captureRect;
    context.screen = screen;
    context.selectionRect = draft.selectionRect;
    context.selectionViewRect = draft.selectionViewRect;
    context.hostSelectionView = view;
    // Read back from the view after the draft's state was applied, so the context records what the
    // view now holds.
    context.selectionViewState = SelectionViewState::of(*view);
    context.preSnapshot = draft.preSnapshot;
    context.overrideBaseImage = draft.overrideBaseImage;
    context.windowBaseImage = draft.windowBaseImage;
    context.isWindowCapture = draft.isWindowCapture;
    activeEditorContext_ = context;
    showEditor(context);
    // showEditor may leave no controller behind, and a draft may lack editor state; the restore
    // needs both.
    if (editController_ && draft.editorState) {
        editController_->restoreState(*draft.editorState);
    }
    ToastWindow::show(Localizer::string(QStringLiteral("editSuspendedResumeToast")), screen, std::nullopt,
        screenRect(draft.selectionViewRect, view).center(), 3);
}

// Goes from the most specific match to the least: same display ID, same frame, the screen under
// the pointer, the primary screen, then the first in the list. The frame match serves drafts
// without an ID, or whose ID is no longer connected. Null comes back only when none of these
// yields a screen.
QScreen* OverlayWindowController::screenForSuspendedDraft(
    const SuspendedEditDraft& draft, const std::function<std::optional<quint32>(const QScreen*)>& displayID)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (draft.screenDisplayID && displayID) {
        for (QScreen* screen : screens) {
            if (displayID(screen) == draft.screenDisplayID) {
                return screen;
            }
        }
    }
    for (QScreen* screen : screens) {
        if (YUpGeometry::screenFrame(screen) == draft.screenFrame) {
            return screen;
        }
    }
    if (QScreen* screen = screenForMouseLocation()) {
        return screen;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary;
    }
    return screens.isEmpty() ? nullptr : screens.first();
}

// Gives nothing while the editor is busy or still waiting for a window capture. The rectangles and
// override image come from the editor's restorable state, the snapshots and screen from the
// context.
std::optional<OverlayWindowController::SuspendedEditDraft> OverlayWindowController::makeSuspendedEditDraft() const
{
    if (!editController_ || editController_->isShowingWindowCaptureWait() || editorIsBusy() || !activeEditorContext_) {
        return std::nullopt;
    }
    const std::shared_ptr<const EditWindowRestorableState> state = editController_->restorableState();
    if (!state) {
        return std::nullopt;
    }
    const ActiveEditorContext& context = *activeEditorContext_;
    SuspendedEditDraft draft;
    draft.captureRect = state->captureRect;
    draft.selectionRect = state->selectionRect;
    draft.selectionViewRect = state->selectionViewRect;
    draft.screenDisplayID = displayIDOf(context.screen);
    draft.screenFrame = context.screen ? YUpGeometry::screenFrame(context.screen) : QRectF();
    // The live view is preferred, as its flags may have changed since the context was stored; the
    // stored copy serves when there is no view.
    const SelectionViewState viewState
        = context.hostSelectionView ? SelectionViewState::of(*context.hostSelectionView) : context.selectionViewState;
    draft.selectionSizeLabelOverride = viewState.selectionSizeLabelOverride;
    draft.selectionLocked = viewState.selectionLocked;
    draft.selectionInteractionEnabled = viewState.selectionInteractionEnabled;
    draft.selectionAdjustmentBounds = viewState.selectionAdjustmentBounds;
    draft.preSnapshot = context.preSnapshot;
    draft.windowBaseImage = context.windowBaseImage;
    draft.overrideBaseImage = state->overrideBaseImage;
    draft.isWindowCapture = editController_->isWindowCapture();
    draft.editorState = state;
    draft.keepsEditorAcrossSpaces = keepsEditorAcrossSpaces_;
    return draft;
}

void OverlayWindowController::selectionMaskDidDoubleClick(SelectionView*)
{
    const std::optional<SuspendedEditDraft> draft = makeSuspendedEditDraft();
    if (!draft) {
        return;
    }
    editController_->tearDown();
    retireEditor();
    tearDown();
    // Both callbacks are copied before either runs, so a change to callbacks_ made by the first
    // cannot affect the second.
    const auto focusReturn = callbacks_.onRequestFocusReturn;
    const auto onSuspend = callbacks_.onSuspend;
    if (focusReturn) {
        focusReturn();
    }
    if (onSuspend) {
        onSuspend(*draft);
    }
}
