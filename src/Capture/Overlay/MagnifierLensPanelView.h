#pragma once

#include "Capture/Overlay/MagnifierLensPanelSampler.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The loupe's content: the frozen display around the pointer enlarged with a
// crosshair on the pointed pixel, then rows for coordinates, colour, the
// locked aspect ratio and key hints. Laid out in y-up points.
class MagnifierLensPanelView : public QWidget {
    Q_OBJECT
public:
    enum class Format { hex, rgb };
    // The overlay's loupe shows the aspect ratio and the keys C and F; a
    // loupe where those do nothing (the colour picker's) shows none.
    enum class Hints { overlay, none };

    MagnifierLensPanelView(const QRect& frame, QWidget* parent, Hints hints = Hints::overlay);

    // The rows below the colour: the aspect ratio and the enabled key hints.
    static int hintRowCount(Hints hints);

    Format format = Format::hex;
    std::optional<MagnifierSample> currentSample;
    QPointF currentPixelPoint;
    QPointF mouseLocation;
    QImage snapshot;
    QRectF screenFrame;

    static constexpr double infoLeftPadding = 10;
    static constexpr double infoRightPadding = 10;
    static constexpr double infoColumnGap = 6;
    static constexpr double colorSwatchGap = 6;

    static QString aspectRatioLabel(double ratio);
    static QString aspectHintValue();
    static QString colorText(const MagnifierSample& sample, Format format);
    static double hexValueSlotWidth();
    // The crop of the snapshot shown and where it lands, in y-up points of
    // the square; nothing when no part of the image is in view.
    struct MagnifiedCrop {
        QRectF source;
        QRectF target;
    };
    static std::optional<MagnifiedCrop> magnifiedCrop(
        QSizeF imageSize, QPointF pixel, const QRectF& square, double magnification);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawMagnifiedArea(QPainter& painter, const QRectF& square);
    void drawInfo(QPainter& painter);
    void drawColorInfoRow(
        QPainter& painter, const QString& label, const QString& value, const MagnifierSample& sample, double y);
    void drawHintRow(QPainter& painter, const QString& label, const std::optional<QString>& value, double y);
    QRectF toWidget(const QRectF& r) const;

    Hints hints_;
};
