#pragma once

#include "Editor/Beautify/BeautifyPreset.h"
#include "Utilities/PointImage.h"

#include <QWidget>

#include <functional>
#include <optional>

class HoverToolTip;

// A round swatch of a beautify background: its gradient, a checkerboard for
// transparency, the desktop picture (or a small landscape until it is there).
class BeautifySwatchView : public QWidget {
    Q_OBJECT
public:
    BeautifySwatchView(const BeautifyPreset& preset, int itemIndex, const QRect& frame, QWidget* parent = nullptr);

    const BeautifyPreset& preset() const { return preset_; }
    int itemIndex() const { return itemIndex_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    const std::optional<PointImage>& wallpaperThumbnail() const { return wallpaperThumbnail_; }
    void setWallpaperThumbnail(std::optional<PointImage> image);

    std::function<void(BeautifySwatchView&)> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    BeautifyPreset preset_;
    int itemIndex_;
    bool selected_ = false;
    std::optional<PointImage> wallpaperThumbnail_;
    HoverToolTip* hoverTip_;
};
