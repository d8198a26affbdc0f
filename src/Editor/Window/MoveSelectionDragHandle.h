#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The strip's stand-in for the move-selection item: dragging it moves the
// selection. Offsets are cumulative from the press, in points with y upwards.
class HoverToolTip;

class MoveSelectionDragHandle : public QWidget {
    Q_OBJECT
public:
    explicit MoveSelectionDragHandle(QWidget* parent = nullptr);

    std::function<void()> onDragStart;
    std::function<void(QSizeF)> onDrag;
    std::function<void()> onDragEnd;

    const QString& hoverTip() const;
    void setHoverTip(const QString& text);
    bool isPressed() const { return pressStart_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> pressStart_; // global, y down
    QImage icon_;
    HoverToolTip* hoverTip_;
};
