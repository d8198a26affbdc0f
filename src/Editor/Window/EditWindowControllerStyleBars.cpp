/*
 * Builds the floating style bar for the chosen tool and carries its changes back into the editor.
 * showSubToolbar removes the previous bar and picks a builder; the builders here check the anchor,
 * seed a bar from style_ or the canvas, place it, connect its callbacks and hand it to
 * addSubToolbar. A callback usually updates the style for the next annotation, the stored default
 * and then the one selected annotation. Slider drags are bracketed by a begin and an end call,
 * with live changes in between.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ColorSizeSubToolbar.h"
#include "Editor/Window/FloatingBarPlacement.h"
#include "Editor/Window/FloatingBarView.h"
#include "Editor/Window/MosaicSubToolbar.h"
#include "Editor/Window/ShapeFillModeSegmentedControl.h"
#include "Editor/Window/SpotlightSubToolbar.h"
#include "Editor/Window/TextSubToolbar.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/UserDefaults.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/EditorStyleDefaults.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

struct SizeRange {
    double max;
    std::vector<double> sizes;
};

std::vector<QColor> palette()
{
    const auto& colors = EditorStyleDefaults::paletteColors();
    return { colors.begin(), colors.end() };
}

// The edit a text-only change makes; other kinds stay as they are.
AnnotationPtr editedText(const AnnotationPtr& annotation, const std::function<void(TextAnnotation&)>& change)
{
    const auto* text = dynamic_cast<const TextAnnotation*>(annotation.get());
    if (text == nullptr) {
        return annotation;
    }
    // The annotation is reached through a const pointer, so the change goes into a copy and the
    // original object keeps its old look.
    auto edited = std::make_shared<TextAnnotation>(*text);
    change(*edited);
    return edited;
}

} // namespace

// The main toolbar is the anchor when it exists, else the side toolbar. Widget geometry counts y
// downwards, so the host's height is needed to flip it into the y-up coordinates used for
// placement. Without a host or a toolbar there is nothing to attach to, and the builders then
// create no bar.
std::optional<QRectF> EditWindowController::subToolbarAnchor() const
{
    SelectionView* view = host();
    ToolbarView* anchor = toolbar_ != nullptr ? toolbar_.data() : sideToolbar_.data();
    if (view == nullptr || anchor == nullptr) {
        return std::nullopt;
    }
    return YUpGeometry::widgetToView(QRectF(anchor->geometry()), view->height());
}

// The size is passed in rather than read from the bar, so a builder can hand over its unrounded
// layout size. A missing bar or anchor leaves the bar where it is.
void EditWindowController::placeFloatingBar(QWidget* bar, QSizeF size, double beautifyOffset) const
{
    const auto anchor = subToolbarAnchor();
    if (bar == nullptr || !anchor) {
        return;
    }
    placeInHost(bar, FloatingBarPlacement::frame(*anchor, hostBounds(), size, beautifyOffset));
}

void EditWindowController::repositionStyleBars()
{
    updateSelectionChromePresentation();
    // While beautify is active the tool's bar is shifted by the beautify band, and the beautify
    // bar below is placed with offset 0, so that the two do not claim the same spot.
    const double offset = isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0;
    if (subToolbarView_ != nullptr) {
        placeFloatingBar(subToolbarView_, QSizeF(subToolbarView_->size()), offset);
        subToolbarView_->raise();
    }
    if (beautifySubToolbar_ != nullptr) {
        placeFloatingBar(beautifySubToolbar_, QSizeF(beautifySubToolbar_->size()), 0);
        // Raised after the tool's bar, so the beautify bar ends up on top wherever the two
        // overlap.
        beautifySubToolbar_->raise();
    }
}

// Deleting a null pointer does nothing, so this may run with neither popover open.
void EditWindowController::closePopovers()
{
    delete emojiPopover_.data();
    delete beautifyPresetPopover_.data();
}

void EditWindowController::showSubToolbar(EditTool tool)
{
    closePopovers();
    // The old bar goes before the new one is built, so a tool without a bar, or a builder that
    // returns early, leaves no bar of the previous tool behind.
    delete subToolbarView_.data();
    // A rotate button still lit from before is switched off on each strip, since a tool is now
    // being chosen.
    for (ToolbarView* strip : toolbars()) {
        strip->setActive(false, ToolbarItemID::rotate);
    }
    switch (tool) {
    case EditTool::pen:
    case EditTool::line:
    case EditTool::magnifier:
    case EditTool::rectangle:
    case EditTool::ellipse:
    case EditTool::arrow:
    case EditTool::marker:
    case EditTool::numbered:
        showColorSizeSubToolbar(tool);
        break;
    case EditTool::text:
        showTextSubToolbar();
        break;
    case EditTool::spotlight:
        showSpotlightSubToolbar();
        break;
    case EditTool::mosaic:
        showMosaicSubToolbar();
        break;
    case EditTool::emoji:
        showEmojiSubToolbar();
        break;
    // The remaining tools have no style bar; the cleanup above is all they need.
    default:
        break;
    }
}

void EditWindowController::addSubToolbar(QWidget* bar)
{
    FloatingBarView::styleFloatingHUD(bar);
    bar->show();
    bar->raise();
    subToolbarView_ = bar;
    // Must come after subToolbarView_ is set, because the sliders are found through that member. A
    // bar opened while text is being typed then starts with sliders that do not take the keyboard.
    updateStyleBarFocus();
}

// A null field means that text editing has ended. Focus is moved only when a text field still
// holds it, so a widget that has meanwhile received the keyboard keeps it.
void EditWindowController::textEditingChanged(EditableTextField* field)
{
    updateStyleBarFocus();
    // A field that closes with the keyboard hands it back to the editor.
    if (field == nullptr && qobject_cast<EditableTextField*>(QApplication::focusWidget()) != nullptr) {
        if (QWidget* target = keyboardFocusTarget()) {
            target->setFocus(Qt::OtherFocusReason);
        }
    }
}

void EditWindowController::updateStyleBarFocus()
{
    // Qt gives the keyboard to the host on a click anywhere in it, the style
    // bars included, and a slider takes it on a click; either would end the
    // text being typed before its new style reached it.
    const bool typing = hasActiveTextField();
    if (SelectionView* view = host()) {
        // TabFocus still lets the Tab key reach the host but stops clicks from focusing it;
        // StrongFocus restores both once typing ends.
        view->setFocusPolicy(typing ? Qt::TabFocus : Qt::StrongFocus);
    }
    for (QWidget* bar : { subToolbarView_.data(), beautifySubToolbar_.data() }) {
        if (bar == nullptr) {
            continue;
        }
        for (HUDSlider* slider : bar->findChildren<HUDSlider*>()) {
            // NoFocus affects only the keyboard, so the sliders can still be dragged with the
            // mouse during typing.
            slider->setFocusPolicy(typing ? Qt::NoFocus : Qt::ClickFocus);
        }
    }
}

void EditWindowController::showColorSizeSubToolbar(EditTool tool)
{
    // Checked before the bar is created: placeFloatingBar silently skips a missing anchor, which
    // would leave a new bar unplaced.
    if (!subToolbarAnchor()) {
        return;
    }
    ColorSizeSubToolbar::Seeds seeds;
    seeds.baseColors = palette();
    seeds.dynamicColor = style_.pickedColorSwatch;
    // The marker has its own colour and width in style_, so changing them leaves the drawing
    // colour and line width of the other tools alone.
    seeds.currentColor = tool == EditTool::marker ? style_.markerColor : style_.color;
    double size = style_.lineWidth;
    double maxSize = 16;
    seeds.sizes = { 2, 4, 6 };
    if (tool == EditTool::marker) {
        size = style_.markerLineWidth;
        maxSize = 10;
        seeds.sizes = { 3, 5, 8 };
    } else if (tool == EditTool::numbered) {
        size = style_.numberSize;
        maxSize = 25;
        seeds.sizes = { 5 };
    }
    seeds.sizeMaxValue = maxSize;
    // Keeps the slider's start value inside its range without touching style_. A marker width of
    // 12 is shown as 10, and a line width of 0 as 1.
    seeds.currentSize = std::clamp(size, 1.0, maxSize);
    const bool shape = tool == EditTool::rectangle || tool == EditTool::ellipse;
    if (shape) {
        seeds.currentShapeFillMode = style_.shapeFillMode;
        seeds.currentShapeStrokeStyle = style_.shapeStrokeStyle;
        seeds.showsShapeFillModes = true;
        seeds.showsShapeStrokeStyles = true;
        seeds.shapeStrokePreviewShape
            = tool == EditTool::ellipse ? ShapeStrokePreviewShape::ellipse : ShapeStrokePreviewShape::rectangle;
    } else if (tool == EditTool::arrow) {
        seeds.currentArrowStyle = style_.arrowStyle;
    }
    const int n = static_cast<int>(seeds.baseColors.size()) + (seeds.dynamicColor ? 1 : 0);
    // Each swatch takes 18 and each gap between two swatches 5. Eight palette colours plus a
    // picked one give 8 * 5 + 9 * 18 = 202, hence a plain bar of 380 and an arrow bar of 515. The
    // max keeps an empty palette from producing a negative gap.
    const double swatches = std::max(0, n - 1) * 5 + n * 18;
    double width = swatches + 178;
    if (tool == EditTool::arrow) {
        width = swatches + 313;
    } else if (shape) {
        const int s = static_cast<int>(ColorSizeSubToolbar::shapeStrokeStyles(seeds.shapeStrokePreviewShape).size());
        // The stroke styles are added in the same way, 27 for each and 4 between them: three
        // styles take 2 * 4 + 3 * 27 = 89. The fill mode control reports its own width, so this
        // sum follows when that control changes.
        width
            = std::max(0, s - 1) * 4 + s * 27 + 181 + swatches + 15 + ShapeFillModeSegmentedControl::totalWidth() + 12;
    }
    // Rounded up first, because toSize() rounds to the nearest integer and could otherwise cut off
    // part of the content.
    const QSizeF barSize(std::ceil(width), ColorSizeSubToolbar::barHeight);
    auto* bar = new ColorSizeSubToolbar(QRect(QPoint(0, 0), barSize.toSize()), std::move(seeds), host());
    placeFloatingBar(bar, barSize, isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0);

    // The callbacks are stored in the bar, so they hold a QPointer, which turns null when the
    // controller is destroyed, and then do nothing.
    QPointer<EditWindowController> self(this);
    bar->onColorChanged = [self, tool](const QColor& color) {
        if (!self) {
            return;
        }
        if (tool == EditTool::marker) {
            self->setCurrentMarkerColor(color);
        } else {
            self->setCurrentDrawingColor(color);
        }
        // A colour is picked in one go, so the selected annotation gets an atomic edit instead of
        // a live one.
        self->editSingleSelection([color](const AnnotationPtr& a) { return a->withColor(color); }, false);
    };
    bar->onSizeBegan = [self] {
        if (self) {
            self->beginLiveAdjustment();
        }
    };
    bar->onSizeEnded = [self] {
        if (self) {
            self->endLiveAdjustment();
        }
    };
    bar->onSizeChanged = [self, tool](double value) {
        if (!self) {
            return;
        }
        // The style for the next annotation changes first and regardless of the selection; the
        // selected annotation then follows live, between onSizeBegan and onSizeEnded.
        self->sizeChanged(tool, value);
        self->editSingleSelection([value](const AnnotationPtr& a) { return a->withLineWidth(value); }, true);
    };
    if (tool == EditTool::arrow) {
        bar->onArrowStyleChanged = [self](ArrowStyle style) {
            if (self) {
                self->setArrowStyle(style);
            }
        };
    }
    // The shape callbacks are set under the same condition that made the seeds show these
    // controls; a new shape tool has to satisfy both.
    if (shape) {
        bar->onShapeFillModeChanged = [self](ShapeFillMode mode) {
            if (self) {
                self->setShapeFillMode(mode);
            }
        };
        bar->onShapeStrokeStyleChanged = [self](ShapeStrokeStyle style) {
            if (self) {
                self->setShapeStrokeStyle(style);
            }
        };
    }
    addSubToolbar(bar);
}

void EditWindowController::sizeChanged(EditTool tool, double value)
{
    switch (tool) {
    case EditTool::marker:
        setCurrentMarkerLineWidth(value);
        break;
    case EditTool::numbered:
        setCurrentNumberSize(value);
        break;
    default:
        style_.lineWidth = value;
        if (canvas_ != nullptr) {
            canvas_->setCurrentLineWidth(value);
        }
        // Only the stored default is limited, to the same 1 to 16 that the slider uses for these
        // tools. A value of 0.5 is stored as 1, while style_ and the canvas take it as given.
        Defaults::setLastEditorLineWidth(std::clamp(value, 1.0, 16.0));
        break;
    }
}

// Applies a style change to the selection only when exactly one annotation is selected. With none
// or several the call does nothing, and the change affects just the current style. Pass live as
// true for the steps of a drag, which beginLiveAdjustment and endLiveAdjustment must enclose.
void EditWindowController::editSingleSelection(
    const std::function<AnnotationPtr(const AnnotationPtr&)>& edit, bool live)
{
    if (canvas_ == nullptr || canvas_->selectedIndexes().size() != 1) {
        return;
    }
    // The canvas leaves an edit that changes nothing visible without a step.
    if (live) {
        canvas_->mutateSelectedAnnotationLive(edit);
    } else {
        canvas_->mutateSelectedAnnotationAtomic(edit);
    }
}

// Opens the adjustment that endLiveAdjustment commits. The size, font size and mosaic callbacks
// all use this pair, so a new slider needs both halves.
void EditWindowController::beginLiveAdjustment()
{
    if (canvas_ != nullptr) {
        canvas_->beginSelectionAdjustment();
    }
}

void EditWindowController::endLiveAdjustment()
{
    if (canvas_ != nullptr) {
        canvas_->commitSelectionAdjustment();
    }
}

void EditWindowController::showTextSubToolbar()
{
    if (!subToolbarAnchor()) {
        return;
    }
    TextSubToolbar::Seeds seeds;
    seeds.currentColor = style_.color;
    seeds.currentFontSize = style_.fontSize;
    seeds.currentFontName = style_.fontName;
    seeds.dynamicColor = style_.pickedColorSwatch;
    seeds.strokeEnabled = style_.textStroke;
    seeds.calloutEnabled = style_.textCallout;
    seeds.baseColors = palette();
    const QSizeF barSize(std::ceil(TextSubToolbar::preferredWidth(style_.pickedColorSwatch)), 36);
    auto* bar = new TextSubToolbar(QRect(QPoint(0, 0), barSize.toSize()), std::move(seeds), host());
    placeFloatingBar(bar, barSize, isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0);
    // The callbacks are assigned after this call, so nothing setup() does can reach the editor
    // through them.
    bar->setup();

    QPointer<EditWindowController> self(this);
    bar->onColorChanged = [self](const QColor& color) {
        if (self) {
            self->setCurrentDrawingColor(color);
            self->editSingleSelection([color](const AnnotationPtr& a) { return a->withColor(color); }, false);
        }
    };
    bar->onStrokeChanged = [self](bool on) {
        if (!self) {
            return;
        }
        self->style_.textStroke = on;
        if (self->canvas_ != nullptr) {
            self->canvas_->setCurrentTextStroke(on);
            // Text still being typed sits in the field, which editSingleSelection does not reach,
            // so the field is changed directly. hasStroke is a plain member, hence the explicit
            // repaint.
            if (EditableTextField* field = self->canvas_->activeTextField()) {
                field->hasStroke = on;
                field->update();
            }
        }
        UserDefaults::standard().setBool(QStringLiteral("lastTextStroke"), on);
        self->editSingleSelection(
            [on](const AnnotationPtr& a) { return editedText(a, [on](TextAnnotation& t) { t.hasStroke = on; }); },
            false);
    };
    bar->onCalloutChanged = [self](bool on) {
        if (!self) {
            return;
        }
        self->style_.textCallout = on;
        if (self->canvas_ != nullptr) {
            self->canvas_->setCurrentTextCallout(on);
            if (EditableTextField* field = self->canvas_->activeTextField()) {
                field->setHasCallout(on);
                // The field's change handler is run by hand after the switch, and it may be unset.
                if (field->onChange) {
                    field->onChange();
                }
            }
        }
        UserDefaults::standard().setBool(QStringLiteral("lastTextCallout"), on);
        self->editSingleSelection(
            [on](const AnnotationPtr& a) { return editedText(a, [on](TextAnnotation& t) { t.hasCallout = on; }); },
            false);
    };
    bar->onFontSizeBegan = [self] {
        if (self) {
            self->beginLiveAdjustment();
        }
    };
    bar->onFontSizeEnded = [self] {
        if (self) {
            self->endLiveAdjustment();
        }
    };
    bar->onFontSizeChanged = [self](double value) {
        if (!self) {
            return;
        }
        self->style_.fontSize = value;
        if (self->canvas_ != nullptr) {
            self->canvas_->setCurrentFontSize(value);
        }
        // The stored size is kept within 10 to 100, whereas the current style takes the value as
        // it comes: 120 is used now but remembered as 100.
        Defaults::setLastTextFontSize(std::clamp(value, 10.0, 100.0));
        self->editSingleSelection([value](const AnnotationPtr& a) { return a->withFontSize(value); }, true);
    };
    bar->onFontNameChanged = [self](const std::optional<QString>& name) {
        if (!self) {
            return;
        }
        // An empty name and a missing one are treated alike, so style, canvas and stored default
        // all see a single form of "no font chosen".
        const std::optional<QString> family = name && !name->isEmpty() ? name : std::nullopt;
        self->style_.fontName = family;
        if (self->canvas_ != nullptr) {
            self->canvas_->setCurrentFontName(family);
        }
        Defaults::setTextFontName(family);
        self->editSingleSelection(
            [family](const AnnotationPtr& a) -> AnnotationPtr {
                const auto* text = dynamic_cast<const TextAnnotation*>(a.get());
                // Annotations other than text are returned as the same pointer, which leaves them
                // unchanged.
                return text != nullptr ? std::make_shared<TextAnnotation>(text->withFontName(family)) : a;
            },
            false);
    };
    bar->onFontMenuClosed = [self] {
        if (self) {
            self->bringEditorToFront();
        }
    };
    addSubToolbar(bar);
}

void EditWindowController::showSpotlightSubToolbar()
{
    // The canvas is required here because the starting brightness comes from it and not from
    // style_.
    if (!subToolbarAnchor() || canvas_ == nullptr) {
        return;
    }
    auto* bar = new SpotlightSubToolbar(canvas_->spotlightBackgroundBrightness(), host());
    placeFloatingBar(bar, QSizeF(bar->size()), isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0);
    // These callbacks talk to the canvas alone, so it is the canvas whose lifetime they watch.
    QPointer<EditCanvasView> canvas(canvas_);
    bar->slider()->action = [canvas](HUDSlider& slider) {
        if (canvas) {
            canvas->updateSpotlightBackgroundBrightness(slider.doubleValue());
        }
    };
    bar->slider()->onEditingBegan = [canvas] {
        if (canvas) {
            canvas->beginSpotlightBrightnessAdjustment();
        }
    };
    bar->slider()->onEditingEnded = [canvas] {
        if (canvas) {
            canvas->endSpotlightBrightnessAdjustment();
        }
    };
    addSubToolbar(bar);
}

void EditWindowController::showMosaicSubToolbar()
{
    if (!subToolbarAnchor()) {
        return;
    }
    const QSizeF barSize(MosaicSubToolbar::barWidth, 36);
    auto* bar = new MosaicSubToolbar(QRect(QPoint(0, 0), barSize.toSize()), style_.mosaicStyle, style_.mosaicBlockSize,
        style_.mosaicBlurRadius, host());
    placeFloatingBar(bar, barSize, isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0);
    bar->setup();
    QPointer<EditWindowController> self(this);
    bar->onAdjustmentBegan = [self] {
        if (self) {
            self->beginLiveAdjustment();
        }
    };
    // The three settings arrive together, so changing one of them also writes the current values
    // of the other two.
    bar->onSettingsChanged = [self](MosaicStyle mosaicStyle, double blockSize, double blurRadius) {
        if (!self) {
            return;
        }
        self->style_.mosaicStyle = mosaicStyle;
        self->style_.mosaicBlockSize = blockSize;
        self->style_.mosaicBlurRadius = blurRadius;
        Defaults::setMosaicStyle(mosaicStyle);
        UserDefaults::standard().setDouble(QStringLiteral("mosaicBlockSize"), std::clamp(blockSize, 4.0, 48.0));
        // std::clamp would hand a NaN straight back, so a radius that is not finite is stored as
        // 12. Finite values are limited: 60 becomes 48 and 0 becomes 1.
        Defaults::setMosaicBlurRadius(std::isfinite(blurRadius) ? std::clamp(blurRadius, 1.0, 48.0) : 12.0);
        if (self->canvas_ != nullptr) {
            self->canvas_->setCurrentMosaicStyle(mosaicStyle);
            self->canvas_->setCurrentMosaicBlockSize(blockSize);
            self->canvas_->setCurrentMosaicBlurRadius(blurRadius);
            self->canvas_->mutateSelectedMosaicLive(mosaicStyle, blockSize, blurRadius);
        }
    };
    bar->onAdjustmentEnded = [self] {
        if (self) {
            self->endLiveAdjustment();
            self->bringEditorToFront();
        }
    };
    addSubToolbar(bar);
}

void EditWindowController::tearDownTools()
{
    closePopovers();
    finishBeautifyShadowSizeAdjustment(false);
    // Advancing both counters makes any generation number noted earlier differ from the current
    // one.
    ++qrCodeDetectionGeneration_;
    ++insertImageGeneration_;
    // The explicit element type gives these pointers to different widget classes a common type.
    // Entries may be null, which delete accepts.
    for (QWidget* widget : std::initializer_list<QWidget*> { subToolbarView_.data(), beautifySubToolbar_.data(),
             qrCodeOverlay_.data(), selectionChrome_.data(), insertImageDialog_.data() }) {
        delete widget;
    }
}
