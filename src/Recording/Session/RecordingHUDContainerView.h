#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class RecordingHUDPanel;

// The control bar's rounded background; its rightmost 32 points are the grip
// by which the user moves the bar.
class RecordingHUDContainerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double dragZoneWidth = 32;

    explicit RecordingHUDContainerView(RecordingHUDPanel* panel);

    bool isDragging() const { return isDragging_; }
    bool isInDragZone(QPointF widgetPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateCursor(QPointF widgetPoint);

    QPointer<RecordingHUDPanel> panel_;
    QPointF dragOffset_;
    bool isDragging_ = false;
};
