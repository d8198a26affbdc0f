/*
 * Shows a grid of preset swatches and reports the tapped one through onPresetSelected. The
 * constructor only sizes the widget; setup creates the swatches and is meant to run once, since it
 * appends to the list. Wallpaper images arrive through the loader's callback, possibly after setup
 * has returned.
 */
#include "Editor/Window/BeautifyPresetPickerView.h"

#include "Editor/Window/BeautifySwatchView.h"
#include "Editor/Window/PopoverWindow.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

BeautifyPresetPickerView::BeautifyPresetPickerView(std::vector<BeautifyPreset> presets,
    BeautifySubToolbar::WallpaperLoader wallpaperLoader, std::optional<QString> selectedPresetID, QWidget* parent)
    : QWidget(parent)
    , presets_(std::move(presets))
    , wallpaperLoader_(std::move(wallpaperLoader))
    , selectedPresetID_(std::move(selectedPresetID))
{
    resize(preferredSize(static_cast<int>(presets_.size())));
}

QSize BeautifyPresetPickerView::preferredSize(int presetCount)
{
    // Adding 5 before dividing rounds up: 7 presets give 2 rows and a height of 64 + 12 + 36 =
    // 112. Zero presets still get one row.
    const int rows = std::min(4, (std::max(presetCount, 1) + 5) / 6);
    return QSize(pickerWidth, rows * 32 + (rows - 1) * 12 + 36);
}

void BeautifyPresetPickerView::setup()
{
    for (int g = 0; g < std::min<int>(24, static_cast<int>(presets_.size())); ++g) {
        const BeautifyPreset& preset = presets_[static_cast<std::size_t>(g)];
        // Columns step by 50 (32 plus a gap of 18) and rows by 44 (32 plus 12). Index 7 is column
        // 1, row 1, at (68, 62).
        auto* swatch = new BeautifySwatchView(preset, g, QRect(18 + 50 * (g % 6), 18 + 44 * (g / 6), 32, 32), this);
        swatch->setSelected(selectedPresetID_ && preset.id == *selectedPresetID_);
        swatch->onTap = [this](BeautifySwatchView& tapped) {
            const int index = tapped.itemIndex();
            if (index < 0 || index >= static_cast<int>(presets_.size())) {
                return;
            }
            const BeautifyPreset picked = presets_[static_cast<std::size_t>(index)];
            // The highlight moves before the callback runs, so a handler that reads
            // selectedPresetID sees the new choice.
            setSelectedPresetID(picked.id);
            if (onPresetSelected) {
                onPresetSelected(picked);
            }
        };
        if (preset.isWallpaper && wallpaperLoader_) {
            // The pointer turns null when the swatch is destroyed, so an image that comes later is
            // dropped.
            QPointer<BeautifySwatchView> weakSwatch(swatch);
            wallpaperLoader_(swatch, [weakSwatch](std::optional<PointImage> image) {
                if (weakSwatch) {
                    weakSwatch->setWallpaperThumbnail(std::move(image));
                }
            });
        }
        swatches_.push_back(swatch);
    }
}

void BeautifyPresetPickerView::setSelectedPresetID(const std::optional<QString>& id)
{
    // An empty id clears the highlight from every swatch.
    selectedPresetID_ = id;
    for (BeautifySwatchView* swatch : swatches_) {
        swatch->setSelected(id && swatch->preset().id == *id);
    }
}

void BeautifyPresetPickerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PopoverWindow::paintContentBackground(painter, *this);
}
