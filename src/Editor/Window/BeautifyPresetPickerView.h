#pragma once

#include "Editor/Beautify/BeautifyPreset.h"
#include "Editor/Window/BeautifySubToolbar.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class BeautifySwatchView;

// The picker of further beautify backgrounds: up to 24 swatches in rows of six.
class BeautifyPresetPickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 318;

    BeautifyPresetPickerView(std::vector<BeautifyPreset> presets, BeautifySubToolbar::WallpaperLoader wallpaperLoader,
        std::optional<QString> selectedPresetID, QWidget* parent = nullptr);
    void setup();

    // For c presets offered: at most four rows of 32 with 12 between, and 18 around.
    static QSize preferredSize(int presetCount);

    const std::optional<QString>& selectedPresetID() const { return selectedPresetID_; }
    void setSelectedPresetID(const std::optional<QString>& id);
    const std::vector<BeautifyPreset>& presets() const { return presets_; }
    const std::vector<BeautifySwatchView*>& swatchViews() const { return swatches_; }

    std::function<void(const BeautifyPreset&)> onPresetSelected;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<BeautifyPreset> presets_;
    BeautifySubToolbar::WallpaperLoader wallpaperLoader_;
    std::optional<QString> selectedPresetID_;
    std::vector<BeautifySwatchView*> swatches_;
};
