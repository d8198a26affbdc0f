/*
 * Routes toolbar clicks, editor shortcuts and canvas events to the editor's tools and commands.
 * Clicks and shortcuts meet in performToolbarItem, which first applies the saving, waiting and
 * availability checks and then switches the tool or runs a command. style_ holds the current
 * drawing values: the setters write a value there, to the canvas and to the stored defaults, while
 * selecting an annotation loads its values back into style_ and rebuilds the sub toolbar from
 * them. Callbacks that need the controller hold it through a QPointer and do nothing once it is
 * gone.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Capture/Overlay/SelectionViewDelegate.h"
#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MarkerAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Editor/Window/EditorColorHex.h"
#include "Editor/Window/EditorScrollCaptureSession.h"
#include "Editor/Window/ImageUploading.h"
#include "Editor/Window/SpotlightSubToolbar.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

using Item = ToolbarItemID;

struct ItemTool {
    Item item;
    EditTool tool;
};

// Read in both directions by editTool and itemFor, where the first match wins, so an item or a
// tool must not appear twice. EditTool::none has no row on purpose: it belongs to no button.
constexpr std::array kItemTools {
    ItemTool { Item::rectangle, EditTool::rectangle },
    ItemTool { Item::ellipse, EditTool::ellipse },
    ItemTool { Item::arrow, EditTool::arrow },
    ItemTool { Item::line, EditTool::line },
    ItemTool { Item::pen, EditTool::pen },
    ItemTool { Item::marker, EditTool::marker },
    ItemTool { Item::spotlight, EditTool::spotlight },
    ItemTool { Item::mosaic, EditTool::mosaic },
    ItemTool { Item::eraser, EditTool::eraser },
    ItemTool { Item::magnifier, EditTool::magnifier },
    ItemTool { Item::numbered, EditTool::numbered },
    ItemTool { Item::text, EditTool::text },
    ItemTool { Item::emoji, EditTool::emoji },
};

// Doubles as the test for whether an item is a tool at all. Item::pen gives EditTool::pen, while
// Item::save has no row and gives nothing, which sends performToolbarItem on to its command
// switch.
std::optional<EditTool> editTool(Item item)
{
    for (const auto& entry : kItemTools) {
        if (entry.item == item) {
            return entry.tool;
        }
    }
    return std::nullopt;
}

// EditTool::none gives nothing, and selectTool hands that to the strips as "no item selected".
std::optional<Item> itemFor(EditTool tool)
{
    for (const auto& entry : kItemTools) {
        if (entry.tool == tool) {
            return entry.item;
        }
    }
    return std::nullopt;
}

// The pointer form of dynamic_cast yields null on a mismatch instead of throwing, so the result
// can serve as a condition. It would also accept a subclass of T, which makes the order of tests
// matter if one annotation type ever derives from another.
template <typename T> const T* as(const Annotation& annotation)
{
    return dynamic_cast<const T*>(&annotation);
}

} // namespace

// Items that depend on a service are available when that service was supplied; the others fall to
// the default and count as available. True is therefore no promise that the command will run:
// record, for example, can still be refused in performToolbarItem.
bool EditWindowController::isAvailable(ToolbarItemID item) const
{
    switch (item) {
    case Item::upload:
        return services_.uploader != nullptr && services_.uploader->hasDefaultProvider();
    case Item::ocr:
    case Item::screenshotTranslate:
        return services_.recognitionPanel != nullptr;
    case Item::pin:
        return services_.pins != nullptr;
    case Item::qrCode:
        return services_.barcodeDetector != nullptr;
    case Item::colorPicker:
        return services_.colorPicker != nullptr;
    case Item::scrollCapture:
        return scrollCapture_->isAvailable();
    default:
        return true;
    }
}

// The result tells whether the item was consumed, not whether anything changed. True also covers
// items swallowed during a save or a wait, while false leaves the trigger unhandled, which matters
// to the keyboard path that returns this value.
bool EditWindowController::performToolbarItem(ToolbarItemID item, bool togglesSelectedTool)
{
    // Nothing gets through during a save, not even close, so the editor cannot be torn down from
    // here while it runs.
    if (isSaving_) {
        return true;
    }
    // While the wait panel is up, close still works as the way out; other items are swallowed and
    // reported as handled.
    if (waitPanel_ != nullptr) {
        if (item == Item::close) {
            finishWithoutImage();
        }
        return true;
    }
    if (!isAvailable(item)) {
        return false;
    }
    if (const auto tool = editTool(item)) {
        // With the pen active and togglesSelectedTool true, the pen item selects EditTool::none;
        // with the flag false it selects the pen again.
        selectTool(togglesSelectedTool && activeTool_ == *tool ? EditTool::none : *tool);
        return true;
    }
    switch (item) {
    case Item::undo:
        // The canvas's answer is dropped here, so the item counts as handled even with nothing to
        // undo. undoFromKeyboard passes that answer on instead.
        if (canvas_ != nullptr) {
            canvas_->undo();
        }
        return true;
    case Item::redo:
        if (canvas_ != nullptr) {
            canvas_->redo();
        }
        return true;
    // Moving works by dragging, through the three onMoveSelection callbacks set in
    // wireToolbarCallbacks, so a plain trigger has nothing to do.
    case Item::moveSelection:
        return false;
    case Item::save:
        save();
        return true;
    case Item::record:
        // recordSelection calls onRecordingSelection without testing it, so this check is its
        // precondition. An overriding base image also rules recording out.
        if (!setup_.onRecordingSelection || overrideBaseImage_) {
            return false;
        }
        recordSelection();
        return true;
    case Item::close:
        finishWithoutImage();
        return true;
    case Item::confirm:
        confirm();
        return true;
    case Item::upload:
        upload();
        return true;
    case Item::qrCode:
        performQRCodeRecognition();
        return true;
    case Item::insertImage:
        showInsertImageMenu();
        return true;
    case Item::colorPicker:
        pickColor();
        return true;
    case Item::rotate:
        showRotationSubToolbar();
        return true;
    case Item::beautify:
        dismissQRCodeOverlay();
        if (isBeautifyActive_) {
            deactivateBeautify();
        } else {
            activateBeautify();
        }
        // Stored after the switch, from the flag itself, so the saved preference is the state that
        // was reached rather than the one asked for.
        Defaults::setLastBeautifyEnabled(isBeautifyActive_);
        return true;
    case Item::ocr:
        performOCR();
        return true;
    case Item::screenshotTranslate:
        performScreenshotTranslation();
        return true;
    case Item::pin:
        pin();
        return true;
    case Item::scrollCapture:
        scrollCapture_->toggleScrollCapture();
        return true;
    default:
        return false;
    }
}

void EditWindowController::finishWithoutImage()
{
    tearDown();
    const auto onComplete = setup_.onComplete;
    const auto focusReturn = setup_.onRequestFocusReturn;
    if (onComplete) {
        onComplete(std::nullopt);
    }
    if (focusReturn) {
        focusReturn();
    }
}

// Ends the editor without an image and then asks for a recording of the selected area. The caller
// must have made sure that onRecordingSelection is set.
void EditWindowController::recordSelection()
{
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    // Everything needed later is copied to locals before tearDown, so the calls after it read
    // nothing from this object.
    const QRectF rect = selectionRect_;
    QScreen* screen = setup_.screen;
    const auto onComplete = setup_.onComplete;
    const auto onRecordingSelection = setup_.onRecordingSelection;
    tearDown();
    // The editor and the session end before the recording is asked for.
    if (onComplete) {
        onComplete(std::nullopt);
    }
    onRecordingSelection(rect, screen);
}

// The one place that changes activeTool_ in these commands; it keeps canvas, strips and sub
// toolbar in step with it. Selecting the tool that is already active is not skipped: it runs
// through all the steps and shows the sub toolbar again.
void EditWindowController::selectTool(EditTool tool)
{
    dismissQRCodeOverlay();
    // EditTool::none must leave a multi-selection alone. The canvas callback for several selected
    // annotations calls this method with none, and clearing here would undo the very selection
    // that triggered it.
    if (tool != EditTool::none && canvas_ != nullptr) {
        canvas_->clearMultiSelection();
    }
    activeTool_ = tool;
    if (canvas_ != nullptr) {
        canvas_->setActiveTool(tool);
    }
    // The ellipse does not take the rounded stroke style, so it falls back to standard before the
    // values go to the canvas. The change stays in style_ when the user returns to the rectangle,
    // but the stored default is not touched.
    if (tool == EditTool::ellipse && style_.shapeStrokeStyle == ShapeStrokeStyle::rounded) {
        style_.shapeStrokeStyle = ShapeStrokeStyle::standard;
    }
    pushCurrentStyleToCanvas();
    const auto item = itemFor(tool);
    for (ToolbarView* strip : toolbars()) {
        strip->updateSelection(item);
    }
    showSubToolbar(tool);
    updateEditorInteractionState();
    bringEditorToFront();
}

// Sends the values in style_ to the canvas in one go, for callers that changed several of them or
// the tool. It writes no defaults, so values picked up from a selected annotation do not become
// the stored ones here.
void EditWindowController::pushCurrentStyleToCanvas()
{
    if (canvas_ == nullptr) {
        return;
    }
    canvas_->setCurrentColor(style_.color);
    canvas_->setCurrentLineWidth(style_.lineWidth);
    canvas_->setCurrentNumberSize(style_.numberSize);
    canvas_->setCurrentArrowStyle(style_.arrowStyle);
    canvas_->setCurrentMosaicBlockSize(style_.mosaicBlockSize);
    canvas_->setCurrentMosaicStyle(style_.mosaicStyle);
    canvas_->setCurrentMosaicBlurRadius(style_.mosaicBlurRadius);
    canvas_->setCurrentFontSize(style_.fontSize);
    canvas_->setCurrentFontName(style_.fontName);
    canvas_->setCurrentTextStroke(style_.textStroke);
    canvas_->setCurrentTextCallout(style_.textCallout);
    canvas_->setCurrentShapeFillMode(style_.shapeFillMode);
    canvas_->setCurrentShapeStrokeStyle(style_.shapeStrokeStyle);
    canvas_->setCurrentEmoji(style_.emoji);
    canvas_->setCurrentMarkerColor(style_.markerColor);
    canvas_->setCurrentMarkerLineWidth(style_.markerLineWidth);
}

// Finds the tool that draws this kind of annotation by testing the types in turn. No type leads to
// EditTool::eraser or EditTool::none, and an unlisted type gives nothing, upon which
// annotationSelected leaves tool and style as they are.
std::optional<EditTool> EditWindowController::tool(const Annotation& annotation)
{
    if (as<TextAnnotation>(annotation)) {
        return EditTool::text;
    }
    if (as<RectAnnotation>(annotation)) {
        return EditTool::rectangle;
    }
    if (as<EllipseAnnotation>(annotation)) {
        return EditTool::ellipse;
    }
    if (as<ArrowAnnotation>(annotation)) {
        return EditTool::arrow;
    }
    if (as<LineAnnotation>(annotation)) {
        return EditTool::line;
    }
    if (as<PenAnnotation>(annotation)) {
        return EditTool::pen;
    }
    if (as<MarkerAnnotation>(annotation)) {
        return EditTool::marker;
    }
    if (as<SpotlightAnnotation>(annotation)) {
        return EditTool::spotlight;
    }
    if (as<MosaicAnnotation>(annotation)) {
        return EditTool::mosaic;
    }
    if (as<MagnifierAnnotation>(annotation)) {
        return EditTool::magnifier;
    }
    if (as<NumberAnnotation>(annotation)) {
        return EditTool::numbered;
    }
    if (as<EmojiAnnotation>(annotation)) {
        return EditTool::emoji;
    }
    return std::nullopt;
}

// Loads the annotation's values into style_ alone; the caller has to push them to the canvas.
// Values the type does not carry stay as they were: selecting a pen stroke replaces colour and
// line width but keeps the arrow style and font. A spotlight has no branch and changes nothing.
void EditWindowController::seedCurrentValues(const Annotation& annotation)
{
    if (const auto* text = as<TextAnnotation>(annotation)) {
        style_.color = text->color;
        style_.fontSize = text->fontSize;
        style_.fontName = text->fontName;
        style_.textStroke = text->hasStroke;
        style_.textCallout = text->hasCallout;
    } else if (const auto* pen = as<PenAnnotation>(annotation)) {
        style_.color = pen->color;
        style_.lineWidth = pen->lineWidth;
    } else if (const auto* marker = as<MarkerAnnotation>(annotation)) {
        // The marker has its own colour and width fields, so selecting one does not change the
        // colour used by the pen or the shapes.
        style_.markerColor = marker->color;
        style_.markerLineWidth = marker->lineWidth;
    } else if (const auto* mosaic = as<MosaicAnnotation>(annotation)) {
        style_.mosaicBlockSize = mosaic->blockSize;
        style_.mosaicStyle = mosaic->style;
        style_.mosaicBlurRadius = mosaic->blurRadius;
    } else if (const auto* magnifier = as<MagnifierAnnotation>(annotation)) {
        style_.color = magnifier->color;
        style_.lineWidth = magnifier->lineWidth;
    } else if (const auto* rect = as<RectAnnotation>(annotation)) {
        style_.color = rect->color;
        style_.lineWidth = rect->lineWidth;
        style_.shapeFillMode = rect->fillMode;
        style_.shapeStrokeStyle = rect->strokeStyle;
    } else if (const auto* ellipse = as<EllipseAnnotation>(annotation)) {
        style_.color = ellipse->color;
        style_.lineWidth = ellipse->lineWidth;
        style_.shapeFillMode = ellipse->fillMode;
        // Same rule as in selectTool, repeated because annotationSelected skips selectTool when
        // the ellipse tool is already active.
        style_.shapeStrokeStyle
            = ellipse->strokeStyle == ShapeStrokeStyle::rounded ? ShapeStrokeStyle::standard : ellipse->strokeStyle;
    } else if (const auto* arrow = as<ArrowAnnotation>(annotation)) {
        style_.color = arrow->color;
        style_.lineWidth = arrow->lineWidth;
        style_.arrowStyle = arrow->style;
    } else if (const auto* line = as<LineAnnotation>(annotation)) {
        style_.color = line->color;
        style_.lineWidth = line->lineWidth;
    } else if (const auto* number = as<NumberAnnotation>(annotation)) {
        style_.color = number->color;
        style_.numberSize = number->size;
    } else if (const auto* emoji = as<EmojiAnnotation>(annotation)) {
        style_.emoji = emoji->emoji;
    }
}

// Makes the editor follow the selection: the tool that fits the annotation becomes active and its
// bar shows the annotation's own values. A null pointer or an unlisted type changes nothing.
void EditWindowController::annotationSelected(const AnnotationPtr& annotation)
{
    if (!annotation) {
        return;
    }
    const auto selectedTool = tool(*annotation);
    if (!selectedTool) {
        return;
    }
    // Seeding comes before the tool switch because both branches below build the sub toolbar from
    // style_; in the other order it would show the previous values.
    seedCurrentValues(*annotation);
    pushCurrentStyleToCanvas();
    if (*selectedTool != activeTool_) {
        selectTool(*selectedTool);
    } else {
        // The tool stays, but its bar still has to be built anew, since the values it was seeded
        // with have just changed.
        showSubToolbar(activeTool_);
    }
}

// Applies the edit only when exactly one annotation is selected. With none or several selected, a
// setter that calls this changes just the current style and the default. The edit gets the old
// annotation and returns its replacement, or the same pointer to leave it as it is.
void EditWindowController::editSelectedAnnotation(const std::function<AnnotationPtr(const AnnotationPtr&)>& edit)
{
    if (canvas_ != nullptr && canvas_->selectedIndexes().size() == 1) {
        // The canvas records no undo step when nothing visibly changes.
        canvas_->mutateSelectedAnnotationAtomic(edit);
    }
}

// A new mode goes to four places: style_ for later bars, the canvas for the next shape, the
// defaults, and the one selected annotation. Without a canvas, the first and the defaults are
// still updated.
void EditWindowController::setShapeFillMode(ShapeFillMode mode)
{
    style_.shapeFillMode = mode;
    if (canvas_ != nullptr) {
        canvas_->setCurrentShapeFillMode(mode);
    }
    Defaults::setLastShapeFillMode(mode);
    editSelectedAnnotation([mode](const AnnotationPtr& a) { return a->withShapeFillMode(mode); });
}

// Follows the same path as setShapeFillMode, including the edit of a single selected annotation.
void EditWindowController::setShapeStrokeStyle(ShapeStrokeStyle strokeStyle)
{
    style_.shapeStrokeStyle = strokeStyle;
    if (canvas_ != nullptr) {
        canvas_->setCurrentShapeStrokeStyle(strokeStyle);
    }
    Defaults::setLastShapeStrokeStyle(strokeStyle);
    editSelectedAnnotation([strokeStyle](const AnnotationPtr& a) { return a->withShapeStrokeStyle(strokeStyle); });
}

void EditWindowController::setArrowStyle(ArrowStyle arrowStyle)
{
    style_.arrowStyle = arrowStyle;
    if (canvas_ != nullptr) {
        canvas_->setCurrentArrowStyle(arrowStyle);
    }
    Defaults::setLastArrowStyle(arrowStyle);
    editSelectedAnnotation([arrowStyle](const AnnotationPtr& a) -> AnnotationPtr {
        const auto* arrow = dynamic_cast<const ArrowAnnotation*>(a.get());
        // The selected annotation may be of another type; handing back the same pointer leaves it
        // unchanged.
        if (arrow == nullptr) {
            return a;
        }
        // Annotations are shared through pointers, so a copy gets the new style and other holders
        // of the old arrow keep seeing it as it was.
        auto edited = std::make_shared<ArrowAnnotation>(*arrow);
        edited->style = arrowStyle;
        return edited;
    });
}

// Sets the colour for what is drawn next. Unlike the shape and arrow setters, it does not edit the
// selected annotation.
void EditWindowController::setCurrentDrawingColor(const QColor& color)
{
    style_.color = color;
    if (canvas_ != nullptr) {
        canvas_->setCurrentColor(color);
    }
    // A colour without a hex form is still used for drawing but not stored, so the earlier default
    // survives.
    if (const auto hex = EditorColorHex::hex(color)) {
        Defaults::setLastEditorColorHex(hex);
    }
}

// Kept apart from the drawing colour in style_, on the canvas and in the defaults, so changing one
// leaves the other alone.
void EditWindowController::setCurrentMarkerColor(const QColor& color)
{
    style_.markerColor = color;
    if (canvas_ != nullptr) {
        canvas_->setCurrentMarkerColor(color);
    }
    if (const auto hex = EditorColorHex::hex(color)) {
        Defaults::setLastMarkerColorHex(hex);
    }
}

void EditWindowController::setCurrentNumberSize(double size)
{
    // Limited to 1 through 25, and the limited value is what the canvas and the defaults receive:
    // 30 becomes 25 and 0.5 becomes 1.
    style_.numberSize = std::clamp(size, 1.0, 25.0);
    if (canvas_ != nullptr) {
        canvas_->setCurrentNumberSize(style_.numberSize);
    }
    UserDefaults::standard().setDouble(QStringLiteral("lastNumberSize"), style_.numberSize);
}

void EditWindowController::setCurrentMarkerLineWidth(double width)
{
    // Limited to 1 through 10 before use and storage, so a width of 12 is kept as 10.
    style_.markerLineWidth = std::clamp(width, 1.0, 10.0);
    if (canvas_ != nullptr) {
        canvas_->setCurrentMarkerLineWidth(style_.markerLineWidth);
    }
    UserDefaults::standard().setDouble(QStringLiteral("lastMarkerLineWidth"), style_.markerLineWidth);
}

void EditWindowController::updateHistoryButtons(bool canUndo, bool canRedo)
{
    for (ToolbarView* strip : toolbars()) {
        strip->setEnabled(canUndo, Item::undo);
        strip->setEnabled(canRedo, Item::redo);
    }
    // An undo can change the dimming outside the spotlights.
    auto* spotlight = qobject_cast<SpotlightSubToolbar*>(subToolbarView_.data());
    // The cast gives null when another bar, or none, is open. The brightness is read from the
    // canvas, which an undo changes, and not from style_.
    if (spotlight != nullptr && canvas_ != nullptr) {
        spotlight->slider()->setDoubleValue(canvas_->spotlightBackgroundBrightness());
    }
}

// Connects a strip to this controller. The three move callbacks describe one drag: start remembers
// the selection rectangle, drag moves relative to it, and end forgets it and reports the result.
// moveSelectionStartRect_ holding a value is what marks a drag as running, so stray drag or end
// calls are ignored.
void EditWindowController::wireToolbarCallbacks(ToolbarView& strip)
{
    QPointer<EditWindowController> self(this);
    strip.onItemTriggered = [self](ToolbarItemID item) {
        if (self) {
            // Passing true makes a click on the active tool's button switch that tool off.
            self->performToolbarItem(item, true);
        }
    };
    strip.onMoveSelectionStart = [self] {
        if (!self) {
            return;
        }
        if (self->canvas_ != nullptr) {
            self->canvas_->commitActiveTextEditing();
        }
        SelectionView* view = self->host();
        self->moveSelectionStartRect_ = view != nullptr ? view->currentSelectionRect().value_or(QRectF()) : QRectF();
    };
    strip.onMoveSelectionDrag = [self](QSizeF offset) {
        if (self && self->moveSelectionStartRect_ && self->host() != nullptr) {
            // The rectangle from the start of the drag goes along with each step, not the one the
            // previous step left behind.
            self->host()->moveByExternalDrag(offset, *self->moveSelectionStartRect_);
        }
    };
    strip.onMoveSelectionEnd = [self] {
        if (!self || !self->moveSelectionStartRect_) {
            return;
        }
        SelectionView* view = self->host();
        // Reset before the delegate is called, so the drag is already over when the session lays
        // the editor out again from inside that call.
        self->moveSelectionStartRect_.reset();
        if (view != nullptr && view->currentSelectionRect() && view->delegate() != nullptr) {
            // The session lays the editor out again.
            view->delegate()->selectionDidComplete(*view->currentSelectionRect(), view, false, std::nullopt);
        }
    };
}

// Needs an existing canvas, as canvas_ is used here without a null check.
void EditWindowController::installCanvasCallbacks()
{
    QPointer<EditWindowController> self(this);
    canvas_->onAnnotationSelected = [self](AnnotationPtr annotation) {
        if (self) {
            self->annotationSelected(annotation);
        }
    };
    canvas_->onMultiSelectionChanged = [self](bool several) {
        // Acts when several annotations become selected and ignores the change back. Switching to
        // EditTool::none keeps the multi-selection, see selectTool.
        if (self && several) {
            self->selectTool(EditTool::none);
        }
    };
    canvas_->onHistoryStateChanged = [self](bool canUndo, bool canRedo) {
        if (self) {
            self->updateHistoryButtons(canUndo, canRedo);
        }
    };
    canvas_->onEmojiStamped = [self] {
        if (self) {
            self->handleEmojiStamped();
        }
    };
    canvas_->onTextEditingChanged = [self](EditableTextField* field) {
        if (self) {
            self->textEditingChanged(field);
        }
    };
    canvas_->onImageRotationChanged = [self] {
        if (self) {
            self->layoutRotatedImage();
        }
    };
    canvas_->undoShortcutMatches = [](const QKeyEvent& event) {
        // The binding is looked up at each key press, so a changed shortcut takes effect without
        // installing the callbacks again. An action with no binding matches nothing.
        const auto bound = EditorShortcutRegistry::binding(EditorShortcutAction::toolbar(Item::undo));
        const EditorKeyPress press = keyPress(event);
        return bound && bound->matches(press.keyCode, press.modifiers);
    };
    canvas_->redoShortcutMatches = [](const QKeyEvent& event) {
        const auto bound = EditorShortcutRegistry::binding(EditorShortcutAction::toolbar(Item::redo));
        const EditorKeyPress press = keyPress(event);
        return bound && bound->matches(press.keyCode, press.modifiers);
    };
}

// --- Keyboard entry points ---

bool EditWindowController::handleScrollCaptureKeyEvent(const QKeyEvent& event)
{
    // Not held back by keyboardEntryPointsPaused, which is true during a scroll capture, just when
    // these keys are wanted.
    return scrollCapture_->handleScrollCaptureKeyEvent(event);
}

// True during a scroll capture, its finalizing and cropping. The handlers that ask return false
// then, which leaves the key unconsumed for others.
bool EditWindowController::keyboardEntryPointsPaused() const
{
    return isScrollCapturing() || isScrollCaptureFinalizing() || isCropping();
}

bool EditWindowController::undoFromKeyboard(const QKeyEvent& event)
{
    if (keyboardEntryPointsPaused()) {
        return false;
    }
    // Tested before the shortcut is compared, so while saving any key event passed in here counts
    // as handled.
    if (isSaving_) {
        return true;
    }
    const auto bound = EditorShortcutRegistry::binding(EditorShortcutAction::toolbar(Item::undo));
    const EditorKeyPress press = keyPress(event);
    if (canvas_ == nullptr || !bound || !bound->matches(press.keyCode, press.modifiers)) {
        return false;
    }
    return canvas_->undo();
}

// Mirrors undoFromKeyboard, with the same order of checks and the same meaning of the result.
bool EditWindowController::redoFromKeyboard(const QKeyEvent& event)
{
    if (keyboardEntryPointsPaused()) {
        return false;
    }
    if (isSaving_) {
        return true;
    }
    const auto bound = EditorShortcutRegistry::binding(EditorShortcutAction::toolbar(Item::redo));
    const EditorKeyPress press = keyPress(event);
    if (canvas_ == nullptr || !bound || !bound->matches(press.keyCode, press.modifiers)) {
        return false;
    }
    return canvas_->redo();
}

bool EditWindowController::handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent& event)
{
    // During a save this reports false, so the key is left unhandled, whereas undo and redo
    // swallow it.
    return canvas_ != nullptr && !isSaving_ && canvas_->handleAnnotationClipboardShortcutFromKeyboard(event);
}

bool EditWindowController::nudgeSelectedAnnotationFromKeyboard(const QKeyEvent& event)
{
    // A focused spotlight slider moves with the arrow keys itself.
    const auto* spotlight = qobject_cast<const SpotlightSubToolbar*>(subToolbarView_.data());
    // Returning false leaves the key event to the slider.
    if (keyboardEntryPointsPaused() || (spotlight != nullptr && spotlight->slider()->hasFocus())) {
        return false;
    }
    return canvas_ != nullptr && !isSaving_ && canvas_->nudgeSelectedAnnotationFromKeyboard(event);
}

bool EditWindowController::deleteSelectedAnnotation()
{
    return canvas_ != nullptr && !isSaving_ && canvas_->deleteSelectedAnnotation();
}

bool EditWindowController::handleEditorShortcutFromKeyboard(const QKeyEvent& event)
{
    // The pause is checked here because handleEditorShortcut does not look at it itself.
    return !keyboardEntryPointsPaused() && handleEditorShortcut(keyPress(event));
}

// Returns whether the key was used. A key bound to no action, or a fill shortcut without a fitting
// tool, gives false; toolbar actions share performToolbarItem and its checks with the strips.
bool EditWindowController::handleEditorShortcut(const EditorKeyPress& press)
{
    if (isSaving_) {
        return true;
    }
    const auto action = EditorShortcutRegistry::action(press);
    if (!action) {
        return false;
    }
    switch (action->kind) {
    case EditorShortcutAction::Kind::select:
        selectTool(EditTool::none);
        return true;
    case EditorShortcutAction::Kind::shapeFill: {
        if (activeTool_ != EditTool::rectangle && activeTool_ != EditTool::ellipse) {
            return false;
        }
        const auto& modes = allCases<ShapeFillMode>();
        const auto current = std::find(modes.begin(), modes.end(), style_.shapeFillMode);
        // Steps to the next mode and wraps around: with modes A, B, C the sequence is A to B, B to
        // C, C to A. A current value missing from the list starts at the first. That test must
        // come first, since std::next must not be applied to the end iterator.
        const auto next
            = current == modes.end() || std::next(current) == modes.end() ? modes.begin() : std::next(current);
        setShapeFillMode(*next);
        // Bars are built from seed values; a new one shows the new mode.
        showSubToolbar(activeTool_);
        return true;
    }
    case EditorShortcutAction::Kind::toolbar:
        break;
    }
    // Limited to tools: a held undo key passes on to performToolbarItem with each repeat and keeps
    // undoing.
    if (press.isAutoRepeat && editTool(action->item)) {
        // Holding a tool's key must not flicker the tool on and off.
        return true;
    }
    return performToolbarItem(action->item, true);
}
