/*
 * Declares a bar that offers presets and a shadow size and reports user actions through callbacks
 * its owner assigns. Call setup once after construction to create the child widgets. Later changes
 * take two steps: a setter stores the new value, then rebuildSwatches or updateSelection brings
 * the widgets into line.
 */
#pragma once

#include "Editor/Beautify/BeautifyPreset.h"
#include "Editor/Window/FloatingBarView.h"
#include "Utilities/PointImage.h"

#include <functional>
#include <optional>
#include <vector>

class BeautifySwatchView;
class HUDSlider;
class MoreOptionsButton;

// The beautify bar: the background swatches, the button that opens the
// picker of further backgrounds, and the shadow-size slider.
class BeautifySubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    static constexpr int swatchDiameter = 24;
    static constexpr int swatchSpacing = 8;
    static constexpr int innerPadding = 12;
    static constexpr int sliderWidth = 120;
    static constexpr int sliderHeight = 20;
    // At this height a centred swatch has 6 above and below it.
    static constexpr int barHeight = 36;

    // Loads the desktop picture for the wallpaper swatch; the result may come
    // later, on the main thread.
    using WallpaperLoader = std::function<void(QObject* context, std::function<void(std::optional<PointImage>)>)>;

    BeautifySubToolbar(const QRect& frame, std::vector<BeautifyPreset> presets, WallpaperLoader wallpaperLoader,
        double initialShadowSize, QWidget* parent = nullptr);
    void setup();
    // Replaces the swatch widgets, so pointers taken from swatchButtons() earlier become invalid.
    // The more button and slider stay where setup put them.
    void rebuildSwatches();
    void updateSelection();

    static int preferredWidth(int presetCount);

    const std::vector<BeautifyPreset>& presets() const { return presets_; }
    // Existing swatches keep their own copies of the old presets until rebuildSwatches runs.
    void setPresets(std::vector<BeautifyPreset> presets) { presets_ = std::move(presets); }
    const std::optional<QString>& currentPresetID() const { return currentPresetID_; }
    // Stores the id only; the highlight follows at the next updateSelection.
    void setCurrentPresetID(const std::optional<QString>& id) { currentPresetID_ = id; }
    const std::vector<BeautifySwatchView*>& swatchButtons() const { return swatches_; }
    MoreOptionsButton* moreButton() const { return moreButton_; }
    HUDSlider* shadowSizeSlider() const { return slider_; }

    // Runs after the new id is stored and highlighted. This and the callbacks below may be left
    // empty.
    std::function<void(const BeautifyPreset&)> onPresetSelected;
    std::function<void(QWidget* anchor)> onMoreRequested;
    // Receives a value from 6 to 60.
    std::function<void(double)> onShadowSizeChanged;
    std::function<void()> onShadowSizeEditingBegan;
    std::function<void()> onShadowSizeEditingEnded;

private:
    void swatchTapped(const BeautifySwatchView& swatch);

    std::vector<BeautifyPreset> presets_;
    WallpaperLoader wallpaperLoader_;
    // Kept as given; setup limits it to the slider's range.
    double initialShadowSize_;
    std::optional<QString> currentPresetID_;
    // Children of the bar, listed in preset order.
    std::vector<BeautifySwatchView*> swatches_;
    // This and the slider are null until setup has run.
    MoreOptionsButton* moreButton_ = nullptr;
    HUDSlider* slider_ = nullptr;
};
