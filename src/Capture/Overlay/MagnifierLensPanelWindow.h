#pragma once

#include "Capture/Overlay/MagnifierLensPanelView.h"
#include "UI/PointerFollower.h"

#include <QWidget>

#include <vector>

// The loupe beside the pointer during a capture. It only places itself and
// draws the snapshot it is given; it never reads the screen.
class MagnifierLensPanelWindow : public QWidget {
    Q_OBJECT
public:
    using Format = MagnifierLensPanelView::Format;
    using Sample = MagnifierSample;

    using Hints = MagnifierLensPanelView::Hints;

    explicit MagnifierLensPanelWindow(PointerFollower::Location location = nullptr, Hints hints = Hints::overlay);
    ~MagnifierLensPanelWindow() override;

    MagnifierLensPanelView* lensView() const { return lensView_; }
    QSizeF panelSize() const { return panelSize_; }

    void startTracking();
    void updatePosition();
    void stopTracking();
    bool isTracking() const { return follower_->isActive(); }

    // Below and right of the pointer, flipped left or above near a display's
    // edge (the first frame containing the pointer, edges inclusive).
    static QPointF placement(
        QPointF pointer, QSizeF panelSize, QPointF offset, const std::vector<QRectF>& screenFrames);
    // 148 wide, 222 high plus 18 per enabled key hint; without hints 204 high.
    static QSizeF panelSizeForSettings(Hints hints = Hints::overlay);
    // The lower-left corner in global screen coordinates.
    QPointF screenOrigin() const;

private:
    MagnifierLensPanelView* lensView_;
    QSizeF panelSize_;
    PointerFollower::Location location_;
    PointerFollower* follower_;
};
