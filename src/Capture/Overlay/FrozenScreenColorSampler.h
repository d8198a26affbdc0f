#pragma once

#include "Capture/Overlay/OverlayScreens.h"
#include "Capture/Screen/ScreenSnapshotEvent.h"
#include "Handoffs/ColorSampling.h"
#include "Utilities/PointImage.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class MagnifierLensPanelWindow;
class QScreen;
class ScreenSnapshotProviding;

// Our colour sampler: every display freezes under a panel showing its
// snapshot, the loupe magnifies the pixel under the pointer, a click picks
// it, Escape or a right click gives up. Colours come from the frozen
// snapshot, never from our own windows.
class FrozenScreenColorSampler final : public QObject, public ColorSampling {
    Q_OBJECT
public:
    FrozenScreenColorSampler(ScreenSnapshotProviding& provider, OverlayScreens::DisplayIDOf displayIDOf);
    ~FrozenScreenColorSampler() override;

    void show(Completion completion) override;
    void close() override;

    // The snapshot pixel's colour at a global screen point (y-up); nothing
    // off every frozen display.
    std::optional<QColor> colorAt(QPointF screenPoint) const;
    // One per frozen display, in the order their snapshots came.
    const std::vector<QPointer<QWidget>>& panels() const { return panels_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleSnapshotEvent(const ScreenSnapshotEvent& event);
    void showPanel(QScreen* screen, const PointImage& snapshot);
    void refreshLoupe();
    void finish(std::optional<QColor> color);

    ScreenSnapshotProviding& provider_;
    OverlayScreens::DisplayIDOf displayIDOf_;
    Completion completion_;
    std::function<void()> cancelCapture_;
    std::map<quint32, PointImage> snapshots_;
    std::vector<QPointer<QWidget>> panels_;
    MagnifierLensPanelWindow* loupe_ = nullptr;
    bool finished_ = false;
};
