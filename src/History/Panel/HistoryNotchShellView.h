#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// Draws the black island, springing between outlines; its window is cut to
// the outline on screen, which clips the panel body and the collapsed label.
class HistoryNotchShellView final : public QWidget {
public:
    // The outline of one state: a rectangle (y-up, in the view) and its radii.
    struct Outline {
        QRectF rect;
        double flareRadius = 0;
        double bottomCornerRadius = 0;
    };

    explicit HistoryNotchShellView(QWidget* parent = nullptr);

    // The island outline in y-up coordinates: the whole top edge, concave
    // flares down both sides, rounded bottom corners.
    static QPainterPath islandPath(const QRectF& rect, double flareRadius, double bottomCornerRadius);
    // The flare and corner the path really uses for a rectangle.
    static double clampedFlare(const QRectF& rect, double flareRadius);
    static double clampedCorner(const QRectF& rect, double flareRadius, double bottomCornerRadius);

    QRectF shapeRect;
    bool isExpanded = false;

    // Redraws the outline for shapeRect, springing from `from` when animated.
    void updateMask(bool animated, const std::optional<Outline>& from);
    // The outline on screen now (mid-animation too).
    Outline presentedOutline() const { return presented_; }
    Outline targetOutline() const;
    bool isAnimating() const;

    // Called with every change of the outline on screen (the window follows it).
    std::function<void(const QPainterPath& widgetPath)> onOutlineChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(const Outline& outline);
    QPainterPath widgetPath(const Outline& outline) const;

    Outline presented_;
    QVariantAnimation* spring_;
};
