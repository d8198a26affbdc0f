#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

class HistoryPanelFadeEffect;

// The sideways-scrolling strip of filter chips. It fades its content at the
// edge that hides more chips and scrolls a newly chosen chip into view with a
// little look-ahead.
class HistoryPanelFilterScrollView final : public QWidget {
public:
    explicit HistoryPanelFilterScrollView(QWidget* parent = nullptr);

    // The row of chips; its children are arranged left to right, 8 apart.
    void addChip(QWidget* chip);
    const std::vector<QWidget*>& chips() const { return chips_; }

    void layoutDocument();
    void scrollToX(double x);
    void reveal(QWidget* chip);
    void updateFadeMask();

    double offsetX() const { return offsetX_; }
    double documentWidth() const;
    double maximumOffset() const;
    // The chips' fitting width (the strip's natural width).
    double fittingWidth() const;
    QSize sizeHint() const override;

    struct Stop {
        double position;
        bool visible; // black (content shown) or clear
    };
    const std::vector<Stop>& fadeStops() const { return fadeStops_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::vector<QWidget*> visibleChips() const;

    QWidget* row_;
    std::vector<QWidget*> chips_;
    double offsetX_ = 0;
    std::vector<Stop> fadeStops_;
    HistoryPanelFadeEffect* fade_;
};
