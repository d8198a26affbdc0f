#pragma once

#include <QGraphicsEffect>

#include <vector>

// Masks a widget's drawing with a horizontal alpha gradient.
class HistoryPanelFadeEffect final : public QGraphicsEffect {
public:
    struct Stop {
        double position;
        double alpha;
    };
    explicit HistoryPanelFadeEffect(QObject* parent = nullptr);
    void setStops(std::vector<Stop> stops);

protected:
    void draw(QPainter* painter) override;

private:
    std::vector<Stop> stops_;
};
