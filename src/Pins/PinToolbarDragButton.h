#pragma once

#include "Pins/PinToolbarIconButton.h"

#include <QPointF>

#include <functional>
#include <optional>

class QMouseEvent;

// The toolbar's drag-out handle: a press that moves more than 3 points
// starts one drag-out; it never clicks.
class PinToolbarDragButton final : public PinToolbarIconButton {
    Q_OBJECT
public:
    explicit PinToolbarDragButton(QWidget* parent = nullptr);

    std::function<void(QMouseEvent*)> onDrag;

    static constexpr double dragThresholdPt = 3;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> mouseDownPoint_;
    bool didStartDrag_ = false;
};
