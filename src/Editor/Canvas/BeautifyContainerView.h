#pragma once

#include "Editor/Beautify/BeautifyPreset.h"
#include "Graphics/WindowEffects.h"
#include "Utilities/ImageRotation.h"
#include "Utilities/PointImage.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class EditCanvasView;

// The live beautify frame around the editing canvas: it grows around the
// canvas by the room its shadow needs, paints the preset's background and the
// image's soft shadow, and places the canvas, which draws the image and the
// annotations over it. Without a preset it is exactly the canvas's size.
class BeautifyContainerView final : public QWidget {
    Q_OBJECT
public:
    explicit BeautifyContainerView(EditCanvasView* canvasView, QWidget* parent = nullptr);
    ~BeautifyContainerView() override;

    EditCanvasView* canvasView() const;
    const std::optional<BeautifyPreset>& beautifyPreset() const { return beautifyPreset_; }
    void setBeautify(const std::optional<BeautifyPreset>& preset);
    const std::optional<PointImage>& wallpaperImage() const { return wallpaperImage_; }
    void setWallpaperImage(std::optional<PointImage> image);
    double shadowSize() const { return shadowSize_; }
    // Not finite: 24; else clamped to 6...60.
    void applyShadowSize(double size);
    // While a slider drags the size, the shadow is cast at a quarter of the
    // resolution; turning it off casts it sharp again.
    bool isShadowPreview() const { return shadowPreview_; }
    void setShadowPreview(bool preview);

    // The canvas as shown: bounds times the presentation scale, turned.
    QSizeF innerImageSize() const;
    WindowEffects::EdgeInsets contentPadding() const;
    // Call after the canvas's size, scale or rotation changed.
    void canvasSizeDidChange();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    std::optional<QImage> shadowSource(QSize displayPixels);
    const QImage& shadowLayer(const QRect& imageRectPx, qreal ratio);

    QPointer<EditCanvasView> canvasView_;
    std::optional<BeautifyPreset> beautifyPreset_;
    std::optional<PointImage> wallpaperImage_;
    double shadowSize_ = 24;
    bool shadowPreview_ = false;

    // The rounded shadow source, rebuilt only for another base image,
    // rotation, corner radius or display size.
    qint64 cachedShadowImageKey_ = 0;
    ImageRotation cachedShadowRotation_ = ImageRotation::none;
    std::optional<double> cachedShadowCornerRadius_;
    QSize cachedShadowPixels_;
    std::optional<QImage> cachedShadowSource_;
    // The cast shadow itself, for the current source, size and shadow size.
    QImage cachedShadowLayer_;
    qint64 cachedShadowLayerSourceKey_ = 0;
    double cachedShadowLayerSize_ = -1;
    QRect cachedShadowLayerRect_;
    int cachedShadowReduction_ = 1; // layer pixels per device pixel, inverted
};
