/*
 * Puts the canvas into a decorated frame with a background preset and a shadow, and takes it out
 * again. Turning it on, restoring a parked state and picking a preset all push the choice into
 * container_, while currentBeautifyPreset_, currentBeautifyShadowSize_ and isBeautifyActive_ keep
 * it for later layout and for wallpaper loads that finish late. The bar and the preset popover
 * call back into the controller, which updates the container first and then places the canvas and
 * the floating bars again. Layout reads the container's size and padding, so those have to be set
 * before the frame is computed.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/DesktopWallpaper.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/BeautifyPresetPickerView.h"
#include "Editor/Window/BeautifySubToolbar.h"
#include "Editor/Window/EditorParkedState.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/FloatingBarView.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "Editor/Window/PopoverWindow.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"

#include <QScreen>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr double kRegionCornerRadius = 12;

// Keeps a shadow size within 6 to 60: 3 becomes 6 and 80 becomes 60. NaN would pass through
// std::clamp unchanged, so every non-finite value becomes 24 instead.
double clampedShadowSize(double size)
{
    return std::isfinite(size) ? std::clamp(size, 6.0, 60.0) : 24.0;
}

void rememberPreset(const BeautifyPreset& preset)
{
    UserDefaults::standard().setString(QStringLiteral("lastBeautifyPresetID"), preset.id);
}

} // namespace

BeautifySubToolbar* EditWindowController::beautifySubToolbarView() const
{
    return qobject_cast<BeautifySubToolbar*>(beautifySubToolbar_.data());
}

// The returned loader holds the screen and the picture source but not the controller, since the
// bar and the picker keep copies of it. With no source or no screen it calls done at once with no
// image, before the call returns.
BeautifySubToolbar::WallpaperLoader EditWindowController::wallpaperLoader() const
{
    QScreen* screen = setup_.screen;
    auto source = services_.desktopPicture;
    return [screen, source](QObject* context, std::function<void(std::optional<PointImage>)> done) {
        if (!source || screen == nullptr) {
            done(std::nullopt);
            return;
        }
        const double scale = screen->devicePixelRatio();
        const QRect geometry = screen->geometry();
        // The wallpaper is asked for in device pixels: a screen of 1280 by 720 at a ratio of 1.5
        // gives a rectangle of 1920 by 1080.
        const QRect rootRect(QPoint(qRound(geometry.x() * scale), qRound(geometry.y() * scale)),
            QSize(qRound(geometry.width() * scale), qRound(geometry.height() * scale)));
        DesktopWallpaper::load(source, rootRect, scale, context, std::move(done));
    };
}

void EditWindowController::updateBeautifyBaseImage()
{
    // A window capture gets no radius here because its base image already carries the window's
    // shape; rounding it again would cut into it.
    canvas_->setBeautifyCornerRadius(isWindowCapture_ ? std::nullopt : std::optional<double>(kRegionCornerRadius));
    if (!canvas_->hasPreviewImage()) {
        // The framed canvas draws exactly the base that the flatten frames.
        canvas_->setExternalBaseImage(windowShapedBaseImage(canvas_->resolveBaseImageForEditing()));
    }
}

void EditWindowController::applyBeautifyContainerState(const BeautifyPreset& preset, double shadowSize)
{
    updateBeautifyBaseImage();
    // Recorded before the load starts, because the load's callback drops any image whose preset is
    // not the current one.
    currentBeautifyPreset_ = preset;
    if (preset.isWallpaper) {
        container_->setWallpaperImage(std::nullopt);
        loadBeautifyWallpaper(preset.id);
    }
    container_->setBeautify(preset);
    container_->applyShadowSize(clampedShadowSize(shadowSize));
    isBeautifyActive_ = true;
    for (ToolbarView* strip : toolbars()) {
        strip->setActive(true, ToolbarItemID::beautify);
    }
    showBeautifySubToolbar(preset);
}

void EditWindowController::activateBeautify()
{
    if (canvas_ == nullptr || container_ == nullptr) {
        return;
    }
    const BeautifyPreset preset = BeautifyPreset::defaultPreset();
    applyBeautifyContainerState(preset, currentBeautifyShadowSize_);
    rememberPreset(preset);
    finishBeautifyChange();
}

void EditWindowController::deactivateBeautify()
{
    // Both views are dereferenced from here on, also in finishBeautifyChange, which does not check
    // canvas_ itself.
    if (canvas_ == nullptr || container_ == nullptr) {
        return;
    }
    delete beautifyPresetPopover_.data();
    // No repositioning is asked for, since finishBeautifyChange does it once the frame is gone.
    finishBeautifyShadowSizeAdjustment(false);
    currentBeautifyPreset_.reset();
    canvas_->setBeautifyCornerRadius(std::nullopt);
    canvas_->setExternalBaseImage(std::nullopt);
    container_->setBeautify(std::nullopt);
    // Has to be cleared before finishBeautifyChange: canvasFrameRect returns the bare selection
    // only when this is false.
    isBeautifyActive_ = false;
    for (ToolbarView* strip : toolbars()) {
        strip->setActive(false, ToolbarItemID::beautify);
    }
    delete beautifySubToolbar_.data();
    finishBeautifyChange();
}

// The frame is placed first, then the floating chrome, so that the bars are laid out against the
// canvas's new position.
void EditWindowController::finishBeautifyChange()
{
    updateCanvasFrameForBeautify();
    repositionFloatingChrome();
    updateEditorInteractionState();
    canvas_->update();
    bringEditorToFront();
}

// An unknown preset ID falls back to the default preset. Unlike activateBeautify, this neither
// stores the preset as the last one used nor lays out the canvas.
void EditWindowController::applyBeautifyState(const EditorParkedState::BeautifyState& state)
{
    if (canvas_ == nullptr || container_ == nullptr) {
        return;
    }
    const BeautifyPreset preset = BeautifyPreset::preset(state.presetID).value_or(BeautifyPreset::defaultPreset());
    // Set before the container state is applied, because the new bar takes its shadow size from
    // this field and not from the argument.
    currentBeautifyShadowSize_ = state.shadowSize;
    applyBeautifyContainerState(preset, state.shadowSize);
}

void EditWindowController::applyBeautifyPreset(const BeautifyPreset& preset)
{
    if (container_ == nullptr) {
        return;
    }
    currentBeautifyPreset_ = preset;
    // Cleared for every preset, so an earlier wallpaper does not stay in the container while a new
    // one loads or after a change to a plain background.
    container_->setWallpaperImage(std::nullopt);
    if (preset.isWallpaper) {
        loadBeautifyWallpaper(preset.id);
    }
    container_->setBeautify(preset);
    rememberPreset(preset);
    if (BeautifySubToolbar* bar = beautifySubToolbarView()) {
        bar->setCurrentPresetID(preset.id);
        bar->updateSelection();
    }
    if (canvas_ != nullptr) {
        canvas_->update();
    }
    updateCanvasFrameForBeautify();
    repositionFloatingChrome();
}

void EditWindowController::applyBeautifyShadowSize(double size)
{
    const double clamped = clampedShadowSize(size);
    // Compared after clamping, so dragging past the end, say to 80 when the size is already 60,
    // costs no layout and no write.
    if (clamped == currentBeautifyShadowSize_) {
        return;
    }
    currentBeautifyShadowSize_ = clamped;
    // A drag reports many sizes; only the last is stored, by finishBeautifyShadowSizeAdjustment.
    if (!isAdjustingBeautifyShadowSize_) {
        Defaults::setLastBeautifyShadowSize(clamped);
    }
    if (container_ != nullptr) {
        container_->applyShadowSize(clamped);
    }
    updateCanvasFrameForBeautify();
    // During a drag the bars stay where they are until it ends.
    if (!isAdjustingBeautifyShadowSize_) {
        repositionFloatingChrome();
    }
}

// Ends a shadow drag: leaves the preview and stores the final size. It does nothing when no drag
// is running, so code that removes or replaces the bar can call it unconditionally.
void EditWindowController::finishBeautifyShadowSizeAdjustment(bool repositionChrome)
{
    if (!isAdjustingBeautifyShadowSize_) {
        return;
    }
    isAdjustingBeautifyShadowSize_ = false;
    if (container_ != nullptr) {
        container_->setShadowPreview(false);
    }
    Defaults::setLastBeautifyShadowSize(clampedShadowSize(currentBeautifyShadowSize_));
    if (repositionChrome) {
        repositionFloatingChrome();
    }
}

void EditWindowController::loadBeautifyWallpaper(const QString& presetID)
{
    QPointer<EditWindowController> self(this);
    wallpaperLoader()(this, [self, presetID](std::optional<PointImage> image) {
        // The image may arrive after the editor has gone, beautify was turned off or another
        // preset was picked; it is used only if the preset that asked for it is still current.
        if (!self || !self->isBeautifyActive_ || !self->currentBeautifyPreset_
            || self->currentBeautifyPreset_->id != presetID || !self->currentBeautifyPreset_->isWallpaper
            || self->container_ == nullptr) {
            return;
        }
        self->container_->setWallpaperImage(std::move(image));
        if (self->canvas_ != nullptr) {
            self->canvas_->update();
        }
    });
}

void EditWindowController::showBeautifySubToolbar(const BeautifyPreset& selecting)
{
    if (!subToolbarAnchor()) {
        return;
    }
    delete beautifyPresetPopover_.data();
    // Deleting the old bar in the middle of a drag would lose its editing-ended callback, and the
    // flag would then keep later sizes from being stored.
    finishBeautifyShadowSizeAdjustment(false);
    delete beautifySubToolbar_.data();
    auto presets = BeautifyPreset::toolbarPresets(style_.beautifyToolbarPresetIDs);
    // Measured while presets still has its elements; they are moved into the bar below.
    const QSize barSize(
        BeautifySubToolbar::preferredWidth(static_cast<int>(presets.size())), BeautifySubToolbar::barHeight);
    auto* bar = new BeautifySubToolbar(
        QRect(QPoint(0, 0), barSize), std::move(presets), wallpaperLoader(), currentBeautifyShadowSize_, host());
    placeFloatingBar(bar, QSizeF(barSize), 0);
    bar->setup();
    bar->setCurrentPresetID(selecting.id);
    bar->updateSelection();
    QPointer<EditWindowController> self(this);
    QPointer<BeautifySubToolbar> weakBar(bar);
    bar->onPresetSelected = [self](const BeautifyPreset& preset) {
        if (self) {
            delete self->beautifyPresetPopover_.data();
            self->applyBeautifyPreset(preset);
        }
    };
    // The bar is held weakly, and the picker accepts a null bar by falling back to the saved
    // toolbar presets.
    bar->onMoreRequested = [self, weakBar](QWidget* anchor) {
        if (self) {
            self->showBeautifyPresetPicker(anchor, weakBar);
        }
    };
    bar->onShadowSizeChanged = [self](double size) {
        if (self) {
            self->applyBeautifyShadowSize(size);
        }
    };
    bar->onShadowSizeEditingBegan = [self] {
        if (self) {
            self->isAdjustingBeautifyShadowSize_ = true;
            if (self->container_ != nullptr) {
                self->container_->setShadowPreview(true);
            }
        }
    };
    bar->onShadowSizeEditingEnded = [self] {
        if (self) {
            self->finishBeautifyShadowSizeAdjustment(true);
        }
    };
    FloatingBarView::styleFloatingHUD(bar);
    bar->show();
    bar->raise();
    beautifySubToolbar_ = bar;
    updateStyleBarFocus();
}

void EditWindowController::showBeautifyPresetPicker(QWidget* anchor, BeautifySubToolbar* bar)
{
    closePopovers();
    const auto shown
        = bar != nullptr ? bar->presets() : BeautifyPreset::toolbarPresets(style_.beautifyToolbarPresetIDs);
    auto offered = BeautifyPreset::pickerPresets(shown);
    const std::optional<QString> selected
        = currentBeautifyPreset_ ? std::optional<QString>(currentBeautifyPreset_->id) : std::nullopt;
    auto* picker = new BeautifyPresetPickerView(std::move(offered), wallpaperLoader(), selected);
    picker->setup();
    QPointer<EditWindowController> self(this);
    QPointer<BeautifySubToolbar> weakBar(bar);
    picker->onPresetSelected = [self, weakBar](const BeautifyPreset& preset) {
        if (!self) {
            return;
        }
        // Promotion comes first because it rebuilds the bar's swatches, and applyBeautifyPreset
        // then marks the selection on the new ones.
        self->promoteBeautifyPresetToToolbar(preset, weakBar);
        self->applyBeautifyPreset(preset);
        if (self->beautifyPresetPopover_ != nullptr) {
            // Closed rather than deleted, as this callback is still running inside the picker that
            // the popover shows.
            self->beautifyPresetPopover_->close();
        }
    };
    beautifyPresetPopover_ = PopoverWindow::show(picker, anchor);
}

// The new order is kept in the style and in the defaults even without a bar, so the next bar is
// built from it.
void EditWindowController::promoteBeautifyPresetToToolbar(const BeautifyPreset& preset, BeautifySubToolbar* bar)
{
    style_.beautifyToolbarPresetIDs
        = BeautifyPreset::promotedToolbarPresetIDs(preset.id, style_.beautifyToolbarPresetIDs);
    Defaults::setBeautifyToolbarPresetIDs(style_.beautifyToolbarPresetIDs);
    if (bar != nullptr) {
        bar->setPresets(BeautifyPreset::toolbarPresets(style_.beautifyToolbarPresetIDs));
        bar->rebuildSwatches();
        bar->setCurrentPresetID(preset.id);
        bar->updateSelection();
    }
}

QRectF EditWindowController::canvasFrameRect() const
{
    if (!isBeautifyActive_ || container_ == nullptr) {
        return selectionViewRect_;
    }
    const QSizeF frame = container_->size();
    // A container that has no size yet cannot frame anything, so the canvas takes the plain
    // selection.
    if (frame.isEmpty()) {
        return selectionViewRect_;
    }
    // The framed image with its padding around the selection. Near a screen
    // edge the frame runs off the host rather than pushing the image off the
    // selection or squeezing it into a scrolled view.
    const auto padding = container_->contentPadding();
    const QRectF& selection = selectionViewRect_;
    // An image taller than the selection scrolls inside a frame sized from the selection. With a
    // selection of 400 by 300 at (100, 100) and padding of 40 on each side, the frame is 480 by
    // 380 at (60, 60), however tall the image is. The half-unit margin keeps rounding from
    // counting as scrolling.
    const bool scrolls = container_->innerImageSize().height() - selection.height() > 0.5;
    const QSizeF size = scrolls
        ? QSizeF(selection.width() + padding.left + padding.right, selection.height() + padding.top + padding.bottom)
        : frame;
    return QRectF(QPointF(selection.x() - padding.left, selection.y() - padding.bottom), size);
}

void EditWindowController::updateCanvasFrameForBeautify()
{
    if (canvas_ == nullptr || scrollView_ == nullptr || host() == nullptr || container_ == nullptr) {
        return;
    }
    // Placing the canvas can move the scroll position, so it is read before and put back after; a
    // long image then stays where the user had scrolled it.
    const int scrollY = scrollView_->verticalScrollBar()->value();
    placeCanvas();
    scrollView_->verticalScrollBar()->setValue(scrollY);
    container_->update();
    canvas_->update();
}
