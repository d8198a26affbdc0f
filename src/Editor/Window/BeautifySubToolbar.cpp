/*
 * Builds the beautify bar from left to right and keeps its highlight in step with the current
 * preset id. Setup creates the swatches first, then places the more button, separator and slider
 * after them. A tap goes through swatchTapped, which stores the id, refreshes the highlight and
 * then tells the owner; slider events are passed on to the owner's callbacks.
 */
#include "Editor/Window/BeautifySubToolbar.h"

#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/BeautifySwatchView.h"
#include "Editor/Window/MoreOptionsButton.h"
#include "UI/AdaptiveSeparatorView.h"
#include "Utilities/Localizer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

double clampedShadow(double size)
{
    // The finite test comes first because std::clamp would hand a NaN straight back.
    return std::isfinite(size) ? std::clamp(size, 6.0, 60.0) : 24.0;
}

int swatchesWidth(int n)
{
    // For 5 swatches this is 12 + 120 + 32 = 164. The max keeps an empty list from subtracting a
    // gap, leaving just the padding.
    return BeautifySubToolbar::innerPadding + BeautifySubToolbar::swatchDiameter * n
        + BeautifySubToolbar::swatchSpacing * std::max(0, n - 1);
}

} // namespace

BeautifySubToolbar::BeautifySubToolbar(const QRect& frame, std::vector<BeautifyPreset> presets,
    WallpaperLoader wallpaperLoader, double initialShadowSize, QWidget* parent)
    : FloatingBarView(frame, parent)
    , presets_(std::move(presets))
    , wallpaperLoader_(std::move(wallpaperLoader))
    , initialShadowSize_(initialShadowSize)
{
}

int BeautifySubToolbar::preferredWidth(int presetCount)
{
    // The 36 is the gap of 6 and the 30-wide button; the 133 is gap 6, separator 1, gap 6 and
    // slider 120. Five presets need 164 + 36 + 133 + 12 = 345. Change these together with the
    // positions in setup.
    return swatchesWidth(presetCount) + 36 + 133 + innerPadding;
}

void BeautifySubToolbar::setup()
{
    rebuildSwatches();
    const int x = swatchesWidth(static_cast<int>(presets_.size()));
    const int m = height() / 2;
    moreButton_ = new MoreOptionsButton(this);
    moreButton_->configure(Localizer::string(QStringLiteral("tipMoreBeautifyPresets")));
    moreButton_->setGeometry(x + 6, m - 15, 30, 30);
    connect(moreButton_, &QAbstractButton::clicked, this, [this] {
        if (onMoreRequested) {
            onMoreRequested(moreButton_);
        }
    });
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the true
    // edge. With 5 presets the button starts at 170, the separator is at 206 and the slider at
    // 213.
    const int separatorX = moreButton_->geometry().right() + 1 + 6;
    new AdaptiveSeparatorView(QRect(separatorX, 6, 1, height() - 12), this);
    slider_ = new HUDSlider(QRect(separatorX + 1 + 6, m - sliderHeight / 2, sliderWidth, sliderHeight),
        clampedShadow(initialShadowSize_), 6, 60, this);
    slider_->setContinuous(true);
    slider_->setToolTip(Localizer::string(QStringLiteral("beautifyShadowSizeHint")));
    slider_->setAccessibleName(Localizer::string(QStringLiteral("shadowSizeLabel")));
    slider_->action = [this](HUDSlider& slider) {
        if (onShadowSizeChanged) {
            onShadowSizeChanged(std::clamp(slider.doubleValue(), 6.0, 60.0));
        }
    };
    QPointer<BeautifySubToolbar> bar(this);
    slider_->onEditingBegan = [bar] {
        if (bar && bar->onShadowSizeEditingBegan) {
            bar->onShadowSizeEditingBegan();
        }
    };
    slider_->onEditingEnded = [bar] {
        if (bar && bar->onShadowSizeEditingEnded) {
            bar->onShadowSizeEditingEnded();
        }
    };
    // The call inside rebuildSwatches ran before the more button existed, so its active state is
    // set here.
    updateSelection();
}

void BeautifySubToolbar::rebuildSwatches()
{
    // Deleting a swatch also cancels the effect of a pending wallpaper load, whose callback holds
    // a guarded pointer to it.
    for (BeautifySwatchView* swatch : swatches_) {
        delete swatch;
    }
    swatches_.clear();
    const int y = height() / 2 - swatchDiameter / 2;
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        auto* swatch = new BeautifySwatchView(presets_[i], static_cast<int>(i),
            QRect(innerPadding + (swatchDiameter + swatchSpacing) * static_cast<int>(i), y, swatchDiameter,
                swatchDiameter),
            this);
        swatch->onTap = [this](BeautifySwatchView& tapped) { swatchTapped(tapped); };
        // Qt keeps a child hidden when it is added to an already visible parent, as happens on a
        // later rebuild, until it is shown.
        swatch->show();
        if (presets_[i].isWallpaper && wallpaperLoader_) {
            QPointer<BeautifySwatchView> weakSwatch(swatch);
            wallpaperLoader_(swatch, [weakSwatch](std::optional<PointImage> image) {
                if (weakSwatch) {
                    weakSwatch->setWallpaperThumbnail(std::move(image));
                }
            });
        }
        swatches_.push_back(swatch);
    }
    // New swatches start unselected, so the current id has to be applied again.
    updateSelection();
}

void BeautifySubToolbar::updateSelection()
{
    bool shown = false;
    for (BeautifySwatchView* swatch : swatches_) {
        const bool selected = currentPresetID_ && swatch->preset().id == *currentPresetID_;
        swatch->setSelected(selected);
        shown = shown || selected;
    }
    if (moreButton_ != nullptr) {
        // The button lights up when a preset is chosen but no swatch in the bar has its id, as
        // with one taken from a longer list.
        moreButton_->setActive(currentPresetID_.has_value() && !shown);
    }
}

void BeautifySubToolbar::swatchTapped(const BeautifySwatchView& swatch)
{
    const int index = swatch.itemIndex();
    // The index dates from when the swatch was built; setPresets may have put in a shorter list
    // since.
    if (index < 0 || index >= static_cast<int>(presets_.size())) {
        return;
    }
    // A copy, so the handler may replace the preset list while it still uses its argument.
    const BeautifyPreset preset = presets_[static_cast<std::size_t>(index)];
    currentPresetID_ = preset.id;
    updateSelection();
    if (onPresetSelected) {
        onPresetSelected(preset);
    }
}
