#pragma once

#include <QRectF>

#include <functional>
#include <vector>

// What the connected displays can host. Ordinary Linux displays have no
// camera housing, so the notch-style history panel is never offered there;
// tests describe screens of their own through ScopedScreenInsets.
namespace DisplayCapabilities {

// The top safe-area inset of one screen and the free strips on both sides of
// a camera housing (empty when the screen has none).
struct ScreenInsets {
    double safeAreaTopInset = 0.0;
    QRectF auxiliaryTopLeftArea;
    QRectF auxiliaryTopRightArea;
};

using ScreenInsetsProvider = std::function<std::vector<ScreenInsets>()>;

// Whether any connected display has a camera housing at its top edge.
// Computed on every call; main thread only.
bool supportsHistoryPanelNotch();

// The same decision over a given list of screens, in the system's order.
bool supportsHistoryPanelNotch(const std::vector<ScreenInsets>& screens);

// The connected screens as seen by this platform: one entry per QScreen,
// with no inset and no auxiliary areas.
std::vector<ScreenInsets> connectedScreens();

// The screens in use: the test's own while one is installed, else the
// connected ones, in Qt's screen order.
std::vector<ScreenInsets> currentScreens();

// Replaces where the screens come from for as long as it lives (tests).
class ScopedScreenInsets {
public:
    explicit ScopedScreenInsets(ScreenInsetsProvider provider);
    ~ScopedScreenInsets();
    ScopedScreenInsets(const ScopedScreenInsets&) = delete;
    ScopedScreenInsets& operator=(const ScopedScreenInsets&) = delete;

private:
    ScreenInsetsProvider previous_;
};

} // namespace DisplayCapabilities
