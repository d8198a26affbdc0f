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
class MoveSelectionDragHandle : public QWidget {
    Q_OBJECT
public:
    explicit MoveSelectionDragHandle(QWidget* parent = nullptr);

    std::function<void()> onDragStart;
    std::function<void(QSizeF)> onDrag;
    std::function<void()> onDragEnd;

    const QString& hoverTip() const { return hoverTip_; }
    void setHoverTip(const QString& text) { hoverTip_ = text; }
    bool isPressed() const { return pressStart_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<QPointF> pressStart_; // global, y down
    QString hoverTip_;
    QImage icon_;
};
