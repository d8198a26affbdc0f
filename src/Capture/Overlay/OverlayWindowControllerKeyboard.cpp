/*
 * Decides which keys and clicks steer a capture session, and in what order they are tried. Input
 * arrives by two paths: eventFilter sees the application's own widget events, drops repeated
 * copies and targets outside the session, and passes the rest to the key and mouse handlers, while
 * handleGlobalInput gets raw events and can do nothing but cancel. Both paths stop at once when
 * the session has ended or has no panels. Confirming by key, double click or the copy shortcut
 * meets in runEditorConfirmation, which acts by the editor's mode. The last part cycles the aspect
 * ratio of the selection and words the cursor chip to match.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/SelectionView.h"
#include "Platform/KeyMapping.h"
#include "Platform/OwnWindowPresses.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Key codes of the overlay's table, by physical position.
constexpr quint32 keyF = KeyMapping::kVK_ANSI_F;
constexpr quint32 keyC = KeyMapping::kVK_ANSI_C;
constexpr quint32 keyR = KeyMapping::kVK_ANSI_R;
constexpr quint32 keyReturn = KeyMapping::kVK_Return;
constexpr quint32 keyDelete = KeyMapping::kVK_Delete;
constexpr quint32 keyEscape = KeyMapping::kVK_Escape;
constexpr quint32 keyKeypadEnter = KeyMapping::kVK_ANSI_KeypadEnter;
constexpr quint32 keyForwardDelete = KeyMapping::kVK_ForwardDelete;

std::optional<quint32> keyCodeOf(const QKeyEvent& event)
{
    return KeyMapping::keyCode(event);
}

quint32 modifiersOf(const QKeyEvent& event)
{
    return KeyMapping::carbonModifiers(event.modifiers());
}

// Ctrl, Alt and Super: the modifiers that make a key a command.
bool hasCommandModifier(const QKeyEvent& event)
{
    // Shift is left out on purpose of the mask: Shift+Return still confirms a crop, while Return
    // with one of the masked modifiers does not.
    return (modifiersOf(event) & (KeyMapping::cmdKey | KeyMapping::optionKey | KeyMapping::controlKey)) != 0;
}

bool hasAnyModifier(const QKeyEvent& event)
{
    return (modifiersOf(event) & KeyMapping::allModifiers) != 0;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
}

} // namespace

bool OverlayWindowController::textFieldIsActive() const
{
    return editController_ && editController_->hasActiveTextField();
}

// Dereferences editController_ without a test, so callers must check it first.
bool OverlayWindowController::editorIsBusy() const
{
    return editController_->isScrollCapturing() || editController_->isScrollCaptureFinalizing()
        || editController_->isCropping();
}

// Does nothing while the editor waits for a window capture or finalizes a scrolling one, so an
// impatient second confirm has no effect. A running scroll capture or an open crop is finished in
// place of the whole edit.
void OverlayWindowController::runEditorConfirmation()
{
    if (!editController_ || editController_->isShowingWindowCaptureWait()
        || editController_->isScrollCaptureFinalizing()) {
        return;
    }
    if (editController_->isScrollCapturing()) {
        editController_->stopScrollCapture(false);
    } else if (editController_->isCropping()) {
        editController_->confirmCrop();
    } else {
        editController_->confirm();
    }
}

void OverlayWindowController::confirmFromKeyboard()
{
    runEditorConfirmation();
}

void OverlayWindowController::selectionDidDoubleClickInsideSelection(SelectionView*)
{
    runEditorConfirmation();
}

// True means the key is used up. During the window capture wait the key is swallowed without
// pinning; in a busy editor it is refused, so the caller may offer it elsewhere.
bool OverlayWindowController::pinFromKeyboard()
{
    if (!editController_) {
        return false;
    }
    if (editController_->isShowingWindowCaptureWait()) {
        return true;
    }
    if (editorIsBusy()) {
        return false;
    }
    editController_->pin();
    return true;
}

// Returns true when the event has been dealt with, and eventFilter then withholds it from the
// widget. A row that does not apply must fall through rather than return false, or the rows below
// it lose the key.
bool OverlayWindowController::handleKeyEvent(QKeyEvent& event)
{
    const bool isKeyDown = event.type() == QEvent::KeyPress && !isModifierKey(event.key());
    // Rows in order; the first that takes the event ends the handling.
    if (editController_ && editController_->handleScrollCaptureKeyEvent(event)) {
        return true;
    }
    // Key releases and bare modifier presses matter only to the scroll capture row above.
    if (!isKeyDown) {
        return false;
    }
    if (editController_ && editController_->handleWindowCaptureWaitKeyDown(event)) {
        return true;
    }
    // While text is being typed, everything below is left to the field, Escape included.
    if (textFieldIsActive()) {
        return false;
    }
    // A key without a code gives an empty optional, which equals none of the constants, so it can
    // still match the shortcut rows further down.
    const std::optional<quint32> key = keyCodeOf(event);
    if (magnifierLensPanel_ && key == keyF && !hasAnyModifier(event)) {
        // Auto-repeat is swallowed without a change, so holding the key flips the format once
        // instead of flickering between the two.
        if (!event.isAutoRepeat()) {
            magnifierLensPanelFormat_ = magnifierLensPanelFormat_ == MagnifierLensPanelWindow::Format::hex
                ? MagnifierLensPanelWindow::Format::rgb
                : MagnifierLensPanelWindow::Format::hex;
            magnifierLensPanel_->lensView()->format = magnifierLensPanelFormat_;
            magnifierLensPanel_->lensView()->update();
        }
        return true;
    }
    if (magnifierLensPanel_ && key == keyC && magnifierLensPanel_->lensView()->currentSample) {
        const quint32 modifiers = modifiersOf(event);
        const bool plain = !hasAnyModifier(event);
        // Shift is allowed next to cmdKey here, but Shift alone makes neither test true. Such a
        // key goes on to the rows below, as does this key when the loupe has no sample.
        const bool command
            = (modifiers & KeyMapping::cmdKey) && !(modifiers & (KeyMapping::optionKey | KeyMapping::controlKey));
        if (plain || command) {
            copyMagnifierLensPanelColor(*magnifierLensPanel_->lensView()->currentSample);
            return true;
        }
    }
    if (editController_ && editController_->isCropping() && !hasCommandModifier(event)
        && (key == keyReturn || key == keyKeypadEnter)) {
        editController_->confirmCrop();
        return true;
    }
    if (editController_ && editController_->undoFromKeyboard(event)) {
        return true;
    }
    if (editController_ && editController_->redoFromKeyboard(event)) {
        return true;
    }
    if (editController_ && !editorIsBusy() && editController_->hasCanvas()
        && editController_->handleAnnotationClipboardShortcutFromKeyboard(event)) {
        return true;
    }
    if (editController_ && editController_->nudgeSelectedAnnotationFromKeyboard(event)) {
        return true;
    }
    // The delete call comes last in the condition because it acts as it is tested. If it deletes
    // nothing, the key moves on to the later rows.
    if (editController_ && !editorIsBusy() && editController_->hasCanvas() && !hasCommandModifier(event)
        && (key == keyDelete || key == keyForwardDelete) && editController_->deleteSelectedAnnotation()) {
        return true;
    }
    // Comes after the nudge row, so a key that both could take goes to the selected annotation
    // first.
    if (switchHistoryImageFromKeyboard(event)) {
        return true;
    }
    if (key == keyEscape) {
        // A running colour sampler has first claim on Escape; returning false lets the key travel
        // on instead of ending the session.
        if (services_.colorSamplerActive && services_.colorSamplerActive()) {
            return false;
        }
        cancel();
        return true;
    }
    if (cycleSelectionAspectRatioFromKeyboard(event)) {
        return true;
    }
    // The key counts as used even when there is no editor, in which case the confirmation does
    // nothing.
    if (services_.matchesShortcut && services_.matchesShortcut(event, OverlayShortcut::copy)) {
        runEditorConfirmation();
        return true;
    }
    // Follows the same modes as runEditorConfirmation and differs only in the last branch, which
    // saves. A new editor mode has to be added in both places.
    if (services_.matchesShortcut && services_.matchesShortcut(event, OverlayShortcut::save)) {
        if (editController_ && !editController_->isShowingWindowCaptureWait()
            && !editController_->isScrollCaptureFinalizing()) {
            if (editController_->isScrollCapturing()) {
                editController_->stopScrollCapture(false);
            } else if (editController_->isCropping()) {
                editController_->confirmCrop();
            } else {
                editController_->save();
            }
        }
        return true;
    }
    return editController_ && editController_->handleEditorShortcutFromKeyboard(event);
}

void OverlayWindowController::handleGlobalInput(const GlobalInputMonitor::Event& event)
{
    if (sessionEnded_ || windows_.empty()) {
        return;
    }
    // While a scrolling capture runs, keys finish it (the editor watches them)
    // and clicks belong to the window being scrolled.
    if (editController_ && (editController_->isScrollCapturing() || editController_->isScrollCaptureFinalizing())) {
        return;
    }
    const bool escape = event.kind == GlobalInputMonitor::Event::Kind::keyDown && event.isEscape;
    const bool rightClick = event.kind == GlobalInputMonitor::Event::Kind::buttonDown && event.button == 3;
    // Text being typed keeps both; both belong to a running colour picker.
    if ((!escape && !rightClick) || textFieldIsActive()
        || (services_.colorSamplerActive && services_.colorSamplerActive())) {
        return;
    }
    // Raw input also reports what goes to our own windows, before or after
    // their own event: the rule applies only when none of ours got it.
    if (!services_.ownPresses) {
        // Without a way to ask which window got the press, the event is taken at its word.
        cancel();
        return;
    }
    QPointer<OverlayWindowController> weak(this);
    // The answer can arrive after this call has returned. A reply asked for in generation 4 is
    // dropped if generation 5 is on screen by then, so it cannot cancel the wrong session. A
    // window of 0 means none of ours received the press.
    const int generation = presentationGeneration_;
    services_.ownPresses->findReceiver(escape ? OwnWindowPresses::Kind::key : OwnWindowPresses::Kind::button,
        event.serverTimeMs, this, [weak, generation](quintptr window) {
            if (weak && !weak->sessionEnded_ && weak->presentationGeneration_ == generation && window == 0) {
                weak->cancel();
            }
        });
}

bool OverlayWindowController::handleLeftMouseDown(const QMouseEvent& event)
{
    if (!editController_ || editController_->isShowingWindowCaptureWait()) {
        return false;
    }
    if (editController_->handleCanvasConfirmDoubleClick(event)) {
        runEditorConfirmation();
        return true;
    }
    return false;
}

// Expects key events or mouse button events only, because whatever is not a key event is cast to
// QMouseEvent. A true result means the event was already examined at an inner widget.
bool OverlayWindowController::isPropagatedCopy(QObject* watched, const QInputEvent& event)
{
    // An event an inner widget ignores is offered to its parents as a copy;
    // the rules run once per event.
    const InputSignature signature { event.type(), event.timestamp(), event.modifiers(),
        event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease
            ? static_cast<const QKeyEvent&>(event).key()
            : static_cast<int>(static_cast<const QMouseEvent&>(event).button()) };
    bool copy = false;
    // An equal signature is not enough; the new receiver must also be an ancestor of the recorded
    // one. A press seen at a button and then at its panel is a copy, while the same signature at a
    // sibling counts as a new event.
    if (lastInputReceiver_ && signature == lastInputSignature_) {
        for (QObject* ancestor = lastInputReceiver_->parent(); ancestor; ancestor = ancestor->parent()) {
            if (ancestor == watched) {
                copy = true;
                break;
            }
        }
    }
    // Copies leave the record alone, so it keeps naming the innermost widget and the grandparents
    // further up are recognised too.
    if (!copy) {
        lastInputReceiver_ = watched;
        lastInputSignature_ = signature;
    }
    return copy;
}

bool OverlayWindowController::isSessionInputTarget(QObject* target) const
{
    // The session's own windows: its panels (the editor and its bars live in
    // them), the loupe and the chip. A dialog shown inside a panel, menus,
    // popovers and every other window of ours keep their keys and clicks.
    auto* widget = qobject_cast<QWidget*>(target);
    // The walk stops at the window itself. A dialog that is its own window is therefore not caught
    // in the loop, but it fails the comparisons below.
    for (; widget != nullptr && !widget->isWindow(); widget = widget->parentWidget()) {
        if (qobject_cast<QDialog*>(widget) != nullptr) {
            return false;
        }
    }
    if (widget == nullptr) {
        return false;
    }
    // Either pointer may be null when that window is not up; widget is not null here, so a missing
    // one never matches.
    if (widget == chipWindow_ || widget == magnifierLensPanel_) {
        return true;
    }
    return std::any_of(windows_.begin(), windows_.end(), [widget](const auto& panel) { return panel == widget; });
}

// Installed on the application object, so it is called for every object in the main thread; the
// first test keeps the cost low for what is not a widget.
bool OverlayWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (sessionEnded_ || windows_.empty() || !watched->isWidgetType()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The copy test has to come before the target test, because it also records the receiver.
        // Take Escape ignored by a dialog inside a panel: the dialog is turned away as a target
        // but remembered, so the copy offered to the panel is recognised. In the other order it
        // would look new and cancel the session.
        if (isPropagatedCopy(watched, *key)) {
            return false;
        }
        if (!isSessionInputTarget(watched)) {
            return false;
        }
        // Handling a key can run cancel(), after which this object may be gone. From here on only
        // locals are read, and the guard tells whether it survived.
        QPointer<OverlayWindowController> guard(this);
        const bool swallowed = handleKeyEvent(*key);
        // Qt stops offering a key to parent widgets when it is both filtered and accepted, so
        // returning true alone is not enough.
        if (swallowed) {
            key->accept();
        }
        return guard && swallowed;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (isPropagatedCopy(watched, *mouse)) {
            return false;
        }
        if (!isSessionInputTarget(watched)) {
            return false;
        }
        if (mouse->button() == Qt::RightButton) {
            // A right click during typing is left to the text field, as in the raw input path.
            if (textFieldIsActive()) {
                return false;
            }
            mouse->accept();
            cancel();
            return true;
        }
        if (mouse->button() == Qt::LeftButton && handleLeftMouseDown(*mouse)) {
            mouse->accept();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        // Moves are watched but not consumed, and the target is not checked, so the loupe keeps up
        // over the session's panels and other windows of ours alike.
        if (magnifierLensPanel_) {
            refreshMagnifierLensPanelContent();
        }
        return false;
    default:
        return false;
    }
}

// --- Aspect ratios ---

const std::vector<double>& OverlayWindowController::selectionAspectRatioPresets()
{
    // The order is the order of the cycle, and the first entry is also where the cycle starts
    // again.
    static const std::vector<double> presets { 1.0, 2.35, 3.0, 1.5, 4.0 / 3.0, 0.5625, 16.0 / 9.0 };
    return presets;
}

std::optional<double> OverlayWindowController::persistedSelectionAspectRatio()
{
    if (!Defaults::hasSelectionAspectRatio()) {
        return std::nullopt;
    }
    // A stored value that is missing, not finite, or not above zero reads as no ratio, so callers
    // get either a usable number or a free selection.
    const std::optional<double> value = Defaults::selectionAspectRatio();
    if (!value || !std::isfinite(*value) || *value <= 0) {
        return std::nullopt;
    }
    return value;
}

QString OverlayWindowController::aspectRatioLabel(double ratio)
{
    return MagnifierLensPanelView::aspectRatioLabel(ratio);
}

QString OverlayWindowController::cursorChipText(PostCaptureAction action)
{
    switch (action) {
    case PostCaptureAction::edit:
        return Localizer::string(QStringLiteral("dragToScreenshot"));
    case PostCaptureAction::quickPin:
        return Localizer::string(QStringLiteral("dragToQuickPin"));
    case PostCaptureAction::textRecognition:
        return Localizer::string(QStringLiteral("dragToTextRecognition"));
    case PostCaptureAction::copyImageText:
        return Localizer::string(QStringLiteral("dragToCopyImageText"));
    case PostCaptureAction::screenshotTranslation:
        return Localizer::string(QStringLiteral("dragToScreenshotTranslation"));
    case PostCaptureAction::record:
        return Localizer::string(QStringLiteral("dragToRecord"));
    }
    return {};
}

QString OverlayWindowController::aspectRatioCursorChipText(PostCaptureAction action, std::optional<double> ratio)
{
    if (action != PostCaptureAction::record && action != PostCaptureAction::edit) {
        return cursorChipText(action);
    }
    const bool record = action == PostCaptureAction::record;
    if (!ratio) {
        return Localizer::string(
            record ? QStringLiteral("dragToRecordAspectFree") : QStringLiteral("dragToScreenshotAspectFree"));
    }
    return Localizer::string(record ? QStringLiteral("dragToRecordAspect") : QStringLiteral("dragToScreenshotAspect"))
        .arg(aspectRatioLabel(*ratio));
}

bool OverlayWindowController::cycleSelectionAspectRatioFromKeyboard(const QKeyEvent& event)
{
    // Works only before an editor is open, and only for the two actions whose chip text can carry
    // a ratio.
    if (kind_ != Kind::plain
        || (postCaptureAction_ != PostCaptureAction::edit && postCaptureAction_ != PostCaptureAction::record)
        || editController_ || keyCodeOf(event) != keyR || hasAnyModifier(event)) {
        return false;
    }
    const std::vector<double>& presets = selectionAspectRatioPresets();
    // The first preset stands unless the stored value is found below, so an unset, free or unknown
    // ratio all lead to 1.0.
    std::optional<double> next = presets.front();
    if (Defaults::hasSelectionAspectRatio()) {
        double stored = Defaults::selectionAspectRatio().value_or(0);
        if (!std::isfinite(stored) || stored <= 0) {
            stored = 0;
        }
        for (size_t i = 0; i < presets.size(); ++i) {
            // Compared with a tolerance, since 4/3 and 16/9 have no exact binary form. A stored
            // 1.0 gives 2.35, and the last preset gives no ratio at all, from where the next press
            // returns to 1.0.
            if (std::abs(stored - presets[i]) < 1e-6) {
                next = i + 1 < presets.size() ? std::optional<double>(presets[i + 1]) : std::nullopt;
                break;
            }
        }
    }
    Defaults::setSelectionAspectRatio(next);
    for (SelectionView* view : activeSelectionViews()) {
        view->setAspectRatio(next);
    }
    if (activeSelectionView_) {
        activeSelectionView_->setAspectRatio(next);
    }
    if (chipWindow_) {
        chipWindow_->updateText(aspectRatioCursorChipText(postCaptureAction_, next));
    }
    // The chip may still be waiting for the panels to appear; its text is replaced now so that it
    // does not come up with the old ratio.
    if (pendingPointerFeedback_ == PointerFeedback::chip) {
        pendingChipText_ = aspectRatioCursorChipText(postCaptureAction_, next);
    }
    if (magnifierLensPanel_) {
        magnifierLensPanel_->lensView()->update();
    }
    return true;
}
