#pragma once

#include "UI/PointerFollower.h"

#include <QWidget>

#include <vector>

class ChipView;

// A small text chip that follows the pointer while the overlay waits for a
// selection, saying what the selection will be used for. Never takes the
// mouse and is hidden before any capture.
class CursorChipWindow : public QWidget {
    Q_OBJECT
public:
    // The location gives the pointer in global screen coordinates (y-up).
    explicit CursorChipWindow(const QString& text, PointerFollower::Location location = nullptr);
    ~CursorChipWindow() override;

    void updateText(const QString& text);
    // Moves the chip to the pointer, orders it front and follows the pointer.
    void show();
    // Stops following and orders the chip out.
    void dismiss();

    const QString& text() const;
    bool isFollowingPointer() const { return follower_->isActive(); }
    // The lower-left corner in global screen coordinates.
    QPointF screenOrigin() const;
    // Where the chip goes for a pointer location: 15 right of it, 40 below;
    // left of it where it would cross the right edge of the pointer's
    // screen, and no lower than that screen's bottom.
    static QPointF origin(QPointF pointer, QSizeF size, const std::vector<QRectF>& screenFrames);

private:
    void moveToPointer();

    ChipView* chipView_;
    PointerFollower::Location location_;
    PointerFollower* follower_;
};
